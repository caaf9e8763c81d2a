// The table script commands of the tables list's pop-up menu on the real window: MariaDB (the
// script in the editor recreates the table under another name when the window runs it), the Access
// fixtures in both dialects, and SQL Server through the management layer's fake.
#include "workbench/MainWindow.h"

#include "core/catalog/CatalogLists.h"
#include "core/catalog/SqlServerLoginAndScripts.h"
#include "core/catalog/StructureScripts.h"
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "core/sql/StatementSplitter.h"
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/core/catalog/ScriptTestTables.h"
#include "tests/support/FakeDmo.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namespace scripttest;

const bool registered = UseWorkbenchTestApplication();

// Reads the literal as UTF-8, so test names and texts may hold any character.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Fixture shared by every dialect below: it moves the working folder to a temporary one and gives
// helpers to pick a table and to check that a script replaces unsaved editor text in a single undo
// step.
class ScriptCommands : public WorkbenchWindowTest {
protected:
    void SetUp() override
    {
        WorkbenchWindowTest::SetUp();
        // The SQL Server script also goes to a file in the working folder.
        FOldDir = QDir::currentPath();
        QDir::setCurrent(FEnv.WorkDir());
    }
    void TearDown() override
    {
        // Restored before the base tear-down, so later tests do not write into this fixture's
        // temporary folder.
        QDir::setCurrent(FOldDir);
        WorkbenchWindowTest::TearDown();
    }
    void PickTable(const QString& name)
    {
        // Exactly one list item must match, so a missing or doubled name fails here rather than
        // scripting the wrong table.
        const auto found = FForm->TablesListBox->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        FForm->TablesListBox->setCurrentItem(found.first());
    }
    // The editor of the current tab, so after NewQueryTab it is the new tab's editor, not
    // SyntaxMemo1.
    TSyntaxMemo* Memo() const { return FForm->ActiveMemo(); }
    // Unsaved text in the editor, which the script replaces in one undoable step.
    void PutUnsavedText()
    {
        Memo()->SetText(S("select 'unsaved'"));
        // Marked modified so the commands face unsaved work, which they still replace.
        Memo()->setModified(true);
    }
    void ExpectOneUndoBringsBackTheOldText()
    {
        Memo()->Undo();
        EXPECT_EQ(Memo()->Text(), S("select 'unsaved'"));
        // Redo puts the script back, so the editor holds the script again after the check.
        Memo()->Redo();
    }
    TempEnvironment FEnv;
    QString FOldDir;
};

TEST_F(ScriptCommands, CommandsSitInThePopUpMenuAndTheOptionsMenu)
{
    const QList<QAction*> popup = FForm->TablesPopUp->actions();
    EXPECT_TRUE(popup.contains(FForm->BuildScriptsMySQL1));
    EXPECT_TRUE(popup.contains(FForm->BuildScriptAs1));
    EXPECT_EQ(FForm->BuildScriptsMySQL1->text(), S("Build Script"));
    EXPECT_EQ(FForm->BuildScriptAs1->text(), S("Build Script As"));
    EXPECT_EQ(FForm->BuildScriptAsMenu->actions(),
              (QList<QAction*>{FForm->MySQL1, FForm->MSAccess1, FForm->MicrosoftSQL1}));
    EXPECT_EQ(FForm->MySQL1->text(), S("MySQL"));
    EXPECT_EQ(FForm->MSAccess1->text(), S("MS Access"));
    EXPECT_EQ(FForm->MicrosoftSQL1->text(), S("Microsoft SQL Server"));
    // This fixture sets up no SQL Server connection, and the SQL Server item is expected hidden.
    EXPECT_FALSE(FForm->MicrosoftSQL1->isVisible());

    QMenu* options = nullptr;
    // Menus are found by their shown text, accelerator ampersand included.
    for (QAction* top : FForm->menuBar()->actions())
        if (top->text() == S("&Options"))
            options = top->menu();
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->actions().contains(FForm->BuildScripts1));
    EXPECT_EQ(FForm->BuildScripts1->text(), S("Build Scripts..."));
    // None of them stays in the database menu.
    for (QAction* top : FForm->menuBar()->actions()) {
        if (top->text() != S("&Database"))
            continue;
        for (QAction* a : {FForm->BuildScripts1, FForm->BuildScriptsMySQL1, FForm->BuildScriptAs1}) {
            EXPECT_FALSE(top->menu()->actions().contains(a)) << a->text().toStdString();
        }
    }
}

// ---- MariaDB -------------------------------------------------------------------------------

class MySQLScriptCommands : public ScriptCommands {
protected:
    void SetUp() override
    {
        ScriptCommands::SetUp();
        // Without the MariaDB test server every test of this fixture is skipped, not failed.
        if (!ConnectMySQLTestServer(OveltDM1->MySQLDatabase1))
            GTEST_SKIP() << "the MariaDB test server is not reachable";
        // Made once per program: other programs search every database meanwhile, and a table
        // that vanishes between their listing and their reading fails them.
        static const TScriptDatabases dbs = PrepareDatabases("script_commands");
        // Every test gets the same prepared databases; only the first SetUp in the program builds
        // them.
        FDbs = dbs;
        OveltDM1->MySQLDatabase1->SetDatabase(FDbs.Source);
        FForm->UseConnection(skMySQL);
        // The connection kind is switched before the tables are listed from the source database.
        LoadMySQLTables(FForm->TablesListBox);
    }
    TScriptDatabases FDbs;
};

TEST_F(MySQLScriptCommands, ScriptByServerVersionReplacesTheEditorText)
{
    struct Case {
        TVersionNumbers Version;
        bool ServerText; // the server's own "show create table" rather than the assembled script
    };
    // The cases place the switch to the server's own text between 3.23.19 and 3.23.20; 3.22.32 has
    // a larger release number but an older minor version, so it takes the assembled script.
    const Case cases[] = {
        {{3, 23, 20, 0}, true},
        {{3, 23, 58, 0}, true},
        {{3, 23, 19, 0}, false},
        // Later servers by the whole version, whatever their minor part.
        {{3, 22, 32, 0}, false},
        {{4, 0, 18, 0}, true},
        {{10, 11, 6, 0}, true},
    };
    PickTable(S("orders"));
    // Both the Build Script command and the MySQL item of Build Script As must give the same text
    // for each version.
    for (QAction* command : {FForm->BuildScriptsMySQL1, FForm->MySQL1})
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2.%3.%4")
                             .arg(command->text())
                             .arg(c.Version.Major)
                             .arg(c.Version.Minor)
                             .arg(c.Version.Release)
                             .toStdString());
            // The version is set on the window before each trigger, since the command chooses its
            // script by it.
            FForm->SetMySQLVersion(c.Version);
            QStringList expected;
            if (c.ServerText)
                BuildMySQLCreateScript(S("orders"), expected, ssWriteKeys);
            else
                BuildMySQLTableScript(S("orders"), expected, ssWriteKeys);
            PutUnsavedText();
            command->trigger();
            EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
            EXPECT_EQ(Memo()->Lines(), expected);
            // Only the server's text is expected to start in capitals, so this ties the flag to
            // the kind of script actually shown.
            EXPECT_EQ(Memo()->Lines().first().startsWith(S("CREATE TABLE")), c.ServerText);
            ExpectOneUndoBringsBackTheOldText();
        }
}

TEST_F(MySQLScriptCommands, ScriptInTheEditorRecreatesTheTableUnderAnotherName)
{
    for (const TVersionNumbers& version : {TVersionNumbers{3, 23, 19, 0}, TVersionNumbers{3, 23, 20, 0}}) {
        // Gives orders_19 and orders_20, one copy per version, so the two runs don't collide.
        const QString copy = S("orders_%1").arg(version.Release);
        SCOPED_TRACE(copy.toStdString());
        FForm->SetMySQLVersion(version);
        // In a tab of its own, which the script goes to.
        FForm->NewQueryTab();
        // The new tab's editor must be the active one, or the script would land in the base
        // editor.
        ASSERT_NE(Memo(), FForm->SyntaxMemo1);
        PickTable(S("orders"));
        FForm->BuildScriptsMySQL1->trigger();
        QStringList lines = Memo()->Lines();
        ASSERT_FALSE(lines.isEmpty());
        // Only the first line is renamed; the table's name in the script is expected there.
        lines.first().replace(S("`orders`"), Quoted(copy));
        Memo()->SetText(lines.join(QLatin1Char('\n')));
        FForm->RunButtonClick();
        // The checks wait until the window reports no query running before reading results.
        ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
        const QString source = ShowCreate(FDbs.Source, S("orders"));
        ASSERT_TRUE(source.contains(S("CREATE TABLE")));
        // The client's row starts with the table's name, then a tab.
        const QString created = ShowCreate(FDbs.Source, copy);
        // Compared from the first tab on, past the name column, with the source's text renamed the
        // same way, so any other difference in the recreated table shows.
        EXPECT_EQ(created.mid(created.indexOf(QLatin1Char('\t'))),
                  source.mid(source.indexOf(QLatin1Char('\t'))).replace(S("`orders`"), Quoted(copy)));
    }
}

TEST_F(MySQLScriptCommands, AccessScriptOfAMySQLTableSaysWhoseItIsAndKeepsItsNamesWhole)
{
    PickTable(S("plain"));
    PutUnsavedText();
    FForm->MSAccess1->trigger();
    const QStringList lines = Memo()->Lines();
    ASSERT_GT(lines.size(), 5) << lines.join('\n').toStdString();
    // Shown on a MySQL connection, the script's header says it is another dialect's.
    EXPECT_EQ(lines.first(), S("/* Varnholt Research MS-Access Scripter */"));
    // The table line ends in two tabs, and the script body starts at the sixth line.
    EXPECT_EQ(lines.at(4), S("/* Structure Script for: plain */\t\t"));
    EXPECT_EQ(lines.mid(5), (QStringList{"create table [plain] ( ", "  [a] integer not null,",
                                         "  [b] text(10) default 'x',", "  [c] currency", ");"}));
    ExpectOneUndoBringsBackTheOldText();

    // Names holding ";" are bracketed, as the dialect it is for quotes them, and that dialect's
    // splitter keeps them whole: the script is one statement there.
    ASSERT_EQ(RunIn(FDbs.Source, {S("create table if not exists `semi;colon` (`a;b` integer)")}), QString());
    // The list is reloaded so the new table can be picked.
    LoadMySQLTables(FForm->TablesListBox);
    PickTable(S("semi;colon"));
    FForm->MSAccess1->trigger();
    TQueryParserComp parser;
    // The splitter is set for Access, the dialect the script is for, not the connection's MySQL.
    SetUpQueryParser(parser, skAccess);
    QStringList statements;
    parser.OnStatementDelimiter = [&](TQueryParserComp*, QString s) {
        if (!s.trimmed().isEmpty())
            statements << s.trimmed();
    };
    parser.SetTextToParse(Memo()->Text());
    parser.First();
    // Walking the parser to its end fires the delimiter callback once per statement; blank pieces
    // are left out.
    while (!parser.Eof())
        parser.Next();
    ASSERT_EQ(statements.size(), 1) << statements.join(S("\n----\n")).toStdString();
    EXPECT_TRUE(statements.first().contains(S("create table [semi;colon] ( "))) << statements.first().toStdString();
    EXPECT_TRUE(statements.first().contains(S("  [a;b] integer"))) << statements.first().toStdString();
    // No MySQL quoting survives in the Access script.
    EXPECT_FALSE(statements.first().contains(QLatin1Char('`')));
}

TEST_F(MySQLScriptCommands, WithoutASelectedTableOrEditorNothingHappens)
{
    // Row -1 leaves no table selected.
    FForm->TablesListBox->setCurrentRow(-1);
    PutUnsavedText();
    for (QAction* command : {FForm->BuildScriptsMySQL1, FForm->MySQL1, FForm->MSAccess1}) {
        command->trigger();
        EXPECT_EQ(Memo()->Text(), S("select 'unsaved'")) << command->text().toStdString();
    }
    // Nothing selected is not an error: no message either.
    EXPECT_TRUE(FDialogs->Messages.empty());
}

TEST_F(MySQLScriptCommands, AFailingScriptIsReportedAndLeavesTheEditorAlone)
{
    // Listed, but no longer on the server.
    FForm->TablesListBox->addItem(S("gone"));
    PickTable(S("gone"));
    for (QAction* command : {FForm->BuildScriptsMySQL1, FForm->MSAccess1}) {
        // Cleared per command, so each must bring exactly one message on its own.
        FDialogs->Messages.clear();
        PutUnsavedText();
        command->trigger();
        EXPECT_EQ(Memo()->Text(), S("select 'unsaved'")) << command->text().toStdString();
        EXPECT_EQ(FDialogs->Messages.size(), 1u) << command->text().toStdString();
    }
}

// ---- MS Access -----------------------------------------------------------------------------

class AccessScriptCommands : public ScriptCommands {
protected:
    void SetUp() override
    {
        ScriptCommands::SetUp();
        if (!OpenAccessFixture(FEnv, "testV2000.mdb"))
            GTEST_SKIP() << "the Access fixture testV2000.mdb is missing";
        FForm->UseConnection(skAccess);
        LoadADOTables(FForm->TablesListBox);
    }
};

TEST_F(AccessScriptCommands, NativeCommandsGiveTheAccessScriptAndMySQLGivesOneThatRunsOnMariaDB)
{
    PickTable(S("Table1"));
    QStringList native;
    // The expected text comes from the Access builder itself, so the check is on what reaches the
    // editor.
    BuildAccessTableScript(S("Table1"), native, 0);
    ASSERT_TRUE(native.contains(S("create table [Table1] ( "))) << native.join('\n').toStdString();
    // On an Access connection the Build Script command gives the Access script too.
    for (QAction* command : {FForm->BuildScriptsMySQL1, FForm->MSAccess1}) {
        SCOPED_TRACE(command->text().toStdString());
        PutUnsavedText();
        command->trigger();
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
        EXPECT_EQ(Memo()->Lines(), native);
        ExpectOneUndoBringsBackTheOldText();
    }

    PutUnsavedText();
    FForm->MySQL1->trigger();
    const QStringList mysql = Memo()->Lines();
    EXPECT_EQ(mysql.first(), S("/* Varnholt Research MySQL Scripter */"));
    EXPECT_TRUE(mysql.contains(S("create table `Table1` ( "))) << mysql.join('\n').toStdString();
    EXPECT_TRUE(mysql.contains(S("  primary key `PrimaryKey` (`A`)"))) << mysql.join('\n').toStdString();
    ExpectOneUndoBringsBackTheOldText();
    // The MySQL text is run on MariaDB only when the test server's port answers; otherwise the
    // test ends here.
    if (!PortOpen(MySqlTestPort().toInt()))
        return;
    const TScriptDatabases dbs{QString(), S("tavlo_script_commands_access_copy")};
    // A static local set with the comma operator: the copy database is reset once per program,
    // however often this test runs.
    static const bool reset = (ResetCopy(dbs), true);
    (void)reset;
    ASSERT_EQ(RunIn(dbs.Copy, mysql), QString()) << mysql.join('\n').toStdString();
    // The server reports the key in its own form, so the named key is checked as PRIMARY KEY
    // (`A`).
    EXPECT_TRUE(ShowCreate(dbs.Copy, S("Table1")).contains(S("PRIMARY KEY (`A`)")));
}

// ---- SQL Server through the management objects --------------------------------------------

class SqlServerScriptCommands : public ScriptCommands {
protected:
    void SetUp() override
    {
        ScriptCommands::SetUp();
        // The fake is given the login sa with password secret and a database Sales whose one table
        // has a space in its name.
        TFakeDMOServer& s = FFake.Server();
        s.AcceptedLogins.insert(S("sa"), S("secret"));
        TFakeDMODatabase& sales = s.AddDatabase(S("Sales"));
        sales.Tables.push_back(FakeTable(S("Order Details"), {FakeColumn(S("ID"), S("int"), 4, false, true),
                                                              FakeColumn(S("Note"), S("varchar"), 50)}));
        ASSERT_TRUE(ConnectDMOServer(FServer, S("srv"), S("sa"), S("secret")));
        CurrentDatabase = S("Sales");
        FForm->SetDMOServer(FServer);
        FForm->UseConnection(skMSSQL7);
        // The list is filled by hand with the one table the fake holds.
        FForm->TablesListBox->addItems({S("Order Details")});
    }
    TFakeDMOInstall FFake;
    dmo::TSQLServerPtr FServer;
};

TEST_F(SqlServerScriptCommands, BuildScriptPutsTheGeneratedScriptInTheEditor)
{
    PickTable(S("Order Details"));
    QStringList expected;
    // The expected script is made by ScriptDMOTable directly and must come back as one string.
    ScriptDMOTable(FServer.get(), S("Sales"), S("Order Details"), QString(), &expected);
    ASSERT_EQ(expected.size(), 1);
    ASSERT_TRUE(expected.first().contains(S("Order Details"))) << expected.first().toStdString();
    PutUnsavedText();
    FForm->BuildScriptsMySQL1->trigger();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    // The header's clock time may have moved on by a second between the two scripts.
    const QRegularExpression date(S("Script Date: [^*]*"));
    // Both sides drop the date text and the expected one takes the editor's line breaks, so only
    // the script's content is compared.
    EXPECT_EQ(Memo()->Text().replace(date, S("Script Date: ")),
              Memo()->WithEditorLineBreaks(expected.first()).replace(date, S("Script Date: ")));
    ExpectOneUndoBringsBackTheOldText();

    // The other dialects have no SQL Server source.
    for (QAction* command : {FForm->MySQL1, FForm->MSAccess1}) {
        PutUnsavedText();
        command->trigger();
        EXPECT_EQ(Memo()->Text(), S("select 'unsaved'")) << command->text().toStdString();
    }
}

} // namespace
