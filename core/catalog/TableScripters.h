// CREATE TABLE scripts of one table for the other dialect: an MS Access table as a MySQL script
// or a MySQL table as an MS Access script. A scripter serves one table: set its components and
// Target, call BuildScript once, read Script.
#pragma once

#include "core/catalog/TableAndFieldDefs.h"
#include "core/catalog/TableDefinitionReaders.h"
#include "core/catalog/TypeConversion.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class TADOConnection;
class TADODataSet;
class TScriptClauses;
class TZMySqlQuery;

class TBasicScripter {
public:
    // Options bits.
    static constexpr std::uint8_t soDropTable = 1; // start with a DROP TABLE statement
    static constexpr std::uint8_t soPreLines = 2;  // start with the lines of PreLines

    TBasicScripter() = default;
    virtual ~TBasicScripter() = default;
    TBasicScripter(const TBasicScripter&) = delete;
    TBasicScripter& operator=(const TBasicScripter&) = delete;

    TScriptTarget Target = stMySQL;
    std::uint8_t Options = 0;
    QStringList PreLines;
    bool HasPrimaryKey = false;
    bool AutoIncrementDone = false;
    // A statement to follow the CREATE TABLE statement: the MS Access primary key.
    QString PrimaryKeyLine;
    TSimpleFields Fields;
    TSimpleIndexList Indexes;
    QStringList Script;
    QString TableName;

    // Reads the table's columns into Fields.
    virtual void ReadTableDefinition() = 0;
    // Fills Script with the table's script for Target; catalogue failures pass to the caller.
    void BuildScript(const QString& ATableName);

protected:
    // Fills Indexes (and HasPrimaryKey) from the catalogue.
    virtual void ReadIndexes(TOwnedIndexes& Read) = 0;
    virtual void AddColumnLines(TScriptClauses& Clauses) = 0;
    // The first primary-key index, or null.
    TSimpleIndex* PrimaryKeyIndex() const;

private:
    void TakeIndexes(TOwnedIndexes Read);
    void AddIndexLines(TScriptClauses& Clauses);

    TOwnedIndexes FIndexes; // what Indexes points at
};

// Reads a table of the connected MS Access database; writes MySQL (stMySQL) or Access.
class TMSAccessScripter : public TBasicScripter {
public:
    TMSAccessScripter() { Target = stMSAccess; }

    TADOConnection* Connection = nullptr;
    TADODataSet* SchemaDataSet = nullptr;

    void ReadTableDefinition() override;

protected:
    void ReadIndexes(TOwnedIndexes& Read) override;
    void AddColumnLines(TScriptClauses& Clauses) override;

private:
    // The column's MySQL type; an Access Text column is varchar of its length.
    QString MySQLTypeOf(TSimpleFieldDef& Field);
    QString MySQLLineOf(TSimpleFieldDef& Field);
    bool InWrittenKey(const QString& Column) const;

    // The table's columns would not fit in one InnoDB row as declared.
    bool FTextOutOfRow = false;

    // The auto-increment column of a table with a primary key, which needs a key that leads with it.
    QString FAutoIncrementColumn;
};

// Reads a table of the connected MySQL server; writes Access (stMSAccess) or MySQL.
class TMySQLScripter : public TBasicScripter {
public:
    TMySQLScripter() { Target = stMySQL; }

    TZMySqlQuery* Query = nullptr;

    void ReadTableDefinition() override;

protected:
    void ReadIndexes(TOwnedIndexes& Read) override;
    void AddColumnLines(TScriptClauses& Clauses) override;
};
