// The layouts of the emulated schema rowsets (OLE DB column names and type codes) and the
// readers that fill them from an Access file. Internal to platform/data.
#pragma once

#include "platform/data/RecordStore.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace schema {

// Columns of each rowset, in the OLE DB order.
enum ColumnsColumn {
    colTableCatalog,
    colTableSchema,
    colTableName,
    colColumnName,
    colOrdinal,
    colHasDefault,
    colDefault,
    colFlags,
    colIsNullable,
    colDataType,
    colMaxLength,
    colOctetLength,
    colPrecision,
    colScale,
    colDatetimePrecision,
    colCharacterSet,
    colCollation,
    colDescription,
    colColumnsCount
};
enum IndexesColumn {
    idxTableCatalog,
    idxTableSchema,
    idxTableName,
    idxIndexCatalog,
    idxIndexSchema,
    idxIndexName,
    idxPrimaryKey,
    idxUnique,
    idxClustered,
    idxType,
    idxNulls,
    idxOrdinal,
    idxColumnName,
    idxCollation,
    idxCardinality,
    idxPages,
    idxFilter,
    idxIndexesCount
};
enum PrimaryKeysColumn { pkTableCatalog, pkTableSchema, pkTableName, pkColumnName, pkOrdinal, pkName, pkCount };
enum TablesColumn { tabCatalog, tabSchema, tabName, tabType, tabDescription, tabCount };

// OLE DB column flags.
enum : int {
    FlagMayDefer = 0x2,
    FlagWriteUnknown = 0x8,
    FlagFixedLength = 0x10,
    FlagIsNullable = 0x20,
    FlagMayBeNull = 0x40,
    FlagIsLong = 0x80,
};

// OLE DB type codes used here.
enum : int {
    DbSmallint = 2,
    DbInteger = 3,
    DbSingle = 4,
    DbDouble = 5,
    DbCurrency = 6,
    DbDate = 7,
    DbBoolean = 11,
    DbTinyint = 16,
    DbUnsignedTinyint = 17,
    DbUnsignedSmallint = 18,
    DbUnsignedInteger = 19,
    DbBigint = 20,
    DbUnsignedBigint = 21,
    DbGuid = 72,
    DbBytes = 128,
    DbString = 129,
    DbWideString = 130,
    DbNumeric = 131,
    DbDbDate = 133,
    DbDbTime = 134,
    DbTimestamp = 135,
};

using TRow = std::vector<QVariant>;

std::vector<TRecordStore::Column> ColumnsLayout();
std::vector<TRecordStore::Column> IndexesLayout();
std::vector<TRecordStore::Column> PrimaryKeysLayout();
std::vector<TRecordStore::Column> TablesLayout();

// A store of the layout holding the rows (each of the layout's width).
TRecordStorePtr Build(std::vector<TRecordStore::Column> layout, const std::vector<TRow>& rows);

// The user tables of an Access file (all when table is empty, else the one named, without
// regard to case); raises EDatabaseError when the file cannot be read.
std::vector<TRow> MdbColumns(const QString& file, const QString& table);
std::vector<TRow> MdbIndexes(const QString& file, const QString& table);
std::vector<TRow> MdbPrimaryKeys(const QString& file, const QString& table);

} // namespace schema
