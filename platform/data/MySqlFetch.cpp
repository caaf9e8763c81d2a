// Result columns of the text protocol mapped to field types, and the row loop that streams a
// result straight into the column store.
#include "platform/data/MySqlConnection.h"

#include <mysql.h>

#include <charconv>
#include <cstring>
#include <optional>

namespace mysqlimpl {

namespace {

constexpr unsigned BinaryCharset = 63;

// How a column's text is turned into the stored value.
enum class Conv : std::uint8_t { Int, Double, Text, Recoded, Bits, WideBits };

// Pairs a store column with the conversion Fetch applies to each of its values. How defaults to
// Text, so any case in Map that sets no conversion (decimal, dates, times, unsigned bigint,
// strings) keeps the server's text bytes as they came.
struct Mapped {
    TRecordStore::Column Column;
    Conv How = Conv::Text;
};

// Names come in the session's results character set.
QString FieldText(const char* s, unsigned length, const TMySqlCharset& charset)
{
    // A null pointer gives a null QString instead of being decoded; the length comes from the
    // field, so the name need not end in a zero byte.
    return s ? charset.Decode(QByteArrayView(s, static_cast<qsizetype>(length))) : QString();
}

// The server reports a column's width in bytes. For text columns it is divided by the most bytes
// one character of the column's character set can take, giving characters: a varchar(10) in a set
// of up to 4 bytes reports 40 and gives 10. Binary columns keep their byte count. An unknown set
// number, or a char_maxlen of 0, divides by 1. The result is capped at INT_MAX so it fits an int.
int CharLength(const MYSQL_FIELD& f)
{
    if (f.charsetnr == BinaryCharset)
        return static_cast<int>(std::min<unsigned long>(f.length, INT_MAX));
    unsigned mb = 1;
    if (const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(f.charsetnr))
        mb = cs->char_maxlen ? cs->char_maxlen : 1;
    return static_cast<int>(std::min<unsigned long>(f.length / mb, INT_MAX));
}

// The server's extended type name (json, uuid, inet6, point...), when it sends one.
QString ExtendedName(const MYSQL_FIELD& f, mariadb_field_attr_t which)
{
    MARIADB_CONST_STRING attr{nullptr, 0};
    // Any failure, a null string or an empty one gives an empty name, so the caller can fall back
    // to another attribute or keep its own name.
    if (mariadb_field_attr(&attr, &f, which) == 0 && attr.str && attr.length)
        return QString::fromUtf8(attr.str, static_cast<qsizetype>(attr.length));
    return {};
}

// Chooses by the byte limits of the four blob sizes: 65535 gives "text" or "blob", 65536 gives the
// medium kind.
const char* BlobName(unsigned long length, bool text)
{
    if (length <= 255)
        return text ? "tinytext" : "tinyblob";
    if (length <= 65535)
        return text ? "text" : "blob";
    if (length <= 16777215)
        return text ? "mediumtext" : "mediumblob";
    return text ? "longtext" : "longblob";
}

// Builds the store's column from the field's flags and protocol type, and picks how Fetch turns
// its text into a value. A column with no original table, such as an expression, is read-only.
Mapped Map(const MYSQL_FIELD& f, const TMySqlCharset& names)
{
    Mapped m;
    TRecordStore::Column& c = m.Column;
    c.Name = FieldText(f.name, f.name_length, names);
    c.TableName = FieldText(f.org_table, f.org_table_length, names);
    c.BaseColumnName = FieldText(f.org_name, f.org_name_length, names);
    c.Nullable = !(f.flags & NOT_NULL_FLAG);
    c.AutoIncrement = f.flags & AUTO_INCREMENT_FLAG;
    c.Key = f.flags & (PRI_KEY_FLAG | UNIQUE_KEY_FLAG);
    c.ReadOnly = c.TableName.isEmpty(); // an expression has no column to write to
    const bool isUnsigned = f.flags & UNSIGNED_FLAG;
    const bool binary = f.charsetnr == BinaryCharset;
    const char* name = "";
    switch (f.type) {
    case MYSQL_TYPE_TINY:
        // Signed or unsigned, a tinyint's range (-128 to 255) fits a small integer.
        c.Type = ftSmallint;
        m.How = Conv::Int;
        name = "tinyint";
        break;
    case MYSQL_TYPE_SHORT:
        // An unsigned smallint reaches 65535, past the signed 16-bit range, so it takes the
        // unsigned word type.
        c.Type = isUnsigned ? ftWord : ftSmallint;
        m.How = Conv::Int;
        name = "smallint";
        break;
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
        // An unsigned int goes past the 32-bit range of ftInteger.
        c.Type = c.AutoIncrement ? ftAutoInc : isUnsigned ? ftLargeint : ftInteger;
        m.How = Conv::Int;
        name = f.type == MYSQL_TYPE_LONG ? "int" : "mediumint";
        break;
    case MYSQL_TYPE_LONGLONG:
        name = "bigint";
        if (isUnsigned) {
            // Values past 2^63 - 1 do not fit a 64-bit signed integer: keep the exact digits.
            c.Type = ftBCD;
            // No conversion is set, so the value stays as decimal text; 20 digits hold the largest
            // unsigned 64-bit value.
            c.Precision = 20;
        } else {
            c.Type = ftLargeint;
            m.How = Conv::Int;
        }
        break;
    case MYSQL_TYPE_YEAR:
        c.Type = ftSmallint;
        m.How = Conv::Int;
        name = "year";
        break;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        c.Type = ftFloat;
        m.How = Conv::Double;
        c.Precision = f.type == MYSQL_TYPE_FLOAT ? 7 : 15;
        name = f.type == MYSQL_TYPE_FLOAT ? "float" : "double";
        break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        c.Type = ftBCD;
        c.Scale = static_cast<int>(f.decimals);
        // The reported width counts the point and the sign.
        c.Precision = static_cast<int>(f.length) - (f.decimals > 0 ? 1 : 0) - (isUnsigned ? 0 : 1);
        c.Size = c.Scale;
        name = "decimal";
        break;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        c.Type = ftDate;
        name = "date";
        break;
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
        c.Type = ftTime;
        c.Scale = static_cast<int>(f.decimals);
        name = "time";
        break;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
        c.Type = ftDateTime;
        c.Scale = static_cast<int>(f.decimals);
        name = f.type == MYSQL_TYPE_DATETIME || f.type == MYSQL_TYPE_DATETIME2 ? "datetime" : "timestamp";
        break;
    case MYSQL_TYPE_BIT:
        name = "bit";
        c.Size = static_cast<int>(f.length);
        // bit(1) is read as a boolean. Up to 63 bits the value stays below 2^63 and fits a signed
        // 64-bit integer. bit(64) takes the wide path.
        if (f.length < 64) {
            c.Type = f.length == 1 ? ftBoolean : ftLargeint;
            m.How = Conv::Bits;
        } else {
            // A bit pattern is unsigned: with the top bit set it is past 2^63 - 1, kept as exact
            // digits as an unsigned bigint is.
            c.Type = ftBCD;
            c.Precision = 20;
            m.How = Conv::WideBits;
        }
        break;
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
        c.Type = ftString;
        c.Size = CharLength(f);
        name = f.type == MYSQL_TYPE_ENUM ? "enum" : "set";
        break;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
        c.Size = CharLength(f);
        // In the text protocol enum and set columns can arrive as strings that carry only a flag,
        // so the flags are tested before binary.
        if (f.flags & ENUM_FLAG) {
            c.Type = ftString;
            name = "enum";
        } else if (f.flags & SET_FLAG) {
            c.Type = ftString;
            name = "set";
        } else if (binary) {
            c.Type = f.type == MYSQL_TYPE_STRING ? ftBytes : ftVarBytes;
            name = f.type == MYSQL_TYPE_STRING ? "binary" : "varbinary";
        } else {
            c.Type = ftString;
            name = f.type == MYSQL_TYPE_STRING ? "char" : "varchar";
        }
        break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        c.Type = binary ? ftBlob : ftMemo;
        // Text lengths come scaled to the client's character set: the type shows in characters.
        c.Size = CharLength(f);
        // The name is chosen from the width in characters: a utf8mb4 text column reporting 262140
        // bytes gives 65535 characters, and so "text".
        name = BlobName(static_cast<unsigned long>(c.Size), !binary);
        break;
    case MYSQL_TYPE_JSON:
        c.Type = ftMemo;
        name = "json";
        break;
    case MYSQL_TYPE_GEOMETRY:
        c.Type = ftBlob;
        name = "geometry";
        break;
    case MYSQL_TYPE_NULL:
        c.Type = ftString;
        name = "null";
        break;
    // Any other type is kept whole, as a blob or a memo according to its character set, and its
    // type name stays empty unless the server names it below.
    default: c.Type = binary ? ftBlob : ftMemo; break;
    }
    c.TypeName = QString::fromLatin1(name);
    // The server names json (a longtext underneath), uuid, inet6 and the geometry kinds itself.
    QString own = ExtendedName(f, MARIADB_FIELD_ATTR_FORMAT_NAME);
    if (own.isEmpty())
        own = ExtendedName(f, MARIADB_FIELD_ATTR_DATA_TYPE_NAME);
    if (!own.isEmpty())
        c.TypeName = own;
    // Fetch reads the storage kind to decide whether a text column needs recoding.
    c.Kind = TRecordStore::StorageFor(c.Type);
    return m;
}

// Bit values come as raw bytes, most significant first: the bytes 0x01 0x02 give 258.
std::uint64_t BigEndian(const char* p, unsigned long n)
{
    std::uint64_t v = 0;
    for (unsigned long i = 0; i < n; ++i)
        v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}

} // namespace

// Works in two passes. First each field is mapped, giving the store's columns, a conversion per
// column and, when asked for, a source per column. Then the rows are streamed, and each value is
// appended in column order, a SQL NULL as a null. Rows are read until mysql_fetch_row returns
// null, which happens at the end and also on an error.
TRecordStorePtr Fetch(MYSQL_RES* res, std::vector<ColumnSource>* sources, const TMySqlCharset& names)
{
    const unsigned n = mysql_num_fields(res);
    const MYSQL_FIELD* fields = mysql_fetch_fields(res);
    std::vector<TRecordStore::Column> columns;
    std::vector<Conv> how;
    // A text column that does not come as UTF-8 (latin1 after SET NAMES latin1, or a latin1
    // column while character_set_results is NULL) is read in its character set.
    std::vector<std::optional<QStringDecoder>> decoders(n);
    columns.reserve(n);
    how.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        const MYSQL_FIELD& f = fields[i];
        Mapped m = Map(f, names);
        // Only columns read with the plain text conversion into text storage are checked. Enum and
        // set columns are among them; binary ones are not. A column whose character set is not
        // UTF-8 gets one decoder, built here and used for all of its rows.
        if (m.How == Conv::Text && m.Column.Kind == TRecordStore::Storage::Text && f.charsetnr != BinaryCharset) {
            const TMySqlCharset charset = TMySqlCharset::OfNumber(f.charsetnr);
            if (!charset.Utf8()) {
                m.How = Conv::Recoded;
                decoders[i] = charset.Decoder();
            }
        }
        columns.push_back(std::move(m.Column));
        how.push_back(m.How);
        // One entry per column, in the same order, so Sources[i] describes column i of the store.
        if (sources)
            sources->push_back({FieldText(f.db, f.db_length, names), FieldText(f.table, f.table_length, names),
                                FieldText(f.org_table, f.org_table_length, names),
                                FieldText(f.org_name, f.org_name_length, names)});
    }
    auto store = std::make_shared<TRecordStore>(std::move(columns));
    TRecordStore& s = *store;
    const Conv* conv = how.data();
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* len = mysql_fetch_lengths(res);
        for (unsigned i = 0; i < n; ++i) {
            const char* v = row[i];
            if (!v) {
                s.AddNull();
                continue;
            }
            switch (conv[i]) {
            case Conv::Int: {
                std::int64_t x = 0;
                // When the text cannot be read as a number, x keeps 0.
                std::from_chars(v, v + len[i], x);
                s.AddInt64(x);
                break;
            }
            case Conv::Double: {
                double x = 0;
                if (std::from_chars(v, v + len[i], x).ec != std::errc())
                    x = QByteArrayView(v, static_cast<qsizetype>(len[i])).toDouble();
                s.AddDouble(x);
                break;
            }
            case Conv::Text: s.AddText(v, len[i]); break;
            case Conv::Recoded:
                // The value is decoded from the column's character set and stored as UTF-8, as the
                // other text columns are.
                s.AddText(QString(decoders[i]->decode(QByteArrayView(v, static_cast<qsizetype>(len[i])))).toUtf8());
                break;
            case Conv::Bits: s.AddInt64(static_cast<std::int64_t>(BigEndian(v, len[i]))); break;
            case Conv::WideBits: {
                char digits[24];
                // 24 bytes hold the 20 digits of the largest unsigned 64-bit value; the pattern is
                // written as decimal text for the exact-digit column.
                const auto end = std::to_chars(digits, digits + sizeof digits, BigEndian(v, len[i])).ptr;
                s.AddText(digits, static_cast<std::size_t>(end - digits));
                break;
            }
            }
        }
    }
    s.Squeeze();
    return store;
}

} // namespace mysqlimpl
