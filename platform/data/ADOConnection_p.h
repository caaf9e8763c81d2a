// The ODBC side of TADOConnection, shared by the sources that run statements on it. Internal to
// platform/data: only source files include this header (and with it sql.h).
#pragma once

#include "platform/data/ADODB.h"
#include "platform/data/OdbcFetch.h"

#include <sql.h>

#include <functional>
#include <mutex>

struct TADOConnection::Impl {
    std::recursive_mutex Lock; // one operation at a time on the handle
    SQLHDBC Dbc = SQL_NULL_HDBC;
    QString ConnectionString;
    QString Secret;       // the password, scrubbed from every message
    QString Odbc;         // the translated string, for the second connection that stops a MySQL statement
    qint64 SessionId = 0; // the MySQL server's connection id
    QList<TADOError> Errors;
    QString DbmsName, DbmsVersion, DriverName, Normalized, QuoteChar, PatternEscape;
    bool InTransaction = false;
    bool BindLongColumns = false;
    bool Wide = false; // connected through the wide call: text goes to and comes from it in UTF-16
    // The database a session whose link went was in: the next Open goes back there rather than
    // to the login's own, where the lists of the window would not be.
    QString LostIn;
    // What the program ran on the session when it opened it, run again on a reopened one.
    QStringList SetUp;

    odbc::Diagnostics Diag() { return odbc::Diagnostics(Errors, Secret, Wide); }

    // The lock for one operation: a statement running in another thread makes the call fail
    // at once instead of waiting for it unseen.
    std::unique_lock<std::recursive_mutex> Take()
    {
        std::unique_lock lock(Lock, std::try_to_lock);
        if (!lock.owns_lock())
            throw EDatabaseError(QStringLiteral("The connection is busy with a running statement."));
        return lock;
    }

    void Drop() noexcept
    {
        if (Dbc == SQL_NULL_HDBC)
            return;
        SQLDisconnect(Dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, Dbc);
        Dbc = SQL_NULL_HDBC;
        InTransaction = false;
        SessionId = 0;
    }

    void CloseNow() noexcept
    {
        if (Dbc != SQL_NULL_HDBC && InTransaction)
            SQLEndTran(SQL_HANDLE_DBC, Dbc, SQL_ROLLBACK);
        Drop();
    }

    // How a waiting call of this statement is stopped from another thread. The MariaDB driver's
    // SQLCancel frees the statement when it finds the connection between two of its calls, which
    // happens at the edges of every execute; its statements are stopped by the server instead,
    // as the driver itself would do while it waits. Made in the thread that runs the statement.
    std::function<bool()> Interrupt(SQLHSTMT stmt) const;

    // After a failure: forget a connection the driver reports as dead, so Open() starts afresh,
    // noting the database it was in; true when it was dead.
    bool CheckAlive(const EDatabaseError& error) noexcept;
    // Why CheckAlive gave up a connection whose link was still there (a reply it could not
    // read); empty for a lost link.
    QString LostCause;
    // Runs the text on the statement, through the wide call on a wide connection.
    SQLRETURN ExecDirect(SQLHSTMT stmt, const QString& text) const;
    // The session's current database as the driver knows it; empty when unknown.
    QString Catalog() const;

    // How the rows of this driver are fetched.
    odbc::TFetchOptions FetchOptions() const;
};
