// Exports "select * from t" (1,000,000 and 250,000 rows of 8 columns) with the export directive
// to a delimited file and to INSERT statements, beside the mariadb command-line client writing
// the same rows to a file. Each export runs in a child process so that its peak memory is its
// own. Needs the test server (scripts/mariadb-test.sh start); without it, or on any error, the
// program says so and exits 1.
#include "bench/BenchSupport.h"
#include "core/session/QueryExporter.h"
#include "core/session/ServerKind.h"
#include "platform/data/ZMySql.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int FullRows = 1000000;
constexpr int Repeats = 3;

struct Figures {
    double Seconds = 0;
    qint64 Rows = 0;
    qint64 FileBytes = 0;
    qint64 StoreBytes = 0;
    qint64 PeakGrowth = 0;
};

// One export in a forked child, as the runner makes it, with a row handler like the window's;
// without a file, the fetch alone.
Figures ExportInChild(const QString& statement, const QString& file)
{
    return RunInChild([&] {
        Figures f;
        {
            TZMySqlDatabase db;
            ConfigureBenchDatabase(db, QStringLiteral("tavlo_bench"));
            db.Connect();
            TZMySqlQuery q;
            q.SetDatabase(&db);
            ResetPeakMemory();
            const long before = ProcStatusKb("VmRSS:");
            QElapsedTimer timer;
            timer.start();
            if (file.isEmpty()) {
                // The fetch alone, for reference.
                q.SQL() << statement;
                q.Open();
                f.Rows = q.RecordCount();
            } else {
                TQueryExporter e(statement);
                e.LexicalRules = LexicalRulesOf(skMySQL);
                int last = 0;
                e.OnRecordExported = [&](const QString&, int count) { last = count; };
                e.ParseQuery();
                e.SetMySQLQuery(&q);
                e.Execute();
                f.Rows = last;
            }
            f.Seconds = timer.nsecsElapsed() / 1e9;
            f.FileBytes = QFileInfo(file).size();
            f.StoreBytes = q.Store() ? static_cast<qint64>(q.Store()->MemoryUsed()) : 0;
            f.PeakGrowth = (ProcStatusKb("VmHWM:") - before) * 1024;
        }
        return f;
    });
}

Figures Best(const QString& statement, const QString& file, int rows)
{
    Figures best;
    for (int i = 0; i < Repeats; ++i) {
        const Figures f = ExportInChild(statement, file);
        if (f.Rows != rows)
            BenchFail(QStringLiteral("%1 rows exported, not %2: %3").arg(f.Rows).arg(rows).arg(statement).toStdString());
        if (i == 0 || f.Seconds < best.Seconds) {
            best.Seconds = f.Seconds;
            best.Rows = f.Rows;
            best.FileBytes = f.FileBytes;
            best.StoreBytes = f.StoreBytes;
        }
        best.PeakGrowth = i == 0 ? f.PeakGrowth : std::min(best.PeakGrowth, f.PeakGrowth);
    }
    return best;
}

void Print(const char* label, const Figures& f, double cli)
{
    const double n = static_cast<double>(std::max<qint64>(f.Rows, 1));
    const double ratio = f.Seconds / cli;
    std::printf("  %-22s %8.3f s  %10.0f rows/s  ratio %5.2f (goal <= 1.2: %-6s)  file %7.1f MB\n", label, f.Seconds,
                n / f.Seconds, ratio, GoalVerdict(ratio <= 1.2), f.FileBytes / 1048576.0);
    std::printf("  %-22s store %7.1f MB, peak RSS growth %7.1f MB, beyond the store %6.1f MB\n", "",
                f.StoreBytes / 1048576.0, f.PeakGrowth / 1048576.0, (f.PeakGrowth - f.StoreBytes) / 1048576.0);
}

void Measure(int rows, const QString& dir)
{
    const QString sql =
        rows == FullRows ? QStringLiteral("select * from t") : QStringLiteral("select * from t limit %1").arg(rows);
    const QString csv = dir + QStringLiteral("/rows.csv");
    const QString sqlFile = dir + QStringLiteral("/rows.sql");
    const QString cliFile = dir + QStringLiteral("/rows.tsv");
    const std::string cli = BenchClientCommand("--batch --quick", sql.toStdString()) + " > '" + cliFile.toStdString() + "'";
    double cliBest = 0;
    for (int i = 0; i < Repeats; ++i) {
        const double s = RunShellCommand(cli, nullptr);
        if (i == 0 || s < cliBest)
            cliBest = s;
    }
    const Figures fetch = Best(sql, QString(), rows);
    const Figures delimited = Best(sql + QStringLiteral(" :>> @outfile=%1 @overwrite").arg(csv), csv, rows);
    const Figures inserts =
        Best(sql + QStringLiteral(" :>> @outfile=%1 @overwrite @insert @enum").arg(sqlFile), sqlFile, rows);

    std::printf("\n%d rows requested (best of %d)\n", rows, Repeats);
    std::printf("  %-22s %8.3f s  %10.0f rows/s  (anchor)                      file %7.1f MB\n", "mariadb --batch > file",
                cliBest, rows / cliBest, QFileInfo(cliFile).size() / 1048576.0);
    std::printf("  %-22s %8.3f s  (the stored result the exports start from)\n", "fetch alone", fetch.Seconds);
    Print("delimited", delimited, cliBest);
    Print("INSERT statements", inserts, cliBest);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // The exporter lets the event loop run now and then, as it does in the window.
    QCoreApplication app(argc, argv);
    PrepareFetchTable(FullRows);
    QTemporaryDir dir;
    Measure(FullRows, dir.path());
    Measure(FullRows / 4, dir.path());
    return 0;
}
