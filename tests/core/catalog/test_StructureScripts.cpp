// The data module's table scripts in the connection's own dialect: every MySQL script runs on
// MariaDB and recreates its table; the Access script holds the lines of the Access fixture.
#include "core/catalog/StructureScripts.h"

#include "core/util/ProgramVersion.h"
#include "tests/core/catalog/ScriptTestTables.h"

#include <gtest/gtest.h>

namespace {

using namespace scripttest;

// Calls UseTestApplication during static initialisation, so it has run before the first test; the
// value itself is never read in this file.
const bool registered = UseTestApplication("test_StructureScripts");

using TBuilder = void (*)(const QString&, QStringList&, std::uint8_t);

// The five header lines but the date, which changes from run to run.
void ExpectHeader(const QStringList& lines, const char* product, const QString& table)
{
    // An ASSERT here returns from this helper only, not from the calling test. It stops the checks
    // below from indexing lines[0] to lines[4] past the end of a short script.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QLatin1String(product));
    EXPECT_EQ(lines[1], QStringLiteral("/* %1 */\t\t").arg(ProgramVersionCaption()));
    // Only the frame of the third line is checked: its comment opener, its closer and the trailing
    // tabs.
    EXPECT_TRUE(lines[2].startsWith(QLatin1String("/* ")) && lines[2].endsWith(QLatin1String(" */\t\t")))
        << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("/* */\t\t\t\t"));
    // The table name is compared as the header writes it, which can differ from the raw name.
    // AssembledScriptLines shows a name holding a comment closer.
    EXPECT_EQ(lines[4], QStringLiteral("/* Structure Script for: %1 */\t\t").arg(table));
}

class MySQLStructureScripts : public DataModule {
protected:
    void SetUp() override
    {
        DataModule::SetUp();
        // If the server does not answer, every test of this fixture is skipped rather than failed.
        // GTEST_SKIP in SetUp keeps the test body from running.
        if (!ConnectMySQL())
            GTEST_SKIP() << "the MariaDB test server does not answer on port " << MySqlTestPort().toStdString();
        // Scripts are built from the tables in FDbs.Source and run in FDbs.Copy, so the two SHOW
        // CREATE texts can be compared.
        FDbs = PrepareDatabases("structure_scripts");
        // The builders take only a table name, so the data module's MySQL database decides which
        // catalogue they read.
        OveltDM1->MySQLDatabase1->SetDatabase(FDbs.Source);
    }

    TScriptDatabases FDbs;
};

TEST_F(MySQLStructureScripts, EveryScriptRecreatesItsTable)
{
    // Each builder runs once with few options and once with a drop and a header. This checks both
    // the assembled path and the server-text path against every test table.
    const std::tuple<const char*, TBuilder, std::uint8_t> builders[] = {
        {"assembled with keys", BuildMySQLTableScript, ssWriteKeys},
        {"assembled, dropped first, with header", BuildMySQLTableScript, ssDropTable | ssHeader | ssWriteKeys},
        {"server's text", BuildMySQLCreateScript, 0},
        {"server's text, dropped first, with header", BuildMySQLCreateScript, ssDropTable | ssHeader},
    };
    for (const auto& [label, build, options] : builders) {
        // The copy is reset once per builder. Without the reset, a script lacking ssDropTable
        // would meet the table the previous builder already created.
        ResetCopy(FDbs);
        for (const TTestTable& t : TestTables()) {
            QStringList script;
            build(t.Name, script, options);
            const QString trace = QStringLiteral("%1, %2:\n%3").arg(label, t.Label, script.join(QLatin1Char('\n')));
            // An empty string from RunIn means every statement ran. When it is not empty, the
            // trace prints the whole script.
            ASSERT_EQ(RunIn(FDbs.Copy, script), QString()) << trace.toStdString();
            const QString source = ShowCreate(FDbs.Source, t.Name);
            // Confirms the source really gives a create statement, so two empty or error texts
            // cannot pass the equality below.
            ASSERT_TRUE(source.contains(QLatin1String("CREATE TABLE"))) << trace.toStdString();
            EXPECT_EQ(ShowCreate(FDbs.Copy, t.Name), source) << trace.toStdString();
            // Only scripts that drop first can run a second time over the table they just created.
            if (options & ssDropTable) {
                EXPECT_EQ(RunIn(FDbs.Copy, script), QString()) << trace.toStdString();
            }
        }
    }
}

TEST_F(MySQLStructureScripts, AssembledScriptLines)
{
    QStringList bare;
    BuildMySQLTableScript(QStringLiteral("orders"), bare, 0);
    ASSERT_GE(bare.size(), 3);
    // With neither ssHeader nor ssDropTable, the create statement is the first line. The space
    // after the parenthesis is part of the expected text.
    EXPECT_EQ(bare.first(), QStringLiteral("create table `orders` ( "));
    EXPECT_TRUE(bare.contains(QStringLiteral("  `code` varchar(20) not null DEFAULT 'abc',")));
    EXPECT_TRUE(bare.contains(QStringLiteral("  `qty` int(11) DEFAULT 0,")));
    EXPECT_TRUE(bare.contains(QStringLiteral("  `made` datetime DEFAULT '2020-01-02 03:04:05',")));
    // The last column line has no trailing comma. Without ssWriteKeys, no key lines come between
    // it and the closing line.
    EXPECT_EQ(bare.mid(bare.size() - 2), (QStringList{"  `uid` char(36) DEFAULT uuid()", ");"}));

    QStringList full;
    const QString odd = QStringLiteral("odd `name` */ 'x'");
    BuildMySQLTableScript(odd, full, ssDropTable | ssHeader | ssWriteKeys);
    // In the header comment, the name's comment closer is broken into "* /" so it cannot end the
    // comment early. Its backticks and quotes stay as they are.
    ExpectHeader(full, "/* Varnholt Research MySQL Scripter */", QStringLiteral("odd `name` * / 'x'"));
    // The five header lines take indexes 0 to 4, so the drop statement starts at index 5. Inside
    // the backquoted identifier each backtick is doubled.
    EXPECT_EQ(full.mid(5, 3), (QStringList{"DROP TABLE IF EXISTS `odd ``name`` */ 'x'`;", "",
                                           "create table `odd ``name`` */ 'x'` ( "}));
    // With ssWriteKeys the key lines come last, primary key first. Only the final key line lacks a
    // comma, and key and column names get the same backtick doubling.
    EXPECT_EQ(full.mid(full.size() - 4),
              (QStringList{"  PRIMARY KEY (`col one`),", "  UNIQUE `u``k */` (`back``tick`,`comma,col`),",
                           "  KEY `plain key` (`quote\"d`)", ");"}));
}

TEST_F(MySQLStructureScripts, ServerTextIsKeptAsItIs)
{
    // A line already in the list shows that the builder appends rather than replaces.
    QStringList lines = {QStringLiteral("kept")};
    BuildMySQLCreateScript(QStringLiteral("orders"), lines, 0);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("kept"));
    EXPECT_EQ(lines[1], QStringLiteral("CREATE TABLE `orders` ("));
    // The server's text is kept verbatim, including the backslash escaping in the default.
    EXPECT_TRUE(lines.contains(QStringLiteral("  `path` varchar(40) DEFAULT 'a\\\\b',")));
    // The statement's last line ends in a semicolon, and an empty line follows it.
    EXPECT_TRUE(lines.at(lines.size() - 2).endsWith(QLatin1Char(';')));
    EXPECT_EQ(lines.last(), QString());
}

TEST_F(MySQLStructureScripts, MissingTableReachesTheCaller)
{
    QStringList lines;
    // The drop lines are appended before the server is asked for the table. They therefore remain
    // in the list when that lookup throws.
    EXPECT_THROW(BuildMySQLCreateScript(QStringLiteral("no such table"), lines, ssDropTable), Exception);
    EXPECT_EQ(lines, (QStringList{"DROP TABLE IF EXISTS `no such table`;", ""}));
    EXPECT_THROW(BuildMySQLTableScript(QStringLiteral("no such table"), lines, 0), Exception);
}

// ---------------------------------------------------------------------------------------------

class AccessStructureScript : public DataModule {};

TEST_F(AccessStructureScript, FixtureTableLines)
{
    // Opens the fixture file. The builder then reads the table through the data module's main ADO
    // connection, as the closed-connection test below relies on.
    ASSERT_TRUE(OpenAccessFixture(FEnv, "testV2000.mdb"));
    QStringList bare;
    BuildAccessTableScript(QStringLiteral("Table1"), bare, 0);
    // The primary key is written as a separate create index statement after an empty line. The
    // other index, B, survives only as a commented-out constraint.
    EXPECT_EQ(bare, (QStringList{"create table [Table1] ( ", "  [A] Text(50),", "  [B] Text(100),",
                                 "  [C] Byte default 0,", "  [D] Unknown default 0,", "  [E] Integer default 0,",
                                 "  [F] Double default 0,", "  [G] DateTime,", "  [H] Currency default 0,",
                                 "  [I] YesNo not null", "  /** CONSTRAINT [B] ([B]) **/", ");", "",
                                 "create index [PrimaryKey] on [Table1] ([A]) with primary;"}));

    QStringList full;
    BuildAccessTableScript(QStringLiteral("Table4"), full, ssDropTable | ssHeader);
    ExpectHeader(full, "/* Varnholt Research MS-Access Scripter */", QStringLiteral("Table4"));
    // The Access drop has no IF EXISTS. The GUID column's default is written as GenGUID().
    EXPECT_EQ(full.mid(5), (QStringList{"DROP TABLE [Table4];", "", "create table [Table4] ( ", "  [name] Text(50),",
                                        "  [data] GUID not null default GenGUID()", ");", "",
                                        "create index [PrimaryKey] on [Table4] ([data]) with primary;"}));
}

TEST_F(AccessStructureScript, ClosedConnectionGivesHeadAndEndOnly)
{
    ASSERT_TRUE(OpenAccessFixture(FEnv, "testV2000.mdb"));
    // With the connection closed nothing can be read, yet the builder still returns without
    // throwing.
    OveltDM1->MainADOConnection->Close();
    QStringList lines;
    BuildAccessTableScript(QStringLiteral("Table1"), lines, ssDropTable);
    // Only the drop statement, its empty line, and the opening and closing lines of the create
    // statement remain.
    EXPECT_EQ(lines, (QStringList{"DROP TABLE [Table1];", "", "create table [Table1] ( ", ");"}));
}

TEST(StructureScripts, ServersFrom32320OnGiveTheirOwnText)
{
    // Cases on both sides of 3.23.20: the two versions below it give false. It and later versions
    // give true, including majors 4, 8 and 10.
    const std::tuple<TVersionNumbers, bool> cases[] = {
        {{3, 22, 99, 0}, false}, {{3, 23, 19, 0}, false}, {{3, 23, 20, 0}, true},
        {{4, 0, 1, 0}, true},    {{10, 11, 6, 0}, true},  {{8, 0, 36, 0}, true},
    };
    for (const auto& [version, expected] : cases)
        EXPECT_EQ(MySQLServerHasShowCreateTable(version), expected) << version.Major << "." << version.Minor;
}

} // namespace
