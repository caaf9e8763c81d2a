#include "platform/data/DataSetModel.h"

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetModel::SetDataSource(TDataSource* source)
{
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
    Reload(store);
}

void DataSetModel::Reload(TRecordStorePtr store)
{
    beginResetModel();
    FStore = std::move(store);
    endResetModel();
}

void DataSetModel::HandleEvent(TDataEvent event, TRecordStorePtr store)
{
    // Layout changes arrive through DataSetChanged; edits change the rows of the same store.
    if (event == TDataEvent::DataChange || (event == TDataEvent::RecordChange && store != FStore))
        Reload(store);
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !FStore ? 0 : static_cast<int>(FStore->RowCount());
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !FStore ? 0 : FStore->ColumnCount();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!FStore || !index.isValid() || index.row() >= FStore->RowCount() || index.column() >= FStore->ColumnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole: return CellDisplayText(*FStore, index.row(), index.column());
    case Qt::EditRole: return FStore->VariantAt(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const auto kind = FStore->ColumnAt(index.column()).Kind;
        const TFieldType type = FStore->ColumnAt(index.column()).Type;
        const bool number = (kind == TRecordStore::Storage::Int64 && type != ftBoolean) ||
                            kind == TRecordStore::Storage::Double || type == ftBCD || type == ftCurrency ||
                            type == ftFMTBcd;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    default: return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !FStore)
        return {};
    if (orientation == Qt::Horizontal)
        return section < FStore->ColumnCount() ? QVariant(FStore->ColumnAt(section).Name) : QVariant();
    return section + 1;
}
