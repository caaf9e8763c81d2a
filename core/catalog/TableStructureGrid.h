// The structure grid of a table opened through an ADO table component.
#pragma once

#include <QString>

class TADOTable;
class TStringGrid;

// Opens the table and shows one row per field: number, name, type, size, key mark ("*" for the
// fields of the table's key) and whether a value is required. Failures are shown, never raised.
void DisplayTableStructure(TADOTable* Table, const QString& TableName, TStringGrid* Grid);
