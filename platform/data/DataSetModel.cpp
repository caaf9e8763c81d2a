/*
 * Adapts a data source's current data set to a Qt table model. SetDataSource connects the source's
 * DataSetChanged signal to Reload and its DataEvent signal to HandleEvent, and Reload swaps in the
 * store whose rows are read in place. HandleEvent turns data-set events into model resets,
 * single-row repaints, or the extra row that FollowInsert keeps while a record is being inserted.
 * RecordOfRow and CursorRow translate between view rows and records around that extra row. Cells
 * of the record being edited or inserted come from the data set's fields, not the store, and
 * setData writes into those fields, reporting failures through OnEditError.
 */
#include "platform/data/DataSetModel.h"

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetModel::SetDataSource(TDataSource* source)
{
    // The old connections are dropped first so events from a previous source can no longer reload
    // this model; disconnecting an empty connection handle just returns false.
    disconnect(FChanged);
    disconnect(FEvent);
    FSource = source;
    TRecordStorePtr store;
    if (source) {
        FChanged = connect(source, &TDataSource::DataSetChanged, this, &DataSetModel::Reload);
        FEvent = connect(source, &TDataSource::DataEvent, this, &DataSetModel::HandleEvent);
        if (source->DataSet())
            store = source->DataSet()->StorePtr();
    }
    // A null store (no source, or a source without a data set) empties the model;
    // DataSourceChanged follows once the rows are in place.
    Reload(store);
    emit DataSourceChanged(source);
}

void DataSetModel::Reload(TRecordStorePtr store)
{
    // Compared before the move so that StoreChanged fires only for a different store; reloading
    // the same store still resets the rows, but views keep their column setup.
    const bool another = store != FStore;
    beginResetModel();
    FStore = std::move(store);
    // Decided here, in the view's thread, when the rows arrive: the data set is not read again
    // for it while another thread may be opening it.
    FShownDataSet = FStore && FSource ? FSource->DataSet() : nullptr;
    // Captured once per reload; the edit paths use this flag instead of asking the data set again.
    FCanModify = FShownDataSet && FShownDataSet->CanModify();
    // A reset drops any inserted row; FollowInsert adds it again on the next state change.
    FInsertRow = -1;
    endResetModel();
    if (another)
        emit StoreChanged();
}

void DataSetModel::HandleEvent(TDataEvent event, TRecordStorePtr store)
{
    // Layout changes arrive through DataSetChanged; edits change the rows of the same store.
    if (event == TDataEvent::DataChange || (event == TDataEvent::RecordChange && store != FStore)) {
        // A DataChange, or a RecordChange that carries a different store, replaces all rows; a
        // RecordChange on the same store only repaints the current row below.
        Reload(store);
    } else if (event == TDataEvent::RecordChange && FStore) {
        // The edit buffer changed or was dropped: the current row shows it.
        TDataSet* ds = FCanModify ? ShownDataSet() : nullptr;
        // The bounds check keeps the signal inside the store's rows; std::max stops the last
        // column from going below 0.
        if (ds && ds->CurrentRow() >= 0 && ds->CurrentRow() < FStore->RowCount()) {
            const int row = static_cast<int>(ds->CurrentRow());
            emit dataChanged(index(row, 0), index(row, std::max(0, FStore->ColumnCount() - 1)));
        }
    }
    // The inserted row is adjusted before CursorChanged, so listeners already see CursorRow
    // counting it.
    if (event == TDataEvent::StateChange)
        FollowInsert();
    if (event == TDataEvent::Scroll || event == TDataEvent::StateChange)
        emit CursorChanged();
}

void DataSetModel::FollowInsert()
{
    TDataSet* ds = FCanModify ? ShownDataSet() : nullptr;
    // An insert goes before the current record (at the start of an empty set), where its row shows.
    const qsizetype at = ds && FStore && ds->State() == dsInsert ? std::max<qsizetype>(ds->CurrentRow(), 0) : -1;
    // Only transitions act: entering insert adds one row and leaving it removes that row, while
    // repeated StateChange events in the same state change nothing.
    if (at >= 0 && FInsertRow < 0) {
        // Example: with current row 3 in a 10-row store the new row is view row 3; an empty set
        // with CurrentRow -1 gives max(-1, 0) = 0; min keeps the row from landing past the end.
        const int row = static_cast<int>(std::min(at, FStore->RowCount()));
        beginInsertRows({}, row, row);
        // Set between begin and end so rowCount already counts the new row when endInsertRows lets
        // views query it.
        FInsertRow = row;
        endInsertRows();
    } else if (at < 0 && FInsertRow >= 0) {
        // Cancelled: a post reloads the rows instead.
        beginRemoveRows({}, FInsertRow, FInsertRow);
        // Cleared before endRemoveRows so rowCount no longer counts the row when views read it
        // again.
        FInsertRow = -1;
        endRemoveRows();
    }
}

int DataSetModel::CursorRow() const
{
    // During an insert the cursor is the new row itself, not the data set's current record.
    if (FInsertRow >= 0)
        return FInsertRow;
    TDataSet* ds = ShownDataSet();
    return ds ? static_cast<int>(ds->CurrentRow()) : -1;
}

qsizetype DataSetModel::RecordOfRow(int row) const
{
    // Example with FInsertRow 3: rows 0 to 2 are records 0 to 2, row 3 is -1 (the new record), and
    // row 4 is record 3.
    if (FInsertRow < 0 || row < FInsertRow)
        return row;
    return row == FInsertRow ? -1 : row - 1;
}

void DataSetModel::SetColumnLooks(std::vector<TColumnLook> looks)
{
    FLooks = std::move(looks);
    // Signals go out only when there are columns, and rows for dataChanged, because a range ending
    // at -1 is not valid.
    if (FStore && FStore->ColumnCount() > 0) {
        emit headerDataChanged(Qt::Horizontal, 0, FStore->ColumnCount() - 1);
        if (FStore->RowCount() > 0)
            emit dataChanged(index(0, 0), index(static_cast<int>(FStore->RowCount()) - 1, FStore->ColumnCount() - 1));
    }
}

const DataSetModel::TColumnLook* DataSetModel::ColumnLook(int column) const
{
    return column >= 0 && static_cast<std::size_t>(column) < FLooks.size() ? &FLooks[static_cast<std::size_t>(column)]
                                                                           : nullptr;
}

bool DataSetModel::IsEditedRecord(qsizetype record) const
{
    TDataSet* ds = FCanModify ? ShownDataSet() : nullptr;
    if (!ds)
        return false;
    // During an insert only the new record (-1) reads from the edit buffer; stored rows show their
    // stored values.
    if (FInsertRow >= 0)
        return record < 0;
    // Outside an insert, only the current record reads from the buffer, and only while the data
    // set is in dsEdit.
    return ds->State() == dsEdit && ds->CurrentRow() == record;
}

bool DataSetModel::IsNull(qsizetype record, int column) const
{
    if (!FStore || column < 0 || column >= FStore->ColumnCount())
        return false;
    if (IsEditedRecord(record))
        return ShownDataSet()->Fields(column)->IsNull();
    return record >= 0 && record < FStore->RowCount() && FStore->IsNull(record, column);
}

bool DataSetModel::Editable() const
{
    return FCanModify && ShownDataSet();
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    // The inserted record adds one row beyond the store's rows.
    return parent.isValid() || !FStore ? 0 : static_cast<int>(FStore->RowCount()) + (FInsertRow >= 0 ? 1 : 0);
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !FStore ? 0 : FStore->ColumnCount();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!FStore || !index.isValid() || index.row() >= rowCount() || index.column() >= FStore->ColumnCount())
        return {};
    const TColumnLook* look = ColumnLook(index.column());
    const qsizetype record = RecordOfRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (IsEditedRecord(record))
            return ShownDataSet()->Fields(index.column())->DisplayText();
        return CellDisplayText(*FStore, record, index.column());
    case Qt::EditRole:
        if (IsEditedRecord(record))
            return ShownDataSet()->Fields(index.column())->Value();
        return FStore->VariantAt(record, index.column());
    case Qt::TextAlignmentRole: {
        // A nonzero look alignment replaces the horizontal part; vertical centring is kept either
        // way.
        if (look && look->Alignment != 0)
            return QVariant::fromValue(Qt::AlignVCenter | Qt::Alignment(look->Alignment));
        const auto kind = FStore->ColumnAt(index.column()).Kind;
        const TFieldType type = FStore->ColumnAt(index.column()).Type;
        // Integer storage counts as a number unless the field is boolean; BCD, currency and FMTBcd
        // fields align right whatever their storage.
        const bool number = (kind == TRecordStore::Storage::Int64 && type != ftBoolean) ||
                            kind == TRecordStore::Storage::Double || type == ftBCD || type == ftCurrency ||
                            type == ftFMTBcd;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    case Qt::BackgroundRole: return look && look->Color.isValid() ? QVariant(look->Color) : QVariant();
    case Qt::ForegroundRole: return look && look->FontColor.isValid() ? QVariant(look->FontColor) : QVariant();
    default: return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !FStore)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section >= FStore->ColumnCount())
            return {};
        const TColumnLook* look = ColumnLook(section);
        return look && !look->Title.isEmpty() ? look->Title : FStore->ColumnAt(section).Name;
    }
    // Vertical headers number rows from 1, and the inserted row is numbered like any other.
    return section + 1;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || !FStore || index.column() >= FStore->ColumnCount())
        return f;
    // Large objects are read in their viewers, not typed into a cell.
    const TRecordStore::Column& column = FStore->ColumnAt(index.column());
    if (Editable() && !column.ReadOnly && !IsBlobType(column.Type))
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Checking flags() turns away read-only, blob-typed or out-of-range cells and data sets that
    // cannot modify; since Editable also needs ShownDataSet, ds below is non-null.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    TDataSet* ds = ShownDataSet();
    try {
        // The new record's cells fill its buffer; another row is made the current one first,
        // which posts the row left.
        if (RecordOfRow(index.row()) >= 0 && ds->CurrentRow() != RecordOfRow(index.row()))
            ds->SetRecNo(static_cast<int>(RecordOfRow(index.row())) + 1);
        ds->Edit();
        // An emptied cell of a column that takes NULL is NULL, not an empty text.
        const bool empty = value.typeId() == QMetaType::QString && value.toString().isEmpty();
        const TRecordStore::Column& column = FStore->ColumnAt(index.column());
        // String, wide-string and fixed-char columns keep the empty text as a value.
        ds->Fields(index.column())
            ->SetValue(empty && column.Type != ftString && column.Type != ftWideString && column.Type != ftFixedChar
                           ? QVariant()
                           : value);
        // Repaints the cell, which data() now reads from the edit buffer through IsEditedRecord.
        emit dataChanged(index, index);
    } catch (const Exception& e) {
        // The edit buffer is left as it is; the callback, if one is set, reports the error, and
        // false tells the view the value was not taken.
        if (OnEditError)
            OnEditError(e);
        return false;
    }
    return true;
}
