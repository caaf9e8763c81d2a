// The values of an SQLite column read as its driver's text, and the type they bear out.
#include "platform/data/OdbcFetch.h"

#include <cctype>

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

// A column read as text takes its given type where every value is of that kind, becomes a float
// column where all are numbers, and stays text otherwise (a blob among them as X'hex').
void TypeFromSqliteValues(TRecordStore& store, int col, TFieldType given)
{
    bool ints = true, numbers = true, blobs = true;
    for (qsizetype r = 0, n = store.RowCount(); r < n && (numbers || blobs); ++r) {
        if (store.IsNull(r, col))
            continue;
        const QByteArrayView t = store.BytesAt(r, col);
        const bool isInt = IsSqliteInteger(t);
        ints = ints && isInt;
        numbers = numbers && (isInt || IsSqliteReal(t));
        blobs = blobs && IsSqliteBlob(t);
    }
    switch (TRecordStore::StorageFor(given)) {
    case TRecordStore::Storage::Bytes:
        if (blobs)
            store.RetypeColumn(col, given, SqliteBlobBytes);
        return;
    case TRecordStore::Storage::Int64:
        if (ints)
            store.RetypeColumn(col, given);
        else if (numbers)
            store.RetypeColumn(col, ftFloat);
        return;
    case TRecordStore::Storage::Double:
        if (numbers)
            store.RetypeColumn(col, given);
        return;
    case TRecordStore::Storage::Text: return;
    }
}

} // namespace odbc
