// Blanking grid cells, on the string grid the routines work on.
#include "core/catalog/GridRoutines.h"

#include "platform/ui/StringGrid.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

namespace {

// Shows QStrings readably in failure messages.
std::string S(const QString& s)
{
    return s.toStdString();
}

// Every row of a grid as its cells joined by "|".
QStringList GridRows(const TStringGrid& grid)
{
    // Rows on the outside and columns inside, matching how the expected lists are written. Note
    // that Cells takes the column first.
    QStringList rows;
    for (int r = 0; r < grid.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.ColCount(); ++c)
            cells << grid.Cells(c, r);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The string grid needs an application object.

class GuiTest : public testing::Test {
protected:
    // One QApplication is made before the suite's first test and deleted after its last. argc and
    // argv are static because QApplication keeps references to them for its whole life.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_GridRoutines";
        static char* argv[] = {name, nullptr};
        FApp = new QApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete FApp;
        FApp = nullptr;
    }
    static QApplication* FApp;
};
QApplication* GuiTest::FApp = nullptr;

class StringGridTest : public GuiTest {
protected:
    // Every cell holds its own "col,row".
    void Fill(int cols, int rows)
    {
        FGrid.SetColCount(cols);
        FGrid.SetRowCount(rows);
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r)
                FGrid.SetCells(c, r, QStringLiteral("%1,%2").arg(c).arg(r));
    }
    // Each test gets a new grid, built after the suite set-up has made the application.
    TStringGrid FGrid;
};

TEST_F(StringGridTest, CellsAreAddressedColumnFirst)
{
    FGrid.SetColCount(3);
    FGrid.SetRowCount(2);
    EXPECT_EQ(S(FGrid.Cells(2, 1)), "");
    FGrid.SetCells(2, 1, QStringLiteral("x"));
    EXPECT_EQ(S(FGrid.Cells(2, 1)), "x");
    // item takes the row first, the reverse of Cells, so cell (2,1) is item(1,2).
    EXPECT_EQ(FGrid.item(1, 2)->text(), QStringLiteral("x"));
    // Outside the grid: reads are empty and writes vanish.
    FGrid.SetCells(5, 0, QStringLiteral("y"));
    FGrid.SetCells(-1, 0, QStringLiteral("y"));
    EXPECT_EQ(S(FGrid.Cells(5, 0)), "");
    EXPECT_EQ(S(FGrid.Cells(0, -1)), "");
    EXPECT_EQ(FGrid.ColCount(), 3);
    // A negative row count is clamped to 0.
    FGrid.SetRowCount(-4);
    EXPECT_EQ(FGrid.RowCount(), 0);
}

TEST_F(StringGridTest, ClearWithShrinkKeepsCellsBeforeTheStart)
{
    Fill(6, 5);
    // With shrink on and the start at column 0, row 1, the grid keeps 1 column and 2 rows, one
    // past each start index. The cell at the start is itself blanked.
    ClearStringGrid(&FGrid, 0, 1, true);
    EXPECT_EQ(FGrid.ColCount(), 1);
    EXPECT_EQ(FGrid.RowCount(), 2);
    EXPECT_EQ(S(FGrid.Cells(0, 0)), "0,0");
    EXPECT_EQ(S(FGrid.Cells(0, 1)), "");
    // Cells that come back into view after a shrink were blanked too.
    FGrid.SetColCount(6);
    FGrid.SetRowCount(5);
    EXPECT_EQ(S(FGrid.Cells(3, 1)), "");
}

TEST_F(StringGridTest, ClearWithoutShrinkBlanksOnlyTheLowerRightBlock)
{
    Fill(6, 5);
    // Without shrink the counts stay, and only cells with a column of at least 2 and a row of at
    // least 3 are blanked.
    ClearStringGrid(&FGrid, 2, 3, false);
    EXPECT_EQ(FGrid.ColCount(), 6);
    EXPECT_EQ(FGrid.RowCount(), 5);
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(S(FGrid.Cells(c, r)), c >= 2 && r >= 3 ? "" : S(QStringLiteral("%1,%2").arg(c).arg(r)))
                << c << "," << r;
}

TEST_F(StringGridTest, ClearTakesOddArgumentsCalmly)
{
    Fill(3, 3);
    ClearStringGrid(&FGrid, 5, 5, false); // starts beyond the grid: nothing to blank
    EXPECT_EQ(S(FGrid.Cells(2, 2)), "2,2");
    // Negative starts act like 0 here, so blanking begins at the top-left cell.
    ClearStringGrid(&FGrid, -1, -1, false);
    EXPECT_EQ(S(FGrid.Cells(0, 0)), "");
    // A null grid must simply be ignored. The test passes if the call returns.
    ClearStringGrid(nullptr, 0, 0, true);
}

TEST_F(StringGridTest, ClearGridFromBlanksOnlyTheCornerItNames)
{
    struct Case {
        int Col, Row;
        QStringList Rows;
    };
    // Columns are lettered a to e and rows are 0 to 3. Start (2,1) blanks c to e from row 1 down,
    // and a start past either edge, as with 9, blanks nothing. A column of -3 with row 3 blanks
    // the whole last row, so a negative column counts as 0.
    const Case cases[] = {
        {2, 1, {"a0|b0|c0|d0|e0", "a1|b1|||", "a2|b2|||", "a3|b3|||"}},
        {0, 0, {"||||", "||||", "||||", "||||"}},
        {9, 1, {"a0|b0|c0|d0|e0", "a1|b1|c1|d1|e1", "a2|b2|c2|d2|e2", "a3|b3|c3|d3|e3"}},
        {1, 9, {"a0|b0|c0|d0|e0", "a1|b1|c1|d1|e1", "a2|b2|c2|d2|e2", "a3|b3|c3|d3|e3"}},
        {-3, 3, {"a0|b0|c0|d0|e0", "a1|b1|c1|d1|e1", "a2|b2|c2|d2|e2", "||||"}},
    };
    for (const Case& c : cases) {
        TStringGrid grid;
        grid.SetColCount(5);
        grid.SetRowCount(4);
        for (int col = 0; col < 5; ++col)
            for (int row = 0; row < 4; ++row)
                grid.SetCells(col, row, QString(QChar('a' + col)) + QString::number(row));
        ClearGridFrom(&grid, c.Col, c.Row);
        EXPECT_EQ(GridRows(grid), c.Rows) << c.Col << "," << c.Row;
    }
    TStringGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(2);
    grid.SetCells(0, 0, QStringLiteral("x"));
    grid.SetCells(1, 1, QStringLiteral("y"));
    // ClearGridCells blanks every cell but keeps the 2 by 2 size, so each row joins to a single
    // bar.
    ClearGridCells(&grid);
    EXPECT_EQ(GridRows(grid), (QStringList{"|", "|"}));
}

} // namespace
