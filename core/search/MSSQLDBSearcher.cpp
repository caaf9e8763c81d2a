/*
 * Reads a SQL Server catalogue over ADO: sp_tables and sp_databases through Query, the columns
 * schema through Connection into SchemaDataSet, and "use" through Command. SelectDatabase switches
 * the database and then reloads Tables, which Search walks table by table.
 */
#include "core/search/MSSQLDBSearcher.h"

#include "core/catalog/ColumnDescriptions.h"
#include "core/sql/Quoting.h"
#include "platform/data/ADODB.h"

#include <memory>

namespace {

QString FieldText(const TDataSet* data, int index)
{
    const TField* f = data->Fields(index);
    // A NULL field reads as an empty string, so a null table type never equals "table".
    return f->IsNull() ? QString() : f->AsString();
}

void OpenStatement(TADOQuery* query, const QString& sql)
{
    // Closing first drops whatever the shared query still held, so its SQL can be replaced.
    query->Close();
    query->SQL().clear();
    query->SQL() << sql;
    query->Open();
    query->First();
}

} // namespace

void TMSSQLDBSearcher::Use(const QString& Name)
{
    Command->SetCommandText(QStringLiteral("use ") + QuoteIdentifier(Name, skMSSQL));
    Command->Execute();
}

void TMSSQLDBSearcher::SelectDatabase(const QString& Name)
{
    Use(Name);
    // Tables must follow the new database before Search runs. SwitchBack only switches, because no
    // search follows it.
    LoadTables();
}

void TMSSQLDBSearcher::SwitchBack(const QString& Name)
{
    Use(Name);
}

void TMSSQLDBSearcher::LoadTables()
{
    Tables.clear();
    OpenStatement(Query, QStringLiteral("sp_tables"));
    for (; !Query->Eof(); Query->Next())
        if (FieldText(Query, 3).toLower() == QLatin1String("table"))
            Tables << FieldText(Query, 2);
    Query->Close();
}

void TMSSQLDBSearcher::ListDatabases()
{
    QStringList& list = OwnDatabaseList();
    OpenStatement(Query, QStringLiteral("sp_databases"));
    for (; !Query->Eof(); Query->Next()) {
        const QString name = FieldText(Query, 0);
        if (name.compare(QLatin1String("master"), Qt::CaseInsensitive) != 0 &&
            name.compare(QLatin1String("temp"), Qt::CaseInsensitive) != 0)
            list << name;
    }
    Query->Close();
}

bool TMSSQLDBSearcher::Search(const QString&, TSearchResults& Hits)
{
    bool found = false;
    for (const QString& table : Tables) {
        // The restrictions are catalog, schema, table and column. Only the table is fixed, so the
        // columns of every schema's table with that name come back.
        Connection->OpenSchema(siColumns, {QVariant(), QVariant(), table, QVariant()}, SchemaDataSet);
        for (SchemaDataSet->First(); !SchemaDataSet->Eof(); SchemaDataSet->Next()) {
            TSimpleFieldDef def;
            ReadSchemaColumn(*SchemaDataSet, def);
            // The SearchText parameter is not read; NameMatches compares with the member of the
            // same name.
            if (!NameMatches(def.Name))
                continue;
            auto info = std::make_unique<TBasicColumnInfo>();
            info->TableName = table;
            info->ColumnName = def.Name;
            Hits.push_back(
                {table + QLatin1Char('.') + (IncludeTypeInfo ? def.GetColumnDefinition() : def.Name), std::move(info)});
            found = true;
            if (!PartialMatch)
                break;
        }
    }
    SchemaDataSet->Close();
    return found;
}
