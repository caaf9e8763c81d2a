/*
 * Implements the in-memory catalogue. TFakeDMOInstall creates one shared TFakeDMOServer and
 * registers a factory that hands that same server to each catalogue it makes, so a test fills the
 * server first and reads its Calls afterwards. Every catalogue query first passes through Require,
 * which logs the call and throws EDMOError unless Connect has succeeded on that catalogue. List
 * calls return sorted copies cut down to name, owner and system flag, and load calls overwrite the
 * caller's facts with the stored full ones. The lower-cased Failures map makes database lookups
 * and object loads throw the configured message.
 */
#include "tests/support/FakeDmo.h"

#include <algorithm>

using namespace dmo;

namespace {

// Names are compared without regard to case, as they are everywhere in this fake.
bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Lists come ordered by name, as the real catalogue delivers them.
template <class Facts> void SortByName(std::vector<Facts>& list)
{
    // The stable sort keeps insertion order among names that differ only in case, such as "orders"
    // and "Orders".
    std::stable_sort(list.begin(), list.end(),
                     [](const Facts& a, const Facts& b) { return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0; });
}

// Both name and owner must match, ignoring case; among duplicates the first stored entry wins.
template <class Facts> const Facts* FindFacts(const std::vector<Facts>& list, const Facts& wanted)
{
    for (const auto& f : list)
        if (SameName(f.Name, wanted.Name) && SameName(f.Owner, wanted.Owner))
            return &f;
    return nullptr;
}

} // namespace

TFakeDMODatabase& TFakeDMOServer::AddDatabase(const QString& name)
{
    // The returned reference holds only until the next AddDatabase, because push_back may
    // reallocate the vector.
    Databases.push_back(TFakeDMODatabase{name, {}, {}, {}, {}});
    return Databases.back();
}

TFakeDMODatabase* TFakeDMOServer::FindDatabase(const QString& name)
{
    for (auto& d : Databases)
        if (SameName(d.Name, name))
            return &d;
    return nullptr;
}

void TFakeDMOCatalog::Require(const QString& call, const QString& name)
{
    // The call is logged before the connection check, so refused calls still appear in Calls.
    FServer->Calls.append(name.isEmpty() ? call : call + QLatin1Char(' ') + name);
    if (!FConnected)
        throw EDMOError(QStringLiteral("[SQL-DMO]The fake catalogue is not connected."));
}

TFakeDMODatabase& TFakeDMOCatalog::Database(const QString& name)
{
    // The failure is checked before existence, so a failure can be set for a database that was
    // never added.
    if (auto it = FServer->Failures.constFind(name.toLower()); it != FServer->Failures.constEnd())
        throw EDMOError(*it);
    TFakeDMODatabase* d = FServer->FindDatabase(name);
    if (!d)
        throw EDMOError(
            QStringLiteral("[Microsoft][ODBC SQL Server Driver][SQL Server]Database '%1' does not exist.").arg(name));
    return *d;
}

void TFakeDMOCatalog::Connect(const QString& serverName, const QString& login, const QString& password, bool integrated)
{
    // The attempt is logged before any failure, e.g. "Connect srv sa integrated=0".
    FServer->Calls.append(QStringLiteral("Connect %1 %2 integrated=%3").arg(serverName, login).arg(integrated ? 1 : 0));
    // A failed connect leaves the catalogue disconnected, even if an earlier connect had
    // succeeded.
    FConnected = false;
    if (!FServer->ConnectError.isEmpty())
        throw EDMOError(FServer->ConnectError);
    if (integrated) {
        if (FServer->IntegratedLogin.isEmpty())
            throw EDMOError(QStringLiteral(
                "[Microsoft][ODBC SQL Server Driver][SQL Server]Login failed. The login is not a trusted account."));
        FLogin = FServer->IntegratedLogin;
    } else {
        bool accepted = false;
        // The login name matches without regard to case, but the password must match exactly.
        for (auto it = FServer->AcceptedLogins.cbegin(); it != FServer->AcceptedLogins.cend(); ++it)
            if (SameName(it.key(), login) && it.value() == password)
                accepted = true;
        if (!accepted)
            throw EDMOError(QStringLiteral("[Microsoft][ODBC SQL Server Driver][SQL Server]Login failed for user '%1'.")
                                .arg(login));
        // The login is kept as the caller spelled it, not in the case of the map key.
        FLogin = login;
    }
    FConnected = true;
}

void TFakeDMOCatalog::Disconnect()
{
    FConnected = false;
}

QString TFakeDMOCatalog::TrueLogin()
{
    Require(QStringLiteral("TrueLogin"), {});
    return FLogin;
}

std::vector<TDMOLoginFacts> TFakeDMOCatalog::Logins()
{
    Require(QStringLiteral("Logins"), {});
    // The list is copied so that sorting never reorders the server's own list.
    auto list = FServer->Logins;
    SortByName(list);
    return list;
}

QStringList TFakeDMOCatalog::Databases()
{
    Require(QStringLiteral("Databases"), {});
    QStringList names;
    for (const auto& d : FServer->Databases)
        names.append(d.Name);
    // Database names are sorted without regard to case, like the object lists.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

namespace {

// The list level of a set of facts: name, owner and system flag only.
template <class Facts> std::vector<Facts> ListLevel(const std::vector<Facts>& all)
{
    std::vector<Facts> list;
    for (const auto& f : all) {
        Facts item;
        item.Name = f.Name;
        item.Owner = f.Owner;
        // Only facts types that have a SystemObject member copy it; every other field keeps its
        // default.
        if constexpr (requires { item.SystemObject; })
            item.SystemObject = f.SystemObject;
        list.push_back(std::move(item));
    }
    SortByName(list);
    return list;
}

// Fills the wanted object's details from the stored facts, or fails as asked.
template <class Facts>
void LoadFrom(const QMap<QString, QString>& failures, const std::vector<Facts>& all, Facts& wanted)
{
    // Failures are keyed by object name alone and share the map with database names, so they apply
    // whatever the owner or database.
    if (auto it = failures.constFind(wanted.Name.toLower()); it != failures.constEnd())
        throw EDMOError(*it);
    const Facts* found = FindFacts(all, wanted);
    if (!found)
        throw EDMOError(QStringLiteral("[SQL-DMO]The object '%1.%2' no longer exists.").arg(wanted.Owner, wanted.Name));
    // The whole stored entry replaces the wanted one, including the stored case of its name and
    // owner.
    wanted = *found;
}

} // namespace

std::vector<TDMOTableFacts> TFakeDMOCatalog::Tables(const QString& database)
{
    // Require logs the database before Database() can throw for a failure or a missing database.
    Require(QStringLiteral("Tables"), database);
    return ListLevel(Database(database).Tables);
}

void TFakeDMOCatalog::LoadTable(const QString& database, TDMOTableFacts& table)
{
    // The logged argument reads like "Sales dbo.Orders".
    Require(QStringLiteral("LoadTable"), database + QLatin1Char(' ') + table.Owner + QLatin1Char('.') + table.Name);
    LoadFrom(FServer->Failures, Database(database).Tables, table);
}

std::vector<TDMOViewFacts> TFakeDMOCatalog::Views(const QString& database)
{
    Require(QStringLiteral("Views"), database);
    return ListLevel(Database(database).Views);
}

void TFakeDMOCatalog::LoadView(const QString& database, TDMOViewFacts& view)
{
    Require(QStringLiteral("LoadView"), database + QLatin1Char(' ') + view.Owner + QLatin1Char('.') + view.Name);
    LoadFrom(FServer->Failures, Database(database).Views, view);
}

std::vector<TDMOProcedureFacts> TFakeDMOCatalog::Procedures(const QString& database)
{
    Require(QStringLiteral("Procedures"), database);
    return ListLevel(Database(database).Procedures);
}

void TFakeDMOCatalog::LoadProcedure(const QString& database, TDMOProcedureFacts& procedure)
{
    Require(QStringLiteral("LoadProcedure"),
            database + QLatin1Char(' ') + procedure.Owner + QLatin1Char('.') + procedure.Name);
    LoadFrom(FServer->Failures, Database(database).Procedures, procedure);
}

std::vector<TDMOFunctionFacts> TFakeDMOCatalog::Functions(const QString& database)
{
    Require(QStringLiteral("Functions"), database);
    return ListLevel(Database(database).Functions);
}

void TFakeDMOCatalog::LoadFunction(const QString& database, TDMOFunctionFacts& function)
{
    Require(QStringLiteral("LoadFunction"),
            database + QLatin1Char(' ') + function.Owner + QLatin1Char('.') + function.Name);
    LoadFrom(FServer->Failures, Database(database).Functions, function);
}

TFakeDMOInstall::TFakeDMOInstall()
{
    // The lambda holds its own shared pointer, so catalogues keep the server alive even after the
    // install object is gone.
    std::shared_ptr<TFakeDMOServer> server = FServer;
    SetCatalogFactory([server] { return std::make_unique<TFakeDMOCatalog>(server); });
}

TFakeDMOInstall::~TFakeDMOInstall()
{
    SetCatalogFactory({});
}

TDMOColumnFacts FakeColumn(const QString& name, const QString& type, int length, bool allowNulls, bool inPrimaryKey,
                           const QString& defaultText)
{
    TDMOColumnFacts c;
    c.Name = name;
    c.DataType = type;
    // The physical type is set to the declared type.
    c.PhysicalDataType = type;
    c.Length = length;
    c.AllowNulls = allowNulls;
    c.InPrimaryKey = inPrimaryKey;
    c.Default = defaultText;
    return c;
}

TDMOTableFacts FakeTable(const QString& name, std::vector<TDMOColumnFacts> columns, const QString& owner)
{
    TDMOTableFacts t;
    t.Name = name;
    t.Owner = owner;
    t.Columns = std::move(columns);
    return t;
}

// Only EDMOError is caught; any other exception from f propagates.
QString DMOErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EDMOError& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}
