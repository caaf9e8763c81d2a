// The values of the export directive's files: how each column's values are written, and the
// literal forms of the servers that read them. Used by the exporter's writer alone.
#pragma once

#include "platform/data/RecordStore.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <cstring>
#include <vector>

namespace queryexportimpl {

enum class TValueKind : std::uint8_t { Integer, Boolean, Double, Text, Bytes };

struct TColumnPlan {
    TValueKind Kind = TValueKind::Text;
    bool Quoted = true; // every type that is not a number
    bool Date = false;  // a null date may stay empty
    // A MySQL BIT column read as a number: its value is a bit pattern, written unsigned.
    bool Bit = false;
    // A SQL Server Unicode text column (nchar, nvarchar, ntext): its literals are N'...'.
    bool National = false;
    // Values of several kinds (SQLite), held as their texts: each is written in its own kind.
    bool Mixed = false;
};

// The servers whose literals differ from the standard's.
enum class TTarget : std::uint8_t { Other, MySql, SqlServer, PostgreSql, Sqlite };

std::vector<TColumnPlan> PlanColumns(const TRecordStore& store);
// The value's text in UTF-8: numbers in C notation, texts as stored (dates as
// "yyyy-mm-dd hh:mm:ss"), bytes in hexadecimal after "0x". Texts are read in place; other values
// are written to scratch.
QByteArrayView ValueText(const TRecordStore& store, qsizetype row, int col, const TColumnPlan& p, QByteArray& scratch);
// The kind of one value: its column's, or in a mixed column its own.
TValueKind ValueKindAt(const TRecordStore& store, qsizetype row, int col, const TColumnPlan& p);
// Whether a value of that kind in that column is written in quotes.
inline bool QuotedValue(const TColumnPlan& p, TValueKind kind)
{
    return p.Mixed ? kind == TValueKind::Text || kind == TValueKind::Bytes : p.Quoted;
}
// The bytes of a blob held as its SQLite text, X'hex'.
QByteArray BlobTextBytes(QByteArrayView text);

// Appends bytes to a block that keeps its capacity: cheaper than QByteArray's general append
// for the many short values of a row.
inline void AppendBytes(QByteArray& out, QByteArrayView v)
{
    if (v.isEmpty())
        return;
    const qsizetype at = out.size();
    out.resize(at + v.size());
    std::memcpy(out.data() + at, v.data(), static_cast<std::size_t>(v.size()));
}

// Inside quote characters only the quote character itself is doubled.
void AppendDoubled(QByteArray& out, QByteArrayView v, char quote);
// The contents of an SQL string literal in apostrophes, with MySQL's escapes for a reader of them.
void AppendLiteral(QByteArray& out, QByteArrayView v, bool mysql);
// The bytes in hexadecimal, two capital digits each.
void AppendHex(QByteArray& out, QByteArrayView bytes);
void AppendBinaryLiteral(QByteArray& out, QByteArrayView bytes, TTarget target);
// A non-finite number as PostgreSQL or SQLite reads it; empty for any other value or target.
QByteArrayView SpecialNumber(QByteArrayView v, TTarget target);
bool HasNonAscii(QByteArrayView v);
// A date or date-time in a form every SQL Server login language reads the same.
void AppendSqlServerDate(QByteArray& out, QByteArrayView v);

} // namespace queryexportimpl
