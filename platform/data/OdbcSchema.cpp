// Schema rowsets of the ADO connection, emulated over the driver's catalogue functions
// (SQLColumns, SQLStatistics, SQLPrimaryKeys, SQLTables) with the OLE DB column names and type
// codes that the system's code reads; Access files are read through libmdb instead.
#include "platform/data/ADODB.h"

#include "platform/data/ADOConnection_p.h"
#include "platform/data/OdbcConnectionString.h"
#include "platform/data/SchemaRowsets.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <map>
#include <vector>

namespace schema {

namespace {

// Derives the storage kind from the field type through TRecordStore::StorageFor, so a schema
// column's type and kind cannot disagree.
TRecordStore::Column Col(const char* name, TFieldType type)
{
    TRecordStore::Column c;
    c.Name = QString::fromLatin1(name);
    c.Type = type;
    c.Kind = TRecordStore::StorageFor(type);
    return c;
}

} // namespace

// The order of these columns has to match the col* indexes that siColumns fills its rows through,
// because Build adds each row's values in sequence.
std::vector<TRecordStore::Column> ColumnsLayout()
{
    return {Col("TABLE_CATALOG", ftWideString),
            Col("TABLE_SCHEMA", ftWideString),
            Col("TABLE_NAME", ftWideString),
            Col("COLUMN_NAME", ftWideString),
            Col("ORDINAL_POSITION", ftInteger),
            Col("COLUMN_HASDEFAULT", ftBoolean),
            Col("COLUMN_DEFAULT", ftWideString),
            Col("COLUMN_FLAGS", ftInteger),
            Col("IS_NULLABLE", ftBoolean),
            Col("DATA_TYPE", ftWord),
            Col("CHARACTER_MAXIMUM_LENGTH", ftInteger),
            Col("CHARACTER_OCTET_LENGTH", ftInteger),
            Col("NUMERIC_PRECISION", ftWord),
            Col("NUMERIC_SCALE", ftSmallint),
            Col("DATETIME_PRECISION", ftInteger),
            Col("CHARACTER_SET_NAME", ftWideString),
            Col("COLLATION_NAME", ftWideString),
            Col("DESCRIPTION", ftWideString)};
}

// The index rowset's columns, in the order of the idx* indexes that siIndexes fills.
std::vector<TRecordStore::Column> IndexesLayout()
{
    return {Col("TABLE_CATALOG", ftWideString),
            Col("TABLE_SCHEMA", ftWideString),
            Col("TABLE_NAME", ftWideString),
            Col("INDEX_CATALOG", ftWideString),
            Col("INDEX_SCHEMA", ftWideString),
            Col("INDEX_NAME", ftWideString),
            Col("PRIMARY_KEY", ftBoolean),
            Col("UNIQUE", ftBoolean),
            Col("CLUSTERED", ftBoolean),
            Col("TYPE", ftWord),
            Col("NULLS", ftInteger),
            Col("ORDINAL_POSITION", ftInteger),
            Col("COLUMN_NAME", ftWideString),
            Col("COLLATION", ftSmallint),
            Col("CARDINALITY", ftLargeint),
            Col("PAGES", ftInteger),
            Col("FILTER_CONDITION", ftWideString)};
}

// These six columns line up by position with the result of SQLPrimaryKeys (catalog, schema, table,
// column, KEY_SEQ, PK_NAME). The siPrimaryKeys case relies on this when it copies cells 0 to
// pkCount - 1 straight across.
std::vector<TRecordStore::Column> PrimaryKeysLayout()
{
    return {Col("TABLE_CATALOG", ftWideString), Col("TABLE_SCHEMA", ftWideString), Col("TABLE_NAME", ftWideString),
            Col("COLUMN_NAME", ftWideString),   Col("ORDINAL", ftInteger),         Col("PK_NAME", ftWideString)};
}

// Five columns, in the same order as the first five of SQLTables (catalog, schema, name, type,
// remarks). siTables builds its rows in that order.
std::vector<TRecordStore::Column> TablesLayout()
{
    return {Col("TABLE_CATALOG", ftWideString), Col("TABLE_SCHEMA", ftWideString), Col("TABLE_NAME", ftWideString),
            Col("TABLE_TYPE", ftWideString), Col("DESCRIPTION", ftWideString)};
}

// Adds every row's values one after another through AddVariant, row by row and column by column.
// Each TRow therefore has to carry one value per layout column in layout order.
TRecordStorePtr Build(std::vector<TRecordStore::Column> layout, const std::vector<TRow>& rows)
{
    auto store = std::make_shared<TRecordStore>(std::move(layout));
    for (const TRow& r : rows)
        for (const QVariant& v : r)
            store->AddVariant(v);
    store->Squeeze();
    return store;
}

} // namespace schema

using namespace schema;

namespace {

// The OLE DB type code of an ODBC SQL type, as the OLE DB provider for ODBC maps it.
int OleDbType(int sqlType, const QString& typeName)
{
    // Only the integer cases read this flag: a type name such as "INT UNSIGNED" with SQL_INTEGER
    // gives DbUnsignedInteger.
    const bool isUnsigned = typeName.contains(QLatin1String("unsigned"), Qt::CaseInsensitive);
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR: return DbString;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR: return DbWideString;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        // SQL Server's money types are decimals to ODBC and currency to OLE DB.
        if (typeName.compare(QLatin1String("money"), Qt::CaseInsensitive) == 0 ||
            typeName.compare(QLatin1String("smallmoney"), Qt::CaseInsensitive) == 0)
            return DbCurrency;
        return DbNumeric;
    case SQL_SMALLINT: return isUnsigned ? DbUnsignedSmallint : DbSmallint;
    case SQL_INTEGER: return isUnsigned ? DbUnsignedInteger : DbInteger;
    case SQL_REAL: return DbSingle;
    case SQL_FLOAT:
    case SQL_DOUBLE: return DbDouble;
    case SQL_BIT: return DbBoolean;
    case SQL_TINYINT: return isUnsigned ? DbUnsignedTinyint : DbTinyint;
    case SQL_BIGINT: return isUnsigned ? DbUnsignedBigint : DbBigint;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return DbBytes;
    case SQL_DATE:
    case SQL_TYPE_DATE: return DbDbDate;
    case SQL_TIME:
    case SQL_TYPE_TIME: return DbDbTime;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP: return DbTimestamp;
    case SQL_GUID: return DbGuid;
    // An SQL type not listed here leaves DATA_TYPE as 0.
    default: return 0;
    }
}

// Binary types count here too, so they also get CHARACTER_MAXIMUM_LENGTH and
// CHARACTER_OCTET_LENGTH in the columns rowset.
bool IsCharacterType(int sqlType)
{
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return true;
    default: return false;
    }
}

// Any type not listed here is marked FlagFixedLength, and that includes numbers and dates.
bool IsVariableType(int sqlType)
{
    return sqlType == SQL_VARCHAR || sqlType == SQL_LONGVARCHAR || sqlType == SQL_WVARCHAR ||
           sqlType == SQL_WLONGVARCHAR || sqlType == SQL_VARBINARY || sqlType == SQL_LONGVARBINARY;
}

// Long types get FlagIsLong.
bool IsLongType(int sqlType)
{
    return sqlType == SQL_LONGVARCHAR || sqlType == SQL_WLONGVARCHAR || sqlType == SQL_LONGVARBINARY;
}

// Numeric types take their NUMERIC_PRECISION from COLUMN_SIZE.
bool IsNumericType(int sqlType)
{
    switch (sqlType) {
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_TINYINT:
    case SQL_BIGINT: return true;
    default: return false;
    }
}

// One restriction as UTF-8; a null or empty value is no restriction.
QByteArray Restriction(const QVariantList& restrictions, int index)
{
    // An index past the list or a null variant yields an empty array, and so does an empty string.
    // Any other variant is turned to text, so a number restriction becomes its digits.
    if (index >= restrictions.size() || restrictions.at(index).isNull())
        return {};
    return restrictions.at(index).toString().toUtf8();
}

// One name argument of a catalogue function, null when empty, its length SQL_NTS: a count of
// UTF-8 bytes is no count of the characters the driver reads. On a connection made through the
// wide call it goes as UTF-16 to the wide function, whole: the driver manager's own conversion
// of a narrow name knows no character beyond U+FFFF.
class TName {
public:
    // Both encodings are prepared up front, so that a catalogue call can take either one without
    // converting again.
    explicit TName(const QByteArray& utf8) : FUtf8(utf8)
    {
        // The UTF-16 units of QString are copied unit for unit into the SQLWCHAR vector, which is
        // only sound when both are 16 bits wide.
        static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");
        const QString text = QString::fromUtf8(utf8);
        // size() counts UTF-16 units, so a character beyond U+FFFF goes across as its surrogate
        // pair. The terminator appended after it is what makes SQL_NTS valid for the wide call.
        FUtf16.assign(text.utf16(), text.utf16() + text.size());
        FUtf16.push_back(0);
    }
    // An empty name becomes a null pointer with length 0, so the catalogue function receives no
    // argument for it rather than an empty string.
    SQLCHAR* Narrow() { return FUtf8.isEmpty() ? nullptr : reinterpret_cast<SQLCHAR*>(FUtf8.data()); }
    SQLWCHAR* Wide() { return FUtf8.isEmpty() ? nullptr : FUtf16.data(); }
    SQLSMALLINT Length() const { return FUtf8.isEmpty() ? 0 : SQL_NTS; }

private:
    QByteArray FUtf8;
    std::vector<SQLWCHAR> FUtf16;
};

// A name as a catalogue search pattern that matches only itself: "_", "%" and the escape
// itself behind the driver's escape. A driver without one gets the name as it is.
QByteArray LiteralPattern(const QByteArray& name, const QString& escape)
{
    // Example with escape "\": "my_tab" becomes "my\_tab" and "50%" becomes "50\%". An empty name
    // stays empty, so it still means no restriction.
    if (name.isEmpty() || escape.isEmpty())
        return name;
    QString out;
    for (const QChar c : QString::fromUtf8(name)) {
        // The escape is compared as a single character, so it doubles itself only when it is
        // exactly one character long.
        if (c == QLatin1Char('_') || c == QLatin1Char('%') || QStringView(&c, 1) == escape)
            out += escape;
        out += c;
    }
    return out.toUtf8();
}

// Some catalogue arguments are search patterns even when escaped for drivers that ignore the
// escape: the rows are checked against the exact name afterwards.
bool Matches(const QByteArray& restriction, const QString& value)
{
    // An empty restriction matches every row. Otherwise the whole name has to be equal, ignoring
    // case, so a row "myxtab" that a driver returned for the pattern "my_tab" is dropped.
    return restriction.isEmpty() || QString::fromUtf8(restriction).compare(value, Qt::CaseInsensitive) == 0;
}

QVariant Cell(const TRecordStore& rows, qsizetype r, int col)
{
    // A column past the result's width gives null just as a NULL cell does, so a driver whose
    // result lacks a later column such as ORDINAL_POSITION (16) reads as having no value there.
    if (col >= rows.ColumnCount() || rows.IsNull(r, col))
        return {};
    return rows.VariantAt(r, col);
}

QString Text(const TRecordStore& rows, qsizetype r, int col)
{
    // A column past the result's width yields an empty string.
    return col < rows.ColumnCount() ? rows.TextAt(r, col) : QString();
}

} // namespace

// Throws when there is no data set and opens the connection first if needed. It then builds the
// rows of one schema rowset and hands them to DataSet as a single result. Any TSchemaInfo value
// outside the four cases below leaves the layout and rows empty.
void TADOConnection::OpenSchema(TSchemaInfo Schema, const QVariantList& Restrictions, TADODataSet* DataSet)
{
    if (!DataSet)
        throw EDatabaseError(QStringLiteral("OpenSchema: no data set to receive the rowset"));
    if (!Connected())
        Open();
    // An Access file named in the connection string is read directly; a data source name
    // leaves only the driver's own (thinner) catalogue.
    QString file;
    // The Access path is taken only for the MDBTOOLS driver, and only when the translated
    // connection string carries a dbq value.
    if (NormalizedDbmsName() == QLatin1String("MDBTOOLS"))
        file = odbc::ParseSegments(odbc::Translate(ConnectionString()).Odbc, false).Value(QStringLiteral("dbq"));
    const bool access = !file.isEmpty();

    // Schema, table and column names are search patterns in SQLTables and SQLColumns; a name
    // holding "_", "%" or "\" must still find only itself.
    const QString escape = SearchPatternEscape();
    // Copied once, so that every catalogue call below uses the same narrow or wide function.
    const bool wide = d->Wide;
    // Owner and table are escaped into literal patterns; catalog and types go as given. An empty
    // table stays empty and so lists every table.
    auto tableRows = [&](QByteArray catalog, QByteArray owner, QByteArray table, QByteArray types) {
        owner = LiteralPattern(owner, escape);
        table = LiteralPattern(table, escape);
        // RunCatalog hands the lambda the statement handle. The code here treats a null result as
        // having no rows.
        return RunCatalog([&](void* stmt) {
            // The TName objects live until the lambda returns, which keeps the buffers behind
            // Narrow() and Wide() valid for the whole catalogue call.
            TName c(catalog), o(owner), t(table), y(types);
            if (wide)
                return SQLTablesW(stmt, c.Wide(), c.Length(), o.Wide(), o.Length(), t.Wide(), t.Length(), y.Wide(),
                                  y.Length());
            return SQLTables(stmt, c.Narrow(), c.Length(), o.Narrow(), o.Length(), t.Narrow(), t.Length(), y.Narrow(),
                             y.Length());
        });
    };
    // Names pass unescaped here, and the callers recheck each row's TABLE_NAME against the exact
    // name with Matches.
    auto primaryKeyRows = [&](const QByteArray& catalog, const QByteArray& owner, const QByteArray& table) {
        return RunCatalog([&](void* stmt) {
            TName c(catalog), o(owner), t(table);
            if (wide)
                return SQLPrimaryKeysW(stmt, c.Wide(), c.Length(), o.Wide(), o.Length(), t.Wide(), t.Length());
            return SQLPrimaryKeys(stmt, c.Narrow(), c.Length(), o.Narrow(), o.Length(), t.Narrow(), t.Length());
        });
    };

    // Gathered by whichever case runs below, then turned into the store by Build.
    std::vector<TRow> rows;
    std::vector<TRecordStore::Column> layout;
    // libmdb reads a whole table; the name restriction is applied here.
    auto keepMatching = [&](std::vector<TRow> found, const QByteArray& wanted, int nameColumn) {
        // Moves each kept row, since found is this lambda's own copy.
        for (TRow& r : found)
            if (Matches(wanted, r[nameColumn].toString()))
                rows.push_back(std::move(r));
    };
    switch (Schema) {
    case siColumns: {
        layout = ColumnsLayout();
        QByteArray catalog = Restriction(Restrictions, 0), owner = Restriction(Restrictions, 1),
                   table = Restriction(Restrictions, 2), column = Restriction(Restrictions, 3);
        if (access) {
            // Access columns: libmdb receives the table restriction, and the column restriction is
            // applied afterwards. Catalog and owner play no part.
            keepMatching(MdbColumns(file, QString::fromUtf8(table)), column, colColumnName);
            break;
        }
        // Result columns of SQLColumns read below, by position: 2 table, 3 column, 4 DATA_TYPE, 5
        // TYPE_NAME, 6 COLUMN_SIZE, 7 BUFFER_LENGTH, 8 DECIMAL_DIGITS, 10 NULLABLE, 11 REMARKS, 12
        // COLUMN_DEF, 15 CHAR_OCTET_LENGTH, 16 ORDINAL_POSITION.
        const TRecordStorePtr found = RunCatalog([&](void* stmt) {
            TName c(catalog), o(LiteralPattern(owner, escape)), t(LiteralPattern(table, escape)),
                n(LiteralPattern(column, escape));
            if (wide)
                return SQLColumnsW(stmt, c.Wide(), c.Length(), o.Wide(), o.Length(), t.Wide(), t.Length(), n.Wide(),
                                   n.Length());
            return SQLColumns(stmt, c.Narrow(), c.Length(), o.Narrow(), o.Length(), t.Narrow(), t.Length(), n.Narrow(),
                              n.Length());
        });
        // No result leaves the rowset empty, but it keeps its columns.
        if (!found)
            break;
        std::map<QString, int> positions; // per table, for drivers without ORDINAL_POSITION
        for (qsizetype i = 0; i < found->RowCount(); ++i) {
            const QString tableName = Text(*found, i, 2), columnName = Text(*found, i, 3);
            // Rows whose names do not match are skipped before the position counter below moves,
            // so they take no number.
            if (!Matches(table, tableName) || !Matches(column, columnName))
                continue;
            const int sqlType = Cell(*found, i, 4).toInt();
            const QString typeName = Text(*found, i, 5);
            const QVariant size = Cell(*found, i, 6);
            const QVariant digits = Cell(*found, i, 8);
            // SQL_NULLABLE_UNKNOWN counts as not nullable here.
            const bool nullable = Cell(*found, i, 10).toInt() == SQL_NULLABLE;
            QVariant defaultValue = Cell(*found, i, 12);
            // MariaDB and SQLite spell "no default" as the text NULL.
            if (defaultValue.toString().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
                defaultValue = QVariant();
            // The per-table count of the rows kept so far, so the third kept column of table "t"
            // gets 3. It is used only when the driver gives no ORDINAL_POSITION.
            const int position = ++positions[tableName];
            const QVariant ordinal = Cell(*found, i, 16);
            // Every column carries FlagMayDefer and FlagWriteUnknown; the flags below are added to
            // these two according to the SQL type.
            int flags = FlagMayDefer | FlagWriteUnknown;
            if (!IsVariableType(sqlType))
                flags |= FlagFixedLength;
            if (IsLongType(sqlType))
                flags |= FlagIsLong;
            if (nullable)
                flags |= FlagIsNullable | FlagMayBeNull;
            TRow r(colColumnsCount);
            r[colTableCatalog] = Cell(*found, i, 0);
            r[colTableSchema] = Cell(*found, i, 1);
            r[colTableName] = tableName;
            r[colColumnName] = columnName;
            r[colOrdinal] = ordinal.isNull() ? QVariant(position) : ordinal;
            r[colHasDefault] = !defaultValue.isNull();
            r[colDefault] = defaultValue;
            r[colFlags] = flags;
            r[colIsNullable] = nullable;
            r[colDataType] = OleDbType(sqlType, typeName);
            if (IsCharacterType(sqlType)) {
                r[colMaxLength] = size;
                // Falls back to BUFFER_LENGTH when the driver gives no CHAR_OCTET_LENGTH.
                r[colOctetLength] = Cell(*found, i, 15).isNull() ? Cell(*found, i, 7) : Cell(*found, i, 15);
            } else if (IsNumericType(sqlType)) {
                r[colPrecision] = size;
                // Only decimal and numeric columns get a scale, taken from DECIMAL_DIGITS.
                // Integers and floats leave it null.
                if (sqlType == SQL_DECIMAL || sqlType == SQL_NUMERIC)
                    r[colScale] = digits;
            } else if (sqlType == SQL_TYPE_TIMESTAMP || sqlType == SQL_TIMESTAMP) {
                // For timestamps, DECIMAL_DIGITS holds the fractional-second precision. Date and
                // time columns leave DATETIME_PRECISION null.
                r[colDatetimePrecision] = digits;
            }
            r[colDescription] = Cell(*found, i, 11);
            rows.push_back(std::move(r));
        }
        break;
    }
    case siIndexes: {
        layout = IndexesLayout();
        QByteArray catalog = Restriction(Restrictions, 0), owner = Restriction(Restrictions, 1),
                   index = Restriction(Restrictions, 2), table = Restriction(Restrictions, 4);
        if (access) {
            // Access indexes: libmdb receives the table restriction (restriction 4), and the index
            // name restriction (2) filters the rows.
            keepMatching(MdbIndexes(file, QString::fromUtf8(table)), index, idxIndexName);
            break;
        }
        // SQLStatistics needs one table at a time.
        QList<QByteArray> tables;
        // A table restriction is used as the only table. Without one, every object of type 'TABLE'
        // is listed, so views are not included.
        if (!table.isEmpty()) {
            tables << table;
        } else if (const TRecordStorePtr all = tableRows(catalog, owner, {}, QByteArrayLiteral("'TABLE'"))) {
            for (qsizetype i = 0; i < all->RowCount(); ++i)
                tables << Text(*all, i, 2).toUtf8();
        }
        // Result columns of SQLStatistics read below: 2 table, 3 NON_UNIQUE, 4 INDEX_QUALIFIER, 5
        // INDEX_NAME, 6 TYPE, 7 ORDINAL_POSITION, 8 COLUMN_NAME, 9 ASC_OR_DESC, 10 CARDINALITY, 11
        // PAGES, 12 FILTER_CONDITION.
        for (QByteArray t : tables) {
            // The primary key's name and columns tell which index is the primary one.
            QString keyName;
            QStringList keyColumns;
            TRecordStorePtr keys;
            // Only EDatabaseError is absorbed; keys then stays null. Any other exception leaves
            // OpenSchema.
            try {
                keys = primaryKeyRows(catalog, owner, t);
            } catch (const EDatabaseError&) {
                // A driver without SQLPrimaryKeys: the indexes are still listed, none as primary.
            }
            if (keys) {
                // keyColumns follows the order of the driver's rows. keyName ends as the PK_NAME
                // of the last matching row, which may be empty.
                for (qsizetype i = 0; i < keys->RowCount(); ++i) {
                    if (!Matches(t, Text(*keys, i, 2)))
                        continue;
                    keyColumns << Text(*keys, i, 3);
                    keyName = Text(*keys, i, 5);
                }
            }
            const TRecordStorePtr found = RunCatalog([&](void* stmt) {
                TName c(catalog), o(owner), n(t);
                if (wide)
                    return SQLStatisticsW(stmt, c.Wide(), c.Length(), o.Wide(), o.Length(), n.Wide(), n.Length(),
                                          SQL_INDEX_ALL, SQL_QUICK);
                return SQLStatistics(stmt, c.Narrow(), c.Length(), o.Narrow(), o.Length(), n.Narrow(), n.Length(),
                                     SQL_INDEX_ALL, SQL_QUICK);
            });
            if (!found)
                continue;
            // The columns of each index, to compare with the key's.
            std::map<QString, QStringList> indexColumns;
            // Gathered over every index of the table, before the index name restriction applies,
            // so the comparison with the key sees full column lists. The rows of type
            // SQL_TABLE_STAT, which describe no index, are left out.
            for (qsizetype i = 0; i < found->RowCount(); ++i)
                if (Cell(*found, i, 6).toInt() != SQL_TABLE_STAT && Matches(t, Text(*found, i, 2)))
                    indexColumns[Text(*found, i, 5)] << Text(*found, i, 8);
            for (qsizetype i = 0; i < found->RowCount(); ++i) {
                const int type = Cell(*found, i, 6).toInt();
                const QString indexName = Text(*found, i, 5);
                if (type == SQL_TABLE_STAT || !Matches(t, Text(*found, i, 2)) || !Matches(index, indexName))
                    continue;
                const bool unique = Cell(*found, i, 3).toInt() == 0;
                // A known key name decides by name alone. Without one, a unique index counts as
                // primary when its columns equal the key's in the same order. Example: key [id],
                // unique index "ux" on [id] is primary, while a unique index on [id, name] is not.
                // With no key columns, no index is primary.
                const bool primary =
                    !keyColumns.isEmpty() && (keyName.isEmpty() ? unique && indexColumns[indexName] == keyColumns
                                                                : indexName.compare(keyName, Qt::CaseInsensitive) == 0);
                TRow r(idxIndexesCount);
                r[idxTableCatalog] = Cell(*found, i, 0);
                r[idxTableSchema] = Cell(*found, i, 1);
                r[idxTableName] = Text(*found, i, 2);
                // The index catalog repeats the table's catalog, and the index schema comes from
                // INDEX_QUALIFIER.
                r[idxIndexCatalog] = Cell(*found, i, 0);
                r[idxIndexSchema] = Cell(*found, i, 4);
                r[idxIndexName] = indexName;
                r[idxPrimaryKey] = primary;
                r[idxUnique] = unique;
                r[idxClustered] = type == SQL_INDEX_CLUSTERED;
                // 2 for a hashed index, 1 for clustered or other.
                r[idxType] = type == SQL_INDEX_HASHED ? 2 : 1;
                r[idxOrdinal] = Cell(*found, i, 7);
                r[idxColumnName] = Cell(*found, i, 8);
                const QString order = Text(*found, i, 9);
                // An empty ASC_OR_DESC leaves COLLATION null. Otherwise "D" gives 2 and any other
                // value gives 1.
                if (!order.isEmpty())
                    r[idxCollation] = order.startsWith(QLatin1Char('D'), Qt::CaseInsensitive) ? 2 : 1;
                r[idxCardinality] = Cell(*found, i, 10);
                r[idxPages] = Cell(*found, i, 11);
                r[idxFilter] = Cell(*found, i, 12);
                rows.push_back(std::move(r));
            }
        }
        break;
    }
    case siPrimaryKeys: {
        layout = PrimaryKeysLayout();
        QByteArray catalog = Restriction(Restrictions, 0), owner = Restriction(Restrictions, 1),
                   table = Restriction(Restrictions, 2);
        if (access) {
            // Access primary keys come back already in rowset form, with only the table
            // restriction applied.
            rows = MdbPrimaryKeys(file, QString::fromUtf8(table));
            break;
        }
        QList<QByteArray> tables;
        if (!table.isEmpty()) {
            tables << table;
        } else if (const TRecordStorePtr all = tableRows(catalog, owner, {}, QByteArrayLiteral("'TABLE'"))) {
            for (qsizetype i = 0; i < all->RowCount(); ++i)
                tables << Text(*all, i, 2).toUtf8();
        }
        for (const QByteArray& t : tables) {
            const TRecordStorePtr found = primaryKeyRows(catalog, owner, t);
            if (!found)
                continue;
            // KEY_SEQ lands in ORDINAL and PK_NAME in PK_NAME because PrimaryKeysLayout follows
            // the same order.
            for (qsizetype i = 0; i < found->RowCount(); ++i) {
                if (!Matches(t, Text(*found, i, 2)))
                    continue;
                TRow r(pkCount);
                for (int c = 0; c < pkCount; ++c)
                    r[c] = Cell(*found, i, c);
                rows.push_back(std::move(r));
            }
        }
        break;
    }
    case siTables: {
        layout = TablesLayout();
        QByteArray catalog = Restriction(Restrictions, 0), owner = Restriction(Restrictions, 1),
                   table = Restriction(Restrictions, 2), type = Restriction(Restrictions, 3);
        // A type restriction goes to SQLTables quoted, so "VIEW" becomes "'VIEW'". Matches below
        // compares the unquoted text against TABLE_TYPE.
        QByteArray types = type.isEmpty() ? QByteArray() : "'" + type + "'";
        if (const TRecordStorePtr found = tableRows(catalog, owner, table, types)) {
            for (qsizetype i = 0; i < found->RowCount(); ++i) {
                if (!Matches(table, Text(*found, i, 2)) || !Matches(type, Text(*found, i, 3)))
                    continue;
                // Catalog, schema and remarks keep their NULLs, while the name and type are read
                // as text.
                rows.push_back({Cell(*found, i, 0), Cell(*found, i, 1), Text(*found, i, 2), Text(*found, i, 3),
                                Cell(*found, i, 4)});
            }
        }
        break;
    }
    }
    // A single result is built from the layout and rows, even when no rows were gathered.
    DataSet->SetRecordset(
        std::make_shared<TADORecordset>(std::vector<TADORecordset::Result>{{Build(std::move(layout), rows), -1}}));
}
