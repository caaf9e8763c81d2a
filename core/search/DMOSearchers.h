// Column and procedure searches on a SQL Server connection through the management objects.
// Objects that cannot be read become error lines of Results and the search goes on.
#pragma once

#include "core/search/GenericDBSearcher.h"

namespace dmo {
class TDatabase;
class TSQLServer;
} // namespace dmo

class TMSSQLDMOColumnSearcher : public TGenericDBSearcher {
public:
    using TGenericDBSearcher::TGenericDBSearcher;

    dmo::TSQLServer* SQLServer = nullptr;
    dmo::TDatabase* Database = nullptr; // the database being searched

    void Run() override;
    void SelectDatabase(const QString& Name) override;
    void LoadTables() override;
    // Lines "database.table.column", with IncludeTypeInfo followed by " type length".
    bool Search(const QString& SearchText, TSearchResults& Hits) override;

protected:
    void ListDatabases() override;
};

class TMSSQLDMOProcSearcher : public TGenericDBSearcher {
public:
    using TGenericDBSearcher::TGenericDBSearcher;

    dmo::TSQLServer* SQLServer = nullptr;
    dmo::TDatabase* Database = nullptr;
    // Search the procedures' texts with SearchText as pattern instead of their names.
    bool SearchProcedureText = false;

    // Raises EPatternError for a text pattern that does not compile, before anything is read.
    void Run() override;
    void SelectDatabase(const QString& Name) override;
    void LoadTables() override {}
    // Adds straight to Results: "database.procedure" lines without objects, or one line per
    // procedure text line with a match, "[database.procedure] Line: l  Character: c   (p)",
    // with its TProcSearchInfo; a procedure whose name another schema shares is called
    // "schema.name" there. Returns false.
    bool Search(const QString& SearchText, TSearchResults& Hits) override;

protected:
    void ListDatabases() override;

private:
    void ScanProcedureText(const QString& procedure, const QString& owner, const QString& label, const QString& text);
};
