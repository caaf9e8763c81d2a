// The ADO components of the system (connection, query, data set, table, command) over unixODBC.
// OLE DB connection strings are translated to ODBC ones; every result is fetched whole into a
// TRecordStore and the statement handle is released before the call returns, so catalogue calls
// can run while a result is shown (FreeTDS allows one active statement per connection).
// No ODBC header is included here: handles live in the source file.
#pragma once

#include "platform/data/ADOError.h"
#include "platform/data/DB.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The outcome of one execution, everything already fetched: result sets and row counts in the
// order the server sent them.
class TADORecordset {
public:
    struct Result {
        TRecordStorePtr Rows; // null for a statement that returned a row count only
        int RecordsAffected = -1;
    };

    explicit TADORecordset(std::vector<Result> results);

    // The current result set: the first one until NextRecordset moves on; null when none.
    TRecordStorePtr Current() const;
    // Moves to the next result set: its rows (null when it has none: a row count only) and its
    // rows affected; returns false when there are no more.
    bool NextRecordset(TRecordStorePtr& rows, int& recordsAffected);

    // Every result, independent of the cursor.
    const std::vector<Result>& Results() const { return FResults; }
    // The row count of the first statement, -1 when unknown.
    int RecordsAffected() const;

private:
    std::vector<Result> FResults;
    std::size_t FCurrent = 0; // index of Current() in FResults; FResults.size() when none
};

// Shared between the thread that runs a statement and the one that may cancel it.
class TADOStatementGuard;

// The OLE DB connection string translated to the ODBC one; raises EDatabaseError for strings
// that cannot be served here. Values are brace-quoted.
QString TranslateConnectionString(const QString& oleDb);
// The value of one key of an OLE DB or ODBC connection string (keys case-insensitive), empty
// when missing; raises EDatabaseError for a malformed string.
QString ConnectionStringValue(const QString& connectionString, const QString& key);
// The SQL Server address a connection string gives, as an OLE DB "Data Source" value ("host",
// "host,port", "host\instance"); empty when it gives none (an ODBC data source name) or is malformed.
QString SqlServerAddressOf(const QString& connectionString);
// The connection string with its password values replaced by "***", for logs and titles.
QString MaskConnectionString(const QString& connectionString);

class TADODataSet;

// The schema rowsets a connection can give, with the OLE DB column names and type codes.
enum TSchemaInfo : std::uint8_t { siColumns, siIndexes, siPrimaryKeys, siTables };

class TADOConnection : public QObject {
    Q_OBJECT

public:
    explicit TADOConnection(QObject* owner = nullptr);
    ~TADOConnection() override;

    QString ConnectionString() const;
    void SetConnectionString(const QString& value); // the OLE DB form; closes an open connection
    bool LoginPrompt() const { return FLoginPrompt; }
    void SetLoginPrompt(bool value) { FLoginPrompt = value; } // never prompts here
    int ConnectionTimeout() const { return FConnectionTimeout; }
    void SetConnectionTimeout(int seconds) { FConnectionTimeout = seconds; }
    int CommandTimeout() const { return FCommandTimeout; }
    void SetCommandTimeout(int seconds) { FCommandTimeout = seconds; }

    void Open();
    void Close();
    bool Connected() const;
    void SetConnected(bool value) { value ? Open() : Close(); }

    // The Provider value of the connection string as written, or empty.
    QString Provider() const;
    // Messages of the last operation, informational ones included.
    const QList<TADOError>& Errors() const;

    QString DbmsName() const;
    QString DbmsVersion() const;
    QString DriverName() const;
    // The character the driver takes to make "_" and "%" of a catalogue pattern literal; empty
    // when it has none.
    QString SearchPatternEscape() const;
    // "MSSQL", "MYSQL" (also MariaDB), "SQLITE", "MDBTOOLS", "POSTGRESQL", or the DBMS name upper-cased.
    QString NormalizedDbmsName() const;
    QString CurrentDatabase() const; // empty when unknown

    // Tables and views through the driver's catalogue, in the order it gives them.
    void GetTableNames(QStringList& list, bool systemTables = false);
    // Fills the data set with a schema rowset. Restrictions follow the rowset's own order
    // (columns: catalog, schema, table, column; indexes: catalog, schema, index, type, table;
    // primary keys: catalog, schema, table; tables: catalog, schema, table, type); a null or
    // empty value restricts nothing. Access files are read through the file itself, as their
    // driver gives neither indexes nor full column facts.
    void OpenSchema(TSchemaInfo Schema, const QVariantList& Restrictions, TADODataSet* DataSet);
    // Runs a statement and returns its rows affected (-1 when unknown).
    int Execute(const QString& commandText);
    // The statements the program ran on the session when it opened it (a saved connection's own
    // command): a session opened again after a lost link runs them again, in order, before it
    // returns to its database. Cleared by nothing but the next call.
    void SetSessionSetUp(const QStringList& statements);

    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const;

    // How this connection's SQL delimits a name: "[" (SQL Server, Access), "`" (MySQL), else
    // the driver's quote character, the standard's double quote when it names none.
    QChar IdentifierQuote() const;
    // The whole name as one identifier of this connection's SQL ("[t]", "`t`", "\"t\"").
    QString QuoteIdentifier(const QString& name) const;

    // Runs one statement text and fetches every result. Used by the data sets and the command;
    // guard (may be null) lets another thread cancel; timeoutSeconds 0 means none. Every
    // operation of the connection made while another thread runs a statement on it raises
    // "The connection is busy with a running statement." at once.
    std::shared_ptr<TADORecordset> Run(const QString& commandText, int timeoutSeconds,
                                       const std::shared_ptr<TADOStatementGuard>& guard);

private:
    friend class TCustomADODataSet;
    // One value for a "?" marker, typed as the column it is written to or compared with.
    struct TParam {
        QVariant Value;
        const TRecordStore::Column* Column;
    };
    // Runs one statement with its values bound as parameters, in marker order, and fetches
    // every result; for writing rows back.
    std::shared_ptr<TADORecordset> RunWithParams(const QString& commandText, const std::vector<TParam>& params);
    // Run, with bind (may be empty) binding the statement's parameters on its handle (passed as
    // void*) before it runs; bind returns the SQLRETURN of its first failure, else success.
    std::shared_ptr<TADORecordset> RunStatement(const QString& commandText, int timeoutSeconds,
                                                const std::shared_ptr<TADOStatementGuard>& guard,
                                                const std::function<short(void* stmt)>& bind);

    void FinishTransaction(bool commit);
    // Logs in through the driver (Open without the return to a lost session's database).
    void OpenHandle();
    // After a lost link: back into the database the session was in; raises EConnectionLost
    // (its message a sentence to follow "The connection ... was lost.") when that fails.
    void ReturnToLostDatabase();
    // The link of a failing call went: opens the connection again in the session's database and
    // raises EConnectionLost saying so (or why it could not).
    [[noreturn]] void ReopenAfterLoss();
    // Runs the session's set-up statements on a handle just opened; the sentence to add to the
    // message (what ran, or which failed); raises EConnectionLost when the link went again.
    QString RunSessionSetUp();
    // Runs one catalogue function on a fresh statement handle (passed as its void* handle; the
    // call returns the SQLRETURN) and fetches its rows; null when it gives no result set.
    TRecordStorePtr RunCatalog(const std::function<short(void* stmt)>& call);

    struct Impl;
    std::unique_ptr<Impl> d;
    bool FLoginPrompt = false;
    int FConnectionTimeout = 15;
    int FCommandTimeout = 30;
};

class TCustomADODataSet : public TDataSet {
    Q_OBJECT

public:
    explicit TCustomADODataSet(QObject* owner = nullptr);
    ~TCustomADODataSet() override;

    TADOConnection* Connection() const { return FConnection; }
    void SetConnection(TADOConnection* connection);
    int CommandTimeout() const { return FCommandTimeout; }
    void SetCommandTimeout(int seconds) { FCommandTimeout = seconds; }

    // Cancels the statement from another thread: one waiting on the server is interrupted through
    // the driver, one whose rows are being read stops at the next block, and one expected but not
    // begun (ExpectCancel) never reaches the server. Does nothing when idle. Raises EDatabaseError
    // when the driver refuses; a stopped statement raises EOperationCancelled.
    void CancelOperation();
    // Before another thread runs the next statement: a cancel from now on counts for it, even one
    // that comes before it begins. Lasts until that statement ends or ForgetCancel.
    void ExpectCancel();
    void ForgetCancel();

    // The outcome of the last execution: the current result set and those after it.
    std::shared_ptr<TADORecordset> Recordset() const { return FRecordset; }

    // When set, edited, inserted and deleted rows are written back to the one base table the
    // result comes from, each row located by a key of that table; off by default. A result
    // that cannot be located that way stays read-only, and ReadOnlyReason says why.
    bool WriteBack() const { return FWriteBack; }
    void SetWriteBack(bool value);
    // Short and plain ("several tables", "no key"); empty when the rows can be written back or
    // write-back is off.
    QString ReadOnlyReason() const override { return FReadOnlyReason; }
    bool CanModify() const override;

protected:
    void DoClose() override;
    void StoreAssigned() override;
    void ApplyUpdate(TUpdateKind kind, qsizetype row, std::vector<QVariant>& values) override;
    // Runs text on the connection, keeping the outcome in Recordset().
    std::shared_ptr<TADORecordset> RunText(const QString& text);
    // The rows of the first result set; raises ENoResultSet (after the text ran) when there is none.
    TRecordStorePtr OpenText(const QString& text);
    TADOConnection* CheckConnection() const;

    std::shared_ptr<TADORecordset> FRecordset;

private:
    struct TWriteTarget;
    static std::shared_ptr<TADOStatementGuard> NewStatementGuard();
    // Decides whether and where the rows can be written back.
    void FindWriteTarget();

    QPointer<TADOConnection> FConnection;
    int FCommandTimeout = 30;
    std::shared_ptr<TADOStatementGuard> FGuard;
    bool FWriteBack = false;
    std::unique_ptr<TWriteTarget> FTarget; // null: read-only
    QString FReadOnlyReason;
};

class TADOQuery : public TCustomADODataSet {
    Q_OBJECT

public:
    explicit TADOQuery(QObject* owner = nullptr);

    QStringList& SQL() { return FSQL; }
    const QStringList& SQL() const { return FSQL; }
    void SetSQL(const QStringList& sql) { FSQL = sql; }
    QString SQLText() const { return FSQL.join(QStringLiteral("\r\n")); }
    // A colon or "?" in a statement is never a parameter.
    bool ParamCheck() const { return false; }

    // Runs the statement and returns its rows affected (-1 when unknown); keeps Recordset().
    int ExecSQL();
    int RowsAffected() const { return FRowsAffected; }

protected:
    TRecordStorePtr DoOpen() override;

private:
    QStringList FSQL;
    int FRowsAffected = -1;
};

class TADODataSet : public TCustomADODataSet {
    Q_OBJECT

public:
    explicit TADODataSet(QObject* owner = nullptr);

    QString CommandText() const { return FCommandText; }
    void SetCommandText(const QString& text) { FCommandText = text; }
    // Shows the current result set of another execution without running anything.
    void SetRecordset(std::shared_ptr<TADORecordset> recordset);

protected:
    TRecordStorePtr DoOpen() override;

private:
    QString FCommandText;
};

class TADOTable : public TCustomADODataSet {
    Q_OBJECT

public:
    explicit TADOTable(QObject* owner = nullptr);

    // One name, opened as "select * from" that name quoted whole for the connection.
    QString TableName() const { return FTableName; }
    void SetTableName(const QString& name) { FTableName = name; }

protected:
    TRecordStorePtr DoOpen() override;

private:
    QString FTableName;
};

class TADOCommand : public QObject {
    Q_OBJECT

public:
    explicit TADOCommand(QObject* owner = nullptr);
    ~TADOCommand() override;

    TADOConnection* Connection() const { return FConnection; }
    void SetConnection(TADOConnection* connection) { FConnection = connection; }
    QString CommandText() const { return FCommandText; }
    void SetCommandText(const QString& text) { FCommandText = text; }
    // The rows of a statement are dropped unread when set.
    bool ExecuteNoRecords() const { return FExecuteNoRecords; }
    void SetExecuteNoRecords(bool value) { FExecuteNoRecords = value; }
    int CommandTimeout() const { return FCommandTimeout; }
    void SetCommandTimeout(int seconds) { FCommandTimeout = seconds; }

    // Runs the command text; returns rows affected (-1 when unknown).
    int Execute();
    // Cancels a running Execute from another thread, as TCustomADODataSet::CancelOperation does.
    void Cancel();

private:
    QPointer<TADOConnection> FConnection;
    QString FCommandText;
    bool FExecuteNoRecords = false;
    int FCommandTimeout = 30;
    std::shared_ptr<TADOStatementGuard> FGuard;
};
