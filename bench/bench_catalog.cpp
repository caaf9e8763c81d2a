// Times the MySQL catalogue lists on a database of 10,000 tables: the tables list
// (LoadMySQLTables) and the columns of one table (list and grid), with the peak memory they
// add. The database tavlo_bench_catalog is created once and reused. Needs the test server
// (scripts/mariadb-test.sh start); without it, or on any error, the program says so and exits 1.
#include "bench/BenchSupport.h"
#include "core/catalog/CatalogLists.h"
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/StringGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// EnsureTables reuses the database only when it holds exactly this many tables.
constexpr int Tables = 10000;
constexpr int Repeats = 5;
const QString Database = QStringLiteral("tavlo_bench_catalog");

// The same query object serves every statement, so any open result is closed and the old text
// cleared first; without clear(), << would append to the previous statement.
void Exec(TZMySqlQuery* q, const QString& sql)
{
    q->Close();
    q->SQL().clear();
    q->SQL() << sql;
    q->ExecSQL();
}

// Closing after the read leaves the query ready for the next Exec or Scalar.
qint64 Scalar(TZMySqlQuery* q, const QString& sql)
{
    q->Close();
    q->SQL().clear();
    q->SQL() << sql;
    q->Open();
    const qint64 v = q->Fields(0)->AsLargeInt();
    q->Close();
    return v;
}

void EnsureTables(TZMySqlQuery* q)
{
    Exec(q, QStringLiteral("create database if not exists %1").arg(Database));
    // use makes the database the connection's default, so the unqualified create table statements
    // land in it.
    Exec(q, QStringLiteral("use %1").arg(Database));
    const qint64 have = Scalar(
        q, QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1'").arg(Database));
    // Any other count, fewer or more, rebuilds everything.
    if (have == Tables)
        return;
    std::printf("creating %d tables in %s...\n", Tables, qPrintable(Database));
    std::fflush(stdout);
    // Dropping the whole database clears partial leftovers from an earlier broken run.
    Exec(q, QStringLiteral("drop database %1").arg(Database));
    Exec(q, QStringLiteral("create database %1").arg(Database));
    // The loop after this names tables with five zero-padded digits: i = 5000 gives table_05000,
    // the table timed below.
    Exec(q, QStringLiteral("use %1").arg(Database));
    // One statement per call: the MySQL layer refuses several statements in one call.
    for (int i = 0; i < Tables; ++i)
        Exec(q, QStringLiteral("create table table_%1 (id int not null primary key, name varchar(40) "
                               "default 'x', amount decimal(12,2), note text, at datetime)")
                    .arg(i, 5, 10, QLatin1Char('0')));
    const qint64 made = Scalar(
        q, QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1'").arg(Database));
    // Checks the build really produced the count, since the timings rely on it.
    if (made != Tables)
        BenchFail(QStringLiteral("%1 holds %2 tables, not %3").arg(Database).arg(made).arg(Tables).toStdString());
}

} // namespace

int main(int argc, char** argv)
{
    // Uses offscreen only when no platform was chosen, so the program runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    OveltDM1 = new TOveltDM1();
    TZMySqlDatabase* db = OveltDM1->MySQLDatabase1;
    // The module's connection is pointed at the test server before any list is loaded;
    // EnsureTables then switches databases through the module's admin query.
    ConfigureBenchDatabase(*db, QStringLiteral("tavlo_test"));
    try {
        db->Connect();
    } catch (const Exception& e) {
        BenchFail("the MariaDB test server cannot be reached (" + e.Message().toStdString() + ")");
    }
    try {
        EnsureTables(OveltDM1->MySQLAdminQuery);

        QListWidget list;
        // The peak is not reset: VmHWM counts from the start of the process, so the growth is the
        // peak so far less the size before the first load.
        const long before = ProcStatusKb("VmRSS:");
        // best starts at 1e9 ms, so the first run always replaces it.
        double best = 1e9, total = 0;
        for (int i = 0; i < Repeats; ++i) {
            QElapsedTimer t;
            t.start();
            // Unlike columns below, the list is not cleared between repeats; the check after the
            // loop expects exactly Tables items.
            LoadMySQLTables(&list);
            const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
            best = std::min(best, ms);
            total += ms;
        }
        // kB to MB: a 20,480 kB difference gives 20.0 MB, which misses the goal of under 20.
        const double peakGrowthMb = (ProcStatusKb("VmHWM:") - before) / 1024.0;
        if (list.count() != Tables)
            BenchFail(QStringLiteral("the tables list holds %1 items, not %2").arg(list.count()).arg(Tables).toStdString());
        // Both goals are judged on the best run, not the mean.
        std::printf("LoadMySQLTables, %d tables: best %.1f ms, mean %.1f ms over %d runs (goal < 50 ms: %s); "
                    "peak memory growth %.1f MB (goal < 20 MB: %s)\n",
                    Tables, best, total / Repeats, Repeats, GoalVerdict(best < 50), peakGrowthMb,
                    GoalVerdict(peakGrowthMb < 20));

        QListWidget columns;
        TStringGrid grid;
        double bestList = 1e9, bestGrid = 1e9;
        for (int i = 0; i < Repeats; ++i) {
            // Cleared each time, so the count checked afterwards comes from one load only.
            columns.clear();
            QElapsedTimer t;
            t.start();
            LoadMySQLColumns(QStringLiteral("table_05000"), &columns);
            bestList = std::min(bestList, static_cast<double>(t.nsecsElapsed()) / 1e6);
            t.restart();
            ShowColumnGrid(skMySQL, QStringLiteral("table_05000"), &grid, nullptr);
            bestGrid = std::min(bestGrid, static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
        // Five is the column count of every table that EnsureTables creates.
        if (columns.count() != 5)
            BenchFail(QStringLiteral("table_05000 lists %1 columns, not 5").arg(columns.count()).toStdString());
        std::printf("columns of one table: LoadMySQLColumns best %.2f ms, ShowColumnGrid best %.2f ms (%d columns; "
                    "no goal set)\n",
                    bestList, bestGrid, columns.count());
    } catch (const Exception& e) {
        BenchFail(e.Message().toStdString());
    }
    // Reached only on success; every failure has already left through BenchFail.
    delete OveltDM1;
    return 0;
}
