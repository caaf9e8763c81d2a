/*
 * Gives the benchmark programs shared access to the local MariaDB test server, a bench table of a
 * requested row count on it, memory figures read from /proc and timed shell commands.
 * ConnectBenchServer and PrepareFetchTable end the run through BenchFail on any error, so a caller
 * never goes on with a half-prepared server. PrepareFetchTable opens its own connection, builds or
 * reuses the table, then disconnects. BenchScalar and BenchExec each run one statement on a fresh
 * query bound to the given connection. ResetPeakMemory and ProcStatusKb are used as a pair: reset
 * the peak, run a step, then read the peak against the size before.
 */
#include "bench/BenchSupport.h"

#include "platform/data/ZMySql.h"

#include <QElapsedTimer>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

void BenchFail(const std::string& what)
{
    // Flushing stdout first makes everything already printed appear before the error on stderr
    // when both go to one terminal or file.
    std::fflush(stdout);
    std::fprintf(stderr, "error: %s\n", what.c_str());
    std::exit(1);
}

QString BenchMySqlPort()
{
    const QByteArray p = qgetenv("TAVLO_TEST_MYSQL_PORT");
    // An unset variable and an empty one both give the default.
    return p.isEmpty() ? QStringLiteral("33306") : QString::fromLatin1(p);
}

void ConfigureBenchDatabase(TZMySqlDatabase& db, const QString& database)
{
    db.SetHostName(QStringLiteral("127.0.0.1"));
    db.SetPort(BenchMySqlPort());
    db.SetLogin(QStringLiteral("tavlo"));
    db.SetPassword(QStringLiteral("tavlo-test"));
    db.SetDatabase(database);
}

void ConnectBenchServer(TZMySqlDatabase& db)
{
    // The "mysql" system database always exists, so connecting there works before tavlo_bench has
    // been created.
    ConfigureBenchDatabase(db, QStringLiteral("mysql"));
    try {
        db.Connect();
    } catch (const std::exception& e) {
        BenchFail("MariaDB test server not reachable on 127.0.0.1:" + BenchMySqlPort().toStdString() + " (" +
                  e.what() + "); start it with scripts/mariadb-test.sh start. Nothing measured.");
    }
}

qint64 BenchScalar(TZMySqlDatabase& db, const QString& sql)
{
    TZMySqlQuery q;
    q.SetDatabase(&db);
    q.SQL() << sql;
    q.Open();
    // Reads column 0 of the first row right after Open; the query is destroyed on return, so the
    // value is copied out as an integer first.
    return q.Fields(0)->AsLargeInt();
}

void BenchExec(TZMySqlDatabase& db, const QString& sql)
{
    TZMySqlQuery q;
    q.SetDatabase(&db);
    q.SQL() << sql;
    q.ExecSQL();
}

void EnsureFetchTable(TZMySqlDatabase& db, int rows)
{
    // db is left on tavlo_bench even when the table turns out to be fine already.
    BenchExec(db, QStringLiteral("create database if not exists tavlo_bench character set utf8mb4"));
    db.SetDatabase(QStringLiteral("tavlo_bench"));
    // Asking information_schema instead of counting t directly avoids an error when the table does
    // not exist yet.
    const bool have = BenchScalar(db, QStringLiteral("select count(*) from information_schema.tables where "
                                                     "table_schema = 'tavlo_bench' and table_name = 't'")) > 0;
    // Only an exact row count is reused: a table of 250,000 rows asked for as 1,000,000 is dropped
    // and rebuilt.
    if (have && BenchScalar(db, QStringLiteral("select count(*) from t")) == rows)
        return;
    std::printf("creating tavlo_bench.t with %d rows...\n", rows);
    std::fflush(stdout);
    BenchExec(db, QStringLiteral("drop table if exists t"));
    // In the insert that follows, ids come from MariaDB's seq_1_to_N sequence table, 1 through
    // rows, so count(*) afterwards equals rows; seq 20, for example, gives a NULL note and flag 0.
    BenchExec(db, QStringLiteral("create table t (id int primary key, a int, b bigint, price decimal(12,2), "
                                 "name varchar(40), at datetime, note text null, flag tinyint) character set utf8mb4"));
    // Notes mostly short, every tenth NULL, now and then a long one.
    BenchExec(
        db, QStringLiteral("insert into t select seq, seq % 100003, seq * 1000003, (seq % 1000000) / 100, "
                           "concat('name ', seq, ' ', repeat('x', seq % 20)), '2020-01-01' + interval seq * 37 second, "
                           "case when seq % 10 = 0 then null when seq % 97 = 0 then repeat('a longer note ', 20) "
                           "else concat('note ', seq % 1000) end, seq % 2 from seq_1_to_%1")
                .arg(rows));
}

void PrepareFetchTable(int rows)
{
    TZMySqlDatabase db;
    ConnectBenchServer(db);
    try {
        // Connection errors have already failed inside ConnectBenchServer; this catch covers only
        // the table work.
        EnsureFetchTable(db, rows);
    } catch (const std::exception& e) {
        BenchFail(std::string("could not prepare tavlo_bench.t: ") + e.what());
    }
    std::printf("server %s\n", qPrintable(db.ServerVersion()));
    db.Disconnect();
}

long ProcStatusKb(const char* key)
{
    // A line reads like "VmRSS:    12345 kB"; strtol skips the blanks after the key and stops at "
    // kB", giving 12345. The key is matched as a prefix, so it should include its colon.
    std::ifstream in("/proc/self/status");
    if (!in)
        return -1;
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0)
            return std::strtol(line.c_str() + n, nullptr, 10);
    return -1;
}

void ResetPeakMemory()
{
    // When the file cannot be opened nothing happens, and VmHWM keeps counting from its earlier
    // peak.
    if (FILE* c = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", c);
        std::fclose(c);
    }
}

std::string BenchClientCommand(const std::string& options, const std::string& sql)
{
    // sql is placed between double quotes as it stands, so it must not itself contain a double
    // quote.
    return "mariadb --no-defaults -h127.0.0.1 -P" + BenchMySqlPort().toStdString() + " -utavlo -ptavlo-test " +
           options + " tavlo_bench -e \"" + sql + "\"";
}

double RunShellCommand(const std::string& command, long* maxRssKb)
{
    QElapsedTimer timer;
    timer.start();
    // The timer starts before fork, so the time includes starting the shell.
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit skips the stdio buffers copied from the parent, and
        // 127 makes the parent fail the run.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the child's own resource use; on Linux ru_maxrss is in kilobytes.
    wait4(pid, &status, 0, &usage);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (maxRssKb)
        *maxRssKb = usage.ru_maxrss;
    // A non-zero exit or death by a signal fails the run, so a failed command never yields a time.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        BenchFail("command failed: " + command);
    return seconds;
}
