// The string grid: heading rows and columns stay headings as the grid grows, and cells and
// widths outside the grid are ignored.
#include "platform/ui/StringGrid.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

const bool registered = UseTestApplication();

// An absent item counts as selectable; only an item whose flags lack ItemIsSelectable is read as a
// heading cell.
bool Selectable(const TStringGrid& grid, int col, int row)
{
    const QTableWidgetItem* cell = grid.item(row, col);
    return !cell || (cell->flags() & Qt::ItemIsSelectable);
}

TEST(StringGrid, HeadingCellsStayHeadingsWhenTheGridGrowsOrShrinks)
{
    TStringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(2);
    grid.SetFixedRows(1);
    grid.SetCells(1, 0, QStringLiteral("Field"));
    grid.SetCells(1, 1, QStringLiteral("id"));
    // Growing after SetFixedRows(1) must make the new column's cell in row 0 a heading too, while
    // the new body cells stay selectable.
    grid.SetRowCount(5);
    grid.SetColCount(4);

    for (int col = 0; col < 4; ++col)
        EXPECT_FALSE(Selectable(grid, col, 0)) << col;
    EXPECT_TRUE(Selectable(grid, 1, 1));
    EXPECT_TRUE(Selectable(grid, 3, 4));
    EXPECT_EQ(grid.Cells(1, 0), QStringLiteral("Field"));

    // Moving the headings from row 0 to column 0 must free row 0 and fix column 0, with the cell
    // texts kept.
    grid.SetFixedRows(0);
    grid.SetFixedCols(1);
    EXPECT_TRUE(Selectable(grid, 1, 0));
    EXPECT_FALSE(Selectable(grid, 0, 3));
    EXPECT_EQ(grid.Cells(1, 1), QStringLiteral("id"));
}

TEST(StringGrid, CellsAndWidthsOutsideTheGridAreIgnored)
{
    TStringGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(2);
    // Writes to a cell or a width outside the grid are dropped without growing it, and reads there
    // give an empty string and width 0.
    grid.SetCells(5, 5, QStringLiteral("x"));
    grid.SetColWidths(7, 100);
    grid.SetColWidths(1, 128);
    EXPECT_EQ(grid.Cells(5, 5), QString());
    EXPECT_EQ(grid.ColWidths(7), 0);
    EXPECT_EQ(grid.ColWidths(1), 128);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.ColCount(), 2);
}

} // namespace
