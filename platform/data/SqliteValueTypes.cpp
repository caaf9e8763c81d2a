// The values of an SQLite column read as its driver's text, and the type they bear out.
#include "platform/data/OdbcFetch.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace odbc {

namespace {

// SQLite's own text of a value, as its driver hands every value over: integers in decimal, reals
// as "%!.15g" (always with a point), blobs as X'hex'.
bool IsSqliteInteger(QByteArrayView t)
{
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    return ok && QByteArray::number(v) == t;
}

bool IsSqliteReal(QByteArrayView t)
{
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return false;
    QByteArray s = QByteArray::number(v, 'g', 15);
    if (!s.contains('.')) {
        const qsizetype e = s.indexOf('e');
        s.insert(e < 0 ? s.size() : e, ".0");
    }
    return s == t;
}

bool IsSqliteBlob(QByteArrayView t)
{
    if (t.size() < 3 || t.size() % 2 == 0 || !t.startsWith("X'") || !t.endsWith('\''))
        return false;
    for (qsizetype i = 2; i < t.size() - 1; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(t[i])))
            return false;
    return true;
}

QByteArray SqliteBlobBytes(QByteArrayView t)
{
    return QByteArray::fromHex(t.sliced(2, t.size() - 3).toByteArray());
}

} // namespace

// A column read as text takes the type its values bear out: its given type where every value is
// of that kind, an exact number (each value its own text) where integers and reals meet, and
// otherwise stays text, a blob among the others as X'hex' and, where SQLite's own kind of each
// value is known, each value keeping it. Without those kinds a value's kind is read from its
// text, and only a column read as text for its number or binary type (loose) is typed.
void TypeFromSqliteValues(TRecordStore& store, int col, TFieldType given, bool loose,
                          const TRecordStore::Storage* kinds, std::size_t stride)
{
    using Storage = TRecordStore::Storage;
    const Storage givenKind = TRecordStore::StorageFor(given);
    bool ints = false, reals = false, texts = false, blobs = false;
    int longest = 0;
    std::vector<Storage> each;
    const qsizetype rows = store.RowCount();
    if (kinds)
        each.reserve(static_cast<std::size_t>(rows));
    for (qsizetype r = 0; r < rows; ++r) {
        Storage kind = Storage::Text;
        if (kinds) {
            kind = kinds[static_cast<std::size_t>(r) * stride];
            each.push_back(kind);
        }
        if (store.IsNull(r, col))
            continue;
        const QByteArrayView t = store.BytesAt(r, col);
        if (!kinds)
            kind = IsSqliteInteger(t)                               ? Storage::Int64
                   : IsSqliteReal(t)                                ? Storage::Double
                   : givenKind == Storage::Bytes && IsSqliteBlob(t) ? Storage::Bytes
                                                                    : Storage::Text;
        ints = ints || kind == Storage::Int64;
        reals = reals || kind == Storage::Double;
        texts = texts || kind == Storage::Text;
        blobs = blobs || kind == Storage::Bytes;
        longest = std::max(longest, static_cast<int>(t.size()));
    }
    if (!ints && !reals && !texts && !blobs) { // no values: the type given stands
        if (loose)
            store.RetypeColumn(col, given, givenKind == Storage::Bytes ? SqliteBlobBytes : nullptr);
    } else if (texts && !ints && !reals && !blobs) {
        // text it is, as it was read
    } else if (blobs && !ints && !reals && !texts) {
        store.RetypeColumn(col, givenKind == Storage::Bytes ? given : ftBlob, SqliteBlobBytes);
    } else if (!texts && !blobs && !reals) {
        store.RetypeColumn(col, givenKind == Storage::Int64 || givenKind == Storage::Double ? given : ftLargeint);
    } else if (!texts && !blobs && !ints) {
        store.RetypeColumn(col, givenKind == Storage::Double ? given : ftFloat);
    } else if (!texts && !blobs) {
        // A double holds neither an integer past 2^53 nor the difference of 3 and 3.0.
        store.RetypeColumn(col, ftBCD);
        store.SetPrecision(col, longest, 0);
    } else if (kinds) {
        store.SetValueKinds(col, each);
    }
}

} // namespace odbc
