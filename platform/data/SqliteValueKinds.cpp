#include "platform/data/SqliteValueKinds.h"

#include <sqlite3.h>

#include <mutex>

namespace odbc {

namespace {

thread_local TSqliteValueKinds* tNoting = nullptr;

TRecordStore::Storage KindOf(int type)
{
    switch (type) {
    case SQLITE_INTEGER: return TRecordStore::Storage::Int64;
    case SQLITE_FLOAT: return TRecordStore::Storage::Double;
    case SQLITE_BLOB: return TRecordStore::Storage::Bytes;
    default: return TRecordStore::Storage::Text; // a NULL's kind is never asked for
    }
}

int Trace(unsigned event, void*, void* p, void* x)
{
    TSqliteValueKinds* noting = tNoting;
    if (!noting)
        return 0;
    auto* stmt = static_cast<sqlite3_stmt*>(p);
    auto& noted = noting->Noted;
    if (event == SQLITE_TRACE_STMT) {
        // A statement begins; a trigger's statements within it come as comments.
        const auto* sql = static_cast<const char*>(x);
        if (!(sql && sql[0] == '-' && sql[1] == '-'))
            noted.push_back({stmt, sqlite3_column_count(stmt), 0, {}});
        return 0;
    }
    if (event != SQLITE_TRACE_ROW)
        return 0;
    const int columns = sqlite3_column_count(stmt);
    if (noted.empty() || noted.back().Statement != stmt || noted.back().Columns != columns)
        noted.push_back({stmt, columns, 0, {}});
    TSqliteValueKinds::TNoted& n = noted.back();
    for (int i = 0; i < columns; ++i)
        n.Kinds.push_back(KindOf(sqlite3_column_type(stmt, i)));
    ++n.Rows;
    return 0;
}

int Watch(sqlite3* db, const char**, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, Trace, nullptr);
    return SQLITE_OK;
}

} // namespace

void WatchSqliteConnections()
{
    static std::once_flag once;
    // The entry point's own type is that of an extension's; SQLite takes it as void (*)(void).
    std::call_once(once, [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Watch)); });
}

TSqliteValueKinds::TSqliteValueKinds() : FOuter(tNoting)
{
    tNoting = this;
}

TSqliteValueKinds::~TSqliteValueKinds()
{
    tNoting = FOuter;
}

std::vector<TRecordStore::Storage> TSqliteValueKinds::Take(int columns, qsizetype rows)
{
    for (auto it = Noted.begin(); it != Noted.end(); ++it) {
        if (it->Columns != columns)
            continue;
        // The rows fetched are the first SQLite stepped to (a fetch stopped early leaves some).
        std::vector<TRecordStore::Storage> kinds;
        if (it->Rows >= rows) {
            kinds = std::move(it->Kinds);
            kinds.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
        }
        Noted.erase(Noted.begin(), it + 1);
        return kinds;
    }
    return {};
}

} // namespace odbc
