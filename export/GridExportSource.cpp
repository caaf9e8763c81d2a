/*
 * Feeds the export engine from a QTableView whose model is a DataSetModel. Fields are taken in the
 * grid's visual column order through its header, and columns the grid hides are left out unless
 * ExportInvisibleCols is set. With SelectedRowsOnly, only the selected rows are walked. OpenSource
 * must run before the item methods, because it binds FDataSet and takes the sorted selection that
 * RowSelected and HasMoreItems search. ValidateSource checks the grid, its model's data source and
 * that data set before any export starts.
 */
#include "export/GridExportSource.h"

#include "export/ExportTexts.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/Dialogs.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>

TExportDBGrid::TExportDBGrid(QObject* owner) : TExportDataSet(owner)
{
    // Without an owner no grid is looked up, and FDBGrid stays empty until SetDBGrid.
    if (owner)
        FDBGrid = owner->findChild<QTableView*>();
}

void TExportDBGrid::SetDBGrid(QTableView* grid)
{
    if (grid != FDBGrid)
        FDBGrid = grid;
}

DataSetModel* TExportDBGrid::Model() const
{
    // Null when there is no grid or its model is not a DataSetModel; every caller below checks for
    // that.
    return FDBGrid ? qobject_cast<DataSetModel*>(FDBGrid->model()) : nullptr;
}

TDataSet* TExportDBGrid::GridDataSet() const
{
    DataSetModel* model = Model();
    return model && model->DataSource() ? model->DataSource()->DataSet() : nullptr;
}

int TExportDBGrid::LogicalColumn(int visual) const
{
    // Without a grid the visual position is taken as the logical one.
    return FDBGrid ? FDBGrid->horizontalHeader()->logicalIndex(visual) : visual;
}

int TExportDBGrid::GetFieldCount()
{
    TDataSet* ds = GridDataSet();
    DataSetModel* model = Model();
    if (!ds || !model)
        return 0;
    // Takes the smaller count, so no position is asked for that the grid or the data set lacks.
    return std::min(model->columnCount(), ds->FieldCount());
}

TField* TExportDBGrid::GetField(int i)
{
    TDataSet* ds = GridDataSet();
    if (!ds)
        return nullptr;
    const int logical = LogicalColumn(i);
    // A logical index outside the data set's range, such as -1 from the header for a bad position,
    // gives null.
    return logical >= 0 && logical < ds->FieldCount() ? ds->Fields(logical) : nullptr;
}

void TExportDBGrid::OpenSource()
{
    FDataSet = GridDataSet();
    // Left empty when selected rows are not asked for, so RowSelected then finds no row.
    FSelected = Options().Contains(SelectedRowsOnly) ? SelectedRows() : std::vector<int>();
    TExportDataSet::OpenSource();
    // One selected row is exported even when it is not the current one.
    if (FDataSet && FSelected.size() == 1)
        FDataSet->SetRecNo(FSelected.front() + 1);
}

void TExportDBGrid::GetDefaultColumnCaption(int i, QString& caption)
{
    DataSetModel* model = Model();
    caption = model ? model->headerData(LogicalColumn(i), Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

int TExportDBGrid::GetColumnWidth(int i)
{
    // Counts exported fields only: with fields at visual 0 to 3 and the one at 1 not exported, i =
    // 1 gives the width of the field at visual 2. If i is past the last exported field, the result
    // is 0.
    int seen = -1;
    for (int v = 0, n = GetFieldCount(); v < n; ++v) {
        TField* f = GetField(v);
        if (IsFieldExported(f) && ++seen == i)
            return f->DisplayWidth();
    }
    return 0;
}

std::vector<int> TExportDBGrid::SelectedRows() const
{
    std::vector<int> rows;
    if (!FDBGrid || !FDBGrid->selectionModel())
        return rows;
    for (const QModelIndex& index : FDBGrid->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Sorted and made unique, so 5, 2, 5 becomes 2, 5; RowSelected and HasMoreItems search it by
    // halving.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool TExportDBGrid::RowSelected(int row) const
{
    return std::binary_search(FSelected.begin(), FSelected.end(), row);
}

int TExportDBGrid::GetItemCount()
{
    if (Options().Contains(SelectedRowsOnly))
        return std::max(static_cast<int>(SelectedRows().size()), 1);
    return DataSetRecordCount();
}

bool TExportDBGrid::IsItemSelected()
{
    // With one item opened, that single row counts as selected whatever the grid shows.
    if (OpenedItemCount == 1)
        return true;
    return FDataSet && RowSelected(static_cast<int>(FDataSet->CurrentRow()));
}

void TExportDBGrid::SkipItem()
{
    TExportDataSet::SkipItem();
    // Moves the data set on after the base skip, so the next item read is the following record.
    if (FDataSet)
        FDataSet->Next();
}

bool TExportDBGrid::HasMoreItems()
{
    if (!TExportDataSet::HasMoreItems())
        return false;
    if (!Options().Contains(SelectedRowsOnly) || OpenedItemCount == 1)
        return true;
    // Stops when no selected row is left ahead, so an unselected row is never exported.
    if (!FDataSet || FDataSet->Eof())
        return false;
    const int current = static_cast<int>(FDataSet->CurrentRow());
    // True while some selected row lies at or after the current one. With selection 2, 5, row 3
    // goes on because 5 is ahead, and row 6 stops.
    return std::lower_bound(FSelected.begin(), FSelected.end(), current) != FSelected.end();
}

bool TExportDBGrid::IsFieldShown(TField* field)
{
    if (!TExportDataSet::IsFieldShown(field))
        return false;
    if (Options().Contains(ExportInvisibleCols) || !FDBGrid)
        return true;
    // The hidden state is looked up by the field's index, which is its logical model column.
    return !FDBGrid->isColumnHidden(field->Index());
}

bool TExportDBGrid::ValidateSource()
{
    if (!FDBGrid)
        throw Exception(Format(QStringLiteral("You must assign a %s before attempting to Export/Print."),
                               {QStringLiteral("TDBGrid")}));
    DataSetModel* model = Model();
    TDataSource* source = model ? model->DataSource() : nullptr;
    if (!source)
        throw Exception(Format(QStringLiteral("%s has no assigned DataSource"), {FDBGrid->objectName()}));
    TDataSet* ds = source->DataSet();
    if (!ds)
        throw Exception(Format(QStringLiteral("%s has no assigned DataSet"), {source->objectName()}));
    if (!ds->Active())
        throw Exception(QStringLiteral(
            "Assigned DataSet not Active. Please set the Active property to True before attempting to Export/Print."));
    // An empty data set does not throw: a warning is shown and false is returned.
    if (ds->IsEmpty()) {
        Dialogs().MessageDlg(EC_Strings::rsNoData, mtWarning, mbOK);
        return false;
    }
    return HasDataToExport();
}
