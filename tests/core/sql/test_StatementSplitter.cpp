/*
 * Tests TQueryParserComp, the statement splitter, as SetUpQueryParser configures it for each
 * connection kind, together with HoldsOnlyComments and StripBlockComments, which read the same
 * text under the same lexical rules. Text goes in through SetTextToParse, then First and Next walk
 * it until Eof. Each finished statement reaches the OnStatementDelimiter handler, which
 * MainWindowParser collects into a list. Parameterised tables cover the shared rules and the
 * per-server ones. Single tests check the setters, defaults, tokens and errors, and a seeded
 * random run checks that no character is lost.
 */
#include "core/sql/StatementSplitter.h"

#include "core/session/ServerKind.h"
#include "core/sql/StatementText.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The splitter as the main window sets it up for a connection of the kind.
class MainWindowParser {
public:
    // Configures the kind's rules before hooking the handler; the handler appends each delivered
    // statement in order.
    explicit MainWindowParser(TServerKind kind = skStandard)
    {
        SetUpQueryParser(FParser, kind);
        // The lambda captures this, so a MainWindowParser must not be copied or moved while the
        // handler can still fire.
        FParser.OnStatementDelimiter = [this](TQueryParserComp*, QString s) { FStatements << s; };
    }

    // Runs one whole split and returns every statement it delivered, in order.
    QStringList Split(const QString& text)
    {
        // Clears what an earlier call collected, so each call returns only this text's statements.
        FStatements.clear();
        // SetTextToParse must come before First, since First and Next raise on a parser without
        // text.
        FParser.SetTextToParse(text);
        FParser.First();
        // Next runs until Eof so the last statement, which has no delimiter behind it, is
        // delivered too.
        while (!FParser.Eof())
            FParser.Next();
        return FStatements;
    }

    // Public so tests can change options, replace the handler or read the list directly.
    TQueryParserComp FParser;
    QStringList FStatements;
};

struct SplitCase {
    const char* name;
    const char* text;
    // Every delivered piece in order, including the empty one that follows a delimiter at the
    // text's end.
    std::vector<const char*> statements;
};

// Lets gtest name a failing case by its name instead of printing the struct's raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, DeliversStatements)
{
    // Uses the default kind, skStandard, with no DBMS name.
    MainWindowParser p;
    QStringList expected;
    for (const char* s : GetParam().statements)
        expected << QString::fromUtf8(s);
    EXPECT_EQ(p.Split(QString::fromUtf8(GetParam().text)), expected);
}

// Rules shared by all kinds: a ";" or a line holding only GO (any case, blanks around) ends a
// statement and stays in it. Statements are trimmed, and a text that ends in a delimiter yields a
// final empty statement. Quotes and comments hide delimiters, and an unclosed string or comment
// runs to the text's end. For example "select 1;select 2;;x" gives "select 1;", "select 2;", ";"
// and "x".
INSTANTIATE_TEST_SUITE_P(
    Splitter, SplitTest,
    ::testing::Values(
        SplitCase{"semicolon_then_line", "select 1;\r\nselect 2", {"select 1;", "select 2"}},
        SplitCase{"semicolon_in_string", "select 'a;b' from t; select 2", {"select 'a;b' from t;", "select 2"}},
        SplitCase{"go_line_stays_in_statement", "select 1\r\nGO\r\nselect 2", {"select 1\r\nGO", "select 2"}},
        SplitCase{"go_any_case", "a\ngo\nb\nGo\nc", {"a\ngo", "b\nGo", "c"}},
        SplitCase{"go_with_blanks_around", "a\n  \tGO  \r\nb", {"a\n  \tGO", "b"}},
        SplitCase{"go_first_line", "GO\nselect 1", {"GO", "select 1"}},
        SplitCase{"go_inside_words_does_not_cut", "select ago, gone, GO1 from t", {"select ago, gone, GO1 from t"}},
        SplitCase{"go_beside_other_words_does_not_cut", "a go b\nselect 1 go", {"a go b\nselect 1 go"}},
        SplitCase{"doubled_quote_stays_in_string", "select 'it''s;' ; x", {"select 'it''s;' ;", "x"}},
        SplitCase{"double_quoted_string", "select \"a;b\", 'c\";' ; x", {"select \"a;b\", 'c\";' ;", "x"}},
        SplitCase{"semicolon_in_line_comment", "select 1 -- a;b\r\nselect 2", {"select 1 -- a;b\r\nselect 2"}},
        SplitCase{"semicolon_in_block_comment", "select /* ; \n GO \n */ 1; x", {"select /* ; \n GO \n */ 1;", "x"}},
        SplitCase{"ends_with_delimiter_gives_empty_statement", "select 1;", {"select 1;", ""}},
        SplitCase{"no_delimiter_whole_text", "  select *\r\n from t  ", {"select *\r\n from t"}},
        SplitCase{"unclosed_string_runs_to_end", "select 'abc; x\nGO\ny", {"select 'abc; x\nGO\ny"}},
        SplitCase{"unclosed_block_comment_runs_to_end", "select 1 /* ; ", {"select 1 /* ;"}},
        SplitCase{"special_characters_do_not_cut", "x:=(t.a);y", {"x:=(t.a);", "y"}},
        // The export directive writes its semicolons "\\;".
        SplitCase{"escaped_semicolon_does_not_cut",
                  "select 1 :>> @f=\\; @r=x\\;y;select 2",
                  {"select 1 :>> @f=\\; @r=x\\;y;", "select 2"}},
        SplitCase{
            "non_ascii_text", "select 'Grüße; ÿ' as \"名\"; select 2", {"select 'Grüße; ÿ' as \"名\";", "select 2"}},
        // Regression: the scan skipped the characters behind a delimiter.
        SplitCase{"text_directly_behind_semicolon_kept", "select 1;select 2;;x", {"select 1;", "select 2;", ";", "x"}},
        SplitCase{"text_directly_behind_go_line_kept", "a\nGO\nb", {"a\nGO", "b"}},
        // Regression: a string ended at its line's end, so a ";" in its second line cut it.
        SplitCase{"string_spans_lines",
                  "insert into t values ('line1\r\nline2; z'); x",
                  {"insert into t values ('line1\r\nline2; z');", "x"}},
        // Regression: a comment whose text equalled a delimiter ended the statement.
        SplitCase{"comment_text_equal_to_delimiter_does_not_cut",
                  "select 1 --;\r\nselect 2 --GO\n/*GO*/ 3",
                  {"select 1 --;\r\nselect 2 --GO\n/*GO*/ 3"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The rules that follow the server behind the connection.
struct KindSplitCase {
    const char* name;
    TServerKind kind;
    // The DBMS name passed along with skStandard; empty for the native kinds.
    const char* dbms;
    const char* text;
    std::vector<const char*> statements;
};

void PrintTo(const KindSplitCase& c, std::ostream* os)
{
    *os << c.name;
}

class KindSplitTest : public ::testing::TestWithParam<KindSplitCase> {};

TEST_P(KindSplitTest, DeliversStatements)
{
    const KindSplitCase& c = GetParam();
    MainWindowParser p;
    // Configures the parser again with the DBMS name, replacing the constructor's skStandard
    // rules.
    SetUpQueryParser(p.FParser, c.kind, QString::fromLatin1(c.dbms));
    QStringList expected;
    for (const char* s : c.statements)
        expected << QString::fromUtf8(s);
    EXPECT_EQ(p.Split(QString::fromUtf8(c.text)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Splitter, KindSplitTest,
    ::testing::Values(
        KindSplitCase{"mysql_backslash_escapes_the_quote",
                      skMySQL,
                      "",
                      "insert into t values ('don\\'t; stop'); x",
                      {"insert into t values ('don\\'t; stop');", "x"}},
        KindSplitCase{"mysql_escaped_backslash_ends_before_the_quote",
                      skMySQL,
                      "",
                      "select 'a\\\\'; x",
                      {"select 'a\\\\';", "x"}},
        KindSplitCase{
            "mysql_over_odbc_escapes_too", skStandard, "MYSQL", "select \"a\\\";b\"; x", {"select \"a\\\";b\";", "x"}},
        KindSplitCase{"backslash_is_plain_on_sql_server", skMSSQL7, "", "select 'C:\\'; x", {"select 'C:\\';", "x"}},
        KindSplitCase{
            "backslash_is_plain_on_other_odbc", skStandard, "SQLITE", "select 'C:\\'; x", {"select 'C:\\';", "x"}},
        KindSplitCase{"mysql_hash_comment_hides_quote_and_delimiter",
                      skMySQL,
                      "",
                      "select 1; # it's a note; really\nselect 2",
                      {"select 1;", "# it's a note; really\nselect 2"}},
        KindSplitCase{"hash_is_plain_on_access", skAccess, "", "select #2026-12-16#; x", {"select #2026-12-16#;", "x"}},
        KindSplitCase{"mysql_backtick_names",
                      skMySQL,
                      "",
                      "select `a;b`, `it's` from t; x",
                      {"select `a;b`, `it's` from t;", "x"}},
        // The server reads a backslash in a name as itself, and "--" as a comment only before white space.
        KindSplitCase{"mysql_backslash_is_plain_in_backticks",
                      skMySQL,
                      "",
                      "select `a\\` from t; select `b\\``c`; select 2",
                      {"select `a\\` from t;", "select `b\\``c`;", "select 2"}},
        KindSplitCase{"mysql_dashes_before_a_digit_are_minus_signs",
                      skMySQL,
                      "",
                      "select 1--1; select 2--x;select 3",
                      {"select 1--1;", "select 2--x;", "select 3"}},
        KindSplitCase{"mysql_dashes_before_white_space_open_a_comment",
                      skMySQL,
                      "",
                      "select 1 --\t;a\nselect 2 -- ;b\r\nselect 3 --\n;x --",
                      {"select 1 --\t;a\nselect 2 -- ;b\r\nselect 3 --\n;", "x --"}},
        KindSplitCase{"mysql_over_odbc_dashes_too", skStandard, "MYSQL", "select 1--1; x", {"select 1--1;", "x"}},
        // MySQL runs "/*!" and "/*M!" comments as statement text, as its own client reads them: a
        // literal in them is a literal, and a ";" outside it ends the statement. A hint "/*+" is
        // a comment to the client.
        KindSplitCase{"mysql_executable_comments_are_statement_text",
                      skMySQL,
                      "",
                      "/*!40101 SET NAMES utf8mb4 */;\n/*!50001 VIEW v AS select '*/;' AS x */;\n"
                      "/*M!100000 select 1; */ select /*+ hint; */ 2",
                      {"/*!40101 SET NAMES utf8mb4 */;", "/*!50001 VIEW v AS select '*/;' AS x */;",
                       "/*M!100000 select 1;", "*/ select /*+ hint; */ 2"}},
        KindSplitCase{"mysql_over_odbc_executable_comments_too",
                      skStandard,
                      "MYSQL",
                      "/*!50001 select '*/;' */; x",
                      {"/*!50001 select '*/;' */;", "x"}},
        KindSplitCase{"executable_marks_open_comments_elsewhere",
                      skMSSQL7,
                      "",
                      "select 1 /*! a; */ /*+ b; */; x",
                      {"select 1 /*! a; */ /*+ b; */;", "x"}},
        KindSplitCase{
            "dashes_always_comment_on_sql_server", skMSSQL7, "", "select 1--1; select 2", {"select 1--1; select 2"}},
        KindSplitCase{"sql_server_bracketed_names",
                      skMSSQL7,
                      "",
                      "select [a;b], [O'Brien], [x]];y] from t; x",
                      {"select [a;b], [O'Brien], [x]];y] from t;", "x"}},
        KindSplitCase{"access_bracketed_names_across_a_go_line",
                      skAccess,
                      "",
                      "select [Customer's\nGO\nOrders].[Id] from t\r\nGO\r\nselect 2",
                      {"select [Customer's\nGO\nOrders].[Id] from t\r\nGO", "select 2"}},
        KindSplitCase{"sql_server_over_odbc_brackets", skStandard, "MSSQL", "select [a;b]; x", {"select [a;b];", "x"}},
        KindSplitCase{
            "brackets_are_plain_on_other_odbc", skStandard, "POSTGRESQL", "select [a;b]", {"select [a;", "b]"}},
        // Regression: SQL Server and PostgreSQL nest block comments, so a ";" or a "GO" line
        // behind the inner "*/" is still inside the comment, and so is what stands behind it.
        KindSplitCase{"sql_server_nests_block_comments_across_go_lines",
                      skMSSQL7,
                      "",
                      "/* outer\n/* inner */\nGO\ndrop table t\nGO\n*/\nselect 1\nGO\nselect 2",
                      {"/* outer\n/* inner */\nGO\ndrop table t\nGO\n*/\nselect 1\nGO", "select 2"}},
        KindSplitCase{"postgresql_nests_block_comments",
                      skStandard,
                      "POSTGRESQL",
                      "/* outer /* inner */ ; drop table t; */ select 1; /*/ x */ y; z",
                      {"/* outer /* inner */ ; drop table t; */ select 1;", "/*/ x */ y;", "z"}},
        KindSplitCase{"mysql_does_not_nest_block_comments",
                      skMySQL,
                      "",
                      "/* outer /* inner */ select 1; x */",
                      {"/* outer /* inner */ select 1;", "x */"}},
        // Regression: PostgreSQL's E'...' strings take backslash escapes, in either case of the E,
        // and so does their continuation on a later line; a plain or U&'...' string does not.
        KindSplitCase{"postgresql_escape_strings",
                      skStandard,
                      "POSTGRESQL",
                      "insert into t values (E'it\\'s; x'); insert into t values (e'\\\\'); "
                      "select E'a'\n  -- c\n 'b\\';'; select 'C:\\', U&'d\\0061t\\'; select namE'x\\'; z",
                      {"insert into t values (E'it\\'s; x');", "insert into t values (e'\\\\');",
                       "select E'a'\n  -- c\n 'b\\';';", "select 'C:\\', U&'d\\0061t\\';", "select namE'x\\';", "z"}},
        KindSplitCase{"postgresql_dollar_quotes",
                      skStandard,
                      "POSTGRESQL",
                      "create function f() returns int as $body$ begin; return 1; end $body$ language plpgsql;\n"
                      "select $$it's;$$, $a$ $$; $a$, a$b$, $1; select 'x'",
                      {"create function f() returns int as $body$ begin; return 1; end $body$ language plpgsql;",
                       "select $$it's;$$, $a$ $$; $a$, a$b$, $1;", "select 'x'"}},
        KindSplitCase{"dollars_are_plain_elsewhere", skStandard, "SQLITE", "select $$;$$", {"select $$;", "$$"}},
        // Regression: SQLite reads [name] to its first "]" and back-ticked names.
        KindSplitCase{
            "sqlite_brackets_and_backticks",
            skStandard,
            "SQLITE",
            "select 1 as [/*]; insert into t values (1); select 2 as [*/]; select `a;b`, [c]]; x",
            {"select 1 as [/*];", "insert into t values (1);", "select 2 as [*/];", "select `a;b`, [c]];", "x"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A piece that holds only comments, as the server of the connection reads them, is no statement.
TEST(HoldsOnlyComments, AsTheServerReadsComments)
{
    struct Case {
        const char* piece;
        // The answer under MySQL's rules, reached both natively and as MYSQL over ODBC.
        bool mysqlSays;
        // The answer for SQL Server, Access and skStandard without a DBMS name.
        bool othersSay;
    };
    const Case cases[] = {
        {"", true, true},
        {" \r\n\t", true, true},
        {"-- tail comment", true, true},
        {"/* a; 'b' */\n-- c\n/* d */", true, true},
        {"# hash", true, false},
        {"-- a\n# b\n/* c */", true, false},
        {"--x", false, true}, // MySQL's "--" needs white space behind it
        {"--\tx\n--", true, true},
        {"/*!40101 SET NAMES utf8mb4 */", false, true},
        {"-- a\n/*M!100000 x */", false, true},
        {"/*+ hint; it's */", true, true},
        {"/*! x */ -- a", false, true},
        {"/* unclosed", false, false}, // the server says what is wrong with it
        {"/* a */ select 1", false, false},
        {"-- a\nx", false, false},
        {"// not a comment to any server", false, false},
    };
    for (const Case& c : cases) {
        const QString piece = QString::fromUtf8(c.piece);
        EXPECT_EQ(HoldsOnlyComments(piece, LexicalRulesOf(skMySQL)), c.mysqlSays) << c.piece;
        // Both ways to MySQL must agree, since the rules follow the server and not the driver
        // kind.
        EXPECT_EQ(HoldsOnlyComments(piece, LexicalRulesOf(skStandard, QStringLiteral("MYSQL"))), c.mysqlSays)
            << c.piece;
        // skStandard without a DBMS name takes none of MySQL's rules, so "# hash" is no comment
        // there and "--x" is one.
        for (TServerKind kind : {skMSSQL7, skAccess, skStandard})
            EXPECT_EQ(HoldsOnlyComments(piece, LexicalRulesOf(kind)), c.othersSay) << c.piece << " on " << int(kind);
    }
}

// The splitter, the clean-up and the comment-only test read one text alike, with the rules of the
// server: a backslash escapes only in MySQL's literals, and MariaDB reads an executable comment for
// a later version as a comment, whose quotes do not open a literal unless they close in it.
TEST(Splitter, CleanUpAndCommentTestReadTheTextAsTheServerDoes)
{
    // Passed to LexicalRulesOf as the server's version string, which the rules use to decide
    // whether an executable comment runs or stays a comment.
    const QString mariaDb = QStringLiteral("10.11.6-MariaDB-0+deb12u1");
    const struct {
        const char* name;
        // Built once per case; the same rules feed the splitter, the comment-only test and the
        // stripping, so all three must read the text alike.
        TLexicalRules rules;
        const char* text;
        std::vector<const char*> stripped; // each statement after StripBlockComments
    } cases[] = {
        {"sqlite",
         LexicalRulesOf(skStandard, QStringLiteral("SQLITE")),
         "update t set a = 'D:\\backup\\', b = 'see /* here */ and more'; /* c */ select 'x\\' /* d */",
         {"update t set a = 'D:\\backup\\', b = 'see /* here */ and more'", " select 'x\\' "}},
        {"postgresql",
         LexicalRulesOf(skStandard, QStringLiteral("POSTGRESQL")),
         "select 'C:\\' /* a */, \"n\\\" /* b */; x",
         {"select 'C:\\' , \"n\\\" ", "x"}},
        {"sql_server",
         LexicalRulesOf(skMSSQL7),
         "select 'C:\\', [a\\] /* x */, '/* y */'",
         {"select 'C:\\', [a\\] , '/* y */'"}},
        {"access", LexicalRulesOf(skAccess), "select 'D:\\' /* x */ & '/* y */'", {"select 'D:\\'  & '/* y */'"}},
        {"mysql_escapes",
         LexicalRulesOf(skMySQL),
         "select 'it\\'s /* no */' /* x */; select 'a\\\\' /* z */",
         {"select 'it\\'s /* no */' ", "select 'a\\\\' "}},
        {"mariadb_later_version_comment",
         LexicalRulesOf(skMySQL, QString(), mariaDb),
         "select 1 /*!99999 it's */ as a; select 2 /*M!999999 it's */ /* x */; select /*!100000 'it''s' */ 3",
         {"select 1 /*!99999 it's */ as a", "select 2 /*M!999999 it's */ ", "select /*!100000 'it''s' */ 3"}},
        {"mariadb_later_version_comment_over_odbc",
         LexicalRulesOf(skStandard, QStringLiteral("MYSQL"), QStringLiteral("10.11.000006")),
         "select 1 /*!50700 it's */ as a; select 2",
         {"select 1 /*!50700 it's */ as a", "select 2"}},
        {"mariadb_later_version_comment_keeps_a_closed_literal",
         LexicalRulesOf(skMySQL, QString(), mariaDb),
         "select 1 /*!99999 ';' */ as a; select 2",
         {"select 1 /*!99999 ';' */ as a", "select 2"}},
        {"mariadb_hint_banner",
         LexicalRulesOf(skMySQL, QString(), mariaDb),
         "/*+ it's a banner; */ select 1; select 2",
         {"/*+ it's a banner; */ select 1", "select 2"}},
        // PostgreSQL and SQL Server nest block comments; a piece of nested comments alone is none.
        {"postgresql_nested_comments",
         LexicalRulesOf(skStandard, QStringLiteral("POSTGRESQL")),
         "select 1 /* a /* b */ ; c */; select 2; /* only /* a */ ; comment */",
         {"select 1 ", "select 2"}},
        {"sql_server_nested_comments",
         LexicalRulesOf(skMSSQL7),
         "select 1 /* a /* b */ c */ /* d */\nGO\n/* e /* f */\nGO\n*/",
         {"select 1  \nGO"}},
        {"postgresql_escape_strings_and_dollar_quotes",
         LexicalRulesOf(skStandard, QStringLiteral("POSTGRESQL")),
         "select E'it\\'s /* no */' /* x */; select $q$ /* no */ $q$ /* y */",
         {"select E'it\\'s /* no */' ", "select $q$ /* no */ $q$ "}},
        {"sqlite_brackets_and_backticks",
         LexicalRulesOf(skStandard, QStringLiteral("SQLITE")),
         "select 1 as [/*]; select 2 as [*/] /* x */, `/*` /* y */",
         {"select 1 as [/*]", "select 2 as [*/] , `/*` "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQueryParserComp parser;
        // This overload takes ready-made rules rather than a kind, so the splitter uses exactly
        // the rules that the other two calls get.
        SetUpQueryParser(parser, c.rules);
        QStringList stripped;
        parser.OnStatementDelimiter = [&](TQueryParserComp*, QString statement) {
            if (statement.isEmpty() || HoldsOnlyComments(statement, c.rules))
                return;
            StripBlockComments(statement, c.rules, c.rules.ExecutableComments);
            stripped << statement;
        };
        parser.SetTextToParse(QString::fromUtf8(c.text));
        parser.First();
        while (!parser.Eof())
            parser.Next();
        // Built outside the handler so the comparison covers missing and extra pieces alike.
        QStringList expected;
        for (const char* e : c.stripped)
            expected << QString::fromUtf8(e);
        EXPECT_EQ(stripped, expected);
    }
}

TEST(Splitter, SetUpForAnotherKindDropsTheRulesOfTheLast)
{
    // Configured for MySQL first, so any MySQL rule that survives the second setup would show.
    MainWindowParser p(skMySQL);
    // Setting up for SQL Server clears backslash escapes, hash comments and the back-tick quote.
    // The back-ticked "a;b" is then cut at its ";", "C:\" ends its literal, and "#" is plain text.
    SetUpQueryParser(p.FParser, skMSSQL7);
    EXPECT_FALSE(p.FParser.BackslashEscapes());
    EXPECT_FALSE(p.FParser.HashComments());
    EXPECT_EQ(p.FParser.StringDelimiters(), QStringLiteral("'\""));
    EXPECT_EQ(p.Split(QStringLiteral("select 'C:\\', `a;b` # x")), (QStringList{"select 'C:\\', `a;", "b` # x"}));
}

TEST(Splitter, EmptyTextKeepsPreviousText)
{
    MainWindowParser p;
    EXPECT_EQ(p.Split(QStringLiteral("a;b")), (QStringList{"a;", "b"}));
    p.FStatements.clear();
    // SetTextToParse with an empty string keeps the earlier text, so the second walk delivers "a;"
    // and "b" again.
    p.FParser.SetTextToParse(QString());
    p.FParser.First();
    while (!p.FParser.Eof())
        p.FParser.Next();
    EXPECT_EQ(p.FStatements, (QStringList{"a;", "b"}));
}

TEST(Splitter, WithoutTextFirstAndNextRaise)
{
    TQueryParserComp parser;
    // Member-function pointers put First and Next through the same check; both must raise with the
    // same message.
    for (auto call : {&TQueryParserComp::First, &TQueryParserComp::Next}) {
        try {
            (parser.*call)();
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("You must set the TextToParse property first."));
        }
    }
}

TEST(Splitter, IllegalDelimiterSettingsRaiseAndKeepOldValue)
{
    TQueryParserComp parser;
    // Valid starting values that every rejected setting below must leave in place.
    parser.SetStringDelimiters(QStringLiteral("'"));
    parser.SetSpecialCharacters(QStringLiteral("(."));
    struct Case {
        bool stringSetter;
        const char* value;
        const char* message;
    };
    // A string delimiter may not be part of a statement delimiter (";" or a letter of GO, in any
    // case), a separator or a special character. A special character may not be a string
    // delimiter, a separator or a letter of GO.
    const Case cases[] = {
        {true, "\";", "Illegal string delimiter."}, // part of the ";" delimiter
        {true, "o", "Illegal string delimiter."},   // part of "GO"
        {true, ",", "Illegal string delimiter."},   // a separator
        {true, ".", "Illegal string delimiter."},   // a special character
        {false, "'", "Illegal special character."}, {false, "\t", "Illegal special character."},
        {false, "g", "Illegal special character."},
    };
    for (const Case& c : cases) {
        try {
            if (c.stringSetter)
                parser.SetStringDelimiters(QString::fromUtf8(c.value));
            else
                parser.SetSpecialCharacters(QString::fromUtf8(c.value));
            // ADD_FAILURE rather than FAIL, so one accepted value does not skip the remaining
            // cases.
            ADD_FAILURE() << "accepted " << c.value;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message)) << c.value;
        }
    }
    // Each rejected setter call kept the previous value.
    EXPECT_EQ(parser.StringDelimiters(), QStringLiteral("'"));
    EXPECT_EQ(parser.SpecialCharacters(), QStringLiteral("(."));
}

TEST(Splitter, DefaultsAtCreation)
{
    TQueryParserComp parser;
    // A bare parser splits on GO and ";", knows no string delimiters or special characters, and
    // keeps quotes in string tokens.
    EXPECT_EQ(parser.StatementDelimiters(), (QStringList{"GO", ";"}));
    EXPECT_TRUE(parser.StringDelimiters().isEmpty());
    EXPECT_TRUE(parser.SpecialCharacters().isEmpty());
    EXPECT_FALSE(parser.RemoveStrDelimiter());
    EXPECT_TRUE(parser.CountFromStatement());
    EXPECT_FALSE(parser.IsEOFStmtDelimiter());
}

TEST(Splitter, TokensAndTheirKinds)
{
    MainWindowParser p;
    // The handler is removed, so this walk reads tokens only and collects no statements.
    p.FParser.OnStatementDelimiter = nullptr;
    p.FParser.SetTextToParse(QStringLiteral("select N'x''y', t.a -- c\r\n/*b*/;"));
    std::vector<std::pair<QString, TParserTokenType>> tokens;
    // The first token comes from First and each later one from a Next, which is why the loop
    // records after every call.
    p.FParser.First();
    tokens.emplace_back(p.FParser.Token(), p.FParser.TokenType());
    while (!p.FParser.Eof()) {
        p.FParser.Next();
        tokens.emplace_back(p.FParser.Token(), p.FParser.TokenType());
    }
    // Each blank, comma, CR and LF is its own separator, and N'x''y' is one string token with its
    // doubled quote. "." is special under these rules, and a comment's mark and text are separate
    // tokens.
    const std::vector<std::pair<QString, TParserTokenType>> expected = {
        {"select", ptWord},    {" ", ptSeparator},  {"N'x''y'", ptString}, {",", ptSeparator},    {" ", ptSeparator},
        {"t", ptWord},         {".", ptSpecial},    {"a", ptWord},         {" ", ptSeparator},    {"--", ptCommentMark},
        {" c", ptComment},     {"\r", ptSeparator}, {"\n", ptSeparator},   {"/*", ptCommentMark}, {"b", ptComment},
        {"*/", ptCommentMark}, {";", ptDelimiter},
    };
    EXPECT_EQ(tokens, expected);
}

TEST(Splitter, RemoveStrDelimiterStripsQuotesFromTokenOnly)
{
    MainWindowParser p;
    // RemoveStrDelimiter strips the quotes from the token, yet the delivered statement keeps them.
    p.FParser.SetRemoveStrDelimiter(true);
    p.FParser.SetTextToParse(QStringLiteral("'ab'"));
    // A one-token text reaches its end at First, so its statement is delivered without any Next.
    p.FParser.First();
    EXPECT_EQ(p.FParser.TokenType(), ptString);
    EXPECT_EQ(p.FParser.Token(), QStringLiteral("ab"));
    EXPECT_EQ(p.FStatements, QStringList{QStringLiteral("'ab'")});
}

TEST(Splitter, WordCountRestartsAtEachStatement)
{
    MainWindowParser p;
    std::vector<int> counts;
    // Records WordCount at each delivery. After the last statement the count is back to 0, and
    // only the number of deliveries, two, is checked.
    p.FParser.OnStatementDelimiter = [&](TQueryParserComp* sender, QString) { counts.push_back(sender->WordCount()); };
    p.FParser.SetTextToParse(QStringLiteral("a b c; d e"));
    p.FParser.First();
    while (!p.FParser.Eof())
        p.FParser.Next();
    EXPECT_EQ(p.FParser.WordCount(), 0);
    EXPECT_EQ(counts.size(), 2u);
}

TEST(Splitter, WithoutHandlerNothingIsDelivered)
{
    TQueryParserComp parser;
    // Even with the end of text treated as a delimiter and no handler to receive statements, the
    // walk still reaches Eof.
    parser.SetIsEOFStmtDelimiter(true);
    parser.SetTextToParse(QStringLiteral("a;b;c"));
    parser.First();
    while (!parser.Eof())
        parser.Next();
    EXPECT_TRUE(parser.Eof());
}

TEST(Splitter, HandlerExceptionReachesCaller)
{
    MainWindowParser p;
    // The parser does not catch an exception thrown by the handler; it leaves through First or
    // Next.
    p.FParser.OnStatementDelimiter = [](TQueryParserComp*, QString) { throw Exception(QStringLiteral("stop")); };
    p.FParser.SetTextToParse(QStringLiteral("a; b"));
    EXPECT_THROW(
        {
            p.FParser.First();
            while (!p.FParser.Eof())
                p.FParser.Next();
        },
        Exception);
}

// Every character of a script reaches exactly one statement: only the blanks trimmed off the
// statements' ends may go missing.
TEST(Splitter, NoCharacterLostOnGeneratedScripts)
{
    // The pieces mix delimiters, quote and comment openers, escapes and brackets, so random joins
    // often leave strings or comments unclosed.
    const char* pieces[] = {"select", " ",  "\r\n", "GO", "\n",  ";",  "'",  "''", "\"", "--",
                            "/*",     "*/", "x",    ",",  "t.a", "go", "\t", "#",  "N'", "é",
                            ":=",     "(",  ")",    "-",  "/",   "*",  "\\", "`",  "[",  "]"};
    // A fixed seed rebuilds the same 3000 scripts on every run, so a failure can be repeated.
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(1, 60);
    // Drops blanks and control characters from both sides, since trimming statements may remove
    // them; everything else must match character for character and in order.
    auto squeeze = [](const QString& s) {
        QString r;
        for (QChar c : s)
            if (!IsBlankOrControl(c))
                r += c;
        return r;
    };
    for (int round = 0; round < 3000; ++round) {
        QString text;
        for (int i = length(rng); i > 0; --i)
            text += QString::fromUtf8(pieces[pick(rng)]);
        // Each script is split under the default, MySQL and SQL Server rules, whose quoting and
        // comment rules differ.
        for (TServerKind kind : {skStandard, skMySQL, skMSSQL7}) {
            MainWindowParser p(kind);
            const QStringList statements = p.Split(text);
            // ASSERT stops at the first mismatch and prints the kind and the script that caused
            // it.
            ASSERT_EQ(squeeze(statements.join(QString())), squeeze(text)) << int(kind) << " " << text.toStdString();
        }
    }
}

} // namespace
