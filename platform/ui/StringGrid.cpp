#include "platform/ui/StringGrid.h"

#include <QTableWidgetItem>

#include <algorithm>

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent) {}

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
    if (!text.isEmpty())
        setItem(row, col, new QTableWidgetItem(text));
}

void TStringGrid::SetColCount(int count)
{
    setColumnCount(std::max(0, count));
}

void TStringGrid::SetRowCount(int count)
{
    setRowCount(std::max(0, count));
}
