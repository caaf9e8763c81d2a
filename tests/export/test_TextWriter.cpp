// The fixed-width and one-value-per-line writers, to files and to the clipboard.
#include "export/TextWriter.h"

#include "export/ExportComponent.h"
#include "tests/export/ExportTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace exporttest;

namespace {

// The value is never read; its initializer runs UseTestApplication during static initialization,
// before the tests.
const bool registered = UseTestApplication();

using TextExport = WriterTest;

// Splits at CRLF, the writer's line ending; a text ending in CRLF yields a final empty string.
QStringList Lines(const QString& text)
{
    return text.split(QStringLiteral("\r\n"));
}

QString FileText(const QString& path)
{
    return QString::fromUtf8(ReadBytes(path));
}

TEST_P(TextExport, FixedWidthColumnsHoldTheCellTexts)
{
    Export.SetTitle(QStringLiteral("Results"));
    Export.SetHeader({QStringLiteral("Top")});
    Export.SetFooter({QStringLiteral("Rows: %.0n")});
    const QStringList lines = Lines(FileText(Run(xText, QStringLiteral("a.txt"))));
    ASSERT_GE(lines.size(), 14);
    // The title is underlined by a dash line of its own length, followed by an empty line, the
    // header and another empty line.
    EXPECT_EQ(lines.mid(0, 5), (QStringList{QStringLiteral("Results"), QStringLiteral("-------"), QString(),
                                            QStringLiteral("Top"), QString()}));
    // The caption line sets the rule; every row has the caption line's layout.
    const QString captions = lines[5];
    // The rule under the captions is exactly as long as the caption line.
    EXPECT_EQ(lines[6], DashLine(static_cast<int>(captions.size())));
    std::vector<int> widths;
    for (int i = 0; i < 9; ++i)
        widths.push_back(Export.GetColumnWidth(i));
    const std::vector<QStringList> source = SourceRows();
    for (int r = 0; r < 5; ++r) {
        const QString line = lines[r == 0 ? 5 : 6 + r];
        SCOPED_TRACE(line.left(80).toStdString());
        int at = 0;
        for (int c = 0; c < 9; ++c) {
            // Each column takes its width in characters followed by one separator. With widths 4
            // and 6, the second cell starts at 5.
            const QString cell = line.mid(at, widths[c]);
            QString want = NoControls(source[r][c]);
            // A text longer than its column is cut to width - 1 characters and ends in "-", the
            // symbol these files are expected to use.
            if (want.size() > widths[c])
                want = want.left(widths[c] - 1) + QLatin1Char('-');
            // Trimming ignores padding and alignment, which the next test checks on its own.
            EXPECT_EQ(cell.trimmed(), want.trimmed()) << c;
            at += widths[c] + 1;
        }
    }
    // The footer follows the rule and an empty line.
    EXPECT_EQ(lines.mid(11), (QStringList{lines[6], QString(), QStringLiteral("Rows: 4"), QString(), QString()}));

    // Without captions only the footer text is written.
    Export.SetOptions({});
    // With the options cleared there are no captions and no rule, so the file ends with the footer
    // text alone.
    const QStringList plain = Lines(FileText(Run(xText, QStringLiteral("b.txt"))));
    EXPECT_EQ(plain.mid(plain.size() - 3), (QStringList{QStringLiteral("Rows: 4"), QString(), QString()}));
}

TEST_P(TextExport, FixedCellsCutPadAndAlign)
{
    Export.SetCaptions({QStringLiteral("Amount")});
    // The writer is built only to reach FormatFixedCell; no export is run through it.
    TTextExport writer(&Export, xText, QStringLiteral("x.txt"));
    TFixedWidthText text(writer);
    struct Case {
        const char* Symbol;
        const char* In;
        int Width;
        const char* Out;
    };
    // With symbol "-" and width 4, "Amount" keeps 4 - 1 = 3 characters plus "-". A symbol as long
    // as the width ("....") gives a plain cut, and "~~" at width 5 keeps 3 characters. With the
    // last argument true, a number is padded on the left and a text on the right. Control
    // characters are removed before padding.
    const Case cases[] = {
        {"-", "Amount", 4, "Amo-"}, {"....", "Amount", 4, "Amou"}, {"-", "12.5", 6, "  12.5"},
        {"-", "abc", 6, "abc   "},  {"-", "a\tb\nc", 5, "abc  "},  {"~~", "abcdef", 5, "abc~~"},
    };
    for (const Case& c : cases) {
        Export.SetTruncateSymbol(QString::fromLatin1(c.Symbol));
        EXPECT_EQ(text.FormatFixedCell(QString::fromUtf8(c.In), c.Width, true), QString::fromUtf8(c.Out)) << c.In;
    }
    // With the last argument false, the number is padded on the right like text.
    EXPECT_EQ(text.FormatFixedCell(u"12.5", 6, false), QStringLiteral("12.5  "));
}

TEST_P(TextExport, DetailedTextHasOneLabelledValuePerLine)
{
    // Detailed mode writes one "label: value" line per column, with labels padded to the longest
    // caption (six characters here) and an empty line after each record.
    Export.SetOptions({ShowColHeaders, DetailedMode});
    Export.SetFooter({QStringLiteral("End")});
    const QStringList lines = Lines(FileText(Run(xText, QStringLiteral("d.txt"))));
    EXPECT_EQ(lines.mid(0, 10),
              (QStringList{QStringLiteral("id    : 1"), QStringLiteral("name  : Grüße 名 ÿ"),
                           QStringLiteral("amount: ") + SourceRows()[1][2], QStringLiteral("price : 3.25"),
                           QStringLiteral("born  : 2024-02-29"), QStringLiteral("stamp : 2024-02-29 13:45:30"),
                           QStringLiteral("at    : 13:45:30"), QStringLiteral("flag  : True"),
                           QStringLiteral("note  : plain"), QString()}));
    EXPECT_EQ(lines[18], QStringLiteral("note  : line oneline twothreetabbed"));
    // The footer has an empty line before and after it; the final CRLF adds the last empty string.
    EXPECT_EQ(lines.mid(lines.size() - 4), (QStringList{QString(), QStringLiteral("End"), QString(), QString()}));
}

TEST_P(TextExport, ClipboardGetsTheTextOfTheFileWritersAfterACompletedRun)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    Export.SetFooter({QStringLiteral("Rows: %.0n")});
    const QString file = FileText(Run(xText, QStringLiteral("a.txt")));
    // Switching the type sends the same export to the clipboard instead of a file.
    Export.SetExportType(xClipboard);
    ASSERT_TRUE(Export.RunExport());
    // The clipboard holds exactly the text the file writer produced.
    EXPECT_EQ(clipboard->text(), file);
    EXPECT_TRUE(Env.Dialogs->Messages.empty()); // ShowClipboardMsg is not set

    Export.SetOptions({ShowColHeaders, DetailedMode, ShowClipboardMsg});
    // This run goes to the clipboard, in detailed mode and with the message option set.
    ASSERT_TRUE(Export.RunExport());
    // The detailed file is written after the clipboard run so the two can be compared.
    const QString detailed = FileText(Run(xText, QStringLiteral("d.txt")));
    // The file writes the footer as a line; the clipboard keeps it as it is.
    EXPECT_EQ(clipboard->text() + QStringLiteral("\r\n"), detailed);
    EXPECT_EQ(Env.Dialogs->Texts(), QStringList{QStringLiteral("Successfully Exported to Clipboard")});
    EXPECT_EQ(Env.Dialogs->Messages.front().Type, mtInformation);

    // A run cancelled when it begins leaves the clipboard alone and says nothing.
    clipboard->setText(QStringLiteral("before"));
    Env.Dialogs->Messages.clear();
    // The handler cancels the run as soon as it begins, so RunExport returns false.
    Export.OnBeginExport = [](TExportXComponent* sender) { sender->SetExportCancelled(true); };
    Export.SetExportType(xClipboard);
    EXPECT_FALSE(Export.RunExport());
    // The clipboard keeps the text set before, and no message dialog appears.
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
    EXPECT_TRUE(Env.Dialogs->Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, TextExport, ::testing::Values(BackendKind::MariaDb, BackendKind::Sqlite),
                         BackendName);

} // namespace
