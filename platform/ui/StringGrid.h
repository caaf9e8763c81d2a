// A grid of plain texts addressed column first, as the system's grid code expects.
#pragma once

#include <QString>
#include <QTableWidget>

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
};
