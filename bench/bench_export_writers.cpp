// Exports an opened MariaDB result of 1,000,000 rows of 8 columns with every writer of the
// export component through the grid source, and in the same run lets the mariadb client write
// the same rows with --batch and --html (its figures include fetching). Prints rows per second
// per writer and how much resident memory each export added on top of the opened result. Each
// export is a child process so its peak memory is its own.
// Needs the test server (scripts/mariadb-test.sh start); without it, or when an export fails, the
// program says so and exits 1.
#include "bench/BenchSupport.h"
#include "bench/GridExportBench.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int Rows = 1000000;

struct Figures {
    double Seconds = 0;
    qint64 Rows = 0;
    qint64 FileBytes = 0;
    qint64 PeakGrowth = 0; // resident bytes the export added at its peak
    bool Ok = false;
};

struct Writer {
    const char* Name;
    TExportType Type;
    bool Detailed;
};

Figures ExportInChild(const Writer& w)
{
    return RunInChild([&] {
        Figures f;
        {
            static int argc = 1;
            static char name[] = "bench_export_writers";
            static char* argv[] = {name, nullptr};
            qputenv("QT_QPA_PLATFORM", "offscreen");
            QApplication app(argc, argv);
            // Messages (the worksheet's row limit, the clipboard's note) are answered, not shown.
            SetDialogService(std::make_unique<TScriptedDialogs>());
            QTemporaryDir dir;
            TBenchGridExport grid(QStringLiteral("select * from t"), w.Type);
            TExportDBGrid& exporter = grid.Exporter;
            if (w.Detailed)
                exporter.SetOptions(exporter.Options() + TExportOptions{DetailedMode});
            const QString file = dir.path() + QStringLiteral("/bench.") +
                                 (w.Type == xClipboard ? QStringLiteral("clip") : ExportTypeExtensions[w.Type]);
            exporter.SetExportFile(w.Type == xClipboard ? QString() : file);
            ResetPeakMemory();
            const long before = ProcStatusKb("VmRSS:");
            QElapsedTimer timer;
            timer.start();
            f.Ok = exporter.RunExport();
            f.Seconds = timer.nsecsElapsed() / 1e9;
            f.PeakGrowth = (ProcStatusKb("VmHWM:") - before) * 1024;
            f.Rows = grid.Query.RecordCount();
            f.FileBytes = QFileInfo(file).size();
        }
        return f;
    });
}

// The mariadb client writing the same rows to /dev/null, best of three; the time includes the fetch.
double Client(const char* option)
{
    double best = 0;
    for (int i = 0; i < 3; ++i) {
        const double s = RunShellCommand(BenchClientCommand(option, "select * from t") + " > /dev/null", nullptr);
        best = i == 0 ? s : std::min(best, s);
    }
    std::printf("anchor: mariadb %-14s %6.2f s, %9.0f rows/s (with the fetch)\n", option, best, Rows / best);
    return Rows / best;
}

} // namespace

int main(int argc, char** argv)
{
    // Writers named on the command line alone ("CSV", "SYLK"), for a closer look at one.
    auto wanted = [&](const char* name) {
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], name) == 0)
                return true;
        return argc < 2;
    };
    PrepareFetchTable(Rows);
    std::printf("Export of an opened MariaDB result, %d rows x 8 columns, default options; goal: every writer >= "
                "1000000 rows/s, each file writer faster than mariadb --batch\n",
                Rows);
    const double batch = Client("--batch");
    Client("--html");
    const Writer writers[] = {
        {"HTML", xHTML, false},
        {"fixed-width text", xText, false},
        {"detailed text", xText, true},
        {"CSV", xText_Comma_Delimited, false},
        {"tab-delimited", xText_Tab_Delimited, false},
        {"Excel (rows to 65536)", xMicrosoft_Excel, false},
        {"rich text", xRichText, false},
        {"DIF", xDIF, false},
        {"SYLK", xSYLK, false},
        {"clipboard", xClipboard, false},
    };
    for (const Writer& w : writers) {
        if (!wanted(w.Name))
            continue;
        const Figures f = ExportInChild(w);
        if (!f.Ok || f.Rows != Rows)
            BenchFail(std::string(w.Name) + ": the export did not complete");
        const double rate = f.Rows / std::max(f.Seconds, 1e-9);
        std::printf("%-22s %6.2f s, %9.0f rows/s (>= 1M: %-6s", w.Name, f.Seconds, rate, GoalVerdict(rate >= 1e6));
        if (w.Type == xClipboard)
            std::printf("                        ");
        else
            std::printf(", x%.2f of --batch: %-6s", rate / batch, GoalVerdict(rate > batch));
        std::printf("), file %7.1f MB, export added %6.1f MB resident\n", f.FileBytes / 1e6, f.PeakGrowth / 1e6);
    }
    return 0;
}
