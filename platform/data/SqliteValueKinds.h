// The kind SQLite gives each value of a result (integer, real, text, blob), which its ODBC driver
// does not pass on: it hands every value over as text, a blob as X'hex', so that the text '42'
// and the integer 42, or the text 'X''00''' and a blob, come the same. Internal to platform/data.
//
// The driver runs SQLite in this process, on the shared library the program links too: every
// connection SQLite opens from the first ODBC connection on is watched (an automatic extension
// sets a trace on it), and while a statement runs and its rows are fetched, the trace notes the
// kind of every value SQLite steps to on that thread. A driver with an SQLite of its own, or one
// told to trace into a file of its own, leaves nothing noted.
#pragma once

#include "platform/data/RecordStore.h"

#include <vector>

namespace odbc {

// Starts watching the SQLite connections opened from now on; once per process.
void WatchSqliteConnections();

// The kinds noted on this thread while it lives.
class TSqliteValueKinds {
public:
    TSqliteValueKinds();
    ~TSqliteValueKinds();
    TSqliteValueKinds(const TSqliteValueKinds&) = delete;
    TSqliteValueKinds& operator=(const TSqliteValueKinds&) = delete;

    // The kinds of the next result of that many columns, row after row, for its first rows;
    // empty when nothing was noted or fewer rows than that.
    std::vector<TRecordStore::Storage> Take(int columns, qsizetype rows);

    // One statement's rows as SQLite stepped to them.
    struct TNoted {
        const void* Statement = nullptr;
        int Columns = 0;
        qsizetype Rows = 0;
        std::vector<TRecordStore::Storage> Kinds;
    };
    std::vector<TNoted> Noted;

private:
    TSqliteValueKinds* FOuter;
};

} // namespace odbc
