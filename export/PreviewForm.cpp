/*
 * Shows the pages of a TPreviewPrinter in a maximised dialog. A scroll area holds a panel with one
 * or two white page frames, each with a TPageBox that calls back into PaintPage for page
 * CurrentPage plus its offset. Layout sizes and centres the frames from the zoom entry, the
 * printer's page size in its own pixels and the screen's pixels per inch; it runs on show, on
 * resize, on zoom changes and from the page-count buttons. The navigation methods change
 * CurrentPage through SetCurrentPage, and UpdateNavButtons then enables only the buttons that
 * still have somewhere to go. A click on the first page box zooms or starts a pan, depending on
 * which tool is checked.
 */
#include "export/PreviewForm.h"

#include "export/GoPageForm.h"
#include "export/PreviewPrinter.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// These are the scales for the ZoomBox entries from "25%" on; entry 3 maps to element 0, so the
// two orders must match.
constexpr double kZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
const QString kPageHint = QStringLiteral(
    "Page View.  With Zoom Tool, left or right click to zoom in/out.  Click && drag with Hand Tool to pan.");

// The zoom tool's cursor: a magnifying glass.
QCursor ZoomCursor()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QRectF(2, 2, 18, 18));
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18, 18), QPointF(29, 29));
    p.end();
    // The hot spot is at the lens centre, the middle of the 18-pixel circle drawn from 2.
    return QCursor(pixmap, 11, 11);
}

// A page box: paints its page through the window.
class TPageBox : public QWidget {
public:
    TPageBox(TPreviewForm* form, int offset, QWidget* parent) : QWidget(parent), FForm(form), FOffset(offset)
    {
        // paintEvent fills the whole rectangle white first, so nothing beneath needs painting.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // The offset is 0 for the left box and 1 for the right one, so the pair shows CurrentPage
        // and the page after it.
        FForm->PaintPage(painter, size(), FForm->CurrentPage + FOffset);
    }

private:
    TPreviewForm* FForm;
    int FOffset;
};

// Each button gets the same text as tooltip and status tip, and the status tip is what the hint
// label shows.
QToolButton* NewButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                       bool checkable = false)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    return b;
}

} // namespace

TPreviewForm::TPreviewForm(TPreviewPrinter* printer, QWidget* parent) : QDialog(parent), FPrinter(printer)
{
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(QStringLiteral("Preview Form"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    setWindowState(Qt::WindowMaximized);
    QStyle* st = style();

    auto* tools = new QHBoxLayout;
    tools->setSpacing(2);
    GridBut = NewButton(this, "GridBut", QStringLiteral("Grid"), QStringLiteral("Turns Grid On/Off"), true);
    ZoomCursorBut = NewButton(this, "ZoomCursorBut", QStringLiteral("Zoom"),
                              QStringLiteral("Selects the Zoom Tool to zoom in or out"), true);
    HandCursorBut = NewButton(this, "HandCursorBut", QStringLiteral("Hand"),
                              QStringLiteral("Selects the Hand Tool to pan across the Page"), true);
    OnePageBut =
        NewButton(this, "OnePageBut", QStringLiteral("&1"), QStringLiteral("Display One page at a time"), true);
    TwoPageBut =
        NewButton(this, "TwoPageBut", QStringLiteral("&2"), QStringLiteral("Display Two pages side by side"), true);
    FitPageBut = NewButton(this, "FitPageBut", QString(), QStringLiteral("Fit to Page"), true);
    FitPageBut->setIcon(st->standardIcon(QStyle::SP_TitleBarNormalButton));
    FitWidthBut = NewButton(this, "FitWidthBut", QString(), QStringLiteral("Fit to Width"), true);
    FitWidthBut->setIcon(st->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton));
    PrintBut = NewButton(this, "PrintBut", QStringLiteral("&Print..."), QStringLiteral("Print the Current Document"));
    NextPageBut =
        NewButton(this, "NextPageBut", QStringLiteral("&Next"), QStringLiteral("Advance to Next Page in Document"));
    PrevPageBut =
        NewButton(this, "PrevPageBut", QStringLiteral("Pre&v"), QStringLiteral("Move to Previous Page in Document"));
    // Starts disabled because the form opens on the first page; UpdateNavButtons sets it after
    // that.
    PrevPageBut->setEnabled(false);
    CloseBut = NewButton(this, "CloseBut", QStringLiteral("&Close"), QStringLiteral("Close the Print Preview window"));
    ZoomBox = new QComboBox(this);
    ZoomBox->setObjectName(QStringLiteral("ZoomBox"));
    // Indexes 0 and 1 are the fit modes, 2 is Custom, which keeps the last zoom, and 3 onwards
    // match kZoomSteps. Layout relies on this order.
    ZoomBox->addItems({QStringLiteral("Fit To Page"), QStringLiteral("Fit To Width"), QStringLiteral("Custom"),
                       QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                       QStringLiteral("125%"), QStringLiteral("150%"), QStringLiteral("200%"), QStringLiteral("300%"),
                       QStringLiteral("400%")});
    // These groups are exclusive, so one tool and one page count are checked at a time.
    auto* tool = new QButtonGroup(this);
    tool->addButton(ZoomCursorBut);
    tool->addButton(HandCursorBut);
    auto* pages = new QButtonGroup(this);
    pages->addButton(OnePageBut);
    pages->addButton(TwoPageBut);
    ZoomCursorBut->setChecked(true);
    OnePageBut->setChecked(true);
    for (QWidget* w :
         std::initializer_list<QWidget*>{GridBut, ZoomCursorBut, HandCursorBut, OnePageBut, TwoPageBut, FitPageBut,
                                         FitWidthBut, ZoomBox, PrintBut, NextPageBut, PrevPageBut, CloseBut})
        tools->addWidget(w);
    tools->addStretch();

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // Layout sets the panel's size, not the scroll area, so the panel can grow past the viewport
    // and scroll.
    ScrollBox1->setWidgetResizable(false);
    ContainPanel = new QWidget;
    ContainPanel->setObjectName(QStringLiteral("ContainPanel"));
    ContainPanel->setAutoFillBackground(true);
    QPalette shadow = ContainPanel->palette();
    shadow.setColor(QPalette::Window, palette().color(QPalette::Shadow));
    ContainPanel->setPalette(shadow);
    auto page = [&](QFrame*& panel, QWidget*& box, const char* panelName, const char* boxName, int offset) {
        panel = new QFrame(ContainPanel);
        panel->setObjectName(QString::fromLatin1(panelName));
        panel->setAutoFillBackground(true);
        QPalette white = panel->palette();
        white.setColor(QPalette::Window, Qt::white);
        panel->setPalette(white);
        box = new TPageBox(this, offset, panel);
        box->setObjectName(QString::fromLatin1(boxName));
        box->setToolTip(kPageHint);
        box->setStatusTip(kPageHint);
        // Events of both boxes reach eventFilter, which only acts on those of PB1.
        box->installEventFilter(this);
    };
    page(PagePanel, PB1, "PagePanel", "PB1", 0);
    page(PagePanel2, PB2, "PagePanel2", "PB2", 1);
    // The second page shows only in two-page view, and Layout keeps its visibility in step.
    PagePanel2->setVisible(false);
    ScrollBox1->setWidget(ContainPanel);

    auto* status = new QHBoxLayout;
    CurPageLabel = new QLabel(this);
    CurPageLabel->setObjectName(QStringLiteral("CurPageLabel"));
    CurPageLabel->setStatusTip(QStringLiteral("Displays the Current Page of the Document"));
    ZoomLabel = new QLabel(this);
    ZoomLabel->setObjectName(QStringLiteral("ZoomLabel"));
    ZoomLabel->setStatusTip(QStringLiteral("Displays the Current Zoom Level (100% = normal)"));
    HintLabel = new QLabel(this);
    HintLabel->setObjectName(QStringLiteral("HintLabel"));
    HintLabel->setStatusTip(QStringLiteral("Displays Help for the object beneath the mouse"));
    for (QLabel* l : {CurPageLabel, ZoomLabel, HintLabel}) {
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
    }
    CurPageLabel->setMinimumWidth(110);
    ZoomLabel->setMinimumWidth(60);
    FirstPageSpeed = NewButton(this, "FirstPageSpeed", QString(), QStringLiteral("Go to First Page in Document"));
    FirstPageSpeed->setIcon(st->standardIcon(QStyle::SP_MediaSkipBackward));
    PrevPageSpeed = NewButton(this, "PrevPageSpeed", QString(), QStringLiteral("Move to Previous Page in Document"));
    PrevPageSpeed->setIcon(st->standardIcon(QStyle::SP_MediaSeekBackward));
    NextPageSpeed = NewButton(this, "NextPageSpeed", QString(), QStringLiteral("Advance to Next Page in Document"));
    NextPageSpeed->setIcon(st->standardIcon(QStyle::SP_MediaSeekForward));
    LastPageSpeed = NewButton(this, "LastPageSpeed", QString(), QStringLiteral("Go to Last Page in Document"));
    LastPageSpeed->setIcon(st->standardIcon(QStyle::SP_MediaSkipForward));
    PageNumSpeed = NewButton(this, "PageNumSpeed", QStringLiteral("#"), QStringLiteral("Go to Page by Page Number"));
    status->addWidget(CurPageLabel);
    status->addWidget(ZoomLabel);
    status->addWidget(HintLabel, 1);
    for (QWidget* w : {FirstPageSpeed, PrevPageSpeed, NextPageSpeed, LastPageSpeed, PageNumSpeed})
        status->addWidget(w);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(tools);
    layout->addWidget(ScrollBox1, 1);
    layout->addLayout(status);

    // The zoom tool starts selected; the hand tool pans.
    const QCursor zoom = ZoomCursor();
    // Both boxes share the cursor of the checked tool, which the toggles below switch.
    PB1->setCursor(zoom);
    PB2->setCursor(zoom);
    connect(ZoomCursorBut, &QToolButton::toggled, this, [this, zoom](bool on) {
        if (on) {
            PB1->setCursor(zoom);
            PB2->setCursor(zoom);
        }
    });
    connect(HandCursorBut, &QToolButton::toggled, this, [this](bool on) {
        if (on) {
            PB1->setCursor(Qt::PointingHandCursor);
            PB2->setCursor(Qt::PointingHandCursor);
        }
    });
    // PaintPage draws the grid, so a repaint is enough.
    connect(GridBut, &QToolButton::toggled, this, [this] {
        PB1->update();
        PB2->update();
    });
    connect(ZoomBox, &QComboBox::currentIndexChanged, this, [this] { Layout(); });
    // Both page-count buttons return to fit to page, since Layout keeps two pages side by side
    // only in that mode.
    connect(TwoPageBut, &QToolButton::clicked, this, [this] {
        ZoomBox->setCurrentIndex(0);
        Layout();
    });
    connect(OnePageBut, &QToolButton::released, this, [this] {
        ZoomBox->setCurrentIndex(0);
        Layout();
    });
    connect(FitPageBut, &QToolButton::clicked, this, [this] {
        ZoomBox->setCurrentIndex(0);
        Layout();
    });
    connect(FitWidthBut, &QToolButton::clicked, this, [this] {
        ZoomBox->setCurrentIndex(1);
        Layout();
    });
    connect(PrintBut, &QToolButton::clicked, this, [this] { FPrinter->Print(); });
    connect(NextPageBut, &QToolButton::clicked, this, [this] { NextPage(); });
    connect(NextPageSpeed, &QToolButton::clicked, this, [this] { NextPage(); });
    connect(PrevPageBut, &QToolButton::clicked, this, [this] { PrevPage(); });
    connect(PrevPageSpeed, &QToolButton::clicked, this, [this] { PrevPage(); });
    connect(FirstPageSpeed, &QToolButton::clicked, this, [this] { FirstPage(); });
    connect(LastPageSpeed, &QToolButton::clicked, this, [this] { LastPage(); });
    connect(PageNumSpeed, &QToolButton::clicked, this, [this] { GoToPage(); });
    connect(CloseBut, &QToolButton::clicked, this, &QDialog::reject);

    // Starts on fit to page; showEvent lays the form out again once the viewport has its real
    // size.
    ZoomBox->setCurrentIndex(0);
    SetCurrentPage(0);
    UpdateNavButtons();
}

TPreviewForm::~TPreviewForm() = default;

int TPreviewForm::WindowPixelsPerInch() const
{
    // Layout uses this as the screen's pixels per inch.
    return logicalDpiY();
}

void TPreviewForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Every show starts at the first page and lays out for the current viewport.
    SetCurrentPage(0);
    UpdateNavButtons();
    Layout();
}

void TPreviewForm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    Layout();
}

bool TPreviewForm::event(QEvent* e)
{
    // The hint of the control beneath the mouse goes to the hint label.
    if (e->type() == QEvent::StatusTip) {
        // The tip is accepted here, so it goes no further up.
        HintLabel->setText(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QDialog::event(e);
}

void TPreviewForm::SetCurrentPage(int n)
{
    CurrentPage = n;
    // Shown one-based, so index 0 of a 5-page document reads "Page 1 of 5".
    CurPageLabel->setText(QStringLiteral("Page %1 of %2").arg(n + 1).arg(FPrinter->PageCount()));
    PB1->update();
    PB2->update();
}

void TPreviewForm::UpdateNavButtons()
{
    const bool next = CurrentPage + 1 < FPrinter->PageCount();
    const bool prev = CurrentPage > 0;
    NextPageBut->setEnabled(next);
    NextPageSpeed->setEnabled(next);
    LastPageSpeed->setEnabled(next);
    PrevPageBut->setEnabled(prev);
    PrevPageSpeed->setEnabled(prev);
    FirstPageSpeed->setEnabled(prev);
    // Going to a page number is offered only when there is more than one page.
    PageNumSpeed->setEnabled(FPrinter->PageCount() > 1);
}

void TPreviewForm::NextPage()
{
    if (CurrentPage + 1 < FPrinter->PageCount())
        SetCurrentPage(CurrentPage + 1);
    UpdateNavButtons();
}

void TPreviewForm::PrevPage()
{
    if (CurrentPage > 0)
        SetCurrentPage(CurrentPage - 1);
    UpdateNavButtons();
}

void TPreviewForm::FirstPage()
{
    SetCurrentPage(0);
    UpdateNavButtons();
}

void TPreviewForm::LastPage()
{
    // max keeps the index at 0 when the printer has no pages.
    SetCurrentPage(std::max(0, FPrinter->PageCount() - 1));
    UpdateNavButtons();
}

void TPreviewForm::GoToPage()
{
    TGoPageForm form(this);
    // The spin box is one-based, and its top is at least 1 even with no pages. The chosen value is
    // turned back into a zero-based index.
    form.PageNum->setMaximum(std::max(1, FPrinter->PageCount()));
    form.PageNum->setValue(CurrentPage + 1);
    if (form.exec() != QDialog::Accepted)
        return;
    SetCurrentPage(form.PageNum->value() - 1);
    UpdateNavButtons();
}

void TPreviewForm::Layout()
{
    // currentIndex is -1 for an empty box, and max maps that to fit to page.
    const int entry = std::max(0, ZoomBox->currentIndex());
    FitPageBut->setChecked(entry == 0);
    FitWidthBut->setChecked(entry == 1);
    const double ppi = WindowPixelsPerInch();
    const QSize client = ScrollBox1->viewport()->size();
    const double pageInchesHigh = double(FPrinter->PageHeight) / FPrinter->PixelsPerInchY;
    const double pageInchesWide = double(FPrinter->PageWidth) / FPrinter->PixelsPerInchX;
    double zoom = FZoom;
    // Fit to page: with a viewport 820 high, 96 ppi and a page of 3300 pixels at 300 per inch (11
    // in), zoom = 800 / 96 / 11 ≈ 0.76, leaving 10 pixels above and below. Custom (index 2) keeps
    // FZoom as ZoomAt set it.
    if (entry == 0 && pageInchesHigh > 0)
        zoom = (client.height() - 20) / ppi / pageInchesHigh;
    else if (entry == 1 && pageInchesWide > 0)
        zoom = (client.width() - 20) / ppi / pageInchesWide;
    else if (entry >= 3)
        zoom = kZoomSteps[entry - 3];
    // Two pages side by side only fit the page.
    if (entry != 0)
        OnePageBut->setChecked(true);
    // A viewport smaller than the 20-pixel margin gives a zero or negative zoom, so it is held at
    // 1% to keep sizes positive.
    if (zoom <= 0)
        zoom = 0.01;
    FZoom = zoom;

    const bool two = TwoPageBut->isChecked();
    const int height = static_cast<int>(ppi * zoom * pageInchesHigh);
    const int width = static_cast<int>(ppi * zoom * pageInchesWide);
    PagePanel->resize(width, height);
    PagePanel2->resize(width, height);
    PB1->setGeometry(0, 0, width, height);
    PB2->setGeometry(0, 0, width, height);
    PagePanel2->setVisible(two);
    // Each page takes its width plus a 20-pixel gap, and in two-page view the second page follows
    // the first one's gap.
    const int w = width + 20 + (two ? width + 20 : 0);
    // The panel is at least the viewport's size less one pixel, so a small page can be centred in
    // it.
    const int containerHeight = std::max(height + 20, client.height() - 1);
    const int containerWidth = std::max(w, client.width() - 1);
    ContainPanel->resize(containerWidth, containerHeight);
    const int top = height + 20 < containerHeight ? (containerHeight - height) / 2 : 10;
    // Pages are centred when there is room, else given a 10-pixel margin. With a container 1000
    // wide and one page 600 wide, w = 620 and left = 500 - 300 = 200.
    const int left = w < containerWidth ? containerWidth / 2 - (w - 20) / 2 : 10;
    PagePanel->move(left, top);
    PagePanel2->move(left + width + 20, top);
    ZoomLabel->setText(QLocale().toString(zoom * 100, 'f', 0) + QLatin1Char('%'));
    PB1->update();
    PB2->update();
}

void TPreviewForm::ZoomAt(QPoint point, Qt::MouseButton button)
{
    const QSize old = PB1->size();
    // A right click zooms out by 1.5, and any other button zooms in by 1.5. The combo box is set
    // to Custom with its signal blocked, so Layout keeps this zoom instead of fitting again.
    FZoom = button == Qt::RightButton ? FZoom / 1.5 : FZoom * 1.5;
    {
        const QSignalBlocker blocker(ZoomBox);
        ZoomBox->setCurrentIndex(2);
    }
    Layout();
    // The clicked point is kept near the centre. With the box going from 816 to 1224 wide and a
    // click at x = 408, the scroll goes to 612 less half the scroll area's width.
    const QSize now = PB1->size();
    if (old.width() > 0)
        ScrollBox1->horizontalScrollBar()->setValue(now.width() * point.x() / old.width() - ScrollBox1->width() / 2);
    if (old.height() > 0)
        ScrollBox1->verticalScrollBar()->setValue(now.height() * point.y() / old.height() - ScrollBox1->height() / 2);
}

void TPreviewForm::PaintPage(QPainter& painter, QSize box, int index) const
{
    // An out-of-range index draws nothing, and so does the right box while only one page is shown.
    if (index < 0 || index >= FPrinter->PageCount() || (index > CurrentPage && !TwoPageBut->isChecked()))
        return;
    if (FPrinter->PageWidth <= 0 || FPrinter->PageHeight <= 0)
        return;
    painter.save();
    // The window is the page in printer pixels and the viewport is the box, so the page and the
    // grid are scaled to the box.
    painter.setWindow(0, 0, FPrinter->PageWidth, FPrinter->PageHeight);
    painter.setViewport(0, 0, box.width(), box.height());
    DrawMetaFile(painter, FPrinter->GetPage(index));
    if (GridBut->isChecked()) {
        // A pen of width zero is cosmetic: it stays one device pixel wide at any zoom.
        painter.setPen(QPen(QColor(192, 192, 192), 0));
        // Draws one line per whole inch in printer pixels, so a page 2550 wide at 300 per inch
        // gets lines at 300 through 2400.
        for (int i = 1; i <= FPrinter->PageWidth / FPrinter->PixelsPerInchX; ++i)
            painter.drawLine(i * FPrinter->PixelsPerInchX, 0, i * FPrinter->PixelsPerInchX, FPrinter->PageHeight);
        for (int i = 1; i <= FPrinter->PageHeight / FPrinter->PixelsPerInchY; ++i)
            painter.drawLine(0, i * FPrinter->PixelsPerInchY, FPrinter->PageWidth, i * FPrinter->PixelsPerInchY);
    }
    painter.restore();
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != PB1)
        return QDialog::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        // With the zoom tool a press zooms around the point; with the hand tool it records where
        // the pan starts.
        if (ZoomCursorBut->isChecked()) {
            ZoomAt(m->position().toPoint(), m->button());
        } else {
            FPanStart = m->position().toPoint();
            FPanning = true;
        }
        return true;
    }
    case QEvent::MouseMove:
        if (FPanning) {
            // The scroll bars move by the distance from the press point to the mouse, both in the
            // page box's coordinates.
            const QPoint delta = FPanStart - static_cast<QMouseEvent*>(e)->position().toPoint();
            ScrollBox1->horizontalScrollBar()->setValue(ScrollBox1->horizontalScrollBar()->value() + delta.x());
            ScrollBox1->verticalScrollBar()->setValue(ScrollBox1->verticalScrollBar()->value() + delta.y());
            return true;
        }
        break;
    // Releasing any button ends the pan, and the release still goes on to the default handling.
    case QEvent::MouseButtonRelease: FPanning = false; break;
    default: break;
    }
    return QDialog::eventFilter(watched, e);
}
