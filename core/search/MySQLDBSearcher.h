// Column search on a MySQL connection through its statements: "use", "show tables",
// "show databases", "show columns from".
#pragma once

#include "core/search/GenericDBSearcher.h"

class TZMySqlQuery;

class TMySQLDBSearcher : public TGenericDBSearcher {
public:
    using TGenericDBSearcher::TGenericDBSearcher;

    // Every statement runs here; without a query nothing happens.
    TZMySqlQuery* Query = nullptr;

    void SelectDatabase(const QString& Name) override;
    void LoadTables() override;
    // Lines "database.table.column", each with a TBasicColumnInfo of the three names.
    bool Search(const QString& SearchText, TSearchResults& Hits) override;

protected:
    void ListDatabases() override;
    void SwitchBack(const QString& Name) override;

private:
    void Use(const QString& Name);
    // The first column of every row of the statement.
    QStringList FirstColumn(const QString& sql);
};
