// Exports an opened MariaDB result of 1,000,000 rows of 8 columns with every writer of the
// export component through the grid source, and in the same run lets the mariadb client write
// the same rows with --batch and --html (its figures include fetching). Prints rows per second
// per writer and how much resident memory each export added on top of the opened result. Each
// export is a child process so its peak memory is its own.
// Needs the test server (scripts/mariadb-test.sh start); without it the program says so and ends.
#include "bench/BenchSupport.h"
#include "bench/GridExportBench.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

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
        try {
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
        } catch (const std::exception& e) {
            std::fprintf(stderr, "export failed: %s\n", e.what());
        }
        return f;
    });
}

// The mariadb client writing the same rows; the time includes the fetch.
void Client(const char* option)
{
    const QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (client.isEmpty()) {
        std::printf("%-22s not installed\n", option);
        return;
    }
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    p.start(client, {QStringLiteral("-h127.0.0.1"), QStringLiteral("-P") + BenchMySqlPort(), QStringLiteral("-utavlo"),
                     QStringLiteral("-ptavlo-test"), QString::fromLatin1(option), QStringLiteral("tavlo_bench"),
                     QStringLiteral("-e"), QStringLiteral("select * from t")});
    const bool ok = p.waitForFinished(600000) && p.exitCode() == 0;
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!ok)
        std::printf("%-22s failed\n", option);
    else
        std::printf("mariadb %-14s %6.2f s, %9.0f rows/s (with the fetch)\n", option, seconds, Rows / seconds);
}

} // namespace

int main()
{
    {
        TZMySqlDatabase db;
        if (!ConnectBenchServer(db))
            return 0;
        EnsureFetchTable(db, Rows);
    }
    std::printf(
        "Export of an opened MariaDB result, %d rows x 8 columns, default options; goal 1000000 rows/s per file "
        "writer\n",
        Rows);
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
        const Figures f = ExportInChild(w);
        if (!f.Ok) {
            std::printf("%-22s export did not complete\n", w.Name);
            continue;
        }
        std::printf("%-22s %6.2f s, %9.0f rows/s, file %7.1f MB, export added %6.1f MB resident\n", w.Name, f.Seconds,
                    f.Rows / std::max(f.Seconds, 1e-9), f.FileBytes / 1e6, f.PeakGrowth / 1e6);
    }
    Client("--batch");
    Client("--html");
    return 0;
}
