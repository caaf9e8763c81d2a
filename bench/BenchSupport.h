// What the benchmarks share: the MariaDB test server, its 1,000,000-row table and memory figures.
#pragma once

#include <QString>

class TZMySqlDatabase;

// The test server's port (TAVLO_TEST_MYSQL_PORT, default 33306).
QString BenchMySqlPort();
// Points the component at the test server's database with the test login.
void ConfigureBenchDatabase(TZMySqlDatabase& db, const QString& database);
// The first column of the first row as an integer.
qint64 BenchScalar(TZMySqlDatabase& db, const QString& sql);
void BenchExec(TZMySqlDatabase& db, const QString& sql);
// Makes tavlo_bench.t (rows rows of 8 columns) when it is missing or has another row count,
// and leaves db on tavlo_bench.
void EnsureFetchTable(TZMySqlDatabase& db, int rows);
// A "kB" figure of /proc/self/status such as "VmRSS:" or "VmHWM:"; -1 when unreadable.
long ProcStatusKb(const char* key);
