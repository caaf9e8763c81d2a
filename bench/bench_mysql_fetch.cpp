// Opens "select * from t" (1,000,000 and 250,000 rows of 8 columns) into a TZMySqlQuery and
// compares time and memory with the mariadb command-line client writing the same rows as
// tab-separated text. Each fetch runs in a child process so that its peak memory is its own.
// Needs the test server (scripts/mariadb-test.sh start); without it, or on any error, the program
// says so and exits 1.
#include "bench/BenchSupport.h"
#include "platform/data/ZMySql.h"

#include <QElapsedTimer>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int FullRows = 1000000;
constexpr int Repeats = 3;

struct Figures {
    double Seconds = 0;
    qint64 Rows = 0;
    qint64 StoreBytes = 0;
    qint64 PeakGrowth = 0; // bytes of resident memory the fetch added at its peak
};

// One fetch in a forked child; the figures come back through a pipe.
Figures FetchInChild(const QString& sql)
{
    return RunInChild([&] {
        Figures f;
        {
            TZMySqlDatabase db;
            ConfigureBenchDatabase(db, QStringLiteral("tavlo_bench"));
            db.Connect();
            TZMySqlQuery q;
            q.SetDatabase(&db);
            q.SQL() << sql;
            // Start the peak from here: the fetch's growth is all that counts.
            ResetPeakMemory();
            const long before = ProcStatusKb("VmRSS:");
            QElapsedTimer timer;
            timer.start();
            q.Open();
            f.Seconds = timer.nsecsElapsed() / 1e9;
            f.Rows = q.RecordCount();
            f.StoreBytes = static_cast<qint64>(q.Store()->MemoryUsed());
            f.PeakGrowth = (ProcStatusKb("VmHWM:") - before) * 1024;
        }
        return f;
    });
}

qint64 CommandOutputBytes(const std::string& command)
{
    FILE* p = popen((command + " | wc -c").c_str(), "r");
    if (!p)
        BenchFail("cannot run " + command);
    long long n = 0;
    if (std::fscanf(p, "%lld", &n) != 1 || pclose(p) != 0 || n <= 0)
        BenchFail("no output from " + command);
    return n;
}

void Measure(int rows)
{
    const QString sql =
        rows == FullRows ? QStringLiteral("select * from t") : QStringLiteral("select * from t limit %1").arg(rows);
    const std::string cli = BenchClientCommand("--batch --quick", sql.toStdString());
    Figures best;
    for (int i = 0; i < Repeats; ++i) {
        const Figures f = FetchInChild(sql);
        if (f.Rows != rows)
            BenchFail(QStringLiteral("%1 rows fetched, not %2").arg(f.Rows).arg(rows).toStdString());
        if (i == 0 || f.Seconds < best.Seconds)
            best.Seconds = f.Seconds;
        best.Rows = f.Rows;
        best.StoreBytes = f.StoreBytes;
        best.PeakGrowth = i == 0 ? f.PeakGrowth : std::min(best.PeakGrowth, f.PeakGrowth);
    }
    double cliBest = 0;
    long cliRss = 0;
    for (int i = 0; i < Repeats; ++i) {
        long rss = 0;
        const double s = RunShellCommand(cli + " > /dev/null", &rss);
        if (i == 0 || s < cliBest)
            cliBest = s;
        cliRss = std::max(cliRss, rss);
    }
    const qint64 tsv = CommandOutputBytes(cli);
    const double n = static_cast<double>(std::max<qint64>(best.Rows, 1));

    std::printf("\n%d rows requested, %lld fetched (best of %d)\n", rows, static_cast<long long>(best.Rows), Repeats);
    std::printf("  TZMySqlQuery.Open     %8.3f s  %10.0f rows/s\n", best.Seconds, n / best.Seconds);
    std::printf("  mariadb --batch       %8.3f s  %10.0f rows/s  (peak RSS %ld KB)\n", cliBest, n / cliBest, cliRss);
    const double timeRatio = best.Seconds / cliBest;
    std::printf("  time ratio            %8.2f     TZMySqlQuery / mariadb --batch (goal <= 0.85: %s)\n", timeRatio,
                GoalVerdict(timeRatio <= 0.85));
    std::printf("  store                 %8.1f MB  %6.1f bytes/row\n", best.StoreBytes / 1048576.0,
                best.StoreBytes / n);
    std::printf("  peak RSS growth       %8.1f MB  %6.1f bytes/row\n", best.PeakGrowth / 1048576.0,
                best.PeakGrowth / n);
    std::printf("  tab-separated text    %8.1f MB  %6.1f bytes/row\n", tsv / 1048576.0, tsv / n);
    const double memoryRatio = static_cast<double>(best.StoreBytes) / tsv;
    std::printf("  memory ratio          %8.2f     store / text (goal <= 1.15: %s)\n", memoryRatio,
                GoalVerdict(memoryRatio <= 1.15));
    std::printf("                        %8.2f     peak RSS growth / text\n",
                static_cast<double>(best.PeakGrowth) / tsv);
    std::fflush(stdout);
}

} // namespace

int main()
{
    PrepareFetchTable(FullRows);
    Measure(FullRows);
    Measure(FullRows / 4);
    return 0;
}
