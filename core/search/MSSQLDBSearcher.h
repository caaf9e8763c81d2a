// Column search on a SQL Server connection over ADO: the catalogue procedures sp_tables and
// sp_databases and the connection's columns schema.
#pragma once

#include "core/search/GenericDBSearcher.h"

class TADOCommand;
class TADOConnection;
class TADODataSet;
class TADOQuery;

class TMSSQLDBSearcher : public TGenericDBSearcher {
public:
    using TGenericDBSearcher::TGenericDBSearcher;

    TADOQuery* Query = nullptr;
    TADOConnection* Connection = nullptr;
    TADODataSet* SchemaDataSet = nullptr;
    TADOCommand* Command = nullptr;

    // Switches the connection's database; DatabaseName stays as it was.
    void SelectDatabase(const QString& Name) override;
    // The user tables; views and system tables are never searched.
    void LoadTables() override;
    // Lines "table.column", or with IncludeTypeInfo "table." and the column's definition, each
    // with a TBasicColumnInfo of table and column; the hits carry no database.
    bool Search(const QString& SearchText, TSearchResults& Hits) override;

protected:
    // Every database but master and temp.
    void ListDatabases() override;
    void SwitchBack(const QString& Name) override;

private:
    void Use(const QString& Name);
};
