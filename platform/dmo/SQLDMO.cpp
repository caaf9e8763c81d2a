// The server management object model over a catalogue back end.
#include "platform/dmo/SQLDMO.h"

#include "platform/Paths.h"

#include <sys/stat.h>

namespace dmo {

namespace {

TDMOCatalogFactory& Factory()
{
    static TDMOCatalogFactory factory;
    return factory;
}

// The mode a newly created file gets from the process's umask.
mode_t NewFileMode()
{
    // The umask can only be read by setting it, so it is set to 0 and the old value put back at
    // once; with a mask of 022 the result is 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Builds the items of a collection from a list of facts.
template <class T, class Facts, class... Args>
std::vector<std::unique_ptr<T>> MakeItems(std::vector<Facts> facts, Args&... args)
{
    // The extra arguments come before the facts in the constructor call, so
    // MakeItems<TTable>(facts, server, name) builds TTable(server, name, fact) for each fact. The
    // facts vector is taken by value, so each fact is moved out of it.
    std::vector<std::unique_ptr<T>> items;
    items.reserve(facts.size());
    for (auto& f : facts)
        items.push_back(std::make_unique<T>(args..., std::move(f)));
    return items;
}

// Only each fact's Name survives; the trigger, check and key lists keep nothing else.
template <class Facts> std::vector<std::unique_ptr<TNamedObject>> MakeNamed(const std::vector<Facts>& facts)
{
    std::vector<std::unique_ptr<TNamedObject>> items;
    items.reserve(facts.size());
    for (const auto& f : facts)
        items.push_back(std::make_unique<TNamedObject>(f.Name));
    return items;
}

} // namespace

void SetCatalogFactory(TDMOCatalogFactory factory)
{
    // CreateCatalog tests the stored function as a bool, so storing an empty function brings back
    // the FreeTDS back end.
    Factory() = std::move(factory);
}

std::unique_ptr<TDMOCatalog> CreateCatalog()
{
    // A factory that returns null is caught by the check below, so the server never holds a null
    // back end.
    std::unique_ptr<TDMOCatalog> catalog = Factory() ? Factory()() : CreateOdbcCatalog();
    if (!catalog)
        throw EDMOError(QStringLiteral("[SQL-DMO]No catalogue back end could be made for the server object."));
    return catalog;
}

QString UnbracketName(const QString& name)
{
    // Anything not wholly enclosed stays as given, including a lone "[" (size 1). "[]" gives an
    // empty name. "[a]]b]" has the inner text "a]]b", and collapsing "]]" makes it "a]b".
    if (name.size() < 2 || !name.startsWith(QLatin1Char('[')) || !name.endsWith(QLatin1Char(']')))
        return name;
    QString inner = name.mid(1, name.size() - 2);
    inner.replace(QStringLiteral("]]"), QStringLiteral("]"));
    return inner;
}

// ---- TSQLServer ---------------------------------------------------------------------------

TSQLServer::TSQLServer(std::unique_ptr<TDMOCatalog> catalog)
    : FCatalog(catalog ? std::move(catalog) : CreateCatalog()),
      FDatabases(QStringLiteral("Databases"),
                 [this] {
                     // Catalog() raises before Connect. TDMOCollection::Load sets FLoaded only
                     // after the loader returns, so a failed first use is retried on the next use.
                     std::vector<std::unique_ptr<TDatabase>> items;
                     for (const QString& name : Catalog().Databases())
                         items.push_back(std::make_unique<TDatabase>(*this, name));
                     return items;
                 }),
      FLogins(QStringLiteral("Logins"), [this] { return MakeItems<TLogin>(Catalog().Logins()); })
{
}

TSQLServer::~TSQLServer()
{
    DisConnect();
}

void TSQLServer::Connect(const QString& serverName, const QString& login, const QString& password)
{
    // The old session's objects are dropped before the new login. If the back end's Connect
    // throws, FServerName and FLogin already hold the new values.
    DisConnect();
    FServerName = serverName;
    // An integrated login goes in as the platform's own account: no name or password of ours.
    FLogin = FLoginSecure ? QString() : login;
    // Under an integrated login the given login and password are not passed on; the back end gets
    // empty strings and the integrated flag.
    if (FLoginSecure)
        FCatalog->Connect(serverName, {}, {}, true);
    else
        FCatalog->Connect(serverName, login, password, false);
}

int TSQLServer::Status() const
{
    // Reports 1 only while the back end says it is connected; after DisConnect or a failed Connect
    // it is 0.
    return FCatalog && FCatalog->Connected() ? 1 : 0;
}

void TSQLServer::DisConnect()
{
    // The objects of a session must not outlive it: the next session reads them anew.
    FDatabases.Refresh();
    FLogins.Refresh();
    if (FCatalog)
        FCatalog->Disconnect();
}

QString TSQLServer::Login()
{
    // Under an integrated login FLogin stays empty after Connect, so the server's name for the
    // account is fetched on first use and cached. The next Connect resets the cache.
    if (FLogin.isEmpty() && FLoginSecure && Status() > 0)
        FLogin = FCatalog->TrueLogin();
    return FLogin;
}

TDMOCollection<TDatabase>& TSQLServer::Databases()
{
    return FDatabases;
}

TDMOCollection<TLogin>& TSQLServer::Logins()
{
    return FLogins;
}

TDMOCatalog& TSQLServer::Catalog()
{
    // Every loader and detail load goes through here, so any read of the model while disconnected
    // raises this error and not a back end failure.
    if (Status() <= 0)
        throw EDMOError(QStringLiteral("[SQL-DMO]This operation needs a connection to the server; connect first."));
    return *FCatalog;
}

// ---- TDatabase ----------------------------------------------------------------------------

TDatabase::TDatabase(TSQLServer& server, QString name)
    : FServer(server), FName(std::move(name)),
      FTables(QStringLiteral("Tables"),
              [this] { return MakeItems<TTable>(FServer.Catalog().Tables(FName), FServer, FName); }),
      FViews(QStringLiteral("Views"),
             [this] { return MakeItems<TView>(FServer.Catalog().Views(FName), FServer, FName); }),
      FProcedures(QStringLiteral("StoredProcedures"),
                  [this] { return MakeItems<TStoredProcedure>(FServer.Catalog().Procedures(FName), FServer, FName); }),
      FFunctions(QStringLiteral("UserDefinedFunctions"),
                 [this] { return MakeItems<TUserDefinedFunction>(FServer.Catalog().Functions(FName), FServer, FName); })
{
}

TDMOCollection<TTable>& TDatabase::Tables()
{
    return FTables;
}

TDMOCollection<TView>& TDatabase::Views()
{
    return FViews;
}

TDMOCollection<TStoredProcedure>& TDatabase::StoredProcedures()
{
    return FProcedures;
}

TDMOCollection<TUserDefinedFunction>& TDatabase::UserDefinedFunctions()
{
    return FFunctions;
}

// ---- TTable -------------------------------------------------------------------------------

TTable::TTable(TSQLServer& server, QString database, TDMOTableFacts facts)
    : FServer(server), FDatabase(std::move(database)), F(std::move(facts)),
      FColumns(QStringLiteral("Columns"),
               [this] {
                   // The list-level facts have no columns, so the details load first. All five
                   // collections share one load, because LoadDetails runs only once.
                   LoadDetails();
                   std::vector<std::unique_ptr<TColumn>> items;
                   for (const auto& c : F.Columns)
                       items.push_back(std::make_unique<TColumn>(c));
                   return items;
               }),
      FIndexes(QStringLiteral("Indexes"),
               [this] {
                   LoadDetails();
                   std::vector<std::unique_ptr<TIndex>> items;
                   for (const auto& i : F.Indexes)
                       items.push_back(std::make_unique<TIndex>(i));
                   return items;
               }),
      FTriggers(QStringLiteral("Triggers"),
                [this] {
                    LoadDetails();
                    return MakeNamed(F.Triggers);
                }),
      FChecks(QStringLiteral("Checks"),
              [this] {
                  LoadDetails();
                  return MakeNamed(F.Checks);
              }),
      FKeys(QStringLiteral("Keys"), [this] {
          LoadDetails();
          return MakeNamed(F.Keys);
      })
{
}

void TTable::LoadDetails()
{
    // Once the details are loaded they are never read again for this object. Fresh facts come only
    // from a new TTable, made after the owning database's Tables collection is refreshed.
    if (FDetailsLoaded)
        return;
    // Loaded into a copy, so a failed load leaves the list-level facts as they were.
    TDMOTableFacts facts = F;
    FServer.Catalog().LoadTable(FDatabase, facts);
    F = std::move(facts);
    FDetailsLoaded = true;
}

QString TTable::FileGroup()
{
    LoadDetails();
    return F.FileGroup;
}

long long TTable::Rows()
{
    LoadDetails();
    return F.Rows;
}

TDMOCollection<TColumn>& TTable::Columns()
{
    return FColumns;
}

TDMOCollection<TIndex>& TTable::Indexes()
{
    return FIndexes;
}

TDMOCollection<TNamedObject>& TTable::Triggers()
{
    return FTriggers;
}

TDMOCollection<TNamedObject>& TTable::Checks()
{
    return FChecks;
}

TDMOCollection<TNamedObject>& TTable::Keys()
{
    return FKeys;
}

const TDMOTableFacts& TTable::Facts()
{
    LoadDetails();
    return F;
}

QString TTable::Script(int scriptType, const QString& scriptFilePath, const QString& newName, int script2Type)
{
    const QString text = ScriptTable(Facts(), scriptType, script2Type, newName);
    if (!scriptFilePath.isEmpty()) {
        QString why;
        // The file gets the mode a plain new file would get under the current umask; on failure
        // `why` carries the reason into the error. The text is returned whether or not a file was
        // written.
        if (!WriteFileAtomic(scriptFilePath, text.toUtf8(), NewFileMode(), &why))
            throw EDMOError(
                QStringLiteral("[SQL-DMO]The script file '%1' could not be written: %2").arg(scriptFilePath, why));
    }
    return text;
}

// ---- TView --------------------------------------------------------------------------------

TView::TView(TSQLServer& server, QString database, TDMOViewFacts facts)
    : FServer(server), FDatabase(std::move(database)), F(std::move(facts))
{
}

void TView::LoadDetails()
{
    if (FDetailsLoaded)
        return;
    TDMOViewFacts facts = F;
    FServer.Catalog().LoadView(FDatabase, facts);
    F = std::move(facts);
    FDetailsLoaded = true;
}

QString TView::Text()
{
    LoadDetails();
    return F.Text;
}

std::vector<TColumn> TView::ListColumns()
{
    LoadDetails();
    std::vector<TColumn> columns;
    columns.reserve(F.Columns.size());
    for (const auto& c : F.Columns)
        columns.emplace_back(c);
    return columns;
}

// ---- TStoredProcedure and its parameter table ---------------------------------------------

QString TQueryResults::GetColumnString(int row, int column) const
{
    // Rows run from 1 to Rows() and columns from 1 to 7. With 2 parameters, (3, 1) and (1, 8) both
    // raise.
    if (row < 1 || row > Rows() || column < 1 || column > Columns())
        throw EDMOError(QStringLiteral("[SQL-DMO]The cell (%1, %2) is outside the results (%3 rows, %4 columns).")
                            .arg(row)
                            .arg(column)
                            .arg(Rows())
                            .arg(Columns()));
    // The 1-based row maps to the 0-based index row - 1.
    const TDMOParameterFacts& p = FRows[std::size_t(row - 1)];
    switch (column) {
    case 1: return p.Name;
    case 2: return p.DataType;
    case 3: return QString::number(p.Length);
    case 5: return p.Output ? QStringLiteral("1") : QStringLiteral("0");
    case 6: return QString::number(p.Precision);
    case 7: return QString::number(p.Scale);
    // Column 4 has no fact behind it and gives an empty string.
    default: return {};
    }
}

int TQueryResults::GetColumnLong(int row, int column) const
{
    // Text that is not a number converts to 0, so the name, type and empty columns read as 0;
    // column 5 reads as 1 or 0.
    return GetColumnString(row, column).toInt();
}

TStoredProcedure::TStoredProcedure(TSQLServer& server, QString database, TDMOProcedureFacts facts)
    : FServer(server), FDatabase(std::move(database)), F(std::move(facts))
{
}

void TStoredProcedure::LoadDetails()
{
    if (FDetailsLoaded)
        return;
    TDMOProcedureFacts facts = F;
    FServer.Catalog().LoadProcedure(FDatabase, facts);
    F = std::move(facts);
    FDetailsLoaded = true;
}

QString TStoredProcedure::Text()
{
    LoadDetails();
    return F.Text;
}

TQueryResults TStoredProcedure::EnumParameters()
{
    LoadDetails();
    // The results get their own copy of the parameter list, so they stay usable after this
    // procedure object is destroyed.
    return TQueryResults(F.Parameters);
}

// ---- TUserDefinedFunction -----------------------------------------------------------------

TUserDefinedFunction::TUserDefinedFunction(TSQLServer& server, QString database, TDMOFunctionFacts facts)
    : FServer(server), FDatabase(std::move(database)), F(std::move(facts))
{
}

QString TUserDefinedFunction::Text()
{
    // Same load-once pattern as the other objects: loading into a copy means a throwing
    // LoadFunction leaves F and the flag unchanged, so the next call tries again.
    if (!FDetailsLoaded) {
        TDMOFunctionFacts facts = F;
        FServer.Catalog().LoadFunction(FDatabase, facts);
        F = std::move(facts);
        FDetailsLoaded = true;
    }
    return F.Text;
}

} // namespace dmo
