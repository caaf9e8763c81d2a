// The Results page of the main window: the result grid with its pop-up menu, null text, column
// widths and auto-size, further result sets on tabs of their own, the memo and picture viewers
// bound to the current row, the export command and the in-query exporter's events.
#include "core/session/DataModule.h"
#include "export/ExportDialogHooks.h"
#include "export/GridExportSource.h"
#include "platform/data/ADODB.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"
#include "platform/ui/UiScale.h"
#include "workbench/ImageViewer.h"
#include "workbench/MainWindow.h"
#include "workbench/MemoViewer.h"
#include "workbench/SavedGridLayouts.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// The field types whose display text counts when a column is auto-sized.
bool CountsForAutoSize(TFieldType type)
{
    // Types left out of this list, such as memos and blobs, add no text width in
    // AutoSizeGridColumns, though their null cells still widen the column to the null text.
    switch (type) {
    case ftString:
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftAutoInc:
    case ftFixedChar:
    case ftWideString:
    case ftLargeint:
    case ftGuid:
    case ftTimeStamp: return true;
    default: return false;
    }
}

bool IsPictureField(const TField* field)
{
    // Both ftBlob and ftGraphic count as pictures, so either one offers View BLOB and the image
    // viewer. A null field pointer gives false.
    return field && (field->DataType() == ftBlob || field->DataType() == ftGraphic);
}

bool IsMemoField(const TField* field)
{
    // Only ftMemo counts as text for the memo viewer. String columns never open it, and a null
    // field pointer gives false.
    return field && field->DataType() == ftMemo;
}

// The memo viewer is open and a new statement took its rows away.
bool MemoViewerAwaitsResult()
{
    // A visible viewer with no data source is the state PrepareResultsForStatement leaves it in.
    // So this holds from the start of a statement until FollowNewResult or one of the View
    // handlers binds the viewer again.
    return DBMemoFrm && DBMemoFrm->isVisible() && !DBMemoFrm->DBMemo1->DataSource();
}

// The viewer left open shows a field of the new rows: the current cell's where it is a text,
// else the one of the name it showed, else the first text, else the current cell's.
void FollowNewResult(TDBMemo* memo, TDBGrid* grid, int column)
{
    // Nothing is bound when the grid has no data set or the column has no field. The viewer then
    // keeps waiting for a later paint.
    TDataSet* ds = grid->DataSet();
    TField* field = grid->ColumnField(column);
    if (!ds || !field)
        return;
    // A memo column is taken as it stands. Otherwise the choice falls to the field the viewer last
    // named, then the first memo in field order, then the current non-memo column. Example: the
    // viewer showed "Notes", the new rows have memos "Notes" and "Body", and the cursor is on an
    // integer column, so "Notes" is bound.
    if (!IsMemoField(field)) {
        TField* named = memo->DataField().isEmpty() ? nullptr : ds->FindField(memo->DataField());
        TField* text = nullptr;
        // The loop stops at the first memo because text is then non-null. A non-memo field sets
        // text back to nullptr, which keeps the loop going.
        for (int i = 0; i < ds->FieldCount() && !text; ++i)
            text = IsMemoField(ds->Fields(i)) ? ds->Fields(i) : nullptr;
        field = named ? named : text ? text : field;
    }
    memo->SetDataSource(grid->DataSource());
    memo->SetDataField(field->FieldName());
    memo->setEnabled(true);
}

// A layout's name as a menu caption shows it: its own "&" stay "&", none becomes a mnemonic.
QString LayoutCaption(QString name)
{
    // Example: "A&B" becomes "A&&B", which the menu draws as "A&B" with no underlined letter.
    return name.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Undoes LayoutCaption. Each "&&" pair gives one "&", and a lone "&" is dropped as a mnemonic
// marker. Example: "A&&B" gives "A&B", and "&Main" gives "Main".
QString LayoutNameOfCaption(const QString& caption)
{
    QString name;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            // A lone "&", including one at the very end, is skipped by the continue below without
            // adding anything.
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
                name += caption[++i];
            continue;
        }
        name += caption[i];
    }
    return name;
}

// Every tab but "Main Results" goes, with its grid and data set. A grid whose event led here
// goes once that event is done.
void RemoveExtraResultTabs(QTabWidget* tabs, QWidget* mainTab)
{
    // The main tab is shown first, so the tab-change handler sees the page being left while that
    // page is still in the control.
    tabs->setCurrentWidget(mainTab);
    // Index 0 is always the main tab, so taking index 1 again and again removes the further tabs
    // in order until only the main tab is left.
    while (tabs->count() > 1) {
        QWidget* page = tabs->widget(1);
        tabs->removeTab(1);
        // deleteLater is used instead of delete so that a grid whose own event led here is freed
        // only after that event returns. The page's data set and data source are its children and
        // go with it.
        page->deleteLater();
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Layout of the page

void TOveltForm::CreateResultsControls()
{
    // The tabs of result grids sit at the top, with the tab strip at the bottom. Below them come a
    // navigator and a two-panel status bar, set up later in this method.
    ResultsPageControl = new QTabWidget(ResultsTab);
    ResultsPageControl->setObjectName(QStringLiteral("ResultsPageControl"));
    ResultsPageControl->setTabPosition(QTabWidget::South);
    ResultsPageControl->setDocumentMode(true);
    MainResultsTab = NewPage(QStringLiteral("MainResultsTab"));
    DBResultsGrid = new TDBGrid(MainResultsTab);
    DBResultsGrid->setObjectName(QStringLiteral("DBResultsGrid"));
    DBResultsGrid->setAlternatingRowColors(true);
    // Rows are the font height plus 6 pixels tall. Each further grid copies this height in
    // ShowExtraResultSets.
    DBResultsGrid->verticalHeader()->setDefaultSectionSize(DBResultsGrid->fontMetrics().height() + 6);
    // The model is a child of the grid, so it is deleted with the grid.
    DBResultsModel = new DataSetModel(DBResultsGrid);
    DBResultsGrid->SetModel(DBResultsModel);
    auto* mainLayout = new QVBoxLayout(MainResultsTab);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(DBResultsGrid);
    ResultsPageControl->addTab(MainResultsTab, QStringLiteral("Main Results"));

    DBNavigator1 = new TDBNavigator(ResultsTab);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBResultsStatusBar = new QStatusBar(ResultsTab);
    DBResultsStatusBar->setObjectName(QStringLiteral("DBResultsStatusBar"));
    DBResultsStatusBar->setSizeGripEnabled(false);
    // Widths are unscaled pixels: 185 for the query-time panel and 50 for the read-only panel.
    // Scaled adapts them to the display.
    const int widths[2] = {185, 50};
    for (int i = 0; i < 2; ++i) {
        DBResultsStatusPanels[i] = new QLabel(DBResultsStatusBar);
        DBResultsStatusPanels[i]->setObjectName(QStringLiteral("DBResultsStatusPanel%1").arg(i));
        DBResultsStatusPanels[i]->setFrameShape(QFrame::StyledPanel);
        DBResultsStatusPanels[i]->setFrameShadow(QFrame::Sunken);
        DBResultsStatusPanels[i]->setMinimumWidth(Scaled(widths[i]));
        // The loop index is also the stretch factor. Panel 0 keeps its minimum width and panel 1
        // takes any extra width.
        DBResultsStatusBar->addWidget(DBResultsStatusPanels[i], i);
    }
    DBResultsStatusPanels[0]->setText(QStringLiteral("Query Time:"));
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(DBNavigator1);
    // With stretch 1, the status bar takes all the width the navigator does not need.
    bottom->addWidget(DBResultsStatusBar, 1);
    auto* layout = new QVBoxLayout(ResultsTab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ResultsPageControl, 1);
    layout->addLayout(bottom);

    // The navigator follows the data source of the result on show; after each result it is
    // enabled exactly when the result can be written back, and the status bar says when it cannot.
    auto shownGrid = [this] {
        if (QWidget* page = ResultsPageControl->currentWidget(); page && page != MainResultsTab)
            if (auto* other = page->findChild<TDBGrid*>())
                return other;
        return DBResultsGrid;
    };
    // Source changes of the main model reach the navigator only while the main grid is on show. A
    // further tab therefore keeps the navigator on its own source.
    connect(DBResultsModel, &DataSetModel::DataSourceChanged, this, [this, shownGrid](TDataSource* source) {
        if (shownGrid() == DBResultsGrid)
            DBNavigator1->SetDataSource(source);
    });
    // One handler serves the main model's store and busy changes and every tab switch. Each time,
    // it rebuilds the navigator, the row-count panel and the read-only panel for the grid on show.
    auto updateState = [this, shownGrid] {
        TDBGrid* grid = shownGrid();
        if (grid == DBResultsGrid) {
            DBNavigator1->SetDataSource(DBResultsModel->DataSource());
            TDataSet* ds = DBResultsGrid->DataSet();
            if (ds && ds->Active())
                DBNavigator1->setEnabled(DBResultsModel->Editable());
            // FMainResultsCount holds the main result's count text, saved by
            // ShowFurtherResultsCount. It is put back once and then cleared, so a later visit to a
            // further tab saves it afresh.
            if (FMainResultsCount) {
                StatusPanels[5]->setText(*FMainResultsCount);
                FMainResultsCount.reset();
            }
        } else {
            DBNavigator1->SetDataSource(grid->DataSource());
            DBNavigator1->setEnabled(grid->Model() && grid->Model()->Editable());
            ShowFurtherResultsCount(grid);
        }
        // The panel speaks of the result on show, a further one's included.
        TDataSet* shown = grid->DataSet();
        // Read-only is shown only when a data set exists. With none, both the text and the tooltip
        // of the panel are cleared.
        const bool readOnly = shown && !(grid->Model() && grid->Model()->Editable());
        QString why = QStringLiteral("This result cannot be written back to its table.");
        const QString reason = shown ? shown->ReadOnlyReason() : QString();
        if (!reason.isEmpty())
            why = QStringLiteral("This result cannot be written back: %1.").arg(reason);
        DBResultsStatusPanels[1]->setText(readOnly ? QStringLiteral("Read-only") : QString());
        DBResultsStatusPanels[1]->setToolTip(readOnly ? why : QString());
    };
    connect(DBResultsModel, &DataSetModel::StoreChanged, this, updateState);
    // A shared pointer lets every copy of the handler share one remembered page. The QPointer
    // turns null once RemoveExtraResultTabs deletes that page.
    auto shownBefore = std::make_shared<QPointer<QWidget>>(MainResultsTab);
    connect(ResultsPageControl, &QTabWidget::currentChanged, this, [this, updateState, shownBefore] {
        // What was typed into the tab left stays in its record, which the next run posts; a
        // value it refuses brings that tab back, with its editor still open.
        QWidget* left = *shownBefore;
        *shownBefore = ResultsPageControl->currentWidget();
        // The check is skipped when the page left was deleted, is no longer in the control, or is
        // the page now on show, as on the switch back below.
        if (left && left != ResultsPageControl->currentWidget() && ResultsPageControl->indexOf(left) >= 0)
            if (auto* grid = left->findChild<TDBGrid*>(); grid && !grid->EndInput()) {
                // Switching back fires currentChanged again. That second run finds the page left
                // to be the current one, so it only clears the message and refreshes the state.
                ResultsPageControl->setCurrentWidget(left);
                return;
            }
        // A refusal of another tab's edit speaks of that tab, not of the one now on show.
        DBResultsStatusBar->clearMessage();
        updateState();
    });
    // Rows a worker fetched are the grid's once the worker is done with them.
    connect(DBResultsModel, &DataSetModel::DataSetBusyChanged, this, updateState);

    // One pop-up serves the main grid and, through WireResultsGrid, every further grid. Its items
    // act on the main grid or on FSelectedGrid.
    ResultsGridPopUp = new QMenu(this);
    ResultsGridPopUp->setObjectName(QStringLiteral("ResultsGridPopUp"));
    // Adds an item with its caption and object name, stores it in the member passed by reference,
    // and runs its handler inside Guarded. A null handler would leave the item unconnected.
    auto item = [this](QMenu* menu, QAction*& action, const char* name, const QString& caption,
                       void (TOveltForm::*handler)()) {
        action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        if (handler)
            connect(action, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    item(ResultsGridPopUp, Export1, "Export1", QStringLiteral("Export..."), &TOveltForm::Export1Click);
    item(ResultsGridPopUp, ViewBLOB1, "ViewBLOB1", QStringLiteral("View BLOB"), &TOveltForm::ViewBLOB1Click);
    ViewBLOB1->setEnabled(false);
    item(ResultsGridPopUp, ViewMemo1, "ViewMemo1", QStringLiteral("View Memo"), &TOveltForm::ViewMemo1Click);
    ViewMemo1->setEnabled(false);
    ResultsGridPopUp->addSeparator();
    item(ResultsGridPopUp, SetColumnWidth1, "SetColumnWidth1", QStringLiteral("Set Column Width"),
         &TOveltForm::SetColumnWidth1Click);
    // Auto-Size is a submenu. ResultsGridPopUpPopup enables or disables it through its menuAction.
    AutoSizeColumns1 = ResultsGridPopUp->addMenu(QStringLiteral("Auto-Size"));
    AutoSizeColumns1->setObjectName(QStringLiteral("AutoSizeColumns1"));
    item(AutoSizeColumns1, SelectedColumn1, "SelectedColumn1", QStringLiteral("Selected Column"),
         &TOveltForm::SelectedColumn1Click);
    item(AutoSizeColumns1, AllColumns1, "AllColumns1", QStringLiteral("All Columns"),
         &TOveltForm::AutoSizeColumns1Click);
    ResultsGridPopUp->addSeparator();
    item(ResultsGridPopUp, SaveGridLayout1, "SaveGridLayout1", QStringLiteral("Save Grid Layout"),
         &TOveltForm::SaveGridLayout1Click);
    RestoreGridLayout1 = ResultsGridPopUp->addMenu(QStringLiteral("Restore Grid Layout"));
    RestoreGridLayout1->setObjectName(QStringLiteral("RestoreGridLayout1"));
    // "Select" and the separator are the submenu's first two actions. That is why the saved
    // layouts are added only while it holds fewer than three.
    item(RestoreGridLayout1, Select1, "Select1", QStringLiteral("Select"), &TOveltForm::RestoreGridLayout1Click);
    RestoreGridLayout1->addSeparator();
    item(ResultsGridPopUp, ResetGrid1, "ResetGrid1", QStringLiteral("Reset Grid"), &TOveltForm::ResetGrid1Click);
    connect(ResultsGridPopUp, &QMenu::aboutToShow, this, [this] { Guarded([this] { ResultsGridPopUpPopup(); }); });

    ExportDBGrid1 = new TExportDBGrid(this);
    ExportDBGrid1->setObjectName(QStringLiteral("ExportDBGrid1"));
    ExportDBGrid1->SetOptions({ShowColHeaders, ShowClipboardMsg, ShowProgress});
    ExportDBGrid1->SetHTML_Options(
        {htShowGridLines, htColHeadersBold, htAutoLink, htOddRowColoring, htDisplayTitle, htHorzRules});
    // Plain text is the starting export type, and the allowed list limits what the exporter
    // offers.
    ExportDBGrid1->SetExportType(xText);
    ExportDBGrid1->SetAllowedTypes({xHTML, xMicrosoft_Word, xMicrosoft_Excel, xText, xRichText, xText_Comma_Delimited,
                                    xText_Tab_Delimited, xClipboard});
    ExportDBGrid1->SetHTML_Template(htBW);
    ExportDBGrid1->SetTruncateSymbol(QStringLiteral("-"));
    TXL_Options xl;
    xl.PrintGridlines = false;
    xl.PrintHeadings = false;
    // "&P" and "&N" are Excel's header and footer codes for the page number and the page count.
    xl.PageFooter = QStringLiteral("Page &P of &N");
    ExportDBGrid1->SetXL_Options(xl);
    TPrint_Options print;
    print.DefaultFont = QFont(QStringLiteral("Courier New"));
    print.DefaultFont.setPixelSize(11);
    print.DetailedTitle = QFont(QStringLiteral("Arial"));
    print.DetailedTitle.setPixelSize(21);
    print.DetailedTitle.setBold(true);
    print.DetailedTitle.setUnderline(true);
    print.DetailedHeader = QFont(QStringLiteral("Arial"));
    print.DetailedHeader.setPixelSize(16);
    print.DetailedHeader.setItalic(true);
    // The footer copies the header's font: Arial, 16 px, italic.
    print.DetailedFooter = print.DetailedHeader;
    print.DetailedFont = QFont(QStringLiteral("Courier New"));
    print.DetailedFont.setPixelSize(12);
    ExportDBGrid1->SetPrint_Options(print);
    ExportDBGrid1->SetExportCancelled(false);
    // The exporter always reads the main grid, never a further tab's grid.
    ExportDBGrid1->SetDBGrid(DBResultsGrid);
    // Before each export, ExportDBGrid1BeginExport shows the options dialogs, which can cancel the
    // export or change its settings.
    ExportDBGrid1->OnBeginExport = [this](TExportXComponent* sender) { ExportDBGrid1BeginExport(sender); };

    // Only the main grid gets column-enter, title-click and the custom painter. The painter also
    // drives the automatic showing of the viewers.
    WireResultsGrid(DBResultsGrid);
    DBResultsGrid->OnColEnter = [this] { DBResultsGridColEnter(); };
    DBResultsGrid->OnTitleClick = [this](int column) { DBResultsGridTitleClick(column); };
    DBResultsGrid->OnDrawColumnCell = [this](QPainter* painter, const QStyleOptionViewItem& option, int row, int column,
                                             bool selected) {
        DBResultsGridDrawColumnCell(painter, option, row, column, selected);
    };

    // Connected before the page-change handler, so it runs first: the page left is still known.
    FPageBeforeChange = PageControl1->currentWidget();
    // Leaving the Results page hides the viewers through PageControl1Changing, and returning shows
    // the memo viewer again.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        QWidget* now = PageControl1->currentWidget();
        if (FPageBeforeChange == ResultsTab && now != ResultsTab)
            Guarded([this] { PageControl1Changing(); });
        FPageBeforeChange = now;
        // Back on the Results page: the memo viewer shows again when it was showing.
        if (now == ResultsTab && FMemoViewerWasVisible && DBMemoFrm) {
            DBMemoFrm->DBMemo1->setEnabled(true);
            DBMemoFrm->show();
        }
    });
}

void TOveltForm::WireResultsGrid(TDBGrid* grid)
{
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The shared pop-up opens at the click point, mapped from the grid's viewport to screen
    // coordinates.
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& pos) { ResultsGridPopUp->popup(grid->viewport()->mapToGlobal(pos)); });
    QPointer<TDBGrid> sender(grid);
    // The click handler passes the grid it belongs to, so Set Column Width and Auto-Size of the
    // selected column act on the grid that was clicked.
    grid->OnCellClick = [this, sender](int column) { DBResultsGridCellClick(sender, column); };
}

// ---------------------------------------------------------------------------------------------
// The grid's events

void TOveltForm::DBResultsGridCellClick(TDBGrid* Sender, int Column)
{
    // FSelectedGrid and FSelectedColumn are the target of SetColumnWidth1Click and
    // SelectedColumn1Click.
    FSelectedGrid = Sender;
    FSelectedColumn = Column;
}

void TOveltForm::DBResultsGridColEnter()
{
    FSelectedGrid = DBResultsGrid;
    // Moving between columns of the main grid with the keyboard makes the new column the sizing
    // target.
    FSelectedColumn = DBResultsGrid->SelectedIndex();
}

void TOveltForm::DBResultsGridTitleClick(int Column)
{
    // A click on a header makes that column the sizing target even when no cell in it is current.
    FSelectedGrid = DBResultsGrid;
    FSelectedColumn = Column;
}

void TOveltForm::PaintNullCell(QPainter* painter, const QStyleOptionViewItem& option, const DataSetModel& model,
                               int row, const TField& field) const
{
    // This does nothing unless the filter-nulls option is on and the cell is null. In that case
    // DiplayNullsAs is painted over the grid's own text.
    if (!Options.FilterNullColumns || !model.IsNull(row, field.Index()))
        return;
    const bool highlighted = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    // The background is the selection highlight, the alternate-row colour or the base colour, in
    // that order of preference. It is taken from the active or inactive colour group, so the null
    // text matches the cells around it.
    const QBrush brush = highlighted ? option.palette.brush(group, QPalette::Highlight)
                         : option.features & QStyleOptionViewItem::Alternate
                             ? option.palette.brush(group, QPalette::AlternateBase)
                             : option.palette.brush(group, QPalette::Base);
    painter->fillRect(option.rect, brush);
    painter->setPen(option.palette.color(group, highlighted ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    const int margin = Scaled(2);
    painter->drawText(option.rect.adjusted(margin, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      Options.DiplayNullsAs);
}

void TOveltForm::DBResultsGridDrawColumnCell(QPainter* painter, const QStyleOptionViewItem& option, int row, int Column,
                                             bool selected)
{
    if (!FConnected)
        return;
    TField* field = DBResultsGrid->ColumnField(Column);
    const TRecordStore* store = DBResultsModel->Store();
    // Rows beyond the end of the store are not painted, nor are columns without a field.
    if (!field || !store || row >= store->RowCount())
        return;
    PaintNullCell(painter, option, *DBResultsModel, row, *field);
    // Viewers are considered only for the selected cell of a real row, while no show is already
    // queued. The cell must be a picture or memo column, or any column while the memo viewer waits
    // for a new result.
    if (row < 0 || !selected || FAutoShowPending ||
        (!IsPictureField(field) && !IsMemoField(field) && !MemoViewerAwaitsResult()))
        return;
    // Windows are shown after the paint, not from inside it.
    FAutoShowPending = true;
    QPointer<TDBGrid> grid(DBResultsGrid);
    // singleShot(0) runs after the paint returns. FAutoShowPending keeps repeated paints from
    // queueing more than one show.
    QTimer::singleShot(0, this, [this, grid, Column] {
        FAutoShowPending = false;
        // The QPointer is null if the grid was deleted before the timer fired, and the show is
        // then skipped.
        if (grid)
            Guarded([&] { AutoShowViewers(grid, Column); });
    });
}

void TOveltForm::AutoShowViewers(TDBGrid* grid, int column)
{
    TField* field = grid->ColumnField(column);
    // The column must still be current when the timer fires, and the form still connected, or
    // nothing is shown.
    if (!FConnected || !field || grid->SelectedIndex() != column)
        return;
    // A waiting memo viewer is rebound first, whatever the column type. The picture or memo branch
    // below may then show one viewer as well.
    if (MemoViewerAwaitsResult())
        FollowNewResult(DBMemoFrm->DBMemo1, grid, column);
    // The picture branch is tried first, and a memo column is tested only when the field is not a
    // picture. Each branch needs its viewer to exist and its auto-show option to be on.
    if (IsPictureField(field) && DBImageFrm && Options.AutoShowBlobs) {
        // The image viewer uses OveltDM1's ImageViewClosedByUser flag, and the memo viewer uses
        // its own ClosedByUser flag. ViewerStaysClosed may clear either flag.
        if (ViewerStaysClosed(OveltDM1->ImageViewClosedByUser, FImageClosedAt, grid, column))
            return;
        DBImageFrm->DataSet = grid->DataSet();
        DBImageFrm->Field = field;
        DBImageFrm->show();
        // The data set and field are set before the load, so LoadFromBlobField reads the field of
        // the current cell.
        DBImageFrm->LoadFromBlobField();
    } else if (IsMemoField(field) && DBMemoFrm && Options.AutoShowMemos) {
        if (ViewerStaysClosed(DBMemoFrm->ClosedByUser, FMemoClosedAt, grid, column))
            return;
        DBMemoFrm->DBMemo1->SetDataSource(grid->DataSource());
        DBMemoFrm->DBMemo1->SetDataField(field->FieldName());
        DBMemoFrm->DBMemo1->setEnabled(true);
        DBMemoFrm->show();
    }
}

// Returns true while the user's close still holds. On the first drawing after a close, closedAt
// records the cell as grid address, record number and column. The same cell keeps the viewer
// closed; another cell clears the flag and the place. Example: closed on record 5, column 2;
// moving to record 6 gives a different key, so the viewer shows again.
bool TOveltForm::ViewerStaysClosed(bool& closedByUser, QString& closedAt, TDBGrid* grid, int column)
{
    // With no user close, any remembered place is dropped, so a later close starts afresh.
    if (!closedByUser) {
        closedAt.clear();
        return false;
    }
    // The grid draws the current cell again and again (a repaint, a focus change), so skipping
    // one drawing would bring the viewer straight back: it stays closed until another cell is
    // current.
    TDataSet* ds = grid->DataSet();
    const QString here =
        QStringLiteral("%1:%2:%3").arg(reinterpret_cast<quintptr>(grid)).arg(ds ? ds->RecNo() : -1).arg(column);
    if (closedAt.isEmpty())
        closedAt = here;
    if (closedAt == here)
        return true;
    closedByUser = false;
    closedAt.clear();
    return false;
}

// Runs only when the Results page is left. It remembers whether the memo viewer was showing so it
// can return, then disables and hides both viewers. The image viewer's visibility is not
// remembered.
void TOveltForm::PageControl1Changing()
{
    if (DBMemoFrm) {
        FMemoViewerWasVisible = DBMemoFrm->isVisible();
        DBMemoFrm->DBMemo1->setEnabled(false);
        DBMemoFrm->hide();
    }
    if (DBImageFrm)
        DBImageFrm->hide();
}

// ---------------------------------------------------------------------------------------------
// Pop-up menu

void TOveltForm::ResultsGridPopUpPopup()
{
    // When not connected, only Export is disabled. The other items keep the state they had the
    // last time the menu opened.
    if (!FConnected) {
        Export1->setEnabled(false);
        return;
    }
    TDataSource* source = DBResultsGrid->DataSource();
    TField* field = DBResultsGrid->SelectedField();
    // With no source, a disabled source or no selected field, all items keep their last state.
    if (!source || !source->Enabled() || !field)
        return;
    const bool mainTab = ResultsPageControl->currentWidget() == MainResultsTab;
    // Items that act on the main grid are enabled only while the main tab is on show.
    for (QAction* a : {Export1, ViewMemo1, ViewBLOB1, SaveGridLayout1, RestoreGridLayout1->menuAction(), ResetGrid1})
        a->setEnabled(mainTab);
    // Auto-Size also needs a column reported by SelectedColumn(), and the main tab on show.
    AutoSizeColumns1->menuAction()->setEnabled(SelectedColumn() >= 0 && mainTab);
    // The saved layouts join the submenu once per run.
    if (RestoreGridLayout1->actions().size() < 3 && SavedGridsForm) {
        // An empty list box is filled by LoadLayoutList before its names are turned into menu
        // items.
        if (SavedGridsForm->GridsListBox->count() == 0)
            SavedGridsForm->LoadLayoutList();
        for (int i = 0; i < SavedGridsForm->GridsListBox->count(); ++i) {
            // Each layout name is escaped for the menu. RestoreGrid1Execute turns the caption back
            // into the name to find it in the list.
            QAction* layout =
                RestoreGridLayout1->addAction(LayoutCaption(SavedGridsForm->GridsListBox->item(i)->text()));
            connect(layout, &QAction::triggered, this,
                    [this, layout] { Guarded([&] { RestoreGrid1Execute(layout); }); });
        }
    }
    const bool picture = IsPictureField(field);
    const bool memo = IsMemoField(field);
    // These two follow the main grid's selected field and replace the state set by the tab rule
    // above.
    ViewBLOB1->setEnabled(picture);
    ViewMemo1->setEnabled(memo);
    SetColumnWidth1->setEnabled(true);
}

void TOveltForm::ViewMemo1Click()
{
    // Binds the viewer to the main grid's selected field of any type. The pop-up enables this item
    // only for memo fields.
    TField* field = DBResultsGrid->SelectedField();
    if (!FConnected || !DBMemoFrm || !field)
        return;
    DBMemoFrm->DBMemo1->SetDataSource(DBResultsGrid->DataSource());
    DBMemoFrm->DBMemo1->SetDataField(field->FieldName());
    DBMemoFrm->DBMemo1->setEnabled(true);
    DBMemoFrm->show();
}

void TOveltForm::ViewBLOB1Click()
{
    TField* field = DBResultsGrid->SelectedField();
    if (!FConnected || !DBImageFrm || !field)
        return;
    DBImageFrm->DataSet = DBResultsGrid->DataSet();
    DBImageFrm->Field = field;
    DBImageFrm->show();
    DBImageFrm->LoadFromBlobField();
}

void TOveltForm::SetColumnWidth1Click()
{
    // This uses the last grid and column clicked or entered, which may belong to a further tab.
    TDBGrid* grid = FSelectedGrid;
    if (!grid || FSelectedColumn < 0 || FSelectedColumn >= grid->ColumnCount())
        return;
    QString text = QString::number(grid->ColumnWidth(FSelectedColumn));
    // The box opens with the current width, and InputQuery edits the text in place.
    if (!Dialogs().InputQuery(QStringLiteral("Display Width"), QStringLiteral("Column Width"), text))
        return;
    const bool digits = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    // Only one to four decimal digits are applied, giving widths from 0 to 9999. Input such as
    // "-5", "12a" or "10000" is ignored without a message.
    if (digits && text.size() < 5)
        grid->SetColumnWidth(FSelectedColumn, text.toInt());
}

void TOveltForm::SelectedColumn1Click()
{
    // Sizes the remembered grid and column, but only when SelectedColumn reports one.
    if (SelectedColumn() >= 0)
        AutoSizeGridColumns(FSelectedGrid, FSelectedColumn);
}

void TOveltForm::AutoSizeColumns1Click()
{
    // -1 sizes every column of the main grid.
    AutoSizeGridColumns(DBResultsGrid, -1);
}

// ColumnIndex -1 sizes every column, and any other index sizes only that column. Each width
// becomes the widest of the title and the examined rows, measured in the grid's font.
void TOveltForm::AutoSizeGridColumns(TDBGrid* Grid, int ColumnIndex)
{
    TDataSet* ds = Grid ? Grid->DataSet() : nullptr;
    if (!FConnected || !ds || !ds->Active())
        return;
    // The controls are disabled while sizing. The guard re-enables them on every return, including
    // the range check below.
    ds->DisableControls();
    struct TEnable {
        TDataSet* DataSet;
        ~TEnable() { DataSet->EnableControls(); }
    } enable{ds};
    const int count = Grid->ColumnCount();
    // An index outside -1 to count-1 returns with nothing sized.
    if (ColumnIndex >= count || ColumnIndex < -1)
        return;
    const int first = ColumnIndex < 0 ? 0 : ColumnIndex;
    const int last = ColumnIndex < 0 ? count - 1 : ColumnIndex;
    const QFontMetrics metrics(Grid->font());
    const TRecordStore& store = *ds->Store();
    // The rows are read where they are stored: the examined rows are the first ones, as a walk
    // from the first record would see them.
    const qsizetype rows = std::min<qsizetype>(store.RowCount(), std::max(0, Options.AutoSizeMax));
    // Null cells of any type are measured as the null text with the same 8-pixel padding.
    const int nullWidth = metrics.horizontalAdvance(Options.DiplayNullsAs) + 8;
    for (int c = first; c <= last; ++c) {
        TField* field = Grid->ColumnField(c);
        if (!field)
            continue;
        const QString title = Grid->model()->headerData(field->Index(), Qt::Horizontal).toString();
        // Example: a title 40 px wide and a longest value 120 px wide give 128 px, since each text
        // is padded by 8.
        int width = metrics.horizontalAdvance(title) + 8;
        const bool counts = CountsForAutoSize(field->DataType());
        for (qsizetype r = 0; r < rows; ++r) {
            if (store.IsNull(r, field->Index()))
                width = std::max(width, nullWidth);
            else if (counts)
                width = std::max(width, metrics.horizontalAdvance(CellDisplayText(store, r, field->Index())) + 8);
        }
        if (width > 0)
            Grid->SetColumnWidth(c, width);
    }
    // The cursor ends on the first record. The guard's EnableControls runs after this, when the
    // method's scope ends.
    ds->First();
}

// ---------------------------------------------------------------------------------------------
// Further result sets

void TOveltForm::ShowExtraResultSets()
{
    // The rows of every result set were fetched with the statement: nothing to wait for.
    RemoveExtraResultTabs(ResultsPageControl, MainResultsTab);
    // There is no recordset when the statement returned no rows, and the tabs then stay removed.
    const std::shared_ptr<TADORecordset> recordset = OveltDM1->ADOQuery->Recordset();
    if (!recordset)
        return;
    // ADOExtraDataSet is bound to the same recordset. If it does not open, no further tabs are
    // made.
    OveltDM1->ADOExtraDataSet->SetRecordset(recordset);
    if (!OveltDM1->ADOExtraDataSet->Active())
        return;
    OveltDM1->ADOExtraDataSet->First();
    // A cursor of our own over the same results: the query's stays where it is.
    TADORecordset walk(recordset->Results());
    TRecordStorePtr rows;
    int affected = -1;
    // n starts at 2 because the main tab holds the first result. The loop ends at the first step
    // that yields no further recordset or no row store.
    for (int n = 2; walk.NextRecordset(rows, affected) && rows; ++n) {
        auto* page = NewPage(QStringLiteral("ResultTab%1").arg(n));
        // The page owns the data set, source, grid and model, so deleting the page in
        // RemoveExtraResultTabs frees them all.
        auto* ds = new TADODataSet(page);
        ds->setObjectName(QStringLiteral("ExtraDataSet%1").arg(n));
        // Edits go back to the result's table where the driver names it and a key locates the rows.
        ds->SetConnection(OveltDM1->MainADOConnection);
        ds->SetWriteBack(true);
        ds->AssignStore(rows);
        auto* source = new TDataSource(page);
        // AutoEdit lets typing in the grid put the data set into edit state.
        source->SetAutoEdit(true);
        source->SetDataSet(ds);
        auto* grid = new TDBGrid(page);
        grid->setObjectName(QStringLiteral("ResultGrid%1").arg(n));
        grid->setAlternatingRowColors(true);
        // The row height is copied from the main grid.
        grid->verticalHeader()->setDefaultSectionSize(DBResultsGrid->verticalHeader()->defaultSectionSize());
        auto* model = new DataSetModel(grid);
        model->SetDataSource(source);
        grid->SetModel(model);
        // Further grids get the shared pop-up and cell click, but not column-enter, title-click or
        // the automatic showing of the viewers.
        WireResultsGrid(grid);
        // NULL reads as the settings' text here as on the first result's grid.
        grid->OnDrawColumnCell = [this, grid, model](QPainter* painter, const QStyleOptionViewItem& option, int row,
                                                     int column, bool) {
            TField* field = grid->ColumnField(column);
            if (FConnected && field && model->Store())
                PaintNullCell(painter, option, *model, row, *field);
        };
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
        // The count follows the rows the user inserts and deletes on this tab.
        auto recount = [this, grid] {
            // The count is rewritten only while this tab is on show, so a hidden tab never
            // overwrites the status panel.
            if (ResultsPageControl->currentWidget() && ResultsPageControl->currentWidget()->isAncestorOf(grid))
                ShowFurtherResultsCount(grid);
        };
        connect(model, &QAbstractItemModel::rowsInserted, this, recount);
        connect(model, &QAbstractItemModel::rowsRemoved, this, recount);
        connect(model, &QAbstractItemModel::modelReset, this, recount);
        connect(model, &DataSetModel::CursorChanged, this, recount);
        const int tab = ResultsPageControl->addTab(page, QStringLiteral("Result #%1").arg(n));
        // A tab that cannot be written back gets the reason as its tooltip. Each refused edit puts
        // that reason in the status bar.
        if (!ds->CanModify()) {
            const QString reason = ds->ReadOnlyReason();
            ResultsPageControl->setTabToolTip(tab, QStringLiteral("Read-only: %1").arg(reason));
            // Said where the user looks while he types, without a box to close at each key.
            grid->OnEditRefused = [this, n, reason](int) {
                // The message stays for 8000 ms, unless a tab switch clears it sooner.
                DBResultsStatusBar->showMessage(QStringLiteral("Result #%1 is read-only: %2").arg(n).arg(reason), 8000);
            };
        }
    }
}

// Puts this grid's row count in status panel 5. The main result's text is saved only the first
// time, so it survives moving between further tabs. Example: main "120 rows", then tab #2 "3
// rows", then tab #3 "7 rows"; back on the main tab, updateState restores "120 rows".
void TOveltForm::ShowFurtherResultsCount(TDBGrid* grid)
{
    TDataSet* ds = grid->DataSet();
    if (!ds)
        return;
    if (!FMainResultsCount)
        FMainResultsCount = StatusPanels[5]->text();
    StatusPanels[5]->setText(RowsText(ds->RecordCount(), " row", " rows"));
}

// Returns true when nothing is pending. For each result tab in order, it ends the open cell editor
// and then posts a record in edit or insert state. It stops at the first editor that refuses, or
// the first failed post the user keeps, with that tab shown.
bool TOveltForm::EndResultEdits()
{
    for (int i = 0; i < ResultsPageControl->count(); ++i) {
        QWidget* page = ResultsPageControl->widget(i);
        // The main tab's grid is known directly; for other pages the grid is searched among the
        // page's children.
        TDBGrid* grid = page == MainResultsTab ? DBResultsGrid : page->findChild<TDBGrid*>();
        if (!grid)
            continue;
        if (!grid->EndInput()) {
            ResultsPageControl->setCurrentWidget(page);
            ShowPage(ResultsTab);
            return false;
        }
        TDataSet* ds = grid->DataSet();
        // Only a data set in edit or insert state has a record to post.
        if (!ds || (ds->State() != dsEdit && ds->State() != dsInsert))
            continue;
        try {
            ds->Post();
        } catch (const Exception& e) {
            ResultsPageControl->setCurrentWidget(page);
            ShowPage(ResultsTab);
            // No is the default: Enter keeps what the user typed.
            if (Dialogs().MessageBox(QStringLiteral("The row edited on \"%1\" could not be written back: %2\n\n"
                                                    "Discard the edit?")
                                         .arg(ResultsPageControl->tabText(i), e.Message()),
                                     QStringLiteral("Confirm"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
                return false;
            // A Yes discards that record, and the loop goes on to the next tab.
            ds->Cancel();
        }
    }
    return true;
}

// Unbinds both viewers and removes the last statement's further tabs before a new statement runs.
void TOveltForm::PrepareResultsForStatement()
{
    if (DBMemoFrm) {
        // The field's name stays: a viewer left open shows that field of the next rows.
        DBMemoFrm->DBMemo1->SetDataSource(nullptr);
        DBMemoFrm->DBMemo1->setEnabled(false);
    }
    if (DBImageFrm) {
        // The image viewer loses both its data set and its field, whereas the memo viewer keeps
        // its field name.
        DBImageFrm->DataSet = nullptr;
        DBImageFrm->Field = nullptr;
    }
    // The result sets of the last statement go with their tabs.
    RemoveExtraResultTabs(ResultsPageControl, MainResultsTab);
}

// ---------------------------------------------------------------------------------------------
// Viewers

void TOveltForm::CreateResultViewers()
{
    // Any earlier viewers are deleted first, so at most one pair exists.
    FreeResultViewers();
    auto* memo = new TDBMemoFrm(this);
    memo->hide();
    // At the bottom right of the result grid.
    const QPoint gridTopLeft = DBResultsGrid->mapTo(this, QPoint(0, 0));
    // Example: a grid at (10,100), 800 by 400, and a memo window 300 by 200 give (478,325) in form
    // coordinates, which is then mapped to the screen.
    const QPoint place(gridTopLeft.x() + DBResultsGrid->width() - memo->width() - 32,
                       gridTopLeft.y() + DBResultsGrid->height() - memo->height() + 25);
    memo->move(mapToGlobal(place));
    auto* image = new TDBImageFrm(this);
    image->hide();
}

void TOveltForm::FreeResultViewers()
{
    // The data set and field are cleared before the viewer is deleted.
    if (DBImageFrm) {
        DBImageFrm->DataSet = nullptr;
        DBImageFrm->Field = nullptr;
        delete DBImageFrm;
    }
    // Deleting a null pointer does nothing, so the memo viewer needs no check.
    delete DBMemoFrm;
    FMemoViewerWasVisible = false;
}

// ---------------------------------------------------------------------------------------------
// Export

void TOveltForm::Export1Click()
{
    ExportDBGrid1->Execute();
}

void TOveltForm::ExportDBGrid1BeginExport(TExportXComponent* Sender)
{
    // A null Sender falls back to the form's own exporter.
    TExportXComponent* c = Sender ? Sender : ExportDBGrid1;
    // Every type but HTML gets the general options dialog, and HTML gets its own dialog below.
    if (c->ExportType() != xHTML) {
        TExportOptionsChoice choice;
        choice.ExportType = c->ExportType();
        TExportOptions options = c->Options();
        // Column headers are forced on, and time stamp and row numbers off, before the dialog
        // opens. These settings are stored in the exporter whatever the dialog returns.
        options.Include(ShowColHeaders).Exclude(TimeStamp).Exclude(NumberRows);
        c->SetOptions(options);
        choice.Options = options;
        TXL_Options xl = c->XL_Options();
        xl.PageHeader.clear();
        // The Excel header is cleared and the footer reset to the page-of-pages form for every
        // export.
        xl.PageFooter = QStringLiteral("Page &P of &N");
        choice.XL_Options = xl;
        choice.Title = c->Title();
        const int result = ShowExportOptionsDialog(choice);
        // The Excel options are stored whatever the dialog returns.
        c->SetXL_Options(choice.XL_Options);
        // Cancel marks the export cancelled. Any other result but Ok returns without cancelling
        // and without applying the header, footer or title.
        if (result == mrCancel) {
            c->SetExportCancelled(true);
            return;
        }
        if (result != mrOk)
            return;
        c->SetHeader(choice.HeaderLines);
        c->SetFooter(choice.FooterLines);
        // The three flags the dialog controls are removed and replaced by its choice, and other
        // flags stay. Example: {ShowColHeaders, ShowProgress} with the choice {NumberRows} gives
        // {ShowProgress, NumberRows}.
        c->SetOptions(c->Options() - TExportOptions{TimeStamp, ShowColHeaders, NumberRows} + choice.Options);
        c->SetTitle(choice.Title);
        return;
    }
    TExportHTMLChoice choice;
    choice.HTMLTemplate = c->HTML_Template();
    choice.HTMLOptions = c->HTML_Options();
    choice.Options = c->Options();
    choice.Title = c->Title();
    if (ShowExportHTMLDialog(choice) == mrCancel) {
        c->SetExportCancelled(true);
        return;
    }
    c->SetHTML_Template(choice.HTMLTemplate);
    // An earlier custom template never outlives its box being unticked.
    c->SetHTML_CustomTemplate(choice.UseCustomTemplate ? choice.CustomTemplate : QString());
    c->SetHTML_Options(choice.HTMLOptions);
    // Only TimeStamp is taken out before the choice is added. Flags already set stay unless the
    // dialog leaves them out of both sets.
    c->SetOptions(c->Options() - TExportOptions{TimeStamp} + choice.Options);
    c->SetTitle(choice.Title);
}

void TOveltForm::ExportQueryParsed(int ExporterTag, const QString& UsageText)
{
    // Tag 1 appends the usage text to SyntaxMemo1 line by line; other tags are ignored here.
    if (ExporterTag == 1)
        SyntaxMemo1->SetLines(SyntaxMemo1->Lines() << UsageText.split(QLatin1Char('\n')));
}

void TOveltForm::ExportCompleted(int ExporterTag, const QString& OutFile)
{
    // Nothing happens unless OutFile names an existing regular file.
    if (!QFileInfo(OutFile).isFile())
        return;
    // Tag 2 loads the file into the active memo. Tag 3 opens it in a new query tab named after the
    // file, and other tags stop here.
    if (ExporterTag == 2 && FActiveMemo)
        FActiveMemo->LoadFromFile(OutFile);
    if (ExporterTag != 3)
        return;
    TQueryPage* sheet = NewQueryTab();
    if (!sheet)
        return;
    PageControl1->setTabText(PageControl1->indexOf(sheet), QFileInfo(OutFile).fileName());
    if (TSyntaxMemo* memo = FindTabMemo(sheet))
        memo->LoadFromFile(OutFile);
    PageControl1->setCurrentWidget(sheet);
}

void TOveltForm::RecordExported(const QString& RowText, int Count)
{
    Q_UNUSED(RowText);
    // The row text is not used. Panel 5, which also shows row counts, shows the running count.
    SetStatusPanelText(5, QStringLiteral("Exporting: ") + QString::number(Count));
}

void TOveltForm::cbxFilterNullsClick()
{
    if (!cbxFilterNulls)
        return;
    // The option is stored even when the null-text edit does not exist.
    Options.FilterNullColumns = cbxFilterNulls->isChecked();
    if (!UserNullEdit)
        return;
    UserNullEdit->setEnabled(cbxFilterNulls->isChecked());
    // The edit takes focus only while the window is visible.
    if (cbxFilterNulls->isChecked() && isVisible())
        UserNullEdit->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Saved grid layouts

void TOveltForm::SaveGridLayout1Click()
{
    if (!SavedGridsForm)
        return;
    // Save uses Mode 0 with the Save caption and the current query's hash, which only this path
    // passes.
    SavedGridsForm->Grid = DBResultsGrid;
    SavedGridsForm->SaveRestoreButton->setText(QStringLiteral("Save"));
    SavedGridsForm->Mode = 0;
    SavedGridsForm->QueryHash = FQueryHash;
    SavedGridsForm->exec();
}

void TOveltForm::RestoreGridLayout1Click()
{
    if (!SavedGridsForm)
        return;
    SavedGridsForm->Grid = DBResultsGrid;
    SavedGridsForm->SaveRestoreButton->setText(QStringLiteral("Restore"));
    SavedGridsForm->Mode = 1;
    // Restore uses Mode 1 with the Restore caption; the query hash is not set here.
    SavedGridsForm->exec();
}

void TOveltForm::btnSavedGridsClick()
{
    if (!SavedGridsForm)
        return;
    // This path disables the Save/Restore button and sets Mode 2. It assigns no grid, so Grid
    // keeps whatever the last call set.
    SavedGridsForm->SaveRestoreButton->setEnabled(false);
    SavedGridsForm->Mode = 2;
    SavedGridsForm->exec();
}

void TOveltForm::ResetGrid1Click()
{
    // Rebuilds the main grid's columns, dropping any widths set by hand or by auto-size.
    DBResultsGrid->RebuildColumns();
}

void TOveltForm::RestoreGrid1Execute(QAction* Sender)
{
    if (!SavedGridsForm || !Sender)
        return;
    // The caption is turned back into the layout name before it is looked up in the list.
    const QString name = LayoutNameOfCaption(Sender->text());
    QListWidget* list = SavedGridsForm->GridsListBox;
    // The selection is cleared so that, when no name matches, no item is current. With duplicate
    // names the last match wins.
    list->setCurrentItem(nullptr);
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == name)
            list->setCurrentRow(i);
    SavedGridsForm->Mode = 1;
    SavedGridsForm->Grid = DBResultsGrid;
    // The restore runs directly, without showing the dialog.
    SavedGridsForm->SaveRestoreButtonClick();
}

void TOveltForm::AutoRestoreGridLayout()
{
    // Only with AutoRestoreGrids on does the main grid get the layout mapped to the current
    // query's hash.
    if (!Options.AutoRestoreGrids || !SavedGridsForm)
        return;
    SavedGridsForm->Grid = DBResultsGrid;
    SavedGridsForm->RestoreMappedLayout(FQueryHash);
}
