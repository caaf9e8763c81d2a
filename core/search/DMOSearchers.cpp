/*
 * Searches SQL-DMO server objects for matching columns or stored procedures. Each Run binds
 * Database to the named database of SQLServer before handing over to TGenericDBSearcher::Run, and
 * Search and LoadTables rely on Database being set. The column searcher checks column names of the
 * tables in Tables and adds hits with TBasicColumnInfo to the Hits it is given. The procedure
 * searcher matches procedure names, or scans each procedure's text with TStreamScanner, and writes
 * straight into Results. A DMO error on one object is added to Results as an entry with only a
 * message, and the search goes on.
 */
#include "core/search/DMOSearchers.h"

#include "core/catalog/ColumnDescriptions.h"
#include "core/catalog/SqlServerCatalog.h"
#include "core/search/ProcSearchInfo.h"
#include "core/sql/PatternMatcher.h"
#include "core/sql/StreamScanner.h"
#include "core/util/TextRoutines.h"
#include "platform/dmo/SQLDMO.h"

#include <memory>

namespace {

// The procedure texts are read this many characters at a time.
constexpr int ScanChunkSize = 1024;

QStringList ServerDatabases(dmo::TSQLServer& server)
{
    QStringList out;
    auto& databases = server.Databases();
    // DMO collections are indexed from 1 to Count inclusive.
    for (int i = 1, n = databases.Count(); i <= n; ++i)
        out << databases.Item(i).Name();
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Columns

void TMSSQLDMOColumnSearcher::Run()
{
    Database = &SQLServer->Databases().Item(DatabaseName);
    TGenericDBSearcher::Run();
}

void TMSSQLDMOColumnSearcher::SelectDatabase(const QString& Name)
{
    // Changing the database reloads Tables, which Search walks.
    Database = &SQLServer->Databases().Item(Name);
    LoadTables();
}

void TMSSQLDMOColumnSearcher::LoadTables()
{
    Tables.clear();
    // With no database bound, Tables stays empty and Search finds nothing.
    if (!Database)
        return;
    auto& tables = Database->Tables();
    for (int i = 1, n = tables.Count(); i <= n; ++i) {
        dmo::TTable& table = tables.Item(i);
        // System tables are dropped only when ExcludeSystemObjects is set.
        if (!(ExcludeSystemObjects && table.SystemObject()))
            Tables << table.Name();
    }
}

void TMSSQLDMOColumnSearcher::ListDatabases()
{
    OwnDatabaseList() = ServerDatabases(*SQLServer);
}

bool TMSSQLDMOColumnSearcher::Search(const QString&, TSearchResults& Hits)
{
    bool found = false;
    for (const QString& name : Tables) {
        try {
            // Tables are looked up by name in the current Database, so it must be the database
            // LoadTables read them from.
            dmo::TTable& table = Database->Tables().Item(name);
            auto& columns = table.Columns();
            for (int i = 1, n = columns.Count(); i <= n; ++i) {
                dmo::TColumn& column = columns.Item(i);
                if (!NameMatches(column.Name()))
                    continue;
                // Example: "pubs.authors.au_id", or "pubs.authors.au_id varchar 11" with type
                // information.
                QString line = Database->Name() + QLatin1Char('.') + table.Name() + QLatin1Char('.') + column.Name();
                if (IncludeTypeInfo)
                    line += QLatin1Char(' ') + column.DataType() + QLatin1Char(' ') + QString::number(column.Length());
                auto info = std::make_unique<TBasicColumnInfo>();
                info->DatabaseName = Database->Name();
                info->TableName = table.Name();
                info->ColumnName = column.Name();
                Hits.push_back({line, std::move(info)});
                found = true;
                // Without PartialMatch, the search stops at the first matching column of each
                // table.
                if (!PartialMatch)
                    break;
            }
        } catch (const dmo::EDMOError& e) {
            // The error is recorded and the next table is tried; hits already added for this table
            // remain.
            Results.push_back({e.Message(), nullptr});
        }
    }
    return found;
}

// ---------------------------------------------------------------------------------------------
// Procedures

void TMSSQLDMOProcSearcher::Run()
{
    // The pattern is compiled only for text searches, before the database is looked up.
    if (SearchProcedureText)
        CompileRegExp(SearchText);
    Database = &SQLServer->Databases().Item(DatabaseName);
    TGenericDBSearcher::Run();
}

void TMSSQLDMOProcSearcher::SelectDatabase(const QString& Name)
{
    Database = &SQLServer->Databases().Item(Name);
}

void TMSSQLDMOProcSearcher::ListDatabases()
{
    OwnDatabaseList() = ServerDatabases(*SQLServer);
}

void TMSSQLDMOProcSearcher::ScanProcedureText(const QString& procedure, const QString& owner, const QString& label,
                                              const QString& text)
{
    QStringList hits;
    try {
        // The appended line break ends the last line for the scanner. Each hit is a string of
        // line, column and position separated by ":".
        TStreamScanner scanner(text + QStringLiteral("\r\n"), ScanChunkSize, &hits, SearchText);
        scanner.Scan();
    } catch (const EPatternError&) {
        throw; // the same for every procedure: the search as a whole fails
    } catch (const Exception& e) {
        // Any other scan error is recorded, and only this procedure is skipped.
        Results.push_back({e.Message(), nullptr});
        return;
    }
    const QString database = Database->Name();
    QStringList pieces;
    for (const QString& hit : hits) {
        pieces.clear();
        // Missing pieces come back empty from value() and read as 0 through toInt.
        SplitToList(QLatin1Char(':'), hit, &pieces);
        auto info = std::make_unique<TProcSearchInfo>();
        info->Line = pieces.value(0).toInt();
        info->Column = pieces.value(1).toInt();
        info->Position = pieces.value(2).toInt();
        info->ProcedureName = procedure;
        info->ProcedureOwner = owner;
        info->SearchText = SearchText;
        info->DatabaseName = database;
        // With database "pubs" and hit "3:5:42", the text is "[pubs." followed by the label, then
        // "] Line: 3  Character: 5   (42)".
        Results.push_back({QStringLiteral("[%1.%2] Line: %3  Character: %4   (%5)")
                               .arg(database, label, pieces.value(0), pieces.value(1), pieces.value(2)),
                           std::move(info)});
    }
}

bool TMSSQLDMOProcSearcher::Search(const QString&, TSearchResults&)
{
    auto& procedures = Database->StoredProcedures();
    QSet<QString> shared;
    try {
        // If this fails, shared stays empty and labels are built without it.
        shared = SharedProcedureNames(procedures);
    } catch (const dmo::EDMOError&) {
        // Each procedure the server does not give is reported below, once.
    }
    for (int i = 1, n = procedures.Count(); i <= n; ++i) {
        dmo::TStoredProcedure* procedure = nullptr;
        QString text;
        try {
            // Item, SystemObject and Text all sit inside the try, so a procedure that fails on any
            // of them is reported and skipped.
            procedure = &procedures.Item(i);
            if (ExcludeSystemObjects && procedure->SystemObject())
                continue;
            if (SearchProcedureText)
                text = procedure->Text();
        } catch (const dmo::EDMOError& e) {
            Results.push_back({e.Message(), nullptr});
            continue;
        }
        const QString label = ProcedureLabel(procedure->Owner(), procedure->Name(), shared);
        if (SearchProcedureText)
            ScanProcedureText(procedure->Name(), procedure->Owner(), label, text);
        else if (NameMatches(procedure->Name()))
            Results.push_back({Database->Name() + QLatin1Char('.') + label, nullptr});
    }
    // Always false, whatever was found.
    return false;
}
