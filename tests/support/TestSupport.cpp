/*
 * Helpers shared by the tests: temporary configuration folders set through environment variables,
 * a scripted TDS server run as a Python process, connection strings and command-line clients for
 * the MariaDB, PostgreSQL and SQLite test databases, locale switching, forked child bodies, and
 * waiting for events and modal dialogs. A googletest global environment owns the one application
 * object; tests register it with UseTestApplication and reach it through TestApplication.
 * File-size limits, SpoiledFolder (a read-only or full folder) and the special-file cases let
 * tests make saves and loads fail on purpose and check what is left on disk.
 */
#include "tests/support/TestSupport.h"

#include "platform/Paths.h"
#include "platform/ProcessLocale.h"
#include "platform/ui/Dialogs.h"

#include "platform/data/ZMySql.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>

namespace {
// Puts back a variable's earlier state: the old value if it was set, otherwise removes it, so an
// unset variable does not return as an empty one.
void SetOrUnset(const char* name, bool had, const QByteArray& old)
{
    if (had)
        qputenv(name, old);
    else
        qunsetenv(name);
}
} // namespace

TempEnvironment::TempEnvironment()
{
    // The old state is read before the variables are pointed at the temporary folders; the
    // destructor needs it to restore them.
    FHadConfig = qEnvironmentVariableIsSet("TAVLO_CONFIG_DIR");
    FOldConfig = qgetenv("TAVLO_CONFIG_DIR");
    FHadSystem = qEnvironmentVariableIsSet("TAVLO_SYSTEM_DIR");
    FOldSystem = qgetenv("TAVLO_SYSTEM_DIR");
    qputenv("TAVLO_CONFIG_DIR", QFile::encodeName(FConfig.path()));
    qputenv("TAVLO_SYSTEM_DIR", QFile::encodeName(FSystem.path()));
}

TempEnvironment::~TempEnvironment()
{
    // Restores both variables as they were before construction, even if a test changed them in
    // between.
    SetOrUnset("TAVLO_CONFIG_DIR", FHadConfig, FOldConfig);
    SetOrUnset("TAVLO_SYSTEM_DIR", FHadSystem, FOldSystem);
}

// The path is relative to the work folder, and missing parent folders are created; an open failure
// or a short write aborts the run, so no test goes on with a half-written fixture.
QString TempEnvironment::WriteFile(const QString& relativePath, const QByteArray& bytes) const
{
    const QString path = FWork.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
    return path;
}

// Both return an empty string when their variable is unset.
QString BuildDataDir()
{
    return qEnvironmentVariable("TAVLO_BUILD_DATA_DIR");
}

QString SourceDir()
{
    return qEnvironmentVariable("TAVLO_SOURCE_DIR");
}

// Returns an empty string on success, otherwise the reason. Port 0 is passed to the script, which
// reports the port it took on its first stdout line as "PORT n". For example "PORT 40123\n" gives
// mid(5) "40123\n", trimmed to 40123. Arguments in extraArgs come after the fixed ones.
QString TdsServer::Start(const QJsonObject& scenario, const QStringList& extraArgs)
{
    const QString script = SourceDir() + QStringLiteral("/tests/tds/tds_server.py");
    if (!QFile::exists(script))
        return QStringLiteral("tests/tds/tds_server.py is missing");
    // The driver reads its settings for the test server (TDS version, no encryption) from here.
    qputenv("FREETDSCONF", (SourceDir() + QStringLiteral("/tests/tds/freetds.conf")).toUtf8());
    // Update writes to FScenario, so the path must be set before the first Update.
    FScenario = FDir.filePath(QStringLiteral("scenario.json"));
    if (!Update(scenario))
        return QStringLiteral("cannot write the scenario");
    // Only stderr is forwarded to the test's output; stdout stays readable for the port line.
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(QStringLiteral("python3"),
                   QStringList{script, QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--scenario"),
                               FScenario, QStringLiteral("--max-seconds"), QStringLiteral("280")} +
                       extraArgs);
    if (!FProcess.waitForStarted(10000))
        return QStringLiteral("python3 could not be started");
    QByteArray line;
    // Reads in chunks until a newline arrives or 15 seconds pass without output; a port line split
    // over several reads is still joined.
    while (!line.contains('\n') && FProcess.waitForReadyRead(15000))
        line += FProcess.readAllStandardOutput();
    if (!line.startsWith("PORT "))
        return QStringLiteral("the TDS server did not report its port");
    FPort = line.mid(5).trimmed().toInt();
    return {};
}

// Can be called again after Start, rewriting the same scenario file. The file is closed before the
// error check, so a failure while flushing on close also yields false.
bool TdsServer::Update(const QJsonObject& scenario)
{
    QFile f(FScenario);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = QJsonDocument(scenario).toJson();
    const bool written = f.write(bytes) == bytes.size();
    f.close();
    return written && f.error() == QFileDevice::NoError;
}

void TdsServer::Stop()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.closeWriteChannel(); // the server ends when its stdin closes
    // Waits up to three seconds for a clean end, then kills the process and waits again.
    if (!FProcess.waitForFinished(3000)) {
        FProcess.kill();
        FProcess.waitForFinished(3000);
    }
}

QString TdsServer::ConnectionString(const QString& user, const QString& password, const QString& database) const
{
    // Calling arg with two values replaces %2 and %3 in one pass, so a "%3" inside the user name
    // is not replaced by the password. Quotes in the password are doubled: a"b becomes
    // Password="a""b".
    QString s = QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;User ID=%2;Password=\"%3\"")
                    .arg(FPort)
                    .arg(user, QString(password).replace(QLatin1Char('"'), QLatin1String("\"\"")));
    // The catalog is only named when a database is given.
    if (!database.isEmpty())
        s += QStringLiteral(";Initial Catalog=") + database;
    return s;
}

// Reads the server's log as one JSON object per line and returns the "sql" of each entry whose
// "kind" is "batch", in log order. Lines that are not JSON objects give an empty object and are
// skipped; a missing file gives an empty list.
QStringList TdsLoggedBatches(const QString& logFile)
{
    QStringList out;
    QFile f(logFile);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonObject e = QJsonDocument::fromJson(line).object();
        if (e.value(QStringLiteral("kind")).toString() == QLatin1String("batch"))
            out << e.value(QStringLiteral("sql")).toString();
    }
    return out;
}

// A scenario with the one database "master" and one statement rule: a batch matching regex is
// answered with a row count of 1.
QJsonObject TdsScenarioAnswering(const QString& regex)
{
    QJsonObject statement{{QStringLiteral("regex"), regex},
                          {QStringLiteral("response"), QJsonObject{{QStringLiteral("rowcount"), 1}}}};
    return QJsonObject{{QStringLiteral("databases"), QJsonArray{QStringLiteral("master")}},
                       {QStringLiteral("database"), QStringLiteral("master")},
                       {QStringLiteral("statements"), QJsonArray{statement}}};
}

// The environment variable wins; unset or empty falls back to the default port.
QString MySqlTestPort()
{
    const QString p = qEnvironmentVariable("TAVLO_TEST_MYSQL_PORT");
    return p.isEmpty() ? QStringLiteral("33306") : p;
}

// extra is placed inside the quoted extended properties right after the database name, so it
// should begin with ";".
QString MariaDbOdbcConnectionString(const QString& extra)
{
    return QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB Unicode};Server=127.0.0.1;"
                          "Port=%1;Database=tavlo_test%2\";User ID=tavlo;Password=tavlo-test")
        .arg(MySqlTestPort(), extra);
}

// True only when a TCP connect to the port on the loopback address succeeds.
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

QString PostgreSqlTestPort()
{
    const QString p = qEnvironmentVariable("TAVLO_TEST_PG_PORT");
    return p.isEmpty() ? QStringLiteral("35432") : p;
}

QString PostgreSqlTestServerProblem()
{
    // Returns an empty string when the port answers, otherwise a message naming the port and the
    // script that starts the server.
    if (!PortOpen(PostgreSqlTestPort().toInt()))
        return QStringLiteral("the PostgreSQL test server is not running on 127.0.0.1:%1 "
                              "(scripts/postgresql-test.sh start)")
            .arg(PostgreSqlTestPort());
    return {};
}

bool PostgreSqlTestServerStarted()
{
    // Any non-empty value counts as started.
    return !qEnvironmentVariableIsEmpty("TAVLO_TEST_PG_STARTED");
}

QString PostgreSqlOdbcConnectionString()
{
    return QStringLiteral("Driver={PostgreSQL Unicode};Servername=127.0.0.1;Port=%1;Database=tavlo_test;UID=tavlo;"
                          "PWD=tavlo-test")
        .arg(PostgreSqlTestPort());
}

// Runs psql without any startup file (-X), quiet, unaligned and tuples only, stopping at the first
// error. A non-empty file is run with -f and sql is then ignored; otherwise sql is run with -c.
// Stdout lines come first, then each stderr line with "ERROR " in front; empty lines are dropped.
QStringList Psql(const QString& sql, const QString& file, const QString& searchPath)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), QStringLiteral("tavlo-test"));
    // Notices ("does not exist, skipping") are no failures.
    env.insert(QStringLiteral("PGOPTIONS"),
               QStringLiteral("-c client_min_messages=warning") +
                   (searchPath.isEmpty() ? QString() : QStringLiteral(" -c search_path=") + searchPath));
    p.setProcessEnvironment(env);
    QStringList args{QStringLiteral("-X"), QStringLiteral("-q"),        QStringLiteral("-A"),
                     QStringLiteral("-t"), QStringLiteral("-v"),        QStringLiteral("ON_ERROR_STOP=1"),
                     QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                     PostgreSqlTestPort(), QStringLiteral("-U"),        QStringLiteral("tavlo"),
                     QStringLiteral("-d"), QStringLiteral("tavlo_test")};
    args << (file.isEmpty() ? QStringLiteral("-c") : QStringLiteral("-f")) << (file.isEmpty() ? sql : file);
    p.start(QStringLiteral("psql"), args);
    p.waitForFinished(60000);
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : QString::fromUtf8(p.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts))
        lines << QStringLiteral("ERROR ") + line;
    return lines;
}

// Returns whether the German locale could be made the process locale. The check is the name of the
// LC_MONETARY category starting with "de_DE". If the system has no such locale, one is compiled
// with localedef into workDir/locale, LOCPATH is pointed there and the check runs again; the
// localedef result itself is ignored, only the second check decides.
bool UseGermanUserLocale(const QString& workDir)
{
    // Only for the set-up: the clients the tests start keep the test run's environment.
    auto german = [] {
        const QByteArray old = qgetenv("LC_ALL");
        qputenv("LC_ALL", "de_DE.UTF-8");
        UseProcessLocale();
        qputenv("LC_ALL", old);
        const char* monetary = std::setlocale(LC_MONETARY, nullptr);
        return monetary && qstrncmp(monetary, "de_DE", 5) == 0;
    };
    if (german())
        return true;
    const QString dir = workDir + QStringLiteral("/locale");
    QDir().mkpath(dir);
    QProcess::execute(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                                    QStringLiteral("UTF-8"), dir + QStringLiteral("/de_DE.utf8")});
    qputenv("LOCPATH", QFile::encodeName(dir));
    return german();
}

void UseTestRunLocale()
{
    // LC_ALL stays set to C.UTF-8 afterwards.
    qputenv("LC_ALL", "C.UTF-8");
    UseProcessLocale();
}

// In the child, body's result becomes exit code 0 or 1, and any exception counts as failure; _exit
// ends the child without running atexit handlers or static destructors. The parent gets the
// child's pid, or -1 when fork fails.
int SpawnChild(const std::function<bool()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        bool ok = false;
        try {
            ok = body();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    return pid;
}

// Blocks until the child ends; true only for a normal exit with code 0. A pid of 0 or less, as
// from a failed fork, gives false.
bool ReapChild(int pid)
{
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {
// googletest calls SetUp once before the first test and TearDown after the last. The process
// locale is set before the application is built, the hooks run after construction and before
// destruction, so they can use the application.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Drivers with narrow entry points only (SQLite3) take text in the locale's encoding.
        UseProcessLocale();
        FApp = std::make_unique<TApplication>(FArgc, FArgv);
        if (!Title.isEmpty())
            FApp->SetTitle(Title);
        if (AfterSetUp)
            AfterSetUp();
    }
    void TearDown() override
    {
        if (BeforeTearDown)
            BeforeTearDown();
        FApp.reset();
    }
    TApplication& App() { return *FApp; }

    QString Title;
    std::function<void()> AfterSetUp, BeforeTearDown;

private:
    // argc and argv are members so they live as long as FApp, which is given them; argv holds the
    // one name followed by the null entry that ends it.
    int FArgc = 1;
    char FName[8] = "tests";
    char* FArgv[2] = {FName, nullptr};
    std::unique_ptr<TApplication> FApp;
};
// Created on the first UseTestApplication; AddGlobalTestEnvironment gives googletest ownership of
// it.
ApplicationEnvironment* gApplication = nullptr;
} // namespace

// Only the first call registers the environment; every call replaces both hooks, and a null title
// keeps the previous one.
bool UseTestApplication(const char* title, std::function<void()> setUp, std::function<void()> tearDown)
{
    if (!gApplication)
        gApplication =
            static_cast<ApplicationEnvironment*>(::testing::AddGlobalTestEnvironment(new ApplicationEnvironment));
    if (title)
        gApplication->Title = QString::fromUtf8(title);
    gApplication->AfterSetUp = std::move(setUp);
    gApplication->BeforeTearDown = std::move(tearDown);
    return true;
}

// Polls every 5 ms for a modal widget, so it works while a dialog's own event loop runs. Once one
// is found the timer stops and is scheduled for deletion before act runs, so act runs once only.
void WhenModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start(5);
}

// The condition is checked before any event processing, so a true one returns at once. Each round
// processes events for up to 10 ms and sleeps 2 ms; false once more than boundMs have passed. With
// boundMs 0 there is still one round.
bool WaitFor(const std::function<bool()>& condition, int boundMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Connect reports failure by throwing; this turns that into false.
bool ConnectMySQLTestServer(TZMySqlDatabase* db)
{
    db->SetHostName(QStringLiteral("127.0.0.1"));
    db->SetPort(MySqlTestPort());
    db->SetLogin(QStringLiteral("tavlo"));
    db->SetPassword(QStringLiteral("tavlo-test"));
    db->SetDatabase(QStringLiteral("tavlo_test"));
    try {
        db->Connect();
    } catch (const Exception&) {
        return false;
    }
    return true;
}

namespace {
// A timeout, crash or non-zero exit adds a non-fatal googletest failure with the program's stderr
// and returns no rows; the test goes on. Output is split into lines with empty ones dropped.
QStringList ClientRows(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

QStringList MariaDbClientRows(const QString& sql)
{
    // --no-defaults ignores option files; --batch with --skip-column-names gives tab-separated
    // rows without a header.
    return ClientRows(QStringLiteral("mariadb"),
                      {QStringLiteral("--no-defaults"), QStringLiteral("--host=127.0.0.1"),
                       QStringLiteral("--port=") + MySqlTestPort(), QStringLiteral("--user=tavlo"),
                       QStringLiteral("--password=tavlo-test"), QStringLiteral("--database=tavlo_test"),
                       QStringLiteral("--batch"), QStringLiteral("--skip-column-names"), QStringLiteral("--execute"),
                       sql});
}

QByteArray MariaDbTool(const QString& program, const QStringList& arguments, const QByteArray& input)
{
    QProcess p;
    p.start(program, QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--default-character-set=utf8mb4"),
                                 QStringLiteral("--host=127.0.0.1"), QStringLiteral("--port=") + MySqlTestPort(),
                                 QStringLiteral("--user=tavlo"), QStringLiteral("--password=tavlo-test")} +
                         arguments);
    // The input is written and stdin closed so the tool sees its end. On failure a test failure is
    // added, yet whatever stdout held is still returned.
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

QStringList SqliteClientRows(const QString& databaseFile, const QString& sql)
{
    return ClientRows(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-separator"),
                                                  QStringLiteral("\t"), databaseFile, sql});
}

// Python's csv module serves as an independent reader. newline='' keeps quoted line breaks inside
// fields. Fields are joined with tabs, so a field holding a tab or line break cannot be told apart
// in the result.
QStringList CsvRowsAsPythonReadsThem(const QString& file)
{
    return ClientRows(QStringLiteral("python3"),
                      {QStringLiteral("-c"),
                       QStringLiteral("import csv, sys\n"
                                      "for row in csv.reader(open(sys.argv[1], encoding='utf-8', newline='')):\n"
                                      "    print('\\t'.join(row))\n"),
                       file});
}

// googletest uses this overload to print QString values in failure messages as quoted UTF-8 text.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Valid only after UseTestApplication has registered the environment and while its SetUp has built
// the application.
TApplication& TestApplication()
{
    return gApplication->App();
}

// Only the soft limit is lowered. SIGXFSZ is ignored so that a write beyond the limit fails with
// an error instead of ending the process; the old soft limit and handler are kept for the
// destructor.
FileSizeLimit::FileSizeLimit(unsigned long long bytes)
{
    rlimit lim{};
    ::getrlimit(RLIMIT_FSIZE, &lim);
    FOldCurrent = lim.rlim_cur;
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    lim.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lim);
}

FileSizeLimit::~FileSizeLimit()
{
    // The current limits are read again so that only the soft limit is set back.
    rlimit lim{};
    ::getrlimit(RLIMIT_FSIZE, &lim);
    lim.rlim_cur = FOldCurrent;
    ::setrlimit(RLIMIT_FSIZE, &lim);
    std::signal(SIGXFSZ, FOldHandler);
}

// whenMissing is returned when the file cannot be opened, so a missing file can be told apart from
// an empty one.
QByteArray ReadFileBytes(const QString& path, const QByteArray& whenMissing)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : whenMissing;
}

QString WithoutScriptDates(QString script)
{
    static const QRegularExpression date(QStringLiteral("Script Date: [^*\\r\\n]* \\*\\*\\*\\*\\*\\*/"));
    return script.replace(date, QStringLiteral("Script Date: <date> ******/"));
}

QString AccessFixturesDir()
{
    // Uses the fixtures folder beside the source tree when it exists, otherwise the fixed path.
    const QString beside = QDir::cleanPath(SourceDir() + QStringLiteral("/../shared/fixtures/access"));
    return QFileInfo(beside).isDir() ? beside : QStringLiteral("/work/shared/fixtures/access");
}

namespace {
// Mounts made by the tests stay inside this process: its own mount namespace, not shared back.
bool PrivateMountNamespace(QString& problem)
{
    // The attempt is made once per process; the result and its reason are kept for every later
    // call.
    static int state = 0; // 0 not tried, 1 done, -1 impossible
    static QString why;
    // Needs root. After unshare, "/" is made private recursively so that later mounts do not
    // spread to the namespace the process came from.
    if (state == 0) {
        if (::geteuid() != 0)
            why = QStringLiteral("not root");
        else if (::unshare(CLONE_NEWNS) != 0)
            why = QStringLiteral("unshare: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            why = QStringLiteral("private mounts: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        state = why.isEmpty() ? 1 : -1;
    }
    problem = why;
    return state == 1;
}
} // namespace

// Mounts a 256 KiB tmpfs over the temporary folder. When that is impossible, FProblem holds the
// reason and the folder stays a plain one.
SpoiledFolder::SpoiledFolder(Kind kind) : FKind(kind)
{
    if (!PrivateMountNamespace(FProblem))
        return;
    // Small, so that a full disk is quickly had.
    const QByteArray path = QFile::encodeName(FDir.path());
    FMounted = ::mount("tmpfs", path.constData(), "tmpfs", 0, "size=256k,mode=0700") == 0;
    if (!FMounted)
        FProblem = QStringLiteral("mount: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
}

// A lazy detach, so files still open do not keep the mount in place. Without a mount the mode is
// set back from 0500 to 0700 so the temporary folder and its files can be removed.
SpoiledFolder::~SpoiledFolder()
{
    const QByteArray path = QFile::encodeName(FDir.path());
    if (FMounted)
        ::umount2(path.constData(), MNT_DETACH);
    else
        ::chmod(path.constData(), 0700);
}

// Returns false with FProblem set when the folder cannot be spoiled. On success FCause holds the
// system's text for the error a save should then report: read-only file system for the remounted
// tmpfs, permission denied for mode 0500, no space left for the filled tmpfs.
bool SpoiledFolder::Spoil()
{
    const QByteArray path = QFile::encodeName(FDir.path());
    if (FKind == ReadOnly) {
        if (FMounted) {
            if (::mount("tmpfs", path.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
                FProblem = QStringLiteral("remount: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
                return false;
            }
            FCause = QString::fromLocal8Bit(std::strerror(EROFS));
            return true;
        }
        // Root ignores a folder's mode bits, so without a tmpfs a read-only folder cannot be had
        // as root.
        if (::geteuid() == 0) {
            FProblem = QStringLiteral("a folder's mode does not stop root, and no tmpfs could be mounted: ") + FProblem;
            return false;
        }
        ::chmod(path.constData(), 0500);
        FCause = QString::fromLocal8Bit(std::strerror(EACCES));
        return true;
    }
    if (FMounted) {
        // Filled to the last block.
        const QByteArray filler = path + "/filler";
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            FProblem = QStringLiteral("filler: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        const QByteArray block(4096, 'x');
        // 4096-byte blocks until a write fails or writes nothing, then single bytes to take
        // whatever space the blocks left.
        while (::write(fd, block.constData(), static_cast<size_t>(block.size())) > 0) {
        }
        while (::write(fd, block.constData(), 1) > 0) {
        }
        ::close(fd);
        FCause = QString::fromLocal8Bit(std::strerror(ENOSPC));
        return true;
    }
    // Only a mounted tmpfs can be filled; an ordinary folder's disk is not.
    FProblem = QStringLiteral("a full folder needs a tmpfs, which cannot be mounted here");
    return false;
}

// For each kind: a fresh folder with the old file, then spoiling (skipped with a note if
// impossible), then save. The file must keep its old bytes, no other file but the filler may
// remain, and save's message must contain the cause. A failed ASSERT_TRUE returns from this whole
// function, skipping the kinds after it.
void ExpectFailedSavesKeepTheOldFile(const QString& name, const std::function<QString(const QString& path)>& save)
{
    for (const SpoiledFolder::Kind kind : {SpoiledFolder::ReadOnly, SpoiledFolder::Full}) {
        SCOPED_TRACE(kind == SpoiledFolder::ReadOnly ? "read-only folder" : "full folder");
        SpoiledFolder folder(kind);
        const QString path = QDir(folder.Path()).filePath(name);
        const QByteArray old = "old content\r\n";
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
        }
        if (!folder.Spoil()) {
            std::printf("note: %s\n", qPrintable(folder.Problem()));
            continue;
        }
        const QString message = save(path);
        EXPECT_EQ(ReadFileBytes(path), old);
        QStringList left = QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("filler"));
        EXPECT_EQ(left, QStringList{name});
        EXPECT_TRUE(message.contains(folder.Cause())) << message.toStdString();
    }
}

// Each case holds a name, a function that puts the special entry at a path, and the end of the
// expected message. The last case is 65 × 1024 × 1024 = 68157440 bytes, just over the 64 MB bound.
QList<SpecialFileCase> SpecialFileCases()
{
    return {
        {"Fifo", [](const QString& path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); },
         " is not a regular file"},
        {"LinkToDevZero", [](const QString& path) { QFile::link(QStringLiteral("/dev/zero"), path); },
         " is not a regular file"},
        {"Folder", [](const QString& path) { QDir().mkpath(path); }, " is not a regular file"},
        {"LargerThan64MB",
         [](const QString& path) {
             QFile f(path);
             if (f.open(QIODevice::WriteOnly)) {
                 f.write("[S]\nk=v\n");
                 f.resize(65LL * 1024 * 1024); // sparse: no disk space taken
             }
         },
         " is larger than 64 MB"},
    };
}

// The length 9 is given because the bytes hold NUL characters, which would otherwise end the
// literal early. The expected message comes from the caller.
SpecialFileCase DamagedFileCase(const char* cause)
{
    return {"Damaged",
            [](const QString& path) {
                WriteFileAtomic(path,
                                QByteArray("\x7f"
                                           "ELF\0\0\x01\xff\xfe",
                                           9),
                                0644);
            },
            cause};
}

// Like FileSizeLimit but for the length of f: the old limit and handler are restored both when f
// returns and when it throws, and the exception is passed on. Throws when the current limit cannot
// be read.
void WithFileSizeLimit(long bytes, const std::function<void()>& f)
{
    rlimit old{};
    if (getrlimit(RLIMIT_FSIZE, &old) != 0)
        throw std::runtime_error("getrlimit failed");
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &small);
    try {
        f();
    } catch (...) {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        throw;
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
}

// Installs a fresh scripted dialog service and keeps a pointer to it in Dialogs so the test can
// script it. The previous service is held in FOld and put back by the destructor.
ScriptedDialogsScope::ScriptedDialogsScope() : Dialogs(new TScriptedDialogs)
{
    FOld = SetDialogService(std::unique_ptr<TDialogService>(Dialogs));
}

ScriptedDialogsScope::~ScriptedDialogsScope()
{
    SetDialogService(std::move(FOld));
}
