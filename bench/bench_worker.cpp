// Fetches the 1,000,000-row benchmark table through the MariaDB ODBC driver once directly in
// the GUI thread and once on the statement worker while the GUI event loop runs, and prints the
// longest gap between event-loop ticks during the worker's fetch and the two fetch times.
// Needs the test server; the table tavlo_bench.t is made when missing. Exits 1 on any error.
#include "bench/BenchSupport.h"
#include "core/session/StatementWorker.h"
#include "core/sql/StatementText.h"
#include "platform/ProcessLocale.h"
#include "platform/data/ADODB.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    UseProcessLocale();
    QCoreApplication app(argc, argv);
    PrepareFetchTable(1000000);
    TADOConnection connection;
    connection.SetConnectionString(
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB Unicode};Server=127.0.0.1;Port=%1;"
                       "Database=tavlo_bench;CHARSET=utf8mb4\";User ID=tavlo;Password=tavlo-test")
            .arg(BenchMySqlPort()));
    TADOQuery query;
    query.setObjectName(QStringLiteral("ADOQuery"));
    query.SetConnection(&connection);
    query.SetCommandTimeout(0);
    try {
        connection.Open();
        query.SQL() = QStringList{QStringLiteral("select count(*) from t")};
        query.Open();
        if (query.Fields(0)->AsInteger() != 1000000)
            throw Exception(QStringLiteral("tavlo_bench.t does not hold 1,000,000 rows"));
        query.Close();
    } catch (const Exception& e) {
        BenchFail(e.Message().toStdString());
    }
    query.SQL() = QStringList{QStringLiteral("select * from t")};

    double direct = 1e9;
    for (int run = 0; run < 2; ++run) {
        query.Close();
        QElapsedTimer t;
        t.start();
        query.Open();
        direct = std::min(direct, t.nsecsElapsed() / 1e9);
    }
    const int rows = query.RecordCount();
    if (rows != 1000000)
        BenchFail("the fetch in the GUI thread did not bring 1,000,000 rows");

    double worker = 1e9;
    qint64 longestGap = 0;
    for (int run = 0; run < 2; ++run) {
        query.Close();
        bool done = false;
        QElapsedTimer clock, tick;
        qint64 gap = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] { gap = std::max(gap, tick.restart()); });
        clock.start();
        tick.start();
        ticker.start();
        bool failed = false;
        auto finish = [&](TSimpleQueryThread*) { done = true; };
        auto fail = [&](TSimpleQueryThread*) { done = failed = true; };
        new TSimpleQueryThread(&query, finish, nullptr, fail, qtQuery);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (failed || query.RecordCount() != rows)
            BenchFail("the fetch on the worker failed");
        ticker.stop();
        worker = std::min(worker, seconds);
        longestGap = std::max(longestGap, gap);
        // Let the worker free itself before the next run.
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    std::printf("rows fetched:                 %d\n", rows);
    std::printf("fetch in the GUI thread:      %.3f s\n", direct);
    std::printf("fetch on the worker:          %.3f s (ratio %.3f to the GUI thread's fetch, goal <= 1.05: %s)\n",
                worker, worker / direct, GoalVerdict(worker / direct <= 1.05));
    std::printf("longest event-loop gap:       %lld ms (goal < 50 ms: %s)\n", static_cast<long long>(longestGap),
                GoalVerdict(longestGap < 50));
    return 0;
}
