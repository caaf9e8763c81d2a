// Plain-text pages of up to the Help page's 16 MB bound, of every shape of line (one line, no
// line at all but line ends, short, long, block-sized, non-ASCII), opened on the Help page of the
// workbench window (offscreen): the time from the address to the painted page and then to the
// painted last line (Ctrl+End). Prints each, the worst beside the anchor and the goal. Then HTML
// pages of a long paragraph, of many line-break tags and at the bounds of what the rich view lays
// out: the time to the painted page, the longest pause of the window while the browser lays out
// the rest, and the time to the painted end once it has. Last, HTML pages past those bounds (many
// paragraphs, table rows, big style sheets, tables in tables), which show as plain text: the times
// and the peak memory, beside a part of each put into a text browser as it is.
#include "bench/BenchSupport.h"
#include "bench/TextViewBench.h"
#include "core/session/DataModule.h"
#include "core/session/SessionState.h"
#include "platform/ProcessLocale.h"
#include "platform/ui/Application.h"
#include "workbench/HelpPageBudget.h"
#include "workbench/HelpPageReader.h"
#include "workbench/MainWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A text of exactly bytes bytes made of lines from the generator (the last one cut to fit).
QByteArray Text(qsizetype bytes, const std::function<QByteArray(qsizetype)>& line)
{
    QByteArray text;
    text.reserve(bytes + 4096);
    for (qsizetype i = 0; text.size() < bytes; ++i)
        text += line(i);
    // Never inside a UTF-8 sequence.
    qsizetype cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(text.at(cut)) & 0xC0) == 0x80)
        --cut;
    text.truncate(cut);
    return text;
}

struct Shape {
    const char* Label;
    QByteArray Bytes;
    // Files the page names, written beside it: its style sheets.
    std::vector<std::pair<QString, QByteArray>> Files = {};
};

// Writes the page as file in the folder, and the files it names beside it.
QString WritePage(const QTemporaryDir& folder, const QString& file, const Shape& shape)
{
    std::vector<std::pair<QString, QByteArray>> files = shape.Files;
    files.emplace_back(file, shape.Bytes);
    for (const auto& [name, bytes] : files) {
        QFile out(folder.filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            BenchFail("cannot write " + out.fileName().toStdString());
    }
    return folder.filePath(file);
}

void RemovePage(const QTemporaryDir& folder, const QString& file, const Shape& shape)
{
    QFile::remove(folder.filePath(file));
    for (const auto& f : shape.Files)
        QFile::remove(folder.filePath(f.first));
}

// The peak resident memory a step took beyond what the program held before it, in MB.
template <class Step> double PeakGrowthMb(Step step)
{
    // What earlier pages freed goes back first, or it would be counted as used before.
    malloc_trim(0);
    const long before = ProcStatusKb("VmRSS:");
    ResetPeakMemory();
    step();
    return (ProcStatusKb("VmHWM:") - before) / 1024.0;
}

QByteArray HtmlPage(const QByteArray& head, const QByteArray& body)
{
    return "<html><head>" + head + "</head><body>" + body + "</body></html>";
}

QByteArray StyleSheetLink(const char* file)
{
    return QByteArray("<link rel=\"stylesheet\" type=\"text/css\" href=\"") + file + "\">";
}

// Style-sheet rules of about 40 bytes, each tried on every tag, to bytes bytes.
QByteArray StyleRules(qsizetype bytes)
{
    return Text(bytes, [](qsizetype i) {
        return ".c" + QByteArray::number(i) + " { color: #" + QByteArray::number(0x100000 + i % 0xEFFFFF, 16) + "; }\n";
    });
}

// count paragraphs, each of a class of those rules.
QByteArray ClassParagraphs(int count)
{
    QByteArray html;
    for (int i = 0; i < count; ++i)
        html += "<p class=\"c" + QByteArray::number(i) + "\">line " + QByteArray::number(i) + "</p>\n";
    return html;
}

// Tables nested depth deep around the text, each with a second cell.
QByteArray NestedTables(int depth, const QByteArray& text)
{
    QByteArray html = text;
    for (int i = 0; i < depth; ++i)
        html = "<table border=\"1\"><tr><td>" + html + "</td><td>x</td></tr></table>";
    return html;
}

struct Figure {
    double ShownMs = 0;
    double EndMs = 0;
};

Figure Open(TOveltForm* form, const QString& file, const QByteArray& bytes)
{
    Figure f;
    QElapsedTimer t;
    t.start();
    form->HelpNavigate(file);
    form->HelpTextView->viewport()->repaint();
    QCoreApplication::processEvents();
    f.ShownMs = Ms(t);
    if (form->HelpTextView->isHidden())
        BenchFail(file.toStdString() +
                  " did not show as a plain-text page: " + form->WebBrowser1->toPlainText().left(200).toStdString());
    t.restart();
    form->HelpTextView->moveCursor(QTextCursor::End);
    form->HelpTextView->ensureCursorVisible();
    form->HelpTextView->viewport()->repaint();
    QCoreApplication::processEvents();
    f.EndMs = Ms(t);
    // The viewer holds the whole text: its characters, line breaks aside.
    QString shown = form->HelpTextView->toPlainText();
    QString expected = QString::fromUtf8(bytes);
    shown.remove(QLatin1Char('\n'));
    expected.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    if (shown != expected)
        BenchFail(file.toStdString() + " was not shown whole");
    return f;
}

struct HtmlFigure {
    double ShownMs = 0;
    double PauseMs = 0; // the longest the window waited while the rest was laid out
    double EndMs = 0;
};

HtmlFigure OpenHtml(TOveltForm* form, const QString& file)
{
    HtmlFigure f;
    QElapsedTimer t;
    t.start();
    form->HelpNavigate(file);
    QTextBrowser* browser = form->WebBrowser1;
    browser->viewport()->repaint();
    QCoreApplication::processEvents();
    f.ShownMs = Ms(t);
    if (browser->isHidden() || browser->document()->isEmpty())
        BenchFail(file.toStdString() + " did not show as an HTML page");
    // The browser lays the rest out in steps between events; done when its height stays.
    QElapsedTimer all, still;
    all.start();
    still.start();
    int height = browser->verticalScrollBar()->maximum();
    while (still.elapsed() < 500 && all.elapsed() < 60000) {
        QElapsedTimer one;
        one.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        f.PauseMs = std::max(f.PauseMs, Ms(one));
        if (browser->verticalScrollBar()->maximum() != height) {
            height = browser->verticalScrollBar()->maximum();
            still.restart();
        }
    }
    if (all.elapsed() >= 60000)
        BenchFail(file.toStdString() + " was still being laid out after a minute");
    t.restart();
    browser->verticalScrollBar()->setValue(browser->verticalScrollBar()->maximum());
    browser->viewport()->repaint();
    QCoreApplication::processEvents();
    f.EndMs = Ms(t);
    return f;
}

struct Anchor {
    double Ms = 0;
    double PeakMb = 0;
};

// An HTML page put into the text browser as it is, as pages were shown before: the time to its
// painted page and the peak memory it took.
Anchor BrowserAnchor(const QByteArray& html)
{
    Anchor a;
    const QString text = QString::fromUtf8(html);
    a.PeakMb = PeakGrowthMb(
        [&] { a.Ms = PaintedAfterPutMs<QTextBrowser>(QSize(1000, 700), [&](QTextBrowser& b) { b.setHtml(text); }); });
    return a;
}

// A long paragraph put into the text browser as it is, as HTML pages were shown before.
double HtmlAnchorMs(qsizetype length)
{
    const QString html = QStringLiteral("<p>") + QString(length, QLatin1Char('x')) + QStringLiteral("</p>");
    return PaintedAfterPutMs<QTextBrowser>(QSize(1000, 700), [&](QTextBrowser& b) { b.setHtml(html); });
}

// The anchor: a plain text put into the text browser as it is, as the page was shown before. A
// line of 64 KB is enough to show the square growth; a 1 MB line takes minutes.
double AnchorMs(qsizetype length)
{
    const QString line(length, QLatin1Char('x'));
    return PaintedAfterPutMs<QTextBrowser>(QSize(1000, 700), [&](QTextBrowser& b) { b.setPlainText(line); });
}

} // namespace

int main(int argc, char** argv)
{
    UseProcessLocale();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    QTemporaryDir pages;
    if (!config.isValid() || !pages.isValid())
        BenchFail("no temporary folder");
    qputenv("TAVLO_CONFIG_DIR", config.path().toUtf8());
    InitOveltCommon();
    // The window's own files go to the scratch folder.
    InstallDir = config.path();
    constexpr qsizetype bound = MaxHelpPageSize;
    const std::vector<Shape> shapes = {
        {"1 MB, one line", QByteArray(1024 * 1024, 'x')},
        {"16 MB, one line", QByteArray(bound, 'x')},
        {"16 MB, one line of words", Text(bound, [](qsizetype) { return QByteArray("lorem ipsum dolor "); })},
        {"16 MB, line ends only", QByteArray(bound, '\n')},
        {"16 MB, CR LF line ends only", Text(bound, [](qsizetype) { return QByteArray("\r\n"); })},
        {"16 MB, lines of 80", Text(bound, [](qsizetype) { return QByteArray(79, 'y') + '\n'; })},
        {"16 MB, lines of 4096", Text(bound, [](qsizetype) { return QByteArray(4096, 'y') + '\n'; })},
        {"16 MB, lines of 1 to 9000",
         Text(bound, [](qsizetype i) { return QByteArray(1 + (i * 7919) % 9000, 'z') + '\n'; })},
        {"16 MB, lines of non-ASCII words",
         Text(bound, [](qsizetype) { return QByteArray("Grüße 名前 Ελληνικά кириллица ") + '\n'; })},
    };
    auto paragraph = [](const QByteArray& text) { return "<html><body><p>" + text + "</p></body></html>"; };
    const auto row = [](qsizetype i) { return "<tr><td>row " + QByteArray::number(i) + "</td></tr>\n"; };
    const auto paragraph1 = [](qsizetype i) { return "<p>line " + QByteArray::number(i) + "</p>\n"; };
    const auto repeat = [](qsizetype count, const auto& piece) {
        QByteArray html;
        for (qsizetype i = 0; i < count; ++i)
            html += piece(i);
        return html;
    };
    const auto rows = [&](qsizetype count) { return repeat(count, row); };
    const auto paragraphs = [&](qsizetype count) { return repeat(count, paragraph1); };
    const std::vector<Shape> htmlShapes = {
        {"256 KB paragraph, no blank", paragraph(QByteArray(256 * 1024, 'x'))},
        {"256 KB paragraph of words",
         paragraph(Text(256 * 1024, [](qsizetype) { return QByteArray("lorem ipsum dolor "); }))},
        {"16 MB paragraph of words", paragraph(Text(bound - 64, [](qsizetype) { return QByteArray("lorem ipsum "); }))},
        {"16 MB of <br>", paragraph(Text(bound - 64, [](qsizetype) { return QByteArray("<br>"); }))},
        {"16 MB of lines ended by <br>",
         paragraph(Text(bound - 64, [](qsizetype i) { return "line " + QByteArray::number(i) + "<br>\n"; }))},
        // At the bounds of what the rich view lays out: tags, tables and style sheets.
        {"39,990 paragraphs", HtmlPage({}, paragraphs(MaxHelpTags - 10))},
        {"3,400 table rows", HtmlPage({}, "<table>" + rows(3400) + "</table>")},
        {"117 KB of style for 1,000 tags",
         HtmlPage(StyleSheetLink("bound.css"), ClassParagraphs(996)),
         {{QStringLiteral("bound.css"), StyleRules(MaxHelpStyleWork / 1000 - 100)}}},
    };
    // Past them: shown as plain text, each beside a part of it put into the browser as it is.
    const QByteArray sheets =
        StyleSheetLink("s0.css") + StyleSheetLink("s1.css") + StyleSheetLink("s2.css") + StyleSheetLink("s3.css");
    const QByteArray sheet = StyleRules(15 * 1024 * 1024);
    const QByteArray hundredParagraphs = paragraphs(100);
    const struct {
        Shape Page;
        const char* AnchorLabel;
        QByteArray AnchorHtml;
    } pastBounds[] = {
        {{"16 MB of table rows", HtmlPage({}, "<table>" + Text(bound - 64, row) + "</table>")},
         "1 MB of them",
         HtmlPage({}, "<table>" + Text(1024 * 1024, row) + "</table>")},
        {{"16 MB of <p> blocks", HtmlPage({}, Text(bound - 64, paragraph1))},
         "1 MB of them",
         HtmlPage({}, Text(1024 * 1024, paragraph1))},
        {{"four 15 MB style sheets",
          HtmlPage(sheets, ClassParagraphs(1000)),
          {{QStringLiteral("s0.css"), sheet},
           {QStringLiteral("s1.css"), sheet},
           {QStringLiteral("s2.css"), sheet},
           {QStringLiteral("s3.css"), sheet}}},
         "one of 1 MB",
         HtmlPage("<style>" + StyleRules(1024 * 1024) + "</style>", ClassParagraphs(1000))},
        {{"tables nested 16 deep", HtmlPage({}, NestedTables(16, hundredParagraphs))},
         "10 deep",
         HtmlPage({}, NestedTables(10, hundredParagraphs))},
    };
    std::vector<Figure> figures;
    std::vector<HtmlFigure> htmlFigures;
    struct PastFigure {
        Figure Shown;
        double PeakMb = 0;
        Anchor Before;
    };
    std::vector<PastFigure> pastFigures;
    double anchor = 0;
    double htmlAnchor = 0;
    {
        TApplication app(argc, argv);
        OveltDM1 = new TOveltDM1();
        auto* form = new TOveltForm({QStringLiteral("bench_help_text")});
        form->resize(1000, 700);
        form->show();
        form->FormActivate();
        form->PageControl1->setCurrentWidget(form->HelpTab);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        try {
            for (std::size_t i = 0; i < shapes.size(); ++i) {
                const QString file = pages.filePath(QStringLiteral("page%1.txt").arg(i));
                QFile out(file);
                if (!out.open(QIODevice::WriteOnly) || out.write(shapes[i].Bytes) != shapes[i].Bytes.size())
                    BenchFail("cannot write " + file.toStdString());
                out.close();
                figures.push_back(Open(form, file, shapes[i].Bytes));
                QFile::remove(file);
            }
            for (std::size_t i = 0; i < htmlShapes.size(); ++i) {
                const QString name = QStringLiteral("page%1.html").arg(i);
                htmlFigures.push_back(OpenHtml(form, WritePage(pages, name, htmlShapes[i])));
                RemovePage(pages, name, htmlShapes[i]);
            }
            for (const auto& past : pastBounds) {
                const QString name = QStringLiteral("past.html");
                const QString file = WritePage(pages, name, past.Page);
                PastFigure f;
                f.PeakMb = PeakGrowthMb([&] { f.Shown = Open(form, file, past.Page.Bytes); });
                // One note says why the page is plain.
                QCoreApplication::processEvents();
                if (!form->StatusPanelText(5).startsWith(QLatin1String("This page")))
                    BenchFail(std::string(past.Page.Label) +
                              " came without its note: " + form->StatusPanelText(5).toStdString());
                RemovePage(pages, name, past.Page);
                f.Before = BrowserAnchor(past.AnchorHtml);
                pastFigures.push_back(f);
            }
            anchor = AnchorMs(64 * 1024);
            htmlAnchor = HtmlAnchorMs(64 * 1024);
        } catch (const std::exception& e) {
            BenchFail(e.what());
        }
        delete form;
        delete OveltDM1;
        OveltDM1 = nullptr;
    }
    DoneOveltCommon();

    std::printf("Help page, plain-text pages up to the 16 MB bound (ms)\n");
    std::printf("  %-34s %12s %12s\n", "page", "shown", "to its end");
    double worst = 0;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        std::printf("  %-34s %12.1f %12.1f\n", shapes[i].Label, figures[i].ShownMs, figures[i].EndMs);
        worst = std::max({worst, figures[i].ShownMs, figures[i].EndMs});
    }
    std::printf("  worst case: %.3f s (anchor: a 64 KB line put into the browser as it is, %.3f s, growing with "
                "the square of its length: about %.0f s for a 1 MB one; goal < 1 s: %s)\n",
                worst / 1000, anchor / 1000, anchor / 1000 * 256, GoalVerdict(worst < 1000));

    std::printf("\nHelp page, HTML pages of long paragraphs, many line breaks and at the rich view's bounds (ms)\n");
    std::printf("  %-34s %12s %12s %12s\n", "page", "shown", "longest wait", "to its end");
    double htmlWorst = 0;
    for (std::size_t i = 0; i < htmlShapes.size(); ++i) {
        const HtmlFigure& f = htmlFigures[i];
        std::printf("  %-34s %12.1f %12.1f %12.1f\n", htmlShapes[i].Label, f.ShownMs, f.PauseMs, f.EndMs);
        htmlWorst = std::max({htmlWorst, f.ShownMs, f.PauseMs, f.EndMs});
    }
    std::printf("  worst case: %.3f s (anchor: a 64 KB paragraph put into the browser as it is, %.3f s, growing "
                "with the square of its length: about %.0f s for a 256 KB one; goal < 1 s: %s)\n",
                htmlWorst / 1000, htmlAnchor / 1000, htmlAnchor / 1000 * 16, GoalVerdict(htmlWorst < 1000));

    std::printf("\nHelp page, HTML pages past what the rich view lays out, shown as plain text (ms, MB)\n");
    std::printf("  %-26s %9s %10s %8s   %-34s\n", "page", "shown", "to its end", "peak",
                "anchor: put into the browser");
    double pastWorst = 0;
    for (std::size_t i = 0; i < pastFigures.size(); ++i) {
        const PastFigure& f = pastFigures[i];
        const std::string anchorText = std::string(pastBounds[i].AnchorLabel) + ", " +
                                       std::to_string(static_cast<long>(f.Before.Ms)) + " ms, " +
                                       std::to_string(static_cast<long>(f.Before.PeakMb)) + " MB";
        std::printf("  %-26s %9.1f %10.1f %8.1f   %-34s\n", pastBounds[i].Page.Label, f.Shown.ShownMs, f.Shown.EndMs,
                    f.PeakMb, anchorText.c_str());
        pastWorst = std::max({pastWorst, f.Shown.ShownMs, f.Shown.EndMs});
    }
    std::printf("  worst case: %.3f s (goal < 1 s: %s)\n", pastWorst / 1000, GoalVerdict(pastWorst < 1000));
    return 0;
}
