// The data-aware grid: a table view over a DataSetModel whose current row is the data set's
// current record, with the column collection of the designed grid (field, title, width,
// visibility, order, alignment and colours), its persistence, and the grid's events.
#pragma once

#include "platform/data/DataSetModel.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QTableView>

#include <functional>

class QStyleOptionViewItem;

// One column of the grid, in display order.
struct TColumn {
    QString FieldName;
    QString Title; // empty: the field's name
    int Width = 0;
    bool Visible = true;
    int Alignment = 0; // Qt::AlignLeft, AlignRight or AlignHCenter; 0: by the field's type
    QColor Color;      // cell background; invalid: the grid's own
    QColor FontColor;  // cell text; invalid: the grid's own
    bool operator==(const TColumn&) const = default;
};

class TDBGrid : public QTableView {
    Q_OBJECT

public:
    explicit TDBGrid(QWidget* parent = nullptr);

    DataSetModel* Model() const { return FModel; }
    void SetModel(DataSetModel* model);
    TDataSource* DataSource() const { return FModel ? FModel->DataSource() : nullptr; }
    // The data set whose rows are shown; null while none is.
    TDataSet* DataSet() const { return FModel ? FModel->ShownDataSet() : nullptr; }

    // The columns in display order.
    int ColumnCount() const;
    TColumn Column(int index) const;
    QList<TColumn> Columns() const;
    // The field of a column; null when the column index is outside the grid.
    TField* ColumnField(int index) const;
    void SetColumnWidth(int index, int width);
    int ColumnWidth(int index) const;
    // Lays the columns out as listed: named fields in that order with their settings, fields the
    // list does not name hidden after them; entries naming no field of the result are skipped.
    void SetColumns(const QList<TColumn>& columns);
    // Back to one column per field in field order with the default widths.
    void RebuildColumns();

    // The columns as text, and back; loading raises Exception for text that is not a layout.
    QByteArray SaveColumns() const;
    void LoadColumns(const QByteArray& layout);
    static QList<TColumn> ParseColumns(const QByteArray& layout);

    // Ends an open cell editor: its value goes into the record (Keep) or is dropped. False when
    // the record refused the value; the user was told and the editor stays open with his text.
    bool EndInput(bool Keep = true);

    // The column of the current cell (-1 for none) and its field.
    int SelectedIndex() const;
    TField* SelectedField() const;

    // The grid's events, with the column's display index.
    std::function<void(int column)> OnCellClick;
    std::function<void(int column)> OnTitleClick;
    std::function<void()> OnColEnter;
    // After the grid drew a cell (row: the record of the data set's rows it shows, -1 for a
    // record being inserted; column in display order); selected is true for the current cell.
    std::function<void(QPainter* painter, const QStyleOptionViewItem& option, int row, int column, bool selected)>
        OnDrawColumnCell;
    // The user tried to edit a cell the grid does not let him (double click, F2 or typing), with
    // the column in display order; for telling him why.
    std::function<void(int column)> OnEditRefused;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TDBGridDelegate;
    int LogicalColumn(int index) const;
    void FollowCursor();
    void ReportError(const Exception& e) const;

    void BindInput(TDataSource* source);

    DataSetModel* FModel = nullptr;
    QPointer<QWidget> FEditor;
    bool FInputRefused = false;
    QMetaObject::Connection FInputEnding;
    QList<TColumn> FKeptColumns;
    const TRecordStore* FStoreBeforeReset = nullptr;
    bool FMovingCursor = false;
};
