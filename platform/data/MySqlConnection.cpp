#include "platform/data/MySqlConnection.h"

#include "platform/TextEncoding.h"
#include "platform/data/DB.h"
#include "platform/data/Identifiers.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <cstring>
#include <optional>

namespace mysqlimpl {

namespace {

constexpr unsigned ConnectTimeout = 15;
// A statement may legitimately run for a long time (it can be stopped with KillQuery); only a
// server that stays silent for an hour is taken for gone.
constexpr unsigned ReadTimeout = 3600;
constexpr unsigned WriteTimeout = 60;

void InitLibrary()
{
    // mysql_library_init is not thread-safe; the first connection does it once for all.
    static const bool done = [] { return mysql_library_init(0, nullptr, nullptr) == 0; }();
    (void)done;
}

bool IsConnectionLost(unsigned err)
{
    switch (err) {
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case CR_COMMANDS_OUT_OF_SYNC: // the protocol state is unknown; a new session is the way out
    case CR_MALFORMED_PACKET:     // so it is after a reply the library could not read
    case ER_CONNECTION_KILLED:
    case ER_SERVER_SHUTDOWN:
    case 4031: // MySQL 8: disconnected by the server because of inactivity
        return true;
    default: return false;
    }
}

unsigned PortNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0; // the client library's default
    bool ok = false;
    const uint port = t.toUInt(&ok);
    if (!ok || port > 65535)
        throw EDatabaseError(QStringLiteral("'%1' is not a valid port number").arg(text));
    return port;
}

// The server writes its messages in the session's results character set.
QString ErrorText(MYSQL* m, const TMySqlCharset& charset)
{
    const char* text = mysql_error(m);
    if (text && *text)
        return charset.Decode(QByteArrayView(text));
    return QStringLiteral("MySQL error %1").arg(mysql_errno(m));
}

// The handle's last error with its SQLSTATE and error code; read before the handle goes.
EDatabaseError ErrorOf(MYSQL* m, const TMySqlCharset& charset = TMySqlCharset())
{
    return EDatabaseError(ErrorText(m, charset), QString::fromLatin1(mysql_sqlstate(m)),
                          static_cast<int>(mysql_errno(m)));
}

// Whether a statement may set the session's character sets: SET NAMES, SET CHARACTER SET or
// CHARSET, or an assignment of character_set_client or _results, maybe inside an executable
// comment. Only SET statements are read, and only roughly: a statement taken for one in error
// costs one question to the server.
bool MayChangeCharsets(QByteArrayView sql)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto at = [&](const char* word) {
        const QByteArrayView w(word);
        return i + w.size() <= n && QByteArrayView(sql.data() + i, w.size()).compare(w, Qt::CaseInsensitive) == 0;
    };
    for (;;) {
        while (i < n && (sql[i] == ' ' || sql[i] == '\t' || sql[i] == '\r' || sql[i] == '\n'))
            ++i;
        if (at("--") || at("#")) {
            while (i < n && sql[i] != '\n')
                ++i;
        } else if (at("/*!") || at("/*M!")) {
            i += sql[i + 2] == '!' ? 3 : 4;
            while (i < n && sql[i] >= '0' && sql[i] <= '9')
                ++i;
        } else {
            break;
        }
    }
    if (!at("set"))
        return false;
    const QLatin1StringView text(sql.data(), n);
    for (const char* word : {"names", "character", "charset"})
        if (text.contains(QLatin1StringView(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// Opens a session with our fixed options; raises with the server's message.
MYSQL* OpenHandle(const Settings& s, bool withDatabase)
{
    InitLibrary();
    MYSQL* m = mysql_init(nullptr);
    if (!m)
        throw std::bad_alloc();
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &ConnectTimeout);
    mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &ReadTimeout);
    mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &WriteTimeout);
    // A silent reconnect could run the rest of a script on a fresh session.
    const my_bool off = 0;
    mysql_options(m, MYSQL_OPT_RECONNECT, &off);
    const unsigned int noInfile = 0;
    mysql_options(m, MYSQL_OPT_LOCAL_INFILE, &noInfile);

    const unsigned port = PortNumber(s.Port);
    const QByteArray host = s.Host.trimmed().toUtf8();
    const QByteArray user = s.Login.toUtf8();
    const QByteArray pass = s.Password.toUtf8();
    const QByteArray db = s.Database.toUtf8();
    // One statement per call: a name or value that escaped its quotes could not start a second
    // one. Further results stay on, as CALL returns them.
    if (!mysql_real_connect(m, host.isEmpty() ? nullptr : host.constData(), user.constData(), pass.constData(),
                            withDatabase && !db.isEmpty() ? db.constData() : nullptr, port, nullptr,
                            CLIENT_MULTI_RESULTS)) {
        const EDatabaseError error = ErrorOf(m);
        mysql_close(m);
        throw error;
    }
    return m;
}

} // namespace

Connection::Connection() = default;

Connection::~Connection()
{
    Close();
}

Settings Connection::Wanted() const
{
    std::lock_guard lock(FMutex);
    return FWanted;
}

void Connection::Change(const Settings& s)
{
    std::lock_guard lock(FMutex);
    FWanted = s;
    if (!FHandle)
        return;
    FReconnect = s.Host != FActive.Host || s.Port != FActive.Port || s.Login != FActive.Login ||
                 s.Password != FActive.Password || (s.Database.isEmpty() && !FActive.Database.isEmpty());
    FSelectDb = s.Database != FActive.Database;
}

void Connection::Close()
{
    if (FHandle) {
        mysql_close(FHandle);
        FHandle = nullptr;
    }
    FThreadId = 0;
    FServerVersion.clear();
    FReconnect = FSelectDb = false;
    FClient = FResults = TMySqlCharset();
}

void Connection::Connect()
{
    if (FHandle && !FReconnect && !FSelectDb)
        return;
    if (FHandle && !FReconnect) {
        Use(); // only the database differs
        return;
    }
    Close();
    const Settings s = Wanted();
    MYSQL* m = OpenHandle(s, true);
    if (mysql_autocommit(m, FAutoCommit ? 1 : 0)) {
        const EDatabaseError error = ErrorOf(m);
        mysql_close(m);
        throw error;
    }
    {
        std::lock_guard lock(FMutex);
        FActive = s;
        FHandle = m;
    }
    FServerVersion = QString::fromUtf8(mysql_get_server_info(m));
    FThreadId = mysql_thread_id(m);
    FClient = FResults = TMySqlCharset(QByteArrayView(mysql_character_set_name(m)));
}

void Connection::Disconnect()
{
    std::lock_guard lock(FMutex);
    Close();
}

void Connection::SetAutoCommit(bool on)
{
    FAutoCommit = on;
    if (FHandle && mysql_autocommit(FHandle, on ? 1 : 0))
        Fail();
}

MYSQL* Connection::Use()
{
    if (!FHandle || FReconnect) {
        Connect();
    } else if (FSelectDb) {
        const Settings s = Wanted();
        if (mysql_select_db(FHandle, s.Database.toUtf8().constData()))
            Fail();
        std::lock_guard lock(FMutex);
        FActive.Database = s.Database;
        FSelectDb = false;
    }
    return FHandle;
}

void Connection::FollowSessionDatabase(MYSQL* m)
{
    // A "use" (or a procedure that runs one) moves the session; the server reports it with the
    // statement's answer. The next connect, after the server went away, opens there too.
    const char* data = nullptr;
    size_t length = 0;
    if (mysql_session_track_get_first(m, SESSION_TRACK_SCHEMA, &data, &length) != 0 || !data)
        return;
    const QString database = QString::fromUtf8(data, static_cast<qsizetype>(length));
    std::lock_guard lock(FMutex);
    FActive.Database = database;
    FWanted.Database = database;
    FSelectDb = false;
}

bool Connection::FollowSessionCharsets(MYSQL* m)
{
    // The server names each variable a statement changed, then its value (empty for NULL).
    bool said = false;
    const char* data = nullptr;
    size_t length = 0;
    for (int rc = mysql_session_track_get_first(m, SESSION_TRACK_SYSTEM_VARIABLES, &data, &length); rc == 0;
         rc = mysql_session_track_get_next(m, SESSION_TRACK_SYSTEM_VARIABLES, &data, &length)) {
        const QByteArrayView name(data, static_cast<qsizetype>(length));
        if (mysql_session_track_get_next(m, SESSION_TRACK_SYSTEM_VARIABLES, &data, &length) != 0)
            break;
        const QByteArrayView value(data, static_cast<qsizetype>(length));
        if (name == "character_set_client") {
            FClient = TMySqlCharset(value);
            said = true;
        } else if (name == "character_set_results") {
            FResults = TMySqlCharset(value);
            said = true;
        }
    }
    return said;
}

void Connection::ReadSessionCharsets(MYSQL* m)
{
    static const QByteArray sql = QByteArrayLiteral("select @@character_set_client, @@character_set_results");
    if (mysql_real_query(m, sql.constData(), static_cast<unsigned long>(sql.size())))
        Fail();
    MYSQL_RES* res = mysql_store_result(m);
    if (!res)
        Fail();
    if (MYSQL_ROW row = mysql_fetch_row(res)) {
        FClient = TMySqlCharset(QByteArrayView(row[0] ? row[0] : "utf8mb4"));
        FResults = TMySqlCharset(QByteArrayView(row[1] ? row[1] : ""));
    }
    mysql_free_result(res);
}

EDatabaseError Connection::LastError(MYSQL* m) const
{
    return ErrorOf(m, FResults);
}

QByteArray Connection::Encode(QStringView text) const
{
    QByteArray bytes;
    qsizetype bad = -1;
    if (FClient.Encode(text, bytes, &bad))
        return bytes;
    const qsizetype n = bad + 1 < text.size() && text[bad].isHighSurrogate() ? 2 : 1;
    throw EDatabaseError(QStringLiteral("The session reads its statements in %1, which has no \"%2\" (line %3 of the "
                                        "statement), so the statement was not sent. Set the session's character "
                                        "set to one that holds it, such as utf8mb4 (SET NAMES utf8mb4).")
                             .arg(QString::fromLatin1(FClient.Name()), text.mid(bad, n).toString(),
                                  QString::number(LineOfPosition(text, bad))));
}

QByteArray Connection::Ident(const QString& name) const
{
    return Encode(DelimitIdentifier(name, QLatin1Char('`')));
}

void Connection::Fail()
{
    MYSQL* m = FHandle;
    Raise(m ? LastError(m)
            : EDatabaseError(QStringLiteral("Not connected"), QStringLiteral("HY000"), CR_SERVER_GONE_ERROR));
}

void Connection::Raise(const EDatabaseError& error)
{
    if (!IsConnectionLost(static_cast<unsigned>(error.NativeError())))
        throw error;
    {
        std::lock_guard lock(FMutex);
        Close();
    }
    // Reopened here, once, and said so: the client library's own reconnect would let the next
    // statement run on the fresh session as if nothing had happened.
    QString outcome;
    bool reopened = false;
    try {
        Connect();
        reopened = true;
        outcome = RunSessionSetUp();
    } catch (const EDatabaseError& e) {
        if (reopened && IsConnectionLost(static_cast<unsigned>(e.NativeError()))) {
            std::lock_guard lock(FMutex);
            Close();
            reopened = false;
        }
        outcome = reopened ? QStringLiteral(" Its set-up statement failed: ") + e.Message()
                           : QStringLiteral("It could not be opened again: ") + e.Message();
    }
    if (reopened) {
        const QString database = Wanted().Database;
        outcome =
            (database.isEmpty() ? QStringLiteral("It has been opened again.")
                                : QStringLiteral("It has been opened again, in the database \"%1\".").arg(database)) +
            outcome;
    }
    if (error.NativeError() == CR_MALFORMED_PACKET)
        outcome = EConnectionLost::GivenUp(error.Message()) + outcome;
    throw EConnectionLost(
        QStringLiteral("The connection to the server was lost, so the statement may not have run (%1). ")
                .arg(error.Message()) +
            outcome,
        reopened, outcome);
}

QString Connection::RunSessionSetUp()
{
    if (FSetUp.isEmpty())
        return {};
    for (const QString& statement : FSetUp) {
        const QByteArray sql = Encode(statement);
        if (mysql_real_query(FHandle, sql.constData(), static_cast<unsigned long>(sql.size())))
            throw LastError(FHandle);
        // Rows it may give are read and dropped, so the session is free for the next one.
        bool said = false;
        do {
            if (MYSQL_RES* r = mysql_use_result(FHandle)) {
                while (mysql_fetch_row(r)) {
                }
                mysql_free_result(r);
            } else {
                said = FollowSessionCharsets(FHandle) || said;
            }
        } while (mysql_next_result(FHandle) == 0);
        if (mysql_errno(FHandle))
            throw LastError(FHandle);
        if (!said && MayChangeCharsets(sql))
            ReadSessionCharsets(FHandle);
    }
    // A "use" among them must not move the session away from the database it was in.
    const QByteArray database = Wanted().Database.toUtf8();
    if (!database.isEmpty() && mysql_select_db(FHandle, database.constData()))
        throw LastError(FHandle);
    return QStringLiteral(" Its set-up statements have been run again.");
}

void Connection::KillQuery()
{
    Settings s;
    unsigned long id;
    {
        std::lock_guard lock(FMutex);
        id = FThreadId.load();
        s = FActive;
    }
    if (id == 0)
        return;
    MYSQL* k = OpenHandle(s, false);
    const QByteArray sql = "KILL QUERY " + QByteArray::number(static_cast<qulonglong>(id));
    const bool failed = mysql_real_query(k, sql.constData(), static_cast<unsigned long>(sql.size())) != 0;
    const std::optional<EDatabaseError> error = failed ? std::optional(ErrorOf(k)) : std::nullopt;
    mysql_close(k);
    // The session may have ended meanwhile; there is nothing left to stop then.
    if (error && error->NativeError() != ER_NO_SUCH_THREAD)
        throw *error;
}

QByteArray Connection::Escape(QByteArrayView text)
{
    MYSQL* m = Use();
    QByteArray out(text.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long n =
        mysql_real_escape_string(m, out.data(), text.data(), static_cast<unsigned long>(text.size()));
    out.truncate(static_cast<qsizetype>(n));
    return '\'' + out + '\'';
}

void Connection::ReadRest(MYSQL* m) noexcept
{
    // Leaves the session ready for the next statement whatever happened while reading.
    while (mysql_more_results(m)) {
        if (mysql_next_result(m) != 0)
            break;
        if (MYSQL_RES* r = mysql_use_result(m))
            mysql_free_result(r);
    }
}

RunResult Connection::Run(const QByteArray& sql, bool wantRows)
{
    MYSQL* m = Use();
    RunResult out;
    if (mysql_real_query(m, sql.constData(), static_cast<unsigned long>(sql.size())))
        Fail();
    // The server says what a statement set where it tracks the variables (MariaDB and MySQL do
    // by default); otherwise a statement that may have set them has the server asked.
    bool charsetsSaid = false;
    for (;;) {
        if (mysql_field_count(m) > 0) {
            MYSQL_RES* res = mysql_use_result(m);
            if (!res)
                Fail();
            qint64 n = 0;
            try {
                if (wantRows && !out.Rows) {
                    out.Rows = Fetch(res, &out.Sources, FResults);
                    n = out.Rows->RowCount();
                } else {
                    while (mysql_fetch_row(res))
                        ++n;
                }
            } catch (...) {
                // Not the server's failure (out of memory): keep the session in step.
                mysql_free_result(res);
                ReadRest(m);
                throw;
            }
            // A row stream ends early with the server's error (a killed query, a lost session).
            const std::optional<EDatabaseError> error = mysql_errno(m) ? std::optional(LastError(m)) : std::nullopt;
            mysql_free_result(res);
            if (error)
                Raise(*error);
            out.RowsAffected = n;
            out.Info.clear();
        } else {
            FollowSessionDatabase(m);
            charsetsSaid = FollowSessionCharsets(m) || charsetsSaid;
            out.RowsAffected = static_cast<qint64>(mysql_affected_rows(m));
            if (const my_ulonglong id = mysql_insert_id(m))
                out.LastInsertId = static_cast<qint64>(id);
            const char* info = mysql_info(m);
            out.Info = info ? QByteArray(info) : QByteArray();
        }
        const int next = mysql_next_result(m);
        if (next > 0)
            Fail();
        if (next < 0)
            break;
    }
    if (!charsetsSaid && MayChangeCharsets(sql))
        ReadSessionCharsets(m);
    return out;
}

} // namespace mysqlimpl
