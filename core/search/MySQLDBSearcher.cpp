/*
 * Searches MySQL columns with plain statements run through the one Query. Use switches the
 * database and records it in DatabaseName, and LoadTables fills Tables from "show tables". Search
 * lists each table's columns and labels its hits with DatabaseName. Each override does nothing
 * when Query is null.
 */
#include "core/search/MySQLDBSearcher.h"

#include "core/catalog/ColumnDescriptions.h"
#include "core/sql/Quoting.h"
#include "platform/data/ZMySql.h"

#include <memory>

namespace {
constexpr int NoSuchTable = 1146; // ER_NO_SUCH_TABLE
}

QStringList TMySQLDBSearcher::FirstColumn(const QString& sql)
{
    Query->Close();
    Query->SQL().clear();
    Query->SQL() << sql;
    Query->Open();
    QStringList out;
    // Field 0 is the name column of "show tables" and "show databases", and the column name in
    // "show columns".
    for (Query->First(); !Query->Eof(); Query->Next())
        out << Query->Fields(0)->AsString();
    Query->Close();
    return out;
}

void TMySQLDBSearcher::Use(const QString& Name)
{
    Query->Close();
    Query->SQL().clear();
    Query->SQL() << QStringLiteral("use ") + QuoteIdentifier(Name, skMySQL);
    Query->ExecSQL();
    // DatabaseName is set only after the statement succeeds; Search labels every hit with it.
    DatabaseName = Name;
}

void TMySQLDBSearcher::SelectDatabase(const QString& Name)
{
    if (!Query)
        return;
    Use(Name);
    LoadTables();
}

void TMySQLDBSearcher::SwitchBack(const QString& Name)
{
    if (Query)
        Use(Name);
}

void TMySQLDBSearcher::LoadTables()
{
    if (!Query)
        return;
    Tables = FirstColumn(QStringLiteral("show tables"));
}

void TMySQLDBSearcher::ListDatabases()
{
    // This replaces the list Run created, and nothing the server shows is left out.
    if (Query)
        OwnDatabaseList() = FirstColumn(QStringLiteral("show databases"));
}

bool TMySQLDBSearcher::Search(const QString&, TSearchResults& Hits)
{
    if (!Query)
        return false;
    bool found = false;
    for (const QString& table : Tables) {
        QStringList columns;
        try {
            columns = FirstColumn(QStringLiteral("show columns from ") + QuoteIdentifier(table, skMySQL));
        } catch (const EDatabaseError& e) {
            // Another session may drop a table after "show tables" listed it; the rest still count.
            if (e.NativeError() != NoSuchTable)
                throw;
            // The exception skipped FirstColumn's own Close, so the query is closed here before
            // the next table.
            Query->Close();
            continue;
        }
        for (const QString& column : columns) {
            if (!NameMatches(column))
                continue;
            auto info = std::make_unique<TBasicColumnInfo>();
            info->DatabaseName = DatabaseName;
            info->TableName = table;
            info->ColumnName = column;
            Hits.push_back({DatabaseName + QLatin1Char('.') + table + QLatin1Char('.') + column, std::move(info)});
            found = true;
            // Example: with SearchText "id" and no PartialMatch, table orders in database shop
            // yields at most "shop.orders.id".
            if (!PartialMatch)
                break;
        }
    }
    return found;
}
