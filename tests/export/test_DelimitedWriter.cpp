// The delimited-text writers over real results, read back by Python's csv module.
#include "export/DelimitedWriter.h"

#include "export/ExportComponent.h"
#include "tests/export/ExportTestSupport.h"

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
    std::vector<QStringList> expected = SourceRows();
    for (QStringList& row : expected)
        for (QString& cell : row)
            cell = NoControls(cell);
    for (const auto& [type, name, delimiter] :
         {std::tuple{xText_Comma_Delimited, "rows.csv", ","}, std::tuple{xText_Tab_Delimited, "rows.txt", "\t"}}) {
        SCOPED_TRACE(name);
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
    EXPECT_EQ(rows[2][8], QStringLiteral("line oneline twothreetabbed"));
    EXPECT_EQ(rows[4][1], QStringLiteral("€ – “q” 😀 {a}"));
    EXPECT_EQ(rows[3][8], LongText());
}

TEST_P(DelimitedExport, NumbersGoUnquotedAndTextsQuotedWithTheListSeparator)
{
    Export.SetOptions({ShowColHeaders, NumberRows});
    Export.SetCaptions({QStringLiteral("id"), QStringLiteral("na\tme")});
    const QStringList csv = Lines(Run(xText_Comma_Delimited, QStringLiteral("a.csv")));
    EXPECT_EQ(csv[0], QStringLiteral("\"Item\",\"id\",\"name\",\"amount\",\"price\",\"born\",\"stamp\",\"at\",\"flag\","
                                     "\"note\""));
    EXPECT_TRUE(csv[2].startsWith(QStringLiteral("2,2,\"say \"\"hi\"\"; a,b\",")));
    EXPECT_TRUE(csv[2].contains(QStringLiteral(",-0.5,\"\",\"\",\"\",\"False\",\"line oneline twothreetabbed\"")));
    EXPECT_EQ(csv.last(), QString()); // every line ends with CR LF

    // The decimal separator "," makes ";" the separator; "sList" overrides both.
    Env.SetInternational({{"sDecimal", ","}, {"sThousand", "."}});
    EXPECT_TRUE(Lines(Run(xText_Comma_Delimited, QStringLiteral("b.csv")))[2].startsWith(QStringLiteral("2;2;\"say")));
    Env.SetInternational({{"sList", "|"}});
    EXPECT_TRUE(Lines(Run(xText_Comma_Delimited, QStringLiteral("c.csv")))[2].startsWith(QStringLiteral("2|2|\"say")));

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
    const QStringList csv = Lines(Run(xText_Comma_Delimited, QStringLiteral("a.csv")));
    ASSERT_EQ(csv.size(), 5);
    EXPECT_TRUE(csv[0].startsWith(QStringLiteral("1,\"Grüße")));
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
    if (GetParam() == BackendKind::MariaDb) {
        EXPECT_EQ(Source.Db->DataSet()->Fields(2)->DisplayText(), QStringLiteral("1.234.567,89 EUR"));
    }
    QString error;
    const auto rows = ReadCsv(Run(xText_Comma_Delimited, QStringLiteral("money.csv")), QStringLiteral(";"), &error);
    ASSERT_EQ(rows.size(), 5u) << error.toStdString();
    EXPECT_EQ(rows[2][3], QStringLiteral("-0,5"));
    // SQLite keeps decimals as text.
    EXPECT_EQ(rows[3][2],
              GetParam() == BackendKind::MariaDb ? QStringLiteral("1234567,89") : QStringLiteral("1234567.89"));
    EXPECT_EQ(rows[1][1], QStringLiteral("Grüße 名 ÿ"));
    // Fixed-width text shows the display texts, cut to the column.
    Export.SetTruncateSymbol(QString());
    const QString text = QString::fromUtf8(ReadBytes(Run(xText, QStringLiteral("money.txt"))));
    if (GetParam() == BackendKind::MariaDb) {
        EXPECT_TRUE(text.contains(QStringLiteral(" 1.234.567, "))) << text.left(600).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DelimitedExport, ::testing::Values(BackendKind::MariaDb, BackendKind::Sqlite),
                         BackendName);

} // namespace
