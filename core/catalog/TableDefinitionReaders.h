// Reading the columns and indexes of one table from the catalogue, for the table scripts: MySQL
// through "show columns" and "show index", MS Access through the schema rowsets.
#pragma once

#include "core/catalog/TableAndFieldDefs.h"
#include "core/catalog/TypeConversion.h"
#include "core/sql/ScriptLiterals.h"

#include <QHash>

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class TADOConnection;
class TADODataSet;
class TZMySqlQuery;

using TOwnedIndexes = std::vector<std::unique_ptr<TSimpleIndex>>;

// Appends the columns in the server's order: Name, TypeName, FieldType, AllowNull, DefaultValue
// (empty for NULL), ServerDefault where the server tells it, and the trimmed Extra.
void ReadMySQLColumns(TZMySqlQuery* Query, const QString& TableName, TSimpleFields& Fields);
// The defaults of a table's columns by column name, as information_schema writes them on a
// server that quotes literals there (MariaDB 10.2.7 and later; nothing is asked of another): a
// column without a default maps to an empty text. An empty Database is the current one.
QHash<QString, QString> ReadMySQLServerDefaults(TZMySqlQuery* Query, const QString& Database,
                                                const QString& TableName);
// The column's default to write, when it has one: the server's own where known, else read from
// "show columns" by the column's type. A NULL default is none.
std::optional<TDefaultValue> MySQLFieldDefault(const TSimpleFieldDef& Field);
// Appends the indexes, consecutive rows of one key name making one index.
void ReadMySQLIndexes(TZMySqlQuery* Query, const QString& TableName, TOwnedIndexes& Indexes);
// The same for an MS Access table; nothing is read while the connection is closed.
void ReadAccessColumns(TADOConnection* Connection, TADODataSet* SchemaDataSet, const QString& TableName,
                       TSimpleFields& Fields);
void ReadAccessIndexes(TADOConnection* Connection, TADODataSet* SchemaDataSet, const QString& TableName,
                       TOwnedIndexes& Indexes);

// "  `name` type[ not null][ DEFAULT literal][ extra]": one column of a MySQL table for MySQL.
QString MySQLColumnLine(const TSimpleFieldDef& Field);
// "  [name] type[(size)][ not null][ default literal]": one column of an Access table for Access.
QString AccessColumnLine(const TSimpleFieldDef& Field);
