// The export source over the result grid: the grid's data set, the captions and widths of the
// grid's columns in the order the user arranged them, hidden columns left out, and optionally
// only the rows selected in the grid.
#pragma once

#include "export/DataSetExportSource.h"

#include <QPointer>
#include <QTableView>

class DataSetModel;

class TExportDBGrid : public TExportDataSet {
    Q_OBJECT

public:
    // Takes the first grid among the owner's components when none is given later.
    explicit TExportDBGrid(QObject* owner = nullptr);

    // A view over a DataSetModel. Cleared by itself when the grid is destroyed.
    QTableView* DBGrid() const { return FDBGrid; }
    void SetDBGrid(QTableView* grid);

    int GetFieldCount() override;
    TField* GetField(int i) override;
    void OpenSource() override;
    void GetDefaultColumnCaption(int i, QString& caption) override;
    int GetColumnWidth(int i) override;
    int GetItemCount() override;
    bool IsItemSelected() override;
    void SkipItem() override;
    bool HasMoreItems() override;
    bool IsFieldShown(TField* field) override;
    bool ValidateSource() override;

private:
    DataSetModel* Model() const;
    TDataSet* GridDataSet() const;
    // Logical model column of the grid column at a visual position.
    int LogicalColumn(int visual) const;
    // The store rows selected in the grid, in ascending order.
    std::vector<int> SelectedRows() const;
    bool RowSelected(int row) const;

    QPointer<QTableView> FDBGrid;
    // Taken when the source opens, so the rows exported are those selected at the start.
    std::vector<int> FSelected;
};
