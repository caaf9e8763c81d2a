#include "platform/data/ADODB.h"

#include "platform/data/ADOConnection_p.h"
#include "platform/data/Identifiers.h"
#include "platform/data/OdbcConnectionString.h"
#include "platform/data/OdbcEnvironment_p.h"
#include "platform/data/OdbcFetch.h"
#include "platform/data/SqliteValueKinds.h"

#include <QFileInfo>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Statement guard: what a cancel or the time-out may do to a running statement. While the
// executing thread waits on the server inside a driver call (execute, next result), the call is
// interrupted through the driver; at any other time, fetching included, only the stop flag is
// set, which that thread checks between blocks. So no driver call is ever made on a statement
// another thread is fetching (the MariaDB driver frees a result under its fetch then). A cancel
// that comes once the statement is expected but before it begins is kept: the statement then
// never reaches the server. A call is interrupted only once it has lasted a moment and, where
// the driver needs it, while the executing thread is blocked waiting for the server (FreeTDS
// corrupts, even crashes, a statement cancelled as a call begins or ends), and again while the
// call goes on, in case the first interrupt came too soon.

class TADOStatementGuard {
public:
    // Interrupts the driver call the statement waits in; false when the call is not waiting yet
    // (to be tried again shortly). Raises EDatabaseError when the driver refuses.
    using TInterrupt = std::function<bool()>;

    ~TADOStatementGuard() { End(); }

    void Expect()
    {
        std::lock_guard lock(FMutex);
        if (FActive)
            return;
        FExpected = true;
        FReason.store(odbc::StopReason::None);
    }

    void Forget()
    {
        std::lock_guard lock(FMutex);
        FExpected = false;
    }

    void Begin(TInterrupt interrupt, int timeoutSeconds)
    {
        if (FHelper.joinable()) // the last statement's, which End has told to stop
            FHelper.join();
        std::lock_guard lock(FMutex);
        if (!FExpected)
            FReason.store(odbc::StopReason::None);
        FExpected = false;
        FActive = true;
        FInServerCall = false;
        FRetry = true;
        FInterrupt = std::move(interrupt);
        FFailures.clear();
        FDeadline = timeoutSeconds > 0 ? Clock::now() + std::chrono::seconds(timeoutSeconds) : Clock::time_point::max();
        if (timeoutSeconds > 0)
            StartHelper();
    }

    // Before a driver call that waits on the server; returns the stop reason so far. A pending
    // stop interrupts the call at once.
    odbc::StopReason EnterServerCall()
    {
        std::lock_guard lock(FMutex);
        FInServerCall = true;
        FNextAttempt = Clock::now() + Grace;
        if (FReason.load() != odbc::StopReason::None)
            FWake.notify_all();
        return FReason.load();
    }

    // After it; waits for an interrupt in progress, so none outlasts the call.
    void LeaveServerCall()
    {
        std::lock_guard lock(FMutex);
        FInServerCall = false;
        FWake.notify_all();
    }

    void End()
    {
        std::thread helper;
        {
            std::lock_guard lock(FMutex);
            FActive = false;
            FExpected = false;
            FInServerCall = false;
            FInterrupt = nullptr;
            helper = std::move(FHelper);
        }
        FWake.notify_all();
        if (helper.joinable())
            helper.join();
    }

    // Any thread. Raises EDatabaseError when the driver refused to interrupt a running call.
    void Cancel(odbc::StopReason reason)
    {
        std::unique_lock lock(FMutex);
        if (!FActive && !FExpected)
            return;
        odbc::StopReason none = odbc::StopReason::None;
        FReason.compare_exchange_strong(none, reason);
        if (!FActive)
            return; // kept for the statement to come
        // Asked again after a refusal: the user may try once more.
        FRetry = true;
        StartHelper();
        FWake.notify_all();
        // A call younger than the grace is interrupted once it has lasted that long, unless it
        // ends first; the first attempt is the caller's, so a refusal reaches the one who
        // cancelled.
        FCallerWaits = true;
        FWake.wait_until(lock, FNextAttempt, [this] { return !FInServerCall || !FActive; });
        FCallerWaits = false;
        FWake.notify_all();
        if (!FActive || !FInServerCall || !FRetry)
            return;
        try {
            FNextAttempt = Clock::now() + (FInterrupt() ? RetryInterval : NotYet);
        } catch (const Exception&) {
            // Refused: the statement goes on as if no one had asked, so its end is not taken
            // for a cancel.
            FRetry = false;
            FReason.compare_exchange_strong(reason, odbc::StopReason::None);
            throw;
        }
    }

    odbc::StopReason Reason() const { return FReason.load(); }
    const std::atomic<odbc::StopReason>* ReasonFlag() const { return &FReason; }

    // Interrupts that failed with nobody to tell (the time-out's, repeated ones).
    QStringList TakeFailures()
    {
        std::lock_guard lock(FMutex);
        return std::exchange(FFailures, {});
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds Grace{20};
    static constexpr std::chrono::milliseconds RetryInterval{200};
    static constexpr std::chrono::milliseconds NotYet{2};

    void StartHelper()
    {
        if (!FHelper.joinable())
            FHelper = std::thread([this] { Help(); });
    }

    // The time-out, and interrupts repeated while a stopped statement still waits in a call.
    void Help()
    {
        std::unique_lock lock(FMutex);
        while (FActive) {
            const Clock::time_point now = Clock::now();
            if (FReason.load() == odbc::StopReason::None && now >= FDeadline)
                FReason.store(odbc::StopReason::Timeout);
            const bool stopping = FReason.load() != odbc::StopReason::None;
            if (stopping && FInServerCall && FRetry && !FCallerWaits && now >= FNextAttempt) {
                try {
                    FNextAttempt = now + (FInterrupt() ? RetryInterval : NotYet);
                } catch (const Exception& e) {
                    FRetry = false;
                    FFailures << e.Message();
                }
                continue;
            }
            if (!stopping && FDeadline != Clock::time_point::max())
                FWake.wait_until(lock, FDeadline);
            else if (stopping && FInServerCall && FRetry && !FCallerWaits)
                FWake.wait_until(lock, FNextAttempt);
            else
                FWake.wait(lock);
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake;
    TInterrupt FInterrupt;
    bool FActive = false;       // between Begin and End
    bool FExpected = false;     // a statement is about to begin
    bool FInServerCall = false; // the executing thread waits on the server in a driver call
    bool FRetry = true;         // no interrupt has failed yet
    bool FCallerWaits = false;  // Cancel waits to make the first attempt itself
    Clock::time_point FDeadline = Clock::time_point::max();
    Clock::time_point FNextAttempt;
    QStringList FFailures;
    std::atomic<odbc::StopReason> FReason{odbc::StopReason::None};
    std::thread FHelper;
};

// ---------------------------------------------------------------------------------------------

TADORecordset::TADORecordset(std::vector<Result> results) : FResults(std::move(results))
{
    for (std::size_t i = 0; i < FResults.size(); ++i)
        if (FResults[i].Rows) {
            FCurrent = i;
            return;
        }
    FCurrent = 0;
}

TRecordStorePtr TADORecordset::Current() const
{
    return FCurrent < FResults.size() ? FResults[FCurrent].Rows : nullptr;
}

bool TADORecordset::NextRecordset(TRecordStorePtr& rows, int& recordsAffected)
{
    if (FCurrent + 1 >= FResults.size()) {
        FCurrent = FResults.size();
        rows = nullptr;
        recordsAffected = -1;
        return false;
    }
    ++FCurrent;
    rows = FResults[FCurrent].Rows;
    recordsAffected = FResults[FCurrent].RecordsAffected;
    return true;
}

int TADORecordset::RecordsAffected() const
{
    for (const Result& r : FResults)
        if (!r.Rows)
            return r.RecordsAffected;
    return -1;
}

// ---------------------------------------------------------------------------------------------

namespace {

QString InfoText(SQLHDBC dbc, SQLUSMALLINT what)
{
    char buf[512] = {};
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, what, buf, sizeof buf, &len)))
        return {};
    return QString::fromUtf8(buf, qstrnlen(buf, sizeof buf));
}

QString Normalize(const QString& dbms, const QString& driver)
{
    const QString u = dbms.toUpper();
    if (u.contains(QLatin1String("SQL SERVER")))
        return QStringLiteral("MSSQL");
    if (u.contains(QLatin1String("MYSQL")) || u.contains(QLatin1String("MARIADB")))
        return QStringLiteral("MYSQL");
    if (u.contains(QLatin1String("SQLITE")))
        return QStringLiteral("SQLITE");
    if (u.contains(QLatin1String("POSTGRES")))
        return QStringLiteral("POSTGRESQL");
    if (u.contains(QLatin1String("MDB")) || driver.contains(QLatin1String("mdbodbc"), Qt::CaseInsensitive))
        return QStringLiteral("MDBTOOLS");
    return u;
}

// Only these states of the connection class mean the link itself is gone; others come from a
// live server (FreeTDS reports a missing database as 08004). PostgreSQL's 57P01 and 57P02 are
// the server ending the session (pg_terminate_backend, a shutdown), which its driver reports at
// the next call.
bool IsConnectionLost(const EDatabaseError& error)
{
    static const QStringList lost{QStringLiteral("08S01"), QStringLiteral("08003"), QStringLiteral("08007"),
                                  QStringLiteral("57P01"), QStringLiteral("57P02")};
    return lost.contains(error.SQLState(), Qt::CaseInsensitive);
}

// The MariaDB driver's client error for a reply it could not read (CR_MALFORMED_PACKET): the
// protocol is out of step, and the driver crashes at a later call on that connection.
bool IsProtocolBroken(const QString& normalized, const EDatabaseError& error)
{
    constexpr int kMalformedPacket = 2027;
    return normalized == QLatin1String("MYSQL") && error.NativeError() == kMalformedPacket;
}

// True while the thread is blocked in a system call that waits for input (the driver waiting
// for the server's reply); also when the kernel does not tell.
bool WaitsForInput(long thread)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/syscall", thread);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return true;
    if (text[0] < '0' || text[0] > '9')
        return false; // "running", or blocked outside a system call
    switch (std::strtol(text, nullptr, 10)) {
#ifdef SYS_poll
    case SYS_poll:
#endif
#ifdef SYS_select
    case SYS_select:
#endif
#ifdef SYS_epoll_wait
    case SYS_epoll_wait:
#endif
    case SYS_ppoll:
    case SYS_pselect6:
    case SYS_epoll_pwait:
    case SYS_read:
    case SYS_recvfrom:
    case SYS_recvmsg: return true;
    default: return false;
    }
}

// The server's id of a MySQL session, which a second connection names to stop its statement;
// 0 when it cannot be read.
qint64 SessionIdOf(SQLHDBC dbc)
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
        return 0;
    SQLBIGINT id = 0;
    SQLLEN indicator = 0;
    odbc::ArmIndicators(&indicator, 1);
    char sql[] = "select connection_id()";
    if (SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql), SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(stmt)) &&
        !SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_SBIGINT, &id, sizeof id, &indicator)))
        id = 0;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return odbc::ReadIndicator(indicator) == SQL_NULL_DATA ? 0 : static_cast<qint64>(id);
}

// Stops the statement of a MySQL session as the server knows it: KILL QUERY on a connection of
// its own. A session that has ended meanwhile has nothing left to stop.
void KillMySqlQuery(const QString& odbc, const QString& secret, qint64 sessionId)
{
    QList<TADOError> errors;
    odbc::Diagnostics diag(errors, secret);
    // The SQLite driver's connections are watched for the kinds of its values from their start.
    odbc::WatchSqliteConnections();
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, odbc::Environment(), &dbc)))
        throw EDatabaseError(QStringLiteral("The statement could not be cancelled: no connection could be allocated."));
    struct TFree {
        SQLHDBC Dbc;
        bool Connected = false;
        ~TFree()
        {
            if (Connected)
                SQLDisconnect(Dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, Dbc);
        }
    } release{dbc};
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(5)), 0);
    const QByteArray text = odbc.toUtf8();
    SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.constData())),
                                    static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    diag.Collect(SQL_HANDLE_DBC, dbc, rc);
    if (!SQL_SUCCEEDED(rc))
        throw EDatabaseError(QStringLiteral("The statement could not be cancelled: ") + diag.FirstError());
    release.Connected = true;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
        throw EDatabaseError(QStringLiteral("The statement could not be cancelled: no statement could be allocated."));
    QByteArray kill = "KILL QUERY " + QByteArray::number(sessionId);
    rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(kill.data()), static_cast<SQLINTEGER>(kill.size()));
    diag.Collect(SQL_HANDLE_STMT, stmt, rc);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (!SQL_SUCCEEDED(rc)) {
        // The server's "Unknown thread id" (ER_NO_SUCH_THREAD): the session ended meanwhile.
        constexpr int kNoSuchThread = 1094;
        const TADOError* first = diag.FirstErrorRecord();
        if (!first || first->NativeError != kNoSuchThread)
            throw EDatabaseError(QStringLiteral("The statement could not be cancelled: ") + diag.FirstError(),
                                 first ? first->SQLState : QString(), first ? first->NativeError : 0);
    }
}

} // namespace

// The parts of the connection's implementation that need the helpers of this file.
std::function<bool()> TADOConnection::Impl::Interrupt(SQLHSTMT stmt) const
{
    if (Normalized == QLatin1String("MYSQL") && SessionId > 0)
        return [odbc = Odbc, secret = Secret, id = SessionId] {
            KillMySqlQuery(odbc, secret, id);
            return true;
        };
    const bool whileWaiting = DriverName.contains(QLatin1String("tdsodbc"), Qt::CaseInsensitive);
    const long runner = ::syscall(SYS_gettid);
    return [stmt, whileWaiting, runner] {
        if (whileWaiting && !WaitsForInput(runner))
            return false;
        if (!SQL_SUCCEEDED(SQLCancel(stmt)))
            throw EDatabaseError(QStringLiteral("The ODBC driver could not cancel the statement."));
        return true;
    };
}

SQLRETURN TADOConnection::Impl::ExecDirect(SQLHSTMT stmt, const QString& text) const
{
    if (Wide) {
        // As UTF-16 to the wide call: the driver manager's own conversion of narrow text
        // garbles the whole statement once it holds a character beyond U+FFFF.
        std::vector<SQLWCHAR> wide(text.utf16(), text.utf16() + text.size());
        wide.push_back(0);
        return SQLExecDirectW(stmt, wide.data(), static_cast<SQLINTEGER>(text.size()));
    }
    const QByteArray utf8 = text.toUtf8();
    return SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(utf8.constData())),
                         static_cast<SQLINTEGER>(utf8.size()));
}

bool TADOConnection::Impl::CheckAlive(const EDatabaseError& error) noexcept
{
    if (Dbc == SQL_NULL_HDBC)
        return false;
    bool dead = IsConnectionLost(error);
    if (!dead && IsProtocolBroken(Normalized, error)) {
        dead = true;
        if (LostCause.isEmpty())
            LostCause = error.Message();
    }
    if (!dead) {
        SQLUINTEGER state = SQL_CD_FALSE;
        if (SQLGetConnectAttr(Dbc, SQL_ATTR_CONNECTION_DEAD, &state, 0, nullptr) == SQL_SUCCESS)
            dead = state == SQL_CD_TRUE;
    }
    if (!dead)
        return false;
    // FreeTDS keeps the database of the last change it was told of, link or no link. A
    // connection lost again before it was back keeps the database it should be in.
    if (LostIn.isEmpty())
        LostIn = Catalog();
    Drop();
    return true;
}

QString TADOConnection::Impl::Catalog() const
{
    if (Dbc == SQL_NULL_HDBC)
        return {};
    SQLINTEGER len = 0;
    if (Wide) {
        SQLWCHAR buf[1024] = {};
        if (!SQL_SUCCEEDED(SQLGetConnectAttrW(Dbc, SQL_ATTR_CURRENT_CATALOG, buf, sizeof buf - sizeof(SQLWCHAR), &len)))
            return {};
        return odbc::WideText(buf, std::size(buf));
    }
    char buf[1024] = {};
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(Dbc, SQL_ATTR_CURRENT_CATALOG, buf, sizeof buf - 1, &len)))
        return {};
    return QString::fromUtf8(buf, qstrnlen(buf, sizeof buf));
}

odbc::TFetchOptions TADOConnection::Impl::FetchOptions() const
{
    odbc::TFetchOptions options;
    options.UnreliableSizes = Normalized == QLatin1String("SQLITE");
    options.LooseTypes = options.UnreliableSizes;
    options.DatesAsText = Normalized == QLatin1String("MYSQL");
    // MDB Tools has no block fetch; FreeTDS's block fetch swallows the row count that follows
    // a result set in the same batch.
    const bool mdb = Normalized == QLatin1String("MDBTOOLS");
    options.SingleRow = mdb || DriverName.contains(QLatin1String("tdsodbc"), Qt::CaseInsensitive);
    options.NoBigInt = mdb;
    options.BindLongColumns = BindLongColumns;
    options.Wide = Wide;
    return options;
}

TADOConnection::TADOConnection(QObject* owner) : QObject(owner), d(std::make_unique<Impl>()) {}

TADOConnection::~TADOConnection()
{
    std::lock_guard lock(d->Lock);
    d->CloseNow();
}

QString TADOConnection::ConnectionString() const
{
    return d->ConnectionString;
}

void TADOConnection::SetConnectionString(const QString& value)
{
    if (value == d->ConnectionString)
        return;
    Close();
    d->ConnectionString = value;
}

bool TADOConnection::Connected() const
{
    return d->Dbc != SQL_NULL_HDBC;
}

QString TADOConnection::Provider() const
{
    try {
        return odbc::ParseConnectionString(d->ConnectionString).Value(QStringLiteral("provider"));
    } catch (const EDatabaseError&) {
        return {};
    }
}

const QList<TADOError>& TADOConnection::Errors() const
{
    return d->Errors;
}

void TADOConnection::Open()
{
    const auto lock = d->Take();
    if (Connected())
        return;
    OpenHandle();
    try {
        ReturnToLostDatabase();
    } catch (const EConnectionLost& e) {
        throw EConnectionLost(QStringLiteral("The connection to the server was lost. ") + e.Message(), e.Reopened(),
                              e.Message());
    }
}

void TADOConnection::OpenHandle()
{
    d->Errors.clear();
    d->LostCause.clear();
    const odbc::TTranslation t = odbc::Translate(d->ConnectionString);
    d->Secret = t.Password;
    int loginTimeout = FConnectionTimeout;
    if (t.ConnectTimeout >= 0)
        loginTimeout = t.ConnectTimeout;

    // The SQLite driver's connections are watched for the kinds of its values from their start.
    odbc::WatchSqliteConnections();
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, odbc::Environment(), &dbc)))
        throw EDatabaseError(QStringLiteral("The ODBC driver manager could not allocate a connection."));
    if (loginTimeout > 0)
        SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeout)),
                          0);
    SQLRETURN rc;
    if (t.Wide) {
        // SQLWCHAR is UTF-16 on unixODBC, as QString is; wchar_t (4 bytes) is not.
        static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");
        std::vector<SQLWCHAR> text(t.Odbc.utf16(), t.Odbc.utf16() + t.Odbc.size());
        text.push_back(0);
        rc = SQLDriverConnectW(dbc, nullptr, text.data(), static_cast<SQLSMALLINT>(t.Odbc.size()), nullptr, 0, nullptr,
                               SQL_DRIVER_NOPROMPT);
    } else {
        const QByteArray text = t.Odbc.toUtf8();
        rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.constData())),
                              static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    }
    odbc::Diagnostics diag(d->Errors, d->Secret, t.Wide);
    diag.Collect(SQL_HANDLE_DBC, dbc, rc);
    if (!SQL_SUCCEEDED(rc)) {
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        QString message = diag.FirstError();
        for (const TADOError& e : d->Errors)
            if (e.SQLState == QLatin1String("IM002") || e.SQLState == QLatin1String("IM003")) {
                message += QStringLiteral(" (%1)").arg(t.Target);
                break;
            }
        const TADOError* first = diag.FirstErrorRecord();
        throw EDatabaseError(
            message.isEmpty() ? QStringLiteral("The connection could not be opened (%1).").arg(t.Target) : message,
            first ? first->SQLState : QString(), first ? first->NativeError : 0);
    }
    d->Dbc = dbc;
    d->DbmsName = InfoText(dbc, SQL_DBMS_NAME);
    d->DbmsVersion = InfoText(dbc, SQL_DBMS_VER);
    d->DriverName = InfoText(dbc, SQL_DRIVER_NAME);
    if (d->DriverName.isEmpty()) // MDB Tools does not answer it
        d->DriverName = odbc::ParseSegments(t.Odbc, false).Value(QStringLiteral("driver"));
    d->QuoteChar = InfoText(dbc, SQL_IDENTIFIER_QUOTE_CHAR).trimmed();
    d->PatternEscape = InfoText(dbc, SQL_SEARCH_PATTERN_ESCAPE);
    d->Normalized = Normalize(d->DbmsName, d->DriverName);
    d->Odbc = t.Odbc;
    d->SessionId = d->Normalized == QLatin1String("MYSQL") ? SessionIdOf(dbc) : 0;
    d->BindLongColumns = d->Normalized == QLatin1String("MYSQL");
    d->Wide = t.Wide;
    d->InTransaction = false;
}

void TADOConnection::Close()
{
    const auto lock = d->Take();
    d->CloseNow();
    d->LostIn.clear(); // opened again on purpose, it starts where its string says
}

void TADOConnection::ReturnToLostDatabase()
{
    const QString wanted = d->LostIn;
    if (wanted.isEmpty())
        return;
    odbc::Diagnostics diag = d->Diag();
    SQLRETURN rc = SQL_SUCCESS;
    if (wanted != d->Catalog()) {
        // Switched by statement, as a user's "use" is, where the server has one; other drivers
        // are asked to switch themselves. Run directly: a link lost again here must not reopen.
        if (d->Normalized == QLatin1String("MSSQL") || d->Normalized == QLatin1String("MYSQL")) {
            SQLHSTMT stmt = SQL_NULL_HSTMT;
            rc = SQLAllocHandle(SQL_HANDLE_STMT, d->Dbc, &stmt);
            if (SQL_SUCCEEDED(rc)) {
                rc = d->ExecDirect(stmt, QStringLiteral("use ") + QuoteIdentifier(wanted));
                diag.Collect(SQL_HANDLE_STMT, stmt, rc);
                while (SQL_SUCCEEDED(rc) && SQL_SUCCEEDED(SQLMoreResults(stmt))) {
                }
                SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            } else {
                diag.Collect(SQL_HANDLE_DBC, d->Dbc, rc);
            }
        } else {
            QByteArray name = wanted.toUtf8();
            rc = SQLSetConnectAttr(d->Dbc, SQL_ATTR_CURRENT_CATALOG, name.data(), static_cast<SQLINTEGER>(name.size()));
            diag.Collect(SQL_HANDLE_DBC, d->Dbc, rc);
        }
    }
    if (SQL_SUCCEEDED(rc)) {
        d->LostIn.clear();
        return;
    }
    const EDatabaseError error = diag.Error();
    if (d->CheckAlive(error))
        throw EConnectionLost(QStringLiteral("It could not be opened again: ") + error.Message(), false);
    // The server is there but refuses the database (dropped meanwhile): the session stays where
    // it is, and says so once.
    d->LostIn.clear();
    throw EConnectionLost(QStringLiteral("It has been opened again, but not in the database \"%1\" (%2); it is in the "
                                         "database \"%3\".")
                              .arg(wanted, error.Message(), d->Catalog()),
                          true);
}

void TADOConnection::SetSessionSetUp(const QStringList& statements)
{
    const auto lock = d->Take();
    d->SetUp = statements;
}

QString TADOConnection::RunSessionSetUp()
{
    if (d->SetUp.isEmpty())
        return {};
    odbc::Diagnostics diag = d->Diag();
    for (const QString& statement : d->SetUp) {
        // Run directly, as the return to the database is: a link lost again here must not reopen.
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, d->Dbc, &stmt);
        if (SQL_SUCCEEDED(rc)) {
            rc = d->ExecDirect(stmt, statement);
            diag.Collect(SQL_HANDLE_STMT, stmt, rc);
            while (SQL_SUCCEEDED(rc) && SQL_SUCCEEDED(SQLMoreResults(stmt))) {
            }
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        } else {
            diag.Collect(SQL_HANDLE_DBC, d->Dbc, rc);
        }
        if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
            continue;
        const EDatabaseError error = diag.Error();
        if (d->CheckAlive(error))
            throw EConnectionLost(QStringLiteral("It could not be opened again: ") + error.Message(), false);
        return QStringLiteral(" Its set-up statement \"%1\" failed: %2").arg(statement, error.Message());
    }
    return QStringLiteral(" Its set-up statements have been run again.");
}

void TADOConnection::ReopenAfterLoss()
{
    // Said first when the link was given up for a reply that could not be read.
    const QString cause = std::exchange(d->LostCause, QString());
    QString outcome;
    bool reopened = false;
    try {
        OpenHandle();
        reopened = true;
    } catch (const Exception& e) {
        outcome = QStringLiteral("It could not be opened again: ") + e.Message();
    }
    if (reopened) {
        QString replayed;
        try {
            replayed = RunSessionSetUp();
            ReturnToLostDatabase();
            const QString now = d->Catalog();
            outcome = now.isEmpty() ? QStringLiteral("It has been opened again.")
                                    : QStringLiteral("It has been opened again, in the database \"%1\".").arg(now);
        } catch (const EConnectionLost& e) {
            outcome = e.Message();
            reopened = e.Reopened();
        }
        outcome += replayed;
    }
    if (!cause.isEmpty())
        outcome = EConnectionLost::GivenUp(cause) + outcome;
    throw EConnectionLost(QStringLiteral("The connection to the server was lost, so the statement may not have run. ") +
                              outcome,
                          reopened, outcome);
}

QString TADOConnection::DbmsName() const
{
    return d->DbmsName;
}

QString TADOConnection::DbmsVersion() const
{
    return d->DbmsVersion;
}

QString TADOConnection::DriverName() const
{
    return d->DriverName;
}

QString TADOConnection::SearchPatternEscape() const
{
    return d->PatternEscape;
}

QString TADOConnection::NormalizedDbmsName() const
{
    return d->Normalized;
}

QString TADOConnection::CurrentDatabase() const
{
    const auto lock = d->Take();
    return d->Catalog();
}

QChar TADOConnection::IdentifierQuote() const
{
    if (d->Normalized == QLatin1String("MSSQL") || d->Normalized == QLatin1String("MDBTOOLS"))
        return QLatin1Char('[');
    if (d->Normalized == QLatin1String("MYSQL"))
        return QLatin1Char('`');
    // A driver that names no quote character still gets the standard's rather than a bare name.
    return d->QuoteChar.size() == 1 ? d->QuoteChar[0] : QLatin1Char('"');
}

QString TADOConnection::QuoteIdentifier(const QString& name) const
{
    return DelimitIdentifier(name, IdentifierQuote());
}

namespace {

// Frees the statement handle on every path, after the guard has let go of it.
struct TStatement {
    SQLHSTMT Handle = SQL_NULL_HSTMT;
    std::shared_ptr<TADOStatementGuard> Guard;

    ~TStatement()
    {
        if (Guard)
            Guard->End();
        if (Handle != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, Handle);
    }
};

} // namespace

std::shared_ptr<TADORecordset> TADOConnection::Run(const QString& commandText, int timeoutSeconds,
                                                   const std::shared_ptr<TADOStatementGuard>& guard)
{
    return RunStatement(commandText, timeoutSeconds, guard, {});
}

std::shared_ptr<TADORecordset> TADOConnection::RunStatement(const QString& commandText, int timeoutSeconds,
                                                            const std::shared_ptr<TADOStatementGuard>& guard,
                                                            const std::function<short(void* stmt)>& bind)
{
    const auto lock = d->Take();
    if (!Connected())
        Open();
    d->Errors.clear();
    odbc::Diagnostics diag = d->Diag();

    std::vector<TADORecordset::Result> results;
    try {
        TStatement stmt;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, d->Dbc, &stmt.Handle))) {
            diag.Collect(SQL_HANDLE_DBC, d->Dbc, SQL_ERROR);
            diag.Raise(QStringLiteral("The statement could not be allocated."));
        }
        if (timeoutSeconds > 0)
            SQLSetStmtAttr(stmt.Handle, SQL_ATTR_QUERY_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)), 0);
        if (bind) {
            const SQLRETURN rc = bind(stmt.Handle);
            diag.Collect(SQL_HANDLE_STMT, stmt.Handle, rc);
            if (!SQL_SUCCEEDED(rc))
                diag.Raise();
        }
        stmt.Guard = guard ? guard : std::make_shared<TADOStatementGuard>();
        stmt.Guard->Begin(d->Interrupt(stmt.Handle), timeoutSeconds);

        odbc::TFetchOptions options = d->FetchOptions();
        options.Stop = stmt.Guard->ReasonFlag();
        // SQLite's own kind of each value, as the statement runs (the driver may step every row
        // right away) and its rows are fetched.
        std::optional<odbc::TSqliteValueKinds> sqliteKinds;
        if (options.LooseTypes)
            options.SqliteKinds = &sqliteKinds.emplace();

        // A statement cancelled before it began never reaches the server.
        if (stmt.Guard->EnterServerCall() != odbc::StopReason::None) {
            stmt.Guard->LeaveServerCall();
            odbc::CheckStop(options);
        }
        SQLRETURN rc = d->ExecDirect(stmt.Handle, commandText);
        stmt.Guard->LeaveServerCall();
        diag.Collect(SQL_HANDLE_STMT, stmt.Handle, rc);
        // A statement the server completed stands, even when a cancel came too late to stop it;
        // its rows are still read only while nobody asked to stop.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            odbc::CheckStop(options);
            diag.Raise();
        }
        if (rc != SQL_NO_DATA) {
            for (;;) {
                SQLSMALLINT columns = 0;
                rc = SQLNumResultCols(stmt.Handle, &columns);
                diag.Collect(SQL_HANDLE_STMT, stmt.Handle, rc);
                // FreeTDS's cancel, landing just after a call returned, closes the statement, and
                // the next call fails with a sequence error: the stop, not a fault, ended it.
                if (!SQL_SUCCEEDED(rc)) {
                    odbc::CheckStop(options);
                    diag.Raise();
                }
                TADORecordset::Result r;
                if (columns > 0)
                    r.Rows = odbc::FetchAll(stmt.Handle, columns, options, diag);
                SQLLEN count = -1;
                if (!SQL_SUCCEEDED(SQLRowCount(stmt.Handle, &count)))
                    count = -1;
                r.RecordsAffected = static_cast<int>(count);
                results.push_back(std::move(r));
                // The next result may be a later statement of the batch, still running.
                stmt.Guard->EnterServerCall();
                rc = SQLMoreResults(stmt.Handle);
                stmt.Guard->LeaveServerCall();
                if (rc == SQL_ERROR && d->Normalized == QLatin1String("MDBTOOLS"))
                    break; // it has no SQLMoreResults: one result per statement
                diag.Collect(SQL_HANDLE_STMT, stmt.Handle, rc);
                if (rc == SQL_NO_DATA)
                    break;
                // A stop before the batch's end: it did not complete.
                odbc::CheckStop(options);
                if (!SQL_SUCCEEDED(rc))
                    diag.Raise();
            }
        } else {
            results.push_back({nullptr, 0});
        }
        for (const QString& failure : stmt.Guard->TakeFailures())
            diag.Warn(failure, "01000");
    } catch (const EDatabaseError& e) {
        if (d->CheckAlive(e))
            ReopenAfterLoss();
        throw;
    }
    // The driver kept a copy of its own of the rows until the statement was freed just now.
    std::size_t fetched = 0;
    for (const TADORecordset::Result& r : results)
        fetched += r.Rows ? r.Rows->MemoryUsed() : 0;
    recordblocks::ReturnFreeHeapAfter(fetched);
    return std::make_shared<TADORecordset>(std::move(results));
}

int TADOConnection::Execute(const QString& commandText)
{
    return Run(commandText, FCommandTimeout, nullptr)->RecordsAffected();
}

TRecordStorePtr TADOConnection::RunCatalog(const std::function<short(void* stmt)>& call)
{
    const auto lock = d->Take();
    if (!Connected())
        Open();
    d->Errors.clear();
    odbc::Diagnostics diag = d->Diag();
    try {
        TStatement stmt;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, d->Dbc, &stmt.Handle))) {
            diag.Collect(SQL_HANDLE_DBC, d->Dbc, SQL_ERROR);
            diag.Raise(QStringLiteral("The statement could not be allocated."));
        }
        const SQLRETURN rc = call(stmt.Handle);
        diag.Collect(SQL_HANDLE_STMT, stmt.Handle, rc);
        if (!SQL_SUCCEEDED(rc))
            diag.Raise();
        odbc::TFetchOptions options = d->FetchOptions();
        options.UnreliableSizes = true; // catalogue columns are short, but not every driver says so
        options.BindLongColumns = false;
        options.LooseTypes = false; // the driver's own rowsets are typed as it says
        SQLSMALLINT columns = 0;
        if (!SQL_SUCCEEDED(SQLNumResultCols(stmt.Handle, &columns)) || columns <= 0)
            return nullptr;
        return odbc::FetchAll(stmt.Handle, columns, options, diag);
    } catch (const EDatabaseError& e) {
        if (d->CheckAlive(e))
            ReopenAfterLoss();
        throw;
    }
}

void TADOConnection::GetTableNames(QStringList& list, bool systemTables)
{
    list.clear();
    QByteArray types =
        systemTables ? QByteArrayLiteral("'TABLE','VIEW','SYSTEM TABLE'") : QByteArrayLiteral("'TABLE','VIEW'");
    // MariaDB's driver takes no catalogue for every database on the server: the list is the
    // current database's, as on the other sources.
    QByteArray catalog;
    if (d->Normalized == QLatin1String("MYSQL"))
        catalog = CurrentDatabase().toUtf8();
    const TRecordStorePtr rows = RunCatalog([&](void* stmt) {
        return SQLTables(stmt, catalog.isEmpty() ? nullptr : reinterpret_cast<SQLCHAR*>(catalog.data()),
                         catalog.isEmpty() ? 0 : SQL_NTS, nullptr, 0, nullptr, 0,
                         reinterpret_cast<SQLCHAR*>(types.data()), SQL_NTS);
    });
    if (!rows || rows->ColumnCount() < 4)
        return;
    for (qsizetype r = 0; r < rows->RowCount(); ++r) {
        const QString type = rows->TextAt(r, 3).toUpper();
        const bool wanted = type == QLatin1String("TABLE") || type == QLatin1String("VIEW") ||
                            (systemTables && type == QLatin1String("SYSTEM TABLE"));
        if (wanted)
            list << rows->TextAt(r, 2);
    }
}

void TADOConnection::BeginTrans()
{
    const auto lock = d->Take();
    if (!Connected())
        Open();
    d->Errors.clear();
    odbc::Diagnostics diag = d->Diag();
    const SQLRETURN rc =
        SQLSetConnectAttr(d->Dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    diag.Collect(SQL_HANDLE_DBC, d->Dbc, rc);
    if (!SQL_SUCCEEDED(rc))
        diag.Raise(QStringLiteral("This connection does not support transactions."));
    d->InTransaction = true;
}

namespace {
void EndTransaction(SQLHDBC dbc, SQLSMALLINT how, odbc::Diagnostics& diag)
{
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc, how);
    diag.Collect(SQL_HANDLE_DBC, dbc, rc);
    const SQLRETURN back =
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    diag.Collect(SQL_HANDLE_DBC, dbc, back);
    if (!SQL_SUCCEEDED(rc))
        diag.Raise();
}
} // namespace

void TADOConnection::CommitTrans()
{
    FinishTransaction(true);
}

void TADOConnection::RollbackTrans()
{
    FinishTransaction(false);
}

void TADOConnection::FinishTransaction(bool commit)
{
    const auto lock = d->Take();
    if (!Connected() || !d->InTransaction)
        throw EDatabaseError(QStringLiteral("No transaction is active."));
    d->Errors.clear();
    odbc::Diagnostics diag = d->Diag();
    d->InTransaction = false;
    try {
        EndTransaction(d->Dbc, commit ? SQL_COMMIT : SQL_ROLLBACK, diag);
    } catch (const EDatabaseError& e) {
        d->CheckAlive(e);
        throw;
    }
}

bool TADOConnection::InTransaction() const
{
    return d->InTransaction;
}

// ---------------------------------------------------------------------------------------------

namespace {
// "ADOQuery" for a TADOQuery without a name, so messages always start with a component name.
QString ComponentName(const QObject* o)
{
    if (!o->objectName().isEmpty())
        return o->objectName();
    QString name = QString::fromLatin1(o->metaObject()->className());
    if (name.startsWith(QLatin1Char('T')))
        name.remove(0, 1);
    return name;
}
} // namespace

std::shared_ptr<TADOStatementGuard> TCustomADODataSet::NewStatementGuard()
{
    return std::make_shared<TADOStatementGuard>();
}

void TCustomADODataSet::SetConnection(TADOConnection* connection)
{
    if (connection == FConnection)
        return;
    Close();
    FConnection = connection;
}

void TCustomADODataSet::CancelOperation()
{
    FGuard->Cancel(odbc::StopReason::Cancelled);
}

void TCustomADODataSet::ExpectCancel()
{
    FGuard->Expect();
}

void TCustomADODataSet::ForgetCancel()
{
    FGuard->Forget();
}

void TCustomADODataSet::DoClose()
{
    FRecordset.reset();
}

TADOConnection* TCustomADODataSet::CheckConnection() const
{
    if (!FConnection)
        throw EDatabaseError(QStringLiteral("%1: Missing Connection or ConnectionString").arg(ComponentName(this)));
    return FConnection;
}

std::shared_ptr<TADORecordset> TCustomADODataSet::RunText(const QString& text)
{
    TADOConnection* connection = CheckConnection();
    FRecordset.reset();
    FRecordset = connection->Run(text, FCommandTimeout, FGuard);
    return FRecordset;
}

TRecordStorePtr TCustomADODataSet::OpenText(const QString& text)
{
    const std::shared_ptr<TADORecordset> rs = RunText(text);
    TRecordStorePtr rows = rs->Current();
    if (!rows)
        throw ENoResultSet(QStringLiteral("%1: CommandText does not return a result set").arg(ComponentName(this)));
    return rows;
}

TADOQuery::TADOQuery(QObject* owner) : TCustomADODataSet(owner) {}

TRecordStorePtr TADOQuery::DoOpen()
{
    FRowsAffected = -1;
    TRecordStorePtr rows = OpenText(SQLText());
    FRowsAffected = FRecordset->RecordsAffected();
    return rows;
}

int TADOQuery::ExecSQL()
{
    FRowsAffected = -1;
    FRowsAffected = RunText(SQLText())->RecordsAffected();
    return FRowsAffected;
}

TADODataSet::TADODataSet(QObject* owner) : TCustomADODataSet(owner) {}

void TADODataSet::SetRecordset(std::shared_ptr<TADORecordset> recordset)
{
    Close();
    FRecordset = std::move(recordset);
    if (FRecordset && FRecordset->Current())
        AssignStore(FRecordset->Current());
}

TRecordStorePtr TADODataSet::DoOpen()
{
    if (FCommandText.trimmed().isEmpty()) {
        if (FRecordset && FRecordset->Current())
            return FRecordset->Current();
        throw EDatabaseError(QStringLiteral("%1: CommandText not set").arg(ComponentName(this)));
    }
    return OpenText(FCommandText);
}

TADOTable::TADOTable(QObject* owner) : TCustomADODataSet(owner) {}

TRecordStorePtr TADOTable::DoOpen()
{
    TADOConnection* connection = CheckConnection();
    if (FTableName.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("%1: Missing TableName").arg(ComponentName(this)));
    connection->Open();
    // The whole name is one identifier: the catalogue gives names without owners, and a name
    // that looks quoted or holds a "." is still just a name.
    const QString quoted = connection->QuoteIdentifier(FTableName);
    return OpenText(QStringLiteral("select * from ") + quoted);
}

// ---------------------------------------------------------------------------------------------

TADOCommand::TADOCommand(QObject* owner) : QObject(owner), FGuard(std::make_shared<TADOStatementGuard>()) {}

TADOCommand::~TADOCommand() = default;

int TADOCommand::Execute()
{
    if (!FConnection)
        throw EDatabaseError(QStringLiteral("%1: Missing Connection or ConnectionString").arg(ComponentName(this)));
    return FConnection->Run(FCommandText, FCommandTimeout, FGuard)->RecordsAffected();
}

void TADOCommand::Cancel()
{
    FGuard->Cancel(odbc::StopReason::Cancelled);
}

// ---------------------------------------------------------------------------------------------

QString TranslateConnectionString(const QString& oleDb)
{
    return odbc::Translate(oleDb).Odbc;
}

QString ConnectionStringValue(const QString& connectionString, const QString& key)
{
    return odbc::ParseConnectionString(connectionString).Value(key.toLower());
}

QString SqlServerAddressOf(const QString& connectionString)
{
    try {
        return odbc::SqlServerAddress(connectionString);
    } catch (const EDatabaseError&) {
        return {};
    }
}

QString MaskConnectionString(const QString& connectionString)
{
    try {
        return odbc::ParseConnectionString(connectionString).Masked();
    } catch (const EDatabaseError&) {
        return QStringLiteral("***");
    }
}
