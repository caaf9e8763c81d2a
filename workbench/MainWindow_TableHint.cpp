// The quick view of the picked table: filled after each pick, placed by the mouse, hidden when
// the mouse leaves the table, and the settings that govern it.
#include "core/util/CommaText.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/UiScale.h"
#include "workbench/HintForm.h"
#include "workbench/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGroupBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

void TOveltForm::CreateTableHintControls()
{
    // Every 100 ms the timer samples the mouse. It is started and stopped by the "show table
    // hints" box, not here.
    CursorPosTimer = new QTimer(this);
    CursorPosTimer->setObjectName(QStringLiteral("CursorPosTimer"));
    CursorPosTimer->setInterval(100);
    connect(CursorPosTimer, &QTimer::timeout, this, [this] { CursorPosTimerTimer(); });
    // Mouse moves over these hide an auto-hiding hint; over the tables list they place it.
    for (QWidget* w : {TablesListBox->viewport(), static_cast<QWidget*>(TablesListBox->verticalScrollBar()),
                       static_cast<QWidget*>(this), static_cast<QWidget*>(PageControl1),
                       static_cast<QWidget*>(PageControl1->tabBar()), FieldsListBox->viewport(),
                       static_cast<QWidget*>(dbToolBar), static_cast<QWidget*>(ToolPanel)})
        w->setMouseTracking(true);
}

void TOveltForm::FreeTableHint()
{
    delete FHintForm;
    // Cleared, so the next FillTableHint makes a new hint window.
    FHintForm = nullptr;
}

void TOveltForm::FillTableHint(const QString& table)
{
    if (!FHintForm) {
        // Its own window, owned by nobody: it floats above whatever is in front.
        FHintForm = new THintForm(nullptr);
    }
    // Each item is a "name=value" line split at its first '='. For example, "Rows=42" gives "Rows"
    // and "42", and a line without '=' goes whole into the first column.
    const QStringList lines = CommaTextItems(FTableHintInfo);
    TStringGrid* grid = FHintForm->Grid;
    grid->clearContents();
    // One row more than there are lines; the last row stays empty.
    grid->SetRowCount(static_cast<int>(lines.size()) + 1);
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        grid->SetCells(0, i, eq < 0 ? line : line.left(eq));
        grid->SetCells(1, i, eq < 0 ? QString() : line.mid(eq + 1));
    }
    // The title is emptied first and set again only while names are shown.
    FHintForm->SetTitle(QString());
    FHintForm->ShowInfoGrid(Options.ShowTableHintCount);
    FHintForm->ShowTitle(Options.ShowTableHintName);
    if (Options.ShowTableHintName)
        FHintForm->SetTitle(table);
    if (Options.ShowTableHintStructure) {
        TStringGrid* copy = FHintForm->Grid2;
        copy->clearContents();
        // The structure grid is copied cell by cell, with its column widths.
        copy->SetColCount(StringGrid1->ColCount());
        copy->SetRowCount(StringGrid1->RowCount());
        for (int c = 0; c < StringGrid1->ColCount(); ++c) {
            copy->SetColWidths(c, StringGrid1->ColWidths(c));
            for (int r = 0; r < StringGrid1->RowCount(); ++r)
                copy->SetCells(c, r, StringGrid1->Cells(c, r));
        }
        FHintForm->ShowColumnGrid(true);
    } else {
        FHintForm->ShowColumnGrid(false);
    }
    ShowTableHint(QCursor::pos());
}

void TOveltForm::ShowTableHint(QPoint Point)
{
    // Nothing is shown with no hint window, with hints turned off, or while a modal dialog is
    // open.
    if (!FHintForm || !Options.ShowTableHints || QApplication::activeModalWidget())
        return;
    FHintForm->AutoSizeColumns();
    FHintForm->resize(FHintForm->NeededWidth(), FHintForm->NeededHeight());
    FHintForm->Grid->SetColWidths(0, Scaled(70));
    FHintForm->Grid->SetColWidths(1, Scaled(80));
    FHintForm->TopRichEdit->hide();
    // The hint is placed by the mouse unless auto-positioning is off and the user has moved it,
    // within the work area of the screen under the point.
    if (Options.AutoPositionTableHints || !FHintForm->UserMoved) {
        int right = 0, bottom = 0;
        GetDesktopWorkArea(right, bottom, Point);
        FHintForm->PlaceAt(HintPosition(FHintForm->size(), Point, right, bottom, Scaled(55)));
    }
    FHintForm->show();
    if (Options.LeaveHintFocus)
        activateWindow();
}

void TOveltForm::HideTableHint(bool Clear)
{
    if (!FHintForm)
        return;
    FHintForm->hide();
    // Clear also empties the hint, not just hides it.
    if (Clear)
        FHintForm->ClearHint();
}

void TOveltForm::GetDesktopWorkArea(int& Right, int& Bottom, QPoint at) const
{
    // The screen under the point, else the primary screen, else a zero area.
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        Right = Bottom = 0;
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect whole = screen->geometry();
    // A system that cannot tell its work area gives the whole screen.
    const QRect used = area.isValid() ? area : whole;
    // right() and bottom() are the last pixel inside the area.
    Right = used.right();
    Bottom = used.bottom();
}

void TOveltForm::CursorPosTimerTimer()
{
    FLastCursorPos = QCursor::pos();
}

void TOveltForm::TablesListBoxMouseMove(int X, int Y)
{
    if (!FConnected)
        return;
    if (Options.AutoHideTableHints) {
        QListWidgetItem* under = TablesListBox->itemAt(TablesListBox->viewport()->mapFrom(TablesListBox, QPoint(X, Y)));
        // An auto-hiding hint goes away near the right edge, within 15 scaled pixels, over no
        // item, or over an item that is not the current one.
        if (X > TablesListBox->width() - Scaled(15) || !under || under != TablesListBox->currentItem()) {
            HideTableHint(false);
            return;
        }
    }
    if (FHintForm)
        ShowTableHint(FLastCursorPos + QPoint(Scaled(25), Scaled(25)));
}

void TOveltForm::FormMouseMove()
{
    if (Options.AutoHideTableHints)
        HideTableHint(false);
}

void TOveltForm::TableHintMouseMove(QObject* watched, QMouseEvent* e)
{
    QScrollBar* scroll = TablesListBox->verticalScrollBar();
    if (watched == TablesListBox->viewport() || watched == scroll) {
        // Moves over the viewport or the scroll bar are mapped into the list box's coordinates
        // first.
        const QPoint at = static_cast<QWidget*>(watched)->mapTo(TablesListBox, e->position().toPoint());
        Guarded([&] { TablesListBoxMouseMove(at.x(), at.y()); });
    } else if (FHintForm->isVisible() &&
               (watched == this || watched == PageControl1 || watched == PageControl1->tabBar() ||
                watched == FieldsListBox->viewport() || watched == dbToolBar || watched == ToolPanel)) {
        // Moves over the rest of the window count only while the hint is showing.
        FormMouseMove();
    }
}

void TOveltForm::cbxShowTableHintsClick()
{
    const bool on = cbxShowTableHints->isChecked();
    if (!on)
        HideTableHint(false);
    TableHintOptionsGroup->setEnabled(on);
    // The mouse is sampled only while there is a hint to place by it.
    if (on)
        CursorPosTimer->start();
    else
        CursorPosTimer->stop();
}

void TOveltForm::cbxAutoPositionHintClick()
{
    // Auto-positioning and leaving the hint focus exclude each other. Turning auto-positioning off
    // also forgets a user move, so the next showing is placed by the mouse.
    if (cbxAutoPositionHint->isChecked())
        cbxLeaveHintFocus->setChecked(false);
    else if (FHintForm)
        FHintForm->UserMoved = false;
}

void TOveltForm::cbxLeaveHintFocusClick()
{
    if (cbxLeaveHintFocus->isChecked())
        cbxAutoPositionHint->setChecked(false);
}

void TOveltForm::StepBrowserPage(int step)
{
    const int count = PageControl2->count();
    int page = PageControl2->currentIndex();
    for (int pass = 0; pass < count; ++pass) {
        // The page wraps around, and adding count keeps the result non-negative for a step of -1.
        // Example: with 4 pages, page 3 plus 1 gives 0, and page 0 minus 1 gives 3.
        page = (page + step + count) % count;
        // Hidden or disabled pages are skipped. After count tries without a match, the page stays,
        // and with no pages the loop does not run.
        if (PageControl2->isTabVisible(page) && PageControl2->isTabEnabled(page)) {
            PageControl2->setCurrentIndex(page);
            return;
        }
    }
}
