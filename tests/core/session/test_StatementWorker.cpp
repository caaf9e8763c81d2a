// The statement worker against real drivers: SQLite for the plain roads, and cancelling a
// running statement through the MariaDB ODBC driver and through FreeTDS and the TDS test server.
// Then random cancels and time-outs over many rounds (below).
#include "core/session/StatementWorker.h"
#include "platform/ProcessLocale.h"

#include "core/sql/StatementText.h"
#include "platform/data/ADODB.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

// This records what one test saw of a worker's callbacks, in arrival order. AllInGuiThread drops
// to false on the first callback that runs outside the application's thread.
struct Calls {
    QStringList Order;
    bool AllInGuiThread = true;
    QString Error;
    int After = 0; // callbacks that arrived once the worker object was gone
};

// The user's locale and an application object, which the worker's callbacks need.
void StartCoreApplication()
{
    UseProcessLocale();
    // These are static because QCoreApplication keeps argc and argv by reference for its whole
    // life. Only the first call creates the application, so all suites share it.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

class Worker : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartCoreApplication(); }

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
        // Every start reuses the one query, which is closed and given the new text before a worker
        // takes it.
        FQuery.Close();
        FQuery.SQL() = QStringList{sql};
        // Each callback kind gets its own lambda tagged with its name. The lambda checks the
        // calling thread, counts calls made once FWorker has turned null, and keeps the error
        // message when the sender holds one.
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
        // Created without a further argument, the worker runs on its own. The tests below that
        // pass true as a sixth argument call Resume() themselves.
        FWorker = new TSimpleQueryThread(&FQuery, record("done"), record("cancel"), record("error"), type);
        return FWorker;
    }

    // Waits until the worker has ended and freed itself.
    bool WaitGone()
    {
        // This is true once FWorker is null, which a QPointer becomes only when the worker object
        // is destroyed.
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
    // Each statement waits for its worker to end before the next one starts, since all of them
    // share one query.
    Start(QStringLiteral("create table t (a int)"), qtCommand);
    ASSERT_TRUE(WaitGone());
    Start(QStringLiteral("insert into t values (1), (2), (3)"), qtCommand);
    ASSERT_TRUE(WaitGone());
    Start(QStringLiteral("select a from t order by a"), qtQuery);
    ASSERT_TRUE(WaitGone());
    EXPECT_EQ(FCalls.Order, (QStringList{"done", "done", "done"}));
    EXPECT_TRUE(FCalls.AllInGuiThread);
    EXPECT_EQ(FCalls.After, 0);
    // The query stays open after its worker has freed itself, with all three rows read.
    ASSERT_TRUE(FQuery.Active());
    EXPECT_EQ(FQuery.RecordCount(), 3) << "every row was fetched in the worker";
}

TEST_F(Worker, FailureBecomesTheErrorCallback)
{
    ConnectSQLite();
    Start(QStringLiteral("select * from nowhere"), qtQuery);
    ASSERT_TRUE(WaitGone());
    EXPECT_EQ(FCalls.Order, QStringList{QStringLiteral("error")});
    // The error callback carries the driver's message, which names the missing table.
    EXPECT_TRUE(FCalls.Error.contains(QLatin1String("nowhere"))) << FCalls.Error.toStdString();
}

TEST_F(Worker, CommandsOfTheWorkbenchRunNothing)
{
    ConnectSQLite();
    // These two kinds end with the done callback without running the text. The select on a missing
    // table raises no error and leaves the query closed.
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
    // This waits until the statement has finished or the worker is already gone, so Cancel meets a
    // worker that is no longer running.
    ASSERT_TRUE(WaitFor([&] { return w.isNull() || w->Finished.load(); }));
    // A late cancel must add no cancel callback, so only "done" is recorded.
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
    // This waits until the worker reports Running. The pause after it gives the statement time to
    // reach the server before the cancel.
    ASSERT_TRUE(WaitFor([&] { return w && w->Running.load(); }));
    QThread::msleep(300); // let the statement reach the server
    ASSERT_TRUE(w);
    // The statement sleeps for 30 seconds, so it must still be running here.
    EXPECT_FALSE(w->Finished.load());
    w->Cancel();
    ASSERT_TRUE(WaitFor([&] { return w.isNull(); })) << "the worker never ended";
    // There are exactly two callbacks: the cancel's own, then the statement's end, either an error
    // or done.
    ASSERT_EQ(calls.Order.size(), 2) << calls.Order.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(calls.Order[0], QStringLiteral("cancel"));
    EXPECT_TRUE(calls.Order[1] == QLatin1String("error") || calls.Order[1] == QLatin1String("done"));
    EXPECT_TRUE(calls.AllInGuiThread);
    EXPECT_EQ(calls.After, 0);
    (void)test;
    // The follow-up statement proves the connection was left usable.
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
    // sleep(30) keeps MariaDB busy far longer than the waits in CancelSleepingStatement, so only
    // the cancel can end the worker in time.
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
    // For that exact statement the server sleeps 30 seconds and then answers with a row count of
    // 0.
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
    // The cancel has to interrupt the server's sleep, and the following "select 1" shows the
    // connection still answers.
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
    // The fixture is copied into the work directory, so the connection opens only the copy.
    QFile::copy(fixtures.filePath(files.first()), copy);
    FConnection.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(copy));
    FConnection.Open();
    FQuery.SQL() = QStringList{QStringLiteral("select 1")};
    // With true as the last argument the worker waits for Resume(), so CanCancel can be asked
    // before it runs. Over the Jet provider it reports false.
    QPointer<TSimpleQueryThread> w =
        new TSimpleQueryThread(&FQuery, nullptr, nullptr, nullptr, qtVarnholtCommand, true);
    EXPECT_FALSE(w->CanCancel());
    w->Resume();
    ASSERT_TRUE(WaitFor([&] { return w.isNull(); }));
    // Reconnecting the same connection to SQLite makes CanCancel true for the next worker.
    ConnectSQLite();
    w = new TSimpleQueryThread(&FQuery, nullptr, nullptr, nullptr, qtVarnholtCommand, true);
    EXPECT_TRUE(w->CanCancel());
    w->Resume();
    ASSERT_TRUE(WaitFor([&] { return w.isNull(); }));
}

} // namespace

// ---- Random cancels ----------------------------------------------------------------------------
// Random cancels and time-outs of statements on the worker, through the MariaDB ODBC driver and
// through FreeTDS against the TDS test server. Nothing may crash, and every outcome the worker
// reports must be what the server did: a statement reported done completed there (its row is
// in the table, the server sent its whole reply), one reported cancelled or timed out did not.
// TAVLO_CANCEL_ROUNDS sets the rounds per driver (the sanitizer pass runs fewer).

namespace {

// Pending stays until the statement's own callback sets a result. Cancelled and TimedOut are
// derived from the message of a failure.
enum class Outcome { Pending, Done, Cancelled, TimedOut, Failed };

// This is one planned statement and what happened to it. Rows stays -1 unless a read ended done
// with its query open.
struct Round {
    int Id = 0;
    QString Sql;
    TQueryType Type = qtCommand;
    bool Writes = true;     // its completion leaves a mark on the server
    int ExpectedRows = 0;   // of a read
    int CancelAfterMs = -1; // -1: never cancelled (a time-out round)
    Outcome Result = Outcome::Pending;
    QString Error;
    int Rows = -1;
    // This is set when Cancel threw, or when the final callback came without StatementEnded,
    // meaning the provider refused the cancel.
    bool CancelFailed = false;
};

// One connection with its query and the rounds it runs one after the other on the worker.
struct Lane {
    TADOConnection Connection;
    TADOQuery Query;
    // Rounds is filled once before the run and never resized, so the Round references held by
    // Current and by the callbacks stay valid.
    std::vector<Round> Rounds;
    std::size_t Next = 0;
    Round* Current = nullptr;
    QPointer<TSimpleQueryThread> Worker;
    QElapsedTimer Clock;
    bool CancelSent = false;
    // This is the command time-out given to every round of the lane: 0 on the cancel lane and 1 on
    // the time-out lane.
    int Timeout = 0;

    // A lane is finished only when every round has started and the last worker has gone.
    bool Finished() const { return Next >= Rounds.size() && !Worker; }
};

int RoundsPerDriver()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TAVLO_CANCEL_ROUNDS", &ok);
    // The default of 500 is used when the variable is unset, unparsable or not positive.
    return ok && n > 0 ? n : 500;
}

// The TDS server's statements: writes that take a while before their count, and a read long
// enough to be cancelled while its rows arrive.
constexpr double kTdsWrites[] = {0, 0.004, 0.015, 0.04, 0.07};
// These are sleeps in seconds around the time-out lane's one-second limit, so some of its rounds
// time out and some complete.
constexpr double kTdsTimeouts[] = {0.85, 0.95, 1.0, 1.05, 1.15};
constexpr int kTdsReadRows = 4000;

QJsonObject TdsScenario()
{
    QJsonArray statements;
    // Each write rule's regex accepts any value but ends in its own tag, w0 to w4 or t0 to t4,
    // which picks the sleep. The value, being the round's id, keeps every round's text unique in
    // the log.
    for (int i = 0; i < int(std::size(kTdsWrites)); ++i)
        statements.append(
            QJsonObject{{QStringLiteral("regex"), QStringLiteral("update probe set v = \\d+ -- w%1").arg(i)},
                        {QStringLiteral("response"), QJsonArray{QJsonObject{{QStringLiteral("sleep"), kTdsWrites[i]}},
                                                                QJsonObject{{QStringLiteral("rowcount"), 1}}}}});
    for (int i = 0; i < int(std::size(kTdsTimeouts)); ++i)
        statements.append(
            QJsonObject{{QStringLiteral("regex"), QStringLiteral("update probe set v = \\d+ -- t%1").arg(i)},
                        {QStringLiteral("response"), QJsonArray{QJsonObject{{QStringLiteral("sleep"), kTdsTimeouts[i]}},
                                                                QJsonObject{{QStringLiteral("rowcount"), 1}}}}});
    QJsonArray rows;
    // There are 4000 rows of (n, "row n"), enough that a read can still be streaming when its
    // cancel arrives.
    for (int i = 0; i < kTdsReadRows; ++i)
        rows.append(QJsonArray{i, QStringLiteral("row %1").arg(i)});
    statements.append(QJsonObject{
        {QStringLiteral("regex"), QStringLiteral("select n, t from probe -- r\\d+")},
        {QStringLiteral("response"),
         QJsonArray{QJsonObject{{QStringLiteral("columns"),
                                 QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("n")},
                                                        {QStringLiteral("type"), QStringLiteral("INT")}},
                                            QJsonObject{{QStringLiteral("name"), QStringLiteral("t")},
                                                        {QStringLiteral("type"), QStringLiteral("NVARCHAR(40)")}}}},
                                {QStringLiteral("rows"), rows}}}}});
    return QJsonObject{{QStringLiteral("statements"), statements}};
}

QString MariaDbOdbc()
{
    return QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB Unicode};Server=127.0.0.1;Port=%1;"
                          "Database=tavlo_test;CHARSET=utf8mb4\";User ID=tavlo;Password=tavlo-test")
        .arg(MySqlTestPort());
}

class RandomCancels : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { StartCoreApplication(); }

    bool Tds() const { return QByteArray(GetParam()) == "FreeTDS"; }

    // Connects both lanes; empty or the reason the driver cannot be tested here.
    QString Connect()
    {
        QString connection;
        if (Tds()) {
            FLog = QDir(FEnv.WorkDir()).filePath(QStringLiteral("requests.jsonl"));
            const QString problem = FTds.Start(TdsScenario(), {QStringLiteral("--log-file"), FLog});
            if (!problem.isEmpty())
                return problem;
            connection = FTds.ConnectionString(QStringLiteral("sa"), QStringLiteral("pw"));
        } else {
            connection = MariaDbOdbc();
        }
        // Each lane gets its own connection to the same server, so a time-out round runs beside a
        // cancel round.
        for (Lane* lane : {&FCancels, &FTimeouts}) {
            lane->Connection.SetConnectionString(connection);
            lane->Query.SetConnection(&lane->Connection);
            try {
                lane->Connection.Open();
            } catch (const Exception& e) {
                return QStringLiteral("%1 not reachable: %2").arg(QLatin1String(GetParam()), e.Message());
            }
        }
        // MariaDB rounds leave their mark as rows of this table, recreated empty on every run. The
        // TDS server needs no table because its log tells what completed.
        if (!Tds()) {
            FCancels.Connection.Execute(QStringLiteral("drop table if exists cancel_probe"));
            FCancels.Connection.Execute(
                QStringLiteral("create table cancel_probe (id int primary key, s int) engine=innodb"));
        }
        return {};
    }

    // Cancel rounds: writes that sleep a little on the server and reads of many rows, cancelled
    // at a random moment from at once (before the worker has begun) to after their end.
    void PlanRounds(int count)
    {
        // A fixed seed, different for each driver, makes every run plan the same rounds.
        std::mt19937 random(20260317u + (Tds() ? 1u : 0u));
        std::uniform_int_distribution<int> kind(0, 9), delay(0, 90), pick(0, 4);
        // count/25 rounds, at least 2, go to the time-out lane. For example, 500 rounds give 480
        // cancel rounds (ids 1 to 480) and 20 time-out rounds (ids 481 to 500).
        const int timeouts = std::max(2, count / 25);
        for (int i = 1; i <= count - timeouts; ++i) {
            Round r;
            r.Id = i;
            // Three draws in ten make a read. One in ten of a second draw cancels at 0 ms, and the
            // rest cancel after 0 to 90 ms, where a delay draw of 0 also means a cancel before the
            // start.
            const bool read = kind(random) < 3;
            r.CancelAfterMs = kind(random) == 0 ? 0 : delay(random);
            if (read) {
                r.Type = qtQuery;
                r.Writes = false;
                if (Tds()) {
                    r.Sql = QStringLiteral("select n, t from probe -- r%1").arg(i);
                    r.ExpectedRows = kTdsReadRows;
                } else {
                    // seq_1_to_N reads MariaDB's sequence engine. The pick gives 40000 to 80000
                    // rows in steps of 10000, so a pick of 2 gives 60000. "where i = i" makes the
                    // text unique without changing the rows.
                    r.ExpectedRows = 40000 + 10000 * pick(random);
                    r.Sql = QStringLiteral("select seq, concat('row ', seq) from seq_1_to_%1 where %2 = %2")
                                .arg(r.ExpectedRows)
                                .arg(i);
                }
            } else if (Tds()) {
                r.Sql = QStringLiteral("update probe set v = %1 -- w%2").arg(i).arg(pick(random));
            } else {
                static const char* const sleeps[] = {"0", "0.004", "0.015", "0.04", "0.07"};
                // The row with id i exists afterwards only if the insert completed, and its sleep
                // gives the cancel something to interrupt.
                r.Sql = QStringLiteral("insert into cancel_probe (id, s) select %1, sleep(%2)")
                            .arg(i)
                            .arg(QLatin1String(sleeps[pick(random)]));
            }
            FCancels.Rounds.push_back(r);
        }
        // Time-out rounds on the second connection: writes that last about the time-out.
        for (int i = count - timeouts + 1; i <= count; ++i) {
            Round r;
            r.Id = i;
            if (Tds()) {
                r.Sql = QStringLiteral("update probe set v = %1 -- t%2").arg(i).arg(pick(random));
            } else {
                static const char* const sleeps[] = {"0.85", "0.95", "1.0", "1.05", "1.15"};
                r.Sql = QStringLiteral("insert into cancel_probe (id, s) select %1, sleep(%2)")
                            .arg(i)
                            .arg(QLatin1String(sleeps[pick(random)]));
            }
            // Time-out rounds keep CancelAfterMs at -1 and stay writes of the command kind, so
            // only the time-out can stop them.
            FTimeouts.Rounds.push_back(r);
        }
        // A one-second command time-out is set against sleeps of 0.85 to 1.15 seconds.
        FTimeouts.Timeout = 1;
    }

    void StartNext(Lane& lane)
    {
        // Advancing Next here means each round is started at most once.
        Round& r = lane.Rounds[lane.Next++];
        lane.Current = &r;
        lane.CancelSent = false;
        lane.Query.Close();
        lane.Query.SetCommandTimeout(lane.Timeout);
        lane.Query.SQL() = QStringList{r.Sql};
        // The callbacks hold the lane and the round by reference. Both outlive the worker, because
        // the lanes run until every worker has gone.
        auto record = [&lane, &r](Outcome what) {
            return [&lane, &r, what](TSimpleQueryThread* sender) {
                if (what == Outcome::Pending)
                    return; // the cancel callback: the statement's own callback says what happened
                const QString message = sender->LastError ? sender->LastError->Message() : QString();
                // The statement's callback arriving without StatementEnded means the provider
                // refused the cancel, and the round keeps no outcome.
                if (!sender->StatementEnded) { // a cancel the provider refused
                    r.CancelFailed = true;
                    r.Error = message;
                    return;
                }
                // Failures are sorted by message. The cancel and time-out texts become their
                // outcomes; any other message stays Failed and is reported as a fault.
                if (what == Outcome::Failed && message == QLatin1String("Operation cancelled"))
                    r.Result = Outcome::Cancelled;
                else if (what == Outcome::Failed && message == QLatin1String("Query timeout expired"))
                    r.Result = Outcome::TimedOut;
                else
                    r.Result = what;
                r.Error = message;
                // The row count is read inside the callback, before the next round closes the
                // query.
                if (r.Result == Outcome::Done && r.Type == qtQuery)
                    r.Rows = lane.Query.Active() ? lane.Query.RecordCount() : -1;
            };
        };
        // A round cancelled at 0 ms is cancelled before its worker runs.
        lane.Worker = new TSimpleQueryThread(&lane.Query, record(Outcome::Done), record(Outcome::Pending),
                                             record(Outcome::Failed), r.Type, r.CancelAfterMs == 0);
        lane.Clock.start();
        // The cancel is sent while the worker still waits, and only then is the worker resumed.
        if (r.CancelAfterMs == 0) {
            SendCancel(lane);
            lane.Worker->Resume();
        }
    }

    void SendCancel(Lane& lane)
    {
        // The cancel is marked as sent even when the worker is already gone, so RunLanes does not
        // try again.
        lane.CancelSent = true;
        if (!lane.Worker)
            return;
        // A throwing Cancel is recorded on the round as a failed cancel instead of ending the
        // test.
        try {
            lane.Worker->Cancel();
        } catch (const Exception& e) {
            lane.Current->CancelFailed = true;
            lane.Current->Error = e.Message();
        }
    }

    // Runs both lanes side by side until every round has ended.
    void RunLanes()
    {
        QElapsedTimer bound;
        bound.start();
        while (!(FCancels.Finished() && FTimeouts.Finished())) {
            // After 250 seconds the run fails. The ASSERT returns from this function only, which
            // the test notices through HasFatalFailure.
            ASSERT_LT(bound.elapsed(), 250000) << "the rounds did not end";
            for (Lane* lane : {&FCancels, &FTimeouts}) {
                // An idle lane starts its next round, and a busy one gets its cancel once the
                // round's delay has passed. Rounds with a delay of -1 or 0 are never cancelled
                // here.
                if (!lane->Worker && lane->Next < lane->Rounds.size())
                    StartNext(*lane);
                else if (lane->Worker && !lane->CancelSent && lane->Current->CancelAfterMs > 0 &&
                         lane->Clock.elapsed() >= lane->Current->CancelAfterMs)
                    SendCancel(*lane);
            }
            // Events are processed so that the workers' callbacks, delivered to this thread, run.
            // The short sleep keeps the loop from spinning.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(300);
        }
    }

    // What the server says: the ids whose rows were committed, or the statements the TDS server
    // answered in full.
    QSet<QString> Completed()
    {
        QSet<QString> done;
        if (Tds()) {
            FTds.Stop();
            QFile f(FLog);
            if (!f.open(QIODevice::ReadOnly))
                return done;
            std::map<int, QString> lastComplete; // per connection, until its next batch
            for (const QByteArray& line : f.readAll().split('\n')) {
                const QJsonObject e = QJsonDocument::fromJson(line).object();
                const QString kind = e.value(QStringLiteral("kind")).toString();
                // Batch entries carry their text under "sql". Entries of other kinds name the
                // statement they belong to under "batch".
                const QString sql =
                    e.value(kind == QLatin1String("batch") ? QStringLiteral("sql") : QStringLiteral("batch"))
                        .toString();
                const int conn = e.value(QStringLiteral("conn")).toInt();
                // A complete entry marks the statement done and is remembered as that connection's
                // last finished statement until it sends another batch. An attention without a
                // statement that arrives while one is remembered means the cancel met a reply
                // already sent whole.
                if (kind == QLatin1String("complete")) {
                    done.insert(sql);
                    lastComplete[conn] = sql;
                } else if (kind == QLatin1String("batch")) {
                    FSent.insert(sql);
                    lastComplete.erase(conn);
                } else if (kind == QLatin1String("attention") && sql.isEmpty() && lastComplete.count(conn)) {
                    FCrossed.insert(lastComplete[conn]);
                }
            }
            return done;
        }
        // For MariaDB, the ids committed in cancel_probe are the completed rounds, read over the
        // cancel lane's connection.
        TADOQuery q;
        q.SetConnection(&FCancels.Connection);
        q.SQL() = QStringList{QStringLiteral("select id from cancel_probe")};
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            done.insert(QString::number(q.Fields(0)->AsInteger()));
        return done;
    }

    TempEnvironment FEnv;
    TdsServer FTds;
    QString FLog;
    Lane FCancels, FTimeouts;
    QSet<QString> FSent; // statements the TDS server received
    // Statements whose whole reply the TDS server had sent when the attention reached it. FreeTDS
    // then reads that reply and the attention's acknowledgement and reports the statement as
    // cancelled: a crossing on the wire that no client of the protocol can tell from a cancel.
    QSet<QString> FCrossed;
};

TEST_P(RandomCancels, EveryOutcomeIsWhatTheServerDid)
{
    const QString problem = Connect();
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    PlanRounds(RoundsPerDriver());
    RunLanes();
    // A time-out inside RunLanes ends the test here instead of judging half-run lanes.
    if (HasFatalFailure())
        return;
    const QSet<QString> completed = Completed();

    std::map<Outcome, int> tally;
    QStringList wrong;
    int crossings = 0;
    for (const Lane* lane : {&FCancels, &FTimeouts})
        for (const Round& r : lane->Rounds) {
            ++tally[r.Result];
            // Completion is matched by statement text for the TDS server and by row id for
            // MariaDB.
            const bool serverDone = completed.contains(Tds() ? r.Sql : QString::number(r.Id));
            QString fault;
            // The checks run in order and only the first that applies counts. For reads, the row
            // count is the only check against the server. A write reported not done that the
            // server completed is a crossing, not a fault, when the log shows the attention met
            // its whole reply.
            if (r.CancelFailed)
                fault = QStringLiteral("the cancel failed: ") + r.Error;
            else if (r.Result == Outcome::Failed)
                fault = QStringLiteral("failed: ") + r.Error;
            else if (r.Result == Outcome::Pending)
                fault = QStringLiteral("never reported");
            else if (r.Result == Outcome::Done && r.Type == qtQuery && r.Rows != r.ExpectedRows)
                fault = QStringLiteral("reported done with %1 of %2 rows").arg(r.Rows).arg(r.ExpectedRows);
            else if (r.Writes && r.Result == Outcome::Done && !serverDone)
                fault = QStringLiteral("reported done, but the server did not complete it");
            else if (r.Writes && r.Result != Outcome::Done && serverDone && FCrossed.contains(r.Sql))
                ++crossings;
            else if (r.Writes && r.Result != Outcome::Done && serverDone)
                fault = QStringLiteral("reported not done, but the server completed it");
            else if (r.CancelAfterMs == 0 && r.Result != Outcome::Cancelled)
                fault = QStringLiteral("cancelled before it started, yet it ran");
            else if (r.CancelAfterMs == 0 && FSent.contains(r.Sql))
                fault = QStringLiteral("cancelled before it started, yet it reached the server");
            // Only rounds that broke a rule are listed. For cancels at 0 ms the FSent check can
            // fire only with the TDS server, since only its log fills FSent.
            if (!fault.isEmpty())
                wrong << QStringLiteral("#%1 %2 (cancel at %3 ms): %4")
                             .arg(r.Id)
                             .arg(r.Sql)
                             .arg(r.CancelAfterMs)
                             .arg(fault);
        }
    // At most the first ten wrong outcomes are printed.
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " untrue outcomes, first:\n"
                                 << wrong.mid(0, 10).join(QLatin1Char('\n')).toStdString();
    // Both roads were taken: the rounds are no use when every cancel came too late or too soon.
    EXPECT_GT(tally[Outcome::Cancelled], 0);
    EXPECT_GT(tally[Outcome::Done], 0);
    EXPECT_GT(tally[Outcome::TimedOut], 0);
    // The tally and the number of crossings are printed for each driver.
    std::printf("%s: %d done, %d cancelled, %d timed out, %d failed; %d attentions crossed a complete reply\n",
                GetParam(), tally[Outcome::Done], tally[Outcome::Cancelled], tally[Outcome::TimedOut],
                tally[Outcome::Failed], crossings);
}

// Each instance is named after its driver.
INSTANTIATE_TEST_SUITE_P(Drivers, RandomCancels, ::testing::Values("MariaDB", "FreeTDS"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
