// Reading the columns and indexes of one table from the catalogue, for the table scripts: MySQL
// through "show columns" and "show index", MS Access through the schema rowsets.
#pragma once

#include "core/catalog/TableAndFieldDefs.h"
#include "core/catalog/TypeConversion.h"

#include <QString>

#include <memory>
#include <vector>

class TADOConnection;
class TADODataSet;
class TZMySqlQuery;

using TOwnedIndexes = std::vector<std::unique_ptr<TSimpleIndex>>;

// Appends the columns in the server's order: Name, TypeName, FieldType, AllowNull, DefaultValue
// (empty for NULL) and the trimmed Extra.
void ReadMySQLColumns(TZMySqlQuery* Query, const QString& TableName, TSimpleFields& Fields);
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
