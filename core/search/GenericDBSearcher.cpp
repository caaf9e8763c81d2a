/*
 * Drives a catalogue search over one database or over every database the descendant lists, and
 * gathers each database's hits into Results. SearchCurrentDatabase loads the tables, searches once
 * and ends the block with an empty line. SearchEachDatabase relies on SelectDatabase to load each
 * database's tables, and Run then switches back to the start database.
 */
#include "core/search/GenericDBSearcher.h"

#include <iterator>

namespace {

void Append(TSearchResults& to, TSearchResults& from)
{
    // Moves the lines, objects included, to the end of to and empties from, so one database's hits
    // are never appended twice.
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    from.clear();
}

} // namespace

TGenericDBSearcher::TGenericDBSearcher(const QString& SearchText, const QString& DatabaseName,
                                       const QStringList* DatabaseList)
    : SearchText(SearchText), DatabaseList(DatabaseList), DatabaseName(DatabaseName)
{
}

TGenericDBSearcher::~TGenericDBSearcher() = default;

void TGenericDBSearcher::SelectDatabase(const QString&) {}

void TGenericDBSearcher::LoadTables() {}

bool TGenericDBSearcher::Search(const QString&, TSearchResults&)
{
    return false;
}

void TGenericDBSearcher::ListDatabases() {}

void TGenericDBSearcher::SwitchBack(const QString& Name)
{
    SelectDatabase(Name);
}

void TGenericDBSearcher::Run()
{
    if (DatabaseList || !SearchAllDatabases) {
        SearchCurrentDatabase();
        return;
    }
    FOwnedList = std::make_unique<QStringList>();
    DatabaseList = FOwnedList.get();
    OwnsDatabaseList = true;
    ListDatabases();
    // This is taken before the loop because a descendant's SelectDatabase may change DatabaseName;
    // the MySQL searcher's does.
    const QString start = DatabaseName;
    try {
        SearchEachDatabase();
    } catch (...) {
        // The search's own failure is the one to report; the user sees where the connection
        // stands in the database box either way.
        try {
            if (!start.isEmpty())
                SwitchBack(start);
        } catch (...) {
        }
        throw;
    }
    if (!start.isEmpty())
        SwitchBack(start);
}

void TGenericDBSearcher::SearchCurrentDatabase()
{
    TSearchResults hits;
    LoadTables();
    Search(SearchText, hits);
    if (hits.empty())
        return;
    Append(Results, hits);
    // The empty line, with a null object, closes the block; no line is added when nothing was
    // found.
    Results.push_back({QString(), nullptr});
}

void TGenericDBSearcher::SearchEachDatabase()
{
    TSearchResults hits;
    for (const QString& name : *DatabaseList) {
        SelectDatabase(name);
        hits.clear();
        Search(SearchText, hits);
        Append(Results, hits);
    }
}

bool TGenericDBSearcher::NameMatches(const QString& Name) const
{
    const QString name = Name.toLower(), text = SearchText.toLower();
    // Example: with SearchText "ID", "CustomerId" matches only with PartialMatch, while "id"
    // matches either way.
    return PartialMatch ? name.contains(text) : name == text;
}
