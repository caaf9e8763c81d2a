// Column and index facts of an Access file read through libmdb: the MDB Tools ODBC driver gives
// no index rows and leaves sizes, nullability and defaults out of its column rows.
#include "platform/data/DB.h"
#include "platform/data/SchemaRowsets.h"

#include <QFile>

#include <mdbtools.h>

#include <memory>

namespace schema {

namespace {

// These deleters release the file handle and each table definition on every exit path, including
// exceptions thrown from the callback.
struct TMdbCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TTableCloser {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using TMdbPtr = std::unique_ptr<MdbHandle, TMdbCloser>;
using TTablePtr = std::unique_ptr<MdbTableDef, TTableCloser>;

TMdbPtr OpenFile(const QString& file)
{
    // An empty file name is refused without calling libmdb.
    MdbHandle* mdb = file.isEmpty() ? nullptr : mdb_open(QFile::encodeName(file).constData(), MDB_NOFLAGS);
    if (!mdb)
        throw EDatabaseError(QStringLiteral("The Access file \"%1\" could not be read.").arg(file));
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        // Closed by hand here because the handle is not yet owned by a TMdbPtr.
        mdb_close(mdb);
        throw EDatabaseError(QStringLiteral("The Access file \"%1\" has no readable catalogue.").arg(file));
    }
    return TMdbPtr(mdb);
}

// Calls f(table) for each user table that the restriction lets through, columns and indexes read.
template <typename F> void ForEachTable(const QString& file, const QString& name, F f)
{
    const TMdbPtr mdb = OpenFile(file);
    // The file handle stays open for the whole loop, so every table definition passed to f lives
    // within it.
    for (guint i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        const QString tableName = QString::fromUtf8(entry->object_name);
        // An empty name lets every user table through; otherwise the match ignores case.
        if (!name.isEmpty() && tableName.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const TTablePtr table(mdb_read_table(entry));
        // A table that libmdb cannot read is skipped, and the walk goes on.
        if (!table)
            continue;
        // Columns and indexes are read before f runs, because both callers walk them.
        mdb_read_columns(table.get());
        mdb_read_indices(table.get());
        f(tableName, table.get());
    }
}

QString Prop(const MdbColumn* col, const char* key)
{
    const char* value = mdb_col_get_prop(col, key);
    return value ? QString::fromUtf8(value) : QString();
}

MdbColumn* Column(MdbTableDef* table, guint index)
{
    // Out-of-range positions give null, including the wrapped-around value produced when a key
    // column number of 0 has 1 subtracted.
    return index < table->columns->len ? static_cast<MdbColumn*>(g_ptr_array_index(table->columns, index)) : nullptr;
}

struct TTypeFacts {
    int DataType;
    QVariant Precision;
    bool Fixed;
};

// Maps a libmdb column type to a data type code, a precision in decimal digits (empty where none
// applies) and whether values have a fixed length; unknown types give type 0.
TTypeFacts Facts(const MdbColumn* col)
{
    switch (col->col_type) {
    case MDB_BOOL: return {DbBoolean, {}, true};
    case MDB_BYTE: return {DbUnsignedTinyint, 3, true};
    case MDB_INT: return {DbSmallint, 5, true};
    case MDB_LONGINT: return {DbInteger, 10, true};
    case MDB_MONEY: return {DbCurrency, 19, true};
    case MDB_FLOAT: return {DbSingle, 7, true};
    case MDB_DOUBLE: return {DbDouble, 15, true};
    case MDB_DATETIME: return {DbDate, {}, true};
    case MDB_REPID: return {DbGuid, {}, true};
    // Only numeric columns take their precision from the column itself.
    case MDB_NUMERIC: return {DbNumeric, col->col_prec, true};
    case MDB_TEXT: return {DbWideString, {}, false};
    case MDB_MEMO: return {DbWideString, {}, false};
    case MDB_BINARY:
    case MDB_OLE: return {DbBytes, {}, false};
    default: return {0, {}, false};
    }
}

} // namespace

std::vector<TRow> MdbColumns(const QString& file, const QString& table)
{
    std::vector<TRow> rows;
    ForEachTable(file, table, [&](const QString& tableName, MdbTableDef* def) {
        for (guint i = 0; i < def->num_cols; ++i) {
            const MdbColumn* col = Column(def, i);
            // Stops at the first missing column rather than skipping it, so each ordinal stays
            // equal to the column's position plus one.
            if (!col)
                break;
            const TTypeFacts facts = Facts(col);
            const bool autoNumber = col->is_long_auto || col->is_uuid_auto;
            // A Yes/No column never holds NULL; "Required" is the designer's NOT NULL.
            const bool nullable = !autoNumber && col->col_type != MDB_BOOL &&
                                  Prop(col, "Required").compare(QLatin1String("yes"), Qt::CaseInsensitive) != 0;
            // Every column carries these two flags; the others depend on its type and nullability.
            int flags = FlagMayDefer | FlagWriteUnknown;
            if (facts.Fixed)
                flags |= FlagFixedLength;
            if (col->col_type == MDB_MEMO || col->col_type == MDB_OLE)
                flags |= FlagIsLong;
            if (nullable)
                flags |= FlagIsNullable | FlagMayBeNull;
            if (autoNumber)
                flags |= FlagMayBeNull; // exactly what the Jet provider reports for an AutoNumber
            QVariant maxLength, octets;
            // Example: a text column with col_size 510 reports 255 characters and 510 octets.
            if (col->col_type == MDB_TEXT) {
                maxLength = col->col_size / 2; // Jet 4 keeps text as UCS-2
                octets = col->col_size;
            } else if (col->col_type == MDB_BINARY) {
                maxLength = octets = col->col_size;
            } else if (col->col_type == MDB_MEMO || col->col_type == MDB_OLE) {
                maxLength = octets = 0; // no maximum
            }
            // An empty property counts as no default, so colHasDefault and colDefault always
            // agree.
            const QString defaultValue = Prop(col, "DefaultValue");
            // Cells not set below stay null variants in the row.
            TRow r(colColumnsCount);
            r[colTableName] = tableName;
            r[colColumnName] = QString::fromUtf8(col->name);
            r[colOrdinal] = static_cast<int>(i) + 1;
            r[colHasDefault] = !defaultValue.isEmpty();
            if (!defaultValue.isEmpty())
                r[colDefault] = defaultValue;
            r[colFlags] = flags;
            r[colIsNullable] = nullable;
            r[colDataType] = facts.DataType;
            r[colMaxLength] = maxLength;
            r[colOctetLength] = octets;
            r[colPrecision] = facts.Precision;
            // Scale is given only for numeric columns; other types leave it null.
            if (col->col_type == MDB_NUMERIC)
                r[colScale] = col->col_scale;
            const QString description = Prop(col, "Description");
            if (!description.isEmpty())
                r[colDescription] = description;
            rows.push_back(std::move(r));
        }
    });
    return rows;
}

std::vector<TRow> MdbIndexes(const QString& file, const QString& table)
{
    std::vector<TRow> rows;
    ForEachTable(file, table, [&](const QString& tableName, MdbTableDef* def) {
        for (guint i = 0; i < def->num_idxs; ++i) {
            const auto* index = static_cast<const MdbIndex*>(g_ptr_array_index(def->indices, i));
            if (index->index_type == 2)
                continue; // the hidden index behind a relationship
            // Type 1 is the primary key, which is reported as unique whatever its flags say.
            const bool primary = index->index_type == 1;
            // One row per key column, capped at MDB_MAX_IDX_COLS; key_col_num counts from 1, hence
            // the -1.
            for (unsigned k = 0; k < index->num_keys && k < MDB_MAX_IDX_COLS; ++k) {
                const MdbColumn* col = Column(def, static_cast<guint>(index->key_col_num[k] - 1));
                if (!col)
                    continue;
                TRow r(idxIndexesCount);
                r[idxTableName] = tableName;
                r[idxIndexName] = QString::fromUtf8(index->name);
                r[idxPrimaryKey] = primary;
                r[idxUnique] = primary || (index->flags & MDB_IDX_UNIQUE) != 0;
                r[idxClustered] = false;
                r[idxType] = 1; // B-tree
                r[idxOrdinal] = static_cast<int>(k) + 1;
                r[idxColumnName] = QString::fromUtf8(col->name);
                // Collation 2 marks a descending key column, 1 an ascending one.
                r[idxCollation] = index->key_col_order[k] == MDB_DESC ? 2 : 1;
                rows.push_back(std::move(r));
            }
        }
    });
    return rows;
}

std::vector<TRow> MdbPrimaryKeys(const QString& file, const QString& table)
{
    std::vector<TRow> rows;
    // Built from the index rows, so a two-column primary key gives two rows with ordinals 1 and 2,
    // each carrying the index's name.
    for (const TRow& index : MdbIndexes(file, table)) {
        if (!index[idxPrimaryKey].toBool())
            continue;
        TRow r(pkCount);
        r[pkTableName] = index[idxTableName];
        r[pkColumnName] = index[idxColumnName];
        r[pkOrdinal] = index[idxOrdinal];
        r[pkName] = index[idxIndexName];
        rows.push_back(std::move(r));
    }
    return rows;
}

} // namespace schema
