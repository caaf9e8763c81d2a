/*
 * Records drawn pages and replays them for the preview and the printer. BeginDoc, NewPage, Canvas
 * and EndDoc must come in that order: each page is a TMetaFile sized and scaled to the printer's
 * metrics, or to the screen's when no printer answers, and a TPirkMetaFileCanvas paints on it
 * until the next page replaces it. PaginateMemo drives that cycle from a memo's RenderPage and
 * keeps the memo so Print can lay the pages out again if the dialog picks other paper. PrintPages
 * replays each picture on the printer, and ReplayScale undoes the scaling Qt applies when it plays
 * a picture back.
 */
#include "export/PreviewPrinter.h"

#include "export/PreviewForm.h"
#include "platform/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QToolButton>

#include <cmath>

namespace {

// The hourglass while the work lasts, also when it fails.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // Qt stacks override cursors, so each restore undoes only the one set by this object's
    // constructor.
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Thrown when a method is called out of order, such as NewPage before BeginDoc or the preview
// while pages are still being drawn.
[[noreturn]] void AssertionFailure(const QString& text = QStringLiteral("Assertion failure"))
{
    throw Exception(text);
}

// Without a primary screen the 96 dpi defaults stand. PhysicalWidth stays 0, which
// ReadDeviceMetrics takes as a screen and turns into a letter-sized page.
TDeviceMetrics DefaultScreenMetrics()
{
    TDeviceMetrics m;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        m.PixelsPerInchX = qRound(screen->logicalDotsPerInchX());
        m.PixelsPerInchY = qRound(screen->logicalDotsPerInchY());
    }
    return m;
}

} // namespace

// The offset is the printable area's top-left corner measured from the paper's corner. For
// example, a page rect starting at 100 with the paper at 0 gives OffsetX 100, and PrintPages later
// translates by minus that amount.
TDeviceMetrics PrinterDeviceMetrics(const QPrinter& printer)
{
    TDeviceMetrics m;
    m.PixelsPerInchX = printer.logicalDpiX();
    m.PixelsPerInchY = printer.logicalDpiY();
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    m.PhysicalWidth = qRound(paper.width());
    m.PhysicalHeight = qRound(paper.height());
    m.OffsetX = qRound(page.left() - paper.left());
    m.OffsetY = qRound(page.top() - paper.top());
    return m;
}

// ---------------------------------------------------------------------------------------------

TMetaFile::TMetaFile(int pixelsPerInchX, int pixelsPerInchY, QSize pageSize)
    : FDpiX(pixelsPerInchX), FDpiY(pixelsPerInchY), FSize(pageSize)
{
}

// Reports the reference device's resolution and page size, so fonts and text measured through a
// painter on this picture match that device. The size in millimetres is derived: 2550 px at 300
// dpi gives 2550 × 25.4 / 300 = 215.9, which rounds to 216.
int TMetaFile::metric(PaintDeviceMetric m) const
{
    switch (m) {
    case PdmWidth: return FSize.width();
    case PdmHeight: return FSize.height();
    case PdmWidthMM: return qRound(FSize.width() * 25.4 / FDpiX);
    case PdmHeightMM: return qRound(FSize.height() * 25.4 / FDpiY);
    case PdmDpiX:
    case PdmPhysicalDpiX: return FDpiX;
    case PdmDpiY:
    case PdmPhysicalDpiY: return FDpiY;
    default: return QPicture::metric(m);
    }
}

namespace {

// Qt scales a picture it replays by the target device's resolution against its own default; that
// factor is measured once per resolution on an image of the same resolution.
QSizeF ReplayScale(int dpiX, int dpiY)
{
    // One probe per resolution pair, cached for the life of the process.
    static QHash<QPair<int, int>, QSizeF> known;
    const auto key = qMakePair(dpiX, dpiY);
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;
    // A 10×10 black square is recorded, and its replayed width shows Qt's scale factor.
    QPicture probe;
    {
        QPainter p(&probe);
        p.fillRect(0, 0, 10, 10, Qt::black);
    }
    QImage image(400, 400, QImage::Format_RGB32);
    // 300 dpi / 0.0254 = 11811.02, stored as 11811 dots per metre, so the image reports the
    // requested resolution.
    image.setDotsPerMeterX(qRound(dpiX / 0.0254));
    image.setDotsPerMeterY(qRound(dpiY / 0.0254));
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.drawPicture(0, 0, probe);
    }
    int width = 0, height = 0;
    // Counts the non-white pixels along the top row and the left column. With RGB32, 0xffffffff is
    // the white fill, so a 30-pixel black run yields a scale of 3.0.
    for (int x = 0; x < image.width() && image.pixel(x, 0) != 0xffffffffu; ++x)
        width = x + 1;
    for (int y = 0; y < image.height() && image.pixel(0, y) != 0xffffffffu; ++y)
        height = y + 1;
    // If nothing was drawn, 1.0 is used, so no division by zero follows in DrawMetaFile.
    const QSizeF scale(width > 0 ? width / 10.0 : 1.0, height > 0 ? height / 10.0 : 1.0);
    known.insert(key, scale);
    return scale;
}

} // namespace

// Dividing by the measured replay scale makes one picture unit land on one painter unit. A painter
// with no device draws nothing.
void DrawMetaFile(QPainter& painter, const TMetaFile& page)
{
    QPaintDevice* device = painter.device();
    if (!device)
        return;
    const QSizeF replay = ReplayScale(device->logicalDpiX(), device->logicalDpiY());
    painter.save();
    painter.scale(1.0 / replay.width(), 1.0 / replay.height());
    painter.drawPicture(0, 0, page);
    painter.restore();
}

// The painter begins on the metafile here, and recording lasts until the destructor ends it.
TPirkMetaFileCanvas::TPirkMetaFileCanvas(TMetaFile& metaFile) : FPainter(std::make_unique<QPainter>(&metaFile)) {}

TPirkMetaFileCanvas::~TPirkMetaFileCanvas()
{
    FPainter->end();
}

// ---------------------------------------------------------------------------------------------

TPreviewPrinter::TPreviewPrinter(QObject* Owner) : QObject(Owner)
{
    // A printer chosen in the print dialog counts, also a file printer where none is installed.
    PrinterInstalled = [this] { return FPrinterChosen || !QPrinterInfo::availablePrinterNames().isEmpty(); };
    // The pages are laid out on the printer and paper the print dialog set up, not on a fresh
    // default printer.
    PrinterMetrics = [this](QPageLayout::Orientation orientation) {
        // Uses the same QPrinter the print dialog configures, so its paper choice counts. Note
        // that setting the orientation on it is a lasting side effect.
        QPrinter& printer = Printer();
        printer.setPageOrientation(orientation);
        if (!printer.isValid())
            throw Exception(QStringLiteral("The printer cannot be used"));
        return PrinterDeviceMetrics(printer);
    };
    ScreenMetrics = DefaultScreenMetrics;
}

TPreviewPrinter::~TPreviewPrinter() = default;

// Created lazily and at high resolution, then kept, so settings from the print dialog carry over
// to later calls.
QPrinter& TPreviewPrinter::Printer()
{
    if (!FPrinter)
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *FPrinter;
}

void TPreviewPrinter::SetUnits(TUnits units)
{
    Units = units;
    // ToDeviceX and ToDeviceY divide by this factor. For example, 2.54 cm at 300 dpi gives 300 ×
    // 2.54 / 2.54 = 300 px.
    UnitFactor = units == unCentimeters ? 2.54 : 1.0;
}

void TPreviewPrinter::Status(const QString& text, int page, TStatusType type)
{
    if (OnStatus)
        OnStatus(this, text, page, type);
}

void TPreviewPrinter::ReadDeviceMetrics(const TDeviceMetrics& device)
{
    PixelsPerInchX = device.PixelsPerInchX;
    PixelsPerInchY = device.PixelsPerInchY;
    // A screen has no paper, so a letter page of 8.5 × 11 inches is assumed: at 96 dpi that is 816
    // × 1056 px.
    if (device.PhysicalWidth == 0) {
        PageWidth = static_cast<int>(std::lround(8.5 * PixelsPerInchX));
        PageHeight = static_cast<int>(std::lround(11.0 * PixelsPerInchY));
    } else {
        PageWidth = device.PhysicalWidth;
        PageHeight = device.PhysicalHeight;
    }
    OffsetX = device.OffsetX;
    OffsetY = device.OffsetY;
}

void TPreviewPrinter::BeginDoc()
{
    Printing = true;
    // The canvas is freed before the pages because its painter works on the last page. Freeing it
    // ends that painter while the page still exists.
    CurrentCanvas.reset();
    Pages.clear();
    NewPage();
}

void TPreviewPrinter::NewPage()
{
    if (!Printing)
        AssertionFailure();
    TDeviceMetrics device;
    bool fromPrinter = false;
    // Metrics are read again for every page. A printer that throws leaves fromPrinter false, and
    // the screen metrics are used instead.
    if (PrinterInstalled && PrinterInstalled()) {
        try {
            device = PrinterMetrics(Orientation);
            fromPrinter = true;
        } catch (const std::exception&) {
            // A printer that cannot be asked lays the pages out on the screen's fallback.
        }
    }
    if (!fromPrinter)
        device = ScreenMetrics ? ScreenMetrics() : DefaultScreenMetrics();
    ReadDeviceMetrics(device);

    Pages.push_back(std::make_unique<TMetaFile>(PixelsPerInchX, PixelsPerInchY, QSize(PageWidth, PageHeight)));
    auto canvas = std::make_unique<TPirkMetaFileCanvas>(*Pages.back());
    QPainter& painter = canvas->Painter();
    // Font, brush and pen carry over from the previous page. The first page starts with Arial 10
    // and no brush.
    if (CurrentCanvas) {
        const QPainter& previous = CurrentCanvas->Painter();
        painter.setFont(previous.font());
        painter.setBrush(previous.brush());
        painter.setPen(previous.pen());
    } else {
        painter.setFont(QFont(QStringLiteral("Arial"), 10));
        painter.setBrush(Qt::NoBrush);
    }
    // Freeing the old canvas completes its page.
    CurrentCanvas = std::move(canvas);
    // Only Canvas() sets PageUsed again, and EndDoc drops a last page that was never asked for.
    PageUsed = false;
    // PageCount() already includes the page just added, so the first page reports 1.
    Status(QStringLiteral("Paginating page %1").arg(PageCount()), PageCount(), stPaginating);
}

QPainter& TPreviewPrinter::Canvas()
{
    if (!Printing || !CurrentCanvas)
        AssertionFailure(QStringLiteral("Canvas is not available before BeginDoc"));
    // Asking for the canvas counts as using the page, even if nothing is drawn afterwards.
    PageUsed = true;
    return CurrentCanvas->Painter();
}

void TPreviewPrinter::EndDoc()
{
    Printing = false;
    // The canvas is freed first so the last picture is complete. Then a trailing page opened by
    // NewPage but never drawn on, as when NewPage is followed directly by EndDoc, is removed.
    CurrentCanvas.reset();
    if (!PageUsed && !Pages.empty())
        Pages.pop_back();
    Status(QStringLiteral("Pagination Complete"), -1, stPaginationFinished);
}

// Throws for any index outside 0..PageCount()-1, including on an empty document.
const TMetaFile& TPreviewPrinter::GetPage(int index) const
{
    if (index < 0 || index >= PageCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *Pages[static_cast<size_t>(index)];
}

int TPreviewPrinter::ToDeviceX(double x) const
{
    // For example, 1.5 inches at 300 dpi with UnitFactor 1.0 gives 450.
    return static_cast<int>(std::lround(PixelsPerInchX * x / UnitFactor));
}

int TPreviewPrinter::ToDeviceY(double y) const
{
    return static_cast<int>(std::lround(PixelsPerInchY * y / UnitFactor));
}

// For a letter page at 300 dpi (2550 × 3300) with 1-inch margins, this gives left 300, top 300,
// width 2250 − 300 = 1950 and height 3000 − 300 = 2700.
QRect TPreviewPrinter::TextRect() const
{
    const int left = ToDeviceX(TextOptions.MarginLeft);
    const int top = ToDeviceY(TextOptions.MarginTop);
    const int right = PageWidth - ToDeviceX(TextOptions.MarginRight);
    const int bottom = PageHeight - ToDeviceY(TextOptions.MarginBottom);
    return QRect(left, top, right - left, bottom - top);
}

// During layout the margins are read as inches, whatever Units says. The restorer puts back the
// old units and ends the lines update on every exit, including exceptions.
void TPreviewPrinter::PaginateMemo(TSyntaxMemo* Memo)
{
    if (!Memo)
        return;
    TWaitCursor wait;
    const TUnits units = Units;
    SetUnits(unInches);
    Memo->BeginLinesUpdate();
    struct TRestore {
        TPreviewPrinter* Printer;
        TUnits Units;
        TSyntaxMemo* Memo;
        ~TRestore()
        {
            Printer->SetUnits(Units);
            Memo->EndLinesUpdate();
        }
    } restore{this, units, Memo};

    // Kept for Print's re-layout. Because this is a QPointer, it reads as null once the memo is
    // destroyed.
    FMemo = Memo;
    try {
        // Page 1 starts the document and each later page opens with NewPage. The page on which
        // RenderPage returns false is kept, because Canvas() has already marked it used.
        for (int page = 1;; ++page) {
            if (page == 1)
                BeginDoc();
            else
                NewPage();
            // Margins that leave no room would drop the whole text without a word.
            if (!TextRect().isValid())
                throw Exception(QStringLiteral("The page is too small to hold a line of the text."));
            if (!Memo->RenderPage(Canvas(), TextRect(), page))
                break;
        }
    } catch (...) {
        // Ending the document on failure clears Printing and frees the canvas, so a later BeginDoc
        // or preview does not hit the assertion.
        EndDoc();
        throw;
    }
    EndDoc();
}

std::unique_ptr<TPreviewForm> TPreviewPrinter::CreatePreviewForm()
{
    // The preview cannot open while pages are still being drawn.
    if (Printing)
        AssertionFailure();
    auto form = std::make_unique<TPreviewForm>(this);
    if (ShowGrid)
        form->GridBut->setChecked(true);
    // The window asks only for a fitted page; any other initial zoom starts fitted as well.
    if (ZoomOption == zoFitToPage)
        form->ZoomBox->setCurrentIndex(0);
    // Layout runs after the grid and zoom choices so the first view reflects them.
    form->Layout();
    return form;
}

void TPreviewPrinter::ShowPreview()
{
    std::unique_ptr<TPreviewForm> form = CreatePreviewForm();
    // Modal. The form is destroyed when exec returns.
    form->exec();
}

bool TPreviewPrinter::Print()
{
    QPrinter& printer = Printer();
    // The dialog offers pages 1 to PageCount(). An empty document still offers 1 to 1.
    printer.setFromTo(1, std::max(1, PageCount()));
    printer.setPrintRange(QPrinter::AllPages);
    if (!Dialogs().PrintDialog(printer))
        return false;
    // From now on PrinterInstalled reports true, even if no printer is listed.
    FPrinterChosen = true;
    // Another printer or paper than the pages were laid out for: they are laid out again for it.
    if (FMemo && PrinterInstalled && PrinterInstalled() && PrinterMetrics) {
        TDeviceMetrics chosen;
        bool known = true;
        try {
            chosen = PrinterMetrics(Orientation);
        } catch (const std::exception&) {
            known = false; // the pages stay as they were laid out
        }
        // Any difference in resolution or paper size rebuilds every page through PaginateMemo,
        // which replaces Pages.
        if (known && (chosen.PixelsPerInchX != PixelsPerInchX || chosen.PixelsPerInchY != PixelsPerInchY ||
                      chosen.PhysicalWidth != PageWidth || chosen.PhysicalHeight != PageHeight))
            PaginateMemo(FMemo);
    }
    int first = 0, last = PageCount() - 1;
    // A range is converted to 0-based indices within the document. For example, pages 3 to 9 of a
    // 5-page document give first 2 and last 4.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage() - 1, 0, PageCount() - 1);
        last = std::clamp(printer.toPage() - 1, first, PageCount() - 1);
    }
    // Each copy is printed as a job of its own, so the printer must not multiply them.
    const int copies = std::max(1, printer.copyCount());
    // The copy count is set to 1 on the printer so each loop pass prints exactly one copy.
    printer.setCopyCount(1);
    for (int copy = 0; copy < copies; ++copy)
        PrintPages(first, last);
    return true;
}

void TPreviewPrinter::PrintPages(int FirstIndex, int LastIndex)
{
    TWaitCursor wait;
    // FJobs counts jobs across all calls, so JobPrinter can hand out a different printer for each
    // copy.
    QPrinter* printer = JobPrinter ? JobPrinter(FJobs) : &Printer();
    ++FJobs;
    if (!printer)
        throw Exception(QStringLiteral("No printer to print on"));
    printer->setPageOrientation(Orientation);
    printer->setDocName(Title);
    QPainter painter;
    if (!painter.begin(printer))
        throw Exception(QStringLiteral("Printing could not be started"));
    // Metrics are read after begin, on the printer actually used for this job.
    const TDeviceMetrics device = PrinterDeviceMetrics(*printer);
    for (int index = FirstIndex; index <= LastIndex && index < PageCount(); ++index) {
        if (index < 0)
            continue;
        Status(QStringLiteral("Printing page %1").arg(index + 1), index + 1, stPrinting);
        // A new page is started before every page except the first of the job.
        if (index > FirstIndex)
            printer->newPage();
        const TMetaFile& page = GetPage(index);
        painter.save();
        // The page lines up with the physical paper; a page recorded at another resolution is scaled.
        painter.translate(-device.OffsetX, -device.OffsetY);
        // A page recorded at 96 dpi and printed at 600 dpi is scaled by 600 / 96 = 6.25 on each
        // axis.
        painter.scale(double(device.PixelsPerInchX) / page.PixelsPerInchX(),
                      double(device.PixelsPerInchY) / page.PixelsPerInchY());
        DrawMetaFile(painter, page);
        painter.restore();
    }
    painter.end();
    Status(QStringLiteral("Print Job Complete"), -1, stPrintFinished);
}

// ---------------------------------------------------------------------------------------------

TPageSetupRecord DefaultPageSetup()
{
    // The values are in thousandths of an inch, so 1000 is one inch on each side.
    TPageSetupRecord setup{1000, 1000, 1000, 1000};
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        return setup;
    QPrinter printer;
    const QMarginsF m = printer.pageLayout().margins(QPageLayout::Inch);
    // A margin of 0.5 inch becomes 500.
    return {qRound(m.left() * 1000), qRound(m.top() * 1000), qRound(m.right() * 1000), qRound(m.bottom() * 1000)};
}

void PreviewMemo(TPreviewPrinter& printer, TSyntaxMemo* memo, const QFont& bodyFont, const TPageSetupRecord& pageSetup,
                 QPageLayout::Orientation orientation)
{
    if (!memo)
        return;
    printer.ShowGrid = false;
    printer.ZoomOption = zoFitToPage;
    printer.TextOptions.BodyFont = bodyFont;
    // Converted to inches, which PaginateMemo reads them as, whatever the printer's units.
    printer.TextOptions.MarginLeft = pageSetup.MarginLeft / 1000.0;
    printer.TextOptions.MarginTop = pageSetup.MarginTop / 1000.0;
    printer.TextOptions.MarginRight = pageSetup.MarginRight / 1000.0;
    printer.TextOptions.MarginBottom = pageSetup.MarginBottom / 1000.0;
    printer.Orientation = orientation;
    printer.PaginateMemo(memo);
    printer.ShowPreview();
}
