// Each test gets its own settings and system folders, so no test touches the user's files.
#pragma once

#include "platform/ui/Application.h"

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <ostream>

class TDialogService;
class TScriptedDialogs;

// Scripted dialogs for as long as it lives; the service that was installed comes back after.
class ScriptedDialogsScope {
public:
    ScriptedDialogsScope();
    ~ScriptedDialogsScope();
    ScriptedDialogsScope(const ScriptedDialogsScope&) = delete;
    ScriptedDialogsScope& operator=(const ScriptedDialogsScope&) = delete;

    TScriptedDialogs& operator*() const { return *Dialogs; }
    TScriptedDialogs* operator->() const { return Dialogs; }

    TScriptedDialogs* const Dialogs;

private:
    std::unique_ptr<TDialogService> FOld;
};

class TempEnvironment {
public:
    // Points TAVLO_CONFIG_DIR and TAVLO_SYSTEM_DIR at fresh temporary folders; restores on exit.
    TempEnvironment();
    ~TempEnvironment();
    TempEnvironment(const TempEnvironment&) = delete;
    TempEnvironment& operator=(const TempEnvironment&) = delete;

    QString ConfigDir() const { return FConfig.path(); }
    QString SystemDir() const { return FSystem.path(); }
    // A scratch folder for files of the test's own.
    QString WorkDir() const { return FWork.path(); }

    // Writes a file (bytes as given) below WorkDir and returns its path.
    QString WriteFile(const QString& relativePath, const QByteArray& bytes) const;

private:
    QTemporaryDir FConfig, FSystem, FWork;
    QByteArray FOldConfig, FOldSystem;
    bool FHadConfig = false, FHadSystem = false;
};

// The bytes of a file; whenMissing when it cannot be read.
QByteArray ReadFileBytes(const QString& path, const QByteArray& whenMissing = {});

// Runs f with the process's file size limit at bytes (SIGXFSZ ignored), so a write beyond it
// fails part-way, for root as well; the old limit is back afterwards.
void WithFileSizeLimit(long bytes, const std::function<void()>& f);

// A table script with the date of its header replaced by "<date>", which changes from run to run.
QString WithoutScriptDates(QString script);

// The folder of the shipped data files in the build tree.
QString BuildDataDir();
// The source tree's root.
QString SourceDir();
// The folder of the shared Access test files (the project's shared fixtures, beside the tree).
QString AccessFixturesDir();

// The scripted TDS server of tests/tds that stands in for SQL Server, run for one test.
class TdsServer {
public:
    ~TdsServer() { Stop(); }

    // Starts the server on a free port; returns an empty string or the reason it cannot run.
    QString Start(const QJsonObject& scenario, const QStringList& extraArgs = {});
    // Replaces the running server's scenario (it reads the file again at its next request), for
    // answers that hold the port; false when the file cannot be written.
    bool Update(const QJsonObject& scenario);
    void Stop();
    int Port() const { return FPort; }
    // An OLE DB connection string to it with the given login.
    QString ConnectionString(const QString& user, const QString& password, const QString& database = {}) const;

private:
    QTemporaryDir FDir;
    QString FScenario;
    QProcess FProcess;
    int FPort = 0;
};

// The SQL texts of the batches a TDS test server's request log (its --log-file) holds, in order.
QStringList TdsLoggedBatches(const QString& logFile);
// A TDS scenario of the database master that answers each batch matching regex with one row
// affected.
QJsonObject TdsScenarioAnswering(const QString& regex);

// The port of the MariaDB test server (TAVLO_TEST_MYSQL_PORT, default 33306).
QString MySqlTestPort();
// The OLE DB connection string of the test server's database tavlo_test through the MariaDB
// ODBC driver, with the test login; extra (";KEY=value...") goes into the driver's part.
QString MariaDbOdbcConnectionString(const QString& extra = {});

// Whether a server answers on the port of 127.0.0.1.
bool PortOpen(int port);

// The port of the PostgreSQL test server of scripts/postgresql-test.sh (TAVLO_TEST_PG_PORT,
// default 35432); its login tavlo / tavlo-test owns the database tavlo_test.
QString PostgreSqlTestPort();
// Empty when the PostgreSQL test server answers, else why not.
QString PostgreSqlTestServerProblem();
// Whether the test command started the PostgreSQL test server (TAVLO_TEST_PG_STARTED): then a
// server that does not answer is a failure, not a reason to skip.
bool PostgreSqlTestServerStarted();
// An ODBC connection string to the test database through the PostgreSQL driver, with the test login.
QString PostgreSqlOdbcConnectionString();
// Runs SQL (or, with a file, the file) through psql on the PostgreSQL test server; with
// searchPath, unqualified names are those of that schema. The rows come as lines of
// "|"-separated values; failures as "ERROR..." lines.
QStringList Psql(const QString& sql, const QString& file = {}, const QString& searchPath = {});

// Sets the process locale as the program does for a user whose environment says LC_ALL=de_DE.UTF-8
// (a decimal comma). Where the system lacks that locale it is built under workDir. False when the
// C library has no German locale even then.
bool UseGermanUserLocale(const QString& workDir);
// Back to the environment the tests run in (LC_ALL=C.UTF-8), set up as the program does.
void UseTestRunLocale();

// Runs body in a forked child process; the child's exit code says whether it returned true.
int SpawnChild(const std::function<bool()>& body);
// Waits for a child of SpawnChild; true when it ended normally and reported success.
bool ReapChild(int pid);

// The program's one application object for GUI tests: made when the test run starts and
// destroyed before it ends (one left to the exit handlers would outlive Qt's own globals).
// A test file registers it once with `const bool registered = UseTestApplication();`.
// `title` names the application; `setUp` runs once the application exists (and `tearDown`
// before it goes), for module start-up and shut-down the tests need.
bool UseTestApplication(const char* title = nullptr, std::function<void()> setUp = {},
                        std::function<void()> tearDown = {});
TApplication& TestApplication();

// Processes GUI events until the condition holds; false when the bound ran out (a hang, not a
// speed check).
bool WaitFor(const std::function<bool()>& condition, int boundMs = 60000);

class QWidget;
// Acts on the modal dialog as soon as one is showing (polled from the event loop).
void WhenModal(std::function<void(QWidget*)> act);

class TZMySqlDatabase;
// Connects the database component to the MariaDB test server's test database; false when it
// cannot be reached.
bool ConnectMySQLTestServer(TZMySqlDatabase* db);

// The rows of a query as the server's own command-line client reads them, for checks that must
// not go through the product's data layer: one text per row, columns joined by tabs (the client's
// escapes of tabs, line breaks and backslashes left in place; select hex() for exact texts).
QStringList MariaDbClientRows(const QString& sql);
// A command-line tool of the MariaDB test server (mariadb, mariadb-dump) with the test login and
// the given arguments, reading input; its output. A failure fails the test.
QByteArray MariaDbTool(const QString& program, const QStringList& arguments, const QByteArray& input = {});
QStringList SqliteClientRows(const QString& databaseFile, const QString& sql);
// The rows of a CSV file as Python's csv module reads them, tab between the cells.
QStringList CsvRowsAsPythonReadsThem(const QString& file);

// Readable failure output for texts.
void PrintTo(const QString& s, std::ostream* os);

// While it lives, files may not grow past the given size, so a write fails as on a full disk,
// even for root; the SIGXFSZ that exceeding it raises is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long FOldCurrent = 0;
    void (*FOldHandler)(int) = nullptr;
};

// A folder that stands in for a read-only or a full disk, for the settings folder of a test.
// As root it is a small tmpfs mounted in a mount namespace of the test process's own, so nothing
// outlives the process; else a read-only folder is made so by its mode, and a full one cannot be
// had.
class SpoiledFolder {
public:
    enum Kind { ReadOnly, Full };
    explicit SpoiledFolder(Kind kind);
    ~SpoiledFolder();
    SpoiledFolder(const SpoiledFolder&) = delete;
    SpoiledFolder& operator=(const SpoiledFolder&) = delete;

    // The folder; files put there before Spoil() stay readable.
    QString Path() const { return FDir.path(); }
    // Makes the folder read-only or full; false (with Problem()) when that cannot be done here.
    bool Spoil();
    QString Problem() const { return FProblem; }
    // The system's text for the failure that writes there meet now.
    QString Cause() const { return FCause; }

private:
    Kind FKind;
    QTemporaryDir FDir;
    bool FMounted = false;
    QString FProblem, FCause;
};

// For a read-only and for a full folder in turn: puts a file holding old bytes there, spoils the
// folder and runs save on the file's path, which returns what the user was told of the failure.
// Checks that the file still holds the old bytes, that nothing else was left beside it and that
// the message names the cause the folder gives. A folder that cannot be spoiled here is noted.
void ExpectFailedSavesKeepTheOldFile(const QString& name, const std::function<QString(const QString& path)>& save);

// Things that stand where a settings or INI file should be and must be refused unread: a FIFO
// (opening it would wait for a writer), a link to /dev/zero (endless), a folder and a sparse
// file of 65 MB. Make puts one at the path; the error text then ends with Cause.
struct SpecialFileCase {
    const char* Label;
    std::function<void(const QString& path)> Make;
    const char* Cause;
};
QList<SpecialFileCase> SpecialFileCases();
// Binary bytes where a text file should be; the error text then ends with cause.
SpecialFileCase DamagedFileCase(const char* cause);
inline void PrintTo(const SpecialFileCase& c, std::ostream* os)
{
    *os << c.Label;
}
