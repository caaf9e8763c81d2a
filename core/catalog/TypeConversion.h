// Translating a table definition between the MySQL and MS Access dialects: column types between
// field types, MySQL type texts and Access type names, and the index model the table scripters
// fill and render.
#pragma once

#include "core/session/ServerKind.h"
#include "platform/data/FieldTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// The dialect a table script is written in.
enum TScriptTarget : std::uint8_t { stMySQL = 0, stMSAccess = 1 };

// The connection kind whose quoting and literals a target's scripts use.
TServerKind ScriptTargetKind(TScriptTarget Target);

// False for "blob", "text" and "memo" (any case), true for every other name.
bool IsNonBlobType(const QString& TypeName);
// The MySQL type for a field type; "varchar" and "char" come without a length, which the caller adds.
QString FieldTypeToMySQLType(TFieldType FieldType, int Size);
// The field type of a MySQL type text as "show columns" gives it; ftUnknown for unlisted names.
TFieldType MySQLTypeToFieldType(const QString& TypeText);
// The MS Access type for a MySQL type text; Extra is the column's "Extra" text (auto_increment).
QString MySQLTypeToAccessType(const QString& TypeText, const QString& Extra);

enum TSimpleIndexKind : std::uint8_t { ikPrimaryKey = 0, ikUniqueKey = 1, ikNone = 2, ikIndex = 3 };

// One index of a table, as the scripters read it from the catalogue.
class TSimpleIndex {
public:
    explicit TSimpleIndex(const QString& TableName) : TableName(TableName) {}

    // Primary wins over unique; neither gives a plain index, whose KindText stays as it was.
    void SetKind(bool IsPrimary, bool IsUnique);

    QString Name;
    TSimpleIndexKind Kind = ikNone;
    QString KindText;
    QStringList Columns;
    QString TableName;
};

// The indexes of one table in catalogue order. It does not own them: the scripter that filled it does.
class TSimpleIndexList {
public:
    void Add(TSimpleIndex* Index) { FItems.append(Index); }
    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    // From 0; null outside the list.
    TSimpleIndex* Items(int Position) const { return FItems.value(Position, nullptr); }

private:
    QList<TSimpleIndex*> FItems;
};

// Writes the script line of one index into Line for the target; other targets and an index of
// undecided kind leave Line as it was. For MS Access an index named "primary" (any case) is
// renamed "idx_" + name in the index itself, as Access keeps no index of that name, and a
// primary key becomes a statement of its own ("create index ... with primary").
void IndexDefinitionText(TSimpleIndex& Index, TScriptTarget Target, QString& Line);
