// The run road of the main window against real servers: scripts and single statements on
// MariaDB (native and ODBC), the worker through FreeTDS and the TDS test server, SQLite through
// ODBC; result texts, provider messages, cancel, errors and the batch separator; and the
// statement history when the settings folder cannot take it.
#include "workbench/MainWindow.h"

#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "core/sql/StatementText.h"
#include "platform/data/ADODB.h"
#include "platform/data/BusyCursor.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"
#include "workbench/TimerLabel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QThread>
#include <QToolBar>

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <memory>
#include <thread>

namespace {

const bool registered = UseWorkbenchTestApplication();

QJsonObject Json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The scenario of the TDS test server that the SQL Server cases share.
const char* const kScenario = R"json({
  "databases": ["master", "shop"],
  "database": "master",
  "statements": [
    {"sql": "select id, name from users",
     "response": [{"columns": [{"name": "id", "type": "INT"}, {"name": "name", "type": "NVARCHAR(50)"}],
                   "rows": [[1, "Anna"], [2, "Bo"]]}]},
    {"sql": "select hello",
     "response": [{"info": {"number": 0, "message": "Hello from the server"}},
                  {"columns": [{"name": "x", "type": "INT"}], "rows": [[1]]}]},
    {"regex": "(--[^\\n]*\\n)*select 1 as one",
     "response": [{"columns": [{"name": "one", "type": "INT"}], "rows": [[1]]}]},
    {"regex": "(--[^\\n]*\\n)*select 5 as five",
     "response": [{"columns": [{"name": "five", "type": "INT"}], "rows": [[5]]}]},
    {"sql": "waitfor delay '00:00:30'", "response": [{"sleep": 30}, {"rowcount": 0}]},
    {"sql": "waitfor delay '00:00:05'", "response": [{"sleep": 5}, {"rowcount": 0}]},
    {"regex": "update slow set v = \\d+", "response": [{"sleep": 2}, {"rowcount": 1}]},
    {"regex": "update users set .*", "response": {"rowcount": 3}},
    {"regex": "insert into t values \\(\\d+\\)", "response": {"rowcount": 1}},
    {"regex": ".*insert into (lit|\\[([^]]|\\]\\])*\\]) values .*", "response": {"rowcount": 1}}
  ]
})json";

class Run : public WorkbenchWindowTest {
protected:
    bool ConnectMySQL()
    {
        if (!ConnectMySQLTestServer(OveltDM1->MySQLDatabase1))
            return false;
        FForm->UseConnection(skMySQL);
        return true;
    }

    // By default as an ADO kind, which runs single statements on the worker; skStandard is the
    // kind the connect dialog gives a MariaDB data source.
    bool ConnectMariaDbOdbc(TServerKind kind = skAccess)
    {
        OveltDM1->MainADOConnection->SetConnectionString(
            MariaDbOdbcConnectionString(QStringLiteral(";CHARSET=utf8mb4")));
        try {
            OveltDM1->MainADOConnection->Open();
        } catch (const Exception&) {
            return false;
        }
        FForm->UseConnection(kind);
        return true;
    }

    void ConnectSQLite()
    {
        const QString db = QDir(FEnv.WorkDir()).filePath(QStringLiteral("run.db"));
        OveltDM1->MainADOConnection->SetConnectionString(
            QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"").arg(db));
        OveltDM1->MainADOConnection->Open();
        FForm->UseConnection(skStandard);
    }

    // Starts the TDS server and connects as SQL Server 7 or later; empty or the reason it cannot.
    QString ConnectTds(const QStringList& extraArgs = {})
    {
        return ConnectWindowToTds(FForm, FTds, Json(kScenario), extraArgs);
    }

    // Runs a text and waits for the worker, when one started, to finish.
    void RunAndWait(const QString& text)
    {
        FForm->RunQuery(text);
        ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
    }

    void ClearMessagesOf(QWidget* page) const
    {
        if (TMessagesForm* w = FForm->MessagesWindowOf(page))
            w->ClearMessages();
    }

    QStringList MessageLines(QWidget* page) const
    {
        TMessagesForm* w = FForm->MessagesWindowOf(page);
        return w ? w->MessagesText().split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    }

    // The first value of a statement's first row, as an integer.
    static qint64 Select(TADOConnection* c, const QString& sql)
    {
        TADOQuery q;
        q.SetConnection(c);
        q.SQL() << sql;
        q.Open();
        return q.Fields(0)->AsLargeInt();
    }

    int MySqlCount(const QString& table)
    {
        TZMySqlQuery* q = OveltDM1->MySQLInfoQuery;
        q->Close();
        q->SQL() = QStringList{QStringLiteral("select count(*) from ") + table};
        q->Open();
        const int n = q->Fields(0)->AsInteger();
        q->Close();
        return n;
    }

    void MySqlExec(const QString& sql)
    {
        TZMySqlQuery* q = OveltDM1->MySQLInfoQuery;
        q->Close();
        q->SQL() = QStringList{sql};
        q->ExecSQL();
    }

    QString SqliteFile() const { return QDir(FEnv.WorkDir()).filePath(QStringLiteral("run.db")); }

    // The SQL texts the TDS test server received, in order, from its request log.
    static QStringList TdsReceived(const QString& logFile)
    {
        QFile f(logFile);
        QStringList sent;
        if (!f.open(QIODevice::ReadOnly))
            return sent;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QString sql = QJsonDocument::fromJson(line).object().value(QStringLiteral("sql")).toString();
            if (!sql.isEmpty())
                sent << sql;
        }
        return sent;
    }

    // The TDS server's request log, for what the server did with each batch.
    QString TdsLog() const { return QDir(FEnv.WorkDir()).filePath(QStringLiteral("requests.jsonl")); }
    // The texts of the log's entries of one kind ("batch", "complete", "attention"), in order.
    QStringList TdsLogged(const char* kind) const
    {
        QStringList out;
        QFile f(TdsLog());
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QJsonObject e = QJsonDocument::fromJson(line).object();
            if (e.value(QStringLiteral("kind")).toString() == QLatin1String(kind))
                out << e.value(QLatin1String(kind) == QLatin1String("batch") ? QStringLiteral("sql")
                                                                             : QStringLiteral("batch"))
                           .toString();
        }
        return out;
    }

    TempEnvironment FEnv;
    TdsServer FTds;
};

// "n\thex" rows of the command-line clients as "n=text".
QStringList DecodeHexColumn(const QStringList& rows)
{
    QStringList out;
    for (const QString& row : rows) {
        const QStringList cells = row.split(QLatin1Char('\t'));
        out << cells.value(0) + QLatin1Char('=') + QString::fromUtf8(QByteArray::fromHex(cells.value(1).toLatin1()));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Texts that run nothing, off-line and splitting

TEST_F(Run, ShowMessagesWindowBringsAClosedWindowBack)
{
    ASSERT_TRUE(FForm->PagePopUp->actions().contains(FForm->ShowMessagesWindow1));
    EXPECT_EQ(FForm->ShowMessagesWindow1->text(), QStringLiteral("Show Messages Window"));
    FForm->MessagesForm->close();
    ASSERT_FALSE(FForm->MessagesForm->isVisible());
    FForm->ShowMessagesWindow1->trigger();
    EXPECT_TRUE(FForm->MessagesForm->isVisible());
}

TEST_F(Run, TextsThatRunNothing)
{
    ASSERT_FALSE(CommandKeywords.isEmpty()) << "the keyword file was not loaded: statements would not be classified";
    // Off-line, a single statement does nothing at all.
    FForm->SyntaxMemo1->SetText(QStringLiteral("select 1"));
    FForm->RunButtonClick();
    EXPECT_TRUE(FDialogs->Messages.empty());
    EXPECT_EQ(FForm->SessionQueryCount(), 0);

    ConnectSQLite();
    struct Case {
        QString Text;
        bool ByRunButton;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("  x "), true}, // two characters or fewer: Run ignores it
        {QString(), false},             // Ctrl+E in an empty editor
        {QStringLiteral(" ; "), false}, // only a separator
        {QStringLiteral("GO\n;\nGO"), false},
    };
    for (const Case& c : cases) {
        FForm->SyntaxMemo1->SetText(c.Text);
        c.ByRunButton ? FForm->RunButtonClick() : FForm->Execute1Click();
        EXPECT_EQ(FForm->SessionQueryCount(), 0) << c.Text.toStdString();
        EXPECT_TRUE(FDialogs->Messages.empty()) << c.Text.toStdString();
    }
}

// Regression: off-line, a script went to the runners, which failed on the closed connection
// ("The connection string names no provider.").
TEST_F(Run, OffLineAScriptIsNotSentAndTheWindowSaysSoOnce)
{
    const QString notConnected = QStringLiteral("You must connect to a database before submitting commands.");
    // Off-line from the start.
    FForm->SyntaxMemo1->SetText(QStringLiteral("select 1;\nselect 2"));
    FForm->RunButtonClick();
    EXPECT_EQ(FDialogs->Texts(), QStringList{notConnected});
    EXPECT_TRUE(FForm->Statements().isEmpty());
    EXPECT_EQ(FForm->SessionQueryCount(), 0);

    // After Disconnect: the server receives nothing of the script.
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    RunAndWait(QStringLiteral("drop table if exists om_offline;\ncreate table om_offline (a int)"));
    ASSERT_TRUE(FDialogs->Messages.size() == 1u) << FDialogs->Texts().join('|').toStdString();
    FForm->Disconnect1->trigger();
    ASSERT_FALSE(FForm->Connected());
    const int counted = FForm->SessionQueryCount();
    FForm->SyntaxMemo1->SetText(
        QStringLiteral("insert into om_offline values (1);\ninsert into om_offline values (2)"));
    FForm->RunButtonClick();
    EXPECT_EQ(FDialogs->Texts(), (QStringList{notConnected, notConnected}));
    EXPECT_EQ(FForm->SessionQueryCount(), counted);
    // A single statement stays silent.
    FForm->SyntaxMemo1->SetText(QStringLiteral("insert into om_offline values (3)"));
    FForm->RunButtonClick();
    EXPECT_EQ(FDialogs->Messages.size(), 2u) << FDialogs->Texts().join('|').toStdString();
    EXPECT_EQ(MariaDbClientRows(QStringLiteral("select count(*) from om_offline")), QStringList{QStringLiteral("0")});
}

TEST_F(Run, SingleStatementsAndScriptsOnSQLite)
{
    ConnectSQLite();
    // "select 1;" alone is one statement.
    FForm->RunQuery(QStringLiteral("select 1 as a;"));
    EXPECT_EQ(FForm->SessionQueryCount(), 1);
    EXPECT_EQ(OveltDM1->MainQuery->RecordCount(), 1);
    EXPECT_EQ(FForm->PageControl1->currentWidget(), FForm->ResultsTab);
    EXPECT_EQ(FForm->DBResultsModel->rowCount(), 1);
    EXPECT_EQ(FForm->LastQueryHash(), TOveltForm::QueryHash(QStringLiteral("select 1 as a")));

    // Two lines, two statements: a script.
    FForm->PageControl1->setCurrentWidget(FForm->QueryTab);
    FForm->RunQuery(QStringLiteral(
        "create table s (a int);\ninsert into s values (1);\ninsert into s values (2);\nselect a from s"));
    EXPECT_EQ(FForm->SessionQueryCount(), 5);
    EXPECT_TRUE(FForm->Statements().isEmpty());
    EXPECT_EQ(FForm->PageControl1->currentWidget(), FForm->ResultsTab) << "the last statement was a select";
    EXPECT_EQ(OveltDM1->MainQuery->RecordCount(), 2);
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();

    // The same statement in another letter case has the same hash.
    FForm->RunQuery(QStringLiteral("SELECT 1 AS A"));
    EXPECT_EQ(FForm->LastQueryHash(), TOveltForm::QueryHash(QStringLiteral("select 1 as a")));
}

// ---------------------------------------------------------------------------------------------
// MariaDB

TEST_F(Run, ScriptOfSeveralStatementsOnMariaDb)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    const int historyBefore = FForm->HistoryListBox->count();
    FForm->SyntaxMemo1->SetText(QStringLiteral("drop table if exists om_script;\n"
                                               "create table om_script (id int, name varchar(20));\n"
                                               "insert into om_script values (1, 'Grüße'), (2, 'b');\n"
                                               "select id, name from om_script order by id"));
    FForm->RunButtonClick();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    EXPECT_EQ(FForm->SessionQueryCount(), 4);
    EXPECT_EQ(FForm->HistoryListBox->count(), historyBefore + 4);
    EXPECT_EQ(FForm->PageControl1->currentWidget(), FForm->ResultsTab);
    ASSERT_EQ(FForm->DBResultsModel->rowCount(), 2);
    EXPECT_EQ(FForm->DBResultsModel->index(0, 1).data().toString(), QStringLiteral("Grüße"));
    EXPECT_EQ(FForm->LastQueryHash(),
              TOveltForm::QueryHash(QStringLiteral("select id, name from om_script order by id")));
}

TEST_F(Run, MariaDbWorkShowsTheWaitCursorWhileItRuns)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    const struct {
        const char* Label;
        std::function<void()> Work;
    } cases[] = {
        {"statement",
         [&] {
             FForm->SyntaxMemo1->SetText(QStringLiteral("select 1"));
             FForm->RunButtonClick();
         }},
        {"script",
         [&] {
             FForm->SyntaxMemo1->SetText(QStringLiteral("select 1;\nselect 2"));
             FForm->RunButtonClick();
         }},
        {"administration page's query", [&] { FForm->ServerStatus1->trigger(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const long before = TBusyCursor::TimesShown();
        c.Work();
        EXPECT_GT(TBusyCursor::TimesShown(), before);
        // Back to the normal cursor once it is done.
        EXPECT_EQ(TBusyCursor::Showing(), 0);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    }
}

TEST_F(Run, ErrorInsideScriptEndsItAtThatStatement)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    FForm->RunQuery(QStringLiteral("drop table if exists om_err;\ncreate table om_err (a int)"));
    FForm->SyntaxMemo1->SetText(QStringLiteral("insert into om_err values (1);\n"
                                               "select * from om_no_such_table;\n"
                                               "insert into om_err values (2)"));
    FForm->RunButtonClick();
    ASSERT_EQ(FDialogs->Messages.size(), 1u);
    EXPECT_TRUE(FDialogs->Texts().first().contains(QLatin1String("om_no_such_table")))
        << FDialogs->Texts().first().toStdString();
    EXPECT_EQ(FDialogs->Messages.front().Type, mtError);
    EXPECT_EQ(MySqlCount(QStringLiteral("om_err")), 1) << "the statement after the error must not run";
    EXPECT_TRUE(FForm->Statements().isEmpty());
}

TEST_F(Run, BatchSeparatorNeverReachesMariaDb)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    // MariaDB rejects "GO": any separator that reached it would fail the run.
    FForm->RunQuery(QStringLiteral("drop table if exists om_go\nGO\ncreate table om_go (a int);\nGO\n"
                                   "insert into om_go values (1)\ngo\ninsert into om_go values (2)\nGO\n"));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    EXPECT_EQ(MySqlCount(QStringLiteral("om_go")), 2);
    // One statement and its separator: the statement alone runs.
    FForm->RunQuery(QStringLiteral("select a from om_go order by a\nGO"));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    EXPECT_EQ(OveltDM1->MySQLQuery1->RecordCount(), 2);
}

TEST_F(Run, SingleStatementOnTheWorkerThroughMariaDbOdbc)
{
    if (!ConnectMariaDbOdbc())
        GTEST_SKIP() << "MariaDB test server not reachable through ODBC";
    OveltDM1->MainADOConnection->Execute(QStringLiteral("drop table if exists om_worker"));
    OveltDM1->MainADOConnection->Execute(QStringLiteral("create table om_worker (a int)"));
    OveltDM1->MainADOConnection->Execute(QStringLiteral("insert into om_worker values (1), (2), (3)"));
    FForm->RunQuery(QStringLiteral("select a from om_worker order by a"));
    EXPECT_TRUE(FForm->QueryRunning());
    EXPECT_FALSE(FForm->RunButton->isEnabled());
    EXPECT_TRUE(FForm->CancelButton->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
    EXPECT_TRUE(FForm->RunButton->isEnabled());
    EXPECT_FALSE(FForm->CancelButton->isEnabled());
    EXPECT_EQ(FForm->QueryThread(), nullptr);
    EXPECT_EQ(FForm->SessionQueryCount(), 1);
    EXPECT_EQ(FForm->PageControl1->currentWidget(), FForm->ResultsTab);
    EXPECT_EQ(FForm->DBResultsModel->rowCount(), 3);
    EXPECT_EQ(FForm->StatusPanelText(5), QStringLiteral("3 rows"));
    EXPECT_TRUE(MessageLines(FForm->QueryTab).contains(QStringLiteral("3 rows affected.")));
}

// A cancel the provider refuses is said at once, and the statement's own end is told after it:
// here the server refuses the second connection that would stop the statement.
TEST_F(Run, RefusedCancelIsReportedAndTheStatementEndsOnItsOwn)
{
    if (!ConnectMariaDbOdbc())
        GTEST_SKIP() << "MariaDB test server not reachable through ODBC";
    TADOConnection* c = OveltDM1->MainADOConnection;
    c->Execute(QStringLiteral("drop user if exists 'tavlo_one'@'127.0.0.1'"));
    c->Execute(
        QStringLiteral("create user 'tavlo_one'@'127.0.0.1' identified by 'one-pw' with max_user_connections 1"));
    c->Execute(QStringLiteral("grant all on tavlo_test.* to 'tavlo_one'@'127.0.0.1'"));
    c->Execute(QStringLiteral("drop table if exists om_refused"));
    c->Execute(QStringLiteral("create table om_refused (a int)"));
    const QString owner = c->ConnectionString();
    c->SetConnectionString(QString(owner).replace(QLatin1String("User ID=tavlo;Password=tavlo-test"),
                                                  QLatin1String("User ID=tavlo_one;Password=one-pw")));
    c->Open();

    TADOConnection watch;
    watch.SetConnectionString(owner);
    FForm->RunQuery(QStringLiteral("insert into om_refused select 1 from dual where sleep(3) = 0"));
    ASSERT_TRUE(FForm->QueryRunning());
    ASSERT_TRUE(WaitFor([&] {
        return Select(&watch, QStringLiteral("select count(*) from information_schema.processlist "
                                             "where info like 'insert into om_refused%'")) > 0;
    }));
    FForm->CancelButtonClick();
    const QStringList said = MessageLines(FForm->QueryTab);
    ASSERT_EQ(said.size(), 1) << said.join('|').toStdString();
    EXPECT_TRUE(said[0].startsWith(QLatin1String("The statement could not be cancelled: "))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QLatin1String("max_user_connections"))) << said[0].toStdString();
    EXPECT_TRUE(FForm->QueryRunning()) << "the statement goes on";
    // It may be cancelled again, and the clock and the progress go on meanwhile.
    EXPECT_TRUE(FForm->CancelButton->isEnabled());
    EXPECT_EQ(FForm->CancelButton->text(), QStringLiteral("Cancel"));
    const int progress = FForm->ProgressBar1->value();
    EXPECT_TRUE(WaitFor([&] { return FForm->ProgressBar1->value() != progress || !FForm->QueryRunning(); }, 5000));
    if (FForm->QueryRunning()) {
        EXPECT_TRUE(FForm->TimerLabel1->Running());
        FForm->CancelButtonClick();
        const QStringList again = MessageLines(FForm->QueryTab);
        EXPECT_EQ(again.size(), 2) << "the second cancel is tried, and refused again: "
                                   << again.join('|').toStdString();
    }

    ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
    const QStringList after = MessageLines(FForm->QueryTab);
    EXPECT_TRUE(after.contains(QStringLiteral("1 row affected"))) << after.join('|').toStdString();
    EXPECT_FALSE(after.contains(QStringLiteral("Query cancelled by user.")));
    EXPECT_FALSE(after.contains(QStringLiteral("The statement completed before it could be cancelled.")));

    c->SetConnectionString(owner);
    c->Open();
    EXPECT_EQ(Select(c, QStringLiteral("select count(*) from om_refused")), 1);
    c->Execute(QStringLiteral("drop user 'tavlo_one'@'127.0.0.1'"));
}

// ---------------------------------------------------------------------------------------------
// SQL Server through the TDS test server

TEST_F(Run, SingleStatementOnTheWorkerThroughFreeTds)
{
    const QString problem = ConnectTds();
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    FForm->RunQuery(QStringLiteral("select id, name from users"));
    EXPECT_TRUE(FForm->QueryRunning());
    EXPECT_NE(FForm->QueryThread(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
    EXPECT_EQ(FForm->PageControl1->currentWidget(), FForm->ResultsTab);
    ASSERT_EQ(FForm->DBResultsModel->rowCount(), 2);
    EXPECT_EQ(FForm->DBResultsModel->index(1, 1).data().toString(), QStringLiteral("Bo"));
    EXPECT_EQ(FForm->StatusPanelText(5), QStringLiteral("2 rows"));
    EXPECT_TRUE(FDialogs->Messages.empty());
}

TEST_F(Run, RowsAffectedTexts)
{
    struct Case {
        const char* Connection;
        QString Statement;
        QString Status;
        QStringList Messages;
    };
    const QString none = QStringLiteral("This command did not return any rows.");
    const std::vector<Case> cases = {
        {"sqlite",
         QStringLiteral("create table r (a int)"),
         QStringLiteral("0 rows affected"),
         {QStringLiteral("0 rows affected"), none}},
        {"sqlite",
         QStringLiteral("insert into r values (1)"),
         QStringLiteral("1 row affected"),
         {QStringLiteral("1 row affected"), none}},
        {"sqlite",
         QStringLiteral("insert into r select a + 1 from r union all select a + 2 from r"),
         QStringLiteral("2 rows affected"),
         {QStringLiteral("2 rows affected"), none}},
        {"sqlite", QStringLiteral("select a from r where a = 1"), QStringLiteral("1 row"), {QStringLiteral("1 row")}},
        {"sqlite", QStringLiteral("select a from r"), QStringLiteral("3 rows"), {QStringLiteral("3 rows")}},
        {"tds",
         QStringLiteral("select id, name from users"),
         QStringLiteral("2 rows"),
         {QStringLiteral("2 rows affected.")}},
        {"tds", QStringLiteral("select hello"), QStringLiteral("1 row"), {QStringLiteral("1 row affected.")}},
        {"tds",
         QStringLiteral("update users set name = 'x'"),
         QStringLiteral("3 rows affected"),
         {QStringLiteral("3 rows affected"), none}},
        {"mysql",
         QStringLiteral("drop table if exists om_rows"),
         QStringLiteral("0 rows affected"),
         {QStringLiteral("0 rows affected"), none}},
        {"mysql",
         QStringLiteral("create table om_rows (a int)"),
         QStringLiteral("0 rows affected"),
         {QStringLiteral("0 rows affected"), none}},
        {"mysql",
         QStringLiteral("insert into om_rows values (1)"),
         QStringLiteral("1 row affected"),
         {QStringLiteral("1 row affected"), none}},
        {"mysql",
         QStringLiteral("insert into om_rows values (2), (3)"),
         QStringLiteral("2 rows affected"),
         {QStringLiteral("2 rows affected"), none}},
        {"mysql",
         QStringLiteral("select a from om_rows"),
         QStringLiteral("3 rows affected"),
         {QStringLiteral("3 rows affected")}},
    };
    QString current;
    for (const Case& c : cases) {
        if (current != QLatin1String(c.Connection)) {
            current = QLatin1String(c.Connection);
            OveltDM1->CloseAllQueries();
            if (current == QLatin1String("sqlite")) {
                ConnectSQLite();
            } else if (current == QLatin1String("tds")) {
                const QString problem = ConnectTds();
                if (!problem.isEmpty()) {
                    ADD_FAILURE() << "TDS server: " << problem.toStdString();
                    continue;
                }
            } else if (!ConnectMySQL()) {
                GTEST_SKIP() << "MariaDB test server not reachable";
            }
        }
        // Only the provider's own messages may come before the result text.
        FForm->SetStatusPanelText(5, QString());
        RunAndWait(c.Statement);
        QStringList lines = MessageLines(FForm->QueryTab);
        if (current == QLatin1String("tds")) {
            lines.erase(std::remove_if(lines.begin(), lines.end(),
                                       [](const QString& l) {
                                           return l.startsWith(QLatin1Char('[')) ||
                                                  l.contains(QLatin1String("Hello")) ||
                                                  l.contains(QLatin1String("database context"));
                                       }),
                        lines.end());
        }
        EXPECT_EQ(FForm->StatusPanelText(5), c.Status) << c.Statement.toStdString();
        EXPECT_EQ(lines, c.Messages) << c.Statement.toStdString();
    }

    // A closed connection shows nothing.
    OveltDM1->MySQLDatabase1->Disconnect();
    FForm->SetStatusPanelText(5, QStringLiteral("kept"));
    FForm->ClearMessages(false);
    FForm->ShowRowsAffected(qtCommand);
    EXPECT_EQ(FForm->StatusPanelText(5), QStringLiteral("kept"));
    EXPECT_TRUE(MessageLines(FForm->QueryTab).isEmpty());
}

TEST_F(Run, ProviderMessagesReachTheWindowOfTheStartingPage)
{
    const QString problem = ConnectTds();
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    // Started from the History page: its window gets the messages, the query page's does not.
    FForm->PageControl1->setCurrentWidget(FForm->HistoryTab);
    FForm->HistoryMemo->SetText(QStringLiteral("select hello"));
    FForm->RunButtonClick();
    ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
    EXPECT_EQ(FForm->QueryPage(), FForm->HistoryTab);

    const QStringList history = MessageLines(FForm->HistoryTab);
    const qsizetype at = history.indexOf(QStringLiteral("Hello from the server"));
    ASSERT_GE(at, 1) << history.join('|').toStdString();
    // Each entry gives its source first, then its description.
    QString source;
    for (const TADOError& e : OveltDM1->MainADOConnection->Errors())
        if (e.Description == QLatin1String("Hello from the server"))
            source = e.Source.trimmed();
    EXPECT_FALSE(source.isEmpty());
    EXPECT_EQ(history.at(at - 1), source);
    EXPECT_FALSE(MessageLines(FForm->QueryTab).contains(QStringLiteral("Hello from the server")));
}

TEST_F(Run, CancelKeepsTheWindowBusyUntilTheWorkersLastCallback)
{
    const QString problem = ConnectTds({QStringLiteral("--log-file"), TdsLog()});
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    // The count of the statement before stands in the status bar.
    RunAndWait(QStringLiteral("select id, name from users"));
    ASSERT_FALSE(FForm->StatusPanelText(5).isEmpty());
    FForm->RunQuery(QStringLiteral("waitfor delay '00:00:30'"));
    ASSERT_TRUE(FForm->QueryRunning());
    QPointer<TSimpleQueryThread> worker = FForm->QueryThread();
    ASSERT_TRUE(worker);
    ASSERT_TRUE(WaitFor([&] { return TdsLogged("batch").contains(QStringLiteral("waitfor delay '00:00:30'")); }));
    // A second of the progress display.
    FForm->ThreadedQueryTimerTimer();
    ASSERT_GT(FForm->ProgressBar1->value(), 0);

    FForm->CancelButtonClick();
    // Cancelled, but the statement has not returned yet: still busy, one worker only, and
    // nothing said about the outcome yet.
    EXPECT_FALSE(MessageLines(FForm->QueryTab).contains(QStringLiteral("Query cancelled by user.")));
    EXPECT_TRUE(FForm->QueryRunning());
    EXPECT_TRUE(FForm->QueryCancelling());
    EXPECT_FALSE(FForm->RunButton->isEnabled());
    EXPECT_FALSE(FForm->CancelButton->isEnabled());
    EXPECT_EQ(FForm->CancelButton->text(), QStringLiteral("Cancelling..."));
    FForm->RunQuery(QStringLiteral("select id, name from users"));
    EXPECT_EQ(FForm->QueryThread(), worker.data()) << "a second worker was started";

    ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
    EXPECT_FALSE(FForm->QueryCancelling());
    EXPECT_TRUE(FForm->RunButton->isEnabled());
    EXPECT_FALSE(FForm->CancelButton->isEnabled());
    EXPECT_EQ(FForm->CancelButton->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(FForm->QueryThread(), nullptr);
    EXPECT_EQ(FForm->SessionQueryCount(), 2);
    // Nothing left of the display and the count of the statement before.
    EXPECT_EQ(FForm->ProgressBar1->value(), 0);
    EXPECT_EQ(FForm->StatusPanelText(5), QString());
    // Now the window says what happened, as the server saw it.
    EXPECT_EQ(MessageLines(FForm->QueryTab).count(QStringLiteral("Query cancelled by user.")), 1);
    EXPECT_FALSE(MessageLines(FForm->QueryTab).contains(QStringLiteral("Operation cancelled")));
    EXPECT_FALSE(TdsLogged("complete").contains(QStringLiteral("waitfor delay '00:00:30'")));

    // The connection serves the next statement.
    RunAndWait(QStringLiteral("select id, name from users"));
    EXPECT_EQ(FForm->DBResultsModel->rowCount(), 2);
}

// A cancel that comes as the worker starts, before its statement exists, stops it all the same:
// the statement does not complete on the server, and the window says so only at its end.
TEST_F(Run, CancelRightAfterRunStopsTheStatement)
{
    const QString problem = ConnectTds({QStringLiteral("--log-file"), TdsLog()});
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    for (int i = 1; i <= 5; ++i) {
        const QString sql = QStringLiteral("update slow set v = %1").arg(i);
        ClearMessagesOf(FForm->QueryTab);
        FForm->RunQuery(sql);
        ASSERT_TRUE(FForm->QueryRunning());
        FForm->CancelButtonClick();
        ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
        const QStringList said = MessageLines(FForm->QueryTab);
        EXPECT_TRUE(said.contains(QStringLiteral("Query cancelled by user."))) << said.join('|').toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("1 row affected"))) << said.join('|').toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("This command did not return any rows.")))
            << said.join('|').toStdString();
        EXPECT_FALSE(TdsLogged("complete").contains(sql)) << sql.toStdString() << " completed on the server";
    }
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
}

// While a statement runs on the worker, the database box is off like Run, and a GUI call that
// needs the connection the worker holds fails at once with a clear message instead of waiting.
TEST_F(Run, PickingADatabaseDuringAStatementFailsAtOnce)
{
    const QString problem = ConnectTds({QStringLiteral("--log-file"), TdsLog()});
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    CurrentDatabase = QStringLiteral("master");
    EXPECT_TRUE(FForm->dbcombobox->isEnabled());
    FForm->RunQuery(QStringLiteral("waitfor delay '00:00:05'"));
    QPointer<TSimpleQueryThread> worker = FForm->QueryThread();
    ASSERT_TRUE(worker);
    EXPECT_FALSE(FForm->dbcombobox->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return TdsLogged("batch").contains(QStringLiteral("waitfor delay '00:00:05'")); }));

    FForm->dbcombobox->setEditText(QStringLiteral("shop"));
    emit FForm->dbcombobox->activated(0);
    // Answered while the statement still runs on the server, not after it.
    EXPECT_FALSE(TdsLogged("complete").contains(QStringLiteral("waitfor delay '00:00:05'")));
    const QStringList texts = FDialogs->Texts();
    ASSERT_EQ(texts.size(), 1) << texts.join('|').toStdString();
    EXPECT_TRUE(texts[0].contains(QLatin1String("busy with a running statement"))) << texts[0].toStdString();
    EXPECT_EQ(CurrentDatabase, QStringLiteral("master"));

    FForm->CancelButtonClick();
    ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
    EXPECT_TRUE(FForm->dbcombobox->isEnabled());
    // Idle again, the database changes.
    emit FForm->dbcombobox->activated(0);
    EXPECT_EQ(CurrentDatabase, QStringLiteral("shop"));
}

TEST_F(Run, StaleCallbackDoesNotEndTheRunningStatement)
{
    const QString problem = ConnectTds();
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    FForm->RunQuery(QStringLiteral("waitfor delay '00:00:30'"));
    ASSERT_TRUE(FForm->QueryRunning());
    // A worker that is not the recorded one (an older statement's) reports in.
    auto* stale = new TSimpleQueryThread(nullptr, nullptr, nullptr, nullptr, qtQuery, true);
    FForm->ThreadedQueryDone(stale);
    FForm->ThreadedQueryFailed(stale);
    FForm->ThreadedQueryCancelled(stale);
    EXPECT_TRUE(FForm->QueryRunning());
    EXPECT_FALSE(FForm->RunButton->isEnabled());
    EXPECT_FALSE(MessageLines(FForm->QueryTab).contains(QStringLiteral("Query cancelled by user.")));
    delete stale;
    ASSERT_TRUE(WaitFor([&] { return FForm->QueryThread() && FForm->QueryThread()->Running.load(); }));
    FForm->CancelButtonClick();
    ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
}

TEST_F(Run, FailedUseOnTheWorkerKeepsTheCurrentDatabase)
{
    const QString problem = ConnectTds({QStringLiteral("--log-file"), TdsLog()});
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    CurrentDatabase = QStringLiteral("master");
    RunAndWait(QStringLiteral("use nowhere"));
    EXPECT_EQ(CurrentDatabase, QStringLiteral("master"));
    const QStringList failed = MessageLines(FForm->QueryTab);
    EXPECT_TRUE(std::any_of(failed.begin(), failed.end(), [](const QString& l) {
        return l.contains(QLatin1String("nowhere"));
    })) << failed.join('|').toStdString();
    EXPECT_TRUE(failed.contains(QStringLiteral("This command did not return any rows.")));
    EXPECT_TRUE(FForm->RunButton->isEnabled());

    RunAndWait(QStringLiteral("use shop"));
    EXPECT_EQ(CurrentDatabase, QStringLiteral("shop"));
}

// Regression: after "use master" and the server dropping the idle session, the statement after
// the drop failed with "Unknown error" and the ones after it ran in the login's own database
// while the lists still showed master.
TEST_F(Run, ASessionTheServerDroppedComesBackInItsDatabase)
{
    QJsonObject scenario = Json(kScenario);
    scenario.insert(QStringLiteral("database"), QStringLiteral("shop")); // the login's own database
    const QString problem = ConnectWindowToTds(
        FForm, FTds, scenario, {QStringLiteral("--log-file"), TdsLog(), QStringLiteral("--idle-timeout"), "1"});
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    RunAndWait(QStringLiteral("use master"));
    ASSERT_EQ(CurrentDatabase, QStringLiteral("master"));
    ASSERT_EQ(FForm->dbcombobox->currentText(), QStringLiteral("master"));
    // Longer than the server keeps an idle session.
    QThread::msleep(2500);
    ClearMessagesOf(FForm->QueryTab);

    RunAndWait(QStringLiteral("select id, name from users"));
    const QString said = MessageLines(FForm->QueryTab).join(u'|');
    EXPECT_TRUE(said.contains(QLatin1String("The connection to the server was lost")) &&
                said.contains(QLatin1String("opened again, in the database \"master\"")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QLatin1String("Unknown error"))) << said.toStdString();
    EXPECT_TRUE(FForm->Connected());
    EXPECT_EQ(FForm->dbcombobox->currentText(), QStringLiteral("master"));

    // The next statements run where the lists say, as the server itself reports.
    RunAndWait(QStringLiteral("select db_name()"));
    ASSERT_TRUE(OveltDM1->ADOQuery->Active());
    EXPECT_EQ(OveltDM1->ADOQuery->Fields(0)->AsString(), QStringLiteral("master"));
    RunAndWait(QStringLiteral("select id, name from users"));
    EXPECT_EQ(FForm->DBResultsModel->rowCount(), 2);
    QFile f(TdsLog());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList ranIn;
    int logins = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonObject e = QJsonDocument::fromJson(line).object();
        const QString kind = e.value(QStringLiteral("kind")).toString();
        logins += kind == QLatin1String("login");
        const QString sql = e.value(QStringLiteral("sql")).toString();
        // The new session's own switch runs before it is in the database.
        if (logins == 2 && kind == QLatin1String("batch") &&
            !sql.startsWith(QLatin1String("use "), Qt::CaseInsensitive))
            ranIn << sql + QLatin1String(" @ ") + e.value(QStringLiteral("database")).toString();
    }
    EXPECT_EQ(logins, 2) << "one new session, opened once";
    EXPECT_TRUE(ranIn.contains(QStringLiteral("select db_name() @ master"))) << ranIn.join(u'|').toStdString();
    EXPECT_TRUE(ranIn.contains(QStringLiteral("select id, name from users @ master")))
        << ranIn.join(u'|').toStdString();
    EXPECT_FALSE(ranIn.join(u'|').contains(QLatin1String("@ shop"))) << ranIn.join(u'|').toStdString();
}

TEST_F(Run, BatchSeparatorNeverReachesSqlServer)
{
    const QString log = QDir(FEnv.WorkDir()).filePath(QStringLiteral("requests.jsonl"));
    const QString problem = ConnectTds({QStringLiteral("--log-file"), log});
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    // An install script of hundreds of batches runs through.
    QString script;
    for (int i = 1; i <= 300; ++i)
        script += QStringLiteral("insert into t values (%1)\nGO\n").arg(i);
    FForm->RunQuery(script);
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().mid(0, 3).join('|').toStdString();
    EXPECT_EQ(FForm->SessionQueryCount(), 300);
    // One statement with its separator runs alone, on the worker.
    RunAndWait(QStringLiteral("select id, name from users\nGO\n"));
    EXPECT_EQ(FForm->DBResultsModel->rowCount(), 2);

    FTds.Stop();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int inserts = 0;
    QStringList sent;
    static const QRegularExpression go(QStringLiteral("^\\s*go\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonObject request = QJsonDocument::fromJson(line).object();
        const QString sql = request.value(QStringLiteral("sql")).toString();
        if (sql.isEmpty())
            continue;
        sent << sql;
        EXPECT_FALSE(go.match(sql).hasMatch()) << "sent to the server: " << sql.toStdString();
        if (sql.startsWith(QLatin1String("insert into t values")))
            ++inserts;
    }
    EXPECT_EQ(inserts, 300);
    EXPECT_TRUE(sent.contains(QStringLiteral("select id, name from users")))
        << sent.mid(sent.size() - 3).join('|').toStdString();
}

// ---------------------------------------------------------------------------------------------
// The whole road of literals, comments and separators: from the editor's text to what the server
// received, on each kind of server

struct TLiteral {
    const char* Source; // as written in the statement
    const char* Value;  // as the server stores it
};

// Literals every server reads alike.
const TLiteral kLiterals[] = {
    {"'a;b'", "a;b"},
    {"'x\nGO\ny'", "x\nGO\ny"},
    {"'-- no comment; /* nor this */ // nor this'", "-- no comment; /* nor this */ // nor this"},
    {"'it''s; here'", "it's; here"},
    {"'say \"hi;\" GO'", "say \"hi;\" GO"},
    {"'line1;\n;\nline3'", "line1;\n;\nline3"},
};
// A backslash escapes the next character on MySQL only; elsewhere it is a character of its own.
const TLiteral kMySqlLiterals[] = {{"'don\\'t; stop'", "don't; stop"}, {"'back\\\\slash;'", "back\\slash;"}};
const TLiteral kOtherLiterals[] = {{"'C:\\temp\\'", "C:\\temp\\"}};

enum class TServer { SQLite, MariaDb, Tds };

class RunRoad : public Run, public ::testing::WithParamInterface<TServer> {};

TEST_P(RunRoad, EachStatementReachesTheServerWhole)
{
    const TServer server = GetParam();
    const QString log = QDir(FEnv.WorkDir()).filePath(QStringLiteral("requests.jsonl"));
    QString table = QStringLiteral("lit");
    // Comments before a statement, with the marks and quotes that must not cut or open anything.
    QString note = QStringLiteral("-- a note; it's here\n/* a block; 'note'\nGO\n*/\n");
    std::vector<TLiteral> literals(std::begin(kLiterals), std::end(kLiterals));
    switch (server) {
    case TServer::SQLite:
        ConnectSQLite();
        OveltDM1->MainADOConnection->Execute(QStringLiteral("create table lit (n int, v varchar(100))"));
        // Regression: the SQLite3 driver reads quotes and ";" inside a leading "--" comment as
        // code of its own and refused the statement ("only one SQL statement allowed"); the runner
        // now hands it the statement without the comments in front.
        literals.insert(literals.end(), std::begin(kOtherLiterals), std::end(kOtherLiterals));
        break;
    case TServer::MariaDb:
        if (!ConnectMySQL())
            GTEST_SKIP() << "MariaDB test server not reachable";
        table = QStringLiteral("om_lit");
        MySqlExec(QStringLiteral("drop table if exists om_lit"));
        MySqlExec(QStringLiteral("create table om_lit (n int, v varchar(100))"));
        literals.insert(literals.end(), std::begin(kMySqlLiterals), std::end(kMySqlLiterals));
        note += QStringLiteral("# MySQL's own comment; GO\n");
        break;
    case TServer::Tds: {
        const QString problem = ConnectTds({QStringLiteral("--log-file"), log});
        if (!problem.isEmpty())
            GTEST_SKIP() << problem.toStdString();
        literals.insert(literals.end(), std::begin(kOtherLiterals), std::end(kOtherLiterals));
        break;
    }
    }

    // Every other statement has the comments before it; ";" and GO lines take turns between them.
    QString script;
    QStringList statements, rows;
    for (size_t i = 0; i < literals.size(); ++i) {
        const QString n = QString::number(i + 1);
        const QString statement =
            (i % 2 ? note : QString()) +
            QStringLiteral("insert into %1 values (%2, %3)").arg(table, n, QString::fromUtf8(literals[i].Source));
        script += statement + (i % 2 ? QStringLiteral(";\n") : QStringLiteral("\nGO\n"));
        statements << statement;
        rows << n + QLatin1Char('=') + QString::fromUtf8(literals[i].Value);
    }
    FForm->SyntaxMemo1->SetText(script);
    FForm->RunButtonClick();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    EXPECT_EQ(FForm->SessionQueryCount(), int(literals.size()));

    // A single statement with a delimiter in its literal (on SQL Server, through the worker).
    FForm->SyntaxMemo1->SetText(QStringLiteral("insert into %1 values (99, 'one; statement');").arg(table));
    FForm->RunButtonClick();
    ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    statements << QStringLiteral("insert into %1 values (99, 'one; statement')").arg(table);
    rows << QStringLiteral("99=one; statement");

    switch (server) {
    case TServer::SQLite:
        EXPECT_EQ(
            DecodeHexColumn(SqliteClientRows(SqliteFile(), QStringLiteral("select n, hex(v) from lit order by n"))),
            rows);
        break;
    case TServer::MariaDb:
        EXPECT_EQ(DecodeHexColumn(MariaDbClientRows(QStringLiteral("select n, hex(v) from om_lit order by n"))), rows);
        break;
    case TServer::Tds: {
        FTds.Stop();
        QStringList received = TdsReceived(log);
        received.erase(
            std::remove_if(received.begin(), received.end(),
                           [](const QString& sql) { return !sql.contains(QLatin1String("insert into lit")); }),
            received.end());
        EXPECT_EQ(received, statements);
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, RunRoad, ::testing::Values(TServer::SQLite, TServer::MariaDb, TServer::Tds),
                         [](const auto& info) {
                             switch (info.param) {
                             case TServer::SQLite: return std::string("SQLite3OverOdbc");
                             case TServer::MariaDb: return std::string("MariaDb");
                             case TServer::Tds: return std::string("TdsTestServer");
                             }
                             return std::string();
                         });

TEST_F(Run, BracketedNamesStayWholeOnSqlServer)
{
    const QString log = QDir(FEnv.WorkDir()).filePath(QStringLiteral("requests.jsonl"));
    const QString problem = ConnectTds({QStringLiteral("--log-file"), log});
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    const QStringList statements = {QStringLiteral("insert into [odd;name's] values (1)"),
                                    QStringLiteral("insert into [x]];y] values (2)")};
    FForm->SyntaxMemo1->SetText(statements.join(QStringLiteral(";\n")));
    FForm->RunButtonClick();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    FTds.Stop();
    QStringList received = TdsReceived(log);
    received.erase(std::remove_if(received.begin(), received.end(),
                                  [](const QString& sql) { return !sql.startsWith(QLatin1String("insert into [")); }),
                   received.end());
    EXPECT_EQ(received, statements);
}

// ---------------------------------------------------------------------------------------------
// One request, one run

// Regression: a second click on Run (or Ctrl+E) that reached the window while a statement kept
// the GUI thread busy ran the statement again afterwards, so an INSERT landed twice.
TEST_F(Run, RequestsThatArriveWhileAStatementRunsAreNotRunAfterwards)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    MySqlExec(QStringLiteral("drop table if exists om_once"));
    MySqlExec(QStringLiteral("create table om_once (a int)"));
    FForm->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == FForm; }, 5000))
        << "Ctrl+E needs the window active";
    QWidget* runButton = FForm->ToolBar1->widgetForAction(FForm->RunButton);
    ASSERT_TRUE(runButton);

    // Input as the window system delivers it: posted, and handled when the event loop runs. The
    // targets are found here, in the GUI thread; the late input is posted from another one.
    FForm->SyntaxMemo1->setFocus();
    ASSERT_TRUE(WaitFor([] { return QApplication::focusWidget() != nullptr; }, 5000));
    QWidget* keyTarget = QApplication::focusWidget();
    const QPointF at = QRectF(runButton->rect()).center();
    const QPointF global = runButton->mapToGlobal(at);
    auto click = [=](bool second) {
        QCoreApplication::postEvent(runButton,
                                    new QMouseEvent(second ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at,
                                                    global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(runButton, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                               Qt::NoButton, Qt::NoModifier));
    };
    auto ctrlE = [=](bool) {
        QCoreApplication::postEvent(keyTarget, new QKeyEvent(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier));
        QCoreApplication::postEvent(keyTarget, new QKeyEvent(QEvent::KeyRelease, Qt::Key_E, Qt::ControlModifier));
    };
    struct Case {
        const char* Name;
        std::function<void(bool)> First, Late;
    };
    const std::vector<Case> cases = {
        {"double click on Run", click, click},
        {"Ctrl+E twice", ctrlE, ctrlE},
        {"Run, then Ctrl+E", click, ctrlE},
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The statement waits for a lock that a second session holds until the late input is in.
        TZMySqlDatabase locker;
        ASSERT_TRUE(ConnectMySQLTestServer(&locker));
        TZMySqlQuery lockQuery;
        lockQuery.SetDatabase(&locker);
        lockQuery.SQL() = QStringList{QStringLiteral("select get_lock('om_once', 0)")};
        lockQuery.Open();
        ASSERT_EQ(lockQuery.Fields(0)->AsInteger(), 1);
        lockQuery.Close();
        FForm->SyntaxMemo1->SetText(QStringLiteral("insert into om_once values (get_lock('om_once', 30))"));

        std::atomic<bool> lateSent{false};
        std::thread helper([&] {
            // Once the statement waits on the server, the late input comes in, then the lock goes.
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 30000 &&
                   MariaDbClientRows(QStringLiteral("select count(*) from information_schema.processlist "
                                                    "where info like 'insert into om_once%'")) != QStringList{"1"})
                QThread::msleep(20);
            c.Late(true);
            lateSent = true;
            lockQuery.SQL() = QStringList{QStringLiteral("do release_lock('om_once')")};
            lockQuery.ExecSQL();
        });
        c.First(false);
        ++expected;
        const bool done = WaitFor([&] { return lateSent.load() && FForm->SessionQueryCount() >= expected; }, 60000);
        helper.join();
        ASSERT_TRUE(done);
        // Whatever is still pending is handled; nothing more may run.
        WaitFor([] { return false; }, 300);
        EXPECT_EQ(FForm->SessionQueryCount(), expected);
        EXPECT_EQ(MariaDbClientRows(QStringLiteral("select count(*) from om_once")),
                  QStringList{QString::number(expected)});
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
        // The window's session took the lock with the statement.
        MySqlExec(QStringLiteral("do release_all_locks()"));
    }
}

// ---------------------------------------------------------------------------------------------
// Pieces of a script that hold only comments

enum class TCommentServer { SQLite, MariaDb, MariaDbOdbc, Tds };

class CommentPieces : public Run, public ::testing::WithParamInterface<TCommentServer> {
protected:
    // Connects as the connect dialog would for the server; empty, or why it cannot here.
    QString Connect()
    {
        switch (GetParam()) {
        case TCommentServer::SQLite: ConnectSQLite(); return {};
        case TCommentServer::MariaDb:
            return ConnectMySQL() ? QString() : QStringLiteral("MariaDB test server not reachable");
        case TCommentServer::MariaDbOdbc:
            return ConnectMariaDbOdbc(skStandard) ? QString()
                                                  : QStringLiteral("MariaDB test server not reachable through ODBC");
        case TCommentServer::Tds: return ConnectTds({QStringLiteral("--log-file"), TdsLog()});
        }
        return {};
    }

    // The grid's first column as "title=first value".
    QString FirstCell() const
    {
        const DataSetModel* m = FForm->DBResultsModel;
        if (m->rowCount() < 1 || m->columnCount() < 1)
            return QStringLiteral("(empty grid)");
        return m->headerData(0, Qt::Horizontal).toString() + QLatin1Char('=') + m->index(0, 0).data().toString();
    }
};

// Regression: the comment behind a script's last ";" ran as a statement of its own: the grid of
// the statement before it went blank (MariaDB refused it as an empty query) and nothing said why.
TEST_P(CommentPieces, AreNotSentNotCountedAndKeepTheLastResult)
{
    if (const QString problem = Connect(); !problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    const bool mysql = GetParam() == TCommentServer::MariaDb || GetParam() == TCommentServer::MariaDbOdbc;
    // "#" is a comment where the server reads it as one.
    const QString hash = mysql ? QStringLiteral("\n# MySQL's own; comment") : QString();
    struct Case {
        QString Text;
        int Statements;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("select 5 as five; -- tail comment"), 1},
        {QStringLiteral("select 1 as one;\n/* between; */;\n-- a note\nselect 5 as five;\n-- tail\n"
                        "/* a block; 'quoted' */") +
             hash,
         2},
        // Only comments: nothing runs, and the grid keeps the last result.
        {QStringLiteral("-- nothing to run\n/* nor here */") + hash, 0},
        {QStringLiteral("-- nothing; to run\n/* nor here */;\n-- tail;") + hash, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        const int before = FForm->SessionQueryCount();
        FForm->PageControl1->setCurrentWidget(FForm->QueryTab);
        FForm->SyntaxMemo1->SetText(c.Text);
        FForm->RunButtonClick();
        ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
        FDialogs->Messages.clear();
        EXPECT_EQ(FForm->SessionQueryCount() - before, c.Statements);
        EXPECT_EQ(FirstCell(), QStringLiteral("five=5"));
    }
    if (GetParam() == TCommentServer::Tds) {
        FTds.Stop();
        // The words of the comments are nowhere in what the server received.
        for (const QString& sql : TdsLogged("batch"))
            for (const char* word : {"tail", "between", "nothing", "nor here"})
                EXPECT_FALSE(sql.contains(QLatin1String(word))) << sql.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, CommentPieces,
                         ::testing::Values(TCommentServer::SQLite, TCommentServer::MariaDb, TCommentServer::MariaDbOdbc,
                                           TCommentServer::Tds),
                         [](const auto& info) {
                             switch (info.param) {
                             case TCommentServer::SQLite: return std::string("SQLite3OverOdbc");
                             case TCommentServer::MariaDb: return std::string("MariaDb");
                             case TCommentServer::MariaDbOdbc: return std::string("MariaDbOverOdbc");
                             case TCommentServer::Tds: return std::string("TdsTestServer");
                             }
                             return std::string();
                         });

// ---------------------------------------------------------------------------------------------
// MySQL's executable comments, natively and through MariaDB's ODBC driver

class ExecutableComments : public Run, public ::testing::WithParamInterface<bool> {
protected:
    bool Odbc() const { return GetParam(); }

    bool ConnectTo(const QString& database) { return ConnectWindowToMariaDb(FForm, database, Odbc()); }

    QString Cell(int column) const { return FForm->DBResultsModel->index(0, column).data().toString(); }
};

// Regression: the runners removed "/*! ... */" and "/*M! ... */" with the other block comments, so
// an index asked for as BTREE was built as HASH, a table comment was lost and a statement that was
// only such a comment reached the server empty ("Query was empty").
TEST_P(ExecutableComments, ReachTheServerAsStatementText)
{
    if (!ConnectTo(QStringLiteral("tavlo_test")))
        GTEST_SKIP() << "MariaDB test server not reachable";
    FForm->RunQuery(QStringLiteral("drop table if exists om_exec;\n"
                                   "create table om_exec (a int, key k_a (a) /*!50060 USING BTREE */) engine=MEMORY "
                                   "/*!40101 COMMENT='kept; /* here */ # too' */;"));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    EXPECT_EQ(MariaDbClientRows(QStringLiteral("select index_type from information_schema.statistics "
                                               "where table_schema = 'tavlo_test' and table_name = 'om_exec'")),
              QStringList{QStringLiteral("BTREE")});
    EXPECT_EQ(MariaDbClientRows(QStringLiteral("select table_comment from information_schema.tables "
                                               "where table_schema = 'tavlo_test' and table_name = 'om_exec'")),
              QStringList{QStringLiteral("kept; /* here */ # too")});

    // A statement that is only an executable comment runs, alone and in a script.
    FForm->RunQuery(QStringLiteral("/*!40101 SET @om_exec = 7 */;"));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    FForm->RunQuery(
        QStringLiteral("/*!40101 SET @om_exec2 = 'two;' */;\n"
                       "select @om_exec as v, cast(@om_exec2 as char(8)) as w, /*M!100000 'maria' */ 'db' as x"));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    ASSERT_EQ(FForm->DBResultsModel->rowCount(), 1);
    EXPECT_EQ(Cell(0), QStringLiteral("7"));
    EXPECT_EQ(Cell(1), QStringLiteral("two;"));
    EXPECT_EQ(Cell(2), QStringLiteral("mariadb"));
}

// The database a dump is made of: table and column comments, index types, character sets, a
// view, an auto-increment key of 0, time stamps and text with every mark the splitter and the
// comment clean-up look at. %1 is its name.
const char* const kDumpedDatabase = R"sql(
drop database if exists %1;
create database %1 character set utf8mb4;
use %1;
set sql_mode = 'NO_AUTO_VALUE_ON_ZERO';
create table t_main (id int auto_increment primary key,
  name varchar(40) not null comment 'the name; with ''quote''', note text, ts timestamp null,
  key k_name (name) using hash)
  engine=InnoDB comment='Main table -- with /* tricky */ text; and # hash';
create table t_mem (a int, b varchar(10), key k_a (a) using btree, key k_b (b) using hash)
  engine=MEMORY comment='memory; table';
create table t_latin (s varchar(20), u varchar(20) character set utf8mb3, key k_s (s))
  engine=MyISAM default charset=latin1 comment='Größe';
insert into t_main values (0, 'zero', 'id zero', '2020-01-01 12:00:00');
insert into t_main (name, note, ts) values
  ('Grüße 名', 'line1\nline2\r\n; select 1; -- x\n/* y */ # z\nGO\n', '2021-06-30 23:59:59'),
  ('q''uote "dq" \\back', 'emoji 😀 tab\there nul\0byte', null),
  ('semi;colon', '*/ closes? /*!50000 not */ ends \\', '1999-12-31 00:00:00');
insert into t_mem values (1, 'x'), (2, 'y;');
insert into t_latin values ('Größe', 'äö'), ('a;b', '*/');
create view v_main as select id, concat(name, ';', '--', '*/') as label from t_main
  where note <> '/* no */; #';
)sql";

// What the server says of a database: its tables, their definitions and checksums and the view's
// rows, with the database's name as "<db>".
QStringList DescribeDatabase(const QString& database)
{
    QStringList out;
    const QStringList tables = MariaDbClientRows(QStringLiteral("show full tables from ") + database);
    out << tables;
    QStringList baseTables;
    for (const QString& row : tables) {
        const QStringList cells = row.split(QLatin1Char('\t'));
        const QString name = database + QLatin1Char('.') + cells.value(0);
        const bool view = cells.value(1) == QLatin1String("VIEW");
        out << MariaDbClientRows((view ? QStringLiteral("show create view ") : QStringLiteral("show create table ")) +
                                 name);
        if (!view)
            baseTables << name;
    }
    out << MariaDbClientRows(QStringLiteral("checksum table ") + baseTables.join(QLatin1String(", ")));
    out << MariaDbClientRows(QStringLiteral("select * from %1.v_main order by id").arg(database));
    out.replaceInStrings(database, QStringLiteral("<db>"));
    return out;
}

class DumpReplay : public ExecutableComments {};

// Regression: the runners removed the dump's executable comments, so its first statement reached
// the server empty ("Query was empty") and the run stopped there; the views, the session's
// character sets, time zone and SQL mode of the dump were lost with them, and the comment behind
// the last statement ran as a statement of its own.
TEST_P(DumpReplay, GivesTheDatabaseTheServersClientGives)
{
    if (!PortOpen(MySqlTestPort().toInt()))
        GTEST_SKIP() << "MariaDB test server not reachable";
    const QString source = QStringLiteral("tavlo_dump_source");
    const QString byClient = QStringLiteral("tavlo_dump_client");
    const QString byWindow = QStringLiteral("tavlo_dump_window");
    MariaDbTool(QStringLiteral("mariadb"), {}, QString::fromUtf8(kDumpedDatabase).arg(source).toUtf8());
    const QByteArray dump = MariaDbTool(QStringLiteral("mariadb-dump"), {source});
    ASSERT_TRUE(dump.contains("/*!40101 SET NAMES utf8mb4 */;")) << dump.left(400).toStdString();
    ASSERT_TRUE(dump.contains("/*!50001 VIEW `v_main`")) << "mariadb-dump writes views in executable comments";
    for (const QString& db : {byClient, byWindow})
        MariaDbTool(
            QStringLiteral("mariadb"),
            {QStringLiteral("--execute"), QStringLiteral("drop database if exists %1; create database %1").arg(db)});
    MariaDbTool(QStringLiteral("mariadb"), {QStringLiteral("--database=") + byClient}, dump);
    const QStringList expected = DescribeDatabase(byClient);
    ASSERT_GE(expected.size(), 10) << expected.join('\n').toStdString();

    if (!ConnectTo(byWindow))
        GTEST_SKIP() << "MariaDB test server not reachable";
    // The session's own time zone differs from the dump's: its time stamps still read back alike.
    FForm->RunQuery(QStringLiteral("set time_zone = '+05:30'"));
    // The dump as File Open puts it into the editor, run with the Run button.
    FForm->SyntaxMemo1->SetText(QString::fromUtf8(dump));
    FForm->RunButtonClick();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    const QStringList got = DescribeDatabase(byWindow);
    EXPECT_EQ(got, expected) << "window:\n"
                             << got.join('\n').toStdString() << "\nclient:\n"
                             << expected.join('\n').toStdString();

    for (const QString& db : {source, byClient, byWindow})
        MariaDbTool(QStringLiteral("mariadb"), {QStringLiteral("--execute"), QStringLiteral("drop database ") + db});
}

std::string OdbcOrNative(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "MariaDbOverOdbc" : "MariaDb";
}
INSTANTIATE_TEST_SUITE_P(Connections, ExecutableComments, ::testing::Bool(), OdbcOrNative);
INSTANTIATE_TEST_SUITE_P(Connections, DumpReplay, ::testing::Bool(), OdbcOrNative);

} // namespace

// ---- The history on a spoiled folder --------------------------------------------------------
// The statement history of the run road when the settings folder cannot take it: a read-only or
// full disk. The statements still run; the user is told once, with the cause.

namespace {

class HistoryOnASpoiledFolder : public WorkbenchWindowTest, public ::testing::WithParamInterface<SpoiledFolder::Kind> {
protected:
    void SetUp() override
    {
        FFolder = std::make_unique<SpoiledFolder>(GetParam());
        qputenv("TAVLO_CONFIG_DIR", QFile::encodeName(FFolder->Path()));
        WorkbenchWindowTest::SetUp();
        const QString db = QDir(FEnv.WorkDir()).filePath(QStringLiteral("run.db"));
        OveltDM1->MainADOConnection->SetConnectionString(
            QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"").arg(db));
        OveltDM1->MainADOConnection->Open();
        FForm->UseConnection(skStandard);
    }
    void TearDown() override
    {
        WorkbenchWindowTest::TearDown();
        FFolder.reset();
    }

    qint64 Rows()
    {
        auto rs = OveltDM1->MainADOConnection->Run(QStringLiteral("select count(*) from t"), 0, nullptr);
        return rs && rs->Current() ? rs->Current()->Int64At(0, 0) : -1;
    }

    TempEnvironment FEnv;
    std::unique_ptr<SpoiledFolder> FFolder;
};

TEST_P(HistoryOnASpoiledFolder, StatementsRunAndTheUserIsToldOnceWhy)
{
    ASSERT_TRUE(FForm->Options.KeepQueryHistory);
    // The history was written while the folder was sound.
    FForm->RunQuery(QStringLiteral("create table t (x integer)"));
    ASSERT_TRUE(QFileInfo::exists(FFolder->Path() + QStringLiteral("/hkcu.reg")));
    if (!FFolder->Spoil())
        GTEST_SKIP() << FFolder->Problem().toStdString();

    FForm->RunQuery(QStringLiteral("insert into t values (1)"));
    FForm->RunQuery(QStringLiteral("insert into t values (2)"));
    FForm->RunQuery(QStringLiteral("insert into t values (3);\ninsert into t values (4)"));

    EXPECT_EQ(Rows(), 4);
    const QStringList texts = FDialogs->Texts();
    ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("The statement history could not be saved: ")));
    EXPECT_TRUE(texts[0].contains(FFolder->Path() + QStringLiteral("/hkcu.reg")));
    EXPECT_TRUE(texts[0].endsWith(FFolder->Cause())) << texts[0].toStdString();
    EXPECT_EQ(FForm->HistoryListBox->count(), 5);
}

INSTANTIATE_TEST_SUITE_P(Folders, HistoryOnASpoiledFolder,
                         ::testing::Values(SpoiledFolder::ReadOnly, SpoiledFolder::Full),
                         [](const auto& info) { return info.param == SpoiledFolder::ReadOnly ? "ReadOnly" : "Full"; });

} // namespace
