// The session behind TZMySqlDatabase: one Connector/C handle, the settings it was opened with,
// and the running of statement texts with their result sets. Internal to platform/data.
#pragma once

#include "platform/data/MySqlCharset.h"
#include "platform/data/RecordStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

struct st_mysql;
struct st_mysql_res;

class EDatabaseError;

namespace mysqlimpl {

struct Settings {
    QString Host;
    QString Port = QStringLiteral("3306");
    QString Database = QStringLiteral("mysql");
    QString Login;
    QString Password;
};

// Where a result column comes from, for writing edits back.
struct ColumnSource {
    QString Db;
    QString Table; // the alias in the statement
    QString OrgTable;
    QString OrgName;
};

// What running a statement text gave.
struct RunResult {
    TRecordStorePtr Rows;              // the first result set, when asked for and there was one
    std::vector<ColumnSource> Sources; // of Rows' columns
    qint64 RowsAffected = 0;           // of the last statement (rows read for one with a result set)
    qint64 LastInsertId = 0;           // of the last statement that generated one
    QByteArray Info;                   // mysql_info of the last statement ("Rows matched: 1 ...")
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Settings Wanted() const;
    // Host, port, login or password changed: reconnect at the next use; database alone: select it.
    void Change(const Settings& s);
    bool LoginPrompt = false;

    void Connect();
    void Disconnect();
    bool Connected() const { return FHandle != nullptr; }
    QString ServerVersion() const { return FServerVersion; }
    unsigned long ThreadId() const { return FThreadId.load(); }
    void KillQuery();

    // Session autocommit, applied now when connected and at every connect.
    void SetAutoCommit(bool on);
    // What the program ran on the session when it opened it, run again, in order, on the session
    // opened after a lost link.
    void SetSessionSetUp(const QStringList& statements) { FSetUp = statements; }

    // The handle for a statement: connects, reconnects or selects the database as pending.
    st_mysql* Use();
    // Runs a statement text; the first result set goes into a store when wantRows is set, all
    // others are read and dropped so the connection is free afterwards. A statement that may
    // change the session's character sets has them read again.
    RunResult Run(const QByteArray& sql, bool wantRows);
    // Text literal for the session's character set and escaping mode, of text already in it.
    QByteArray Escape(QByteArrayView text);

    // The character set the session reads statements in, and the one it writes results in.
    const TMySqlCharset& ClientCharset() const { return FClient; }
    const TMySqlCharset& ResultsCharset() const { return FResults; }
    // Text as the session reads it (raw-byte code points as their bytes); raises when its
    // character set cannot hold a character of it, and nothing is sent.
    QByteArray Encode(QStringView text) const;
    // `name` with back-ticks doubled inside, as the session reads it.
    QByteArray Ident(const QString& name) const;

    // Raises the handle's last error. A lost link is opened again at once, in the database the
    // session was in and with its set-up statements, and raises EConnectionLost saying so.
    [[noreturn]] void Fail();
    [[noreturn]] void Raise(const EDatabaseError& error);

private:
    void Close();
    void ReadRest(st_mysql* m) noexcept;
    // Runs the set-up statements on a session just opened; the sentence to add to the message.
    QString RunSessionSetUp();
    // Takes the database the server says the session moved to as the one to be in.
    void FollowSessionDatabase(st_mysql* m);
    // Takes the character sets the server says the statement set; false when it said none.
    bool FollowSessionCharsets(st_mysql* m);
    // Asks the server for the session's character sets.
    void ReadSessionCharsets(st_mysql* m);
    // The handle's last error, its text read in the session's results character set.
    EDatabaseError LastError(st_mysql* m) const;

    mutable std::mutex FMutex; // guards the settings that KillQuery reads from another thread
    Settings FWanted;
    Settings FActive; // those of the open session
    bool FReconnect = false;
    bool FSelectDb = false;
    bool FAutoCommit = true;
    QStringList FSetUp;
    st_mysql* FHandle = nullptr;
    std::atomic<unsigned long> FThreadId{0};
    QString FServerVersion;
    TMySqlCharset FClient;
    TMySqlCharset FResults;
};

// Reads a streamed result whole into a store; the caller checks mysql_errno afterwards. Each text
// column is read in the character set the server says it comes in, the names in `names`.
TRecordStorePtr Fetch(st_mysql_res* res, std::vector<ColumnSource>* sources, const TMySqlCharset& names);

} // namespace mysqlimpl
