// Blanking the cells of string grids.
#include "core/catalog/GridRoutines.h"

#include "platform/ui/StringGrid.h"

#include <algorithm>

void ClearGridCells(TStringGrid* Grid)
{
    ClearGridFrom(Grid, 0, 0);
}

void ClearGridFrom(TStringGrid* Grid, int FirstCol, int FirstRow)
{
    if (!Grid)
        return;
    // Negative starts count as 0 and a null grid does nothing; a start past the last row or column
    // blanks nothing.
    for (int r = std::max(0, FirstRow); r < Grid->RowCount(); ++r)
        for (int c = std::max(0, FirstCol); c < Grid->ColCount(); ++c)
            Grid->SetCells(c, r, QString());
}

void ClearStringGrid(TStringGrid* Grid, int Col, int Row, bool Shrink)
{
    if (!Grid)
        return;
    for (int c = std::max(0, Col); c < Grid->ColCount(); ++c)
        for (int r = std::max(0, Row); r < Grid->RowCount(); ++r)
            Grid->SetCells(c, r, QString());
    // The shrink uses Col and Row as given, so Col 1 and Row 0 leave two columns and one row.
    if (Shrink) {
        Grid->SetColCount(Col + 1);
        Grid->SetRowCount(Row + 1);
    }
}
