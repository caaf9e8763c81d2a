// How the window reads the literals and comments of the scripts it runs: as the server behind the
// connection reads them. On MariaDB (native and through its ODBC driver) a script gives what the
// mariadb client gives, executable comments and hints included; on SQLite, SQL Server and
// PostgreSQL a backslash in a literal is an ordinary character; PostgreSQL and SQL Server nest
// block comments, PostgreSQL reads E'...' strings and dollar quotes, SQLite [names] and back-ticks.
#include "workbench/MainWindow.h"

#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

// Runs a script through the mariadb client into a database, as "mariadb db < script.sql" does;
// false when the client stopped at an error.
bool ClientRuns(const QString& database, const QString& script)
{
    QProcess p;
    p.start(QStringLiteral("mariadb"),
            {QStringLiteral("--no-defaults"), QStringLiteral("--default-character-set=utf8mb4"),
             QStringLiteral("--host=127.0.0.1"), QStringLiteral("--port=") + MySqlTestPort(),
             QStringLiteral("--user=tavlo"), QStringLiteral("--password=tavlo-test"), database});
    p.write(script.toUtf8());
    p.closeWriteChannel();
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs a script through sqlite3 into a database file, stopping at the first error as the window
// does; false when it stopped.
bool Sqlite3Runs(const QString& file, const QString& script)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-bail"), file});
    p.write(script.toUtf8());
    p.closeWriteChannel();
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class Reading : public WorkbenchWindowTest {
protected:
    // Runs a text as the Run button does and waits for a worker, when one started.
    void RunScript(const QString& text)
    {
        FDialogs->Messages.clear();
        FForm->PageControl1->setCurrentWidget(FForm->QueryTab);
        FForm->SyntaxMemo1->SetText(text);
        FForm->RunButtonClick();
        ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
    }

    TempEnvironment FEnv;
};

// ---------------------------------------------------------------------------------------------
// MariaDB: what the mariadb client runs

class ClientScripts : public Reading, public ::testing::WithParamInterface<bool> {
protected:
    bool Odbc() const { return GetParam(); }
};

// Regression: a versioned executable comment for a later server version holding a quote, and a
// hint banner with an apostrophe, were read as opening a literal that ran to the end of the
// script: the script went to the server as one statement and was refused. The clean-up read a
// quote in a line comment or hint the same way.
TEST_P(ClientScripts, GiveTheRowsAndErrorsTheMariaDbClientGives)
{
    if (!PortOpen(MySqlTestPort().toInt()))
        GTEST_SKIP() << "MariaDB test server not reachable";
    const QString byClient = QStringLiteral("tavlo_reading_client");
    const QString byWindow = QStringLiteral("tavlo_reading_window");
    for (const QString& db : {byClient, byWindow})
        ASSERT_TRUE(ClientRuns(QStringLiteral("tavlo_test"),
                               QStringLiteral("drop database if exists %1; create database %1").arg(db)));
    if (!ConnectWindowToMariaDb(FForm, byWindow, Odbc()))
        GTEST_SKIP() << "MariaDB test server not reachable";

    const struct {
        const char* name;
        const char* script;
    } cases[] = {
        {"later version, a quote",
         "insert into r (v) values ('a') /*!99999 it's */;\ninsert into r (v) values ('b' /*M!999999 it's */);\n"
         "insert into r (v) values ('c');\n"},
        {"later version, a literal with a semicolon",
         "insert into r (v) values ('a' /*!99999 ';' */);\ninsert into r (v) values ('b');\n"},
        {"later version, a semicolon",
         "insert into r (v) values ('a');\ninsert into r (v) values ('b') /*!99999 ; */;\n"
         "insert into r (v) values ('c');\n"},
        {"MySQL's own version, a quote", "insert into r (v) values ('a' /*!50700 , it's */);\n"
                                         "insert into r (v) values ('b');\n"},
        {"older version, a quote and a semicolon",
         "insert into r (v) values (concat('a' /*!40101 , ';b''s' */));\ninsert into r (v) values ('c');\n"},
        {"older version, a semicolon", "insert into r (v) values ('a');\n"
                                       "/*!40101 insert into r (v) values ('b'); insert into r (v) values ('c') */;\n"},
        {"MariaDB's own comment, a quote",
         "insert into r (v) values ('a' /*M!100000 ' it''s' */);\ninsert into r (v) values ('b' /*M! '; x' */);\n"},
        {"hint banner with an apostrophe", "/*+ it's the banner; do not split here */\n"
                                           "insert into r (v) values ('a');\ninsert into r (v) values ('b');\n"},
        {"nested-looking comments", "/* a comment's /* inner */\ninsert into r (v) values ('a' /* '*/);\n"
                                    "insert into r (v) values (concat('b' /*!40101 , '/*' */));\n"},
        // MariaDB's ODBC driver reads executable comments itself: it took the "*/" in the literal
        // for the comment's end and the ";" behind it for a second statement, and it left the
        // rows of a query inside one unread, so its next call crashed the program.
        {"executable comment with a closing mark in a literal",
         "insert into r (v) values (concat('/*' /*!40101 , '*/;' */, ' x'));\ninsert into r (v) values ('b');\n"},
        {"a query in an executable comment", "/*!40101 select 1 */;\ninsert into r (v) values ('a');\n"
                                             "/*M!100000 select 2 */;\ninsert into r (v) values ('b');\n"},
        {"dash comment with a quote", "-- it's a note; not a statement\ninsert into r (v) values ('a'); -- don't\n"
                                      "insert into r (v) values (1--'2');\n"},
        {"hash comment with a quote", "# it's a note; not a statement\ninsert into r (v) values ('a'); # don't\n"
                                      "insert into r (v) values ('b#c');\n"},
        {"backslash escape",
         "insert into r (v) values ('it\\'s; /* kept */ \\\\');\ninsert into r (v) values ('b');\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& db : {byClient, byWindow})
            ASSERT_TRUE(ClientRuns(db, QStringLiteral("drop table if exists r;\n"
                                                      "create table r (n int auto_increment primary key, v text);\n")));
        const QString script = QString::fromUtf8(c.script);
        const bool clientRan = ClientRuns(byClient, script);
        RunScript(script);
        const bool windowRan = FDialogs->Messages.empty();
        EXPECT_EQ(windowRan, clientRan) << FDialogs->Texts().join('|').toStdString();
        const QString rows = QStringLiteral("select n, hex(v) from %1.r order by n");
        const QStringList expected = MariaDbClientRows(rows.arg(byClient));
        EXPECT_EQ(MariaDbClientRows(rows.arg(byWindow)), expected) << FDialogs->Texts().join('|').toStdString();
    }
    for (const QString& db : {byClient, byWindow})
        ClientRuns(QStringLiteral("tavlo_test"), QStringLiteral("drop database %1").arg(db));
}

// Regression: a statement made only of executable comments was classified by the comments alone,
// as unknown, so running a dump's view, which mariadb-dump --tab writes in nothing else, left the
// tables list without it.
TEST_P(ClientScripts, TheTablesListShowsTheViewADumpOfExecutableCommentsCreated)
{
    if (!PortOpen(MySqlTestPort().toInt()))
        GTEST_SKIP() << "MariaDB test server not reachable";
    const QString db = QStringLiteral("tavlo_reading_dump");
    ASSERT_TRUE(ClientRuns(QStringLiteral("tavlo_test"),
                           QStringLiteral("drop database if exists %1; create database %1").arg(db)));
    ASSERT_TRUE(ClientRuns(db, QStringLiteral("create table t (a int); create view v as select a from t")));
    MariaDbTool(QStringLiteral("mariadb-dump"), {QStringLiteral("--tab=") + FEnv.WorkDir(), db, QStringLiteral("v")});
    const QString dump = QDir(FEnv.WorkDir()).filePath(QStringLiteral("v.sql"));
    ASSERT_TRUE(ReadFileBytes(dump).contains("/*!50001 VIEW `v` AS select"));
    ASSERT_TRUE(ClientRuns(db, QStringLiteral("drop view v")));
    if (!ConnectWindowToMariaDb(FForm, db, Odbc()))
        GTEST_SKIP() << "MariaDB test server not reachable";
    ASSERT_TRUE(FForm->TablesListBox->findItems(QStringLiteral("v"), Qt::MatchExactly).isEmpty());

    FDialogs->FileAnswers.assign({dump});
    FForm->Open1->trigger();
    FForm->RunButtonClick();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    EXPECT_EQ(MariaDbClientRows(QStringLiteral("select table_type from information_schema.tables where "
                                               "table_schema = '%1' and table_name = 'v'")
                                    .arg(db)),
              QStringList{QStringLiteral("VIEW")});
    EXPECT_EQ(FForm->TablesListBox->findItems(QStringLiteral("v"), Qt::MatchExactly).size(), 1);
    ClientRuns(QStringLiteral("tavlo_test"), QStringLiteral("drop database %1").arg(db));
}

INSTANTIATE_TEST_SUITE_P(Connections, ClientScripts, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "MariaDbOverOdbc" : "MariaDb";
});

// ---------------------------------------------------------------------------------------------
// Servers whose literals take no backslash escape

// The literal of the fault: the first literal ends at its second quote, so the "comment" in the
// second is text.
const char* const kBackslashUpdate = "update t set a = 'D:\\backup\\', b = 'see /* here */ and more'";

// Regression: the clean-up read the backslash as an escape, took the second literal's text for a
// comment and stored "see  and more", without a word.
TEST_F(Reading, SQLiteStoresTheLiteralBehindABackslashAsWritten)
{
    const QString file = QDir(FEnv.WorkDir()).filePath(QStringLiteral("reading.db"));
    UseSQLiteFile(FForm, file);
    RunScript(QStringLiteral("create table t (a text, b text);\ninsert into t values ('x', 'y');"));
    RunScript(QString::fromUtf8(kBackslashUpdate));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    EXPECT_EQ(SqliteClientRows(file, QStringLiteral("select a, b from t")),
              QStringList{QStringLiteral("D:\\backup\\\tsee /* here */ and more")});
}

TEST_F(Reading, PostgreSqlStoresTheLiteralBehindABackslashAsWritten)
{
    if (!ConnectWindowToPostgreSql(FForm))
        GTEST_SKIP() << "PostgreSQL test server not reachable";
    RunScript(QStringLiteral("drop table if exists reading_t;\ncreate table reading_t (a text, b text);\n"
                             "insert into reading_t values ('x', 'y');"));
    RunScript(
        QString::fromUtf8(kBackslashUpdate).replace(QLatin1String("update t"), QLatin1String("update reading_t")));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    // psql, the server's own client, reads the row back.
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), QStringLiteral("tavlo-test"));
    psql.setProcessEnvironment(env);
    psql.start(QStringLiteral("psql"),
               {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), PostgreSqlTestPort(),
                QStringLiteral("-U"), QStringLiteral("tavlo"), QStringLiteral("-d"), QStringLiteral("tavlo_test"),
                QStringLiteral("-At"), QStringLiteral("-F"), QStringLiteral("\t"), QStringLiteral("-c"),
                QStringLiteral("select a, b from reading_t")});
    ASSERT_TRUE(psql.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(psql.readAllStandardOutput()).trimmed(),
              QStringLiteral("D:\\backup\\\tsee /* here */ and more"));
    RunScript(QStringLiteral("drop table reading_t"));
}

// An ODBC data source of SQL Server is a standard connection: its runner cleans the text up.
TEST_F(Reading, SqlServerReceivesTheLiteralBehindABackslashAsWritten)
{
    TdsServer tds;
    const QString log = QDir(FEnv.WorkDir()).filePath(QStringLiteral("requests.jsonl"));
    const QString problem =
        tds.Start(TdsScenarioAnswering(QStringLiteral("update t set .*")), {QStringLiteral("--log-file"), log});
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    OveltDM1->MainADOConnection->SetConnectionString(tds.ConnectionString(QStringLiteral("sa"), QStringLiteral("pw")));
    OveltDM1->MainADOConnection->Open();
    FForm->UseConnection(skStandard);
    ASSERT_EQ(OveltDM1->MainADOConnection->NormalizedDbmsName(), QStringLiteral("MSSQL"));
    RunScript(QString::fromUtf8(kBackslashUpdate) + QStringLiteral(" /* gone */"));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    tds.Stop();
    const QStringList batches = TdsLoggedBatches(log);
    EXPECT_TRUE(batches.contains(QString::fromUtf8(kBackslashUpdate))) << batches.join('|').toStdString();
}

// ---------------------------------------------------------------------------------------------
// Comments, strings and names that each server reads its own way. Each script may add rows to
// "r"; the table "victim" goes only when a statement the user commented out is sent.

struct TVictimScript {
    const char* name;
    const char* script;
};

// Regression: PostgreSQL nests block comments and reads E'...' strings with backslash escapes and
// dollar quotes whole, and the window did not: behind an inner "*/" or an escaped quote it sent a
// commented-out "drop" of its own, or joined statements into one query, whose later error rolled
// back the rows psql keeps.
TEST_F(Reading, PostgreSqlRunsOfEachScriptWhatPsqlRuns)
{
    if (!ConnectWindowToPostgreSql(FForm))
        GTEST_SKIP() << "PostgreSQL test server not reachable";
    const QString byClient = QStringLiteral("reading_client");
    const QString byWindow = QStringLiteral("reading_window");
    RunScript(QStringLiteral("set search_path to ") + byWindow);
    const TVictimScript cases[] = {
        {"an escaped quote, then a comment",
         "insert into r (v) values (length(E'Bob\\'s note')); -- Bob's; drop table victim;\n"
         "insert into r (v) values (e'\\\\'); -- it's; drop table victim;\n"},
        {"a nested comment", "/* outer /* inner */ ; drop table victim; */ insert into r (v) values ('a');\n"
                             "/* one /* two /* three */ */ ; drop table victim; */ insert into r (v) values ('b');\n"},
        {"an escaped quote, then an error",
         "insert into r (v) values (E'it\\'s'); insert into r (v) values ('b'); select 1/0;\n"
         "insert into r (v) values ('c');\n"},
        {"dollar quotes",
         "create function reading_f() returns text as $$ select 1; select 'a;b'::text $$ language sql;\n"
         "insert into r (v) values (reading_f()), ($q$it's; -- $$ $q$); drop function reading_f();\n"},
        {"plain and Unicode strings", "insert into r (v) values ('C:\\'), (U&'d\\0061t'); -- it's; drop table victim;\n"
                                      "insert into r (v) values ('b');\n"},
    };
    const QString setUp =
        QStringLiteral("drop schema if exists %1 cascade; create schema %1;"
                       "create table %1.r (n serial primary key, v text); create table %1.victim (a int);");
    const auto state = [](const QString& schema) {
        return Psql(QStringLiteral("select n || '=' || v from r order by n;"
                                   "select coalesce(to_regclass('victim')::text, 'no victim')"),
                    {}, schema);
    };
    const QString file = QDir(FEnv.WorkDir()).filePath(QStringLiteral("script.sql"));
    for (const TVictimScript& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Psql(setUp.arg(byClient) + setUp.arg(byWindow)).isEmpty());
        const QString script = QString::fromUtf8(c.script);
        FEnv.WriteFile(QStringLiteral("script.sql"), script.toUtf8());
        const QStringList client = Psql({}, file, byClient);
        const bool clientRan = !client.join(QLatin1Char('\n')).contains(QLatin1String("ERROR"));
        RunScript(script);
        EXPECT_EQ(FDialogs->Messages.empty(), clientRan) << FDialogs->Texts().join('|').toStdString();
        EXPECT_EQ(state(byWindow), state(byClient)) << FDialogs->Texts().join('|').toStdString();
    }
    Psql(QStringLiteral("drop schema %1 cascade; drop schema %2 cascade").arg(byClient, byWindow));
}

// Regression: SQLite reads [names] to their first "]" and back-ticked names; the window read a
// "/*" in one as a comment and sent a script's first statement cut short, the rest never.
TEST_F(Reading, SqliteRunsOfEachScriptWhatSqlite3Runs)
{
    const QString byClient = QDir(FEnv.WorkDir()).filePath(QStringLiteral("client.db"));
    const QString byWindow = QDir(FEnv.WorkDir()).filePath(QStringLiteral("window.db"));
    const QString setUp = QStringLiteral("drop table if exists r; drop table if exists victim;"
                                         "create table r (n integer primary key, v text); create table victim (a);");
    ASSERT_TRUE(Sqlite3Runs(byWindow, setUp));
    UseSQLiteFile(FForm, byWindow);
    const TVictimScript cases[] = {
        {"comment marks in bracketed names",
         "select 1 as [/*]; insert into r (v) values ('a'); select 2 as [*/];\ninsert into r (v) values ('b');\n"},
        {"a quote and a bracket in names",
         "select 1 as [it's], 2 as `it's [`; insert into r (v) values ('a'); -- it's; drop table victim;\n"
         "select 1 as `a/*`; insert into r (v) values ('b'); select 2 as `*/`;\n"},
        {"a bracket name ends at its first bracket",
         "insert into r (v) select [a]] from (select 'x' as [a]]); insert into r (v) values ('b');\n"},
    };
    const QString state = QStringLiteral("select n || '=' || v from r order by n;"
                                         "select count(*) from sqlite_master where name = 'victim'");
    for (const TVictimScript& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Sqlite3Runs(byClient, setUp));
        ASSERT_TRUE(Sqlite3Runs(byWindow, setUp));
        const QString script = QString::fromUtf8(c.script);
        const bool clientRan = Sqlite3Runs(byClient, script);
        RunScript(script);
        EXPECT_EQ(FDialogs->Messages.empty(), clientRan) << FDialogs->Texts().join('|').toStdString();
        EXPECT_EQ(SqliteClientRows(byWindow, state), SqliteClientRows(byClient, state))
            << FDialogs->Texts().join('|').toStdString();
    }
}

// Regression: SQL Server nests block comments; the window ended one at its inner "*/" and sent
// what followed, a "drop" between GO lines included, as batches of their own. Natively the batch
// keeps its comment; as a standard ODBC connection the runner takes comments out.
TEST_F(Reading, SqlServerReceivesNothingFromInsideANestedComment)
{
    const char* const script = "/* outer /* inner */ ; drop table victim; */ insert into r values ('a');\n"
                               "/* outer\n/* inner */\nGO\ndrop table victim\nGO\n*/\ninsert into r values ('b')\nGO\n"
                               "insert into r values ('c')";
    const struct {
        TServerKind kind;
        QStringList batches;
    } routes[] = {
        {skMSSQL7,
         {QStringLiteral("/* outer /* inner */ ; drop table victim; */ insert into r values ('a')"),
          QStringLiteral("/* outer\n/* inner */\nGO\ndrop table victim\nGO\n*/\ninsert into r values ('b')"),
          QStringLiteral("insert into r values ('c')")}},
        {skStandard,
         {QStringLiteral("insert into r values ('a')"), QStringLiteral("insert into r values ('b')"),
          QStringLiteral("insert into r values ('c')")}},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(ServerKindName(route.kind).toStdString());
        TdsServer tds;
        const QString log = QDir(FEnv.WorkDir()).filePath(QStringLiteral("requests-%1.jsonl").arg(int(route.kind)));
        const QString problem = tds.Start(TdsScenarioAnswering(QStringLiteral(".*insert into r values .*")),
                                          {QStringLiteral("--log-file"), log});
        if (!problem.isEmpty())
            GTEST_SKIP() << problem.toStdString();
        OveltDM1->MainADOConnection->SetConnectionString(
            tds.ConnectionString(QStringLiteral("sa"), QStringLiteral("pw")));
        OveltDM1->MainADOConnection->Open();
        FForm->UseConnection(route.kind);
        RunScript(QString::fromUtf8(script));
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
        OveltDM1->MainADOConnection->Close();
        tds.Stop();
        QStringList batches = TdsLoggedBatches(log);
        // Only the script's batches: the driver's and the window's own requests come around them.
        batches.removeIf([](const QString& b) {
            return !b.contains(QLatin1String("insert into r")) && !b.contains(QLatin1String("victim"));
        });
        EXPECT_EQ(batches, route.batches);
    }
}

} // namespace
