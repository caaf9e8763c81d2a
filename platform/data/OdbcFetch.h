// Diagnostics and whole-result fetching on an ODBC statement handle. Internal to platform/data:
// only source files include this header (and with it sql.h).
#pragma once

#include "platform/data/ADOError.h"
#include "platform/data/DB.h"
#include "platform/data/RecordStore.h"

#include <QList>
#include <QString>

#include <sql.h>

#include <atomic>
#include <cstddef>

namespace odbc {

class TSqliteValueKinds;

enum class StopReason : int { None, Cancelled, Timeout };

struct TFetchOptions {
    const std::atomic<StopReason>* Stop = nullptr; // set by a cancel or the time-out watchdog
    bool UnreliableSizes = false;                  // the driver's column sizes do not bound the data (SQLite)
    bool SingleRow = false;                        // the driver has no block fetch
    bool NoBigInt = false;                         // the driver cannot convert to SQL_C_SBIGINT (MDB Tools)
    // The driver's declared sizes of long columns bound their values (MariaDB): a long column of
    // moderate size (text, blob) is then bound whole and fetched in blocks like the others. Longer
    // ones are read in pieces, a row at a time: positioning inside a block (SQLSetPos) makes the
    // MariaDB driver end the result early.
    bool BindLongColumns = false;
    // The connection was made through the wide call: column names and facts are read through the
    // wide functions, whose UTF-16 the driver manager leaves alone.
    bool Wide = false;
    // A column's type is its declaration or the driver's guess from its first value, and any value
    // may be of another kind (SQLite): number and binary columns are read as text and take the
    // type their values bear out.
    bool LooseTypes = false;
    // The server holds dates no date struct can (MySQL's zero dates and datetimes), which the
    // driver's struct turns into NULL: dates and timestamps are read as the driver's text, an
    // ordinary one written as from the struct.
    bool DatesAsText = false;
    // SQLite's own kind of each value, noted while the statement ran (LooseTypes), or null.
    TSqliteValueKinds* SqliteKinds = nullptr;
};

// Gathers the driver's messages of one operation into the connection's list.
class Diagnostics {
public:
    // wide: the connection was made through the wide call, and its messages are read through
    // SQLGetDiagRecW; the driver manager's narrow copy of them keeps no character beyond ASCII.
    Diagnostics(QList<TADOError>& out, QString secret, bool wide = false)
        : FOut(out), FSecret(std::move(secret)), FWide(wide)
    {
    }

    // Reads every record of the handle after a call that returned rc (nothing on SQL_SUCCESS).
    void Collect(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc);
    QString FirstError() const;
    // The first record that is not information, or null.
    const TADOError* FirstErrorRecord() const;
    // EDatabaseError with the first error's text (or fallback), SQLSTATE and native code.
    EDatabaseError Error(const QString& fallback = {}) const;
    [[noreturn]] void Raise(const QString& fallback = {}) const;
    // Adds a message of our own, as information.
    void Warn(const QString& text, const char* state = "01004");
    // Records gathered so far; the records from first on may be taken back.
    qsizetype Count() const { return FOut.size(); }
    // Whether the records from first on (one at least) are all about values: one the driver could
    // not convert (SQLSTATE class 22, or 07006) or cut short. The row, not the result, failed.
    bool OnlyValueErrorsFrom(qsizetype first) const;
    // The text of the first record from first on; the records from first on are dropped.
    QString TakeFrom(qsizetype first);

private:
    QList<TADOError>& FOut;
    QString FSecret;
    bool FWide = false;
};

// Raises "Operation cancelled" (EOperationCancelled) or "Query timeout expired" once the
// statement was told to stop.
void CheckStop(const TFetchOptions& options);

// Lengths and indicators. Some drivers (MDB Tools, for bound columns) write them as 32-bit
// SQLINTEGERs into the 64-bit SQLLEN they are given. Each slot is armed with a pattern before
// the driver writes it; a slot whose last four bytes (those a 32-bit write at its address leaves)
// still hold the pattern got only 32 bits, which are sign-extended, so that 0xFFFFFFFF reads as
// SQL_NULL_DATA. No 64-bit length or indicator has those bytes. A slot the driver left alone
// reads as SQL_NO_TOTAL: a length it did not give.
void ArmIndicators(SQLLEN* first, std::size_t count);
SQLLEN ReadIndicator(const SQLLEN& slot);

// The UTF-16 text a wide call wrote, up to its terminator or max units.
QString WideText(const SQLWCHAR* text, std::size_t max);

// A column of an SQLite result, read as the driver's text, takes the type its values bear out
// (given: its declared or guessed type; loose: it was read as text for its number or binary
// type). kinds: SQLite's own kind of each value, one per row stride apart, or null.
void TypeFromSqliteValues(TRecordStore& store, int col, TFieldType given, bool loose,
                          const TRecordStore::Storage* kinds = nullptr, std::size_t stride = 1);

// Fetches the current result set of the statement whole.
TRecordStorePtr FetchAll(SQLHSTMT stmt, SQLSMALLINT columns, const TFetchOptions& options, Diagnostics& diag);

} // namespace odbc
