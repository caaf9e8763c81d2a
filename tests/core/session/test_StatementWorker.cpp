// The statement worker against real drivers: SQLite for the plain roads, and cancelling a
// running statement through the MariaDB ODBC driver and through FreeTDS and the TDS test server.
#include "core/session/StatementWorker.h"

#include "core/sql/StatementText.h"
#include "platform/data/ADODB.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPointer>

#include <gtest/gtest.h>

#include <clocale>

namespace {

struct Calls {
    QStringList Order;
    bool AllInGuiThread = true;
    QString Error;
    int After = 0; // callbacks that arrived once the worker object was gone
};

class Worker : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::setlocale(LC_ALL, "");
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    void SetUp() override
    {
        FConnection.setObjectName(QStringLiteral("MainADOConnection"));
        FQuery.setObjectName(QStringLiteral("ADOQuery"));
        FQuery.SetConnection(&FConnection);
    }

    void ConnectSQLite()
    {
        const QString db = QDir(FEnv.WorkDir()).filePath(QStringLiteral("w.db"));
        FConnection.SetConnectionString(
            QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"").arg(db));
        FConnection.Open();
    }

    // Starts a worker for the statement and records its callbacks.
    QPointer<TSimpleQueryThread> Start(const QString& sql, TQueryType type)
    {
        FQuery.Close();
        FQuery.SQL() = QStringList{sql};
        auto record = [this](const char* what) {
            return [this, what](TSimpleQueryThread* sender) {
                if (QThread::currentThread() != QCoreApplication::instance()->thread())
                    FCalls.AllInGuiThread = false;
                if (!FWorker)
                    ++FCalls.After;
                FCalls.Order << QLatin1String(what);
                if (sender->LastError)
                    FCalls.Error = sender->LastError->Message();
            };
        };
        FWorker = new TSimpleQueryThread(&FQuery, record("done"), record("cancel"), record("error"), type);
        return FWorker;
    }

    // Waits until the worker has ended and freed itself.
    bool WaitGone()
    {
        return WaitFor([this] { return FWorker.isNull(); });
    }

    TempEnvironment FEnv;
    TADOConnection FConnection;
    TADOQuery FQuery;
    QPointer<TSimpleQueryThread> FWorker;
    Calls FCalls;
};

TEST_F(Worker, OpensExecutesAndReportsInTheGuiThread)
{
    ConnectSQLite();
    Start(QStringLiteral("create table t (a int)"), qtCommand);
    ASSERT_TRUE(WaitGone());
    Start(QStringLiteral("insert into t values (1), (2), (3)"), qtCommand);
    ASSERT_TRUE(WaitGone());
    Start(QStringLiteral("select a from t order by a"), qtQuery);
    ASSERT_TRUE(WaitGone());
    EXPECT_EQ(FCalls.Order, (QStringList{"done", "done", "done"}));
    EXPECT_TRUE(FCalls.AllInGuiThread);
    EXPECT_EQ(FCalls.After, 0);
    ASSERT_TRUE(FQuery.Active());
    EXPECT_EQ(FQuery.RecordCount(), 3) << "every row was fetched in the worker";
}

TEST_F(Worker, FailureBecomesTheErrorCallback)
{
    ConnectSQLite();
    Start(QStringLiteral("select * from nowhere"), qtQuery);
    ASSERT_TRUE(WaitGone());
    EXPECT_EQ(FCalls.Order, QStringList{QStringLiteral("error")});
    EXPECT_TRUE(FCalls.Error.contains(QLatin1String("nowhere"))) << FCalls.Error.toStdString();
}

TEST_F(Worker, CommandsOfTheWorkbenchRunNothing)
{
    ConnectSQLite();
    for (TQueryType type : {qtExportQuery, qtVarnholtCommand}) {
        Start(QStringLiteral("select * from nowhere"), type);
        ASSERT_TRUE(WaitGone());
    }
    EXPECT_EQ(FCalls.Order, (QStringList{"done", "done"}));
    EXPECT_FALSE(FQuery.Active());
}

TEST_F(Worker, CancelWhenNotRunningDoesNothing)
{
    ConnectSQLite();
    QPointer<TSimpleQueryThread> w = Start(QStringLiteral("select 1"), qtQuery);
    ASSERT_TRUE(WaitFor([&] { return w.isNull() || w->Finished.load(); }));
    if (w)
        w->Cancel();
    ASSERT_TRUE(WaitGone());
    EXPECT_EQ(FCalls.Order, QStringList{QStringLiteral("done")});
}

// Cancels a statement that sleeps on the server; the cancel callback comes first, the statement's
// own final callback last, and the connection serves the next statement.
void CancelSleepingStatement(Worker* test, const std::function<QPointer<TSimpleQueryThread>()>& start,
                             const std::function<void()>& next, Calls& calls)
{
    QPointer<TSimpleQueryThread> w = start();
    ASSERT_TRUE(WaitFor([&] { return w && w->Running.load(); }));
    QThread::msleep(300); // let the statement reach the server
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->Finished.load());
    w->Cancel();
    ASSERT_TRUE(WaitFor([&] { return w.isNull(); })) << "the worker never ended";
    ASSERT_EQ(calls.Order.size(), 2) << calls.Order.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(calls.Order[0], QStringLiteral("cancel"));
    EXPECT_TRUE(calls.Order[1] == QLatin1String("error") || calls.Order[1] == QLatin1String("done"));
    EXPECT_TRUE(calls.AllInGuiThread);
    EXPECT_EQ(calls.After, 0);
    (void)test;
    next();
}

TEST_F(Worker, CancelThroughMariaDBOdbc)
{
    FConnection.SetConnectionString(
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB Unicode};Server=127.0.0.1;Port=%1;"
                       "Database=tavlo_test;CHARSET=utf8mb4\";User ID=tavlo;Password=tavlo-test")
            .arg(MySqlTestPort()));
    try {
        FConnection.Open();
    } catch (const Exception& e) {
        GTEST_SKIP() << "MariaDB test server not reachable through ODBC: " << e.Message().toStdString();
    }
    CancelSleepingStatement(
        this, [&] { return Start(QStringLiteral("select sleep(30)"), qtQuery); },
        [&] {
            FQuery.Close();
            FQuery.SQL() = QStringList{QStringLiteral("select 42")};
            FQuery.Open();
            EXPECT_EQ(FQuery.Fields(0)->AsInteger(), 42);
        },
        FCalls);
}

TEST_F(Worker, CancelThroughFreeTdsSendsAttention)
{
    TdsServer server;
    QJsonObject scenario{{QStringLiteral("statements"),
                          QJsonArray{QJsonObject{{QStringLiteral("sql"), QStringLiteral("waitfor delay '00:00:30'")},
                                                 {QStringLiteral("response"),
                                                  QJsonArray{QJsonObject{{QStringLiteral("sleep"), 30}},
                                                             QJsonObject{{QStringLiteral("rowcount"), 0}}}}}}}};
    const QString problem = server.Start(scenario);
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    FConnection.SetConnectionString(server.ConnectionString(QStringLiteral("sa"), QStringLiteral("pw")));
    FConnection.Open();
    CancelSleepingStatement(
        this, [&] { return Start(QStringLiteral("waitfor delay '00:00:30'"), qtCommand); },
        [&] {
            FQuery.Close();
            FQuery.SQL() = QStringList{QStringLiteral("select 1")};
            FQuery.Open();
            EXPECT_EQ(FQuery.Fields(0)->AsInteger(), 1);
        },
        FCalls);
}

TEST_F(Worker, AccessStatementsCannotBeCancelled)
{
    const QDir fixtures(AccessFixturesDir());
    const QStringList files = fixtures.entryList({QStringLiteral("*.mdb")}, QDir::Files);
    if (files.isEmpty())
        GTEST_SKIP() << "no Access fixture found";
    const QString copy = QDir(FEnv.WorkDir()).filePath(QStringLiteral("copy.mdb"));
    QFile::copy(fixtures.filePath(files.first()), copy);
    FConnection.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(copy));
    FConnection.Open();
    FQuery.SQL() = QStringList{QStringLiteral("select 1")};
    QPointer<TSimpleQueryThread> w =
        new TSimpleQueryThread(&FQuery, nullptr, nullptr, nullptr, qtVarnholtCommand, true);
    EXPECT_FALSE(w->CanCancel());
    w->Resume();
    ASSERT_TRUE(WaitFor([&] { return w.isNull(); }));
    ConnectSQLite();
    w = new TSimpleQueryThread(&FQuery, nullptr, nullptr, nullptr, qtVarnholtCommand, true);
    EXPECT_TRUE(w->CanCancel());
    w->Resume();
    ASSERT_TRUE(WaitFor([&] { return w.isNull(); }));
}

} // namespace
