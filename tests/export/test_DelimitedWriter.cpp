// The delimited-text writers over real results, read back by Python's csv module.
#include "export/DelimitedWriter.h"

#include "export/ExportComponent.h"
#include "tests/export/ExportTestSupport.h"

#include <map>

using namespace exporttest;

namespace {

const bool registered = UseTestApplication();

using DelimitedExport = WriterTest;

QStringList Lines(const QString& path)
{
    return QString::fromUtf8(ReadBytes(path)).split(QStringLiteral("\r\n"));
}

TEST_P(DelimitedExport, CsvAndTabFilesReadBackAsTheSourceRows)
{
    for (const auto& [type, name, delimiter] :
         {std::tuple{xText_Comma_Delimited, "rows.csv", ","}, std::tuple{xText_Tab_Delimited, "rows.txt", "\t"}}) {
        SCOPED_TRACE(name);
        // CSV keeps every character inside its quotes, tabs and line breaks too; tab-delimited
        // text cannot hold them.
        std::vector<QStringList> expected = SourceRows();
        for (QStringList& row : expected)
            for (QString& cell : row)
                if (type == xText_Tab_Delimited)
                    cell = NoControls(cell);
        QString error;
        const auto rows = ReadCsv(Run(type, QString::fromLatin1(name)), QString::fromLatin1(delimiter), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            QStringList cells = rows[r];
            // The caption line of the tab-delimited text ends with a TAB.
            if (r == 0 && type == xText_Tab_Delimited) {
                ASSERT_EQ(cells.last(), QString());
                cells.removeLast();
            }
            EXPECT_EQ(cells, expected[r]) << r;
        }
    }
    // Texts as inserted, where no backend formats them.
    const auto rows = ReadCsv(Run(xText_Comma_Delimited, QStringLiteral("again.csv")), QStringLiteral(","));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1][1], QStringLiteral("Grüße 名 ÿ"));
    EXPECT_EQ(rows[2][1], QStringLiteral("say \"hi\"; a,b"));
    EXPECT_EQ(rows[2][8], QStringLiteral("line one\nline two\r\nthree\ttabbed"));
    EXPECT_EQ(rows[4][1], QStringLiteral("€ – “q” 😀 {a}"));
    EXPECT_EQ(rows[3][8], LongText());
}

TEST_P(DelimitedExport, NumbersGoUnquotedAndTextsQuotedWithTheListSeparator)
{
    Export.SetOptions({ShowColHeaders, NumberRows});
    Export.SetCaptions({QStringLiteral("id"), QStringLiteral("na\tme")});
    const QStringList csv = Lines(Run(xText_Comma_Delimited, QStringLiteral("a.csv")));
    EXPECT_EQ(csv[0],
              QStringLiteral("\"Item\",\"id\",\"na\tme\",\"amount\",\"price\",\"born\",\"stamp\",\"at\",\"flag\","
                             "\"note\""));
    EXPECT_TRUE(csv[2].startsWith(QStringLiteral("2,2,\"say \"\"hi\"\"; a,b\",")));
    EXPECT_TRUE(csv[2].endsWith(QStringLiteral(",-0.5,\"\",\"\",\"\",\"False\",\"line one\nline two")));
    EXPECT_EQ(csv[3], QStringLiteral("three\ttabbed\""));
    EXPECT_EQ(csv.last(), QString()); // every line ends with CR LF

    // The decimal separator "," makes ";" the separator; "sList" overrides both.
    Env.SetInternational({{"sDecimal", ","}, {"sThousand", "."}});
    EXPECT_TRUE(Lines(Run(xText_Comma_Delimited, QStringLiteral("b.csv")))[2].startsWith(QStringLiteral("2;2;\"say")));
    Env.SetInternational({{"sList", "|"}});
    EXPECT_TRUE(Lines(Run(xText_Comma_Delimited, QStringLiteral("c.csv")))[2].startsWith(QStringLiteral("2|2|\"say")));
    // A list separator that is also the decimal separator puts the numbers holding it in quotes.
    Env.SetInternational({{"sList", ","}});
    const QString line = Lines(Run(xText_Comma_Delimited, QStringLiteral("d.csv")))[2];
    EXPECT_TRUE(line.startsWith(QStringLiteral("2,2,\"say \"\"hi\"\"; a,b\","))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(",\"-0,5\","))) << line.toStdString();

    // Tab-delimited: the caption line ends with a TAB, values do not; captions lose control
    // characters as values do.
    const QStringList tab = Lines(Run(xText_Tab_Delimited, QStringLiteral("a.txt")));
    EXPECT_EQ(tab[0], QStringLiteral("Item\tid\tname\tamount\tprice\tborn\tstamp\tat\tflag\tnote\t"));
    EXPECT_TRUE(tab[1].startsWith(QStringLiteral("1\t1\tGrüße 名 ÿ\t")));
    EXPECT_TRUE(tab[1].endsWith(QStringLiteral("\tTrue\tplain")));
    EXPECT_EQ(Export.GetColumnCaption(1), QStringLiteral("na\tme"));
}

TEST_P(DelimitedExport, WithoutCaptionsTheFileStartsWithTheFirstRow)
{
    Export.SetOptions({});
    Export.SetFooter({QStringLiteral("not written")});
    const QString file = Run(xText_Comma_Delimited, QStringLiteral("a.csv"));
    EXPECT_EQ(ReadCsv(file, QStringLiteral(",")).size(), 4u);
    EXPECT_TRUE(Lines(file)[0].startsWith(QStringLiteral("1,\"Grüße")));
    EXPECT_FALSE(QString::fromUtf8(ReadBytes(Run(xText_Tab_Delimited, QStringLiteral("a.txt"))))
                     .contains(QStringLiteral("not written")));
}

TEST_P(DelimitedExport, NumbersAndMoneyFollowTheRegionalSettings)
{
    Env.SetInternational({{"sDecimal", ","},
                          {"sThousand", "."},
                          {"sCurrency", "EUR"},
                          {"iCurrency", "3"},
                          {"iNegCurr", "8"},
                          {"sList", ";"}});
    Source.Db->DataSet()->Fields(2)->SetCurrency(true);
    Source.Db->DataSet()->Fields(3)->SetCurrency(false);
    Source.Db->DataSet()->First();
    // The field shows money in the currency format, the price with the decimal comma.
    EXPECT_EQ(Source.Db->DataSet()->Fields(3)->DisplayText(), QStringLiteral("3,25"));
    Source.Db->DataSet()->Next();
    Source.Db->DataSet()->Next();
    EXPECT_EQ(Source.Db->DataSet()->Fields(2)->DisplayText(), QStringLiteral("1.234.567,89 EUR"));
    QString error;
    const auto rows = ReadCsv(Run(xText_Comma_Delimited, QStringLiteral("money.csv")), QStringLiteral(";"), &error);
    ASSERT_EQ(rows.size(), 5u) << error.toStdString();
    EXPECT_EQ(rows[2][3], QStringLiteral("-0,5"));
    // SQLite holds its decimals as reals, numbers all the same.
    EXPECT_EQ(rows[3][2], QStringLiteral("1234567,89"));
    EXPECT_EQ(rows[1][1], QStringLiteral("Grüße 名 ÿ"));
    // Fixed-width text shows the display texts, in a column wide enough for the money.
    Export.SetTruncateSymbol(QString());
    const QString text = QString::fromUtf8(ReadBytes(Run(xText, QStringLiteral("money.txt"))));
    EXPECT_TRUE(text.contains(QStringLiteral(" 1.234.567,89 EUR "))) << text.left(600).toStdString();
}

using CsvReadBack = ReadBackTest;

// LibreOffice reads every value back whole, its line breaks and separators inside the quotes.
TEST_F(CsvReadBack, LibreOfficeReadsTheValuesWithTheirLineBreaks)
{
    auto sources = OpenSources();
    ASSERT_FALSE(sources.empty());
    QStringList files;
    std::map<QString, std::vector<QStringList>> expected;
    for (auto& [name, source] : sources) {
        const QString file =
            source->Run(xText_Comma_Delimited, Env.Env.WorkDir() + QStringLiteral("/%1.csv").arg(name));
        files << file;
        expected[file] = source->SourceRows();
    }
    // Every column read as text, so the values come back as written.
    QString columns;
    for (int c = 1; c <= 9; ++c)
        columns += QStringLiteral("%1%2/2").arg(c > 1 ? QStringLiteral("/") : QString()).arg(c);
    const Converted converted = ConvertWithLibreOffice(
        files, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("csv"),
        Env.Env.WorkDir() + QStringLiteral("/lo"), QStringLiteral("Text - txt - csv (StarCalc):44,34,76,1,") + columns);
    if (!converted.Error.isEmpty())
        GTEST_SKIP() << converted.Error.toStdString();
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(converted.Texts.contains(file));
        const auto rows = ReadCsvText(converted.Texts[file], Env.Env.WorkDir());
        std::vector<QStringList> want = expected[file];
        for (QStringList& row : want)
            for (QString& cell : row)
                cell.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        ASSERT_EQ(rows.size(), want.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(rows[r], want[r]) << r;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DelimitedExport, ::testing::Values(BackendKind::MariaDb, BackendKind::Sqlite),
                         BackendName);

} // namespace
