// Blanking the cells of string grids.
#pragma once

class TStringGrid;

// Sets every cell of the grid to the empty text.
void ClearGridCells(TStringGrid* Grid);
// Empties the cells from FirstCol to the last column in the rows from FirstRow to the last.
void ClearGridFrom(TStringGrid* Grid, int FirstCol, int FirstRow);

// Blanks every cell from (Col, Row) to the grid's last column and row; with Shrink the grid
// then keeps only columns 0..Col and rows 0..Row.
void ClearStringGrid(TStringGrid* Grid, int Col, int Row, bool Shrink);
