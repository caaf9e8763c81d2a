// A grid of plain texts addressed column first, as the system's grid code expects.
#pragma once

#include <QString>
#include <QTableWidget>

#include <functional>

class QTableWidgetItem;

class TStringGrid : public QTableWidget {
    Q_OBJECT

public:
    explicit TStringGrid(QWidget* parent = nullptr);

    // A cell without an item, or outside the grid, reads as the empty text.
    QString Cells(int col, int row) const;
    // Writes outside the grid are ignored; they would have nowhere to show.
    void SetCells(int col, int row, const QString& text);

    int ColCount() const { return columnCount(); }
    void SetColCount(int count);
    int RowCount() const { return rowCount(); }
    void SetRowCount(int count);

    // The first rows and columns are headings: drawn like buttons and not selectable.
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int count);
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int count);

    // Widths in pixels; a column outside the grid reads as 0 and ignores writes.
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int DefaultColWidth() const;
    void SetDefaultColWidth(int width);

    // Asked whenever the user or the program moves to a cell; false keeps the current cell, and
    // the refused cell is not selected either.
    std::function<bool(int col, int row)> OnSelectCell;

private:
    bool IsFixed(int col, int row) const { return row < FFixedRows || col < FFixedCols; }
    void StyleCell(QTableWidgetItem* cell, bool fixed) const;
    void RestyleCell(int col, int row);
    void RestyleCells();
    void StyleFixedCells();

    int FFixedRows = 0;
    int FFixedCols = 0;
};
