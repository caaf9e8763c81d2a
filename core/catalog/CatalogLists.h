// Catalogue lists, column and index grids per connection kind, read through the data module's
// components.
#pragma once

#include "core/session/ServerKind.h"

#include <QString>

class QComboBox;
class QListWidget;
class TStringGrid;

// Catalogue lists, filled from the server through the module's component for the kind. The
// table routines empty their list first; the column routines add to the (empty) list they are
// given. Items own their TSimpleTableDef or TSimpleFieldDef. Names go into the statements
// quoted for the kind. Failures pass to the caller.
//   skMSSQL: LoadMSSQLTables, LoadMSSQLColumns, LoadDatabases
//   skMSSQL7: LoadMSSQLTablesADO (columns and databases through the management objects)
//   skMySQL: LoadMySQLTables, LoadMySQLColumns, LoadDatabases
//   skStandard: LoadADOTables and LoadADOColumns (the driver's catalogue); LoadParadoxTables
//     lists the tables of a directory
//   skAccess: LoadADOTables, LoadSchemaColumns
void LoadMySQLTables(QListWidget* ListBox);
void LoadMSSQLTables(QListWidget* ListBox, bool HideSystemTables);
void LoadMSSQLTablesADO(QListWidget* ListBox, bool HideSystemTables);
void LoadParadoxTables(const QString& Directory, QListWidget* ListBox);
void LoadADOTables(QListWidget* ListBox);
void LoadMSSQLColumns(const QString& TableName, QListWidget* ListBox);
void LoadMySQLColumns(const QString& TableName, QListWidget* ListBox);
void LoadADOColumns(const QString& TableName, QListWidget* ListBox);
// Only while the ADO connection is open; the columns in their table order.
void LoadSchemaColumns(const QString& TableName, QListWidget* ListBox);
// Refills the combo box with the server's databases, keeping its text.
void LoadDatabases(TServerKind Kind, QComboBox* ComboBox);
void ChangeDatabase(TServerKind Kind, const QString& DatabaseName);

// Column and index grids of the structure page and the MySQL administration page. ColumnList
// is read for skAccess only: it holds the descriptions LoadSchemaColumns attached.
void ShowColumnGrid(TServerKind Kind, const QString& TableName, TStringGrid* Grid, QListWidget* ColumnList);
void ShowMySQLColumnGrid(const QString& TableName, TStringGrid* Grid);
// The same for a table given by its path (database and table quoted, joined by ".").
void ShowMySQLTableColumnGrid(const QString& TablePath, TStringGrid* Grid);
void ShowIndexGrid(const QString& TableName, TStringGrid* Grid);
void ShowSchemaIndexGrid(const QString& TableName, TStringGrid* Grid);
// The two layouts of the MySQL administration page's column grids.
void SetupColumnGrid(TStringGrid* Grid);
void SetupColumnDetailGrid(TStringGrid* Grid);
// The text with every backslash doubled.
QString EscapeBackslashes(const QString& Text);
