// Shows the rows of a data source's data set in a Qt view. The model reads the data set's store
// in place and keeps its own reference to it, so a worker thread that opens the data set anew
// never pulls rows from under a view that is painting.
#pragma once

#include "platform/data/DB.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>

#include <functional>
#include <vector>

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DataSetModel(QObject* parent = nullptr);

    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return FSource; }
    const TRecordStore* Store() const { return FStore.get(); }
    // The data set whose rows the model shows now; null while it shows none, and while another
    // thread may be opening it (SetDataSetBusy), so the view never touches it then.
    TDataSet* ShownDataSet() const { return FBusy ? nullptr : FShownDataSet.data(); }
    void SetDataSetBusy(bool busy)
    {
        if (busy == FBusy)
            return;
        FBusy = busy;
        emit DataSetBusyChanged(busy);
    }

    // How a view shows one column; an empty title is the field's name, an invalid colour the
    // view's own, alignment 0 the field type's.
    struct TColumnLook {
        QString Title;
        int Alignment = 0;
        QColor Color;
        QColor FontColor;
    };
    // Per column of the store; columns past the end take the defaults.
    void SetColumnLooks(std::vector<TColumnLook> looks);
    const TColumnLook* ColumnLook(int column) const;

    // Edits go to the data set's edit buffer; the row is posted when the view leaves it (or the
    // navigator posts it). A failure is reported here, and the edited values stay in the row
    // until the user cancels or a later post succeeds.
    std::function<void(const Exception& e)> OnEditError;
    // True when the shown data set can write edits back.
    bool Editable() const;
    // While a record is inserted it has a row of its own at the place it goes: the view's row of
    // the data set's current record, and the record that a view row shows (-1 for the new one).
    int CursorRow() const;
    qsizetype RecordOfRow(int row) const;
    // Whether a cell of a record (-1 for the new one) is NULL as the views show it: for the
    // record being edited or inserted that is the value the post will write, not the stored one.
    bool IsNull(qsizetype record, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void DataSourceChanged(TDataSource* source);
    // Another result is shown (not the same rows edited): views set up their columns anew.
    void StoreChanged();
    void DataSetBusyChanged(bool busy);
    // The data set's current record moved or its state changed.
    void CursorChanged();

private:
    void Reload(TRecordStorePtr store);
    void HandleEvent(TDataEvent event, TRecordStorePtr store);
    // Adds or removes the row of a record being inserted as the data set's state changes.
    void FollowInsert();
    // The record being edited or inserted (-1 for the new one): its values come from the edit buffer.
    bool IsEditedRecord(qsizetype record) const;

    QPointer<TDataSource> FSource;
    QMetaObject::Connection FChanged, FEvent;
    TRecordStorePtr FStore;
    std::vector<TColumnLook> FLooks;
    QPointer<TDataSet> FShownDataSet;
    bool FCanModify = false;
    bool FBusy = false;
    // The view row of the record being inserted; -1 while none is.
    int FInsertRow = -1;
};
