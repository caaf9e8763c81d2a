// Logging in the SQL Server management objects, a login's default database and table scripts.
#include "core/catalog/SqlServerLoginAndScripts.h"

#include "core/session/ServerKind.h"
#include "core/sql/Quoting.h"

namespace {

// The flags of the "Build Script" table script: the create statement, guarded by an existence
// test, with header comments and no command terminators.
constexpr int kBuildScriptType = 167940;

// The table of the database whose name equals TableName exactly, case included; null when none.
dmo::TTable* FindTableExactly(dmo::TSQLServer& Server, const QString& DatabaseName, const QString& TableName,
                              const QString& Owner)
{
    // The database name is quoted in the SQL Server form before the lookup, and Owner is passed
    // along to the collection's Item.
    dmo::TDatabase& database = Server.Databases().Item(QuoteIdentifier(DatabaseName, skMSSQL7), Owner);
    auto& tables = database.Tables();
    const int count = tables.Count();
    // The tables collection counts from 1. The first table whose name matches wins, and ==
    // compares case included, so a name that differs only in case is not found.
    for (int i = 1; i <= count; ++i) {
        dmo::TTable& table = tables.Item(i);
        if (table.Name() == TableName)
            return &table;
    }
    return nullptr;
}

void AppendLine(QStringList* Lines, const QString& Text)
{
    // A null list drops the text without error.
    if (Lines)
        Lines->append(Text);
}

} // namespace

dmo::TSQLServer& RequireDMOServer(dmo::TSQLServer* Server)
{
    if (!Server)
        throw dmo::EDMOError(QStringLiteral("[SQL-DMO]There is no server object: no SQL Server connection is open."));
    return *Server;
}

bool ConnectDMOServer(dmo::TSQLServerPtr& Server, const QString& ServerName, const QString& Login,
                      const QString& Password)
{
    try {
        // The new object is stored in Server before logging in, so after a failed Connect the
        // caller still holds an unconnected object.
        Server = std::make_shared<dmo::TSQLServer>();
    } catch (const Exception& e) {
        throw EvhMSSQLError(QStringLiteral("Error creating Sqldmo.SQLServer Object \r") + e.Message());
    }
    // An empty login selects integrated security; the login and password are still passed to
    // Connect.
    Server->SetLoginSecure(Login.isEmpty());
    try {
        Server->Connect(ServerName, Login, Password);
    } catch (const Exception& e) {
        throw EvhMSSQLError(QStringLiteral("Error connecting to MSSQL via DMO. \r") + e.Message());
    }
    // Only a Status above 0 counts as logged in; any other value returns false without an
    // exception.
    return Server->Status() > 0;
}

QString GetLoginDefaultDatabase(dmo::TSQLServer* Server)
{
    dmo::TSQLServer& server = RequireDMOServer(Server);
    const QString login = server.Login();
    auto& logins = server.Logins();
    const int count = logins.Count();
    // Logins count from 1 and names compare ignoring case. The first match gives its default
    // database.
    for (int i = 1; i <= count; ++i) {
        dmo::TLogin& item = logins.Item(i);
        if (item.Name().compare(login, Qt::CaseInsensitive) == 0)
            return item.Database();
    }
    return {};
}

void ScriptDMOTable(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& TableName,
                    const QString& Owner, QStringList* Lines)
{
    dmo::TTable* table = FindTableExactly(RequireDMOServer(Server), DatabaseName, TableName, Owner);
    // A missing table still appends one entry, an empty string, so the list always grows by
    // exactly one.
    AppendLine(Lines, table ? table->Script(kBuildScriptType, QStringLiteral("dmoscript.txt")) : QString());
}

void ScriptDMOObject(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& TableName,
                     const QString& Owner, QStringList* Lines, int ScriptType, int Script2Type)
{
    dmo::TTable* table = FindTableExactly(RequireDMOServer(Server), DatabaseName, TableName, Owner);
    // Unlike ScriptDMOTable, no file name is given and the caller's two flag values go to Script;
    // a missing table again appends an empty entry.
    AppendLine(Lines, table ? table->Script(ScriptType, {}, {}, Script2Type) : QString());
}

QString BoolToText(bool Value)
{
    return Value ? QStringLiteral("True") : QStringLiteral("False");
}
