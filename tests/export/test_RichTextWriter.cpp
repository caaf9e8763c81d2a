// The rich-text writer: its document lines, and every file opened by LibreOffice Writer.
#include "export/RichTextWriter.h"

#include "export/ExportComponent.h"
#include "tests/export/ExportTestSupport.h"

#include <map>

using namespace exporttest;

namespace {

// The value is never read; defining it at namespace scope makes UseTestApplication run during
// static initialization, before any test of this file.
const bool registered = UseTestApplication();

using RichTextExport = WriterTest;

// Decodes the written file as UTF-8 and splits it at CRLF. The writer ends its last line with CRLF
// too, so the list ends with an empty string, which the check of the final lines relies on.
QStringList Lines(const QString& path)
{
    return QString::fromUtf8(ReadBytes(path)).split(QStringLiteral("\r\n"));
}

TEST(RichText, TextsAreEscapedForTheFormat)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a{b}\\c", "a\\{b\\}\\\\c"},
        {"caf\xc3\xa9", "caf\\'e9"},
        {"\xe2\x82\xac 1", "\\'80 1"},
        {"\xe5\x90\x8d", "\\u21517?"},
        {"\xef\xbc\x81", "\\u-255?"},
        {"a\tb\r\nc", "a\\tab b\\par\r\nc"},
        {"\x01x", "x"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TRichTextExport::RtfText(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST_P(RichTextExport, DocumentLinesAreThoseOfTheLayout)
{
    Export.SetTitle(QStringLiteral("Title {x}"));
    Export.SetHeader({QStringLiteral("Top")});
    Export.SetFooter({QStringLiteral("Rows: %.0n")});
    Export.SetOptions({ShowColHeaders, NumberRows});
    // Exports the fixture rows with a title holding braces, a header, a footer whose %.0n is
    // filled with the row count, column captions and row numbers.
    const QStringList lines = Lines(Run(xRichText, QStringLiteral("a.rtf")));
    // The fixed indices below need the file to be at least this long, so a short file stops here
    // instead of indexing past the end.
    ASSERT_GT(lines.size(), 40);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0")));
    EXPECT_EQ(lines[4], QStringLiteral("\\margl1250\\margr1250\\margt1000\\margb1000"));
    EXPECT_EQ(lines[8], QStringLiteral("\\pnlcrm\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}\\pard"));
    EXPECT_EQ(lines[9], QStringLiteral("\\plain\\s1\\keepn\\nowidctlpar\\widctlpar\\outlinelevel0\\adjustright\\b\\f1"
                                       "\\fs28\\cgrid {Title \\{x\\}}\\fs16\\par\\par"));
    EXPECT_EQ(lines[10], QStringLiteral("\\pard\\plain\\nowidctlpar\\widctlpar\\adjustright\\fs20\\cgrid {\\f1\\fs16"));
    // The header text ends with its line break.
    EXPECT_EQ(lines.mid(11, 2), (QStringList{QStringLiteral("Top\\par"), QStringLiteral("\\par")}));
    // The row-number column ends at 540 twips, the next at 540 + (width + 3) x 90.
    EXPECT_TRUE(lines[13].startsWith(QStringLiteral("}\\trowd")));
    EXPECT_TRUE(lines[13].endsWith(QStringLiteral("\\cellx540\\clvertalt\\clbrdrt")));
    // Example: a first data column of width 10 ends at 540 + 13 x 90 = 1710 twips. The same edge
    // is used below to find the first data row.
    const int idEdge = 540 + (Export.GetColumnWidth(0) + 3) * 90;
    EXPECT_TRUE(lines[14].contains(QStringLiteral("\\cellx%1\\").arg(idEdge))) << lines[14].toStdString();
    EXPECT_TRUE(lines[22].endsWith(QStringLiteral("\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright{\\b\\f1\\fs16")));
    EXPECT_EQ(lines.mid(23, 3),
              (QStringList{QStringLiteral("Item\\cell "), QStringLiteral("id\\cell "), QStringLiteral("name\\cell ")}));
    // The first row, rows in between, the last row with its rule.
    const qsizetype first = lines.indexOf(QStringLiteral("\\clvertalt\\cltxlrtb\\cellx%1").arg(idEdge));
    // indexOf gives -1 when the row definition is missing, and the lookups around it need an index
    // of at least 1.
    ASSERT_GT(first, 0);
    EXPECT_TRUE(
        lines[first - 1].startsWith(QStringLiteral("}\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright {\\i")));
    EXPECT_EQ(lines[first + 9], QStringLiteral("1\\cell "));
    EXPECT_EQ(lines[first + 11], QStringLiteral("Gr\\'fc\\'dfe \\u21517? \\'ff\\cell "));
    // The plain boundary that closes one data row and opens the next must appear exactly twice.
    EXPECT_EQ(lines.count(QStringLiteral("}\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright{\\f1\\fs16\\row}\\pard"
                                         "\\nowidctlpar\\widctlpar\\intbl\\adjustright{\\f1\\fs16")),
              2);
    // The bottom rule: under the ten captions and the last row (all its cells but the last).
    EXPECT_EQ(lines.filter(QStringLiteral("\\clbrdrb")).size(), 10 + 9);
    // The file ends with three lines: the last row's close followed by the footer paragraph with
    // its count filled in, then the two closing braces, then the empty string after the final
    // CRLF.
    EXPECT_EQ(lines.mid(lines.size() - 3),
              (QStringList{QStringLiteral("}\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright{\\f1\\fs16\\row}\\pard"
                                          "\\nowidctlpar\\widctlpar\\adjustright{\\f1\\fs16\\par Rows: 4\\par"),
                           QStringLiteral("}}"), QString()}));
}

TEST_P(RichTextExport, OneItemOrOneColumnUseTheirOwnRowDefinitions)
{
    // With no options there are no captions and no row-number column.
    Export.SetOptions({});
    Export.SetCaptions({QStringLiteral("only")});
    // One column: start, cell and end on one line for each row definition.
    Source.Grid->View.setColumnHidden(0, false);
    // Column 0 is shown and 1 to 8 are hidden, so every row has a single cell.
    for (int c = 1; c < 9; ++c)
        Source.Grid->View.setColumnHidden(c, true);
    // The Word export type writes RTF as well, which is why its lines are read the same way.
    const QStringList lines = Lines(Run(xMicrosoft_Word, QStringLiteral("one.doc")));
    const QStringList defs = lines.filter(QStringLiteral("\\cellx"));
    // Only two lines define cells. The first opens the rows, and the second, for the last row,
    // carries the bottom border checked below.
    ASSERT_EQ(defs.size(), 2);
    EXPECT_TRUE(defs[0].startsWith(QStringLiteral("}\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright {\\i")));
    EXPECT_TRUE(defs[0].endsWith(QStringLiteral("\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright {\\f1\\fs16")));
    EXPECT_TRUE(defs[1].contains(QStringLiteral("\\clbrdrb\\brdrs\\brdrw30\\brdrcf1\\cltxlrtb\\cellx")));
}

// Every RichTextExport test runs once per backend, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, RichTextExport, ::testing::Values(BackendKind::MariaDb, BackendKind::Sqlite),
                         BackendName);

using RichTextReadBack = ReadBackTest;

// Every cell comes back as one paragraph of the table, in order.
TEST_F(RichTextReadBack, WriterReadsTheRtfAndDocFilesAsTheSourceRows)
{
    // Each source pairs a name with its fixture; an empty list would make the loops below check
    // nothing.
    auto sources = OpenSources();
    ASSERT_FALSE(sources.empty());
    QStringList files;
    std::map<QString, std::vector<QStringList>> expected;
    for (auto& [name, source] : sources) {
        source->Export.SetTitle(QStringLiteral("Title"));
        source->Export.SetFooter({QStringLiteral("Rows: %.0n")});
        for (TExportType type : {xRichText, xMicrosoft_Word}) {
            // The extension appears both in the stem and at the end ("<name>-<ext>.<ext>"), so the
            // two types of one source get distinct files in the work directory.
            const QString file = source->Run(
                type, Env.Env.WorkDir() + QStringLiteral("/%1-%2.%2").arg(name, ExportTypeExtensions[type]));
            files << file;
            expected[file] = source->SourceRows();
        }
    }
    // All files are converted in one LibreOffice call to UTF-8 text. The result maps each input
    // path to its text.
    const Converted converted = ConvertWithLibreOffice(files, QStringLiteral("txt:Text (encoded):UTF8"),
                                                       QStringLiteral("txt"), Env.Env.WorkDir());
    // Without a working conversion there is nothing to compare, so the test is skipped with the
    // reason instead of failing.
    if (!converted.Error.isEmpty())
        GTEST_SKIP() << converted.Error.toStdString();
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(converted.Texts.contains(file));
        QString text = converted.Texts[file];
        // The converted text can begin with a byte-order mark, which is not part of the document.
        text.remove(QChar(0xFEFF));
        // The expected text is built in order. First come the title and an empty line. Then each
        // cell gets its own line, in row order; a cell holding line breaks is split into several
        // lines, with carriage returns dropped. Last come an empty line, the footer with the count
        // 4, and another empty line.
        QStringList want{QStringLiteral("Title"), QString()};
        for (const QStringList& row : expected[file])
            for (const QString& cell : row)
                want << QString(cell).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
        want << QString() << QStringLiteral("Rows: 4") << QString();
        const QStringList got = text.split(QLatin1Char('\n'));
        // Only the leading lines are compared, so anything the converter adds after the footer is
        // ignored.
        EXPECT_EQ(got.mid(0, want.size()), want);
    }
}

} // namespace
