// The window when the link to the server goes in the middle of the user's work: a script stops at
// the statement that found it gone, on every road that reopens the connection (FreeTDS and the TDS
// test server, MariaDB natively and through its ODBC driver, PostgreSQL through its driver);
// whatever finds it gone (the statement, the object lists read after it, a switch of the
// database, a grid's post) says what was running and what the session lost, in a box on the
// page the user is on; a post writes nothing and keeps the edit; the database box follows the
// reopened session; a reply the driver cannot read gives the connection up the same way.
#include "workbench/MainWindow.h"

#include "core/connect/ConnectDialog.h"
#include "core/connect/SavedConnectionCombo.h"
#include "core/connect/SavedConnections.h"
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "platform/data/ADODB.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/ResultsTestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"
#include "workbench/MessagesWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

namespace {

const bool registered = UseWorkbenchTestApplication();

const char* const kScenario = R"json({
  "databases": ["master", "shop", "archive"],
  "database": "master",
  "statements": [
    {"sql": "select id, name from users",
     "response": [{"columns": [{"name": "id", "type": "INT"}, {"name": "name", "type": "NVARCHAR(50)"}],
                   "rows": [[1, "Anna"], [2, "Bo"]]}]},
    {"regex": "update users set .*", "response": {"rowcount": 1}},
    {"regex": "insert into t values \\(\\d+\\)", "response": {"rowcount": 1}}
  ]
})json";

// What every message of a lost link says, whatever found it gone.
void ExpectSaysWhatTheSessionLost(const QString& said)
{
    EXPECT_TRUE(said.contains(QLatin1String("The connection to the server was lost"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("Any open transaction was rolled back by the server")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("the session's temporary tables and settings are gone")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("opened again"))) << said.toStdString();
}

enum class TRoad { Tds, MariaDbNative, MariaDbOdbc, MariaDbOdbcWorker, PostgreSql };

const char* RoadName(TRoad road)
{
    switch (road) {
    case TRoad::Tds: return "Tds";
    case TRoad::MariaDbNative: return "MariaDbNative";
    case TRoad::MariaDbOdbc: return "MariaDbOdbc";
    case TRoad::MariaDbOdbcWorker: return "MariaDbOdbcWorker";
    case TRoad::PostgreSql: return "PostgreSql";
    }
    return "?";
}

class LostLink : public WorkbenchWindowTest {
protected:
    // Connects the window by the road; empty, or why it cannot run here.
    QString Connect(TRoad road, const QStringList& tdsArgs = {})
    {
        switch (road) {
        case TRoad::Tds: {
            QStringList args{QStringLiteral("--log-file"), TdsLog()};
            args << tdsArgs;
            const QString problem = ConnectWindowToTds(FForm, FTds, QJsonDocument::fromJson(kScenario).object(), args);
            // In the login's own database, as the connect dialog leaves the window.
            CurrentDatabase = QStringLiteral("master");
            return problem;
        }
        case TRoad::MariaDbNative: {
            TZMySqlDatabase* db = OveltDM1->MySQLDatabase1;
            if (!ConnectMySQLTestServer(db))
                return QStringLiteral("MariaDB test server not reachable");
            if (FMariaDbPort != MySqlTestPort()) {
                db->Disconnect();
                db->SetPort(FMariaDbPort);
                db->Connect();
            }
            FForm->UseConnection(skMySQL);
            CurrentDatabase = QStringLiteral("tavlo_test");
            return {};
        }
        case TRoad::PostgreSql:
            if (const QString why = PostgreSqlTestServerProblem(); !why.isEmpty()) {
                if (PostgreSqlTestServerStarted())
                    ADD_FAILURE() << why.toStdString();
                return why;
            }
            OveltDM1->MainADOConnection->SetConnectionString(PostgreSqlOdbcConnectionString());
            OveltDM1->MainADOConnection->Open();
            FForm->UseConnection(skStandard);
            CurrentDatabase = QStringLiteral("tavlo_test");
            return {};
        case TRoad::MariaDbOdbc:
        case TRoad::MariaDbOdbcWorker:
            OveltDM1->MainADOConnection->SetConnectionString(
                MariaDbOdbcConnectionString(QStringLiteral(";CHARSET=utf8mb4"))
                    .replace(QStringLiteral("Port=") + MySqlTestPort(), QStringLiteral("Port=") + FMariaDbPort));
            try {
                OveltDM1->MainADOConnection->Open();
            } catch (const Exception&) {
                return QStringLiteral("MariaDB ODBC driver or test server not reachable");
            }
            // A MariaDB data source, and one taken as an ADO kind, whose single statements run on
            // the worker and whose scripts run on the runner that shows its own errors.
            FForm->UseConnection(road == TRoad::MariaDbOdbc ? skStandard : skAccess);
            CurrentDatabase = QStringLiteral("tavlo_test");
            return {};
        }
        return QStringLiteral("unknown road");
    }

    // The server's id of the window's MariaDB or PostgreSQL session.
    qint64 SessionId(TRoad road) const
    {
        if (road == TRoad::MariaDbNative)
            return static_cast<qint64>(OveltDM1->MySQLDatabase1->ConnectionId());
        TADOQuery q;
        q.SetConnection(OveltDM1->MainADOConnection);
        q.SQL() << (road == TRoad::PostgreSql ? QStringLiteral("select pg_backend_pid()")
                                              : QStringLiteral("select connection_id()"));
        q.Open();
        return q.Fields(0)->AsLargeInt();
    }

    // Ends the session from the server's own client (KILL, pg_terminate_backend), and waits
    // until the server has.
    static void KillSession(TRoad road, qint64 id)
    {
        if (road != TRoad::PostgreSql) {
            KillSession(id);
            return;
        }
        Psql(QStringLiteral("select pg_terminate_backend(%1)").arg(id));
        WaitFor([id] {
            return Psql(QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(id)) ==
                   QStringList{QStringLiteral("0")};
        });
    }

    // Runs SQL through the road's server's own client.
    static QStringList ClientRows(TRoad road, const QString& sql)
    {
        return road == TRoad::PostgreSql ? Psql(sql) : MariaDbClientRows(sql);
    }

    // Ends a MariaDB session from the server's own client, and waits until the server has.
    static void KillSession(qint64 id)
    {
        MariaDbClientRows(QStringLiteral("kill %1").arg(id));
        WaitFor([id] {
            return MariaDbClientRows(
                       QStringLiteral("select count(*) from information_schema.processlist where id = %1").arg(id)) ==
                   QStringList{QStringLiteral("0")};
        });
    }

    // Kills the session once the server shows it sleeping in `select sleep`.
    static std::thread KillWhileSleeping(qint64 id)
    {
        return std::thread([id] {
            for (int i = 0; i < 200; ++i) {
                const QStringList n = MariaDbClientRows(
                    QStringLiteral("select count(*) from information_schema.processlist where id = %1 and "
                                   "info like 'select sleep%%'")
                        .arg(id));
                if (n == QStringList{QStringLiteral("1")})
                    break;
                QThread::msleep(50);
            }
            MariaDbClientRows(QStringLiteral("kill %1").arg(id));
        });
    }

    void Run(const QString& text)
    {
        FForm->SyntaxMemo1->SetText(text);
        FForm->Execute1Click();
        ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
    }

    QString Said() const
    {
        QStringList all = FDialogs->Texts();
        if (TMessagesForm* w = FForm->MessagesWindowOf(FForm->QueryTab))
            all << w->MessagesText();
        return all.join(u'\n');
    }

    QString TdsLog() const { return QDir(FEnv.WorkDir()).filePath(QStringLiteral("requests.jsonl")); }
    QList<QJsonObject> TdsEntries() const
    {
        QList<QJsonObject> out;
        QFile f(TdsLog());
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                out << QJsonDocument::fromJson(line).object();
        return out;
    }
    // What reached the server after the request that matched the kill: "kind: text" of each
    // login, batch, statement, procedure call and transaction request.
    QStringList TdsAfterKill(const QString& killed) const
    {
        const QList<QJsonObject> entries = TdsEntries();
        QStringList after;
        bool found = false;
        for (const QJsonObject& e : entries) {
            const QString kind = e.value(QStringLiteral("kind")).toString();
            const QString sql = e.value(QStringLiteral("sql")).toString();
            if (!found) {
                found = (kind == QLatin1String("batch") || kind == QLatin1String("statement")) && sql == killed;
                continue;
            }
            if (kind == QLatin1String("login") || kind == QLatin1String("batch") || kind == QLatin1String("rpc") ||
                kind == QLatin1String("statement") || kind == QLatin1String("transaction"))
                after << kind + QStringLiteral(": ") + sql + e.value(QStringLiteral("proc")).toString() +
                             e.value(QStringLiteral("action")).toString();
        }
        return found ? after : QStringList{QStringLiteral("(the killed statement never arrived)")};
    }

    static void ExpectOnlyTheReopening(const QStringList& after)
    {
        ASSERT_FALSE(after.isEmpty()) << "the connection was not opened again";
        EXPECT_TRUE(after.first().startsWith(QLatin1String("login: "))) << after.join(u'|').toStdString();
        for (const QString& request : after.mid(1))
            EXPECT_TRUE(request.startsWith(QLatin1String("batch: use "), Qt::CaseInsensitive))
                << "ran after the link was lost: " << request.toStdString();
    }

    TempEnvironment FEnv;
    TdsServer FTds;
    // Where the MariaDB roads connect: the test server, or a proxy in front of it.
    QString FMariaDbPort = MySqlTestPort();
};

class LostLinkInAScript : public LostLink, public ::testing::WithParamInterface<TRoad> {};

// Regression: on the TDS server the statements after the drop ran in the new session and the
// commit committed half a transaction; on MariaDB they autocommitted.
TEST_P(LostLinkInAScript, StopsItAtTheStatementThatFoundTheLinkGone)
{
    const TRoad road = GetParam();
    const QString problem = Connect(road, {QStringLiteral("--kill-after-statement"), QStringLiteral("where id = 1")});
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    const bool tds = road == TRoad::Tds;
    if (!tds) {
        MariaDbClientRows(QStringLiteral("drop table if exists ll_script"));
        MariaDbClientRows(QStringLiteral("create table ll_script (a int) engine=innodb"));
    }
    // The third statement finds the link gone: the TDS server drops it unanswered, MariaDB's
    // session is killed from a second session while the statement runs.
    const QString third =
        tds ? QStringLiteral("update users set name = 'x' where id = 1") : QStringLiteral("select sleep(20)");
    const QString script = tds ? QStringLiteral("begin tran;\ninsert into t values (1);\n%1;\n"
                                                "update users set name = 'y';\ncommit")
                                     .arg(third)
                               : QStringLiteral("start transaction;\ninsert into ll_script values (1);\n\n%1;\n"
                                                "insert into ll_script values (2);\ncommit")
                                     .arg(third);
    std::thread killer;
    if (!tds)
        killer = KillWhileSleeping(SessionId(road));
    FForm->PageControl1->setCurrentWidget(FForm->ResultsTab);
    Run(script);
    if (killer.joinable())
        killer.join();

    // One error box, naming the statement by its number and line.
    const QStringList boxes = FDialogs->Texts();
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
    EXPECT_EQ(FDialogs->Messages.front().Type, mtError);
    const int line = tds ? 3 : 4;
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("at statement 3 of the script (line %1): %2").arg(line).arg(third)))
        << boxes[0].toStdString();
    ExpectSaysWhatTheSessionLost(boxes[0]);
    EXPECT_TRUE(boxes[0].contains(QLatin1String("the statements after it were not run"))) << boxes[0].toStdString();
    EXPECT_TRUE(FForm->Connected());

    // Nothing of the script after that statement reached the new session.
    if (tds) {
        FTds.Stop();
        ExpectOnlyTheReopening(TdsAfterKill(third));
    } else {
        EXPECT_EQ(MariaDbClientRows(QStringLiteral("select count(*) from ll_script")), QStringList{"0"})
            << "the insert before the loss was rolled back, the one after it must not run";
        // The reopened session works, outside any transaction.
        FDialogs->Messages.clear();
        Run(QStringLiteral("insert into ll_script values (3)"));
        EXPECT_TRUE(FDialogs->Messages.empty()) << Said().toStdString();
        EXPECT_EQ(MariaDbClientRows(QStringLiteral("select a from ll_script")), QStringList{"3"});
        MariaDbClientRows(QStringLiteral("drop table ll_script"));
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, LostLinkInAScript,
                         ::testing::Values(TRoad::Tds, TRoad::MariaDbNative, TRoad::MariaDbOdbc,
                                           TRoad::MariaDbOdbcWorker),
                         [](const auto& info) { return std::string(RoadName(info.param)); });

// Regression: a script whose last statement found the link gone was said to have left statements
// after it unrun.
TEST_F(LostLink, AScriptsLastStatementLeavesNoStatementsUnrun)
{
    const QString problem = Connect(TRoad::MariaDbNative);
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    std::thread killer = KillWhileSleeping(SessionId(TRoad::MariaDbNative));
    Run(QStringLiteral("select 1;\nselect sleep(20)"));
    killer.join();
    const QStringList boxes = FDialogs->Texts();
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(boxes[0].contains(QLatin1String("at statement 2 of the script (line 2): select sleep(20)")))
        << boxes[0].toStdString();
    EXPECT_FALSE(boxes[0].contains(QLatin1String("after it"))) << boxes[0].toStdString();
    ExpectSaysWhatTheSessionLost(boxes[0]);
}

class LostLinkAtAStatement : public LostLink, public ::testing::WithParamInterface<TRoad> {};

// Regression: seen from the Results page the grid only went blank, the message on the Query page
// said nothing of the transaction, and the native MariaDB road gave the client library's bare error;
// on SQL Server it was only a line in the messages pane.
TEST_P(LostLinkAtAStatement, SaysWhatTheSessionLostOnThePageTheUserIsOn)
{
    const TRoad road = GetParam();
    const QString problem = Connect(road, {QStringLiteral("--kill-after-statement"), QStringLiteral("where id = 1")});
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    const bool tds = road == TRoad::Tds;
    if (!tds)
        MariaDbClientRows(QStringLiteral("drop table if exists ll_single; create table ll_single (a int)"));
    Run(tds ? QStringLiteral("select id, name from users") : QStringLiteral("select 1 as one"));
    ASSERT_EQ(FForm->PageControl1->currentWidget(), FForm->ResultsTab) << Said().toStdString();
    // The session goes between two statements (MariaDB) or with the statement (the TDS server).
    if (!tds)
        KillSession(SessionId(road));

    const QString statement = tds ? QStringLiteral("update users set name = 'x' where id = 1")
                                  : QStringLiteral("insert into ll_single values (9)");
    Run(statement);
    const QString said = Said();
    EXPECT_TRUE(said.contains(QStringLiteral("lost at the statement: ") + statement)) << said.toStdString();
    ExpectSaysWhatTheSessionLost(said);
    // Seen where the user is: an error box, on the road of the worker too, which also shows the
    // page of the statement's messages.
    ASSERT_EQ(FDialogs->Messages.size(), 1u) << said.toStdString();
    EXPECT_EQ(FDialogs->Messages.front().Type, mtError);
    if (road == TRoad::Tds || road == TRoad::MariaDbOdbcWorker) {
        EXPECT_EQ(FForm->PageControl1->currentWidget(), FForm->QueryTab);
    }
    if (tds) {
        FTds.Stop();
        ExpectOnlyTheReopening(TdsAfterKill(statement));
    } else {
        EXPECT_EQ(MariaDbClientRows(QStringLiteral("select count(*) from ll_single")), QStringList{"0"})
            << "the statement that found the link gone is not run again";
        MariaDbClientRows(QStringLiteral("drop table ll_single"));
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, LostLinkAtAStatement,
                         ::testing::Values(TRoad::Tds, TRoad::MariaDbNative, TRoad::MariaDbOdbc,
                                           TRoad::MariaDbOdbcWorker),
                         [](const auto& info) { return std::string(RoadName(info.param)); });

// Regression: after the session in "archive" lost its link, a pick of "master" in the database box
// found it gone; the session came back in "archive", the box said "master", and the message said
// nothing of what the session lost.
TEST_F(LostLink, TheDatabaseBoxShowsTheDatabaseTheReopenedSessionIsIn)
{
    const QString problem = Connect(TRoad::Tds, {QStringLiteral("--idle-timeout"), QStringLiteral("1")});
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    Run(QStringLiteral("use archive"));
    ASSERT_EQ(CurrentDatabase, QStringLiteral("archive"));
    ASSERT_EQ(FForm->dbcombobox->currentText(), QStringLiteral("archive"));
    QThread::msleep(2500); // longer than the server keeps an idle session

    FForm->dbcombobox->setEditText(QStringLiteral("master"));
    emit FForm->dbcombobox->activated(0);
    const QStringList boxes = FDialogs->Texts();
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(boxes[0].contains(QLatin1String("lost while switching to the database \"master\".")))
        << boxes[0].toStdString();
    ExpectSaysWhatTheSessionLost(boxes[0]);
    EXPECT_TRUE(boxes[0].contains(QLatin1String("opened again, in the database \"archive\"")))
        << boxes[0].toStdString();
    EXPECT_EQ(FForm->dbcombobox->currentText(), QStringLiteral("archive"));
    EXPECT_EQ(CurrentDatabase, QStringLiteral("archive"));

    // Where the box says, as the server itself reports.
    Run(QStringLiteral("select db_name()"));
    ASSERT_TRUE(OveltDM1->ADOQuery->Active());
    EXPECT_EQ(OveltDM1->ADOQuery->Fields(0)->AsString(), QStringLiteral("archive"));
}

// Regression: a saved connection's command ran once, at connect; the session opened after a lost
// link went without what it had set.
TEST_F(LostLink, AReopenedSessionGetsTheSavedConnectionsCommandAgain)
{
    {
        TZMySqlDatabase probe;
        if (!ConnectMySQLTestServer(&probe))
            GTEST_SKIP() << "MariaDB test server not reachable";
    }
    ASSERT_TRUE(QFile::copy(SourceDir() + QStringLiteral("/data/tavlodrv.conf"),
                            QDir(InstallDir).filePath(QStringLiteral("tavlodrv.conf"))));
    QFile saved(QDir(InstallDir).filePath(QStringLiteral("tavlodb.conf")));
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
    saved.write(QStringLiteral("[Tagged]\r\ndriver=MySQL\r\nhost=127.0.0.1\r\nport=%1\r\nuser=tavlo\r\npass=%2\r\n"
                               "catalog=tavlo_test\r\ncommand=set @ll_tag = 'set on connect'\r\n")
                    .arg(MySqlTestPort(), ProtectPassword(QStringLiteral("tavlo-test")))
                    .toUtf8());
    saved.close();
    SQLConnectForm = new TSQLConnectForm;
    struct TDropDialog {
        ~TDropDialog()
        {
            delete SQLConnectForm;
            SQLConnectForm = nullptr;
        }
    } dropDialog;
    WhenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TSQLConnectForm*>(w);
        if (!dialog) {
            w->close();
            return;
        }
        dialog->TavloAliasCombo1->setCurrentIndex(dialog->TavloAliasCombo1->findText(QStringLiteral("Tagged")));
        dialog->ConnectBtn->click();
        if (dialog->isVisible())
            dialog->reject();
    });
    FForm->Connect1Click();
    ASSERT_TRUE(FForm->Connected()) << Said().toStdString();
    ASSERT_EQ(FForm->ServerKind(), skMySQL);
    const auto tag = [&] {
        Run(QStringLiteral("select @ll_tag as tag"));
        TZMySqlQuery* q = OveltDM1->MySQLQuery1;
        return q->Active() && q->RecordCount() == 1 ? q->Fields(0)->AsString() : QStringLiteral("(no row)");
    };
    ASSERT_EQ(tag(), QStringLiteral("set on connect"));

    KillSession(SessionId(TRoad::MariaDbNative));
    FDialogs->Messages.clear();
    Run(QStringLiteral("select 1"));
    ASSERT_EQ(FDialogs->Messages.size(), 1u) << Said().toStdString();
    ExpectSaysWhatTheSessionLost(FDialogs->Texts().first());
    EXPECT_EQ(tag(), QStringLiteral("set on connect")) << "the new session has what the program set on the first";
    EXPECT_EQ(FForm->dbcombobox->currentText(), QStringLiteral("tavlo_test"));
}

class LostLinkAfterAStatement : public LostLink, public ::testing::WithParamInterface<TRoad> {};

// Regression: when the object lists read after a statement found the link gone, the box said only
// "The connection to the server was lost, so the statement may not have run ... opened again"
// (MariaDB), or on PostgreSQL "The connection is down Failed to send 'select relname...'" and the
// connection stayed broken.
TEST_P(LostLinkAfterAStatement, SaysTheStatementHadRunAndWhatTheSessionLost)
{
    const TRoad road = GetParam();
    const QString problem = Connect(road);
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    ClientRows(road, QStringLiteral("drop table if exists ll_after"));
    ClientRows(road, QStringLiteral("create table ll_after (a int)"));
    const struct {
        const char* What;
        bool Script;
        QString Text, Said;
        QStringList Rows;
    } cases[] = {
        {"a statement",
         false,
         QStringLiteral("insert into ll_after values (1)"),
         QStringLiteral("lost after the statement had run, while the object lists were read: insert into ll_after "
                        "values (1)\n"),
         {QStringLiteral("1")}},
        {"a script",
         true,
         QStringLiteral("insert into ll_after values (2);\ninsert into ll_after values (3)"),
         QStringLiteral("lost after statement 1 of the script (line 1) had run, while the object lists were read: "
                        "insert into ll_after values (2)\nThe script stopped there: the statements after it were "
                        "not run."),
         {QStringLiteral("1"), QStringLiteral("2")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        FDialogs->Messages.clear();
        // The session is ended from the server's client between the statement and the lists:
        // once a statement's count is in the messages, or a script's statement in the history.
        const qint64 id = SessionId(road);
        bool killed = false;
        const auto kill = [&] {
            if (!std::exchange(killed, true))
                KillSession(road, id);
        };
        TMessagesForm* messages = FForm->MessagesWindowOf(FForm->QueryTab);
        ASSERT_TRUE(messages);
        const QMetaObject::Connection hook =
            c.Script ? QObject::connect(FForm->HistoryListBox->model(), &QAbstractItemModel::rowsInserted, kill)
                     : QObject::connect(messages->Memo1, &QPlainTextEdit::textChanged, [&] {
                           if (messages->MessagesText().contains(QLatin1String("row affected")))
                               kill();
                       });
        Run(c.Text);
        QObject::disconnect(hook);
        ASSERT_TRUE(killed);

        const QStringList boxes = FDialogs->Texts();
        ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
        EXPECT_EQ(FDialogs->Messages.front().Type, mtError);
        EXPECT_TRUE(boxes[0].contains(c.Said)) << boxes[0].toStdString();
        ExpectSaysWhatTheSessionLost(boxes[0]);
        EXPECT_NE(SessionId(road), id) << "the window goes on in a new session";
        EXPECT_EQ(ClientRows(road, QStringLiteral("select a from ll_after order by a")), c.Rows);
    }
    ClientRows(road, QStringLiteral("drop table ll_after"));
}

INSTANTIATE_TEST_SUITE_P(Roads, LostLinkAfterAStatement,
                         ::testing::Values(TRoad::MariaDbNative, TRoad::MariaDbOdbc, TRoad::PostgreSql),
                         [](const auto& info) { return std::string(RoadName(info.param)); });

// Regression: a post that found the link gone said only "The connection to the server was lost, so
// the statement may not have run ... opened again"; the user posted the edit again, and it was
// written in autocommit on the new session while the transaction's earlier update was gone.
TEST_F(LostLink, AGridPostThatFindsTheLinkGoneWritesNothingKeepsTheEditAndSaysTheTransactionIsGone)
{
    const QString problem = Connect(TRoad::MariaDbNative);
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    MariaDbClientRows(QStringLiteral("drop table if exists ll_post"));
    MariaDbClientRows(QStringLiteral("create table ll_post (id int primary key, a varchar(20)) engine=innodb"));
    MariaDbClientRows(QStringLiteral("insert into ll_post values (1, 'one'), (2, 'two')"));
    TDBGrid* grid = FForm->DBResultsGrid;
    const struct {
        const char* What;
        std::function<void()> Post;
    } cases[] = {
        {"the navigator's post", [&] { FForm->DBNavigator1->Button(TDBNavigator::nbPost)->click(); }},
        {"a move to another row", [&] { grid->setCurrentIndex(grid->model()->index(1, 1)); }},
        {"F5 on the Results page",
         [&] {
             // The edit is posted before the statement runs, which then must not run.
             FForm->SyntaxMemo1->SetText(QStringLiteral("insert into ll_post values (3, 'ran')"));
             FDialogs->Answers.push_back(IDNO);
             FForm->HotKeyExecute1->trigger();
         }},
        {"a pick in the database box",
         [&] {
             // The edit is posted before the switch, which then must not happen.
             FForm->dbcombobox->setEditText(QStringLiteral("mysql"));
             FDialogs->Answers.push_back(IDNO);
             emit FForm->dbcombobox->activated(0);
             EXPECT_EQ(FForm->dbcombobox->currentText(), QStringLiteral("tavlo_test"));
             EXPECT_EQ(CurrentDatabase, QStringLiteral("tavlo_test"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Run(QStringLiteral("start transaction"));
        Run(QStringLiteral("update ll_post set a = 'earlier' where id = 2"));
        Run(QStringLiteral("select live id, a from ll_post order by id"));
        ASSERT_EQ(FForm->PageControl1->currentWidget(), FForm->ResultsTab);
        ASSERT_TRUE(FForm->DBResultsModel->Editable());
        grid->setCurrentIndex(grid->model()->index(0, 1));
        // What the grid's cell editor hands over when the user leaves the cell.
        ASSERT_TRUE(grid->model()->setData(grid->model()->index(0, 1), QStringLiteral("typed"), Qt::EditRole));
        TDataSet* ds = grid->DataSet();
        ASSERT_EQ(ds->State(), dsEdit);
        KillSession(SessionId(TRoad::MariaDbNative));
        FDialogs->Messages.clear();

        c.Post();
        const QStringList boxes = FDialogs->Texts();
        ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
        EXPECT_TRUE(boxes[0].contains(QLatin1String("lost while the edited row was written back.\nThe row may not "
                                                    "have been written; the edit is kept in the grid")))
            << boxes[0].toStdString();
        ExpectSaysWhatTheSessionLost(boxes[0]);
        // The transaction's update went with it; the edit was written nowhere, and nothing ran.
        EXPECT_EQ(MariaDbClientRows(QStringLiteral("select id, a from ll_post order by id")),
                  (QStringList{QStringLiteral("1\tone"), QStringLiteral("2\ttwo")}));
        EXPECT_EQ(ds->State(), dsEdit);
        EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("typed"));
        ds->Cancel();
    }
    MariaDbClientRows(QStringLiteral("drop table ll_post"));
}

// Regression: a post of a "Result #2" tab that found the link gone said nothing of the
// transaction.
TEST_F(LostLink, APostOnAFurtherResultThatFindsTheLinkGoneWritesNothingAndRunsNothing)
{
    const QString problem = Connect(TRoad::Tds, {QStringLiteral("--kill-after-statement"), QStringLiteral("^UPDATE ")});
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    ASSERT_TRUE(FTds.Update(QJsonDocument::fromJson(kKeyedItemsScenario).object()));
    Run(QStringLiteral("begin tran"));
    Run(kKeyedItemsBatch);
    ASSERT_EQ(FForm->ResultsPageControl->count(), 2);
    FForm->ResultsPageControl->setCurrentIndex(1);
    auto* grid = FForm->ResultsPageControl->widget(1)->findChild<TDBGrid*>();
    ASSERT_TRUE(grid);
    ASSERT_TRUE(grid->model()->setData(grid->model()->index(0, 1), QStringLiteral("renamed"), Qt::EditRole));
    ASSERT_EQ(grid->DataSet()->State(), dsEdit);
    FDialogs->Messages.clear();

    // F5 on the Results page posts the edit first: the server drops the link at its UPDATE.
    FForm->SyntaxMemo1->SetText(QStringLiteral("insert into t values (5)"));
    FDialogs->Answers.push_back(IDNO);
    FForm->HotKeyExecute1->trigger();
    ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
    const QStringList boxes = FDialogs->Texts();
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(boxes[0].startsWith(QLatin1String("The row edited on \"Result #2\" could not be written back: The "
                                                  "connection to the server was lost while the edited row was "
                                                  "written back.")))
        << boxes[0].toStdString();
    ExpectSaysWhatTheSessionLost(boxes[0]);
    EXPECT_EQ(grid->DataSet()->State(), dsEdit);
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("renamed"));

    // The server saw the UPDATE it dropped, then only the new login: no post again, no insert.
    FTds.Stop();
    ExpectOnlyTheReopening(
        TdsAfterKill(QStringLiteral("UPDATE [shop].[dbo].[items] SET [name] = @P1 WHERE [id] = @P2")));
}

class AReplyThatCannotBeRead : public LostLink, public ::testing::WithParamInterface<TRoad> {};

// Regression: the MariaDB driver's "Malformed packet" was shown as the statement's own error and
// the program went on with that connection, on which the ODBC driver crashed at a later call.
TEST_P(AReplyThatCannotBeRead, GivesUpTheConnectionAsALostLinkAndSaysSo)
{
    const TRoad road = GetParam();
    if (!PortOpen(MySqlTestPort().toInt()))
        GTEST_SKIP() << "MariaDB test server not reachable";
    // A proxy in front of the server answers the marked query with a reply cut short.
    QProcess proxy;
    proxy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proxy.start(QStringLiteral("python3"), {SourceDir() + QStringLiteral("/tests/support/malformed_reply_proxy.py"),
                                            QStringLiteral("--server-port"), MySqlTestPort(),
                                            QStringLiteral("--marker"), QStringLiteral("break the reply")});
    ASSERT_TRUE(proxy.waitForStarted(10000));
    QByteArray said;
    while (!said.contains('\n') && proxy.waitForReadyRead(15000))
        said += proxy.readAllStandardOutput();
    ASSERT_TRUE(said.startsWith("PORT ")) << said.toStdString();
    FMariaDbPort = QString::fromLatin1(said.mid(5).trimmed());
    const QString problem = Connect(road);
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    const qint64 before = SessionId(road);

    const QString statement = QStringLiteral("do 'break the reply'");
    Run(statement);
    const QStringList boxes = FDialogs->Texts();
    ASSERT_EQ(boxes.size(), 1) << Said().toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("lost at the statement: ") + statement)) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QLatin1String("The server's reply could not be read ("))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QLatin1String("malformed packet"), Qt::CaseInsensitive)) << boxes[0].toStdString();
    ExpectSaysWhatTheSessionLost(boxes[0]);

    // The window goes on in a new session; the server no longer has the old one.
    EXPECT_NE(SessionId(road), before);
    EXPECT_TRUE(WaitFor([before] {
        return MariaDbClientRows(
                   QStringLiteral("select count(*) from information_schema.processlist where id = %1").arg(before)) ==
               QStringList{QStringLiteral("0")};
    }));
    FDialogs->Messages.clear();
    Run(QStringLiteral("select 1"));
    EXPECT_TRUE(FDialogs->Messages.empty()) << Said().toStdString();
    proxy.closeWriteChannel();
    if (!proxy.waitForFinished(3000))
        proxy.kill();
}

INSTANTIATE_TEST_SUITE_P(Roads, AReplyThatCannotBeRead, ::testing::Values(TRoad::MariaDbNative, TRoad::MariaDbOdbc),
                         [](const auto& info) { return std::string(RoadName(info.param)); });

} // namespace
