// What the benchmarks share: the MariaDB test server, its 1,000,000-row table and memory figures.
#pragma once

#include <QString>

#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <type_traits>

class TZMySqlDatabase;

// Ends the benchmark with exit code 1 after saying what went wrong: a run that met an error must
// not look as if it had measured.
[[noreturn]] void BenchFail(const std::string& what);
// Printed beside a goal: "met" or "MISSED".
inline const char* GoalVerdict(bool met)
{
    return met ? "met" : "MISSED";
}

// The test server's port (TAVLO_TEST_MYSQL_PORT, default 33306).
QString BenchMySqlPort();
// Points the component at the test server's database with the test login.
void ConfigureBenchDatabase(TZMySqlDatabase& db, const QString& database);
// Connects db to the test server's "mysql" database; fails the benchmark when it cannot.
void ConnectBenchServer(TZMySqlDatabase& db);
// The first column of the first row as an integer.
qint64 BenchScalar(TZMySqlDatabase& db, const QString& sql);
void BenchExec(TZMySqlDatabase& db, const QString& sql);
// Makes tavlo_bench.t (rows rows of 8 columns) when it is missing or has another row count,
// and leaves db on tavlo_bench.
void EnsureFetchTable(TZMySqlDatabase& db, int rows);
// Connects, makes tavlo_bench.t as EnsureFetchTable does and names the server; fails the
// benchmark when it cannot.
void PrepareFetchTable(int rows);
// A "kB" figure of /proc/self/status such as "VmRSS:" or "VmHWM:"; -1 when unreadable.
long ProcStatusKb(const char* key);
// Starts the peak figure ("VmHWM:") again from the current resident size.
void ResetPeakMemory();
// The mariadb command-line client on the test server's tavlo_bench with options (such as
// "--batch --quick") running sql, as a shell command line; redirect its output as needed.
std::string BenchClientCommand(const std::string& options, const std::string& sql);
// Runs a shell command; its time in seconds and, when asked, its peak resident memory. A command
// that fails fails the benchmark.
double RunShellCommand(const std::string& command, long* maxRssKb);

// Runs work in a forked child, so that its peak memory is its own; its result (plain data)
// comes back through a pipe. An exception in the child, or a child that dies, fails the benchmark.
template <class Work> auto RunInChild(Work work) -> decltype(work())
{
    using T = decltype(work());
    static_assert(std::is_trivially_copyable_v<T>);
    int fds[2];
    if (pipe(fds) != 0)
        BenchFail("no pipe for a measuring child");
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        try {
            const T result = work();
            (void)!write(fds[1], &result, sizeof result);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            _exit(1);
        }
        _exit(0);
    }
    close(fds[1]);
    T result{};
    const ssize_t got = read(fds[0], &result, sizeof result);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got != static_cast<ssize_t>(sizeof result))
        BenchFail("a measuring child process failed (see above)");
    return result;
}
