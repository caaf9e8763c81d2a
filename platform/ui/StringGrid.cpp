#include "platform/ui/StringGrid.h"

#include "platform/ui/SelectionGate.h"
#include "platform/ui/UiScale.h"

#include <QHeaderView>
#include <QTableWidgetItem>

#include <algorithm>

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent)
{
    // Row 0 of the cells is the heading when the grid has a fixed row; Qt's own headers would
    // add a second one.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setDefaultSectionSize(Scaled(64));
    // Narrow columns (a 20-pixel number column) get the width asked for, not the style's minimum.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    TSelectionGate::Install(
        this, [this](const QModelIndex& index) { return !OnSelectCell || OnSelectCell(index.column(), index.row()); });
    // The grid's own signals were bound to the model replaced above.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                emit currentItemChanged(itemFromIndex(current), itemFromIndex(previous));
                emit currentCellChanged(current.row(), current.column(), previous.row(), previous.column());
            });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit itemSelectionChanged(); });
}

QString TStringGrid::Cells(int col, int row) const
{
    const QTableWidgetItem* cell = item(row, col);
    return cell ? cell->text() : QString();
}

void TStringGrid::SetCells(int col, int row, const QString& text)
{
    if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount())
        return;
    if (QTableWidgetItem* cell = item(row, col)) {
        cell->setText(text);
        return;
    }
    // A missing item already reads as empty; blanking a large grid need not create items.
    if (!text.isEmpty() || IsFixed(col, row)) {
        auto* cell = new QTableWidgetItem(text);
        StyleCell(cell, IsFixed(col, row));
        setItem(row, col, cell);
    }
}

void TStringGrid::SetColCount(int count)
{
    setColumnCount(std::max(0, count));
    StyleFixedCells();
}

void TStringGrid::SetRowCount(int count)
{
    setRowCount(std::max(0, count));
    StyleFixedCells();
}

void TStringGrid::SetFixedRows(int count)
{
    FFixedRows = std::max(0, count);
    RestyleCells();
}

void TStringGrid::SetFixedCols(int count)
{
    FFixedCols = std::max(0, count);
    RestyleCells();
}

int TStringGrid::ColWidths(int col) const
{
    return col >= 0 && col < columnCount() ? columnWidth(col) : 0;
}

void TStringGrid::SetColWidths(int col, int width)
{
    if (col >= 0 && col < columnCount())
        setColumnWidth(col, std::max(0, width));
}

int TStringGrid::DefaultColWidth() const
{
    return horizontalHeader()->defaultSectionSize();
}

void TStringGrid::SetDefaultColWidth(int width)
{
    horizontalHeader()->setDefaultSectionSize(std::max(0, width));
}

void TStringGrid::StyleCell(QTableWidgetItem* cell, bool fixed) const
{
    if (fixed) {
        cell->setFlags(Qt::ItemIsEnabled);
        cell->setBackground(palette().button());
        cell->setForeground(palette().buttonText());
    } else {
        // Like a cell without an item: whether it is edited is the grid's edit triggers' choice.
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        cell->setData(Qt::BackgroundRole, QVariant());
        cell->setData(Qt::ForegroundRole, QVariant());
    }
}

void TStringGrid::RestyleCell(int col, int row)
{
    const bool fixed = IsFixed(col, row);
    QTableWidgetItem* cell = item(row, col);
    if (!cell && fixed) {
        cell = new QTableWidgetItem();
        setItem(row, col, cell);
    }
    if (cell)
        StyleCell(cell, fixed);
}

void TStringGrid::RestyleCells()
{
    for (int row = 0; row < rowCount(); ++row)
        for (int col = 0; col < columnCount(); ++col)
            RestyleCell(col, row);
}

void TStringGrid::StyleFixedCells()
{
    // Only the heading cells change when rows or columns come and go.
    for (int row = 0; row < std::min(FFixedRows, rowCount()); ++row)
        for (int col = 0; col < columnCount(); ++col)
            RestyleCell(col, row);
    for (int row = FFixedRows; row < rowCount(); ++row)
        for (int col = 0; col < std::min(FFixedCols, columnCount()); ++col)
            RestyleCell(col, row);
}
