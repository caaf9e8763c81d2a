// The values of the export directive's files as the writers put them: from the data, never
// from display texts, in the literal forms of the server that will read them.
#include "core/session/QueryExporterValues.h"

#include <algorithm>
#include <charconv>

namespace {

bool IsNumericFieldType(TFieldType t)
{
    switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftFMTBcd: return true;
    default: return false;
    }
}

bool IsDateFieldType(TFieldType t)
{
    return t == ftDate || t == ftDateTime || t == ftTime || t == ftTimeStamp;
}

} // namespace

namespace queryexportimpl {

std::vector<TColumnPlan> PlanColumns(const TRecordStore& store)
{
    std::vector<TColumnPlan> plan(static_cast<std::size_t>(store.ColumnCount()));
    for (int i = 0; i < store.ColumnCount(); ++i) {
        const TRecordStore::Column& c = store.ColumnAt(i);
        TColumnPlan& p = plan[static_cast<std::size_t>(i)];
        p.Quoted = !IsNumericFieldType(c.Type);
        p.Date = IsDateFieldType(c.Type);
        const QString type = c.TypeName.toLower();
        p.Bit = type == QLatin1String("bit") && c.Kind == TRecordStore::Storage::Int64;
        p.Mixed = c.Mixed;
        p.National = c.Type == ftWideString || type == QLatin1String("ntext") || type == QLatin1String("sysname") ||
                     (type.startsWith(u'n') && type.contains(QLatin1String("char")));
        switch (c.Kind) {
        case TRecordStore::Storage::Int64:
            p.Kind = c.Type == ftBoolean ? TValueKind::Boolean : TValueKind::Integer;
            break;
        case TRecordStore::Storage::Double: p.Kind = TValueKind::Double; break;
        case TRecordStore::Storage::Text: p.Kind = TValueKind::Text; break;
        case TRecordStore::Storage::Bytes: p.Kind = TValueKind::Bytes; break;
        }
    }
    return plan;
}

QByteArrayView ValueText(const TRecordStore& store, qsizetype row, int col, const TColumnPlan& p, QByteArray& scratch)
{
    char digits[40];
    std::to_chars_result r{digits, std::errc()};
    switch (p.Kind) {
    case TValueKind::Text: {
        QByteArrayView v = store.BytesAt(row, col);
        if (p.Date) {
            // "yyyy-mm-dd hh:mm:ss": a fraction of zeros only is left out, a real one stays.
            qsizetype end = v.size();
            while (end > 0 && v[end - 1] == '0')
                --end;
            if (end > 0 && v[end - 1] == '.')
                v = v.first(end - 1);
        }
        return v;
    }
    case TValueKind::Integer:
        if (p.Bit)
            r = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(store.Int64At(row, col)));
        else
            r = std::to_chars(digits, digits + sizeof digits, store.Int64At(row, col));
        break;
    case TValueKind::Boolean: return store.Int64At(row, col) ? QByteArrayView("1") : QByteArrayView("0");
    // The shortest text that reads back as the same double.
    case TValueKind::Double: r = std::to_chars(digits, digits + sizeof digits, store.DoubleAt(row, col)); break;
    case TValueKind::Bytes: scratch = "0x" + store.BytesAt(row, col).toByteArray().toHex().toUpper(); return scratch;
    }
    scratch.truncate(0);
    scratch.append(digits, r.ptr - digits);
    return scratch;
}

TValueKind ValueKindAt(const TRecordStore& store, qsizetype row, int col, const TColumnPlan& p)
{
    if (!p.Mixed)
        return p.Kind;
    switch (store.ValueKindAt(row, col)) {
    case TRecordStore::Storage::Int64: return TValueKind::Integer;
    case TRecordStore::Storage::Double: return TValueKind::Double;
    case TRecordStore::Storage::Bytes: return TValueKind::Bytes;
    case TRecordStore::Storage::Text: break;
    }
    return TValueKind::Text;
}

QByteArray BlobTextBytes(QByteArrayView text)
{
    return text.size() >= 3 ? QByteArray::fromHex(text.sliced(2, text.size() - 3).toByteArray()) : QByteArray();
}

void AppendDoubled(QByteArray& out, QByteArrayView v, char quote)
{
    const qsizetype at = out.size();
    out.resize(at + 2 * v.size());
    char* p = out.data() + at;
    for (const char c : v) {
        *p++ = c;
        if (c == quote)
            *p++ = quote;
    }
    out.resize(p - out.constData());
}

// The contents of an SQL string literal in apostrophes; for MySQL the backslash is an escape
// character, and line breaks go as escapes so that every statement stays on one line.
void AppendLiteral(QByteArray& out, QByteArrayView v, bool mysql)
{
    if (!mysql) {
        AppendDoubled(out, v, '\'');
        return;
    }
    qsizetype from = 0;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const char* escape = nullptr;
        switch (v[i]) {
        case '\'': escape = "''"; break;
        case '\\': escape = "\\\\"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        case '\0': escape = "\\0"; break;
        case '\x1a': escape = "\\Z"; break;
        default: continue;
        }
        AppendBytes(out, v.sliced(from, i - from));
        AppendBytes(out, escape);
        from = i + 1;
    }
    AppendBytes(out, v.sliced(from));
}

void AppendHex(QByteArray& out, QByteArrayView bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const qsizetype at = out.size();
    out.resize(at + 2 * bytes.size());
    char* p = out.data() + at;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *p++ = kHex[b >> 4];
        *p++ = kHex[b & 15];
    }
}

// The bytes as the target's binary literal: 0x4142 for SQL Server, '\x4142' (bytea's hex input;
// PostgreSQL reads X'4142' as a bit string) for PostgreSQL, X'4142' (the standard's form, which
// MySQL, MariaDB and SQLite read) for every other server.
void AppendBinaryLiteral(QByteArray& out, QByteArrayView bytes, TTarget target)
{
    out += target == TTarget::SqlServer ? "0x" : target == TTarget::PostgreSql ? "'\\x" : "X'";
    AppendHex(out, bytes);
    if (target != TTarget::SqlServer)
        out += '\'';
}

// A number that is no numeric literal (an infinity, NaN) as the target reads it: PostgreSQL as
// text in quotes, which the column's type reads (float Infinity, -Infinity and NaN, numeric NaN);
// SQLite as a number past its range, which it reads as an infinity (it holds no NaN). to_chars
// writes inf and nan, the SQLite driver Inf. Empty for any other number.
QByteArrayView SpecialNumber(QByteArrayView v, TTarget target)
{
    auto is = [&](const char* word) { return v.compare(QByteArrayView(word), Qt::CaseInsensitive) == 0; };
    const bool sqlite = target == TTarget::Sqlite;
    if (!sqlite && target != TTarget::PostgreSql)
        return {};
    if (is("inf") || is("infinity"))
        return sqlite ? "9e999" : "'Infinity'";
    if (is("-inf") || is("-infinity"))
        return sqlite ? "-9e999" : "'-Infinity'";
    if (!sqlite && (is("nan") || is("-nan")))
        return "'NaN'";
    return {};
}

// Whether SQL Server needs the text as N'...' to keep it: a plain literal is read in the
// database's code page, which holds no more than ASCII for certain.
bool HasNonAscii(QByteArrayView v)
{
    return std::any_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A date "yyyy-mm-dd" or date-time "yyyy-mm-dd hh:mm:ss[.f]" in a form that SQL Server reads the
// same under every login language and date format: "yyyymmdd" and ISO 8601 with its "T".
// (With a language such as British, "2024-02-01 10:00" is a datetime in January.) Other texts,
// times among them, need no change.
void AppendSqlServerDate(QByteArray& out, QByteArrayView v)
{
    const bool isoDate =
        v.size() >= 10 && v[4] == '-' && v[7] == '-' &&
        std::all_of(v.begin(), v.begin() + 10, [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
    if (isoDate && v.size() == 10) {
        AppendBytes(out, v.first(4));
        AppendBytes(out, v.sliced(5, 2));
        AppendBytes(out, v.sliced(8, 2));
    } else if (isoDate && v[10] == ' ') {
        AppendBytes(out, v.first(10));
        out += 'T';
        AppendBytes(out, v.sliced(11));
    } else {
        AppendDoubled(out, v, '\'');
    }
}

} // namespace queryexportimpl
