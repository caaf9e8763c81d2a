// The quick view's placement by the work area's edges, its size from its grids, and what counts
// as the user's move.
#include "platform/ui/StringGrid.h"
#include "platform/ui/UiScale.h"
#include "tests/support/TestSupport.h"
#include "workbench/HintForm.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

const bool registered = UseTestApplication();

TEST(HintPosition, StaysBesideTheMouseUnlessAnEdgeIsCrossed)
{
    const QSize size(300, 200);
    const int right = 1023, bottom = 767, overlap = 55;
    const struct {
        QPoint Mouse;
        QPoint Expected;
    } cases[] = {
        {{100, 100}, {100, 100}},
        {{723, 567}, {723, 567}},                  // exactly at both edges: still fits
        {{724, 100}, {724 - 100 - 300 + 55, 100}}, // a third of the width plus the width, less the overlap
        {{100, 568}, {100, 568 - 200 + 55}},
        {{1000, 760}, {1000 - 345, 760 - 145}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HintPosition(size, c.Mouse, right, bottom, overlap), c.Expected) << c.Mouse.x() << "," << c.Mouse.y();
}

TEST(HintForm, WidthFollowsTheColumnGridWithinItsBounds)
{
    THintForm hint;
    EXPECT_EQ(hint.windowTitle(), QStringLiteral("Tavlo - Quick View"));
    hint.Grid2->SetColCount(2);
    const struct {
        int First, Second;
        int Width;
    } cases[] = {
        {Scaled(100), Scaled(100), Scaled(245)}, // too narrow: the least width
        {Scaled(150), Scaled(150), Scaled(150) * 2},
        {Scaled(350), Scaled(350), Scaled(245)}, // 700 and more: the least width too, not the most
    };
    for (const auto& c : cases) {
        hint.Grid2->SetColWidths(0, c.First);
        hint.Grid2->SetColWidths(1, c.Second);
        EXPECT_EQ(hint.NeededWidth(), c.Width) << c.First + c.Second;
    }

    // Auto-size: the widest text of each column plus 8 pixels.
    hint.Grid2->SetRowCount(2);
    hint.Grid2->SetCells(0, 0, QStringLiteral("Field"));
    hint.Grid2->SetCells(0, 1, QStringLiteral("a much longer column name"));
    hint.AutoSizeColumns();
    EXPECT_EQ(hint.Grid2->ColWidths(0),
              QFontMetrics(hint.Grid2->font()).horizontalAdvance(QStringLiteral("a much longer column name")) +
                  Scaled(8));
}

TEST(HintForm, HeightCountsWhatShows)
{
    THintForm hint;
    hint.ShowColumnGrid(true);
    hint.Grid->SetRowCount(4); // three lines
    hint.Grid2->SetRowCount(6);
    const int row = Scaled(16);
    const int all = hint.NeededHeight();
    EXPECT_EQ(hint.Grid->height(), 3 * row);
    hint.ShowTitle(false);
    hint.ShowInfoGrid(false);
    const int columnsOnly = hint.NeededHeight();
    EXPECT_EQ(all - columnsOnly, hint.TitlePanel->height() + 3 * row);
    hint.ShowColumnGrid(false);
    EXPECT_EQ(columnsOnly - hint.NeededHeight(), 5 * row);

    hint.SetTitle(QStringLiteral("Orders"));
    hint.Grid2->SetCells(0, 1, QStringLiteral("x"));
    hint.ClearHint();
    EXPECT_TRUE(hint.Title().isEmpty());
    EXPECT_EQ(hint.Grid->RowCount(), 1);
    EXPECT_EQ(hint.Grid2->RowCount(), 2);
    EXPECT_TRUE(hint.Grid2->Cells(0, 1).isEmpty());
}

TEST(HintForm, OnlyAMoveElsewhereThanPlacedIsTheUsers)
{
    THintForm hint;
    hint.show();
    hint.PlaceAt(QPoint(40, 50));
    QApplication::processEvents();
    EXPECT_FALSE(hint.UserMoved);
    // The window system reporting our own place again is no drag.
    hint.move(40, 50);
    QApplication::processEvents();
    EXPECT_FALSE(hint.UserMoved);
    hint.move(90, 120);
    QApplication::processEvents();
    EXPECT_TRUE(hint.UserMoved);
}

} // namespace
