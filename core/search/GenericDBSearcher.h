// The base of the catalogue searches: columns whose name contains (or equals) a text, and
// stored procedures whose name or text holds it, in one database or in every database of the
// server. One descendant per way of reaching the catalogue.
#pragma once

#include "core/search/SearchHit.h"

#include <QString>
#include <QStringList>

#include <memory>

class TGenericDBSearcher {
public:
    // DatabaseName is the connection's current database; a DatabaseList, when given, only
    // keeps the search to that database.
    TGenericDBSearcher(const QString& SearchText, const QString& DatabaseName,
                       const QStringList* DatabaseList = nullptr);
    virtual ~TGenericDBSearcher();
    TGenericDBSearcher(const TGenericDBSearcher&) = delete;
    TGenericDBSearcher& operator=(const TGenericDBSearcher&) = delete;

    // Hit lines with their objects, error lines of objects that could not be read, and one
    // empty line after the hits of a single-database search. Whoever takes them owns them.
    TSearchResults Results;
    bool PartialMatch = false;
    bool SearchAllDatabases = false;
    bool IncludeTypeInfo = false;
    bool ExcludeSystemObjects = false;
    QString SearchText;
    bool OwnsDatabaseList = false;
    const QStringList* DatabaseList = nullptr;
    QStringList Tables;
    QString DatabaseName;

    virtual void SelectDatabase(const QString& Name);
    virtual void LoadTables();
    // Adds the hits of the current database to Hits; true when any was made.
    virtual bool Search(const QString& SearchText, TSearchResults& Hits);
    // Searches the current database, or with SearchAllDatabases every database of the server,
    // after which the connection is back in the database it started in, also when the search
    // fails. Failures of the catalogue pass to the caller.
    virtual void Run();

protected:
    // Fills the searcher's own DatabaseList with every database of the server.
    virtual void ListDatabases();
    // Makes Name the current database again after a search of every database; by default
    // through SelectDatabase.
    virtual void SwitchBack(const QString& Name);

    void SearchCurrentDatabase();
    void SearchEachDatabase();
    // Name against SearchText, both lower-cased: contains with PartialMatch, else equals.
    bool NameMatches(const QString& Name) const;
    // The searcher's own database list, made by Run.
    QStringList& OwnDatabaseList() { return *FOwnedList; }

private:
    std::unique_ptr<QStringList> FOwnedList;
};
