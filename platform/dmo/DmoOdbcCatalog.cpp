// The catalogue back end over T-SQL catalogue queries on a FreeTDS connection of its own.
//
// It reads the compatibility views (sysobjects, syscolumns, systypes, sysindexes, sysindexkeys,
// sysforeignkeys, syscomments, sysfilegroups, master..syslogins, master..sysdatabases), which
// answer alike from SQL Server 7.0 to today's servers. The server's major version, read once at
// login, decides the few places where they differ:
//   7.0    no collations, no descending index keys, no user-defined functions, output
//          parameters only as a status bit;
//   2000+  the above exist;
//   2005+  owners are schemas (SCHEMA_NAME instead of USER_NAME) and computed column texts are
//          in sys.computed_columns rather than syscomments.
//
// The queries, each run in the database it concerns (one "use [db]" when the connection's
// database changes):
//   version      exec master.dbo.xp_msver ProductVersion
//   login        select SUSER_SNAME()
//   logins       master.dbo.syslogins (name, dbname)
//   databases    master.dbo.sysdatabases (name)
//   objects      sysobjects by xtype, with owner and system flag (tables, views, procedures, functions)
//   columns      syscolumns + systypes of one table or view, identity, computed and collation facts
//   indexes      sysindexes + sysfilegroups of one table (its heap or clustered row gives file
//                group and rows), statistics left out
//   index keys   sysindexkeys + syscolumns of one table
//   foreign keys sysforeignkeys + syscolumns + sysobjects of one table
//   dependents   sysobjects + syscomments: the table's triggers, checks and defaults with texts
//   text         syscomments of one view, procedure or function, in colid order
//   parameters   syscolumns + systypes of one procedure
//
// Every name put into a query is quoted: databases as [name], objects as N'[owner].[name]'
// literals handed to OBJECT_ID.
#include "platform/data/ADODB.h"
#include "platform/data/Identifiers.h"
#include "platform/dmo/SQLDMO.h"

#include <algorithm>
#include <map>

namespace dmo {

namespace {

QString Bracket(const QString& name)
{
    return DelimitIdentifier(name, QLatin1Char('['));
}

QString Literal(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("N'") + t + QLatin1Char('\'');
}

// A value of an OLE DB connection string, in double quotes so ";" and blanks survive.
QString ConnectionValue(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

// "host:port" becomes the "host,port" the connection string knows; the other forms pass as they are.
QString DataSource(const QString& serverName)
{
    const QString s = serverName.trimmed();
    const qsizetype colon = s.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && s.indexOf(QLatin1Char(':')) == colon && !s.contains(QLatin1Char('\\')) &&
        !s.contains(QLatin1Char(','))) {
        bool ok = false;
        s.mid(colon + 1).toInt(&ok);
        if (ok)
            return s.left(colon) + QLatin1Char(',') + s.mid(colon + 1);
    }
    return s;
}

// The major version out of "8.00.2039" (Character_Value), else out of Internal_Value's high word.
int MajorVersion(const QString& text, long long internal)
{
    bool ok = false;
    const int major = text.section(QLatin1Char('.'), 0, 0).trimmed().toInt(&ok);
    if (ok && major > 0)
        return major;
    return int(internal >> 16);
}

bool NameLess(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

// Cell readers: NULL gives the empty value, and so does a column an older server does not send.
QString Text(const TRecordStore& rows, qsizetype row, int col)
{
    if (col >= rows.ColumnCount())
        return {};
    return rows.TextAt(row, col);
}

long long Number(const TRecordStore& rows, qsizetype row, int col)
{
    if (col >= rows.ColumnCount() || rows.IsNull(row, col))
        return 0;
    const QVariant v = rows.VariantAt(row, col);
    bool ok = false;
    const long long n = v.toLongLong(&ok);
    if (ok)
        return n;
    return static_cast<long long>(v.toString().trimmed().toDouble());
}

bool Flag(const TRecordStore& rows, qsizetype row, int col)
{
    return Number(rows, row, col) != 0;
}

class TOdbcCatalog final : public TDMOCatalog {
public:
    void Connect(const QString& serverName, const QString& login, const QString& password, bool integrated) override;
    void Disconnect() override;
    bool Connected() const override { return FConnection != nullptr; } // logged in, until Disconnect
    QString TrueLogin() override;

    std::vector<TDMOLoginFacts> Logins() override;
    QStringList Databases() override;
    std::vector<TDMOTableFacts> Tables(const QString& database) override;
    void LoadTable(const QString& database, TDMOTableFacts& table) override;
    std::vector<TDMOViewFacts> Views(const QString& database) override;
    void LoadView(const QString& database, TDMOViewFacts& view) override;
    std::vector<TDMOProcedureFacts> Procedures(const QString& database) override;
    void LoadProcedure(const QString& database, TDMOProcedureFacts& procedure) override;
    std::vector<TDMOFunctionFacts> Functions(const QString& database) override;
    void LoadFunction(const QString& database, TDMOFunctionFacts& function) override;

private:
    struct TObjectRow {
        QString Name, Owner;
        bool SystemObject = false;
    };

    // Runs one statement; the rows of its first result set (an empty store when it has none).
    TRecordStorePtr Select(const QString& sql);
    // A new session for one whose link went, in the database the old one was in.
    void Reopen();
    void Use(const QString& database);
    std::vector<TObjectRow> Objects(const QString& database, const QString& xtypes);
    // The list level of one kind of object: name, owner and system flag of each.
    template <class TFacts> std::vector<TFacts> ObjectList(const QString& database, const QString& xtypes)
    {
        std::vector<TFacts> out;
        for (TObjectRow& o : Objects(database, xtypes)) {
            TFacts f;
            f.Name = std::move(o.Name);
            f.Owner = std::move(o.Owner);
            f.SystemObject = o.SystemObject;
            out.push_back(std::move(f));
        }
        return out;
    }
    // defaultIds, when given, gets each column's default object id (0 for none).
    std::vector<TDMOColumnFacts> Columns(const QString& ref, std::vector<long long>* defaultIds = nullptr);
    QString ModuleText(const QString& ref);
    QString OwnerOf(const QString& alias) const;

    std::unique_ptr<TADOConnection> FConnection;
    int FMajor = 0;
    QString FDatabase; // the connection's current database, as last set
};

// Runs body, turning the data layer's failures into EDMOError with the same message.
template <class F> auto Guarded(F&& body) -> decltype(body())
{
    try {
        return body();
    } catch (const EDMOError&) {
        throw;
    } catch (const Exception& e) {
        throw EDMOError(e.Message());
    }
}

// The object as OBJECT_ID wants it, quoted for both the name and the literal.
QString ObjectRef(const QString& owner, const QString& name)
{
    const QString qualified = owner.isEmpty() ? Bracket(name) : Bracket(owner) + QLatin1Char('.') + Bracket(name);
    return Literal(qualified);
}

void TOdbcCatalog::Connect(const QString& serverName, const QString& login, const QString& password, bool integrated)
{
    Disconnect();
    QString cs = QStringLiteral("Provider=SQLOLEDB.1;Data Source=") + ConnectionValue(DataSource(serverName)) +
                 QStringLiteral(";Initial Catalog=master");
    if (integrated)
        cs += QStringLiteral(";Integrated Security=SSPI");
    else
        cs += QStringLiteral(";User ID=") + ConnectionValue(login) + QStringLiteral(";Password=") +
              ConnectionValue(password);
    auto connection = std::make_unique<TADOConnection>();
    try {
        Guarded([&] {
            connection->SetConnectionString(cs);
            connection->Open();
        });
    } catch (const EDMOError& e) {
        // FreeTDS says no more than that it could not connect; the likely cause is worth a line.
        if (!integrated)
            throw;
        throw EDMOError(e.Message() + QStringLiteral("\nIntegrated security logs in through Kerberos: it needs a "
                                                     "ticket (kinit) and a server set up for Kerberos logins."));
    }
    FConnection = std::move(connection);
    FDatabase = QStringLiteral("master");
    try {
        const TRecordStorePtr rows = Select(QStringLiteral("exec master.dbo.xp_msver ProductVersion"));
        const int text = rows->ColumnIndex(QStringLiteral("Character_Value"));
        const int internal = rows->ColumnIndex(QStringLiteral("Internal_Value"));
        if (rows->RowCount() < 1 || (text < 0 && internal < 0))
            throw EDMOError(QStringLiteral("[SQL-DMO]The server did not report its version."));
        FMajor =
            MajorVersion(text >= 0 ? Text(*rows, 0, text) : QString(), internal >= 0 ? Number(*rows, 0, internal) : 0);
        if (FMajor < 7)
            throw EDMOError(QStringLiteral("[SQL-DMO]SQL Server %1 is not supported; version 7.0 or later is needed.")
                                .arg(text >= 0 ? Text(*rows, 0, text) : QString::number(FMajor)));
    } catch (...) {
        Disconnect();
        throw;
    }
}

void TOdbcCatalog::Disconnect()
{
    if (!FConnection)
        return;
    try {
        FConnection->Close();
    } catch (...) {
        // Closing a broken connection may fail; it is gone either way.
    }
    FConnection.reset();
    FDatabase.clear();
    FMajor = 0;
}

TRecordStorePtr TOdbcCatalog::Select(const QString& sql)
{
    if (!Connected())
        throw EDMOError(QStringLiteral("[SQL-DMO]The server object is not connected."));
    auto run = [&] {
        const std::shared_ptr<TADORecordset> outcome = FConnection->Run(sql, FConnection->CommandTimeout(), nullptr);
        for (const TADORecordset::Result& r : outcome->Results())
            if (r.Rows)
                return r.Rows;
        return std::make_shared<TRecordStore>(std::vector<TRecordStore::Column>{});
    };
    return Guarded([&] {
        // The data layer drops a connection whose link went (the server's idle time-out, a
        // restart). The catalogue only reads, so the statement runs again on a new session, in the
        // database the old one was in.
        if (!FConnection->Connected())
            Reopen();
        try {
            return run();
        } catch (const EConnectionLost&) {
            // Opened again in its database by the data layer where it could be; Reopen sees to
            // the rest.
        } catch (const Exception&) {
            if (FConnection->Connected())
                throw; // the server's own answer
        }
        Reopen();
        return run();
    });
}

void TOdbcCatalog::Reopen()
{
    const QString database = FDatabase;
    FDatabase.clear();
    try {
        FConnection->Open();
    } catch (const Exception& e) {
        if (!FConnection->Connected()) {
            // The login is gone with its link: the server object says so from now on.
            Disconnect();
            throw EDMOError(QStringLiteral("[SQL-DMO]The connection to the server was lost and could not be opened "
                                           "again: %1")
                                .arg(e.Message()));
        }
        // Open, but the data layer could not go back into the database: the "use" below says why.
    }
    // The data layer takes a session whose link went back into its database itself.
    FDatabase = FConnection->CurrentDatabase();
    if (FDatabase.isEmpty())
        FDatabase = QStringLiteral("master");
    if (database.isEmpty() || database.compare(FDatabase, Qt::CaseInsensitive) == 0)
        return;
    try {
        FConnection->Run(QStringLiteral("use ") + Bracket(database), FConnection->CommandTimeout(), nullptr);
    } catch (const Exception& e) {
        throw EDMOError(QStringLiteral("[SQL-DMO]The connection to the server was lost and opened again, but not "
                                       "in the database \"%1\": %2")
                            .arg(database, e.Message()));
    }
    FDatabase = database;
}

void TOdbcCatalog::Use(const QString& database)
{
    if (!Connected())
        throw EDMOError(QStringLiteral("[SQL-DMO]The server object is not connected."));
    if (database.compare(FDatabase, Qt::CaseInsensitive) == 0 && !FDatabase.isEmpty())
        return;
    FDatabase.clear(); // unknown until the switch succeeded
    Select(QStringLiteral("use ") + Bracket(database));
    FDatabase = database;
}

QString TOdbcCatalog::OwnerOf(const QString& alias) const
{
    return (FMajor >= 9 ? QStringLiteral("SCHEMA_NAME(%1.uid)") : QStringLiteral("USER_NAME(%1.uid)")).arg(alias);
}

QString TOdbcCatalog::TrueLogin()
{
    const TRecordStorePtr rows = Select(QStringLiteral("select SUSER_SNAME()"));
    return rows->RowCount() > 0 && rows->ColumnCount() > 0 ? Text(*rows, 0, 0) : QString();
}

std::vector<TDMOLoginFacts> TOdbcCatalog::Logins()
{
    const TRecordStorePtr rows = Select(QStringLiteral("select name, dbname from master.dbo.syslogins order by name"));
    std::vector<TDMOLoginFacts> out;
    for (qsizetype r = 0; r < rows->RowCount(); ++r)
        out.push_back({Text(*rows, r, 0), Text(*rows, r, 1)});
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return NameLess(a.Name, b.Name); });
    return out;
}

QStringList TOdbcCatalog::Databases()
{
    const TRecordStorePtr rows = Select(QStringLiteral("select name from master.dbo.sysdatabases order by name"));
    QStringList out;
    for (qsizetype r = 0; r < rows->RowCount(); ++r)
        out << Text(*rows, r, 0);
    std::stable_sort(out.begin(), out.end(), NameLess);
    return out;
}

std::vector<TOdbcCatalog::TObjectRow> TOdbcCatalog::Objects(const QString& database, const QString& xtypes)
{
    Use(database);
    const TRecordStorePtr rows =
        Select(QStringLiteral("select o.name, %1, case when o.xtype = 'S' or OBJECTPROPERTY(o.id, 'IsMSShipped') = 1 "
                              "then 1 else 0 end from sysobjects o where o.xtype in (%2) order by o.name")
                   .arg(OwnerOf(QStringLiteral("o")), xtypes));
    std::vector<TObjectRow> out;
    for (qsizetype r = 0; r < rows->RowCount(); ++r)
        out.push_back({Text(*rows, r, 0), Text(*rows, r, 1), Flag(*rows, r, 2)});
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return NameLess(a.Name, b.Name); });
    return out;
}

std::vector<TDMOTableFacts> TOdbcCatalog::Tables(const QString& database)
{
    return ObjectList<TDMOTableFacts>(database, QStringLiteral("'U', 'S'"));
}

std::vector<TDMOViewFacts> TOdbcCatalog::Views(const QString& database)
{
    return ObjectList<TDMOViewFacts>(database, QStringLiteral("'V'"));
}

std::vector<TDMOProcedureFacts> TOdbcCatalog::Procedures(const QString& database)
{
    return ObjectList<TDMOProcedureFacts>(database, QStringLiteral("'P'"));
}

std::vector<TDMOFunctionFacts> TOdbcCatalog::Functions(const QString& database)
{
    if (!Connected())
        throw EDMOError(QStringLiteral("[SQL-DMO]The server object is not connected."));
    if (FMajor < 8)
        return {}; // user-defined functions came with SQL Server 2000
    return ObjectList<TDMOFunctionFacts>(database, QStringLiteral("'FN', 'IF', 'TF'"));
}

std::vector<TDMOColumnFacts> TOdbcCatalog::Columns(const QString& ref, std::vector<long long>* defaultIds)
{
    const QString computed =
        FMajor >= 9 ? QStringLiteral("(select cc.definition from sys.computed_columns cc where cc.object_id = c.id "
                                     "and cc.column_id = c.colid)")
                    : QStringLiteral("(select m.text from syscomments m where m.id = c.id and m.number = c.colid "
                                     "and m.colid = 1)");
    // Only a collation other than the database's is the column's own. Catalogue columns may carry
    // a collation of their own, so both sides compare in the database's.
    const QString collation =
        FMajor >= 8 ? QStringLiteral("case when c.collation collate database_default <> convert(sysname, "
                                     "DATABASEPROPERTYEX(DB_NAME(), 'Collation')) collate database_default then "
                                     "c.collation end")
                    : QStringLiteral("NULL");
    const TRecordStorePtr rows = Select(
        QStringLiteral("select c.name, t.name, bt.name, c.length, c.xprec, c.xscale, c.isnullable, "
                       "COLUMNPROPERTY(c.id, c.name, 'IsIdentity'), IDENT_SEED(%1), IDENT_INCR(%1), c.iscomputed, "
                       "%2, c.cdefault, %3, COLUMNPROPERTY(c.id, c.name, 'IsRowGuidCol') "
                       "from syscolumns c join systypes t on t.xusertype = c.xusertype "
                       "left join systypes bt on bt.xusertype = c.xtype "
                       "where c.id = OBJECT_ID(%1) order by c.colid")
            .arg(ref, computed, collation));
    std::vector<TDMOColumnFacts> out;
    for (qsizetype r = 0; r < rows->RowCount(); ++r) {
        TDMOColumnFacts c;
        c.Name = Text(*rows, r, 0);
        c.DataType = Text(*rows, r, 1);
        c.PhysicalDataType = rows->IsNull(r, 2) ? c.DataType : Text(*rows, r, 2);
        c.Length = int(Number(*rows, r, 3));
        c.NumericPrecision = int(Number(*rows, r, 4));
        c.NumericScale = int(Number(*rows, r, 5));
        c.AllowNulls = Flag(*rows, r, 6);
        c.Identity = Flag(*rows, r, 7);
        if (c.Identity) {
            c.IdentitySeed = Number(*rows, r, 8);
            c.IdentityIncrement = Number(*rows, r, 9);
        }
        c.IsComputed = Flag(*rows, r, 10);
        if (c.IsComputed)
            c.ComputedText = Text(*rows, r, 11);
        if (defaultIds)
            defaultIds->push_back(Number(*rows, r, 12));
        c.Collation = Text(*rows, r, 13);
        c.RowGuidCol = Flag(*rows, r, 14);
        out.push_back(std::move(c));
    }
    return out;
}

QString TOdbcCatalog::ModuleText(const QString& ref)
{
    const TRecordStorePtr rows =
        Select(QStringLiteral("select m.text from syscomments m where m.id = OBJECT_ID(%1) and m.number < 2 "
                              "order by m.number, m.colid")
                   .arg(ref));
    QString text;
    for (qsizetype r = 0; r < rows->RowCount(); ++r)
        text += Text(*rows, r, 0);
    return text;
}

void TOdbcCatalog::LoadTable(const QString& database, TDMOTableFacts& table)
{
    Use(database);
    const QString ref = ObjectRef(table.Owner, table.Name);
    std::vector<long long> defaultIds;
    std::vector<TDMOColumnFacts> columns = Columns(ref, &defaultIds);

    // Indexes; the heap (0) or clustered (1) row tells the table's file group and rows.
    const TRecordStorePtr ix = Select(
        QStringLiteral("select i.indid, i.name, i.status, INDEXPROPERTY(i.id, i.name, 'IsClustered'), "
                       "INDEXPROPERTY(i.id, i.name, 'IsPadIndex'), INDEXPROPERTY(i.id, i.name, 'IsHypothetical'), "
                       "fg.groupname, i.OrigFillFactor, i.rows "
                       "from sysindexes i left join sysfilegroups fg on fg.groupid = i.groupid "
                       "where i.id = OBJECT_ID(%1) and i.indid < 255 and (i.indid = 0 or "
                       "(INDEXPROPERTY(i.id, i.name, 'IsStatistics') = 0 and "
                       "INDEXPROPERTY(i.id, i.name, 'IsAutoStatistics') = 0)) order by i.name")
            .arg(ref));
    QString fileGroup;
    long long rowCount = 0;
    std::vector<TDMOIndexFacts> indexes;
    for (qsizetype r = 0; r < ix->RowCount(); ++r) {
        const int indid = int(Number(*ix, r, 0));
        if (indid <= 1) {
            fileGroup = Text(*ix, r, 6);
            rowCount = Number(*ix, r, 8);
        }
        if (indid == 0)
            continue;
        constexpr long long statusFlags = SQLDMOIndex_IgnoreDupKey | SQLDMOIndex_Unique | SQLDMOIndex_DRIPrimaryKey |
                                          SQLDMOIndex_DRIUniqueKey | SQLDMOIndex_NoRecompute;
        TDMOIndexFacts index;
        index.ID = indid;
        index.Name = Text(*ix, r, 1);
        index.Type = int(Number(*ix, r, 2) & statusFlags);
        if (indid == 1 || Flag(*ix, r, 3))
            index.Type |= SQLDMOIndex_Clustered;
        if (Flag(*ix, r, 4))
            index.Type |= SQLDMOIndex_PadIndex;
        if (Flag(*ix, r, 5))
            index.Type |= SQLDMOIndex_Hypothetical;
        index.FileGroup = Text(*ix, r, 6);
        index.FillFactor = int(Number(*ix, r, 7));
        indexes.push_back(std::move(index));
    }
    std::stable_sort(indexes.begin(), indexes.end(),
                     [](const auto& a, const auto& b) { return NameLess(a.Name, b.Name); });

    const QString descending =
        FMajor >= 8 ? QStringLiteral("INDEXKEY_PROPERTY(k.id, k.indid, k.keyno, 'IsDescending')") : QStringLiteral("0");
    const TRecordStorePtr keys =
        Select(QStringLiteral("select k.indid, c.name, %2 from sysindexkeys k "
                              "join syscolumns c on c.id = k.id and c.colid = k.colid "
                              "where k.id = OBJECT_ID(%1) and k.keyno > 0 order by k.indid, k.keyno")
                   .arg(ref, descending));
    for (qsizetype r = 0; r < keys->RowCount(); ++r) {
        const int indid = int(Number(*keys, r, 0));
        for (TDMOIndexFacts& index : indexes)
            if (index.ID == indid) {
                index.KeyColumns << Text(*keys, r, 1);
                index.Descending << Flag(*keys, r, 2);
            }
    }
    for (TDMOIndexFacts& index : indexes)
        if (!index.Descending.contains(true))
            index.Descending.clear();

    std::vector<TDMOKeyFacts> tableKeys;
    for (const TDMOIndexFacts& index : indexes) {
        if (!(index.Type & (SQLDMOIndex_DRIPrimaryKey | SQLDMOIndex_DRIUniqueKey)))
            continue;
        TDMOKeyFacts key;
        key.Name = index.Name;
        key.Type = index.Type & SQLDMOIndex_DRIPrimaryKey ? SQLDMOKey_Primary : SQLDMOKey_Unique;
        key.Clustered = index.Type & SQLDMOIndex_Clustered;
        key.KeyColumns = index.KeyColumns;
        if (key.Type == SQLDMOKey_Primary)
            for (TDMOColumnFacts& c : columns)
                if (index.KeyColumns.contains(c.Name))
                    c.InPrimaryKey = true;
        tableKeys.push_back(std::move(key));
    }

    const TRecordStorePtr fks =
        Select(QStringLiteral("select f.constid, OBJECT_NAME(f.constid), fc.name, r.name, %2, rc.name "
                              "from sysforeignkeys f join syscolumns fc on fc.id = f.fkeyid and fc.colid = f.fkey "
                              "join sysobjects r on r.id = f.rkeyid "
                              "join syscolumns rc on rc.id = f.rkeyid and rc.colid = f.rkey "
                              "where f.fkeyid = OBJECT_ID(%1) order by f.constid, f.keyno")
                   .arg(ref, OwnerOf(QStringLiteral("r"))));
    long long lastConstraint = 0;
    for (qsizetype r = 0; r < fks->RowCount(); ++r) {
        const long long id = Number(*fks, r, 0);
        if (tableKeys.empty() || id != lastConstraint || tableKeys.back().Type != SQLDMOKey_Foreign) {
            TDMOKeyFacts key;
            key.Name = Text(*fks, r, 1);
            key.Type = SQLDMOKey_Foreign;
            key.ReferencedTable = Text(*fks, r, 3);
            key.ReferencedTableOwner = Text(*fks, r, 4);
            tableKeys.push_back(std::move(key));
            lastConstraint = id;
        }
        tableKeys.back().KeyColumns << Text(*fks, r, 2);
        tableKeys.back().ReferencedColumns << Text(*fks, r, 5);
    }
    std::stable_sort(tableKeys.begin(), tableKeys.end(),
                     [](const auto& a, const auto& b) { return NameLess(a.Name, b.Name); });

    // Triggers, checks and defaults with their texts (syscomments holds long texts in pieces).
    const TRecordStorePtr deps = Select(
        QStringLiteral("select o.id, o.name, o.xtype, m.text from sysobjects o left join syscomments m on m.id = o.id "
                       "where (o.parent_obj = OBJECT_ID(%1) and o.xtype in ('TR', 'C')) or "
                       "o.id in (select c.cdefault from syscolumns c where c.id = OBJECT_ID(%1)) "
                       "order by o.name, o.id, m.colid")
            .arg(ref));
    struct TDependent {
        QString Name, XType, Text;
    };
    std::vector<long long> order;
    std::map<long long, TDependent> dependents;
    for (qsizetype r = 0; r < deps->RowCount(); ++r) {
        const long long id = Number(*deps, r, 0);
        auto [it, added] = dependents.try_emplace(id);
        if (added) {
            order.push_back(id);
            it->second.Name = Text(*deps, r, 1);
            it->second.XType = Text(*deps, r, 2).trimmed().toUpper();
        }
        it->second.Text += Text(*deps, r, 3);
    }
    std::vector<TDMOTriggerFacts> triggers;
    std::vector<TDMOCheckFacts> checks;
    for (long long id : order) {
        const TDependent& d = dependents[id];
        if (d.XType == QLatin1String("TR"))
            triggers.push_back({d.Name, d.Text});
        else if (d.XType == QLatin1String("C"))
            checks.push_back({d.Name, d.Text});
    }
    for (std::size_t i = 0; i < columns.size() && i < defaultIds.size(); ++i) {
        const auto it = dependents.find(defaultIds[i]);
        if (defaultIds[i] != 0 && it != dependents.end()) {
            columns[i].DefaultName = it->second.Name;
            columns[i].Default = it->second.Text;
        }
    }
    auto byName = [](const auto& a, const auto& b) { return NameLess(a.Name, b.Name); };
    std::stable_sort(triggers.begin(), triggers.end(), byName);
    std::stable_sort(checks.begin(), checks.end(), byName);

    table.FileGroup = fileGroup;
    table.Rows = rowCount;
    table.Columns = std::move(columns);
    table.Indexes = std::move(indexes);
    table.Triggers = std::move(triggers);
    table.Checks = std::move(checks);
    table.Keys = std::move(tableKeys);
}

void TOdbcCatalog::LoadView(const QString& database, TDMOViewFacts& view)
{
    Use(database);
    const QString ref = ObjectRef(view.Owner, view.Name);
    view.Text = ModuleText(ref);
    view.Columns = Columns(ref);
}

void TOdbcCatalog::LoadProcedure(const QString& database, TDMOProcedureFacts& procedure)
{
    Use(database);
    const QString ref = ObjectRef(procedure.Owner, procedure.Name);
    procedure.Text = ModuleText(ref);
    const QString output =
        FMajor >= 8 ? QStringLiteral("c.isoutparam") : QStringLiteral("case when c.status & 64 = 64 then 1 else 0 end");
    const TRecordStorePtr rows =
        Select(QStringLiteral("select c.name, t.name, c.length, %2, c.xprec, c.xscale from syscolumns c "
                              "join systypes t on t.xusertype = c.xusertype "
                              "where c.id = OBJECT_ID(%1) and c.number < 2 and c.name <> '' order by c.colid")
                   .arg(ref, output));
    procedure.Parameters.clear();
    for (qsizetype r = 0; r < rows->RowCount(); ++r)
        procedure.Parameters.push_back({Text(*rows, r, 0), Text(*rows, r, 1), int(Number(*rows, r, 2)),
                                        Flag(*rows, r, 3), int(Number(*rows, r, 4)), int(Number(*rows, r, 5))});
}

void TOdbcCatalog::LoadFunction(const QString& database, TDMOFunctionFacts& function)
{
    Use(database);
    function.Text = ModuleText(ObjectRef(function.Owner, function.Name));
}

} // namespace

std::unique_ptr<TDMOCatalog> CreateOdbcCatalog()
{
    return std::make_unique<TOdbcCatalog>();
}

} // namespace dmo
