// MySQL and MariaDB connection, transaction and query components over MariaDB Connector/C.
// Results are fetched whole into the data set's column store; live results write edits back
// through generated UPDATE/INSERT/DELETE statements on the one base table they come from.
#pragma once

#include "platform/data/DB.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class TZMySqlQuery;
class TZMySqlTransact;

namespace mysqlimpl {
class Connection;
}

class TZMySqlDatabase : public QObject {
    Q_OBJECT

public:
    explicit TZMySqlDatabase(QObject* owner = nullptr);
    ~TZMySqlDatabase() override;

    QString HostName() const;
    void SetHostName(const QString& host);
    QString Port() const; // text, "3306" by default
    void SetPort(const QString& port);
    QString Database() const; // "mysql" by default
    void SetDatabase(const QString& database);
    QString Login() const;
    void SetLogin(const QString& login);
    QString Password() const;
    void SetPassword(const QString& password);
    // Kept for the settings; the component never asks for a login itself.
    bool LoginPrompt() const;
    void SetLoginPrompt(bool prompt);

    // Raises EDatabaseError with the server's message when the connection fails.
    void Connect();
    void Disconnect();
    // False once the component has noticed that the server closed the connection and could not
    // open it again. A statement that finds the link gone opens it again at once, in the
    // session's database, and raises EConnectionLost saying so: it never runs on the new session.
    bool Connected() const;
    void SetConnected(bool connected);
    // The server's version text, e.g. "10.11.6-MariaDB-0+deb12u1"; empty when not connected.
    QString ServerVersion() const;
    // Stops the statement running on this connection from another thread: KILL QUERY <id> on a
    // second connection. Does nothing when not connected.
    void KillQuery();

    // The server's id of this session (CONNECTION_ID()); 0 when not connected.
    unsigned long ConnectionId() const;
    // The statements the program ran on the session when it opened it (a saved connection's own
    // command): a session opened again after a lost link runs them again, in order.
    void SetSessionSetUp(const QStringList& statements);

    // Internal: the connection the queries and the transaction run on.
    mysqlimpl::Connection& Impl() const { return *d; }

private:
    std::unique_ptr<mysqlimpl::Connection> d;
};

class TZMySqlTransact : public QObject {
    Q_OBJECT

public:
    explicit TZMySqlTransact(QObject* owner = nullptr);
    ~TZMySqlTransact() override;

    TZMySqlDatabase* Database() const;
    void SetDatabase(TZMySqlDatabase* database);
    // On by default; switching it while connected sets the session's autocommit at once.
    bool AutoCommit() const;
    void SetAutoCommit(bool autoCommit);
    bool TransactSafe() const;
    void SetTransactSafe(bool safe);

    // The wait cursor while a statement of its own runs (off by default).
    bool ShowBusyCursor() const { return FShowBusyCursor; }
    void SetShowBusyCursor(bool show) { FShowBusyCursor = show; }

    void StartTransaction();
    void Commit();
    void Rollback();

private:
    TZMySqlDatabase& CheckDatabase() const;

    QPointer<TZMySqlDatabase> FDatabase;
    bool FAutoCommit = true;
    bool FTransactSafe = true;
    bool FShowBusyCursor = false;
};

class TZMySqlQuery : public TDataSet {
    Q_OBJECT

public:
    explicit TZMySqlQuery(QObject* owner = nullptr);
    ~TZMySqlQuery() override;

    TZMySqlDatabase* Database() const;
    void SetDatabase(TZMySqlDatabase* database);
    TZMySqlTransact* Transaction() const;
    void SetTransaction(TZMySqlTransact* transaction);

    QStringList& SQL() { return FSQL; }
    const QStringList& SQL() const { return FSQL; }
    void SetSQL(const QStringList& sql) { FSQL = sql; }
    // The lines joined with "\r\n", as sent to the server.
    QString SQLText() const;

    bool RequestLive() const { return FRequestLive; }
    void SetRequestLive(bool live) { FRequestLive = live; }
    // The wait cursor while the query opens, runs or writes a row back (off by default).
    bool ShowBusyCursor() const { return FShowBusyCursor; }
    void SetShowBusyCursor(bool show) { FShowBusyCursor = show; }

    // Open (inherited): a statement without a result set raises
    // ENoResultSet("<objectName>: Query does not return a result set") after it ran.
    // Runs the statement text (several statements allowed); the rows affected of the last one.
    int ExecSQL();
    int RowsAffected() const { return FRowsAffected; }
    qint64 LastInsertId() const { return FLastInsertId; }

    // RequestLive, and the result comes from one reading of one base table with a primary key,
    // or a unique key without nullable columns, whose columns are all in the result.
    bool CanModify() const override;
    // Why a result asked for live is not ("several tables", "no key"), in the words of the ADO
    // data sets; empty when it is live or was not asked to be.
    QString ReadOnlyReason() const override { return FReadOnlyReason; }

protected:
    TRecordStorePtr DoOpen() override;
    void DoClose() override;
    void ApplyUpdate(TUpdateKind kind, qsizetype row, std::vector<QVariant>& values) override;

private:
    TZMySqlDatabase& CheckDatabase() const;

    struct LiveTable;
    QPointer<TZMySqlDatabase> FDatabase;
    QPointer<TZMySqlTransact> FTransaction;
    QStringList FSQL;
    bool FRequestLive = false;
    bool FShowBusyCursor = false;
    int FRowsAffected = 0;
    qint64 FLastInsertId = 0;
    std::unique_ptr<LiveTable> FLive; // set while open when the result can be written back
    QString FReadOnlyReason;
};
