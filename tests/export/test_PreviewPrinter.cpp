// The preview printer: its page arithmetic on a 600 dpi Letter printer and on the screen's
// fallback, the BeginDoc/NewPage/Canvas/EndDoc protocol with its assertions and status texts,
// the pagination of a query editor and printing chosen pages once per copy, read back from PDF.
#include "export/PreviewPrinter.h"

#include "export/PreviewForm.h"

#include "platform/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Initialised when the file loads, so UseTestApplication runs before any test here; the value
// itself is never read.
const bool registered = UseTestApplication();

// A 600 dpi Letter printer with a quarter inch unprintable border.
TDeviceMetrics Letter600(QPageLayout::Orientation orientation)
{
    // At 600 dpi, 8.5 x 600 = 5100 and 11 x 600 = 6600 device pixels; 150 is a quarter inch, used
    // for both offset fields.
    TDeviceMetrics m{600, 600, 5100, 6600, 150, 150};
    // Only the physical size swaps and the offsets stay, so a landscape document reports PageWidth
    // 6600.
    if (orientation == QPageLayout::Landscape)
        std::swap(m.PhysicalWidth, m.PhysicalHeight);
    return m;
}

QString Query(int lines)
{
    QStringList text;
    for (int i = 1; i <= lines; ++i)
        text << QStringLiteral("select col%1 from table_%1 where id = %1;").arg(i, 3, 10, QLatin1Char('0'));
    return text.join(QLatin1Char('\n'));
}

// Returns the text of each PDF page in order: -layout keeps the columns, and "-" sends the text to
// standard output.
QStringList PdfPages(const QString& pdf)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished();
    // pdftotext ends each page with a form feed, so splitting leaves one empty chunk after the
    // last page, which the next step removes; if the tool is missing, the output is empty and the
    // result is an empty list.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

class PreviewPrinter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The raw pointer is taken before ownership moves into the dialog service, so FDialogs
        // stays usable until TearDown swaps the previous service back.
        auto scripted = std::make_unique<TScriptedDialogs>();
        FDialogs = scripted.get();
        FOld = SetDialogService(std::move(scripted));
        FPrinter.PrinterInstalled = [] { return true; };
        FPrinter.PrinterMetrics = Letter600;
        // Each status becomes "text|page|type", e.g. "Paginating page 1|1|0", so a test can
        // compare a whole sequence with one QStringList.
        FPrinter.OnStatus = [this](TPreviewPrinter*, const QString& text, int page, TStatusType type) {
            FStatus << QStringLiteral("%1|%2|%3").arg(text).arg(page).arg(int(type));
        };
    }
    // Restores the service that was active before SetUp, so later tests do not get this test's
    // scripted answers.
    void TearDown() override { SetDialogService(std::move(FOld)); }
    QString Work(const QString& name) const { return QDir(FEnv.WorkDir()).filePath(name); }

    // Declared first, so it is destroyed after every other member.
    TempEnvironment FEnv;
    TScriptedDialogs* FDialogs = nullptr;
    std::unique_ptr<TDialogService> FOld;
    TPreviewPrinter FPrinter;
    QStringList FStatus;
};

TEST_F(PreviewPrinter, PageArithmeticOnA600DpiLetterPrinterAndTheScreenFallback)
{
    // The defaults before any document: inches, no grid, fit to page, a zoom value of 100 and no
    // pages.
    EXPECT_EQ(FPrinter.Units, unInches);
    EXPECT_FALSE(FPrinter.ShowGrid);
    EXPECT_EQ(FPrinter.ZoomOption, zoFitToPage);
    EXPECT_EQ(FPrinter.ZoomVal, 100);
    EXPECT_EQ(FPrinter.PageCount(), 0);

    FPrinter.BeginDoc();
    EXPECT_EQ(FPrinter.PageWidth, 5100);
    EXPECT_EQ(FPrinter.PageHeight, 6600);
    EXPECT_EQ(FPrinter.OffsetX, 150);
    // Margins of 1 inch: (600, 600, 4500, 6000).
    EXPECT_EQ(FPrinter.TextRect(), QRect(QPoint(600, 600), QPoint(4499, 5999)));
    FPrinter.SetUnits(unCentimeters);
    // In centimetres, 2.54 maps to one inch, which is 600 pixels; 1.0 maps to 600 / 2.54 = 236.2,
    // which becomes 236. Units go back to inches so the rest of the test reads in inches.
    EXPECT_EQ(FPrinter.ToDeviceX(2.54), 600);
    EXPECT_EQ(FPrinter.ToDeviceY(1.0), 236);
    FPrinter.SetUnits(unInches);
    FPrinter.EndDoc();

    // The orientation takes effect at the next BeginDoc, which lays the page out on the swapped
    // metrics.
    FPrinter.Orientation = QPageLayout::Landscape;
    FPrinter.BeginDoc();
    EXPECT_EQ(FPrinter.PageWidth, 6600);
    FPrinter.EndDoc();

    // Without a printer, or with one that cannot be asked, the screen's 8.5 x 11 inches.
    struct {
        const char* Label;
        std::function<bool()> Installed;
        std::function<TDeviceMetrics(QPageLayout::Orientation)> Metrics;
    } const fallbacks[] = {
        {"no printer", [] { return false; }, Letter600},
        {"a failing printer", [] { return true; },
         [](QPageLayout::Orientation) -> TDeviceMetrics { throw Exception(QStringLiteral("offline")); }},
    };
    // A missing printer and a printer whose metrics throw must both fall back to the screen. At 96
    // dpi that gives 8.5 x 96 = 816 by 11 x 96 = 1056, even though the screen reports a zero
    // physical size.
    for (const auto& c : fallbacks) {
        FPrinter.PrinterInstalled = c.Installed;
        FPrinter.PrinterMetrics = c.Metrics;
        FPrinter.ScreenMetrics = [] { return TDeviceMetrics{96, 96, 0, 0, 0, 0}; };
        FPrinter.BeginDoc();
        EXPECT_EQ(FPrinter.PixelsPerInchY, 96) << c.Label;
        EXPECT_EQ(FPrinter.PageWidth, 816) << c.Label;
        EXPECT_EQ(FPrinter.PageHeight, 1056) << c.Label;
        // The recorded page itself carries the screen resolution, not the printer's.
        EXPECT_EQ(FPrinter.GetPage(0).logicalDpiY(), 96) << c.Label;
        FPrinter.EndDoc();
    }
}

TEST_F(PreviewPrinter, ProtocolAssertionsAndStatusTexts)
{
    // Canvas before BeginDoc has its own message, while NewPage and CreatePreviewForm in the wrong
    // state raise the generic "Assertion failure".
    try {
        FPrinter.Canvas();
        ADD_FAILURE() << "Canvas outside a document";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Canvas is not available before BeginDoc"));
    }
    try {
        FPrinter.NewPage();
        ADD_FAILURE() << "NewPage outside a document";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Assertion failure"));
    }

    FPrinter.BeginDoc();
    EXPECT_TRUE(FPrinter.Printing);
    // Drawing on the first page keeps it, since a page never drawn on is dropped by EndDoc.
    QFont font(QStringLiteral("Courier New"), 14);
    FPrinter.Canvas().setFont(font);
    FPrinter.Canvas().drawText(700, 700, QStringLiteral("first"));
    FPrinter.Canvas().fillRect(600, 600, 3900, 10, Qt::black);
    try {
        FPrinter.CreatePreviewForm();
        ADD_FAILURE() << "a preview inside a document";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Assertion failure"));
    }
    FPrinter.NewPage();
    // The new page's canvas goes on with the last one's font, measured at the printer's resolution.
    EXPECT_EQ(FPrinter.Canvas().font().family(), font.family());
    EXPECT_EQ(FPrinter.Canvas().font().pointSize(), 14);
    EXPECT_EQ(FPrinter.Canvas().device()->logicalDpiY(), 600);
    FPrinter.NewPage(); // never drawn on: dropped at the end
    // Before EndDoc the empty third page still counts, so there are three; after EndDoc two
    // remain. The status log still reports a Paginating line for page 3, then "Pagination
    // Complete" with page -1 and type 2.
    EXPECT_EQ(FPrinter.PageCount(), 3);
    FPrinter.EndDoc();
    EXPECT_FALSE(FPrinter.Printing);
    EXPECT_EQ(FPrinter.PageCount(), 2);
    EXPECT_EQ(FStatus, (QStringList{"Paginating page 1|1|0", "Paginating page 2|2|0", "Paginating page 3|3|0",
                                    "Pagination Complete|-1|2"}));
    EXPECT_FALSE(FPrinter.GetPage(0).boundingRect().isEmpty());
    // Index 2 was the dropped page, so asking for it throws.
    EXPECT_THROW(FPrinter.GetPage(2), Exception);
}

// PaginateMemo runs a whole document by itself; a one-line memo makes one page, and the caller's
// centimetre units and their 2.54 factor survive it.
TEST_F(PreviewPrinter, PaginatesAMemoInsideTheMarginsAndRestoresItsUnits)
{
    TSyntaxMemo memo;
    memo.SetText(QStringLiteral("select 1"));
    FPrinter.SetUnits(unCentimeters);
    FPrinter.PaginateMemo(&memo);
    EXPECT_EQ(FPrinter.PageCount(), 1);
    EXPECT_EQ(FPrinter.Units, unCentimeters);
    EXPECT_DOUBLE_EQ(FPrinter.UnitFactor, 2.54);

    memo.SetText(Query(300));
    FPrinter.SetUnits(unInches);
    FPrinter.PaginateMemo(&memo);
    ASSERT_GT(FPrinter.PageCount(), 3);
    const QRect text = FPrinter.TextRect();
    for (int i = 0; i < FPrinter.PageCount(); ++i) {
        const QRect drawn = FPrinter.GetPage(i).boundingRect();
        EXPECT_FALSE(drawn.isEmpty()) << i;
        // Every drawn rectangle must lie inside the text rectangle (600, 600)-(4499, 5999), with 2
        // device pixels of slack on each side.
        EXPECT_TRUE(text.adjusted(-2, -2, 2, 2).contains(drawn)) << i;
    }
    // Wider margins give more pages.
    const int pages = FPrinter.PageCount();
    // Raising the top margin from 1 to 3 inches shrinks the text height from 6000 - 600 = 5400
    // pixels (9 inches) to 4200 (7 inches), so fewer lines fit on a page.
    FPrinter.TextOptions.MarginTop = 3;
    FPrinter.PaginateMemo(&memo);
    EXPECT_GT(FPrinter.PageCount(), pages);
    // Pagination must leave the printer outside a document and the memo's viewport updating again.
    EXPECT_FALSE(FPrinter.Printing);
    EXPECT_TRUE(memo.viewport()->updatesEnabled());
}

TEST_F(PreviewPrinter, PrintsPagesTwoToThreeOncePerCopyIntoPdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // Pages laid out on the PDF printer's own metrics, so the printed pages are the previewed ones.
    std::vector<std::unique_ptr<QPrinter>> jobs;
    // Each call makes a 600 dpi Letter PDF printer that writes to the given path.
    auto pdf = [&](const QString& path) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setResolution(600);
        printer->setPageSize(QPageSize(QPageSize::Letter));
        printer->setOutputFileName(path);
        return printer;
    };
    const auto reference = pdf(Work(QStringLiteral("reference.pdf")));
    // Pagination uses the reference PDF printer's metrics, so the page breaks match those of each
    // job's PDF.
    FPrinter.PrinterMetrics = [&](QPageLayout::Orientation) { return PrinterDeviceMetrics(*reference); };
    FPrinter.Title = QStringLiteral("Query");
    // Called once per print job with the job's number, and the job's printer is kept alive in
    // jobs: the first job writes job0.pdf, the next job1.pdf, and so on.
    FPrinter.JobPrinter = [&](int job) {
        jobs.push_back(pdf(Work(QStringLiteral("job%1.pdf").arg(job))));
        return jobs.back().get();
    };
    TSyntaxMemo memo;
    memo.SetText(Query(300));
    FPrinter.PaginateMemo(&memo);
    ASSERT_GE(FPrinter.PageCount(), 4);

    // Every page once, for the texts the chosen pages must have.
    FPrinter.PrintPages(0, FPrinter.PageCount() - 1);
    // PrintPages takes zero-based pages and made job 0, whose page texts serve as the reference
    // below.
    const QStringList all = PdfPages(Work(QStringLiteral("job0.pdf")));
    ASSERT_EQ(all.size(), FPrinter.PageCount());
    EXPECT_TRUE(all[0].contains(QStringLiteral("select col001 from table_001 where id = 001;")));

    FStatus.clear();
    TPrintChoice choice;
    // The dialog's pages are one-based, so pages 2 to 3 are all[1] and all[2]; two copies make two
    // jobs, job1 and job2, for three jobs in all.
    choice.FromPage = 2;
    choice.ToPage = 3;
    choice.Copies = 2;
    FDialogs->PrintAnswers = {choice};
    ASSERT_TRUE(FPrinter.Print());
    ASSERT_EQ(jobs.size(), 3u);
    for (const char* job : {"job1.pdf", "job2.pdf"}) {
        const QStringList pages = PdfPages(Work(QString::fromLatin1(job)));
        ASSERT_EQ(pages.size(), 2) << job;
        EXPECT_EQ(pages[0], all[1]) << job;
        EXPECT_EQ(pages[1], all[2]) << job;
    }
    // Status pages are one-based, with type 1 while printing and type 3 at the end of each copy.
    EXPECT_EQ(FStatus, (QStringList{"Printing page 2|2|1", "Printing page 3|3|1", "Print Job Complete|-1|3",
                                    "Printing page 2|2|1", "Printing page 3|3|1", "Print Job Complete|-1|3"}));

    // A cancelled dialog prints nothing.
    FDialogs->PrintAnswers = {std::nullopt};
    // A dialog answer of nullopt is a cancel: Print returns false and asks JobPrinter for no
    // printer.
    EXPECT_FALSE(FPrinter.Print());
    EXPECT_EQ(jobs.size(), 3u);
}

TEST_F(PreviewPrinter, PreviewMemoFollowsTheCallersProtocol)
{
    TSyntaxMemo memo;
    memo.SetText(Query(10));
    FPrinter.ShowGrid = true;
    FPrinter.ZoomOption = zoCustom;
    QFont font(QStringLiteral("Courier New"), 11);
    // Closes the preview window as soon as it runs modally, so PreviewMemo returns.
    WhenModal([](QWidget* w) { w->close(); });
    // Margins come in thousandths of an inch: 500, 750 and 250 become left 0.5, top 0.75 and
    // bottom 0.25, and the third value is not checked here. Whatever grid and zoom the printer
    // had, PreviewMemo resets them to no grid and fit to page.
    PreviewMemo(FPrinter, &memo, font, {500, 750, 1000, 250}, QPageLayout::Landscape);
    EXPECT_FALSE(FPrinter.ShowGrid);
    EXPECT_EQ(FPrinter.ZoomOption, zoFitToPage);
    EXPECT_EQ(FPrinter.TextOptions.BodyFont, font);
    EXPECT_DOUBLE_EQ(FPrinter.TextOptions.MarginLeft, 0.5);
    EXPECT_DOUBLE_EQ(FPrinter.TextOptions.MarginTop, 0.75);
    EXPECT_DOUBLE_EQ(FPrinter.TextOptions.MarginBottom, 0.25);
    EXPECT_EQ(FPrinter.Orientation, QPageLayout::Landscape);
    EXPECT_EQ(FPrinter.PageWidth, 6600);
    EXPECT_EQ(FPrinter.PageCount(), 1);
}

TEST_F(PreviewPrinter, PagesAreLaidOutForThePrinterAndPaperOfThePrintDialog)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // The product's own devices, not the fixture's stand-ins.
    TPreviewPrinter printer;
    TSyntaxMemo memo;
    memo.SetText(Query(200));
    // This printer uses its own default device callbacks, and its pages are laid out before the
    // dialog.
    printer.PaginateMemo(&memo);
    const int laidOut = printer.PageCount();
    ASSERT_GT(laidOut, 1);

    TPrintChoice choice;
    choice.OutputFileName = Work(QStringLiteral("a5.pdf"));
    choice.PageSize = QPageSize(QPageSize::A5);
    FDialogs->PrintAnswers = {choice};
    // Print with an A5 file choice must lay the pages out again on that paper. Afterwards, width,
    // height and resolution equal those of an A5 high-resolution PDF printer, and the PDF holds
    // exactly PageCount pages.
    ASSERT_TRUE(printer.Print());
    QPrinter a5(QPrinter::HighResolution);
    a5.setOutputFormat(QPrinter::PdfFormat);
    a5.setPageSize(QPageSize(QPageSize::A5));
    EXPECT_EQ(printer.PageWidth, qRound(a5.paperRect(QPrinter::DevicePixel).width()));
    EXPECT_EQ(printer.PageHeight, qRound(a5.paperRect(QPrinter::DevicePixel).height()));
    EXPECT_EQ(printer.PixelsPerInchY, a5.logicalDpiY());
    // Every line of the text is on the printed pages, and the pages are the ones laid out.
    const QStringList pages = PdfPages(choice.OutputFileName);
    EXPECT_EQ(pages.size(), printer.PageCount());
    const QString printed = pages.join(QLatin1Char('\n'));
    for (int line : {1, 100, 200})
        EXPECT_TRUE(printed.contains(QStringLiteral("from table_%1").arg(line, 3, 10, QLatin1Char('0')))) << line;
    // The next preview is laid out on that paper too.
    const int width = printer.PageWidth;
    // A later pagination keeps the A5 width instead of returning to the first layout.
    printer.PaginateMemo(&memo);
    EXPECT_EQ(printer.PageWidth, width);
}

TEST_F(PreviewPrinter, APageTooSmallForALineSaysSoInsteadOfDroppingTheText)
{
    TSyntaxMemo memo;
    memo.SetText(Query(5));
    // A one-inch page: margins that leave a sliver, then margins that leave nothing.
    FPrinter.PrinterMetrics = [](QPageLayout::Orientation) { return TDeviceMetrics{96, 96, 96, 96, 0, 0}; };
    FPrinter.TextOptions.MarginLeft = 0.1;
    FPrinter.TextOptions.MarginRight = 0.1;
    const struct {
        double Margin;
    } cases[] = {{0.45}, {0.6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Margin);
        FPrinter.TextOptions.MarginTop = c.Margin;
        FPrinter.TextOptions.MarginBottom = c.Margin;
        try {
            FPrinter.PaginateMemo(&memo);
            ADD_FAILURE() << "no error; pages: " << FPrinter.PageCount();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("The page is too small to hold a line of the text."));
        }
        // The error must still end the document, so Printing is false afterwards.
        EXPECT_FALSE(FPrinter.Printing);
    }
}

} // namespace
