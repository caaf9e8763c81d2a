// How the window reads the literals and comments of the scripts it runs: as the server behind the
// connection reads them. On MariaDB (native and through its ODBC driver) a script gives what the
// mariadb client gives, executable comments and hints included; on SQLite, SQL Server and
// PostgreSQL a backslash in a literal is an ordinary character.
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

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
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
        bool overOdbc = true;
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
        // MariaDB's ODBC driver takes the "*/" in the literal for the comment's end and the ";"
        // behind it for a second statement of its own: the server refuses what it is sent.
        {"executable comment with a closing mark in a literal",
         "insert into r (v) values (concat('/*' /*!40101 , '*/;' */, ' x'));\ninsert into r (v) values ('b');\n",
         false},
        {"dash comment with a quote", "-- it's a note; not a statement\ninsert into r (v) values ('a'); -- don't\n"
                                      "insert into r (v) values (1--'2');\n"},
        {"hash comment with a quote", "# it's a note; not a statement\ninsert into r (v) values ('a'); # don't\n"
                                      "insert into r (v) values ('b#c');\n"},
        {"backslash escape",
         "insert into r (v) values ('it\\'s; /* kept */ \\\\');\ninsert into r (v) values ('b');\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (Odbc() && !c.overOdbc)
            continue;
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
    if (const QString why = PostgreSqlTestServerProblem(); !why.isEmpty()) {
        if (PostgreSqlTestServerStarted())
            FAIL() << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    OveltDM1->MainADOConnection->SetConnectionString(PostgreSqlOdbcConnectionString());
    OveltDM1->MainADOConnection->Open();
    FForm->UseConnection(skStandard);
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
    const QString problem = tds.Start(QJsonDocument::fromJson(R"json({
      "databases": ["master"], "database": "master",
      "statements": [{"regex": "update t set .*", "response": {"rowcount": 1}}]})json")
                                          .object(),
                                      {QStringLiteral("--log-file"), log});
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    OveltDM1->MainADOConnection->SetConnectionString(tds.ConnectionString(QStringLiteral("sa"), QStringLiteral("pw")));
    OveltDM1->MainADOConnection->Open();
    FForm->UseConnection(skStandard);
    ASSERT_EQ(OveltDM1->MainADOConnection->NormalizedDbmsName(), QStringLiteral("MSSQL"));
    RunScript(QString::fromUtf8(kBackslashUpdate) + QStringLiteral(" /* gone */"));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    tds.Stop();
    QStringList batches;
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonObject e = QJsonDocument::fromJson(line).object();
        if (e.value(QStringLiteral("kind")).toString() == QLatin1String("batch"))
            batches << e.value(QStringLiteral("sql")).toString();
    }
    EXPECT_TRUE(batches.contains(QString::fromUtf8(kBackslashUpdate))) << batches.join('|').toStdString();
}

} // namespace
