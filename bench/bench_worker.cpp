// Fetches the 1,000,000-row benchmark table through the MariaDB ODBC driver once directly in
// the GUI thread and once on the statement worker while the GUI event loop runs, and prints the
// longest gap between event-loop ticks during the worker's fetch and the two fetch times.
// The table tavlo_bench.t is made by bench_mysql_fetch; without it this prints a note.
#include "core/session/StatementWorker.h"
#include "core/sql/StatementText.h"
#include "platform/data/ADODB.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <clocale>
#include <cstdio>

namespace {

QString Port()
{
    const QString p = qEnvironmentVariable("TAVLO_TEST_MYSQL_PORT");
    return p.isEmpty() ? QStringLiteral("33306") : p;
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    QCoreApplication app(argc, argv);
    TADOConnection connection;
    connection.SetConnectionString(
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB Unicode};Server=127.0.0.1;Port=%1;"
                       "Database=tavlo_bench;CHARSET=utf8mb4\";User ID=tavlo;Password=tavlo-test")
            .arg(Port()));
    TADOQuery query;
    query.setObjectName(QStringLiteral("ADOQuery"));
    query.SetConnection(&connection);
    query.SetCommandTimeout(0);
    try {
        connection.Open();
        query.SQL() = QStringList{QStringLiteral("select count(*) from t")};
        query.Open();
        if (query.Fields(0)->AsInteger() < 1000000)
            throw Exception(QStringLiteral("tavlo_bench.t has fewer than 1,000,000 rows"));
        query.Close();
    } catch (const Exception& e) {
        std::printf("bench_worker: skipped (%s); run bench_mysql_fetch first to create the table\n", e.what());
        return 0;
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
        auto finish = [&](TSimpleQueryThread*) { done = true; };
        new TSimpleQueryThread(&query, finish, nullptr, finish, qtQuery);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double seconds = clock.nsecsElapsed() / 1e9;
        ticker.stop();
        worker = std::min(worker, seconds);
        longestGap = std::max(longestGap, gap);
        // Let the worker free itself before the next run.
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    std::printf("rows fetched:                 %d\n", rows);
    std::printf("fetch in the GUI thread:      %.3f s\n", direct);
    std::printf("fetch on the worker:          %.3f s (ratio %.3f, goal <= 1.05)\n", worker, worker / direct);
    std::printf("longest event-loop gap:       %lld ms (goal < 50 ms)\n", static_cast<long long>(longestGap));
    return 0;
}
