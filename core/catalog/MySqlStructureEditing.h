// The data module's MySQL structure routines behind the administration page: the tree's lists,
// the column detail, one key, and the statements that change, add, drop and empty. The lists run
// on MySQLAdminQuery, everything else on MySQLInfoQuery, one statement at a time.
//
// A table path is a database and a table, each back-ticked with its back-ticks doubled and joined
// by "." (MySQLTablePath); every other name is quoted here, so no name can change a statement.
#pragma once

#include "core/catalog/MySqlColumnType.h"

#include <QString>
#include <QStringList>

class TStringGrid;

QString MySQLTablePath(const QString& Database, const QString& Table);

// Empty the list, then one entry per table, column or key (each key once, in the server's order).
void ListMySQLTables(const QString& Database, QStringList& List);
void ListMySQLColumns(const QString& TablePath, QStringList& List);
void ListMySQLIndexes(const QString& TablePath, QStringList& List);

// The two-column detail of one column ("Order" to "Extra"); only the labels when the table has no
// such column. The type row carries the attributes after the size ("int unsigned"); a default of
// the empty string shows as '' (a NULL default shows nothing).
void ShowMySQLColumnDetail(const QString& TablePath, const QString& Column, TStringGrid* Grid);
// The key's columns in key order, whether it is unique and whether it is the primary key.
void LoadMySQLIndexInfo(const QString& TablePath, const QString& KeyName, TMySQLIndex& Index);

// Runs one statement without a result; false with the server's message on any error.
bool ExecMySQLStatement(const QString& Statement, QString* Error = nullptr);
// These pass the server's errors on.
void DropMySQLTable(const QString& TablePath);
void DeleteAllRows(const QString& TablePath);
void DropMySQLColumn(const QString& Column, const QString& TablePath);

// The ALTER TABLE ... CHANGE of a column to the field (whose Name may be new). The column's
// current key, collation and comment come from the server: a column that stays in the primary key
// is not declared primary again, and its text and comment stay as they are.
void BuildAlterColumn(const QString& TablePath, const QString& Column, TMysqlField& Field, QString& Statement);
void BuildAddColumn(const QString& TablePath, const TMysqlField& Field, QString& Statement);
// CREATE TABLE of a new table from its column fields, with a primary key over the columns whose
// key holds "pri".
QString BuildCreateTable(const QString& TablePath, QList<TMysqlField> Fields);
