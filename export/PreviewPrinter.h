// The print preview's printer: pages drawn on a canvas one after another are recorded, each as a
// picture at the resolution of a reference device (the printer, or the screen without one), so
// the preview window shows them and printing replays them page for page.
#pragma once

#include <QFont>
#include <QObject>
#include <QPageLayout>
#include <QPicture>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class TPreviewForm;
class TPreviewPrinter;
class TSyntaxMemo;

enum TUnits { unInches, unCentimeters };
enum TZoomOption { zoFitToPage, zoFitToWidth, zoTwoPages, zoCustom };
enum TStatusType { stPaginating, stPrinting, stPaginationFinished, stPrintFinished };
using TStatusProc =
    std::function<void(TPreviewPrinter* Sender, const QString& StatMsg, int PageNum, TStatusType StatusType)>;

// Margins in the printer's units and the body font (given the memo's font; the pages draw with
// the memo's own styles).
struct TTextOptions {
    double MarginLeft = 1.0;
    double MarginTop = 1.0;
    double MarginRight = 1.0;
    double MarginBottom = 1.0;
    QFont BodyFont = QFont(QStringLiteral("Arial"), 10);
};

// What a device tells of itself. A physical width of 0 means a screen.
struct TDeviceMetrics {
    int PixelsPerInchX = 96;
    int PixelsPerInchY = 96;
    int PhysicalWidth = 0;
    int PhysicalHeight = 0;
    int OffsetX = 0;
    int OffsetY = 0;
};
// A printer's metrics in device pixels: resolution, paper size, offset of the printable area.
TDeviceMetrics PrinterDeviceMetrics(const QPrinter& printer);

// One page: a picture that measures text at its reference device's resolution.
class TMetaFile : public QPicture {
public:
    TMetaFile(int pixelsPerInchX, int pixelsPerInchY, QSize pageSize);
    int PixelsPerInchX() const { return FDpiX; }
    int PixelsPerInchY() const { return FDpiY; }

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    int FDpiX, FDpiY;
    QSize FSize;
};

// Draws a page at the painter's origin in the page's own device pixels (the caller's transform
// maps them onto its device).
void DrawMetaFile(QPainter& painter, const TMetaFile& page);

// The canvas of the page being drawn: a painter over its metafile, which is complete once the
// canvas is freed.
class TPirkMetaFileCanvas {
public:
    explicit TPirkMetaFileCanvas(TMetaFile& metaFile);
    ~TPirkMetaFileCanvas();
    QPainter& Painter() { return *FPainter; }

private:
    std::unique_ptr<QPainter> FPainter;
};

class TPreviewPrinter : public QObject {
    Q_OBJECT
public:
    explicit TPreviewPrinter(QObject* Owner = nullptr);
    ~TPreviewPrinter() override;

    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    bool Printing = false;
    QString Title;
    std::vector<std::unique_ptr<TMetaFile>> Pages;
    std::unique_ptr<TPirkMetaFileCanvas> CurrentCanvas;
    int PixelsPerInchX = 96, PixelsPerInchY = 96;
    int PageWidth = 0, PageHeight = 0;
    int OffsetX = 0, OffsetY = 0;
    bool PageUsed = false;
    TTextOptions TextOptions;
    TUnits Units = unInches;
    double UnitFactor = 1.0;
    bool ShowGrid = false;
    TZoomOption ZoomOption = zoFitToPage;
    int ZoomVal = 100;
    TStatusProc OnStatus;

    // The devices, replaceable for tests. Whether a printer is installed; the metrics of the
    // default printer in an orientation (may raise, then the screen stands in); the screen's.
    std::function<bool()> PrinterInstalled;
    std::function<TDeviceMetrics(QPageLayout::Orientation)> PrinterMetrics;
    std::function<TDeviceMetrics()> ScreenMetrics;
    // The printer of each print job (counted from 0); the print dialog's printer when unset.
    std::function<QPrinter*(int job)> JobPrinter;
    // The printer that the print dialog sets up.
    QPrinter& Printer();

    void SetUnits(TUnits units);
    void BeginDoc();
    void NewPage();
    QPainter& Canvas();
    void EndDoc();
    int PageCount() const { return static_cast<int>(Pages.size()); }
    const TMetaFile& GetPage(int index) const;

    int ToDeviceX(double x) const;
    int ToDeviceY(double y) const;
    // The text's rectangle on a page: the page less the margins.
    QRect TextRect() const;
    void ReadDeviceMetrics(const TDeviceMetrics& device);

    void PaginateMemo(TSyntaxMemo* Memo);
    std::unique_ptr<TPreviewForm> CreatePreviewForm();
    // Shows the preview window modally for the pages.
    void ShowPreview();
    // The print dialog, then the chosen pages once per copy, each copy a job of its own; false
    // when the dialog was cancelled.
    bool Print();
    void PrintPages(int FirstIndex, int LastIndex);

private:
    void Status(const QString& text, int page, TStatusType type);
    std::unique_ptr<QPrinter> FPrinter;
    bool FPrinterChosen = false;
    // The editor the pages were laid out from, to lay them out again for another printer.
    QPointer<TSyntaxMemo> FMemo;
    int FJobs = 0;
};

// The page set-up of the editor's printing: margins in thousandths of an inch.
struct TPageSetupRecord {
    int MarginLeft = 0;
    int MarginTop = 0;
    int MarginRight = 0;
    int MarginBottom = 0;
};
// The default printer's page set-up, without a dialog; 1 inch all round when there is no printer.
TPageSetupRecord DefaultPageSetup();

// The preview of a query editor: the printer set for it (grid off, fit to page, the body font,
// the page set-up's margins, the orientation), the memo paginated and the preview shown.
void PreviewMemo(TPreviewPrinter& printer, TSyntaxMemo* memo, const QFont& bodyFont, const TPageSetupRecord& pageSetup,
                 QPageLayout::Orientation orientation);
