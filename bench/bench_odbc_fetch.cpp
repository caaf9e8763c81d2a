// Fetch speed of the ODBC data layer: `select * from t` (1,000,000 rows x 8 columns) through the
// MariaDB ODBC driver into a TADOQuery, against the mariadb command-line client streaming the same
// rows to /dev/null on the same server. Each fetch runs in a child process, so its peak memory is
// its own. Prints figures; never fails on speed, and exits 0 with a note when no server runs.
#include "platform/data/ADODB.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>

#include "bench/BenchSupport.h"

namespace {

int Port()
{
    const QByteArray p = qgetenv("TAVLO_TEST_MYSQL_PORT");
    return p.isEmpty() ? 33306 : p.toInt();
}

bool PortOpen(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

QString ConnectionString(const QString& database)
{
    return QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB Unicode};Server=127.0.0.1;Port=%1;"
                          "Database=%2%3\";User ID=tavlo;Password=tavlo-test")
        .arg(Port())
        .arg(database)
        .arg(QString::fromUtf8(qgetenv("TAVLO_BENCH_ODBC_OPTIONS"))); // e.g. ";NO_SSPS=1" to compare driver settings
}

void EnsureTable()
{
    TADOConnection c;
    c.SetConnectionString(ConnectionString(QStringLiteral("tavlo_test")));
    c.SetCommandTimeout(0);
    c.Execute(QStringLiteral("create database if not exists tavlo_bench character set utf8mb4"));
    c.Execute(QStringLiteral("use tavlo_bench"));
    TADOQuery q;
    q.SetConnection(&c);
    q.SetCommandTimeout(0);
    q.SQL() << QStringLiteral(
        "select count(*) from information_schema.tables where table_schema = 'tavlo_bench' and table_name = 't'");
    q.Open();
    if (q.Fields(0)->AsInteger() == 1) {
        q.Close();
        q.SQL().clear();
        q.SQL() << QStringLiteral("select count(*) from t");
        q.Open();
        if (q.Fields(0)->AsLargeInt() == 1000000)
            return;
    }
    std::printf("creating tavlo_bench.t (1,000,000 rows)...\n");
    std::fflush(stdout);
    c.Execute(QStringLiteral("drop table if exists t"));
    c.Execute(QStringLiteral(
        "create table t (id int not null primary key, qty int not null, total bigint, price decimal(12,2), "
        "name varchar(40), created datetime, note text null, flag tinyint)"));
    c.Execute(QStringLiteral("insert into t select seq, seq % 1000, seq * 13, seq / 7, concat('customer name ', seq), "
                             "'2020-01-01' + interval seq second, if(seq % 3 = 0, null, concat('a note about ', seq)), "
                             "seq % 2 from seq_1_to_1000000"));
}

// The child: one fetch, then its figures on one line.
int FetchChild(int rows)
{
    const long before = ProcStatusKb("VmHWM:");
    TADOConnection c;
    c.SetConnectionString(ConnectionString(QStringLiteral("tavlo_bench")));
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

Figures RunChild(const QString& self, int rows)
{
    Figures best;
    for (int i = 0; i < 3; ++i) {
        QProcess p;
        p.start(self, {QStringLiteral("--fetch"), QString::number(rows)});
        p.waitForFinished(-1);
        const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
        if (f.size() < 5) {
            std::printf("fetch child failed: %s\n", p.readAllStandardError().constData());
            continue;
        }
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
    for (int i = 0; i < 3; ++i) {
        QProcess p;
        p.setStandardOutputFile(QStringLiteral("/dev/null"));
        QElapsedTimer timer;
        timer.start();
        p.start(QStringLiteral("mariadb"),
                {QStringLiteral("--no-defaults"), QStringLiteral("-h127.0.0.1"), QStringLiteral("-P%1").arg(Port()),
                 QStringLiteral("-utavlo"), QStringLiteral("-ptavlo-test"), QStringLiteral("--batch"),
                 QStringLiteral("--quick"), QStringLiteral("tavlo_bench"), QStringLiteral("-e"),
                 QStringLiteral("select * from t")});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            return -1;
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() >= 3 && args[1] == QLatin1String("--fetch"))
            return FetchChild(args[2].toInt());
        if (!PortOpen(Port())) {
            std::printf("bench_odbc_fetch: no MariaDB server on 127.0.0.1:%d (scripts/mariadb-test.sh start); nothing "
                        "measured.\n",
                        Port());
            return 0;
        }
        EnsureTable();
    } catch (const EDatabaseError& e) {
        std::printf("bench_odbc_fetch: %s; nothing measured.\n", e.what());
        return 0;
    }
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
    if (client > 0) {
        std::printf("%-28s %9d rows  %7.3f s  %10.0f rows/s\n", "mariadb --batch --quick", 1000000, client,
                    1e6 / client);
        std::printf("ratio ODBC / client: %.2f (goal <= 1.5)\n", full.Seconds / client);
    } else {
        std::printf("the mariadb client could not run; no ratio\n");
    }
    return 0;
}
