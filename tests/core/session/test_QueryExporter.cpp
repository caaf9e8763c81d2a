// The export directive: parsing and options as tables; exports from SQLite over ODBC and from
// MariaDB read back by Python's csv module, by the servers themselves and by LOAD DATA.
#include "core/session/QueryExporter.h"

#include "core/session/StatementRunners.h"
#include "platform/Locale.h"
#include "platform/Registry.h"
#include "tests/core/session/QueryExportFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Builds and parses a standalone exporter for the plain TEST cases. Inside QueryExport fixtures
// the member list of the same name hides this function, so there Parsed means the recorded output
// files. UserVariables take name=value pairs, as the "$ver=1.2.3" of the comment tests.
std::unique_ptr<TQueryExporter> Parsed(const QString& statement, const QStringList& userVariables = {})
{
    auto e = std::make_unique<TQueryExporter>(statement);
    e->LexicalRules = LexicalRulesOf(skMySQL); // as the MySQL runner's export reads it: back-ticks and all
    e->UserVariables = userVariables;
    e->ParseQuery();
    return e;
}

// SplitOptions cuts at each unescaped prefix and drops empty pieces: " @@ @" yields only the blank
// between the second and third '@'. Text before the first prefix is lost, and so is the first
// character even when it is no prefix. "\@" gives a literal '@', a doubled backslash stays
// doubled, a CRLF inside a piece is removed, and a backslash before a lone LF or at the end stays.
TEST(QueryExporter, SplitsOptionsAtThePrefixWithItsEscapes)
{
    const std::pair<const char16_t*, QStringList> cases[] = {
        {u" @a=1 @b", {"a=1 ", "b"}},
        {u"@a=1@b", {"a=1", "b"}},
        // The first character belongs to no piece.
        {u"outfile=x", {"utfile=x"}},
        {u" @c=x\\@y", {"c=x@y"}},
        {u" @c=x\\\\y", {"c=x\\\\y"}},
        {u" @c=a\r\nb", {"c=ab"}},
        {u" @c=a\\\nb", {"c=a\\\nb"}},
        {u" @c=a\\", {"c=a\\"}},
        {u" @@ @", {" "}},
        {u"", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TQueryExporter::SplitOptions(QString::fromUtf16(text), u'@'), expected)
            << S(QString::fromUtf16(text));
}

// Names and escapes are decoded, other text stays as is ("CR" is no name). Digits read as
// character codes, reduced to one byte past 255: 300 gives 44, a comma, and 1234 gives 210. A
// six-digit run such as 013010 reads as two codes, CR then LF, and a single digit as in "9" is
// enough.
TEST(QueryExporter, DecodesDelimiterNamesAndCharacterCodes)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u",", u","},         {u"\\t", u"\t"},
        {u"crlf", u"\r\n"},   {u"\\r\\n", u"\r\n"},
        {u"124", u"|"},       {u"44", u","},
        {u"013010", u"\r\n"}, {u"009", u"\t"},
        {u"CR", u"CR"},       {u"300", u","},
        {u"9", u"\t"},        {u"x\\ty", u"x\ty"},
        {u"1234", u"\u00d2"}, {u"99999999999", u"\u00ff"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TQueryExporter::DecodeDelimiter(QString::fromUtf16(text)), QString::fromUtf16(expected))
            << S(QString::fromUtf16(text));
}

// Text of even length is cut in the middle and each half decoded like a delimiter: "1234" gives
// 12, a form feed, on the left and 34, '"', on the right; "034034" gives a quote on each side.
// Odd-length text such as "034" or "abc" is decoded whole and used for both sides.
TEST(QueryExporter, SplitsTheEnclosureIntoItsHalves)
{
    const std::tuple<const char16_t*, const char16_t*, const char16_t*> cases[] = {
        {u"", u"", u""},           {u"*", u"*", u"*"},      {u"[]", u"[", u"]"},      {u"034034", u"\"", u"\""},
        {u"''", u"'", u"'"},       {u"<<>>", u"<<", u">>"}, {u"abc", u"abc", u"abc"}, {u"034", u"\"", u"\""},
        {u"1234", u"\x0c", u"\""}, {u"00010001", u"", u""},
    };
    for (const auto& [text, left, right] : cases) {
        QString l, r;
        TQueryExporter::EnclosureHalves(QString::fromUtf16(text), l, r);
        EXPECT_EQ(l, QString::fromUtf16(left)) << S(QString::fromUtf16(text));
        EXPECT_EQ(r, QString::fromUtf16(right)) << S(QString::fromUtf16(text));
    }
}

// GetTableName takes the word after the first "from" that stands as a whole word outside quotes,
// in any case, past blanks, tabs and line breaks. A back-ticked or bracketed name keeps its quotes
// and blanks, a dotted name stays whole, and a comma ends the name. A subquery, no from, or
// nothing after it gives an empty name.
TEST(QueryExporter, FindsTheTableAfterAWholeWordFrom)
{
    const std::pair<const char*, const char*> cases[] = {
        {"select a,b from t", "t"},
        {"SELECT * FROM t WHERE x", "t"},
        {"select fromage from t", "t"},
        {"select 'from x' from t", "t"},
        {"select \"a from b\" From db.t", "db.t"},
        {"select * from\r\n\t t\r\nwhere 1", "t"},
        {"select * from `my t` x", "`my t`"},
        {"select * from [my t]", "[my t]"},
        {"select * from t,u", "t"},
        {"select * from (select 1) x", ""},
        {"select 1", ""},
        {"select * from", ""},
    };
    for (const auto& [query, table] : cases)
        EXPECT_EQ(S(TQueryExporter::GetTableName(QString::fromUtf8(query))), table) << query;
}

// Apostrophes are doubled, backslashes are doubled and a double quote gets a backslash: a\'b
// becomes a\\''b.
TEST(QueryExporter, EscapeQuotesDoublesBackslashesAndApostrophes)
{
    EXPECT_EQ(S(EscapeQuotes(QStringLiteral("O'Brien"))), "O''Brien");
    EXPECT_EQ(S(EscapeQuotes(QStringLiteral("\""))), "\\\"");
    EXPECT_EQ(S(EscapeQuotes(QStringLiteral("a\\'b"))), "a\\\\''b");
}

// A directive that sets nothing leaves comma, LF, '"', all flags false and tag 0, as the first
// rows show.
TEST(QueryExporter, ReadsTheOptionsBySynonymAndPrecedence)
{
    struct Case {
        const char* Directive;
        const char* OutFile;
        const char* Field;
        const char* Row;
        char Quote;
        bool QuoteAll, Inserts, Enum, Overwrite;
        int Tag;
    };
    // A blank before the first '@' changes nothing, but with no '@' the first character is lost
    // and "utfile" sets nothing. @filepath's value is trimmed; "@outfile = /q" leaves @path's /p
    // standing. A later @field delim overrides @f. @quoted alone is no quote-all option, while
    // @quote fields is. The tag needs a plain number that fits: " 3", "3x" and 99999999999 all
    // leave 0. A "\;" stays escaped here; UnescapeDirectiveSemicolons is what turns it into ';'.
    const Case cases[] = {
        {" @outfile=/tmp/x.txt", "/tmp/x.txt", ",", "\n", '"', false, false, false, false, 0},
        {"@outfile=/tmp/x.txt", "/tmp/x.txt", ",", "\n", '"', false, false, false, false, 0},
        {"outfile=/tmp/x.txt", "", ",", "\n", '"', false, false, false, false, 0},
        {" @file=/b @filepath= /a ", "/a", ",", "\n", '"', false, false, false, false, 0},
        {" @path=/p @outfile = /q", "/p", ",", "\n", '"', false, false, false, false, 0},
        {" @f=; @field delim=\\t @row delim=crlf", "", "\t", "\r\n", '"', false, false, false, false, 0},
        {" @F=124 @R=013010", "", "|", "\r\n", '"', false, false, false, false, 0},
        {" @q @single quotes @OVERWRITE", "", ",", "\n", '\'', true, false, false, true, 0},
        {" @quoted @quote fields", "", ",", "\n", '"', true, false, false, false, 0},
        {" @quoted", "", ",", "\n", '"', false, false, false, false, 0},
        {" @iscript @enum cols @tag=3", "", ",", "\n", '"', false, true, true, false, 3},
        {" @create inserts @tag= 3", "", ",", "\n", '"', false, true, false, false, 0},
        {" @tag=3x", "", ",", "\n", '"', false, false, false, false, 0},
        {" @tag=99999999999", "", ",", "\n", '"', false, false, false, false, 0},
        {" @f=x\\;y", "", "x\\;y", "\n", '"', false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        const auto e = Parsed(QStringLiteral("select a from t :>>") + QString::fromUtf8(c.Directive));
        SCOPED_TRACE(c.Directive);
        // The query is the text up to the separator, trailing blank included.
        EXPECT_EQ(S(e->Query), "select a from t ");
        EXPECT_EQ(S(e->OutFile), c.OutFile);
        EXPECT_EQ(S(e->FieldDelimiter), c.Field);
        EXPECT_EQ(S(e->RowDelimiter), c.Row);
        EXPECT_EQ(e->QuoteChar, QLatin1Char(c.Quote));
        EXPECT_EQ(e->QuoteAllFields, c.QuoteAll);
        EXPECT_EQ(e->CreateInserts, c.Inserts);
        EXPECT_EQ(e->EnumColumnNames, c.Enum);
        EXPECT_EQ(e->Overwrite, c.Overwrite);
        EXPECT_EQ(e->Tag, c.Tag);
        // The table name comes from the query, so it is "t" in every case.
        EXPECT_EQ(S(e->TableName), "t");
    }
}

// Status lines are numbered from 1. With @q and an enclosure the halves are still set, and that
// note is the only status because the temporary directory exists. A relative name without a
// directory counts as a missing directory too.
TEST(QueryExporter, RecordsValidationStatusLines)
{
    const QString dir = QDir::tempPath();
    auto e = Parsed(QStringLiteral("select 1 :>> @q @enclose=[] @outfile=%1/x.txt").arg(dir));
    EXPECT_EQ(e->Status, QStringList{"1: Fields will be Enclosed AND Quoted."});
    EXPECT_EQ(S(e->EncloseLeft), "[");
    EXPECT_EQ(S(e->EncloseRight), "]");
    e = Parsed(QStringLiteral("select 1 :>> @e=* @outfile=/no/such/dir/x.txt"));
    EXPECT_EQ(e->Status, QStringList{"1: Invalid Filename.  Directory does not exist."});
    EXPECT_EQ(S(e->EncloseLeft), "*");
    e = Parsed(QStringLiteral("select 1 :>> @outfile=x.txt"));
    EXPECT_EQ(e->Status, QStringList{"1: Invalid Filename.  Directory does not exist."});
}

TEST(QueryExporter, FiresQueryParsedAlsoWithoutTheSeparator)
{
    // ":>" is not the separator, so nothing is read as options; the text is still trimmed and the
    // parsed event still fires once.
    TQueryExporter e(QStringLiteral("  select 1 :> @outfile=/tmp/x  "));
    int fired = 0;
    e.OnQueryParsed = [&](TQueryExporter* sender) {
        EXPECT_EQ(sender, &e);
        ++fired;
    };
    e.ParseQuery();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(S(e.Text), "select 1 :> @outfile=/tmp/x");
    EXPECT_TRUE(e.OutFile.isEmpty());
    EXPECT_TRUE(e.OptionsText.isEmpty());
}

// Regression: only the first 1,024 characters after the separator were read, so a long comment
// lost its end and every option behind it.
TEST(QueryExporter, OptionsPastTheFirstKilobyteAreReadWhole)
{
    // A 1 MB directive: the options after the first kilobyte count as the first ones do.
    const QString statement = QStringLiteral("select 1 :> > :>> @outfile=/tmp/a @comment=") + QString(1024 - 31, u'c') +
                              QStringLiteral("@f=;;;; @q @tail") + QString(1024 * 1024, u'x') +
                              QStringLiteral(" @overwrite");
    // The c's make the comment end, and @f begin, around the first kilobyte after the separator;
    // ":> >" stays in the query, since only ":>>" separates. The comment runs to the next '@', so
    // it is exactly 993 c's, and @tail takes the megabyte of x's as its piece, after which
    // @overwrite is still read.
    const auto e = Parsed(statement);
    // Everything after the three characters of ":>>" is kept as OptionsText.
    EXPECT_EQ(e->OptionsText.size(), statement.size() - statement.indexOf(QLatin1String(":>>")) - 3);
    EXPECT_EQ(S(e->Query), "select 1 :> > ");
    EXPECT_EQ(S(e->FieldDelimiter), ";;;;");
    EXPECT_TRUE(e->QuoteAllFields);
    EXPECT_TRUE(e->Overwrite);
    EXPECT_EQ(e->Comment.size(), 1024 - 31);
}

// Expected expansions: \n and \T (either case) become LF and tab; $$ gives a literal '$'; two
// backslashes before $ver keep it as text, while a single one is dropped and $ver expands. Names
// match in any case. $query expands only when a blank or the end follows, to the query with its
// trailing blank; an unknown $foo loses its parenthesised argument, and an empty $getdate() format
// falls back to "c" under the regional settings.
TEST(QueryExporter, ExpandsTheCommentVariables)
{
    const QStringList versions{"$version=Tavlo Version 1.2.3", "$ver=1.2.3"};
    const QString year = QString::number(QDate::currentDate().year());
    const std::pair<const char16_t*, QString> cases[] = {
        {u"a\\nb\\Tc", QStringLiteral("a\nb\tc")},
        {u"y $getdate(yyyy) v $ver", QStringLiteral("y %1 v 1.2.3").arg(year)},
        {u"$VERSION!", QStringLiteral("Tavlo Version 1.2.3!")},
        {u"$$ver and $$version", QStringLiteral("$ver and $version")},
        {u"\\\\$ver", QStringLiteral("$ver")},
        {u"\\$ver", QStringLiteral("1.2.3")},
        {u"$query.", QStringLiteral("$query.")},
        {u"[$query]", QStringLiteral("[$query]")},
        {u"[$query ]", QStringLiteral("[select a from t  ]")},
        {u"$foo(x) $getdate(  )x",
         QStringLiteral("$foo ") + FormatDateTime(QStringLiteral("c"), Now(), RegionalSettings()) + u'x'},
    };
    for (const auto& [comment, expected] : cases) {
        const auto e = Parsed(QStringLiteral("select a from t :>> @comment=") + QString::fromUtf16(comment), versions);
        // The date-time value may have turned a second meanwhile.
        if (QString::fromUtf16(comment).contains(u'('))
            EXPECT_EQ(e->Comment.left(expected.size() - 3), expected.left(expected.size() - 3));
        else
            EXPECT_EQ(S(e->Comment), S(expected)) << S(QString::fromUtf16(comment));
    }
    // With @case sensitive vars the upper-case $QUERY no longer matches and stays as written,
    // while the lower-case one expands to "select 1 ".
    const auto e = Parsed(QStringLiteral("select 1 :>> @case sensitive vars @comment=$QUERY $query"));
    EXPECT_EQ(S(e->Comment), "$QUERY select 1 ");
}

// $basic writes the header lines and $mysql-load the statement; the \n between them becomes a lone
// LF, which is why lines[8] holds both "-->" and LOAD DATA. The file name's apostrophe is doubled
// in the statement, and the table is the back-ticked name GetTableName gives.
TEST(QueryExporter, BasicAndLoadStatementDescribeTheExport)
{
    // A quote of the query stands inside a quoted name: one left open would hide the directive.
    const auto e = Parsed(QStringLiteral("select * from `it's` :>> @outfile=/no/such/o'k.txt @f=\\t "
                                         "@comment=$basic\\n$mysql-load"));
    const QStringList lines = e->Comment.split(QStringLiteral("\r\n"));
    // Split at CRLF only, 14 pieces mean 13 CRLFs; with the two lone LFs and the closing break
    // that makes the 16 of the IGNORE line.
    ASSERT_EQ(lines.size(), 14) << S(e->Comment);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("--> Exported via Tavlo on ")));
    EXPECT_EQ(S(lines[1]), "--> Query: select * from `it's`  ");
    EXPECT_EQ(S(lines[2]), "--> OutFile: /no/such/o'k.txt ");
    EXPECT_EQ(S(lines[4]), "--> Field Delim: \\t ");
    EXPECT_EQ(S(lines[5]), "--> Row Delim: \n ");
    EXPECT_EQ(S(lines[6]), "--> Status: 1: Invalid Filename.  Directory does not exist.");
    EXPECT_EQ(S(lines[7]), " ");
    EXPECT_EQ(S(lines[8]), "-->\nLOAD DATA LOCAL INFILE '/no/such/o''k.txt' ");
    EXPECT_EQ(S(lines[9]), " INTO TABLE `it's` CHARACTER SET utf8mb4 ");
    EXPECT_EQ(S(lines[10]), "  FIELDS TERMINATED BY '\\t' ");
    EXPECT_EQ(S(lines[11]), "  ENCLOSED BY '\"' ESCAPED BY '' ");
    EXPECT_EQ(S(lines[12]), "  LINES TERMINATED BY '\\n' ");
    // Lines as the load counts them, by the row delimiter (LF): the comment's line breaks, the
    // two single LFs among them, and the one that ends the comment.
    EXPECT_EQ(S(lines[13]), "  IGNORE 16 LINES");
}

// GetUsage fills the Usage member and returns it by reference, so the address check ties the two
// together; the last of the 62 lines is two blanks.
TEST(QueryExporter, UsageTextHasItsSixtyTwoLines)
{
    TQueryExporter e(QStringLiteral("select 1 :>> @tag=1"));
    const QStringList& usage = e.GetUsage();
    ASSERT_EQ(usage.size(), 62);
    EXPECT_EQ(S(usage[0]), "** Varnholt Research Query Exporter **");
    EXPECT_EQ(S(usage[2]), "Usage: Query :>> @outfile=path [options]");
    EXPECT_EQ(S(usage[6]), "@outfile=c:\\path\\to\\outfile.dat");
    EXPECT_EQ(S(usage[39]), "  Common Date Formats:");
    EXPECT_EQ(S(usage[53]), "    ss   = Displays the second with a leading zero (00-59)");
    EXPECT_EQ(S(usage[57]), "  select * from mytable :>>@outfile=c:\\temp\\mytable.dat");
    EXPECT_EQ(S(usage[59]),
              "  @comment=Exported via Varnholt Research Exporter on $getdate(mmm dd, yyyy \\@ hh:nn:ss)");
    EXPECT_EQ(S(usage[61]), "  ");
    EXPECT_EQ(&e.GetUsage(), &e.Usage);
    EXPECT_EQ(e.Usage.size(), 62);
}

// A "\;" is unescaped only after the separator; the same pair inside a string literal of the query
// stays, and text without a separator comes back unchanged. The lexical rules decide what counts
// as a literal.
TEST(QueryExporter, DirectiveSemicolonsAreUnescapedBehindTheSeparatorOnly)
{
    const TLexicalRules rules = LexicalRulesOf(skMySQL);
    EXPECT_EQ(S(UnescapeDirectiveSemicolons(QStringLiteral("select 1 :>> @f=\\; @r=a\\;b"), rules)),
              "select 1 :>> @f=; @r=a;b");
    EXPECT_EQ(S(UnescapeDirectiveSemicolons(QStringLiteral("select 'a\\;' :>> @f=\\;"), rules)),
              "select 'a\\;' :>> @f=;");
    EXPECT_EQ(S(UnescapeDirectiveSemicolons(QStringLiteral("select 'a\\;'"), rules)), "select 'a\\;'");
}

// ---------------------------------------------------------------------------------------------
// Exports from real servers, each output read back independently.

// The rows of a delimited file as Python's csv module reads them, the first `skip` lines left out.
QList<QStringList> CsvRows(const QString& path, const QString& delimiter, const QString& quote, int skip = 0)
{
    // The script skips the first lines with readline before csv sees the file, and opens it with
    // newline='' so a CR LF inside a quoted cell reaches the cell. Every cell comes back as a
    // string, and nulls and empty texts both read as empty. A failing script fails the expectation
    // and yields no rows.
    const QString script = QStringLiteral(
        "import csv, json, sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "    for _ in range(int(sys.argv[4])): f.readline()\n"
        "    rows = list(csv.reader(f, delimiter=sys.argv[2], quotechar=sys.argv[3], lineterminator='\\n'))\n"
        "print(json.dumps(rows))\n");
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path, delimiter, quote, QString::number(skip)});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

// The rows of kMySqlSource as a csv reader sees them: the SQL escapes give one backslash, real
// line breaks and a tab; nulls are empty cells; 1e20 comes back as 1e+20; amounts keep two
// decimals and a point although the fixture sets a decimal comma.
const QList<QStringList> kMySqlRows{
    {"1", "O'Brien \"the\" \\ back", "1234.50", "0.1", "2024-02-29", "2024-02-29 13:45:01", "line1\nline2\r\nend"},
    {"2", "Gr\u00fc\u00dfe \u20ac", "-0.05", "1e+20", "", "", ""},
    {"3", "", "", "", "1999-12-31", "1999-12-31 23:59:59", "comma, here;"},
    {"4", "tab\there", "0.00", "-2.5", "2000-01-01", "2000-01-01 00:00:00", "x\"y'z"},
};

// rcOther is what the runner returns for an export. The hooks see one parsed directive, four rows
// in order and one completed file with the same bytes as the file on disk.
TEST_F(QueryExport, MariaDbDelimitedFileReadsBackThroughCsv)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "no MariaDB test server";
    MariaDbClientRows(QString::fromUtf8(kMySqlSource));
    const QString out = Out("rows.csv");
    EXPECT_EQ(
        ExecuteMySQLQuery(QStringLiteral("select * from qe_src order by id :>> @outfile=%1").arg(out), qtExportQuery),
        rcOther);
    EXPECT_EQ(CsvRows(out, QStringLiteral(","), QStringLiteral("\"")), kMySqlRows);
    EXPECT_EQ(Parsed, QStringList{out});
    ASSERT_EQ(Rows.size(), 4);
    // Row 3 in the default form: the null name is a quoted empty text, the null amount and price
    // are bare empty values, and dates and texts are quoted.
    EXPECT_EQ(S(Rows[2]), "3,\"\",,,\"1999-12-31\",\"1999-12-31 23:59:59\",\"comma, here;\"");
    ASSERT_EQ(Completed.size(), 1);
    EXPECT_EQ(Completed[0], ReadFileBytes(out));
    // Under a double-quote quote character the apostrophe needs no escape, while the '"' is
    // doubled.
    EXPECT_TRUE(Completed[0].endsWith("\"x\"\"y'z\"\n"));

    // Tab-delimited with apostrophes as the quote, a comment of two lines and every value quoted.
    const QString tab = Out("rows.tab");
    // The comment's two lines are why CsvRows skips 2; the comment's \n is a lone LF while the row
    // delimiter after the comment is CRLF.
    ExecuteMySQLQuery(QStringLiteral("select * from qe_src order by id :>> @outfile=%1 @f=\\t @r=crlf @q "
                                     "@use single quotes @comment=first\\nsecond")
                          .arg(tab),
                      qtExportQuery);
    EXPECT_TRUE(ReadFileBytes(tab).startsWith("first\nsecond\r\n'1'\t"));
    EXPECT_EQ(CsvRows(tab, QStringLiteral("\t"), QStringLiteral("'"), 2), kMySqlRows);
}

// With @insert and @enum each row is one line with a back-ticked column list and no semicolon, so
// each line runs alone through the client into qe_back; nulls are written as null.
TEST_F(QueryExport, MariaDbInsertScriptRunsLineByLineIntoAFreshTable)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "no MariaDB test server";
    MariaDbClientRows(QString::fromUtf8(kMySqlSource));
    const QString out = Out("rows.sql");
    ExecuteMySQLQuery(QStringLiteral("select * from qe_src order by id :>> @outfile=%1 @insert @enum").arg(out),
                      qtExportQuery);
    const QStringList lines = QString::fromUtf8(ReadFileBytes(out)).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(S(lines[2]), "insert into qe_src (`id`,`name`,`amount`,`price`,`born`,`stamp`,`note`) VALUES "
                           "(3,null,null,null,'1999-12-31','1999-12-31 23:59:59','comma, here;')");
    for (const QString& line : lines) {
        EXPECT_FALSE(line.endsWith(u';'));
        EXPECT_EQ(S(MariaDbClient(QStringLiteral("use qe_back; ") + line)), "");
    }
    const QString columns = QStringLiteral("id, hex(name), amount, price, born, stamp, hex(note), name is null");
    // Texts are compared by hex, so any change of bytes shows.
    EXPECT_EQ(MariaDbClientRows(QStringLiteral("select %1 from qe_back.qe_src order by id").arg(columns)),
              MariaDbClientRows(QStringLiteral("select %1 from tavlo_test.qe_src order by id").arg(columns)));
}

// The statement runs from LOAD DATA to the " LINES" after IGNORE, and end + 6 takes those six
// characters in. load must be above 0 because the $basic lines come first. The copies' database
// defaults to latin1, so the load has to name its character set for the UTF-8 text to come back.
TEST_F(QueryExport, MariaDbLoadStatementOfTheCommentLoadsTheFileBack)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "no MariaDB test server";
    MariaDbClientRows(QString::fromUtf8(kMySqlSource));
    const QString out = Out("load me.txt");
    ExecuteMySQLQuery(QStringLiteral("select * from qe_src where id in (1, 4) :>> @outfile=%1 @f=\\t "
                                     "@comment=$basic\\n$mysql-load")
                          .arg(out),
                      qtExportQuery);
    const QString text = QString::fromUtf8(ReadFileBytes(out));
    const qsizetype load = text.indexOf(QLatin1String("LOAD DATA"));
    const qsizetype end = text.indexOf(QLatin1String(" LINES"), text.indexOf(QLatin1String("IGNORE ")));
    ASSERT_GT(load, 0);
    ASSERT_GT(end, load);
    const QString statement = text.mid(load, end + 6 - load);
    EXPECT_EQ(S(MariaDbClient(QStringLiteral("use qe_back; ") + statement)), "");
    const QString columns = QStringLiteral("id, hex(name), amount, price, born, stamp, hex(note)");
    const QStringList loaded =
        MariaDbClientRows(QStringLiteral("select %1 from qe_back.qe_src order by id").arg(columns));
    EXPECT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded,
              MariaDbClientRows(
                  QStringLiteral("select %1 from tavlo_test.qe_src where id in (1, 4) order by id").arg(columns)));
}

// Regression: column names went into the script bare, so a name holding SQL ran as SQL when the
// script was replayed; and a script from MariaDB over ODBC escaped values for no backslash
// reader, so "\" came back as nothing.
TEST_P(MariaDbExport, InsertScriptReloadsEveryValueAndRunsNoSqlFromTheData)
{
    // The column name holds a complete statement that drops qe_back.victim; the value is stored as
    // a, backslash, b (hex 615C62). Both tables go through the same file with @overwrite, and each
    // line runs alone.
    MariaDbClientRows(
        QStringLiteral("drop table if exists qe_cols;"
                       "create table qe_cols (id int, `a) values (1); drop table victim; #` text);"
                       "insert into qe_cols values (1, 'a\\\\b');"
                       "create table qe_back.qe_cols like qe_cols; create table qe_back.victim (id int);"));
    for (const char* table : {"qe_src", "qe_cols"}) {
        SCOPED_TRACE(table);
        const QString out = Out("rows.sql");
        Export(QStringLiteral("select * from %1 order by id :>> @outfile=%2 @insert @enum @overwrite")
                   .arg(QLatin1String(table), out));
        const QStringList lines = QString::fromUtf8(ReadFileBytes(out)).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        for (const QString& line : lines)
            EXPECT_EQ(S(MariaDbClient(QStringLiteral("use qe_back; ") + line)), "") << S(line);
    }
    EXPECT_EQ(Values("qe_back"), Values("tavlo_test"));
    EXPECT_EQ(MariaDbClientRows(QStringLiteral("select hex(`a) values (1); drop table victim; #`) from "
                                               "qe_back.qe_cols; select count(*) from qe_back.victim")),
              (QStringList{QStringLiteral("615C62"), QStringLiteral("0")}))
        << "the column's value came back and the table named in its name is still there";
}

// Regression: the load statement's IGNORE count was the count of row delimiters in the comment,
// so with one that is no line break the first row was skipped or joined to the comment's tail;
// its ENCLOSED BY was always the quote character; and nulls were written as empty values.
TEST_P(MariaDbExport, LoadStatementOfTheCommentLoadsEveryValueBack)
{
    // Options that change each part of the load statement: tab, comma with '|' rows, ';' with CRLF
    // and a '*' enclosure, a two-character row delimiter, an apostrophe enclosure, quote-all with
    // a code for '|' and only the load comment, and single quotes. Any without its own @comment
    // gets $basic and $mysql-load.
    const char* const options[] = {
        "@f=\\t",
        "@f=, @r=|",
        "@f=; @r=crlf @e=*",
        "@f=\\t @r=~~ @e='",
        "@q @r=124 @comment=$mysql-load",
        "@f=, @r=lf @use single quotes",
    };
    for (const char* option : options) {
        SCOPED_TRACE(option);
        // The copy is emptied each pass and the file overwritten, so each option is judged on its
        // own rows.
        MariaDbClientRows(QStringLiteral("delete from qe_back.qe_src"));
        const QString out = Out("load me.txt");
        QString statement = QStringLiteral("select * from qe_src order by id :>> @outfile=%1 @overwrite %2")
                                .arg(out, QString::fromLatin1(option));
        if (!statement.contains(QLatin1String("@comment")))
            statement += QStringLiteral(" @comment=$basic\\n$mysql-load");
        Export(statement);
        const QString text = QString::fromUtf8(ReadFileBytes(out));
        const qsizetype load = text.indexOf(QLatin1String("LOAD DATA"));
        const qsizetype end = text.indexOf(QLatin1String(" LINES"), text.indexOf(QLatin1String("IGNORE ")));
        ASSERT_GE(load, 0);
        ASSERT_GT(end, load);
        EXPECT_EQ(S(MariaDbClient(QStringLiteral("use qe_back; ") + text.mid(load, end + 6 - load))), "");
        EXPECT_EQ(Values("qe_back"), Values("tavlo_test"));
    }
}

// Regression: binary values went into the script as the text '0x4142', six characters.
TEST_P(MariaDbExport, InsertScriptReplaysBinaryValuesByteForByte)
{
    // The long blob is 4096 repeats of a four-byte pattern, 16,384 bytes, and is compared by md5
    // and length rather than hex.
    MariaDbClientRows(QStringLiteral(
        "drop table if exists qe_bin;"
        "create table qe_bin (id int, b binary(4), vb varbinary(16), bl blob, lb longblob);"
        "insert into qe_bin values (1, 0x41420027, 0x5C225C6E0D0A1A, 0x00FF80E282AC, unhex(repeat('00FF5C27', 4096))),"
        " (2, 0x00000000, '', '', ''), (3, null, null, null, null), (4, 'AB', 'x''y', 'Grüß', 'z');"
        "create table qe_back.qe_bin like qe_bin;"));
    const QString out = Out("bin.sql");
    Export(QStringLiteral("select * from qe_bin order by id :>> @outfile=%1 @insert @enum").arg(out));
    const QStringList lines = QString::fromUtf8(ReadFileBytes(out)).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    // Each binary value is written as an X'...' hex literal in upper case.
    EXPECT_TRUE(lines[0].contains(QLatin1String("VALUES (1,X'41420027',X'5C225C6E0D0A1A',X'00FF80E282AC',X'00FF")))
        << S(lines[0].left(200));
    for (const QString& line : lines)
        EXPECT_EQ(S(MariaDbClient(QStringLiteral("use qe_back; ") + line)), "") << S(line.left(200));
    const QString columns = QStringLiteral("select id, hex(b), hex(vb), hex(bl), md5(lb), length(lb), lb is null from "
                                           "%1.qe_bin order by id");
    const QStringList copied = MariaDbClientRows(columns.arg(QLatin1String("qe_back")));
    EXPECT_EQ(copied.size(), 4);
    EXPECT_EQ(copied, MariaDbClientRows(columns.arg(QLatin1String("tavlo_test"))));
}

// false runs the native driver and true the ODBC one; the names show in the test names.
INSTANTIATE_TEST_SUITE_P(Sources, MariaDbExport, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Odbc" : "Native"; });

// SQL Server through FreeTDS and the TDS test server: money, decimals and dates as the data holds
// them, whatever the regional settings say.
TEST_F(QueryExport, SqlServerMoneyAndDecimalsAreWrittenInvariant)
{
    // The TDS test server answers the scenario's one statement with the columns and rows given;
    // Start returns a problem text, empty when the server runs, and the test is skipped otherwise.
    TdsServer tds;
    const QString problem = tds.Start(QJsonDocument::fromJson(R"json({
      "databases": ["master"], "database": "master",
      "statements": [{"sql": "select id, price, rate, at, name from prices",
        "response": [{"columns": [{"name": "id", "type": "INT"}, {"name": "price", "type": "MONEY"},
                                  {"name": "rate", "type": "DECIMAL(10,3)"}, {"name": "at", "type": "DATETIME"},
                                  {"name": "name", "type": "NVARCHAR(20)"}],
                      "rows": [[1, "1234567.8900", "-0.125", "2024-02-29 13:45:01", "a,b \"c\""],
                               [2, null, null, null, null]]}]}]})json")
                                          .object());
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    OveltDM1->MainADOConnection->SetConnectionString(tds.ConnectionString(QStringLiteral("sa"), QStringLiteral("pw")));
    OveltDM1->MainADOConnection->Open();
    OveltDM1->ServerKind = skMSSQL7;
    const QString out = Out("prices.csv");
    // Values come out as the data holds them despite the fixture's decimal comma: the money keeps
    // its four places and a point.
    EXPECT_EQ(ExecuteADOQuery(QStringLiteral("select id, price, rate, at, name from prices :>> @outfile=%1").arg(out),
                              qtExportQuery),
              rcOther);
    const QList<QStringList> rows = CsvRows(out, QStringLiteral(","), QStringLiteral("\""));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{"1", "1234567.8900", "-0.125", "2024-02-29 13:45:01", "a,b \"c\""}));
    EXPECT_EQ(rows[1], (QStringList{"2", "", "", "", ""}));
    // The null row ends with a quoted empty text: the NVARCHAR null is written as "", and the
    // other nulls as nothing.
    EXPECT_TRUE(ReadFileBytes(out).endsWith("\n2,,,,\"\"\n"));
}

// Regression: SQL Server's INSERT scripts held binary values as the text '0x4142' and dates as
// "yyyy-mm-dd hh:mm:ss", which a login with a British or French language reads with day and month
// swapped. FreeTDS and the TDS test server, which cannot run the script: its literals are read
// by the reader above.
TEST_F(QueryExport, SqlServerInsertScriptWritesBinaryLiteralsAndDatesEveryLanguageReads)
{
    // Dates use day 01 and month 02, so a reading with day and month swapped would be another
    // date; the reader accepts only the forms every language reads alike.
    TdsServer tds;
    const QString problem = tds.Start(QJsonDocument::fromJson(R"json({
      "databases": ["master"], "database": "master",
      "statements": [{"sql": "select * from shots",
        "response": [{"columns": [{"name": "id", "type": "INT"}, {"name": "b", "type": "BINARY(4)"},
                                  {"name": "vb", "type": "VARBINARY(10)"}, {"name": "mb", "type": "VARBINARY(max)"},
                                  {"name": "at", "type": "DATETIME"}, {"name": "sd", "type": "SMALLDATETIME"},
                                  {"name": "d", "type": "DATE"}, {"name": "d2", "type": "DATETIME2(7)"},
                                  {"name": "t", "type": "TIME(3)"}, {"name": "name", "type": "NVARCHAR(20)"}],
                      "rows": [[1, "0x41420027", "0x5C27", "0x00FF80", "2024-02-01 13:45:01.123",
                                "2024-02-01 10:00", "2024-02-01", "2024-02-01 23:59:59.1234567", "23:59:59.123",
                                "O'Brien"],
                               [2, "0x00000000", "0x", "0x", "1753-01-01 00:00:00", "1900-01-01 00:00",
                                "1000-02-01", "9999-12-31 23:59:59.9999999", "00:00:00", ""],
                               [3, null, null, null, null, null, null, null, null, null]]}]}]})json")
                                          .object());
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    OveltDM1->MainADOConnection->SetConnectionString(tds.ConnectionString(QStringLiteral("sa"), QStringLiteral("pw")));
    OveltDM1->MainADOConnection->Open();
    OveltDM1->ServerKind = skMSSQL7;
    const QString out = Out("shots.sql");
    ExecuteADOQuery(QStringLiteral("select * from shots :>> @outfile=%1 @insert @enum").arg(out), qtExportQuery);
    const QJsonArray rows = SqlServerInsertValues(out);
    ASSERT_EQ(rows.size(), 3) << ReadFileBytes(out).toStdString();
    auto Json = [](const QJsonValue& v) {
        return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).toStdString();
    };
    auto binary = [](const char* hex) { return QJsonObject{{"binary", QLatin1String(hex)}}; };
    auto date = [](const char* text) { return QJsonValue(QLatin1String(text)); };
    // SMALLDATETIME comes back with seconds, "10:00:00"; TIME is no date and stays a plain string;
    // an empty binary is "0x" and reads as an empty hex value.
    const QList<QList<QJsonValue>> expected{
        {QJsonObject{{"number", "1"}}, binary("41420027"), binary("5c27"), binary("00ff80"),
         date("2024-02-01 13:45:01.123"), date("2024-02-01 10:00:00"), date("2024-02-01"),
         date("2024-02-01 23:59:59.1234567"), QJsonObject{{"string", "23:59:59.123"}},
         QJsonObject{{"string", "O'Brien"}, {"national", true}}},
        {QJsonObject{{"number", "2"}}, binary("00000000"), binary(""), binary(""), date("1753-01-01 00:00:00"),
         date("1900-01-01 00:00:00"), date("1000-02-01"), date("9999-12-31 23:59:59.9999999"),
         QJsonObject{{"string", "00:00:00"}}, QJsonObject{{"string", ""}, {"national", true}}},
        {QJsonObject{{"number", "3"}}, QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue(),
         QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue()},
    };
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QJsonArray values = rows[r].toArray();
        ASSERT_EQ(values.size(), expected[r].size()) << r;
        for (qsizetype c = 0; c < values.size(); ++c) {
            SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(r).arg(c).toStdString());
            const QJsonValue& want = expected[r][c];
            // A date is checked by the value the reader found in a language-independent form.
            const QJsonValue got = want.isString() ? values[c].toObject().value(QLatin1String("date")) : values[c];
            EXPECT_EQ(Json(got), Json(want)) << Json(values[c]);
        }
    }
}

// SQLite through its ODBC driver; the same rows as far as its types hold them.
class SqliteExport : public QueryExport {
protected:
    // Each test gets its own SQLite file through ConnectSQLite and the same four rows. SQLite
    // reads backslashes literally, so the single backslash of the C++ text stays one, and the
    // control characters come from char().
    void SetUp() override
    {
        QueryExport::SetUp();
        ConnectSQLite();
        TADOConnection* c = OveltDM1->MainADOConnection;
        c->Execute(QStringLiteral("create table qe_src (id integer primary key, name varchar(60), amount decimal(12,2),"
                                  " price double, born date, stamp timestamp, note text)"));
        c->Execute(QString::fromUtf8(
            "insert into qe_src values"
            " (1, 'O''Brien \"the\" \\ back', 1234.5, 0.1, '2024-02-29', '2024-02-29 13:45:01', 'line1' || char(10) ||"
            " 'line2' || char(13, 10) || 'end'),"
            " (2, 'Gr\xc3\xbc\xc3\x9f"
            "e \xe2\x82\xac', -0.05, 1e20, null, null, null),"
            " (3, null, null, null, '1999-12-31', '1999-12-31 23:59:59', 'comma, here;'),"
            " (4, 'tab' || char(9) || 'here', 0, -2.5, '2000-01-01', '2000-01-01 00:00:00', 'x\"y''z')"));
    }
};

TEST_F(SqliteExport, DelimitedFileReadsBackThroughCsv)
{
    const QString out = Out("rows.csv");
    EXPECT_EQ(
        ExecuteMainQuery(QStringLiteral("select * from qe_src order by id :>> @outfile=%1").arg(out), qtExportQuery),
        rcOther);
    const QList<QStringList> rows = CsvRows(out, QStringLiteral(","), QStringLiteral("\""));
    ASSERT_EQ(rows.size(), 4);
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        QStringList expected = kMySqlRows[r];
        // SQLite keeps the decimal as a number of its own: 1234.5, -0.05, 0.
        expected[2] = QStringList{"1234.5", "-0.05", "", "0"}[r];
        EXPECT_EQ(rows[r].mid(0, 7), expected);
    }
    EXPECT_EQ(Completed.size(), 1);
}

TEST_F(SqliteExport, InsertScriptRunsIntoAFreshDatabase)
{
    const QString out = Out("rows.sql");
    // The row delimiter "\n--end\n" separates the statements, so a line break inside a value does
    // not split them; without @enum there is no column list.
    ExecuteADOQuery(QStringLiteral("select * from qe_src order by id :>> @outfile=%1 @insert @r=\\n--end\\n").arg(out),
                    qtExportQuery);
    const QStringList statements =
        QString::fromUtf8(ReadFileBytes(out)).split(QStringLiteral("\n--end\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(statements.size(), 4);
    EXPECT_TRUE(statements[0].startsWith(QLatin1String("insert into qe_src VALUES (1,'O''Brien \"the\" \\ back',")));
    const QString fresh = Out("fresh.db");
    const QString create = QStringLiteral("create table qe_src (id integer primary key, name varchar(60), amount "
                                          "decimal(12,2), price double, born date, stamp timestamp, note text);");
    // A fresh database gets the table and then the statements joined by ";\n"; typeof(name) checks
    // that texts came back as texts and nulls as nulls.
    SqliteClientRows(fresh, create + statements.join(QStringLiteral(";\n")));
    const QString query = QStringLiteral("select id, hex(name), amount, price, born, stamp, hex(note), typeof(name) "
                                         "from qe_src order by id");
    const QStringList copied = SqliteClientRows(fresh, query);
    EXPECT_EQ(copied.size(), 4);
    EXPECT_EQ(copied, SqliteClientRows(QDir(FEnv.WorkDir()).filePath(QStringLiteral("runner test.db")), query));
}

// Regression: a blob went into the script as the text '0x4142', which SQLite kept as six
// characters of text.
TEST_F(SqliteExport, InsertScriptReplaysBlobsAsBlobs)
{
    // Besides a blob with mixed bytes, there are an empty blob, a null and 64 zero bytes from
    // zeroblob.
    TADOConnection* c = OveltDM1->MainADOConnection;
    const QString create = QStringLiteral("create table qe_bin (id integer primary key, b blob)");
    c->Execute(create);
    c->Execute(QStringLiteral("insert into qe_bin values (1, X'414200275C0A0DFF80'), (2, X''), (3, null),"
                              " (4, zeroblob(64))"));
    const QString out = Out("bin.sql");
    ExecuteMainQuery(QStringLiteral("select * from qe_bin order by id :>> @outfile=%1 @insert").arg(out),
                     qtExportQuery);
    const QStringList lines = QString::fromUtf8(ReadFileBytes(out)).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(S(lines[0]), "insert into qe_bin VALUES (1,X'414200275C0A0DFF80')");
    const QString fresh = Out("fresh.db");
    SqliteClientRows(fresh, create + QLatin1Char(';') + lines.join(QStringLiteral(";\n")));
    const QString query = QStringLiteral("select id, hex(b), typeof(b), length(b) from qe_bin order by id");
    const QStringList copied = SqliteClientRows(fresh, query);
    EXPECT_EQ(copied.size(), 4);
    EXPECT_EQ(copied, SqliteClientRows(QDir(FEnv.WorkDir()).filePath(QStringLiteral("runner test.db")), query));
}

// Columns of no declared type, and a strict table's ANY, hold values of every kind side by side:
// the script writes each in its own, so that sqlite3 reloads the same values of the same kinds.
TEST_F(SqliteExport, InsertScriptWritesEachValueOfAColumnOfSeveralKindsInItsOwn)
{
    // Each kind stands beside its text look-alike: 42 and '42', 3.0 and '3.0', a blob and the text
    // of a blob literal, an empty text and null, plus a large integer, and 9e999, which overflows
    // a double. quote() shows both kind and exact value.
    TADOConnection* c = OveltDM1->MainADOConnection;
    for (const QString& create :
         {QStringLiteral("create table qe_kinds (id integer primary key, v, w)"),
          QStringLiteral("create table qe_kinds (id integer primary key, v any, w any) strict")}) {
        SCOPED_TRACE(create.toStdString());
        c->Execute(QStringLiteral("drop table if exists qe_kinds"));
        c->Execute(create);
        c->Execute(
            QStringLiteral("insert into qe_kinds (v, w) values (42, 1), ('42', 2), (3.0, 3), ('3.0', 4.5),"
                           " (x'00ff', 9007199254740993), ('X''00FF''', -7), (9007199254740993, 0.1),"
                           " ('', null), (null, 1e300), (-0.5, -2), ('it''s', 2.5), (1e300, 3), (9e999, -9e999)"));
        const QString out = Out("kinds.sql");
        // Both files are removed each pass: without @overwrite an existing file is refused, and
        // the second create would meet the table of the first.
        QFile::remove(out);
        ExecuteMainQuery(QStringLiteral("select * from qe_kinds order by id :>> @outfile=%1 @insert").arg(out),
                         qtExportQuery);
        const QStringList lines = QString::fromUtf8(ReadFileBytes(out)).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 13);
        const QString fresh = Out("kinds.db");
        QFile::remove(fresh);
        SqliteClientRows(fresh, create + QLatin1Char(';') + lines.join(QStringLiteral(";\n")));
        const QString query = QStringLiteral("select id, typeof(v), quote(v), typeof(w), quote(w) from qe_kinds "
                                             "order by id");
        const QStringList copied = SqliteClientRows(fresh, query);
        EXPECT_EQ(copied.size(), 13);
        EXPECT_EQ(copied, SqliteClientRows(QDir(FEnv.WorkDir()).filePath(QStringLiteral("runner test.db")), query));
    }
}

// The query fails before anything is written: the old file stays, the completed event does not
// fire, and no temporary file is left beside it. A query that runs then replaces the file; the ids
// are unquoted and each ends with LF.
TEST_F(SqliteExport, FailingQueryWithOverwriteKeepsTheOldFile)
{
    const QString out = FEnv.WriteFile(QStringLiteral("old.csv"), "old rows\n");
    try {
        ExecuteMainQuery(QStringLiteral("select * from no_such_table :>> @outfile=%1 @overwrite").arg(out),
                         qtExportQuery);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("Error executing export query."))) << S(e.Message());
    }
    EXPECT_EQ(ReadFileBytes(out), "old rows\n");
    EXPECT_TRUE(Completed.isEmpty());
    // Nothing is left beside it either.
    EXPECT_EQ(QDir(FEnv.WorkDir()).entryList({QStringLiteral("old.csv*")}, QDir::Files), QStringList{"old.csv"});

    // With overwrite and a query that runs, the rows replace the file.
    ExecuteMainQuery(QStringLiteral("select id from qe_src where id < 3 :>> @outfile=%1 @overwrite").arg(out),
                     qtExportQuery);
    EXPECT_EQ(ReadFileBytes(out), "1\n2\n");
}

// Regression: a failed write was committed as far as it got, and named no cause ("Unknown
// error"); the old file must stay and the message say why.
TEST_F(SqliteExport, AFailedWriteNamesItsCauseAndKeepsTheOldFile)
{
    // A write fails in two ways here: under a process file size limit of 4096 bytes, and in a
    // folder set up by SpoiledFolder. The 300,000-character comment alone is far above 4096 bytes,
    // and the three-way cross join of four rows gives 64 rows. If the folder cannot be spoiled
    // here, that case is skipped with a note.
    SpoiledFolder full(SpoiledFolder::Full);
    const QString inFull = QDir(full.Path()).filePath(QStringLiteral("old.csv"));
    const QString limited = FEnv.WriteFile(QStringLiteral("limited.csv"), "old rows\n");
    {
        QFile old(inFull);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old rows\n");
    }
    const bool spoiled = full.Spoil();
    const struct {
        QString File;
        QString Cause;
        bool Limit;
    } cases[] = {
        {limited, QString::fromLocal8Bit(std::strerror(EFBIG)), true},
        {inFull, full.Cause(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(S(c.File));
        if (!c.Limit && !spoiled) {
            std::printf("note: %s\n", qPrintable(full.Problem()));
            continue;
        }
        QString message;
        auto run = [&] {
            try {
                ExecuteMainQuery(QStringLiteral("select * from qe_src, qe_src b, qe_src c :>> @outfile=%1 @overwrite "
                                                "@comment=%2")
                                     .arg(c.File, QString(300000, QLatin1Char('x'))),
                                 qtExportQuery);
            } catch (const Exception& e) {
                message = e.Message();
            }
        };
        if (c.Limit)
            WithFileSizeLimit(4096, run);
        else
            run();
        // The message ends with the system's text for the cause, the one for EFBIG under the
        // limit.
        EXPECT_TRUE(message.endsWith(c.Cause)) << S(message);
        EXPECT_EQ(ReadFileBytes(c.File), "old rows\n");
        EXPECT_TRUE(Completed.isEmpty());
        // Only the file itself is left, with no partial or temporary one.
        EXPECT_EQ(QDir(QFileInfo(c.File).path()).entryList({QStringLiteral("*.csv*")}, QDir::Files),
                  QStringList{QFileInfo(c.File).fileName()});
    }
}

// The exact message is checked, and no row hook fired, so the refusal comes before any row is
// recorded.
TEST_F(SqliteExport, ExistingFileWithoutOverwriteIsReportedAndUntouched)
{
    const QString out = FEnv.WriteFile(QStringLiteral("keep.csv"), "keep\n");
    try {
        ExecuteMainQuery(QStringLiteral("select * from qe_src :>> @outfile=%1").arg(out), qtExportQuery);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(S(e.Message()),
                  S(QStringLiteral("The file %1 exists and @overwrite was not given: nothing was written.").arg(out)));
    }
    EXPECT_EQ(ReadFileBytes(out), "keep\n");
    EXPECT_TRUE(Rows.isEmpty());
    EXPECT_TRUE(Completed.isEmpty());
}

// "select 1" names no table for the INSERT statements, so the export throws and creates no file.
TEST_F(SqliteExport, InsertScriptWithoutTableNameIsRefused)
{
    const QString out = Out("none.sql");
    EXPECT_THROW(ExecuteMainQuery(QStringLiteral("select 1 :>> @outfile=%1 @insert").arg(out), qtExportQuery),
                 Exception);
    EXPECT_FALSE(QFile::exists(out));
}

// Row 3 has a null name, a null price and a date: the enclosure wraps every value, the text and
// the date are also quoted, and the price is only enclosed; with @q every value is quoted around
// its enclosure.
TEST_F(SqliteExport, EnclosureAndNullDatesFollowTheirOptions)
{
    const struct {
        const char* Options;
        const char* Row3;
    } cases[] = {
        {"@e=[]", "[3],\"[]\",[],\"[1999-12-31]\""},
        {"@e=*", "*3*,\"**\",**,\"*1999-12-31*\""},
        {"@q @enclose=[]", "\"[3]\",\"[]\",\"[]\",\"[1999-12-31]\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        // Rows is cleared each pass because the hook adds to it across every export in one test.
        Rows.clear();
        ExecuteMainQuery(QStringLiteral("select id, name, price, born from qe_src where id = 3 :>> "
                                        "@outfile=%1 @overwrite %2")
                             .arg(Out("enc.txt"), QString::fromLatin1(c.Options)),
                         qtExportQuery);
        ASSERT_EQ(Rows.size(), 1);
        EXPECT_EQ(S(Rows[0]), c.Row3);
    }
    // A null date at the end of the row stays empty unless quoted.
    const QString out = Out("dates.txt");
    ExecuteMainQuery(QStringLiteral("select id, born from qe_src where id = 2 :>> @outfile=%1").arg(out),
                     qtExportQuery);
    EXPECT_EQ(ReadFileBytes(out), "2,\n");
    // This export overwrites the first, and the null date at the end becomes a quoted empty value
    // before the LF.
    ExecuteMainQuery(QStringLiteral("select id, born from qe_src where id = 2 :>> @outfile=%1 @overwrite "
                                    "@quote null dates")
                         .arg(out),
                     qtExportQuery);
    EXPECT_EQ(ReadFileBytes(out), "2,\"\"\n");
}

} // namespace
