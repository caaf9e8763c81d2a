#include "core/sql/StatementText.h"

#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "core/sql/LexicalScanner.h"
#include "core/sql/StatementScan_p.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TLexicalRules StandardRules()
{
    return LexicalRulesOf(skStandard);
}

// Loads the keyword lists from a keyword file written into a fresh working directory.
class Keywords : public ::testing::Test {
protected:
    void Load(const QByteArray& ini)
    {
        FOldCwd = QDir::currentPath();
        if (!ini.isNull())
            FEnv.WriteFile(QStringLiteral("tavlocq.ini"), ini);
        QDir::setCurrent(FEnv.WorkDir());
        InitOveltCommon();
    }
    void TearDown() override
    {
        DoneOveltCommon();
        if (!FOldCwd.isEmpty())
            QDir::setCurrent(FOldCwd);
    }

    TempEnvironment FEnv;
    QString FOldCwd;
};

const QByteArray kKeywords = "[Commands]\ninsert=\nuse=\nupdate\ncreate=\nset=\n[Queries]\nselect=\nshow=\n";

struct TypeCase {
    const char* statement;
    TQueryType type;
    TServerKind kind = skStandard; // whose rules read it
};

TEST_F(Keywords, ClassifiesStatements)
{
    Load(kKeywords);
    const TypeCase cases[] = {
        {"exit", qtVarnholtCommand},
        {"EXIT;", qtVarnholtCommand},
        {"  help  ", qtVarnholtCommand},
        {"exits", qtUnknown},
        {"http://example.org/x", qtVarnholtCommand},
        {"select * from t :>> @file=x.csv", qtExportQuery},
        {"insert into t select 1 :>> @x", qtExportQuery},
        // Only outside literals, names and comments is " :>>" the directive.
        {"update t set note = 'changed :>> here' where id = 2", qtCommand},
        {"update t set note = 1 -- was :>> x\nwhere id = 2", qtCommand},
        {"select [a :>> b] from t", qtQuery, skMSSQL},
        {"GenerateQueryHash: select 1", qtVarnholtCommand},
        {"USE pubs", qtChangingDatabase},
        {"Insert into t values (1)", qtCommand},
        {"update t set a = 1", qtCommand}, // a key without "=" counts too
        {"show tables", qtQuery},
        {"explain select 1", qtUnknown},
        {"/* note */ select 1", qtQuery},
        {"/* only a comment */", qtUnknown},
        {"select 1 /* unclosed", qtQuery},
        // Words are separated by any white space, not only by blanks.
        {"select\t*\tfrom\tt", qtQuery},
        {"select\r\n1", qtQuery},
        {"use\npubs", qtChangingDatabase},
        {"exit\tnow", qtUnknown},
        // Regression: a line comment in front made every statement qtUnknown ("-1 rows affected").
        {"-- c1; c2\nselect 2", qtQuery},
        {"-- a\r\n  -- b\n\tupdate t set a = 1", qtCommand},
        {"-- note\nuse pubs", qtChangingDatabase},
        {"# note\nshow tables", qtQuery, skMySQL},
        {"-- only a comment", qtUnknown},
        // SQL Server nests block comments: the first "*/" does not end the comment.
        {"/* a /* b */ select 1 */ update t set a = 1", qtCommand, skMSSQL7},
        {"/* a /* b */ select 1 */ update t set a = 1", qtQuery, skStandard},
        // Regression: a statement made only of executable comments is what they hold, as the
        // server runs it: a dump's views were unknown, and the object lists not refreshed.
        {"/*!50001 CREATE ALGORITHM=UNDEFINED */\n/*!50013 DEFINER=`u`@`h` SQL SECURITY DEFINER */\n"
         "/*!50001 VIEW `v` AS select 1 AS `a` */",
         qtCommand, skMySQL},
        {"/*!40101 SET NAMES utf8mb4 */", qtCommand, skMySQL},
        {"/*!50001 select 1 */", qtQuery, skMySQL},
        {"/*!50001 create view v as select 1 */", qtUnknown, skStandard},
    };
    for (const TypeCase& c : cases)
        EXPECT_EQ(GetQueryType(QString::fromUtf8(c.statement), LexicalRulesOf(c.kind)), c.type) << c.statement;
    // One for a later version than the server's is a comment to it.
    const QString later = QStringLiteral("/*!99999 select 1 */ /*M!999999 select 2 */ update t set a = 1");
    EXPECT_EQ(GetQueryType(later, LexicalRulesOf(skMySQL, QString(), QStringLiteral("10.11.6-MariaDB"))), qtCommand);
}

TEST_F(Keywords, FewerThanTwoQueryKeywordsKnowOnlySelect)
{
    Load("[Commands]\nuse=\n[Queries]\nshow=\n");
    EXPECT_EQ(QueryKeywords, QStringList{QStringLiteral("show")});
    EXPECT_EQ(GetQueryType(QStringLiteral("select * from t"), StandardRules()), qtQuery);
    EXPECT_EQ(GetQueryType(QStringLiteral("show tables"), StandardRules()), qtUnknown);
}

TEST_F(Keywords, MissingFileGivesEmptyLists)
{
    Load(QByteArray());
    EXPECT_TRUE(CommandKeywords.isEmpty());
    EXPECT_TRUE(QueryKeywords.isEmpty());
    EXPECT_EQ(GetQueryType(QStringLiteral("select 1"), StandardRules()), qtQuery);
    EXPECT_EQ(GetQueryType(QStringLiteral("use pubs"), StandardRules()), qtUnknown);
    EXPECT_EQ(GetQueryType(QStringLiteral("delete from t"), StandardRules()), qtUnknown);
}

TEST_F(Keywords, WorkingDirectoryFileIsUsedByFullPath)
{
    Load(kKeywords);
    EXPECT_EQ(KeywordIniFileName, QDir(FEnv.WorkDir()).filePath(QStringLiteral("tavlocq.ini")));
}

TEST_F(Keywords, ShippedKeywordFileFoundInSystemFolder)
{
    qputenv("TAVLO_SYSTEM_DIR", QFile::encodeName(BuildDataDir()));
    Load(QByteArray());
    EXPECT_EQ(KeywordIniFileName, QStringLiteral("tavlocq.ini"));
    for (const char* k : {"use", "insert", "update", "delete", "create", "drop", "alter"})
        EXPECT_TRUE(CommandKeywords.contains(QLatin1String(k))) << k;
    for (const char* k : {"select", "show", "describe", "explain"})
        EXPECT_TRUE(QueryKeywords.contains(QLatin1String(k))) << k;
    for (const QString& k : CommandKeywords + QueryKeywords)
        EXPECT_EQ(k, k.toLower()) << "keywords are compared with lower-cased words";
    EXPECT_EQ(GetQueryType(QStringLiteral("USE pubs"), StandardRules()), qtChangingDatabase);
    EXPECT_EQ(GetQueryType(QStringLiteral("exec sp_x"), StandardRules()), qtUnknown);
}

TEST_F(Keywords, ShutDownClearsModuleState)
{
    Load(kKeywords);
    CurrentDatabase = QStringLiteral("pubs");
    InstallDir = QStringLiteral("/x");
    DoneOveltCommon();
    EXPECT_TRUE(CommandKeywords.isEmpty());
    EXPECT_TRUE(KeywordIniFileName.isEmpty());
    EXPECT_TRUE(CurrentDatabase.isEmpty());
    EXPECT_TRUE(InstallDir.isEmpty());
    EXPECT_EQ(KeywordIniFile, nullptr);
}

struct StripCase {
    const char* in;
    const char* out;
};

TEST(ExportDirectiveAt, OnlyOutsideLiteralsNamesAndComments)
{
    // Each case read with the rules of a kind that has its quotes: MySQL's backslash and
    // back-ticks, SQL Server's brackets.
    const struct {
        TServerKind kind;
        const char* statement;
        qsizetype at;
    } cases[] = {
        {skStandard, "select 1 :>> @outfile=x", 8},
        {skStandard, "select ':>>' x :>> @f=;", 14},
        {skStandard, "select ' :>> ' x", -1},
        {skStandard, "select 'it''s :>> ' x :>> @f", 21},
        {skMySQL, "select 'a\\\\' :>> @f", 12}, // the literal ends after its escaped backslash
        {skStandard, "select \" :>> \" x", -1},
        {skMySQL, "select ` :>> ` x", -1},
        {skMSSQL, "select [ :>> ]]x] :>> @f", 17},
        {skStandard, "select 1 -- :>> @f\n :>> @g", 19},
        {skStandard, "select 1 /* :>> */ :>> @g", 18},
        {skStandard, "select 1 /* :>> ", -1},
        {skStandard, "select ' :>> ", -1},
        {skStandard, "select 1:>> @f", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportDirectiveAt(QString::fromUtf8(c.statement), LexicalRulesOf(c.kind)), c.at) << c.statement;
}

// The readers of a statement's head and of the export directive read literals and comments as
// the connection's server does: a backslash escapes only on MySQL, "#" opens a comment only
// there, and only there does "--" need a blank behind it.
TEST(StatementReaders, ReadLiteralsAndCommentsAsTheConnectionsServerDoes)
{
    const TServerKind others[] = {skStandard, skMSSQL7, skMSSQL, skAccess};
    const struct {
        const char* statement;
        qsizetype mysqlAt;
        qsizetype othersAt;
    } directives[] = {
        {"select 'D:\\' as p :>> @outfile=x", -1, 17},
        {"select 'D:\\backup\\', 'see :>> here' :>> @f", 25, 35},
        {"select 'D:\\\\' as p :>> @f", 18, 18},
        {"select \"a\\\" :>> \" :>> @f", 17, 11},
        {"select 1 # :>> @f", -1, 10},
    };
    for (const auto& c : directives) {
        const QString t = QString::fromUtf8(c.statement);
        EXPECT_EQ(ExportDirectiveAt(t, LexicalRulesOf(skMySQL)), c.mysqlAt) << c.statement;
        for (TServerKind kind : others)
            EXPECT_EQ(ExportDirectiveAt(t, LexicalRulesOf(kind)), c.othersAt) << c.statement << " kind " << int(kind);
    }

    const struct {
        const char* statement;
        qsizetype mysqlAt;
        qsizetype othersAt;
    } heads[] = {
        {"  #t\nselect 1", 5, 2},
        {"--x\nselect 1", 0, 4},
        {"-- x\n/* y */ select 1", 13, 13},
        {"/*!40101 x */ select 1", 14, 14},
    };
    for (const auto& c : heads) {
        const QString t = QString::fromUtf8(c.statement);
        EXPECT_EQ(SkipWhiteAndComments(t, 0, LexicalRulesOf(skMySQL)), c.mysqlAt) << c.statement;
        for (TServerKind kind : others)
            EXPECT_EQ(SkipWhiteAndComments(t, 0, LexicalRulesOf(kind)), c.othersAt)
                << c.statement << " kind " << int(kind);
    }

    const struct {
        TServerKind kind;
        const char* statement;
        const char* name;
    } uses[] = {
        // "#" opens a comment on MySQL alone.
        {skMySQL, "use a#b", "a"},
        {skMSSQL, "use a#b", "a#b"},
        {skMySQL, "# c\nuse d", "d"},
        {skMSSQL7, "#t\nuse d", ""},
        // Each kind's quotes of a name.
        {skMySQL, "use `x y`", "x y"},
        {skMSSQL, "use `x`", "`x`"},
        {skMSSQL, "use [x y]", "x y"},
        {skMySQL, "use[x]", ""},
        // MySQL's "--" needs a blank behind it.
        {skStandard, "--x\nuse d", "d"},
        {skMySQL, "--x\nuse d", ""},
    };
    for (const auto& c : uses)
        EXPECT_EQ(GetUseDatabaseName(QString::fromUtf8(c.statement), LexicalRulesOf(c.kind)), QString::fromUtf8(c.name))
            << c.statement << " kind " << int(c.kind);
}

// PostgreSQL's E'...' strings, dollar quotes and nested comments, SQL Server's nested comments and
// SQLite's [names] and back-ticks, read by the directive's reader and the readers of a statement's
// head as the server reads them.
TEST(StatementReaders, ReadEachServersStringsNamesAndNestedComments)
{
    const TLexicalRules postgreSql = LexicalRulesOf(skStandard, QStringLiteral("POSTGRESQL"));
    const TLexicalRules sqlite = LexicalRulesOf(skStandard, QStringLiteral("SQLITE"));
    const TLexicalRules sqlServer = LexicalRulesOf(skMSSQL7);
    const struct {
        const TLexicalRules& rules;
        const char* statement;
        qsizetype at;
    } directives[] = {
        {postgreSql, "select E'a\\' :>> ' x :>> @f", 20},
        {postgreSql, "select 'a\\' :>> @f", 11},
        {postgreSql, "select $$ :>> $$ :>> @f", 16},
        {postgreSql, "select 1 /* a /* b */ :>> */ :>> @f", 28},
        {sqlServer, "select 1 /* a /* b */ :>> */ :>> @f", 28},
        {sqlite, "select 1 /* a /* b */ :>> */ :>> @f", 21},
        {sqlite, "select [ :>> ] :>> @f", 14},
        {sqlite, "select ` :>> ` :>> @f", 14},
    };
    for (const auto& c : directives)
        EXPECT_EQ(ExportDirectiveAt(QString::fromUtf8(c.statement), c.rules), c.at) << c.statement;
    EXPECT_EQ(GetUseDatabaseName(QStringLiteral("/* a /* b */ use x */ use y"), sqlServer), QStringLiteral("y"));
    EXPECT_EQ(GetUseDatabaseName(QStringLiteral("use /* a /* b */ c */ [d]"), sqlServer), QStringLiteral("d"));
    EXPECT_EQ(SkipWhiteAndComments(QStringLiteral("/* a /* b */ c */ x"), 0, postgreSql), 18);
}

TEST(StripBlockComments, RemovesCommentsOutsideLiteralsAndOneTrailingSemicolon)
{
    const StripCase cases[] = {
        {"", ""},
        {"select /* a */1 /* b */", "select 1 "},
        {"select 1;", "select 1"},
        {"select 1;\r\n\r\n", "select 1\r\n\r\n"},
        {"select 1; ", "select 1; "}, // a ";" followed by blanks stays
        {"select 1;;", "select 1;"},
        {"select 1 /* open ;", "select 1 /* open ;"},
        {"/* a */ select 1 /* open;", " select 1 /* open;"},
        {"/* x */", ""},
        {";", ""},
        // Regression: comment markers inside literals were taken for comments.
        {"select '/* not */' /* yes */", "select '/* not */' "},
        {"select \"a/*\", `b*/`", "select \"a/*\", `b*/`"},
        {"select 'it''s /* x */'", "select 'it''s /* x */'"},
        {"select 'a\\' /* x */ '", "select 'a\\' /* x */ '"},
        {"select 1 -- don't /* x\n, 2", "select 1 -- don't /* x\n, 2"},
        // A back-ticked name ends at its back-tick, backslash or not.
        {"select `a\\` /* x */, '/*'", "select `a\\` , '/*'"},
    };
    for (const StripCase& c : cases) {
        QString text = QString::fromUtf8(c.in);
        StripBlockComments(text, LexicalRulesOf(skMySQL), false);
        EXPECT_EQ(text, QString::fromUtf8(c.out)) << c.in;
    }
}

// MySQL and MariaDB run "/*!", "/*M!" and "/*+" comments as statement text: the MySQL runners
// keep them as written, literals inside them included.
TEST(StripBlockComments, KeepsExecutableCommentsWhenAsked)
{
    const StripCase cases[] = {
        {"/*!40101 SET NAMES utf8mb4 */;", "/*!40101 SET NAMES utf8mb4 */"},
        {"create index k on t (a) /*!50060 USING BTREE */ /* note */",
         "create index k on t (a) /*!50060 USING BTREE */ "},
        {"select /*M!100000 'maria' */ 'db'", "select /*M!100000 'maria' */ 'db'"},
        {"select /*+ NO_ICP(t) */ a /* x */ from t", "select /*+ NO_ICP(t) */ a  from t"},
        // A "*/" in a literal of an executable comment does not close it.
        {"/*!50001 VIEW v AS select '*/' /* x */ */ /* y */;", "/*!50001 VIEW v AS select '*/' /* x */ */ "},
        {"/*!40101 x */ /*! y */-- z /* */\n", "/*!40101 x */ /*! y */-- z /* */\n"},
        {"/*M 1 */ /*m! 2 */ /* ! 3 */ x", "   x"}, // not executable
        {"select '/*!50000 in a literal */' /* gone */", "select '/*!50000 in a literal */' "},
    };
    for (const StripCase& c : cases) {
        QString text = QString::fromUtf8(c.in);
        StripBlockComments(text, LexicalRulesOf(skMySQL), true);
        EXPECT_EQ(text, QString::fromUtf8(c.out)) << c.in;
    }
}

TEST(StripHashComments, DropsHashCommentsOutsideLiterals)
{
    struct Case {
        QStringList lines;
        const char* out;
    };
    const Case cases[] = {
        {{"select a", "# note", "from t # tail"}, "select a\r\nfrom t"},
        {{"select '\\#x' # c"}, "select '\\#x'"},
        {{"select a\\#b # c"}, "select a\\#b # c"}, // a "#" behind a backslash keeps the line
        {{"  # indented", "select 1"}, "select 1"},
        {{"select 1 -- no # cut"}, "select 1 -- no # cut"},
        // Regression: a "#" inside a literal cut the statement.
        {{"select 'a # b' from t"}, "select 'a # b' from t"},
        {{"insert into t values ('x", "# kept", "y') # gone"}, "insert into t values ('x\r\n# kept\r\ny')"},
        {{"select /* don't", "# c */ 1 # gone"}, "select /* don't\r\n# c */ 1"},
        {{"select `a\\`, `#b` from t # gone"}, "select `a\\`, `#b` from t"},
        // An executable comment is statement text, left as written; a "*/" in its literal closes nothing.
        {{"/*!50001 VIEW v AS select '*/ # in', 'x' */ # gone"}, "/*!50001 VIEW v AS select '*/ # in', 'x' */"},
        // In it "#" opens a comment to the line's end, as the server reads it, "*/" and all.
        {{"/*!50001 VIEW v AS select 'x' # kept */ # too", "*/ # gone"},
         "/*!50001 VIEW v AS select 'x' # kept */ # too\r\n*/"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        QString text = QStringLiteral("old");
        StripHashComments(c.lines, text, LexicalRulesOf(skMySQL));
        EXPECT_EQ(text, QString::fromUtf8(c.out)) << c.lines.join(QLatin1Char('|')).toStdString();
    }
}

// Regression: the "#" stripping read every literal as MySQL's, so behind 'D:\' on SQL Server it
// found no comment, and it took an apostrophe in a comment the server skips for a literal.
TEST(StripHashComments, ReadsLiteralsAsTheConnectionsServer)
{
    TLexicalRules sqlServer = LexicalRulesOf(skMSSQL7);
    sqlServer.HashComments = true; // as the Enter-key run asks on every connection
    const struct {
        TLexicalRules rules;
        QStringList lines;
        const char* out;
    } cases[] = {
        {sqlServer, {"select 'D:\\' # x", "select 2"}, "select 'D:\\' \r\nselect 2"},
        {LexicalRulesOf(skMySQL), {"select 'D:\\' # x", "select 2'"}, "select 'D:\\' # x\r\nselect 2'"},
        {LexicalRulesOf(skMySQL, QString(), QStringLiteral("10.11.6-MariaDB")),
         {"select 1 /*!99999 it's */ # gone", "# gone too", "/*+ don't */ select 2 # gone"},
         "select 1 /*!99999 it's */ \r\n/*+ don't */ select 2"},
    };
    for (const auto& c : cases) {
        QString text;
        StripHashComments(c.lines, text, c.rules);
        EXPECT_EQ(text, QString::fromUtf8(c.out)) << c.lines.join(QLatin1Char('|')).toStdString();
    }
}

TEST(StripTrailingGo, RemovesGoAloneOnTheLastLine)
{
    const StripCase cases[] = {
        {"create proc p as select 1\r\nGO\r\n", "create proc p as select 1\r\n"},
        {"x\n  go", "x\n  "},
        {"go", ""},
        {"x\ngO  ", "x\n"},
        // Regression: any text ending in the two letters lost them.
        {"select logo", "select logo"},
        {"select 1 go", "select 1 go"},
        {"x\ngo;", "x\ngo;"},
        {"", ""},
    };
    for (const StripCase& c : cases)
        EXPECT_EQ(StripTrailingGo(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(GetUseDatabaseName, ReturnsTheNameAlone)
{
    const QString longName(200, QLatin1Char('d'));
    // Names in each kind's quotes, read with that kind's rules.
    const struct {
        TServerKind kind;
        const char* in;
        const char* out;
    } cases[] = {
        {skStandard, "USE pubs", "pubs"},
        {skStandard, "use pubs;", "pubs"},
        {skStandard, "use\tpubs ; ", "pubs"},
        {skMSSQL, "use [my db];", "my db"},
        {skMSSQL, "use [a]]b]", "a]b"},
        {skMySQL, "use `x``y`;", "x`y"},
        {skStandard, "use \"q\"", "q"},
        {skStandard, "/* use x */ use y", "y"},
        {skStandard, "-- use x\r\nuse y", "y"},
        {skStandard, "use /* c */ z", "z"},
        {skStandard, "use z -- c", "z"},
        {skStandard, "users", ""},
        {skStandard, "select 1", ""},
        {skStandard, "use", ""},
        {skStandard, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetUseDatabaseName(QString::fromUtf8(c.in), LexicalRulesOf(c.kind)), QString::fromUtf8(c.out))
            << c.in;
    // Regression: long names were cut at 96 characters.
    EXPECT_EQ(GetUseDatabaseName(QStringLiteral("use ") + longName + QStringLiteral(";"), StandardRules()), longName);
}

TEST(Names, QueryTypeAndServerKindNames)
{
    const std::pair<TQueryType, const char*> types[] = {
        {qtQuery, "qtQuery"},
        {qtCommand, "qtCommand"},
        {qtUnknown, "qtUnknown"},
        {qtChangingDatabase, "qtChangingDatabase"},
        {qtVarnholtCommand, "qtVarnholtCommand"},
        {qtExportQuery, ""},
    };
    for (auto [t, name] : types)
        EXPECT_EQ(QueryTypeName(t), QString::fromUtf8(name));
    const std::pair<TServerKind, const char*> kinds[] = {
        {skMSSQL, "MSSQL"},       {skMSSQL7, "MSSQL-7.0"}, {skMySQL, "MySQL"},
        {skStandard, "Standard"}, {skAccess, ""},          {skUnknown, ""},
    };
    for (auto [k, name] : kinds)
        EXPECT_EQ(ServerKindName(k), QString::fromUtf8(name));
    EXPECT_EQ(static_cast<int>(skAccess), 6);
    EXPECT_EQ(static_cast<int>(skUnknown), 8);
}

} // namespace
