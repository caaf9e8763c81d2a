// Exports an opened MariaDB result of 1,000,000 rows of 8 columns (and 250,000 rows, to show
// that memory does not grow with the rows) to an HTML page through the grid source, with the
// component's default options. Prints rows per second and how much resident memory the export
// added on top of the opened result, beside the mariadb client writing the same rows with --batch
// (its figure includes the fetch). Each run is a child process so its peak memory is its own.
// Needs the test server (scripts/mariadb-test.sh start); without it the program says so and exits 1.
#include "bench/BenchSupport.h"
#include "bench/GridExportBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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
    qint64 FileBytes = 0;
    qint64 PeakGrowth = 0; // resident bytes the export added at its peak
    bool Ok = false;
};

Figures ExportInChild(int rows)
{
    return RunInChild([&] {
        Figures f;
        {
            static int argc = 1;
            static char name[] = "bench_export_html";
            static char* argv[] = {name, nullptr};
            qputenv("QT_QPA_PLATFORM", "offscreen");
            QApplication app(argc, argv);
            QTemporaryDir dir;
            TBenchGridExport grid(rows == FullRows ? QStringLiteral("select * from t")
                                                   : QStringLiteral("select * from t limit %1").arg(rows),
                                  xHTML);
            TExportDBGrid& exporter = grid.Exporter;
            const QString file = dir.path() + QStringLiteral("/bench.htm");
            exporter.SetExportFile(file);
            // The peak counts from here: what the export adds to the opened result.
            ResetPeakMemory();
            const long before = ProcStatusKb("VmRSS:");
            QElapsedTimer timer;
            timer.start();
            f.Ok = exporter.RunExport();
            f.Seconds = timer.nsecsElapsed() / 1e9;
            f.PeakGrowth = (ProcStatusKb("VmHWM:") - before) * 1024;
            f.Rows = grid.Query.RecordCount();
            f.StoreBytes = static_cast<qint64>(grid.Query.Store()->MemoryUsed());
            f.FileBytes = QFileInfo(file).size();
        }
        return f;
    });
}

void Measure(int rows, double clientRowsPerSecond)
{
    Figures best;
    for (int i = 0; i < Repeats; ++i) {
        const Figures f = ExportInChild(rows);
        if (!f.Ok || f.Rows != rows)
            BenchFail(QStringLiteral("the export of %1 rows did not complete").arg(rows).toStdString());
        if (i == 0 || f.Seconds < best.Seconds)
            best.Seconds = f.Seconds;
        best.Rows = f.Rows;
        best.StoreBytes = f.StoreBytes;
        best.FileBytes = f.FileBytes;
        best.PeakGrowth = i == 0 ? f.PeakGrowth : std::min(best.PeakGrowth, f.PeakGrowth);
    }
    const double rate = best.Rows / std::max(best.Seconds, 1e-9);
    std::printf("%9lld rows: %.2f s, %.0f rows/s (goal >= 1000000 rows/s: %s; anchor mariadb --batch %.0f rows/s, "
                "goal faster: %s), page %.1f MB, result %.1f MB, export added %.1f MB resident\n",
                static_cast<long long>(best.Rows), best.Seconds, rate, GoalVerdict(rate >= 1e6), clientRowsPerSecond,
                GoalVerdict(rate > clientRowsPerSecond), best.FileBytes / 1e6, best.StoreBytes / 1e6,
                best.PeakGrowth / 1e6);
}

} // namespace

int main()
{
    PrepareFetchTable(FullRows);
    double client = 0;
    for (int i = 0; i < Repeats; ++i) {
        const double s = RunShellCommand(BenchClientCommand("--batch", "select * from t") + " > /dev/null", nullptr);
        client = i == 0 ? s : std::min(client, s);
    }
    std::printf("HTML export of an opened MariaDB result, 8 columns, default options (best of %d)\n", Repeats);
    std::printf("anchor: mariadb --batch, %d rows with the fetch: %.2f s, %.0f rows/s\n", FullRows, client,
                FullRows / client);
    Measure(250000, FullRows / client);
    Measure(FullRows, FullRows / client);
    return 0;
}
