// The SQL Server management objects of tavlo: a server, its logins and databases, their tables,
// views, procedures and functions, as plain objects read from the server's catalogue.
//
// The object model is one piece of code; where the facts come from is a catalogue back end
// (TDMOCatalog): the real one runs T-SQL catalogue queries on a connection of its own through
// FreeTDS, so it never collides with the workbench's queries; tests can hand in another.
// Collections count from 1 and load on first use; objects load their details on first use.
// Every failure raises EDMOError with the server's (or the layer's) message.
#pragma once

#include "platform/SysUtils.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace dmo {

class EDMOError : public Exception {
public:
    using Exception::Exception;
};

// Index type flags as the index reports them.
enum : int {
    SQLDMOIndex_IgnoreDupKey = 1,
    SQLDMOIndex_Unique = 2,
    SQLDMOIndex_Clustered = 16,
    SQLDMOIndex_Hypothetical = 32,
    SQLDMOIndex_PadIndex = 256,
    SQLDMOIndex_DRIPrimaryKey = 2048,
    SQLDMOIndex_DRIUniqueKey = 4096,
    SQLDMOIndex_DropExist = 32768,
    SQLDMOIndex_NoRecompute = 16777216,
};

// Key types.
enum TDMOKeyType : int { SQLDMOKey_Primary = 1, SQLDMOKey_Unique = 2, SQLDMOKey_Foreign = 3 };

// ---- Facts a catalogue back end delivers -------------------------------------------------

struct TDMOColumnFacts {
    QString Name;
    QString DataType;         // the server's type name, e.g. "varchar", or a user type's name
    QString PhysicalDataType; // the base type of a user type; equal to DataType otherwise
    int Length = 0;           // bytes as the catalogue reports them (-1 for max types)
    int NumericPrecision = 0;
    int NumericScale = 0;
    bool AllowNulls = true;
    bool InPrimaryKey = false;
    bool Identity = false;
    long long IdentitySeed = 1;
    long long IdentityIncrement = 1;
    bool IsComputed = false;
    QString ComputedText;
    QString Default;     // the default's text as stored, e.g. "(0)" or "(getdate())"; empty when none
    QString DefaultName; // the default constraint's (or bound default's) name
    QString Collation;   // empty when the server's default applies or the type has none
    bool RowGuidCol = false;
};

struct TDMOIndexFacts {
    QString Name;
    int Type = 0; // SQLDMOIndex_* flags
    int ID = 0;   // the index's number within its table
    QString FileGroup;
    QStringList KeyColumns; // in key order
    QList<bool> Descending; // per key column; may be empty (all ascending)
    int FillFactor = 0;
};

struct TDMOKeyFacts {
    QString Name;
    TDMOKeyType Type = SQLDMOKey_Primary;
    bool Clustered = false;
    QStringList KeyColumns;
    QString ReferencedTable; // foreign keys: owner-less name of the referenced table
    QString ReferencedTableOwner;
    QStringList ReferencedColumns;
};

struct TDMOCheckFacts {
    QString Name;
    QString Text; // the condition as stored, e.g. "([Qty] > 0)"
};

struct TDMOTriggerFacts {
    QString Name;
    QString Text;
};

struct TDMOTableFacts {
    // The list level: always filled.
    QString Name;
    QString Owner;
    bool SystemObject = false;
    // The detail level: filled by TDMOCatalog::LoadTable.
    QString FileGroup;
    long long Rows = 0;
    std::vector<TDMOColumnFacts> Columns; // in column order
    std::vector<TDMOIndexFacts> Indexes;  // ordered by name
    std::vector<TDMOTriggerFacts> Triggers;
    std::vector<TDMOCheckFacts> Checks;
    std::vector<TDMOKeyFacts> Keys;
};

struct TDMOViewFacts {
    QString Name;
    QString Owner;
    bool SystemObject = false;
    // Detail level (TDMOCatalog::LoadView).
    QString Text;
    std::vector<TDMOColumnFacts> Columns;
};

struct TDMOParameterFacts {
    QString Name; // with its "@"
    QString DataType;
    int Length = 0;
    bool Output = false;
    // Of decimal and numeric parameters; 0 elsewhere.
    int Precision = 0;
    int Scale = 0;
};

struct TDMOProcedureFacts {
    QString Name;
    QString Owner;
    bool SystemObject = false;
    // Detail level (TDMOCatalog::LoadProcedure).
    QString Text;
    std::vector<TDMOParameterFacts> Parameters; // in declaration order
};

struct TDMOFunctionFacts {
    QString Name;
    QString Owner;
    bool SystemObject = false;
    QString Text; // detail level (TDMOCatalog::LoadFunction)
};

struct TDMOLoginFacts {
    QString Name;
    QString Database; // the default database
};

// Where the facts come from. Lists come ordered by name; names compare without regard to case.
class TDMOCatalog {
public:
    virtual ~TDMOCatalog() = default;

    // Logs in; integrated means the platform's own account (login and password empty).
    virtual void Connect(const QString& serverName, const QString& login, const QString& password, bool integrated) = 0;
    virtual void Disconnect() = 0; // never throws
    virtual bool Connected() const = 0;
    // The login name the server took (SUSER_SNAME), also for integrated logins.
    virtual QString TrueLogin() = 0;

    virtual std::vector<TDMOLoginFacts> Logins() = 0;
    virtual QStringList Databases() = 0;
    virtual std::vector<TDMOTableFacts> Tables(const QString& database) = 0;
    virtual void LoadTable(const QString& database, TDMOTableFacts& table) = 0;
    virtual std::vector<TDMOViewFacts> Views(const QString& database) = 0;
    virtual void LoadView(const QString& database, TDMOViewFacts& view) = 0;
    virtual std::vector<TDMOProcedureFacts> Procedures(const QString& database) = 0;
    virtual void LoadProcedure(const QString& database, TDMOProcedureFacts& procedure) = 0;
    // Empty on servers without user-defined functions (before SQL Server 2000).
    virtual std::vector<TDMOFunctionFacts> Functions(const QString& database) = 0;
    virtual void LoadFunction(const QString& database, TDMOFunctionFacts& function) = 0;
};

// Makes the catalogue back end of new server objects; the default makes the FreeTDS one.
// Tests replace it; an empty function restores the default.
using TDMOCatalogFactory = std::function<std::unique_ptr<TDMOCatalog>()>;
void SetCatalogFactory(TDMOCatalogFactory factory);
std::unique_ptr<TDMOCatalog> CreateCatalog();

// The FreeTDS back end. serverName is "host", "host,port", "host:port" or "host\instance".
std::unique_ptr<TDMOCatalog> CreateOdbcCatalog();

// ---- The object model --------------------------------------------------------------------

class TSQLServer;
class TDatabase;

// A collection counting from 1. Item by name compares without regard to case and accepts the
// name in brackets ("[Order Details]", "]]" for "]"); a non-empty owner must match too.
template <class T> class TDMOCollection {
public:
    using Loader = std::function<std::vector<std::unique_ptr<T>>()>;

    TDMOCollection(QString kindName, Loader loader) : FKindName(std::move(kindName)), FLoader(std::move(loader)) {}

    int Count()
    {
        Load();
        return int(FItems.size());
    }
    // Raises EDMOError for an index outside 1..Count.
    T& Item(int index);
    // Raises EDMOError when no item has that name.
    T& Item(const QString& name, const QString& owner = {});
    // Forgets the loaded items; the next use reads them again.
    void Refresh()
    {
        FItems.clear();
        FLoaded = false;
    }

private:
    void Load();
    QString FKindName; // "Databases", "Tables", ... for messages
    Loader FLoader;
    std::vector<std::unique_ptr<T>> FItems;
    bool FLoaded = false;
};

class TColumn {
public:
    explicit TColumn(TDMOColumnFacts facts) : F(std::move(facts)) {}
    QString Name() const { return F.Name; }
    QString DataType() const { return F.DataType; }
    int Length() const { return F.Length; }
    bool AllowNulls() const { return F.AllowNulls; }
    bool InPrimaryKey() const { return F.InPrimaryKey; }
    QString Default() const { return F.Default; }
    bool Identity() const { return F.Identity; }
    const TDMOColumnFacts& Facts() const { return F; }

private:
    TDMOColumnFacts F;
};

class TIndex {
public:
    explicit TIndex(TDMOIndexFacts facts) : F(std::move(facts)) {}
    QString Name() const { return F.Name; }
    int Type() const { return F.Type; }
    int ID() const { return F.ID; }
    QString FileGroup() const { return F.FileGroup; }
    QStringList ListIndexedColumns() const { return F.KeyColumns; }
    const TDMOIndexFacts& Facts() const { return F; }

private:
    TDMOIndexFacts F;
};

// A trigger, check constraint or key: the lists only need their names.
class TNamedObject {
public:
    explicit TNamedObject(QString name) : FName(std::move(name)) {}
    QString Name() const { return FName; }

private:
    QString FName;
};

// Script type flags of TTable::Script (first word); the second word's flags follow below.
enum : int {
    SQLDMOScript_Drops = 0x1,
    SQLDMOScript_ObjectPermissions = 0x2,
    SQLDMOScript_PrimaryObject = 0x4,
    SQLDMOScript_ClusteredIndexes = 0x8,
    SQLDMOScript_Triggers = 0x10,
    SQLDMOScript_Bindings = 0x80,
    SQLDMOScript_IncludeIfNotExists = 0x1000,
    SQLDMOScript_NonClusteredIndexes = 0x2000,
    SQLDMOScript_NoCommandTerm = 0x8000,
    SQLDMOScript_DRIIndexes = 0x10000,
    SQLDMOScript_Indexes = 0x12008,
    SQLDMOScript_IncludeHeaders = 0x20000,
    SQLDMOScript_OwnerQualify = 0x40000,
    SQLDMOScript_TimestampToBinary = 0x80000,
    SQLDMOScript_DRI_NonClustered = 0x400000,
    SQLDMOScript_DRI_Clustered = 0x800000,
    SQLDMOScript_DRI_Checks = 0x1000000,
    SQLDMOScript_DRI_Defaults = 0x2000000,
    SQLDMOScript_DRI_UniqueKeys = 0x4000000,
    SQLDMOScript_DRI_ForeignKeys = 0x8000000,
    SQLDMOScript_DRI_PrimaryKey = 0x10000000,
    SQLDMOScript_DRI_AllKeys = 0x1C000000,
    SQLDMOScript_DRI_AllConstraints = 0x1F000000,
    SQLDMOScript_DRI_All = 0x1FC00000,
    SQLDMOScript_DRIWithNoCheck = 0x20000000,
    SQLDMOScript_NoIdentity = 0x40000000,
    SQLDMOScript_UseQuotedIdentifiers = int(0x80000000u),
};

// Second script type word.
enum : int {
    SQLDMOScript2_AnsiPadding = 0x1,
    SQLDMOScript2_NoWhatIfIndexes = 0x200,
    SQLDMOScript2_FullTextIndex = 0x80000,
    SQLDMOScript2_ExtendedProperty = 0x400000,
    SQLDMOScript2_NoCollation = 0x800000,
    SQLDMOScript2_70Only = 0x1000000,
};

class TTable {
public:
    TTable(TSQLServer& server, QString database, TDMOTableFacts facts);
    QString Name() const { return F.Name; }
    QString Owner() const { return F.Owner; }
    bool SystemObject() const { return F.SystemObject; }
    QString FileGroup();
    long long Rows();
    TDMOCollection<TColumn>& Columns();
    TDMOCollection<TIndex>& Indexes();
    TDMOCollection<TNamedObject>& Triggers();
    TDMOCollection<TNamedObject>& Checks();
    TDMOCollection<TNamedObject>& Keys();
    // The table's script by the flags above. A non-empty scriptFilePath also gets the text
    // (UTF-8, replaced whole); newName, when not empty, replaces the table's name in it.
    QString Script(int scriptType, const QString& scriptFilePath = {}, const QString& newName = {},
                   int script2Type = 0);
    // Everything known of the table, details loaded.
    const TDMOTableFacts& Facts();

private:
    void LoadDetails();
    TSQLServer& FServer;
    QString FDatabase;
    TDMOTableFacts F;
    bool FDetailsLoaded = false;
    TDMOCollection<TColumn> FColumns;
    TDMOCollection<TIndex> FIndexes;
    TDMOCollection<TNamedObject> FTriggers, FChecks, FKeys;
};

class TView {
public:
    TView(TSQLServer& server, QString database, TDMOViewFacts facts);
    QString Name() const { return F.Name; }
    QString Owner() const { return F.Owner; }
    bool SystemObject() const { return F.SystemObject; }
    QString Text();
    // The view's columns, in column order.
    std::vector<TColumn> ListColumns();

private:
    void LoadDetails();
    TSQLServer& FServer;
    QString FDatabase;
    TDMOViewFacts F;
    bool FDetailsLoaded = false;
};

// The parameter table of a procedure: rows from 1; columns 1 name, 2 type name, 3 length,
// 4 (unused, empty), 5 output flag (1 for an output parameter), 6 precision, 7 scale.
class TQueryResults {
public:
    explicit TQueryResults(std::vector<TDMOParameterFacts> rows) : FRows(std::move(rows)) {}
    int Rows() const { return int(FRows.size()); }
    int Columns() const { return 7; }
    // Raise EDMOError for a cell outside the table.
    QString GetColumnString(int row, int column) const;
    int GetColumnLong(int row, int column) const;

private:
    std::vector<TDMOParameterFacts> FRows;
};

class TStoredProcedure {
public:
    TStoredProcedure(TSQLServer& server, QString database, TDMOProcedureFacts facts);
    QString Name() const { return F.Name; }
    QString Owner() const { return F.Owner; }
    bool SystemObject() const { return F.SystemObject; }
    QString Text();
    TQueryResults EnumParameters();

private:
    void LoadDetails();
    TSQLServer& FServer;
    QString FDatabase;
    TDMOProcedureFacts F;
    bool FDetailsLoaded = false;
};

class TUserDefinedFunction {
public:
    TUserDefinedFunction(TSQLServer& server, QString database, TDMOFunctionFacts facts);
    QString Name() const { return F.Name; }
    QString Owner() const { return F.Owner; }
    QString Text();

private:
    TSQLServer& FServer;
    QString FDatabase;
    TDMOFunctionFacts F;
    bool FDetailsLoaded = false;
};

class TDatabase {
public:
    TDatabase(TSQLServer& server, QString name);
    QString Name() const { return FName; }
    TDMOCollection<TTable>& Tables();
    TDMOCollection<TView>& Views();
    TDMOCollection<TStoredProcedure>& StoredProcedures();
    TDMOCollection<TUserDefinedFunction>& UserDefinedFunctions();

private:
    TSQLServer& FServer;
    QString FName;
    TDMOCollection<TTable> FTables;
    TDMOCollection<TView> FViews;
    TDMOCollection<TStoredProcedure> FProcedures;
    TDMOCollection<TUserDefinedFunction> FFunctions;
};

class TLogin {
public:
    explicit TLogin(TDMOLoginFacts facts) : F(std::move(facts)) {}
    QString Name() const { return F.Name; }
    QString Database() const { return F.Database; }

private:
    TDMOLoginFacts F;
};

// The server object. Connect before using the collections; until then they raise.
class TSQLServer {
public:
    // With no back end the factory's (CreateCatalog) is used.
    explicit TSQLServer(std::unique_ptr<TDMOCatalog> catalog = {});
    ~TSQLServer();
    TSQLServer(const TSQLServer&) = delete;
    TSQLServer& operator=(const TSQLServer&) = delete;

    bool LoginSecure() const { return FLoginSecure; }
    void SetLoginSecure(bool value) { FLoginSecure = value; }
    void Connect(const QString& serverName, const QString& login, const QString& password);
    // 1 while logged in, 0 otherwise.
    int Status() const;
    void DisConnect(); // never throws
    QString Name() const { return FServerName; }
    // The login name in use: as given, or the one the server took for an integrated login.
    QString Login();
    TDMOCollection<TDatabase>& Databases();
    TDMOCollection<TLogin>& Logins();

    // For the objects: the back end, raising EDMOError when not connected.
    TDMOCatalog& Catalog();

private:
    std::unique_ptr<TDMOCatalog> FCatalog;
    bool FLoginSecure = false;
    QString FServerName, FLogin;
    TDMOCollection<TDatabase> FDatabases;
    TDMOCollection<TLogin> FLogins;
};

using TSQLServerPtr = std::shared_ptr<TSQLServer>;

// The table script generator behind TTable::Script: CREATE TABLE (and what the flags add) from
// the table's facts. Shared so the scripting dialogs and tests reach it without a server.
QString ScriptTable(const TDMOTableFacts& table, int scriptType, int script2Type = 0, const QString& newName = {});

// ---- Collection template -----------------------------------------------------------------

// The name without enclosing brackets ("[a]]b]" gives "a]b").
QString UnbracketName(const QString& name);

template <class T> void TDMOCollection<T>::Load()
{
    if (FLoaded)
        return;
    FItems = FLoader();
    FLoaded = true;
}

template <class T> T& TDMOCollection<T>::Item(int index)
{
    Load();
    if (index < 1 || index > int(FItems.size()))
        throw EDMOError(QStringLiteral("[SQL-DMO]The index %1 is out of range for the %2 collection (1 to %3).")
                            .arg(index)
                            .arg(FKindName)
                            .arg(FItems.size()));
    return *FItems[std::size_t(index - 1)];
}

template <class T> T& TDMOCollection<T>::Item(const QString& name, const QString& owner)
{
    Load();
    const QString wanted = UnbracketName(name);
    const QString wantedOwner = UnbracketName(owner);
    for (auto& item : FItems) {
        if (item->Name().compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        if constexpr (requires { item->Owner(); }) {
            if (!wantedOwner.isEmpty() && item->Owner().compare(wantedOwner, Qt::CaseInsensitive) != 0)
                continue;
        }
        return *item;
    }
    throw EDMOError(QStringLiteral("[SQL-DMO]The name '%1' was not found in the %2 collection. If the name is a "
                                   "qualified name, use [] to separate various parts of the name, and try again.")
                        .arg(wanted, FKindName));
}

} // namespace dmo
