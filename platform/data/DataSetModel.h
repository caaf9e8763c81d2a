// Shows the rows of a data source's data set in a Qt view. The model reads the data set's store
// in place and keeps its own reference to it, so a worker thread that opens the data set anew
// never pulls rows from under a view that is painting.
#pragma once

#include "platform/data/DB.h"

#include <QAbstractTableModel>
#include <QPointer>

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DataSetModel(QObject* parent = nullptr);

    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return FSource; }
    const TRecordStore* Store() const { return FStore.get(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void Reload(TRecordStorePtr store);
    void HandleEvent(TDataEvent event, TRecordStorePtr store);

    QPointer<TDataSource> FSource;
    QMetaObject::Connection FChanged, FEvent;
    TRecordStorePtr FStore;
};
