// Writing the rows of an ADO data set back to the one base table they came from: finding that
// table and a key that locates each row, and the UPDATE, INSERT and DELETE statements, with
// every value passed as a parameter.
#include "platform/data/ADOConnection_p.h"
#include "platform/data/ADODB.h"
#include "platform/data/SchemaRowsets.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstring>
#include <optional>

namespace {

// The buffer of one bound value; it must live until the statement ran.
struct TBoundValue {
    std::vector<char> Data;
    SQLLEN Indicator = 0;
};

// "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss[.fffffffff]" (as the store keeps them, "T" also taken);
// the number of fraction digits in digits.
std::optional<SQL_TIMESTAMP_STRUCT> ParseTimestamp(const QString& text, int& digits)
{
    const QString t = text.trimmed();
    digits = 0;
    auto at = [&](qsizetype i) { return i < t.size() ? t[i] : QChar(); };
    auto number = [&](qsizetype at, qsizetype length, int& out) {
        if (at + length > t.size())
            return false;
        out = 0;
        for (qsizetype i = at; i < at + length; ++i) {
            if (!t[i].isDigit())
                return false;
            out = out * 10 + t[i].digitValue();
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(0, 4, year) || at(4) != QLatin1Char('-') || !number(5, 2, month) || at(7) != QLatin1Char('-') ||
        !number(8, 2, day))
        return std::nullopt;
    SQL_TIMESTAMP_STRUCT ts{};
    ts.year = static_cast<SQLSMALLINT>(year);
    ts.month = static_cast<SQLUSMALLINT>(month);
    ts.day = static_cast<SQLUSMALLINT>(day);
    if (t.size() > 10) {
        if ((t[10] != QLatin1Char(' ') && t[10] != QLatin1Char('T')) || !number(11, 2, hour) ||
            at(13) != QLatin1Char(':') || !number(14, 2, minute) || at(16) != QLatin1Char(':') ||
            !number(17, 2, second))
            return std::nullopt;
        ts.hour = static_cast<SQLUSMALLINT>(hour);
        ts.minute = static_cast<SQLUSMALLINT>(minute);
        ts.second = static_cast<SQLUSMALLINT>(second);
        if (t.size() > 19) {
            if (t[19] != QLatin1Char('.') || t.size() > 29)
                return std::nullopt;
            SQLUINTEGER fraction = 0;
            for (qsizetype i = 20; i < t.size(); ++i) {
                if (!t[i].isDigit())
                    return std::nullopt;
                fraction = fraction * 10 + static_cast<SQLUINTEGER>(t[i].digitValue());
                ++digits;
            }
            for (int i = digits; i < 9; ++i)
                fraction *= 10;
            ts.fraction = fraction;
        }
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 61)
        return std::nullopt;
    return ts;
}

template <typename T> void Put(TBoundValue& b, const T& value)
{
    b.Data.resize(sizeof value);
    std::memcpy(b.Data.data(), &value, sizeof value);
    b.Indicator = static_cast<SQLLEN>(sizeof value);
}

// Binds one value as the type of the column it is written to or compared with: numbers,
// dates and bytes as themselves, text as UTF-16 (unixODBC's SQLWCHAR), NULL as null data.
// sqlite: an exact number is bound as SQLite's integer or real, since its driver stores a decimal's
// text as text (a column without a type keeps it so, and compares it with no number).
SQLRETURN BindValue(SQLHSTMT stmt, SQLUSMALLINT number, const QVariant& value, const TRecordStore::Column& column,
                    TBoundValue& b, bool sqlite)
{
    const bool null = value.isNull() || !value.isValid();
    SQLSMALLINT cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR, digits = 0;
    SQLULEN size = 1;
    bool done = false;
    auto asText = [&](const QString& text) {
        static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");
        const auto bytes = static_cast<std::size_t>(text.size()) * sizeof(char16_t);
        b.Data.assign(bytes + sizeof(char16_t), 0);
        std::memcpy(b.Data.data(), text.utf16(), bytes);
        b.Indicator = static_cast<SQLLEN>(bytes);
        cType = SQL_C_WCHAR;
        const bool longText = column.Type == ftMemo || column.Type == ftFmtMemo || column.Type == ftOraClob;
        sqlType = longText || text.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        size = static_cast<SQLULEN>(std::max<qsizetype>(1, text.size()));
    };

    switch (column.Type) {
    case ftBoolean:
        cType = SQL_C_BIT;
        sqlType = SQL_BIT;
        if (!null)
            Put(b, static_cast<unsigned char>(value.toBool() ? 1 : 0));
        done = true;
        break;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
        bool ok = true;
        const qlonglong n = null ? 0 : value.toLongLong(&ok);
        if (ok) {
            cType = SQL_C_SBIGINT;
            sqlType = SQL_BIGINT;
            size = 19;
            if (!null)
                Put(b, static_cast<SQLBIGINT>(n));
            done = true;
        }
        break;
    }
    case ftFloat: {
        bool ok = true;
        const double x = null ? 0 : value.toDouble(&ok);
        if (ok) {
            cType = SQL_C_DOUBLE;
            sqlType = SQL_DOUBLE;
            size = 15;
            if (!null)
                Put(b, x);
            done = true;
        }
        break;
    }
    case ftBCD:
    case ftFMTBcd:
    case ftCurrency: {
        // Exact digits as text, so nothing is lost on the way.
        const QByteArray text = null ? QByteArray() : value.toString().trimmed().toLatin1();
        bool isInt = false, isReal = false;
        const qlonglong n = sqlite ? text.toLongLong(&isInt) : 0;
        const double x = sqlite && !isInt ? text.toDouble(&isReal) : 0;
        if (isInt || isReal) {
            cType = isInt ? SQL_C_SBIGINT : SQL_C_DOUBLE;
            sqlType = isInt ? SQL_BIGINT : SQL_DOUBLE;
            size = isInt ? 19 : 15;
            if (isInt)
                Put(b, static_cast<SQLBIGINT>(n));
            else
                Put(b, x);
            done = true;
            break;
        }
        cType = SQL_C_CHAR;
        sqlType = SQL_DECIMAL;
        size = static_cast<SQLULEN>(column.Precision > 0 ? column.Precision : 38);
        digits = static_cast<SQLSMALLINT>(column.Scale);
        b.Data.assign(text.begin(), text.end());
        b.Data.push_back(0);
        b.Indicator = text.size();
        done = true;
        break;
    }
    case ftDate:
    case ftDateTime:
    case ftTimeStamp: {
        int fraction = 0;
        std::optional<SQL_TIMESTAMP_STRUCT> ts;
        if (!null) {
            if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
                ts = ParseTimestamp(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), fraction);
            else
                ts = ParseTimestamp(value.toString(), fraction);
        }
        if (null || ts) {
            if (column.Type == ftDate) {
                cType = SQL_C_TYPE_DATE;
                sqlType = SQL_TYPE_DATE;
                size = 10;
                if (ts)
                    Put(b, SQL_DATE_STRUCT{ts->year, ts->month, ts->day});
            } else {
                cType = SQL_C_TYPE_TIMESTAMP;
                sqlType = SQL_TYPE_TIMESTAMP;
                digits = static_cast<SQLSMALLINT>(std::max(fraction, std::clamp(column.Scale, 0, 9)));
                size = static_cast<SQLULEN>(19 + (digits > 0 ? digits + 1 : 0));
                if (ts)
                    Put(b, *ts);
            }
            done = true;
        }
        break;
    }
    default:
        if (column.Kind == TRecordStore::Storage::Bytes) {
            const QByteArray bytes = null                                   ? QByteArray()
                                     : value.typeId() == QMetaType::QString ? value.toString().toUtf8()
                                                                            : value.toByteArray();
            cType = SQL_C_BINARY;
            sqlType = IsBlobType(column.Type) || bytes.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
            size = static_cast<SQLULEN>(std::max<qsizetype>(1, bytes.size()));
            b.Data.assign(bytes.begin(), bytes.end());
            if (b.Data.empty())
                b.Data.push_back(0);
            b.Indicator = bytes.size();
            done = true;
        }
        break;
    }
    if (!done && !null)
        asText(value.toString()); // the server converts what is not one of ours
    if (null) {
        b.Data.assign(sizeof(SQLWCHAR), 0);
        b.Indicator = SQL_NULL_DATA;
    }
    return SQLBindParameter(stmt, number, SQL_PARAM_INPUT, cType, sqlType, size, digits, b.Data.data(),
                            static_cast<SQLLEN>(b.Data.size()), &b.Indicator);
}

} // namespace

std::shared_ptr<TADORecordset> TADOConnection::RunWithParams(const QString& commandText,
                                                             const std::vector<TParam>& params)
{
    // The bound buffers must live until the statement ran.
    std::vector<TBoundValue> bound(params.size());
    const bool sqlite = NormalizedDbmsName() == QLatin1String("SQLITE");
    return RunStatement(commandText, FCommandTimeout, nullptr, [&](void* handle) -> short {
        for (std::size_t i = 0; i < params.size(); ++i) {
            const SQLRETURN rc = BindValue(static_cast<SQLHSTMT>(handle), static_cast<SQLUSMALLINT>(i + 1),
                                           params[i].Value, *params[i].Column, bound[i], sqlite);
            if (!SQL_SUCCEEDED(rc))
                return rc;
        }
        return SQL_SUCCESS;
    });
}

// ---------------------------------------------------------------------------------------------

struct TCustomADODataSet::TWriteTarget {
    QString Table;                // qualified and quoted for the connection
    std::vector<QString> Columns; // the table's column of each result column
    std::vector<int> Key;         // result columns that locate a row
};

namespace {

// One reading of one table: a table read twice under two names (a self-join) is two tables here,
// since a key of the one does not locate the row the other's columns came from.
bool SameTable(const TRecordStore::Column& a, const TRecordStore::Column& b)
{
    const bool sameReading =
        a.TableAlias.isEmpty() || b.TableAlias.isEmpty() || a.TableAlias.compare(b.TableAlias) == 0;
    return a.TableName == b.TableName && a.SchemaName == b.SchemaName && a.CatalogName == b.CatalogName && sameReading;
}

// The result columns of the key that locates a row: the primary key, else a unique index
// without nullable columns, as long as all its columns are in the result. A unique index lets
// NULL stand in many rows, so with a nullable column it locates none of them surely.
std::vector<int> FindKey(TADOConnection& connection, const TRecordStore::Column& table,
                         const std::vector<QString>& columns, const TRecordStore& store)
{
    auto indexOf = [&](const QString& name) {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        return -1;
    };
    const QVariant catalog = table.CatalogName.isEmpty() ? QVariant() : QVariant(table.CatalogName);
    const QVariant schemaName = table.SchemaName.isEmpty() ? QVariant() : QVariant(table.SchemaName);

    TADODataSet rowset;
    connection.OpenSchema(siPrimaryKeys, {catalog, schemaName, table.TableName}, &rowset);
    if (const TRecordStore* keys = rowset.Store(); keys && keys->RowCount() > 0) {
        std::vector<int> key;
        bool complete = true;
        for (qsizetype r = 0; r < keys->RowCount(); ++r) {
            const int col = indexOf(keys->TextAt(r, schema::pkColumnName));
            complete = complete && col >= 0;
            key.push_back(col);
        }
        if (complete)
            return key;
    }

    connection.OpenSchema(siIndexes, {catalog, schemaName, QVariant(), QVariant(), table.TableName}, &rowset);
    const TRecordStore* indexes = rowset.Store();
    if (!indexes)
        return {};
    struct Candidate {
        QString Name;
        std::vector<int> Columns;
        bool Complete = true;
        bool HasNullable = false;
    };
    std::vector<Candidate> candidates;
    for (qsizetype r = 0; r < indexes->RowCount(); ++r) {
        if (indexes->IsNull(r, schema::idxUnique) || indexes->Int64At(r, schema::idxUnique) == 0)
            continue;
        const QString name = indexes->TextAt(r, schema::idxIndexName);
        if (candidates.empty() || candidates.back().Name != name)
            candidates.push_back({name, {}, true, false});
        Candidate& c = candidates.back();
        const int col = indexOf(indexes->TextAt(r, schema::idxColumnName));
        if (col < 0) {
            c.Complete = false;
            continue;
        }
        c.Columns.push_back(col);
        c.HasNullable = c.HasNullable || store.ColumnAt(col).Nullable;
    }
    for (const Candidate& c : candidates)
        if (c.Complete && !c.Columns.empty() && !c.HasNullable)
            return c.Columns;
    return {};
}

} // namespace

// Here, where the write target is a complete type.
TCustomADODataSet::TCustomADODataSet(QObject* owner) : TDataSet(owner), FGuard(NewStatementGuard()) {}

TCustomADODataSet::~TCustomADODataSet() = default;

void TCustomADODataSet::SetWriteBack(bool value)
{
    if (value == FWriteBack)
        return;
    FWriteBack = value;
    FindWriteTarget();
}

bool TCustomADODataSet::CanModify() const
{
    return FTarget != nullptr;
}

void TCustomADODataSet::StoreAssigned()
{
    FindWriteTarget();
}

void TCustomADODataSet::FindWriteTarget()
{
    FTarget.reset();
    FReadOnlyReason.clear();
    const TRecordStore* store = Store();
    if (!FWriteBack || !store)
        return;
    const TRecordStore::Column* table = nullptr;
    bool computed = false;
    bool several = false;
    for (int col = 0; col < store->ColumnCount(); ++col) {
        const TRecordStore::Column& c = store->ColumnAt(col);
        if (c.TableName.isEmpty())
            computed = true;
        else if (!table)
            table = &c;
        else if (!SameTable(*table, c))
            several = true;
    }
    if (!table) {
        FReadOnlyReason = QStringLiteral("not from a table");
        return;
    }
    if (several) {
        FReadOnlyReason = QStringLiteral("several tables");
        return;
    }
    if (computed) {
        FReadOnlyReason = QStringLiteral("computed columns");
        return;
    }
    auto target = std::make_unique<TWriteTarget>();
    for (int col = 0; col < store->ColumnCount(); ++col) {
        const TRecordStore::Column& c = store->ColumnAt(col);
        // FreeTDS names the table's column only when the result renamed it.
        const QString name = c.BaseColumnName.isEmpty() ? c.Name : c.BaseColumnName;
        for (const QString& seen : target->Columns)
            if (seen.compare(name, Qt::CaseInsensitive) == 0) {
                FReadOnlyReason = QStringLiteral("a column appears twice");
                return;
            }
        target->Columns.push_back(name);
    }
    TADOConnection* connection = Connection();
    if (!connection || !connection->Connected()) {
        FReadOnlyReason = QStringLiteral("not connected");
        return;
    }
    try {
        target->Key = FindKey(*connection, *table, target->Columns, *store);
    } catch (const EDatabaseError&) {
        // A view or a table we may not inspect.
        target->Key.clear();
    }
    if (target->Key.empty()) {
        FReadOnlyReason = QStringLiteral("no key");
        return;
    }
    QString name = connection->QuoteIdentifier(table->TableName);
    if (!table->SchemaName.isEmpty())
        name = connection->QuoteIdentifier(table->SchemaName) + QLatin1Char('.') + name;
    const QString kind = connection->NormalizedDbmsName();
    if (!table->CatalogName.isEmpty()) {
        if (!table->SchemaName.isEmpty() || kind == QLatin1String("MYSQL"))
            name = connection->QuoteIdentifier(table->CatalogName) + QLatin1Char('.') + name;
        else if (kind == QLatin1String("MSSQL"))
            name = connection->QuoteIdentifier(table->CatalogName) + QStringLiteral("..") + name;
    }
    target->Table = name;
    FTarget = std::move(target);
}

void TCustomADODataSet::ApplyUpdate(TUpdateKind kind, qsizetype row, std::vector<QVariant>& values)
{
    if (!FTarget) {
        TDataSet::ApplyUpdate(kind, row, values); // raises: read-only
        return;
    }
    TADOConnection* connection = CheckConnection();
    const TRecordStore& store = *Store();
    const TWriteTarget& target = *FTarget;
    const int count = store.ColumnCount();
    const bool mysql = connection->NormalizedDbmsName() == QLatin1String("MYSQL");
    auto value = [&](int col) {
        return static_cast<std::size_t>(col) < values.size() ? values[static_cast<std::size_t>(col)] : QVariant();
    };
    auto oldValue = [&](int col) { return store.VariantAt(row, col); };
    auto changed = [&](int col) {
        const QVariant now = value(col);
        const QVariant before = oldValue(col);
        return now.isNull() != before.isNull() || (!now.isNull() && now != before);
    };
    auto quoted = [&](int col) { return connection->QuoteIdentifier(target.Columns[static_cast<std::size_t>(col)]); };
    std::vector<TADOConnection::TParam> params;
    auto param = [&](int col, const QVariant& v) {
        params.push_back({v, &store.ColumnAt(col)});
        return QStringLiteral("?");
    };
    // NULL is compared with IS NULL: a unique key may hold it.
    auto where = [&](auto valueOf) {
        QString w = QStringLiteral(" WHERE ");
        for (std::size_t i = 0; i < target.Key.size(); ++i) {
            const int col = target.Key[i];
            if (i)
                w += QStringLiteral(" AND ");
            const QVariant v = valueOf(col);
            w += quoted(col) +
                 (v.isNull() || !v.isValid() ? QStringLiteral(" IS NULL") : QStringLiteral(" = ") + param(col, v));
        }
        return w;
    };
    auto notFound = [] { throw EDatabaseError(QStringLiteral("Row cannot be located for updating")); };
    const QString limit = mysql ? QStringLiteral(" LIMIT 1") : QString();

    switch (kind) {
    case TUpdateKind::Modify: {
        QString set;
        for (int col = 0; col < count; ++col) {
            if (!changed(col))
                continue;
            if (!set.isEmpty())
                set += QStringLiteral(", ");
            set += quoted(col) + QStringLiteral(" = ") + param(col, value(col));
        }
        if (set.isEmpty())
            return; // nothing to write
        const QString sql =
            QStringLiteral("UPDATE ") + target.Table + QStringLiteral(" SET ") + set + where(oldValue) + limit;
        // A key moved onto one another row holds fails on the server (duplicate key) and so
        // reaches the user as that error, the edit kept.
        const int affected = connection->RunWithParams(sql, params)->RecordsAffected();
        if (affected != 1) {
            // MySQL counts changed rows, not found ones: a row given the values it held was found,
            // and is still there under its key. A row whose key the statement changes is counted
            // whenever it was found, so there no row means none: it went behind the grid, and
            // a row now holding the new key is another one.
            bool keyChanged = false;
            for (int col : target.Key)
                keyChanged = keyChanged || changed(col);
            bool found = false;
            if (affected == 0 && mysql && !keyChanged) {
                params.clear();
                const auto check = connection->RunWithParams(QStringLiteral("SELECT 1 FROM ") + target.Table +
                                                                 where(oldValue) + QStringLiteral(" LIMIT 2"),
                                                             params);
                found = check->Current() && check->Current()->RowCount() == 1;
            }
            if (!found)
                notFound();
        }
        break;
    }
    case TUpdateKind::Insert: {
        QString names, list;
        for (int col = 0; col < count; ++col) {
            const QVariant v = value(col);
            // Columns left empty take the table's default (an identity key among them).
            if (v.isNull() || !v.isValid())
                continue;
            if (!names.isEmpty()) {
                names += QStringLiteral(", ");
                list += QStringLiteral(", ");
            }
            names += quoted(col);
            list += param(col, v);
        }
        QString sql = QStringLiteral("INSERT INTO ") + target.Table;
        if (!names.isEmpty())
            sql += QStringLiteral(" (") + names + QStringLiteral(") VALUES (") + list + QLatin1Char(')');
        else
            sql += mysql ? QStringLiteral(" () VALUES ()") : QStringLiteral(" DEFAULT VALUES");
        if (connection->RunWithParams(sql, params)->RecordsAffected() != 1)
            notFound();
        if (mysql) {
            // The key the server gave the row, so it can be read back and edited later.
            for (int col : target.Key)
                if (store.ColumnAt(col).AutoIncrement && value(col).isNull()) {
                    try {
                        const auto id = connection->RunWithParams(QStringLiteral("SELECT LAST_INSERT_ID()"), {});
                        if (id->Current() && id->Current()->RowCount() == 1) {
                            values.resize(static_cast<std::size_t>(count));
                            values[static_cast<std::size_t>(col)] = id->Current()->VariantAt(0, 0);
                        }
                    } catch (const EDatabaseError&) {
                    }
                }
        }
        break;
    }
    case TUpdateKind::Delete: {
        const QString sql = QStringLiteral("DELETE FROM ") + target.Table + where(oldValue) + limit;
        if (connection->RunWithParams(sql, params)->RecordsAffected() != 1)
            notFound();
        return;
    }
    }

    // Read the row back, so the grid shows what the server made of the values (defaults,
    // rounding, truncation). The write stands even when this fails.
    for (int col : target.Key)
        if (value(col).isNull() || !value(col).isValid())
            return; // the row cannot be found again
    try {
        QString list;
        for (int col = 0; col < count; ++col)
            list += (col ? QStringLiteral(", ") : QString()) + quoted(col);
        params.clear();
        const auto back = connection->RunWithParams(
            QStringLiteral("SELECT ") + list + QStringLiteral(" FROM ") + target.Table + where(value), params);
        const TRecordStorePtr rows = back->Current();
        if (!rows || rows->RowCount() != 1 || rows->ColumnCount() != count)
            return;
        values.resize(static_cast<std::size_t>(count));
        for (int col = 0; col < count; ++col)
            values[static_cast<std::size_t>(col)] = rows->VariantAt(0, col);
    } catch (const EDatabaseError&) {
    }
}
