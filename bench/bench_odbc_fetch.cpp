// Fetch speed of the ODBC data layer: `select * from t` (1,000,000 rows x 8 columns) through the
// MariaDB ODBC driver into a TADOQuery, against the mariadb command-line client streaming the same
// rows to /dev/null on the same server; and 1,000,000 rows of an SQLite file, typed and untyped
// columns, through the SQLite3 driver against the sqlite3 client. Each fetch runs in a child
// process, so its peak memory is its own. Prints figures; never fails on speed, but exits 1 on any
// error (no server, a failed fetch).
#include "bench/BenchSupport.h"
#include "platform/ProcessLocale.h"
#include "platform/data/ADODB.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

QString ConnectionString(const QString& database)
{
    return QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB Unicode};Server=127.0.0.1;Port=%1;"
                          "Database=%2%3\";User ID=tavlo;Password=tavlo-test")
        .arg(BenchMySqlPort())
        .arg(database)
        .arg(QString::fromUtf8(qgetenv("TAVLO_BENCH_ODBC_OPTIONS"))); // e.g. ";NO_SSPS=1" to compare driver settings
}

QString SqliteConnectionString(const QString& file)
{
    return QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"").arg(file);
}

// The child: one fetch (from the SQLite file, when one is named), then its figures on one line.
int FetchChild(int rows, const QString& sqliteFile)
{
    const long before = ProcStatusKb("VmHWM:");
    TADOConnection c;
    c.SetConnectionString(sqliteFile.isEmpty() ? ConnectionString(QStringLiteral("tavlo_bench"))
                                               : SqliteConnectionString(sqliteFile));
    c.Open();
    TADOQuery q;
    q.SetConnection(&c);
    q.SetCommandTimeout(0);
    q.SQL() << (rows >= 1000000 ? QStringLiteral("select * from t")
                                : QStringLiteral("select * from t limit %1").arg(rows));
    QElapsedTimer timer;
    timer.start();
    q.Open();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const long after = ProcStatusKb("VmHWM:");
    std::printf("%lld %.6f %zu %ld %ld\n", static_cast<long long>(q.RecordCount()), seconds, q.Store()->MemoryUsed(),
                before, after);
    return 0;
}

struct Figures {
    long long Rows = 0;
    double Seconds = 1e30;
    std::size_t Bytes = 0;
    long PeakKb = 0, StartKb = 0;
};

Figures RunChild(const QString& self, int rows, const QString& sqliteFile = {})
{
    Figures best;
    for (int i = 0; i < 3; ++i) {
        QProcess p;
        p.start(self, {QStringLiteral("--fetch"), QString::number(rows), sqliteFile});
        p.waitForFinished(-1);
        const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || f.size() < 5 || f[0].toLongLong() != rows)
            BenchFail("the fetch child failed: " + p.readAllStandardError().toStdString());
        const double s = f[1].toDouble();
        if (s < best.Seconds) {
            best = {f[0].toLongLong(), s, static_cast<std::size_t>(f[2].toULongLong()), f[4].toLong(), f[3].toLong()};
        }
    }
    return best;
}

double RunClient()
{
    double best = 1e30;
    for (int i = 0; i < 3; ++i)
        best = std::min(best,
                        RunShellCommand(BenchClientCommand("--batch --quick", "select * from t") + " > /dev/null", nullptr));
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    UseProcessLocale();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() >= 3 && args[1] == QLatin1String("--fetch"))
            return FetchChild(args[2].toInt(), args.value(3));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    PrepareFetchTable(1000000);
    const QString self = QCoreApplication::applicationFilePath();
    const Figures quarter = RunChild(self, 250000);
    const Figures full = RunChild(self, 1000000);
    const double client = RunClient();
    auto show = [](const char* what, const Figures& f) {
        std::printf(
            "%-28s %9lld rows  %7.3f s  %10.0f rows/s  %6.1f bytes/row in the store  peak RSS %ld MB (start %ld MB)\n",
            what, f.Rows, f.Seconds, f.Rows / f.Seconds, f.Rows ? double(f.Bytes) / double(f.Rows) : 0.0,
            f.PeakKb / 1024, f.StartKb / 1024);
    };
    std::printf(
        "best of 3 runs, 8 columns (int, int, bigint, decimal, varchar(40), datetime, nullable text, tinyint)\n");
    show("ODBC into TADOQuery, 250k", quarter);
    show("ODBC into TADOQuery, 1M", full);
    std::printf("growth 1M / 250k: time x%.2f, store x%.2f (linear: x4)\n", full.Seconds / quarter.Seconds,
                double(full.Bytes) / double(std::max<std::size_t>(quarter.Bytes, 1)));
    std::printf("%-28s %9d rows  %7.3f s  %10.0f rows/s (anchor)\n", "mariadb --batch --quick", 1000000, client,
                1e6 / client);
    const double ratio = full.Seconds / client;
    std::printf("ratio ODBC / client: %.2f (goal <= 1.5: %s)\n", ratio, GoalVerdict(ratio <= 1.5));

    // SQLite: declared integer, real and text columns, and one of no declared type holding
    // integers, which the values type.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fetch.db"));
    const std::string quoted = "'" + file.toStdString() + "'";
    RunShellCommand("sqlite3 " + quoted +
                        " \"create table t (id integer primary key, n integer, r real, name text, u);"
                        " with recursive k(i) as (select 1 union all select i + 1 from k where i < 1000000)"
                        " insert into t select i, i * 7, i / 8.0, 'name ' || i, i % 1000 from k\"",
                    nullptr);
    const Figures sqlite = RunChild(self, 1000000, file);
    double sqliteClient = 1e30;
    for (int i = 0; i < 3; ++i)
        sqliteClient = std::min(
            sqliteClient, RunShellCommand("sqlite3 -batch " + quoted + " 'select * from t' > /dev/null", nullptr));
    std::printf("best of 3 runs, 5 columns (integer, integer, real, text, no declared type)\n");
    show("SQLite ODBC into TADOQuery", sqlite);
    std::printf("%-28s %9d rows  %7.3f s  %10.0f rows/s (anchor)\n", "sqlite3 -batch", 1000000, sqliteClient,
                1e6 / sqliteClient);
    const double sqliteRatio = sqlite.Seconds / sqliteClient;
    std::printf("ratio SQLite ODBC / client: %.2f (goal <= 1.5: %s)\n", sqliteRatio, GoalVerdict(sqliteRatio <= 1.5));
    return 0;
}
