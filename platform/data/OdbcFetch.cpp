#include "platform/data/OdbcFetch.h"

#include "platform/data/DB.h"
#include "platform/data/SqliteValueKinds.h"

#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace odbc {

QString WideText(const SQLWCHAR* text, std::size_t max)
{
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");
    return QString(reinterpret_cast<const QChar*>(text), std::find(text, text + max, SQLWCHAR(0)) - text);
}

// ---------------------------------------------------------------------------------------------
// Diagnostics

namespace {

constexpr int MaxMessages = 1000; // a runaway PRINT loop must not eat the memory

TADOError MakeError(const QString& text, const QString& state, SQLINTEGER native, bool informational)
{
    TADOError e;
    QString rest = text;
    // "[unixODBC][FreeTDS][SQL Server]text": the bracketed vendor parts are the source.
    while (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            break;
        e.Source += rest.left(close + 1);
        rest.remove(0, close + 1);
    }
    e.Description = rest.trimmed();
    e.SQLState = state;
    if (e.SQLState.isEmpty())
        e.SQLState = QStringLiteral("HY000"); // a driver that gives no state: a general error
    e.NativeError = static_cast<int>(native);
    e.Informational = informational;
    return e;
}

// Fills code and message with record i, the message grown to the record's whole length.
template <typename Char, typename GetDiagRec>
bool GetRecord(GetDiagRec get, SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT i, Char (&code)[6],
               SQLINTEGER& native, std::vector<Char>& message)
{
    SQLSMALLINT length = 0;
    auto call = [&] {
        return SQL_SUCCEEDED(get(handleType, handle, i, code, &native, message.data(),
                                 static_cast<SQLSMALLINT>(message.size()), &length));
    };
    if (!call())
        return false;
    if (static_cast<std::size_t>(length) >= message.size()) {
        message.resize(static_cast<std::size_t>(length) + 1);
        if (!call())
            return false;
    }
    return true;
}

// One diagnostic record, its text whole however long; false when there is none.
bool ReadRecord(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT i, bool wide, QString& state, SQLINTEGER& native,
                QString& text)
{
    if (wide) {
        std::vector<SQLWCHAR> message(1024);
        SQLWCHAR code[6] = {};
        if (!GetRecord(SQLGetDiagRecW, handleType, handle, i, code, native, message))
            return false;
        state = WideText(code, 5);
        text = WideText(message.data(), message.size());
        return true;
    }
    std::vector<SQLCHAR> message(1024);
    SQLCHAR code[6] = {};
    if (!GetRecord(SQLGetDiagRec, handleType, handle, i, code, native, message))
        return false;
    const char* chars = reinterpret_cast<const char*>(message.data());
    state = QString::fromLatin1(reinterpret_cast<const char*>(code), qstrnlen(reinterpret_cast<const char*>(code), 5));
    text = QString::fromUtf8(chars, qstrnlen(chars, message.size()));
    return true;
}

} // namespace

void Diagnostics::Collect(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc)
{
    if (rc == SQL_SUCCESS || rc == SQL_INVALID_HANDLE || rc == SQL_STILL_EXECUTING || rc == SQL_NEED_DATA)
        return;
    const qsizetype first = FOut.size();
    for (SQLSMALLINT i = 1; i <= MaxMessages; ++i) {
        QString state, description;
        SQLINTEGER native = 0;
        if (!ReadRecord(handleType, handle, i, FWide, state, native, description))
            break;
        if (FSecret.size() >= 3)
            description.replace(FSecret, QStringLiteral("***"));
        const bool info = rc != SQL_ERROR || state.startsWith(QLatin1String("01"));
        if (FOut.size() < MaxMessages)
            FOut.append(MakeError(description, state, native, info));
    }
    // A failed call whose records are all warnings (the driver manager's "Can't open lib" comes
    // as 01000) still failed: its records are its errors.
    if (rc == SQL_ERROR) {
        bool anyError = false;
        for (qsizetype i = first; i < FOut.size(); ++i)
            anyError |= !FOut[i].Informational;
        if (!anyError)
            for (qsizetype i = first; i < FOut.size(); ++i)
                FOut[i].Informational = false;
    }
}

QString Diagnostics::FirstError() const
{
    for (const TADOError& e : FOut)
        if (!e.Informational) {
            if (e.SQLState == QLatin1String("HY008"))
                return QStringLiteral("Operation cancelled");
            if (e.SQLState == QLatin1String("HYT00"))
                return QStringLiteral("Query timeout expired");
            if (!e.Description.isEmpty())
                return e.Description;
        }
    return {};
}

const TADOError* Diagnostics::FirstErrorRecord() const
{
    for (const TADOError& e : FOut)
        if (!e.Informational)
            return &e;
    return nullptr;
}

EDatabaseError Diagnostics::Error(const QString& fallback) const
{
    QString message = FirstError();
    if (message.isEmpty())
        message =
            fallback.isEmpty() ? QStringLiteral("The ODBC driver reported an error without a message.") : fallback;
    const TADOError* first = FirstErrorRecord();
    return EDatabaseError(message, first ? first->SQLState : QString(), first ? first->NativeError : 0);
}

void Diagnostics::Raise(const QString& fallback) const
{
    throw Error(fallback);
}

void Diagnostics::Warn(const QString& text, const char* state)
{
    if (FOut.size() >= MaxMessages)
        return;
    FOut.append(MakeError(text, QString::fromLatin1(state), 0, true));
    FOut.last().Own = true;
}

bool Diagnostics::OnlyValueErrorsFrom(qsizetype first) const
{
    bool any = false;
    for (qsizetype i = first; i < FOut.size(); ++i) {
        const QString& state = FOut[i].SQLState;
        // A value cut short fails the row too on MariaDB (a fraction of a second a time struct
        // cannot hold).
        if (!state.startsWith(QLatin1String("22")) && state != QLatin1String("07006") &&
            state != QLatin1String("01004") && state != QLatin1String("01S07"))
            return false;
        any = true;
    }
    return any;
}

QString Diagnostics::TakeFrom(qsizetype first)
{
    QString text;
    for (qsizetype i = first; i < FOut.size() && text.isEmpty(); ++i)
        text = FOut[i].Description;
    if (first < FOut.size())
        FOut.remove(first, FOut.size() - first);
    return text;
}

void CheckStop(const TFetchOptions& options)
{
    if (!options.Stop)
        return;
    switch (options.Stop->load()) {
    case StopReason::None: return;
    case StopReason::Cancelled:
        throw EOperationCancelled(QStringLiteral("Operation cancelled"), QStringLiteral("HY008"));
    case StopReason::Timeout: throw EDatabaseError(QStringLiteral("Query timeout expired"), QStringLiteral("HYT00"));
    }
}

// ---------------------------------------------------------------------------------------------
// Indicators

namespace {
constexpr std::uint32_t ArmedHalf = 0x5A5A5A5Au;
static_assert(sizeof(SQLLEN) == 2 * sizeof(std::uint32_t), "SQLLEN is 64 bits");
} // namespace

void ArmIndicators(SQLLEN* first, std::size_t count)
{
    std::memset(static_cast<void*>(first), 0x5A, count * sizeof(SQLLEN));
}

SQLLEN ReadIndicator(const SQLLEN& slot)
{
    std::uint32_t first = 0, second = 0;
    const auto* bytes = reinterpret_cast<const char*>(&slot);
    std::memcpy(&first, bytes, sizeof first);
    std::memcpy(&second, bytes + sizeof first, sizeof second);
    if (second != ArmedHalf)
        return slot;
    if (first == ArmedHalf)
        return SQL_NO_TOTAL;
    return static_cast<SQLLEN>(static_cast<std::int32_t>(first));
}

// ---------------------------------------------------------------------------------------------
// Fetching

namespace {

// How a column travels from the driver into the store.
enum class Bind : std::uint8_t { Int64, Double, Bit, Date, Timestamp, DateText, Char, Binary, LongChar, LongBinary };

struct TColumnBuffer {
    Bind Kind = Bind::Char;
    SQLSMALLINT CType = SQL_C_CHAR;
    SQLLEN Element = 0;     // bytes of one value in Data
    int Scale = 0;          // fraction digits of timestamps
    bool Stamp = false;     // a timestamp (not a date) read as text
    std::size_t DataAt = 0; // where the values and the indicators lie in the arena
    std::size_t IndicatorAt = 0;
    bool Truncated = false;
    bool TruncationReported = false;
};

// Long values, and every column when the driver's sizes say nothing, are read piecewise.
constexpr SQLULEN LongLimit = 8000;
constexpr std::size_t BlockBudget = 8 * 1024 * 1024;
constexpr SQLULEN MaxRowArray = 1024;
constexpr std::size_t PieceSize = 256 * 1024;
constexpr std::size_t FirstPieceSize = 4096;
constexpr SQLULEN WholeLongLimit = 65535;       // declared size up to which a long column is bound whole (text, blob)
constexpr std::size_t LongRowBytes = 16 * 1024; // what a long column bound whole counts per row in the budget

QString AttrText(SQLHSTMT stmt, SQLUSMALLINT col, SQLUSMALLINT field, bool wide)
{
    SQLSMALLINT len = 0;
    if (wide) {
        SQLWCHAR buf[512] = {};
        if (!SQL_SUCCEEDED(SQLColAttributeW(stmt, col, field, buf, sizeof buf - sizeof(SQLWCHAR), &len, nullptr)))
            return {};
        return WideText(buf, std::size(buf));
    }
    char buf[512] = {};
    if (!SQL_SUCCEEDED(SQLColAttribute(stmt, col, field, buf, sizeof buf - 1, &len, nullptr)))
        return {};
    return QString::fromUtf8(buf, qstrnlen(buf, sizeof buf));
}

SQLLEN AttrNumber(SQLHSTMT stmt, SQLUSMALLINT col, SQLUSMALLINT field, SQLLEN fallback)
{
    SQLLEN v = 0;
    if (!SQL_SUCCEEDED(SQLColAttribute(stmt, col, field, nullptr, 0, nullptr, &v)))
        return fallback;
    return v;
}

struct TTypeChoice {
    TFieldType Type;
    Bind Kind;
};

TTypeChoice ChooseType(SQLSMALLINT sqlType, bool isUnsigned, bool autoIncrement, const QString& typeName)
{
    const QString tn = typeName.toLower();
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR: return {ftString, Bind::Char};
    case SQL_WCHAR:
    case SQL_WVARCHAR: return {ftWideString, Bind::Char};
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR: return {ftMemo, Bind::LongChar};
    case SQL_TINYINT: return {isUnsigned ? ftWord : ftSmallint, Bind::Int64};
    case SQL_SMALLINT: return {isUnsigned ? ftWord : ftSmallint, Bind::Int64};
    case SQL_INTEGER:
        if (autoIncrement)
            return {ftAutoInc, Bind::Int64};
        return {isUnsigned ? ftLargeint : ftInteger, Bind::Int64};
    case SQL_BIGINT:
        // An unsigned 64-bit value does not fit the signed store: kept as exact text.
        return isUnsigned ? TTypeChoice{ftBCD, Bind::Char} : TTypeChoice{ftLargeint, Bind::Int64};
    case SQL_BIT: return {ftBoolean, Bind::Bit};
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: return {ftFloat, Bind::Double};
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        if (tn == QLatin1String("money") || tn == QLatin1String("smallmoney"))
            return {ftCurrency, Bind::Char};
        return {ftBCD, Bind::Char};
    case SQL_TYPE_DATE:
    case SQL_DATE: return {ftDate, Bind::Date};
    case SQL_TYPE_TIME:
    case SQL_TIME: return {ftTime, Bind::Char}; // as text: a MySQL time runs to +-838 hours, with fractions
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return {ftDateTime, Bind::Timestamp};
    case SQL_BINARY: return {ftBytes, Bind::Binary};
    case SQL_VARBINARY: return {ftVarBytes, Bind::Binary};
    case SQL_LONGVARBINARY: return {tn == QLatin1String("image") ? ftGraphic : ftBlob, Bind::LongBinary};
    case SQL_GUID: return {ftGuid, Bind::Char};
    case -154: return {ftTime, Bind::Char};     // SQL Server time(n): fractions beyond the time struct
    case -155: return {ftString, Bind::Char};   // datetimeoffset
    case -152: return {ftMemo, Bind::LongChar}; // xml
    default: return {ftString, Bind::LongChar}; // unknown: read as text, whatever its length
    }
}

void AppendDigits(char*& p, unsigned v, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    p += width;
}

std::size_t FormatDate(char* out, int year, unsigned month, unsigned day)
{
    char* p = out;
    if (year < 0) {
        *p++ = '-';
        year = -year;
    }
    AppendDigits(p, static_cast<unsigned>(year), 4);
    *p++ = '-';
    AppendDigits(p, month, 2);
    *p++ = '-';
    AppendDigits(p, day, 2);
    return static_cast<std::size_t>(p - out);
}

std::size_t FormatTime(char* out, unsigned h, unsigned m, unsigned s)
{
    char* p = out;
    AppendDigits(p, h, 2);
    *p++ = ':';
    AppendDigits(p, m, 2);
    *p++ = ':';
    AppendDigits(p, s, 2);
    return static_cast<std::size_t>(p - out);
}

// "yyyy-mm-dd hh:mm:ss" with the fraction the column declares, or the digits it has.
std::size_t FormatTimestamp(char* out, const SQL_TIMESTAMP_STRUCT& t, int scale)
{
    std::size_t n = FormatDate(out, t.year, t.month, t.day);
    out[n++] = ' ';
    n += FormatTime(out + n, t.hour, t.minute, t.second);
    int digits = std::clamp(scale, 0, 9);
    if (digits == 0 && t.fraction != 0) {
        digits = 9;
        SQLUINTEGER f = t.fraction;
        while (digits > 1 && f % 10 == 0) {
            f /= 10;
            --digits;
        }
    }
    if (digits > 0) {
        out[n++] = '.';
        SQLUINTEGER f = t.fraction;
        for (int i = digits; i < 9; ++i)
            f /= 10;
        char* p = out + n;
        AppendDigits(p, f, digits);
        n += static_cast<std::size_t>(digits);
    }
    return n;
}

// A timestamp's text as the driver wrote it ("yyyy-mm-dd hh:mm:ss", a fraction, perhaps a zone)
// in the form FormatTimestamp gives the same value from a struct. 0 when it is no such value
// (infinity, a year BC or of five digits): the driver's text then stands as it is.
std::size_t OrdinaryTimestamp(char* out, const char* t, std::size_t n, int scale)
{
    const auto digit = [&](std::size_t i) { return i < n && t[i] >= '0' && t[i] <= '9'; };
    static constexpr char Shape[] = "dddd-dd-dd dd:dd:dd";
    for (std::size_t i = 0; i < 19; ++i)
        if (Shape[i] == 'd' ? !digit(i) : i >= n || t[i] != Shape[i])
            return 0;
    std::size_t end = 19, fraction = 0;
    if (end < n && t[end] == '.')
        while (digit(end + 1 + fraction))
            ++fraction;
    std::size_t rest = fraction > 0 ? end + 1 + fraction : end;
    if (rest < n && (t[rest] == '+' || t[rest] == '-')) { // a zone, which the struct leaves out
        std::size_t k = rest + 1;
        while (k < n && (digit(k) || t[k] == ':'))
            ++k;
        if (k == rest + 1)
            return 0;
        rest = k;
    }
    if (rest != n || fraction > 9)
        return 0;
    std::memcpy(out, t, 19);
    std::size_t digits = static_cast<std::size_t>(std::clamp(scale, 0, 9));
    if (digits == 0) {
        digits = fraction;
        while (digits > 0 && t[20 + digits - 1] == '0')
            --digits;
    }
    if (digits == 0)
        return 19;
    out[19] = '.';
    for (std::size_t i = 0; i < digits; ++i)
        out[20 + i] = i < fraction ? t[20 + i] : '0';
    return 20 + digits;
}

// Reads one long value in pieces; false when it is NULL.
bool ReadLong(SQLHSTMT stmt, SQLUSMALLINT col, bool binary, std::string& value, std::vector<char>& piece,
              const TFetchOptions& options, Diagnostics& diag)
{
    value.clear();
    const SQLSMALLINT cType = binary ? SQL_C_BINARY : SQL_C_CHAR;
    // Most values are short, and some drivers (SQLite's) fill the whole buffer they are given
    // past the value: the first piece is small.
    std::size_t length = std::min(piece.size(), FirstPieceSize);
    for (;; length = piece.size()) {
        const std::size_t room = binary ? length : length - 1;
        SQLLEN slot = 0;
        ArmIndicators(&slot, 1);
        const SQLRETURN rc = SQLGetData(stmt, col, cType, piece.data(), static_cast<SQLLEN>(length), &slot);
        if (rc == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(rc)) {
            diag.Collect(SQL_HANDLE_STMT, stmt, rc);
            CheckStop(options);
            diag.Raise();
        }
        const SQLLEN ind = ReadIndicator(slot);
        if (ind == SQL_NULL_DATA)
            return false;
        const bool more = rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || static_cast<std::size_t>(ind) > room);
        if (more) {
            // A driver may stop short of a split character: take what it wrote.
            const std::size_t got = binary ? room : qstrnlen(piece.data(), room);
            value.append(piece.data(), got);
            CheckStop(options);
            continue;
        }
        const std::size_t got = ind == SQL_NO_TOTAL ? (binary ? room : qstrnlen(piece.data(), room))
                                                    : std::min(static_cast<std::size_t>(ind), room);
        value.append(piece.data(), got);
        return true;
    }
}

// A bound column's value of the current row read again as text: false when the driver will not
// give it (some refuse SQLGetData on a bound column).
bool ReadAgainAsText(SQLHSTMT stmt, SQLUSMALLINT col, std::string& value, std::vector<char>& piece, bool& null)
{
    value.clear();
    null = false;
    const std::size_t room = piece.size() - 1;
    for (bool first = true;; first = false) {
        SQLLEN slot = 0;
        ArmIndicators(&slot, 1);
        const SQLRETURN rc = SQLGetData(stmt, col, SQL_C_CHAR, piece.data(), static_cast<SQLLEN>(piece.size()), &slot);
        if (rc == SQL_NO_DATA)
            return !first;
        if (!SQL_SUCCEEDED(rc))
            return false;
        const SQLLEN ind = ReadIndicator(slot);
        if (ind == SQL_NULL_DATA) {
            null = true;
            return true;
        }
        const bool more = rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || static_cast<std::size_t>(ind) > room);
        const std::size_t got =
            more || ind == SQL_NO_TOTAL ? qstrnlen(piece.data(), room) : std::min(static_cast<std::size_t>(ind), room);
        value.append(piece.data(), got);
        if (!more)
            return true;
    }
}

// Leaves the statement without pointers into this function's buffers, on every path.
struct TBindingReset {
    SQLHSTMT Stmt;
    bool Block;
    ~TBindingReset()
    {
        SQLFreeStmt(Stmt, SQL_UNBIND);
        if (Block) {
            SQLSetStmtAttr(Stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
            SQLSetStmtAttr(Stmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
            SQLSetStmtAttr(Stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
        }
    }
};

// The fetch buffers: mapped, not filled, so that the room of long columns bound whole costs
// memory only where values land.
class TArena {
public:
    explicit TArena(std::size_t bytes)
        : FBytes(bytes), FData(static_cast<char*>(recordblocks::Resize(nullptr, 0, bytes)))
    {
        if (!FData)
            throw std::bad_alloc();
    }
    TArena(const TArena&) = delete;
    TArena& operator=(const TArena&) = delete;
    ~TArena() { recordblocks::Free(FData, FBytes); }
    char* data() const { return FData; }

private:
    std::size_t FBytes;
    char* FData;
};

// Moves fetched rows from the bound buffers into the store, and reads the unbound long columns
// of a row in pieces.
class TBlockStorer {
public:
    TBlockStorer(SQLHSTMT stmt, std::vector<TColumnBuffer>& buffers, std::size_t bound, TRecordStore& store,
                 const TFetchOptions& options, Diagnostics& diag)
        : FStmt(stmt), FBuffers(buffers), FBound(bound), FStore(store), FOptions(options), FDiag(diag)
    {
    }

    // The rows of one block (status: null, or each row's state). current: the block is the one
    // row the cursor stands on, whose values SQLGetData can read again.
    void Store(const char* arena, SQLULEN rows, const SQLUSMALLINT* status, bool current)
    {
        char text[64];
        const std::size_t count = FBuffers.size();
        for (SQLULEN r = 0; r < rows; ++r) {
            if (status && status[r] == SQL_ROW_NOROW)
                continue;
            // A row the driver marks as failed is kept with what it could read: a value whose
            // indicator it left unwritten was not read.
            const bool failed = status && status[r] == SQL_ROW_ERROR;
            for (std::size_t i = 0; i < FBound; ++i) {
                TColumnBuffer& b = FBuffers[i];
                const SQLLEN ind = ReadIndicator(Indicators(arena, b)[r]);
                if (failed && ind == SQL_NO_TOTAL) {
                    StoreUnread(i, current && rows == 1);
                    continue;
                }
                if (ind == SQL_NULL_DATA) {
                    FStore.AddNull();
                    continue;
                }
                const char* p = arena + b.DataAt + static_cast<std::size_t>(b.Element) * r;
                switch (b.Kind) {
                case Bind::Int64: {
                    if (b.CType == SQL_C_SLONG) {
                        std::int32_t v;
                        std::memcpy(&v, p, sizeof v);
                        FStore.AddInt64(v);
                    } else {
                        std::int64_t v;
                        std::memcpy(&v, p, sizeof v);
                        FStore.AddInt64(v);
                    }
                    break;
                }
                case Bind::Double: {
                    double v;
                    std::memcpy(&v, p, sizeof v);
                    FStore.AddDouble(v);
                    break;
                }
                case Bind::Bit: FStore.AddInt64(*reinterpret_cast<const unsigned char*>(p) != 0); break;
                case Bind::Date: {
                    SQL_DATE_STRUCT v;
                    std::memcpy(&v, p, sizeof v);
                    FStore.AddText(text, FormatDate(text, v.year, v.month, v.day));
                    break;
                }
                case Bind::Timestamp: {
                    SQL_TIMESTAMP_STRUCT v;
                    std::memcpy(&v, p, sizeof v);
                    FStore.AddText(text, FormatTimestamp(text, v, b.Scale));
                    break;
                }
                case Bind::DateText: {
                    const auto room = static_cast<std::size_t>(b.Element - 1);
                    std::size_t length = ind == SQL_NO_TOTAL ? qstrnlen(p, room) : static_cast<std::size_t>(ind);
                    if (length > room) {
                        length = room;
                        b.Truncated = true;
                    }
                    AddDateText(b, p, length, text);
                    break;
                }
                case Bind::Char:
                case Bind::Binary:
                case Bind::LongChar:
                case Bind::LongBinary: {
                    const bool chars = b.Kind == Bind::Char || b.Kind == Bind::LongChar;
                    const auto room = static_cast<std::size_t>(chars ? b.Element - 1 : b.Element);
                    std::size_t length =
                        ind == SQL_NO_TOTAL ? (chars ? qstrnlen(p, room) : room) : static_cast<std::size_t>(ind);
                    if (length > room) {
                        length = room;
                        b.Truncated = true;
                    }
                    FStore.AddText(p, length);
                    break;
                }
                }
            }
            for (std::size_t i = FBound; i < count; ++i) {
                // SQLite's declared types do not bound its values: those stay text for the store.
                if (FBuffers[i].Kind == Bind::Double && !FOptions.UnreliableSizes)
                    StoreDouble(i);
                else
                    StoreLong(static_cast<SQLUSMALLINT>(i + 1),
                              FBuffers[i].Kind == Bind::LongBinary || FBuffers[i].Kind == Bind::Binary);
            }
        }
    }

    // Warns once for each column whose values the driver cut short.
    void ReportTruncations()
    {
        for (std::size_t i = 0; i < FBound; ++i) {
            TColumnBuffer& b = FBuffers[i];
            if (b.Truncated && !b.TruncationReported) {
                b.TruncationReported = true;
                FDiag.Warn(QStringLiteral("Data of column \"%1\" was truncated by the driver.")
                               .arg(FStore.ColumnAt(static_cast<int>(i)).Name));
            }
        }
    }

    // What the driver said of a row it could not read, for the report.
    void NoteDriverText(const QString& text)
    {
        if (FDriverText.isEmpty())
            FDriverText = text;
    }

    // Says once which values of which rows could not be read.
    void ReportUnread()
    {
        if (FUnread.empty())
            return;
        constexpr int ShownRows = 20;
        QStringList rows;
        qsizetype rowCount = 0;
        for (std::size_t k = 0; k < FUnread.size();) {
            const qsizetype row = FUnread[k].Row;
            QStringList names;
            for (; k < FUnread.size() && FUnread[k].Row == row; ++k)
                names << QLatin1Char('"') + FStore.ColumnAt(FUnread[k].Column).Name + QLatin1Char('"');
            if (++rowCount <= ShownRows)
                rows << QStringLiteral("row %1 (%2)").arg(row).arg(names.join(QLatin1String(", ")));
        }
        QString text = QStringLiteral("The driver could not read %1 %2; %3 shown as NULL: %4")
                           .arg(FUnread.size())
                           .arg(FUnread.size() == 1 ? QStringLiteral("value") : QStringLiteral("values"))
                           .arg(FUnread.size() == 1 ? QStringLiteral("it is") : QStringLiteral("they are"))
                           .arg(rows.join(QLatin1String(", ")));
        if (rowCount > ShownRows)
            text += QStringLiteral(" and %1 more rows").arg(rowCount - ShownRows);
        text += QLatin1Char('.');
        if (!FDriverText.isEmpty())
            text += QStringLiteral(" The driver said: ") + FDriverText;
        FDiag.Warn(text, "01S01");
    }

private:
    struct TUnread {
        qsizetype Row; // as the grid counts, from 1
        int Column;
    };

    static const SQLLEN* Indicators(const char* arena, const TColumnBuffer& b)
    {
        return reinterpret_cast<const SQLLEN*>(arena + b.IndicatorAt);
    }
    // A bound value the driver could not convert: read again as text where the cursor allows and
    // the column can hold that text, else NULL and reported.
    void StoreUnread(std::size_t i, bool current)
    {
        bool null = false;
        if (current && ReadAgainAsText(FStmt, static_cast<SQLUSMALLINT>(i + 1), FLongValue, FPiece, null)) {
            if (null) {
                FStore.AddNull();
                return;
            }
            const QByteArrayView t(FLongValue.data(), static_cast<qsizetype>(FLongValue.size()));
            bool fits = true;
            switch (FStore.ColumnAt(static_cast<int>(i)).Kind) {
            case TRecordStore::Storage::Int64: (void)t.toLongLong(&fits); break;
            case TRecordStore::Storage::Double: (void)t.toDouble(&fits); break;
            default: break;
            }
            if (fits) {
                FStore.AddText(t);
                return;
            }
        }
        FUnread.push_back({FStore.RowCount() + 1, static_cast<int>(i)});
        FStore.AddNull();
    }
    // A float after the long columns, read as the driver holds it: its text would be in the C
    // library's locale, with Infinity and NaN as words.
    void StoreDouble(std::size_t i)
    {
        double v = 0;
        SQLLEN slot = 0;
        ArmIndicators(&slot, 1);
        const qsizetype before = FDiag.Count();
        const SQLRETURN rc = SQLGetData(FStmt, static_cast<SQLUSMALLINT>(i + 1), SQL_C_DOUBLE, &v, sizeof v, &slot);
        if (!SQL_SUCCEEDED(rc)) {
            FDiag.Collect(SQL_HANDLE_STMT, FStmt, rc);
            CheckStop(FOptions);
            if (!FDiag.OnlyValueErrorsFrom(before))
                FDiag.Raise();
            NoteDriverText(FDiag.TakeFrom(before));
            StoreUnread(i, true);
            return;
        }
        if (ReadIndicator(slot) == SQL_NULL_DATA)
            FStore.AddNull();
        else
            FStore.AddDouble(v);
    }
    void StoreLong(SQLUSMALLINT col, bool binary)
    {
        char text[64];
        if (!ReadLong(FStmt, col, binary, FLongValue, FPiece, FOptions, FDiag))
            FStore.AddNull();
        else if (FBuffers[col - 1].Kind == Bind::DateText)
            AddDateText(FBuffers[col - 1], FLongValue.data(), FLongValue.size(), text);
        else
            FStore.AddText(FLongValue.data(), FLongValue.size());
    }
    // A date is stored as the driver wrote it; a timestamp in the struct's form where it has it.
    void AddDateText(const TColumnBuffer& b, const char* p, std::size_t length, char* text)
    {
        const std::size_t n = b.Stamp && length < 64 ? OrdinaryTimestamp(text, p, length, b.Scale) : 0;
        if (n > 0)
            FStore.AddText(text, n);
        else
            FStore.AddText(p, length);
    }

    SQLHSTMT FStmt;
    std::vector<TColumnBuffer>& FBuffers;
    std::size_t FBound;
    TRecordStore& FStore;
    const TFetchOptions& FOptions;
    Diagnostics& FDiag;
    std::string FLongValue;
    std::vector<char> FPiece = std::vector<char>(PieceSize);
    std::vector<TUnread> FUnread;
    QString FDriverText;
};

} // namespace

TRecordStorePtr FetchAll(SQLHSTMT stmt, SQLSMALLINT columnCount, const TFetchOptions& options, Diagnostics& diag)
{
    const auto count = static_cast<std::size_t>(columnCount);
    std::vector<TRecordStore::Column> columns(count);
    std::vector<TColumnBuffer> buffers(count);
    std::vector<TFieldType> loose(count, ftUnknown); // the type a loosely typed column was given
    std::size_t firstLong = count;
    std::size_t rowBytes = 0;

    for (std::size_t i = 0; i < count; ++i) {
        const auto col = static_cast<SQLUSMALLINT>(i + 1);
        const bool wide = options.Wide;
        SQLCHAR name[1024] = {};
        SQLWCHAR wideName[1024] = {};
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
        SQLULEN size = 0;
        const SQLRETURN rc =
            wide ? SQLDescribeColW(stmt, col, wideName, static_cast<SQLSMALLINT>(std::size(wideName) - 1), &nameLength,
                                   &sqlType, &size, &digits, &nullable)
                 : SQLDescribeCol(stmt, col, name, sizeof name - 1, &nameLength, &sqlType, &size, &digits, &nullable);
        if (!SQL_SUCCEEDED(rc)) {
            diag.Collect(SQL_HANDLE_STMT, stmt, rc);
            CheckStop(options);
            diag.Raise();
        }
        TRecordStore::Column& c = columns[i];
        c.Name = wide ? WideText(wideName, std::size(wideName))
                      : QString::fromUtf8(reinterpret_cast<const char*>(name),
                                          qstrnlen(reinterpret_cast<const char*>(name), sizeof name));
        c.TypeName = AttrText(stmt, col, SQL_DESC_TYPE_NAME, wide);
        c.TableName = AttrText(stmt, col, SQL_DESC_BASE_TABLE_NAME, wide);
        c.TableAlias = AttrText(stmt, col, SQL_DESC_TABLE_NAME, wide);
        if (c.TableName.isEmpty())
            c.TableName = c.TableAlias;
        c.BaseColumnName = AttrText(stmt, col, SQL_DESC_BASE_COLUMN_NAME, wide);
        c.CatalogName = AttrText(stmt, col, SQL_DESC_CATALOG_NAME, wide);
        c.SchemaName = AttrText(stmt, col, SQL_DESC_SCHEMA_NAME, wide);
        c.AutoIncrement = AttrNumber(stmt, col, SQL_DESC_AUTO_UNIQUE_VALUE, SQL_FALSE) == SQL_TRUE;
        c.ReadOnly = AttrNumber(stmt, col, SQL_DESC_UPDATABLE, SQL_ATTR_READWRITE_UNKNOWN) == SQL_ATTR_READONLY;
        const bool isUnsigned = AttrNumber(stmt, col, SQL_DESC_UNSIGNED, SQL_FALSE) == SQL_TRUE;
        const TTypeChoice choice = ChooseType(sqlType, isUnsigned, c.AutoIncrement, c.TypeName);
        c.Type = choice.Type;
        c.Size = static_cast<int>(std::min<SQLULEN>(size, 0x7fffffff));
        if (c.Type == ftBCD || c.Type == ftCurrency || c.Type == ftFloat) {
            c.Precision = c.Size;
            c.Scale = digits;
        }
        c.Nullable = nullable != SQL_NO_NULLS;

        TColumnBuffer& b = buffers[i];
        b.Kind = choice.Kind;
        b.Scale = digits;
        switch (b.Kind) {
        case Bind::Int64:
            if (!options.NoBigInt) {
                b.CType = SQL_C_SBIGINT;
                b.Element = sizeof(std::int64_t);
            } else if (sqlType == SQL_BIGINT) {
                b.Kind = Bind::Char;
                b.CType = SQL_C_CHAR;
                b.Element = 24;
            } else {
                b.CType = SQL_C_SLONG;
                b.Element = sizeof(std::int32_t);
            }
            break;
        case Bind::Double:
            b.CType = SQL_C_DOUBLE;
            b.Element = sizeof(double);
            break;
        case Bind::Bit:
            b.CType = SQL_C_BIT;
            b.Element = 1;
            break;
        case Bind::Date:
            b.CType = SQL_C_TYPE_DATE;
            b.Element = sizeof(SQL_DATE_STRUCT);
            break;
        case Bind::Timestamp:
            b.CType = SQL_C_TYPE_TIMESTAMP;
            b.Element = sizeof(SQL_TIMESTAMP_STRUCT);
            break;
        case Bind::DateText: break;
        case Bind::Char:
            if (size == 0 || size > LongLimit) {
                // varchar(max) and the like: a memo for the views, read in pieces
                b.Kind = Bind::LongChar;
                if (c.Type == ftString || c.Type == ftWideString)
                    c.Type = ftMemo;
            } else {
                b.CType = SQL_C_CHAR;
                // A character may take four bytes in UTF-8; decimals need sign, point and a zero.
                b.Element = static_cast<SQLLEN>(size) * 4 + 8;
            }
            break;
        case Bind::Binary:
            if (size == 0 || size > LongLimit) {
                b.Kind = Bind::LongBinary;
                c.Type = ftBlob;
            } else {
                b.CType = SQL_C_BINARY;
                b.Element = static_cast<SQLLEN>(size);
            }
            break;
        case Bind::LongChar:
        case Bind::LongBinary: break;
        }
        if (options.DatesAsText && (b.Kind == Bind::Date || b.Kind == Bind::Timestamp)) {
            b.Stamp = b.Kind == Bind::Timestamp;
            b.Kind = Bind::DateText;
            b.CType = SQL_C_CHAR;
            b.Element = 64; // room for any date text, a fraction and a zone
        }
        c.Kind = TRecordStore::StorageFor(c.Type);
        if (options.UnreliableSizes) { // the driver's declared types do not bound the values
            b.Kind = (b.Kind == Bind::Binary || b.Kind == Bind::LongBinary) ? Bind::LongBinary : Bind::LongChar;
            b.Element = 0;
        }
        if (options.LooseTypes && c.Kind != TRecordStore::Storage::Text) {
            // Read as the driver's text; the values settle the type once they are all in.
            loose[i] = c.Type;
            c.Type = ftString;
            c.Kind = TRecordStore::Storage::Text;
            b.Kind = Bind::LongChar;
            b.Element = 0;
        }
        if ((b.Kind == Bind::LongChar || b.Kind == Bind::LongBinary) && options.BindLongColumns && !options.SingleRow &&
            !options.UnreliableSizes && size > 0 && size <= WholeLongLimit) {
            // Bound whole, so that no value is ever longer than its buffer: the rows stay in blocks.
            b.CType = b.Kind == Bind::LongChar ? SQL_C_CHAR : SQL_C_BINARY;
            // Values a page or more apart in a block would all fall on the same cache sets: one
            // line more than whole pages spreads them.
            const std::size_t bytes = b.Kind == Bind::LongChar ? size * 4 + 8 : size;
            b.Element = static_cast<SQLLEN>((bytes + 4095) / 4096 * 4096 + 64);
        }
        // A long column bound whole touches only the pages its values fill.
        if ((b.Kind == Bind::LongChar || b.Kind == Bind::LongBinary) && b.Element == 0)
            firstLong = std::min(firstLong, i);
        else
            rowBytes += std::min<std::size_t>(static_cast<std::size_t>(b.Element), LongRowBytes) + sizeof(SQLLEN);
    }

    // Piecewise reads need one row at a time, and only columns after the bound ones.
    SQLULEN arraySize = 1;
    if (firstLong == count && !options.SingleRow)
        arraySize = std::clamp<SQLULEN>(BlockBudget / std::max<std::size_t>(rowBytes, 1), 1, MaxRowArray);
    const std::size_t bound = firstLong;

    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> status(arraySize, SQL_ROW_SUCCESS);
    TBindingReset reset{stmt, arraySize > 1};
    if (arraySize > 1) {
        SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
        if (!SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(arraySize), 0)))
            arraySize = 1;
        SQLULEN actual = 0;
        if (arraySize > 1 && SQL_SUCCEEDED(SQLGetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, &actual, 0, nullptr)) &&
            actual >= 1 && actual < arraySize)
            arraySize = actual;
        SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0);
    }
    // One arena holds every bound column's values and indicators.
    std::size_t arenaBytes = 0;
    auto place = [&arenaBytes](std::size_t bytes) {
        const std::size_t at = arenaBytes;
        arenaBytes += (bytes + 15) / 16 * 16;
        return at;
    };
    for (std::size_t i = 0; i < bound; ++i) {
        TColumnBuffer& b = buffers[i];
        b.DataAt = place(static_cast<std::size_t>(b.Element) * arraySize);
        b.IndicatorAt = place(sizeof(SQLLEN) * arraySize);
    }
    TArena arena(arenaBytes + 16);
    for (std::size_t i = 0; i < bound; ++i) {
        TColumnBuffer& b = buffers[i];
        // Some drivers (MDB Tools) leave the rest of a value's buffer as it was: it starts out
        // zero. The room of long columns bound whole is left untouched.
        if (b.Kind != Bind::LongChar && b.Kind != Bind::LongBinary)
            std::memset(arena.data() + b.DataAt, 0, static_cast<std::size_t>(b.Element) * arraySize);
        const SQLRETURN rc = SQLBindCol(stmt, static_cast<SQLUSMALLINT>(i + 1), b.CType, arena.data() + b.DataAt,
                                        b.Element, reinterpret_cast<SQLLEN*>(arena.data() + b.IndicatorAt));
        if (!SQL_SUCCEEDED(rc)) {
            diag.Collect(SQL_HANDLE_STMT, stmt, rc);
            CheckStop(options);
            diag.Raise();
        }
    }

    auto store = std::make_shared<TRecordStore>(std::move(columns));
    TBlockStorer storer(stmt, buffers, bound, *store, options, diag);
    for (;;) {
        CheckStop(options);
        fetched = 0;
        if (arraySize > 1)
            std::fill(status.begin(), status.end(), SQLUSMALLINT(SQL_ROW_SUCCESS));
        for (std::size_t i = 0; i < bound; ++i)
            ArmIndicators(reinterpret_cast<SQLLEN*>(arena.data() + buffers[i].IndicatorAt), arraySize);
        const qsizetype before = diag.Count();
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        const SQLUSMALLINT* rowStatus = arraySize > 1 ? status.data() : nullptr;
        static constexpr SQLUSMALLINT Failed = SQL_ROW_ERROR;
        if (!SQL_SUCCEEDED(rc)) {
            diag.Collect(SQL_HANDLE_STMT, stmt, rc);
            CheckStop(options);
            // A value the driver could not convert fails its row, not the result: the cursor
            // stands on the row (or the block, whose status says which rows failed).
            if (!diag.OnlyValueErrorsFrom(before) || (arraySize > 1 && fetched == 0))
                diag.Raise();
            storer.NoteDriverText(diag.TakeFrom(before));
            if (arraySize == 1)
                rowStatus = &Failed;
        }
        const SQLULEN rows = arraySize > 1 ? std::min(fetched, arraySize) : 1;
        storer.Store(arena.data(), rows, rowStatus, arraySize == 1);
    }
    storer.ReportTruncations();
    storer.ReportUnread();
    // SQLite's own kind of each value where it was noted; else what the values' texts tell.
    std::vector<TRecordStore::Storage> kinds;
    if (options.SqliteKinds)
        kinds = options.SqliteKinds->Take(columnCount, store->RowCount());
    for (std::size_t i = 0; i < count; ++i) {
        const bool loosely = loose[i] != ftUnknown;
        if (loosely || !kinds.empty())
            TypeFromSqliteValues(*store, static_cast<int>(i),
                                 loosely ? loose[i] : store->ColumnAt(static_cast<int>(i)).Type, loosely,
                                 kinds.empty() ? nullptr : kinds.data() + i, count);
    }
    store->Squeeze();
    return store;
}

} // namespace odbc
