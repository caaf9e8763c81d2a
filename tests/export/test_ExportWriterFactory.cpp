// Every writer the factory makes, over awkward rows of both backends and under three sets of
// options, writes byte for byte what the stored files under expected/ hold: a change to how a
// writer builds its output may make it faster, never different. The stored CSV, tab-delimited
// and HTML files are read back by Python's csv and html modules.
//
// When a writer's output is meant to change, TAVLO_WRITE_EXPECTED=1 writes the new files into the
// source tree instead of comparing; look at the difference before committing it.
#include "export/ExportWriterFactory.h"

#include "export/ExportComponent.h"
#include "tests/export/ExportTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace exporttest;

namespace {

// Calls UseTestApplication once during static initialisation, before any test body in this file
// runs; the constant itself is never read.
const bool registered = UseTestApplication();

// Each of the 24 pieces is "mid text " plus the index padded with '0' to two digits (00 to 23)
// plus a blank, 12 characters, hence 24 × 12 = 288. The stored CSV check compares a cell against
// this same text, so changing it makes every stored file differ.
QString MidText()
{
    QString s;
    for (int i = 0; i < 24; ++i)
        s += QStringLiteral("mid text %1 ").arg(i, 2, 10, QLatin1Char('0'));
    return s; // 288 characters, ending with a blank
}

// NULLs, empty and blank texts, quotes, separators of every format, line breaks, tabs, markup,
// text beyond Windows-1252, a text past the 255 characters of the spreadsheet formats, large
// and negative numbers, dates, times and bytes.
QStringList AwkwardStatements(const QString& table)
{
    // Turns a value into an SQL literal by doubling each single quote, e.g. it's becomes 'it''s'.
    // Rows whose text holds quotes or line breaks are built with it.
    auto text = [](const QString& v) { return QLatin1Char('\'') + QString(v).replace(QStringLiteral("'"), QStringLiteral("''")) + QLatin1Char('\''); };
    // Seven rows with ids 1 to 7. Their eleven values follow the column order of the create
    // statement, and the export query orders by id, so row n of every output is id n.
    const QString values[] = {
        QStringLiteral("1, 'Grüße 名 ÿ', 12.50, 3.25, '2024-02-29', '2024-02-29 13:45:30', '13:45:30', 1, "
                       "'plain', X'00FF10', 9223372036854775807"),
        QStringLiteral("2, 'say \"hi\"; a,b', NULL, -0.5, NULL, NULL, NULL, 0, ") +
            text(QStringLiteral("line one\nline two\r\nthree\ttabbed\rend")) + QStringLiteral(", NULL, -42"),
        QStringLiteral("3, NULL, 1234567.89, 1e20, '1999-12-31', '1999-12-31 00:00:00', '00:00:01', NULL, ") +
            text(MidText()) + QStringLiteral(", X'', 0"),
        QStringLiteral("4, '€ – “q” 😀 {a} \\\\ back', 0.00, 0, '2000-01-01', '2000-01-01 08:00:00', '23:59:59', 1, "
                       "'mail bob@example.com or http://example.com/a?b=1&c=2 now', NULL, NULL"),
        QStringLiteral("5, '', -12.50, 1.5e-7, '1970-01-01', '1970-01-01 00:00:00', '00:00:00', 0, '', X'41', "
                       "-9223372036854775807"),
        QStringLiteral("6, '  padded  ', 99.99, -1e-300, NULL, NULL, '12:00:00', NULL, ") +
            text(QStringLiteral(" <td>&amp; \"q\" 'a' ; , \t | ^ ~ \\{x\\} ")) + QStringLiteral(", NULL, 7"),
        QStringLiteral("7, '1234', 1.00, 12345678.5, '2024-12-31', '2024-12-31 23:59:59', '08:05:00', 1, '007', NULL, "
                       "1000000"),
    };
    QStringList sql;
    // The varbinary column takes the X'..' literals. The read-back test expects no caption named
    // data, so that column never reaches the exported files.
    sql << QStringLiteral("create table %1 (id int primary key, name varchar(200), amount decimal(12,2), "
                          "price double precision, born date, stamp datetime, at time, flag bit, note text, "
                          "data varbinary(16), big bigint)")
               .arg(table);
    // One insert per row, run after the create statement in list order.
    for (const QString& v : values)
        sql << QStringLiteral("insert into %1 values (%2)").arg(table, v);
    return sql;
}

// MySQL reads the backslashes of a literal as escapes; SQLite keeps them.
QStringList AwkwardStatementsFor(BackendKind kind, const QString& table)
{
    // Row 4 holds a doubled backslash and row 6 holds \{x\}.
    QStringList sql = AwkwardStatements(table);
    // Each pair of backslashes becomes one, so row 4 stores a single backslash on both backends.
    // Row 6 has no pair, so SQLite keeps \{x\} while MySQL drops the backslashes and stores {x}.
    // This is why the HTML read-back expects a different text per backend.
    if (kind == BackendKind::Sqlite)
        for (QString& s : sql)
            s.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return sql;
}

// One export run. Name and Extension make the file name, Type picks the writer, and Detailed says
// whether DetailedMode is added or removed.
struct Writer {
    const char* Name;
    TExportType Type;
    bool Detailed;
    const char* Extension;
};

// Text and clipboard each appear twice, plain and detailed. The two share an extension but not a
// name, so every file name is distinct within a config.
const Writer kWriters[] = {
    {"html", xHTML, false, "htm"},       {"excel", xMicrosoft_Excel, false, "xls"},
    {"text", xText, false, "txt"},       {"detailed", xText, true, "txt"},
    {"rtf", xRichText, false, "rtf"},    {"csv", xText_Comma_Delimited, false, "csv"},
    {"tab", xText_Tab_Delimited, false, "tab"}, {"dif", xDIF, false, "dif"},
    {"sylk", xSYLK, false, "slk"},       {"clipboard", xClipboard, false, "clip"},
    {"clipdetailed", xClipboard, true, "clip"},
};

// Sets of options the main window and its users give the component.
struct Config {
    const char* Name;
    // Takes the environment as well as the component because one set changes the regional
    // settings, not the component.
    std::function<void(TExportDBGrid&, ExportEnvironment&)> Apply;
};

// Three sets, so with eleven writers each backend stores 33 files, each named after its set first.
const Config kConfigs[] = {
    {"window",
     [](TExportDBGrid& e, ExportEnvironment&) {
         // The smallest set: column captions plus two HTML options, and nothing else.
         e.SetOptions({ShowColHeaders});
         e.SetHTML_Options({htShowGridLines, htColHeadersBold});
     }},
    {"full",
     [](TExportDBGrid& e, ExportEnvironment&) {
         // The title mixes quotes, an ampersand and angle brackets, and the header holds a tab and
         // a web address. The footer pattern %.0n becomes the row count, as the footer test in
         // test_HtmlWriter.cpp shows.
         e.SetOptions({ShowColHeaders, NumberRows, TimeDisplaySeconds});
         e.SetTitle(QStringLiteral("Tïtle \"x\" & <y>"));
         e.SetHeader({QStringLiteral("head one"), QStringLiteral("head\ttwo http://example.org")});
         e.SetFooter({QStringLiteral("%.0n rows"), QStringLiteral("foot {end}")});
         e.SetHTML_Options({htShowGridLines, htColHeadersBold, htAutoLink, htOddRowColoring, htDisplayTitle,
                            htHorzRules});
         e.SetHTML_Template(htColorful);
         e.SetTruncateSymbol(QStringLiteral("~"));
     }},
    {"comma",
     [](TExportDBGrid& e, ExportEnvironment& env) {
         // Comma as decimal separator, dot for thousands and dotted dates. The keys and values are
         // passed to the environment as strings.
         env.SetInternational({{"sDecimal", ","}, {"sThousand", "."}, {"sDate", "."}, {"sShortDate", "dd.MM.yyyy"},
                               {"iCurrency", "3"}, {"iNegCurr", "8"}, {"sCurrency", "€"}});
         // This set passes no ShowColHeaders.
         e.SetOptions({NumberRows, Time24HourFormat});
         e.SetFooter({QStringLiteral("only a footer")});
         e.SetHTML_Options({htIgnoreLineBreaks, htAutoLink});
     }},
};

// Runs once per backend. Skipped carries the reason when that backend cannot be opened.
class WriterOutput : public ::testing::TestWithParam<BackendKind> {
protected:
    // Exports with every writer under every set of options; the output of each by its name.
    std::vector<std::pair<QString, QByteArray>> ExportAll()
    {
        // Filled with the sets as the outer loop and the writers as the inner one; the test only
        // checks the count and looks files up by name.
        std::vector<std::pair<QString, QByteArray>> out;
        for (const Config& config : kConfigs) {
            // A fresh environment and database for each set, so regional settings applied by one
            // set cannot reach the next.
            ExportEnvironment env;
            auto db = MakeBackend(GetParam());
            const BackendKind kind = GetParam();
            // Open calls Create with the table name it chooses. The kind is captured by value for
            // the statements.
            db->Create = [kind](const QString& table) { return AwkwardStatementsFor(kind, table); };
            const QString dir = env.Env.WorkDir();
            // An empty text means the database opened. Otherwise the text is the reason, kept in
            // Skipped, and the test skips instead of failing.
            const QString why = db->Open(dir, QStringLiteral("select * from %1 order by id"));
            if (!why.isEmpty()) {
                Skipped = why;
                return {};
            }
            ResultGrid grid(db->DataSet());
            TExportDBGrid exporter;
            exporter.SetDBGrid(&grid.View);
            // The export writes to the file it is given instead of a temporary file for viewing.
            exporter.SetViewOnly(false);
            // Applied once, before the writer loop. The loop changes only the export type,
            // DetailedMode and the file, so every writer of a set sees the same settings.
            config.Apply(exporter, env);
            for (const Writer& w : kWriters) {
                // For example "full-csv.csv" or "window-clipdetailed.clip".
                const QString name =
                    QStringLiteral("%1-%2.%3").arg(QLatin1String(config.Name), QLatin1String(w.Name),
                                                   QLatin1String(w.Extension));
                SCOPED_TRACE(name.toStdString());
                exporter.SetExportType(w.Type);
                TExportOptions options = exporter.Options();
                // DetailedMode is removed as well as added because the options carry over from the
                // previous writer. "rtf" runs right after "detailed" and must not inherit the
                // mode.
                options = w.Detailed ? options + TExportOptions{DetailedMode} : options - TExportOptions{DetailedMode};
                exporter.SetOptions(options);
                const QString file = dir + QLatin1Char('/') + name;
                // Clipboard writers get no file name; their output is read back from the
                // clipboard.
                exporter.SetExportFile(w.Type == xClipboard ? QString() : file);
                // Clearing first means a clipboard writer that puts nothing there yields empty
                // text, which the emptiness check then catches, rather than the previous run's
                // text.
                QGuiApplication::clipboard()->clear();
                EXPECT_TRUE(exporter.RunExport());
                // Clipboard text is turned into UTF-8 so it compares byte for byte with the stored
                // .clip files.
                out.emplace_back(name, w.Type == xClipboard ? QGuiApplication::clipboard()->text().toUtf8()
                                                            : ReadBytes(file));
            }
        }
        return out;
    }

    QString ExpectedDir() const
    {
        // TAVLO_SOURCE_DIR must point at the source tree. Each backend has its own folder because
        // their rows differ, as the row 6 backslashes show.
        return qEnvironmentVariable("TAVLO_SOURCE_DIR") + QStringLiteral("/tests/export/expected/") +
               (GetParam() == BackendKind::MariaDb ? QStringLiteral("mariadb") : QStringLiteral("sqlite"));
    }

    QString Skipped;
};

TEST_P(WriterOutput, EveryWriterWritesTheStoredBytes)
{
    const auto outputs = ExportAll();
    // Skipping happens here, after ExportAll, because GTEST_SKIP only leaves the function it is
    // written in.
    if (!Skipped.isEmpty())
        GTEST_SKIP() << Skipped.toStdString();
    // 3 sets × 11 writers = 33 outputs.
    ASSERT_EQ(outputs.size(), std::size(kConfigs) * std::size(kWriters));
    const bool write = qEnvironmentVariableIntValue("TAVLO_WRITE_EXPECTED") == 1;
    // Creates the backend's folder so write mode can store files; in compare mode it has no effect
    // when the folder exists.
    QDir().mkpath(ExpectedDir());
    for (const auto& [name, bytes] : outputs) {
        SCOPED_TRACE(name.toStdString());
        const QString path = ExpectedDir() + QLatin1Char('/') + name;
        // Checked in write mode too, so an empty output is never stored. This lets an empty read
        // below stand for a missing file.
        EXPECT_FALSE(bytes.isEmpty());
        if (write) {
            QFile f(path);
            // Stops at the first file that cannot be written whole, rather than leaving a partial
            // set.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
            continue;
        }
        const QByteArray expected = ReadBytes(path);
        ASSERT_FALSE(expected.isEmpty()) << "missing " << path.toStdString();
        if (bytes == expected)
            continue;
        // Index of the first differing byte. When one output is a prefix of the other, it is the
        // length of the shorter one.
        qsizetype at = 0;
        while (at < bytes.size() && at < expected.size() && bytes[at] == expected[at])
            ++at;
        // Shows up to 60 bytes of each, starting 20 bytes before the difference and clamped at 0.
        // For example, a difference at byte 5 shows bytes 0 to 59.
        ADD_FAILURE() << "differs from byte " << at << ": expected \""
                      << expected.mid(std::max<qsizetype>(at - 20, 0), 60).toStdString() << "\", got \""
                      << bytes.mid(std::max<qsizetype>(at - 20, 0), 60).toStdString() << "\"";
    }
}

// The stored files are what independent readers take them for: the rows of the source.
TEST_P(WriterOutput, StoredDelimitedAndHtmlFilesReadBackAsTheRows)
{
    // Reads only the stored files and exports nothing. Before the first write run there is nothing
    // to read, so the test skips.
    const QString dir = ExpectedDir();
    if (!QFileInfo::exists(dir + QStringLiteral("/window-csv.csv")))
        GTEST_SKIP() << "no stored files";
    QString error;
    // The same error text is reused for the second read; each read is checked right after it.
    const auto csv = ReadCsv(dir + QStringLiteral("/window-csv.csv"), QStringLiteral(","), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const auto tab = ReadCsv(dir + QStringLiteral("/window-tab.tab"), QStringLiteral("\t"), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Rows come back with the captions first, like the CSV and tab files.
    const ParsedPage page = ParseHtml(dir + QStringLiteral("/window-html.htm"));
    ASSERT_TRUE(page.Error.isEmpty()) << page.Error.toStdString();
    // The caption row and seven rows; the bytes column is not exported.
    for (const auto* rows : {&csv, &tab, &page.Rows}) {
        // 8 = one caption row + seven data rows.
        ASSERT_EQ(rows->size(), 8u);
        EXPECT_EQ((*rows)[0].mid(0, 3), (QStringList{QStringLiteral("id"), QStringLiteral("name"),
                                                     QStringLiteral("amount")}));
        // contains on a QStringList matches whole entries, so this asks for a caption equal to
        // data.
        EXPECT_FALSE((*rows)[0].contains(QStringLiteral("data")));
    }
    // The row index equals the id. Columns follow the create order, with data last and absent, so
    // name is 1 and note is 8.
    EXPECT_EQ(csv[1][1], QStringLiteral("Grüße 名 ÿ"));
    EXPECT_EQ(csv[2][1], QStringLiteral("say \"hi\"; a,b"));
    // A CRLF, a lone CR, a lone LF and a tab all survive the CSV quoting.
    EXPECT_EQ(csv[2][8], QStringLiteral("line one\nline two\r\nthree\ttabbed\rend"));
    EXPECT_EQ(csv[3][8], MidText());
    // The empty name of row 5 reads back as an empty text; QString() compares equal to it.
    EXPECT_EQ(csv[5][1], QString());
    EXPECT_EQ(csv[6][1], QStringLiteral("  padded  "));
    // The tab-delimited file also keeps leading and trailing blanks.
    EXPECT_EQ(tab[6][1], QStringLiteral("  padded  "));
    EXPECT_EQ(page.Rows[2][1], QStringLiteral("say \"hi\"; a,b"));
    // In HTML the markup comes back as literal characters, so the writer escaped it. The tab reads
    // as three non-breaking spaces, and the backslashes depend on the backend as set up above.
    EXPECT_EQ(page.Rows[6][8], QStringLiteral("<td>&amp; \"q\" 'a' ; , \u00A0\u00A0\u00A0 | ^ ~ ") +
                                   (GetParam() == BackendKind::MariaDb ? QStringLiteral("{x}") : QStringLiteral("\\{x\\}")));
}

// BackendName gives each instance its name.
INSTANTIATE_TEST_SUITE_P(Backends, WriterOutput, ::testing::Values(BackendKind::MariaDb, BackendKind::Sqlite),
                         BackendName);

} // namespace
