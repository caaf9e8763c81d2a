/*
 * Builds and measures the quick-view tool window, which uses the tooltip's colours throughout. It
 * holds a title label, a rich-text box that starts hidden, an information grid whose two columns
 * are painted by TInfoDelegate, and a copy of the column grid. The caller fills these, then asks
 * NeededHeight and NeededWidth for a size. NeededHeight also fixes the information grid's height
 * while the column grid shows. PlaceAt and moveEvent share FPlacing, FPlacedAt and FPlaced, so
 * that only a move to a place the code did not choose sets UserMoved.
 */
#include "workbench/HintForm.h"

#include "platform/ui/StringGrid.h"
#include "platform/ui/UiScale.h"

#include <QHeaderView>
#include <QLabel>
#include <QMoveEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

// Each edge is checked on its own. For example, size 300x200 at point (900,500) with right 1000,
// bottom 600 and overlap 10 crosses both edges. x becomes 900-(100+300-10)=510 and y becomes
// 500-(200-10)=310, so the horizontal pull also takes an extra third of the width.
QPoint HintPosition(QSize size, QPoint point, int right, int bottom, int overlap)
{
    int x = point.x();
    int y = point.y();
    if (size.width() + x > right)
        x -= size.width() / 3 + size.width() - overlap;
    if (size.height() + y > bottom)
        y -= size.height() - overlap;
    return {x, y};
}

namespace {

// The information lines: names bold at the left, values right-aligned.
class TInfoDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The clip keeps a long text inside its cell. save/restore keeps the bold font from reaching
    // the next cell. Only the value column fills its background with the tooltip colour; the name
    // column is drawn on whatever the view painted.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setClipRect(option.rect);
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect inner = option.rect.adjusted(Scaled(2), Scaled(2), -Scaled(2), 0);
        if (index.column() == 0) {
            QFont bold = option.font;
            bold.setBold(true);
            painter->setFont(bold);
            painter->drawText(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        } else {
            painter->fillRect(option.rect, option.palette.toolTipBase());
            painter->setFont(option.font);
            painter->drawText(inner, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text);
        }
        painter->restore();
    }
};

// The minimum section size is set first because the header clamps the default row height to it,
// and the scaled 16-pixel rows may be below the style's minimum.
void SetUpGrid(TStringGrid* grid)
{
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(Scaled(16));
    grid->setFrameShape(QFrame::NoFrame);
}

} // namespace

// Qt::Tool with WA_ShowWithoutActivating lets the hint appear on top without taking activation
// from the window under the mouse.
THintForm::THintForm(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("HintForm"));
    setWindowTitle(QStringLiteral("Tavlo - Quick View"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The tooltip's colours throughout.
    QPalette tip = palette();
    tip.setColor(QPalette::Window, tip.color(QPalette::ToolTipBase));
    tip.setColor(QPalette::Base, tip.color(QPalette::ToolTipBase));
    tip.setColor(QPalette::WindowText, tip.color(QPalette::ToolTipText));
    tip.setColor(QPalette::Text, tip.color(QPalette::ToolTipText));
    setPalette(tip);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Nothing in the window takes clicks or the focus.
    Panel1->setAttribute(Qt::WA_TransparentForMouseEvents);
    outer->addWidget(Panel1);
    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TitlePanel = new QLabel(Panel1);
    TitlePanel->setObjectName(QStringLiteral("TitlePanel"));
    QFont title = TitlePanel->font();
    title.setBold(true);
    title.setUnderline(true);
    TitlePanel->setFont(title);
    TitlePanel->setAlignment(Qt::AlignCenter);
    TitlePanel->setFixedHeight(Scaled(23));
    layout->addWidget(TitlePanel);

    TopRichEdit = new QTextEdit(Panel1);
    TopRichEdit->setObjectName(QStringLiteral("TopRichEdit"));
    TopRichEdit->setReadOnly(true);
    TopRichEdit->setFixedHeight(Scaled(46));
    TopRichEdit->hide();
    layout->addWidget(TopRichEdit);

    Grid = new TStringGrid(Panel1);
    Grid->setObjectName(QStringLiteral("Grid"));
    SetUpGrid(Grid);
    Grid->setShowGrid(false);
    Grid->setItemDelegate(new TInfoDelegate(Grid));
    Grid->SetColCount(2);
    Grid->SetRowCount(1);
    // Sized to its lines; the spare last row is never scrolled to.
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setFixedHeight(Scaled(59));
    layout->addWidget(Grid);

    Grid2 = new TStringGrid(Panel1);
    Grid2->setObjectName(QStringLiteral("Grid2"));
    SetUpGrid(Grid2);
    Grid2->SetColCount(2);
    Grid2->SetRowCount(7);
    Grid2->SetFixedRows(1);
    Grid2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(Grid2, 1);

    // Leaves the information grid with its single spare row.
    ClearInfoGrid();
}

void THintForm::SetTitle(const QString& text)
{
    TitlePanel->setText(text);
}

QString THintForm::Title() const
{
    return TitlePanel->text();
}

void THintForm::ShowTitle(bool visible)
{
    TitlePanel->setVisible(visible);
}

void THintForm::ShowInfoGrid(bool visible)
{
    Grid->setVisible(visible);
}

// The flag is stored before LayOut, which reads it.
void THintForm::ShowColumnGrid(bool show)
{
    FColumnGridShown = show;
    Grid2->setVisible(show);
    LayOut();
}

// setFixedHeight had set both limits, so without the column grid both are lifted by hand to let
// the stretch take effect.
void THintForm::LayOut()
{
    auto* layout = static_cast<QVBoxLayout*>(Panel1->layout());
    // Without the column grid the information grid fills the window.
    layout->setStretchFactor(Grid, FColumnGridShown ? 0 : 1);
    if (FColumnGridShown)
        Grid->setFixedHeight(Scaled(60));
    else {
        Grid->setMinimumHeight(0);
        Grid->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

// One row is kept. NeededHeight counts RowCount()-1 lines, so an empty grid adds no height.
void THintForm::ClearInfoGrid()
{
    Grid->clearContents();
    Grid->SetRowCount(1);
    Grid->clearSelection();
}

// Row 0, the fixed title row, keeps its text. Two rows are left: the title and one spare row.
void THintForm::ClearColumnGrid()
{
    for (int r = 1; r < Grid2->RowCount(); ++r)
        for (int c = 0; c < Grid2->ColCount(); ++c)
            Grid2->SetCells(c, r, QString());
    Grid2->SetRowCount(2);
    Grid2->clearSelection();
}

void THintForm::ClearHint()
{
    SetTitle(QString());
    TopRichEdit->clear();
    ClearInfoGrid();
    ClearColumnGrid();
}

// Row 0 is measured too, so a title wider than every value sets the column's width. 8 scaled
// pixels of padding are added.
void THintForm::AutoSizeColumns()
{
    const QFontMetrics metrics(Grid2->font());
    for (int c = 0; c < Grid2->ColCount(); ++c) {
        int widest = 0;
        for (int r = 0; r < Grid2->RowCount(); ++r)
            widest = std::max(widest, metrics.horizontalAdvance(Grid2->Cells(c, r)));
        Grid2->SetColWidths(c, widest + Scaled(8));
    }
}

// At scale 1, an information grid of 4 rows adds 3*16=48 pixels. This const method still resizes
// Grid through its pointer.
int THintForm::NeededHeight() const
{
    const int row = Scaled(16);
    // The room of the column grid's title row and the margins; the window system's caption,
    // which the desktop counted in, lies outside the height given here.
    int height = std::max(Scaled(16), Scaled(60) - style()->pixelMetric(QStyle::PM_TitleBarHeight));
    // isHidden, not isVisible, so the height can be measured before the window itself is shown.
    if (!TitlePanel->isHidden())
        height += TitlePanel->height();
    if (!TopRichEdit->isHidden())
        height += TopRichEdit->height();
    if (!Grid->isHidden()) {
        const int lines = (Grid->RowCount() - 1) * row;
        height += lines;
        // The lines' room is the grid's own height, unless the grid fills the window.
        if (FColumnGridShown)
            Grid->setFixedHeight(lines);
    }
    if (!Grid2->isHidden())
        height += (Grid2->RowCount() - 1) * row;
    return height;
}

// The sum is used only when strictly between 245 and MaxWidth scaled. At scale 1, a sum of 700
// with MaxWidth 600 gives 245, and so does a sum of 200.
int THintForm::NeededWidth() const
{
    int sum = 0;
    for (int c = 0; c < Grid2->ColCount(); ++c)
        sum += Grid2->ColWidths(c);
    const int least = Scaled(245);
    return sum > least && sum < Scaled(MaxWidth) ? sum : least;
}

// FPlacing covers a move event delivered during move(). FPlacedAt covers one reported later for
// this same place.
void THintForm::PlaceAt(const QPoint& topLeft)
{
    FPlacing = true;
    FPlacedAt = topLeft;
    FPlaced = true;
    move(topLeft);
    FPlacing = false;
}

void THintForm::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    // The window system reports our own moves too, sometimes later: only a place we did not
    // choose is the user's drag.
    if (!FPlacing && FPlaced && isVisible() && pos() != FPlacedAt)
        UserMoved = true;
}
