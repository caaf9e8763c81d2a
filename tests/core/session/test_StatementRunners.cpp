// The statement runners against real drivers: SQLite through its ODBC driver, the MariaDB test
// server through the native client and through ODBC, and FreeTDS against the TDS test server.
#include "core/session/StatementRunners.h"

#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "core/sql/Quoting.h"
#include "core/sql/StatementText.h"
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Dialogs.h"
#include "tests/core/session/DataModuleFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(SelectLive, OnlyTheWordAfterALeadingSelect)
{
    struct Case {
        const char* in;
        const char* out;
        bool found;
    };
    // Only the word "live" directly after a select that opens the statement, after any leading
    // comments, is cut, and the blanks around it stay. The word inside quotes or comments, inside
    // a longer word, or after a later select stays put. Quoted names later in the statement do not
    // stop the cut.
    const Case cases[] = {
        {"select live * from t", "select  * from t", true},
        {"SELECT Live a from t", "SELECT  a from t", true},
        {"/* c */ select\nlive\nx", "/* c */ select\n\nx", true},
        // Regression: the phrase was found anywhere and cut other words.
        {"select lively from t", "select lively from t", false},
        {"select 'select live' from t", "select 'select live' from t", false},
        {"insert into t select live from u", "insert into t select live from u", false},
        {"select /* live */ a", "select /* live */ a", false},
        {"selectlive a", "selectlive a", false},
        // "Open Table" on names in each kind's quotes, one of them the word itself.
        {"select live * from [user]", "select  * from [user]", true},
        {"select live * from `live`", "select  * from `live`", true},
        {"select live * from \"select live\"", "select  * from \"select live\"", true},
        {"select [live] from t", "select [live] from t", false},
        {"select `live` from t", "select `live` from t", false},
    };
    for (const Case& c : cases) {
        // The flag starts as the opposite of the expected value, so the check shows that the
        // function writes it in both directions.
        bool found = !c.found;
        EXPECT_EQ(RemoveSelectLive(QString::fromUtf8(c.in), LexicalRulesOf(skMySQL), &found), QString::fromUtf8(c.out))
            << c.in;
        EXPECT_EQ(found, c.found) << c.in;
    }
}

TEST_F(DataModule, MainRunnerResultCodes)
{
    ConnectSQLite();
    // The main runner returns one code per path and lets driver errors escape as exceptions
    // instead of showing them.
    EXPECT_EQ(ExecuteMainQuery(QStringLiteral("create table t (a int, b text);"), qtCommand), rcCommandExecuted);
    EXPECT_EQ(ExecuteMainQuery(QStringLiteral("insert into t values (1, 'x') /* note */"), qtCommand),
              rcCommandExecuted);
    // The text handed to the driver loses both the leading comment and the word "live".
    EXPECT_EQ(ExecuteMainQuery(QStringLiteral("/* c */ select live * from t"), qtQuery), rcRowsReturned);
    EXPECT_EQ(OveltDM1->MainQuery->SQLText(), QStringLiteral("select  * from t"));
    EXPECT_EQ(OveltDM1->MainQuery->RecordCount(), 1);
    EXPECT_EQ(ExecuteMainQuery(QStringLiteral("insert into t values (2, 'y')"), qtQuery), rcOther)
        << "a query kind that returns no rows";
    // An unknown kind that yields rows also gives rcOther, and its result stays open: count(*)
    // reads 2 after both inserts, so the insert run under the query kind did run.
    EXPECT_EQ(ExecuteMainQuery(QStringLiteral("select count(*) from t"), qtUnknown), rcOther);
    EXPECT_EQ(OveltDM1->MainQuery->Fields(0)->AsInteger(), 2);
    // An unknown kind without a result set gives rcNoResultSet.
    EXPECT_EQ(ExecuteMainQuery(QStringLiteral("delete from t where a = 2"), qtUnknown), rcNoResultSet);
    EXPECT_EQ(ExecuteMainQuery(QStringLiteral("do nothing"), qtVarnholtCommand), rcOther);
    EXPECT_THROW(ExecuteMainQuery(QStringLiteral("insert into nowhere values (1)"), qtCommand), Exception);
    EXPECT_THROW(ExecuteMainQuery(QStringLiteral("select * from nowhere"), qtQuery), Exception);
    // A failed "use" passes to the caller and leaves the database name alone.
    CurrentDatabase = QStringLiteral("before");
    EXPECT_THROW(ExecuteMainQuery(QStringLiteral("use other"), qtChangingDatabase), Exception);
    EXPECT_EQ(CurrentDatabase, QStringLiteral("before"));
    // None of the failures above showed a dialog; each one reached the test as an exception.
    EXPECT_TRUE(FDialogs->Messages.empty());
}

// Regression: the SQLite driver refused a statement led by a line comment holding ";" ("only one
// SQL statement allowed"), and the comment made a query of the unknown kind.
TEST_F(DataModule, LeadingCommentsReachTheSQLiteDriverAsItTakesThem)
{
    ConnectSQLite();
    ExecuteMainQuery(QStringLiteral("create table t (a int)"), qtCommand);
    const struct {
        const char* Text;
        TQueryResultCode Code;
        int Count; // rows of t afterwards, or of the result
    } cases[] = {
        {"-- c1; c2\ninsert into t values (1)", rcCommandExecuted, 1},
        {"-- a; b\r\n  /* c; d */\n-- e\n\tinsert into t values (2)", rcCommandExecuted, 2},
        {"-- c1; c2\nselect a from t", rcRowsReturned, 2},
        {"/* x; y */ -- z; w\nselect a from t where a = 2", rcRowsReturned, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const QString text = QString::fromUtf8(c.Text);
        // Without the keyword file only "select" is known; the comments in front hide it no more.
        const TQueryType kind =
            c.Code == rcCommandExecuted ? qtCommand : GetQueryType(text, ConnectionLexicalRules(skStandard));
        EXPECT_EQ(kind, c.Code == rcCommandExecuted ? qtCommand : qtQuery);
        // For commands, Count is checked by counting t afterwards: 1 after the first insert and 2
        // after the second. For selects it is the number of rows returned: 2 for all rows and 1
        // for a = 2.
        EXPECT_EQ(ExecuteMainQuery(text, kind), c.Code);
        if (c.Code == rcCommandExecuted) {
            ExecuteMainQuery(QStringLiteral("select count(*) from t"), qtQuery);
            EXPECT_EQ(OveltDM1->MainQuery->Fields(0)->AsInteger(), c.Count);
        } else {
            EXPECT_EQ(OveltDM1->MainQuery->RecordCount(), c.Count);
        }
    }
    EXPECT_TRUE(FDialogs->Messages.empty());
}

TEST_F(DataModule, ADORunnerShowsErrorsAndReportsThemByCode)
{
    ConnectSQLite();
    // Unlike the main runner, the ADO runner catches driver failures, shows each one in a single
    // error dialog and returns a code saying it did so.
    EXPECT_EQ(ExecuteADOQuery(QStringLiteral("create table t (a int)"), qtCommand), rcCommandExecuted);
    EXPECT_EQ(ExecuteADOQuery(QStringLiteral("select * from t;"), qtQuery), rcRowsReturned);
    EXPECT_EQ(OveltDM1->ADOQuery->SQLText(), QStringLiteral("select * from t;")) << "the text stays as given";
    EXPECT_EQ(ExecuteADOQuery(QStringLiteral("insert into t values (1)"), qtUnknown), rcNoResultSet);
    EXPECT_TRUE(FDialogs->Messages.empty()) << "no rows is not an error";

    struct Case {
        const char* sql;
        TQueryType type;
        TQueryResultCode code;
    };
    const Case failures[] = {
        {"select * from nowhere", qtQuery, rcQueryErrorShown},
        {"insert into nowhere values (1)", qtCommand, rcCommandErrorShown},
        // Regression: a failed unclassified statement passed silently.
        {"selec broken", qtUnknown, rcCommandErrorShown},
        // Regression: a failed "use" looked like success.
        {"use other", qtChangingDatabase, rcCommandErrorShown},
    };
    CurrentDatabase = QStringLiteral("before");
    for (const Case& c : failures) {
        // The messages are cleared each round, so the expected count of one applies to each
        // statement.
        FDialogs->Messages.clear();
        EXPECT_EQ(ExecuteADOQuery(QString::fromUtf8(c.sql), c.type), c.code) << c.sql;
        ASSERT_EQ(FDialogs->Messages.size(), 1u) << c.sql;
        EXPECT_EQ(FDialogs->Messages[0].Type, mtError);
        EXPECT_EQ(FDialogs->Messages[0].Buttons, mbOK);
        EXPECT_FALSE(FDialogs->Messages[0].Text.isEmpty());
    }
    // None of the failed statements, the failed "use" included, changed the current database.
    EXPECT_EQ(CurrentDatabase, QStringLiteral("before"));
}

TEST_F(DataModule, MySQLRunner)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable on 127.0.0.1:" << MySqlTestPort().toStdString();
    // The table is dropped first, so a table left by an earlier run does not make the create fail.
    ExecuteMySQLQuery(QStringLiteral("drop table if exists runner_t"), qtCommand);
    EXPECT_EQ(ExecuteMySQLQuery(QStringLiteral("create table runner_t (id int primary key, v varchar(20))"), qtCommand),
              rcCommandExecuted);
    // The trailing "#" comment is cut, but the "#" inside the string literal is stored as data.
    EXPECT_EQ(
        ExecuteMySQLQuery(QStringLiteral("insert into runner_t values (1, 'a#b'), (2, 'Grüße') # note"), qtCommand),
        rcCommandExecuted);
    EXPECT_EQ(ExecuteMySQLQuery(QStringLiteral("select v from runner_t order by id # tail\r\n"), qtQuery),
              rcRowsReturned);
    // The runner strips the trailing comment and the line break from the text it hands the query.
    EXPECT_EQ(OveltDM1->MySQLQuery1->SQLText(), QStringLiteral("select v from runner_t order by id"));
    // A plain select asks for no live result. "select live" below turns RequestLive on and leaves
    // the word out of the text.
    EXPECT_FALSE(OveltDM1->MySQLQuery1->RequestLive());
    EXPECT_EQ(OveltDM1->MySQLQuery1->Fields(0)->AsString(), QStringLiteral("a#b"));

    EXPECT_EQ(ExecuteMySQLQuery(QStringLiteral("select live * from runner_t"), qtQuery), rcRowsReturned);
    EXPECT_TRUE(OveltDM1->MySQLQuery1->RequestLive());
    EXPECT_EQ(OveltDM1->MySQLQuery1->SQLText(), QStringLiteral("select  * from runner_t"));

    // No row has id 9, so the unknown kind gets rcNoResultSet. The same update run as a query kind
    // gives rcOther.
    EXPECT_EQ(ExecuteMySQLQuery(QStringLiteral("update runner_t set v = 'c' where id = 9"), qtUnknown), rcNoResultSet);
    EXPECT_EQ(ExecuteMySQLQuery(QStringLiteral("update runner_t set v = 'c'"), qtQuery), rcOther);
    // The semicolon is left out of the name recorded as the current database.
    EXPECT_EQ(ExecuteMySQLQuery(QStringLiteral("use mysql;"), qtChangingDatabase), rcDatabaseChanged);
    EXPECT_EQ(CurrentDatabase, QStringLiteral("mysql"));
    EXPECT_THROW(ExecuteMySQLQuery(QStringLiteral("use no_such_db"), qtChangingDatabase), Exception);
    EXPECT_EQ(CurrentDatabase, QStringLiteral("mysql"));
    EXPECT_THROW(ExecuteMySQLQuery(QStringLiteral("select * from nowhere"), qtQuery), Exception);
    // The table is qualified with the test database because the "use" above left the session in
    // mysql.
    ExecuteMySQLQuery(QStringLiteral("drop table tavlo_test.runner_t"), qtCommand);
}

TEST_F(DataModule, UseThroughODBCChangesTheDatabase)
{
    OveltDM1->MainADOConnection->SetConnectionString(
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB Unicode};Server=127.0.0.1;Port=%1;"
                       "Database=tavlo_test;CHARSET=utf8mb4\";User ID=tavlo;Password=tavlo-test")
            .arg(MySqlTestPort()));
    // The test is skipped, not failed, when the server cannot be reached.
    try {
        OveltDM1->MainADOConnection->Open();
    } catch (const Exception& e) {
        GTEST_SKIP() << "MariaDB test server not reachable through ODBC: " << e.Message().toStdString();
    }
    // Through an ODBC connection, the ADO runner reports the switch and records the new database
    // name without any dialog.
    EXPECT_EQ(ExecuteADOQuery(QStringLiteral("use mysql;"), qtChangingDatabase), rcDatabaseChanged);
    EXPECT_EQ(CurrentDatabase, QStringLiteral("mysql"));
    EXPECT_TRUE(FDialogs->Messages.empty());
}

// SQL Server through FreeTDS: the statement text, the rows, the column names and the server's
// messages keep every character, those beyond U+FFFF included. The server answers only the exact
// text, and its request log shows what arrived.
TEST_F(DataModule, FreeTdsStatementsResultsAndMessagesKeepEveryCharacter)
{
    // Each string mixes characters beyond U+FFFF with accented and CJK ones, so any loss of a
    // surrogate pair or narrowing on the way shows as a mismatch.
    const QString value = QStringLiteral("🔑 Grüße 名 𝄞");
    const QString column = QStringLiteral("k🔑名");
    const QString printed = QStringLiteral("printed 🔑 Grüße 名");
    const QString failure = QStringLiteral("no 𝄞 here: Grüße");
    const struct {
        QString Sql;
        TQueryType Kind;
        TQueryResultCode Code;
        QJsonArray Response;
    } cases[] = {
        {QStringLiteral("select N'%1' as [%2]").arg(value, column), qtQuery, rcRowsReturned,
         QJsonArray{QJsonObject{{"info", printed}},
                    QJsonObject{{"columns", QJsonArray{QJsonObject{{"name", column}, {"type", "NVARCHAR(40)"}}}},
                                {"rows", QJsonArray{QJsonArray{value}}}}}},
        {QStringLiteral("update [t🔑] set v = N'%1' where k = N'名'").arg(value), qtCommand, rcCommandExecuted,
         QJsonArray{QJsonObject{{"info", printed}}, QJsonObject{{"rowcount", 1}}}},
        {QStringLiteral("select * from [%1]").arg(value), qtQuery, rcQueryErrorShown,
         QJsonArray{QJsonObject{
             {"error", QJsonObject{{"number", 50001}, {"severity", 16}, {"state", 1}, {"message", failure}}}}}},
    };
    // The server matches each statement by its exact text and replays the response listed for it:
    // an info message then rows, an info message then a row count, or an error.
    QJsonArray rules;
    for (const auto& c : cases)
        rules << QJsonObject{{"sql", c.Sql}, {"response", c.Response}};
    const QString database = QStringLiteral("shop🔑名");
    TdsServer tds;
    const QString log = QDir(FEnv.WorkDir()).filePath(QStringLiteral("requests.jsonl"));
    // The server logs every request as one JSON object per line in the work directory, and the
    // file is read back at the end.
    const QString reason = tds.Start(QJsonObject{{"statements", rules}, {"databases", QJsonArray{"master", database}}},
                                     {QStringLiteral("--log-file"), log});
    if (!reason.isEmpty())
        GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();
    TADOConnection* conn = OveltDM1->MainADOConnection;
    conn->SetConnectionString(tds.ConnectionString(QStringLiteral("sa"), QStringLiteral("secret")));
    conn->Open();
    OveltDM1->ServerKind = skMSSQL7;

    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql.toStdString());
        FDialogs->Messages.clear();
        EXPECT_EQ(ExecuteADOQuery(c.Sql, c.Kind), c.Code);
        if (c.Code == rcQueryErrorShown) {
            // For the failing case, the dialog text must be the server's own message, unchanged.
            ASSERT_EQ(FDialogs->Messages.size(), 1u);
            EXPECT_EQ(FDialogs->Messages[0].Text, failure);
            continue;
        }
        EXPECT_TRUE(FDialogs->Messages.empty());
        // The info message does not become a dialog; it is expected among the connection's error
        // collection instead.
        QStringList messages;
        for (const TADOError& e : conn->Errors())
            messages << e.Description;
        EXPECT_TRUE(messages.contains(printed)) << messages.join(u'|').toStdString();
        if (c.Kind == qtQuery) {
            TADOQuery* q = OveltDM1->ADOQuery;
            EXPECT_EQ(q->RecordCount(), 1);
            // This guard turns a missing row into one failure instead of a read of a field of an
            // empty result.
            if (q->RecordCount() == 1) {
                EXPECT_EQ(q->Fields(0)->FieldName(), column);
                EXPECT_EQ(q->Fields(0)->AsString(), value);
            }
        } else {
            // The update's reply carried a row count of 1, which must come through as
            // RowsAffected.
            EXPECT_EQ(OveltDM1->ADOQuery->RowsAffected(), 1);
        }
    }

    // The server's name of the database it switched to, as the driver reports it.
    const QString use = QStringLiteral("use [%1]").arg(database);
    EXPECT_EQ(ExecuteADOQuery(use, qtChangingDatabase), rcDatabaseChanged);
    // The connection reports the name the server switched to, which must equal the name sent
    // inside the brackets.
    EXPECT_EQ(conn->CurrentDatabase(), database);

    // The connection is closed and the server stopped before the log is read.
    conn->Close();
    tds.Stop();
    QStringList batches;
    // Only batch entries carry statement text under "sql"; entries of other kinds are skipped.
    for (const QByteArray& line : ReadFileBytes(log).split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.value("kind").toString() == QLatin1String("batch"))
            batches << entry.value("sql").toString();
    }
    QStringList sent{use};
    for (const auto& c : cases)
        sent << c.Sql;
    // Every statement, the "use" included, must have reached the server unchanged.
    for (const QString& sql : sent)
        EXPECT_TRUE(batches.contains(sql)) << sql.toStdString() << "\nthe server got:\n"
                                           << batches.join(u'\n').toStdString();
}

} // namespace
