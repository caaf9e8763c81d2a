// What the benchmarks share: the MariaDB test server, its 1,000,000-row table and memory figures.
#pragma once

#include <QString>

#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <type_traits>

class TZMySqlDatabase;

// The test server's port (TAVLO_TEST_MYSQL_PORT, default 33306).
QString BenchMySqlPort();
// Points the component at the test server's database with the test login.
void ConfigureBenchDatabase(TZMySqlDatabase& db, const QString& database);
// Connects db to the test server's "mysql" database; false, after saying so, when it cannot.
bool ConnectBenchServer(TZMySqlDatabase& db);
// The first column of the first row as an integer.
qint64 BenchScalar(TZMySqlDatabase& db, const QString& sql);
void BenchExec(TZMySqlDatabase& db, const QString& sql);
// Makes tavlo_bench.t (rows rows of 8 columns) when it is missing or has another row count,
// and leaves db on tavlo_bench.
void EnsureFetchTable(TZMySqlDatabase& db, int rows);
// Connects, makes tavlo_bench.t as EnsureFetchTable does and names the server; the program's
// exit code when it cannot go on (0 without a server), else -1.
int PrepareFetchTable(int rows);
// A "kB" figure of /proc/self/status such as "VmRSS:" or "VmHWM:"; -1 when unreadable.
long ProcStatusKb(const char* key);
// Starts the peak figure ("VmHWM:") again from the current resident size.
void ResetPeakMemory();
// Runs a shell command; its time in seconds and, when asked, its peak resident memory.
double RunShellCommand(const std::string& command, long* maxRssKb);

// Runs work in a forked child, so that its peak memory is its own; its result (plain data)
// comes back through a pipe.
template <class Work> auto RunInChild(Work work) -> decltype(work())
{
    using T = decltype(work());
    static_assert(std::is_trivially_copyable_v<T>);
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const T result = work();
        (void)!write(fds[1], &result, sizeof result);
        _exit(0);
    }
    close(fds[1]);
    T result{};
    (void)!read(fds[0], &result, sizeof result);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return result;
}
