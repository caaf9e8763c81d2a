#include "core/catalog/TableScripters.h"

#include "core/catalog/ScriptClauses.h"
#include "core/sql/Quoting.h"
#include "core/sql/ScriptLiterals.h"

#include <utility>

void TBasicScripter::BuildScript(const QString& ATableName)
{
    Script.clear();
    TableName = ATableName;
    const QString table = QuoteIdentifier(TableName, ScriptTargetKind(Target));
    if (Options & soPreLines)
        Script << PreLines;
    // MySQL's form runs on a database without the table too; Access has only the plain one.
    if (Options & soDropTable)
        Script << (Target == stMySQL ? QStringLiteral("DROP TABLE IF EXISTS %1;") : QStringLiteral("DROP TABLE %1;"))
                      .arg(table)
               << QString();
    Script << QStringLiteral("create table ") + table + QStringLiteral(" ( ");
    ReadTableDefinition();
    TOwnedIndexes read;
    ReadIndexes(read);
    TakeIndexes(std::move(read));
    TScriptClauses clauses;
    if (Target == stMySQL || Target == stMSAccess) {
        AddColumnLines(clauses);
        AddIndexLines(clauses);
    }
    clauses.AppendTo(Script);
    Script << QStringLiteral(");");
    if (!PrimaryKeyLine.isEmpty())
        Script << QString() << PrimaryKeyLine + QLatin1Char(';');
}

void TBasicScripter::TakeIndexes(TOwnedIndexes Read)
{
    Indexes.Clear();
    PrimaryKeyLine.clear();
    FIndexes = std::move(Read);
    for (const auto& index : FIndexes) {
        Indexes.Add(index.get());
        if (index->Kind == ikPrimaryKey)
            HasPrimaryKey = true;
    }
}

TSimpleIndex* TBasicScripter::PrimaryKeyIndex() const
{
    for (int i = 0; i < Indexes.Count(); ++i)
        if (Indexes.Items(i)->Kind == ikPrimaryKey)
            return Indexes.Items(i);
    return nullptr;
}

void TBasicScripter::AddIndexLines(TScriptClauses& Clauses)
{
    for (int i = 0; i < Indexes.Count(); ++i) {
        TSimpleIndex& index = *Indexes.Items(i);
        QString line;
        IndexDefinitionText(index, Target, line);
        if (line.isEmpty())
            continue;
        if (Target == stMSAccess && index.Kind == ikPrimaryKey)
            PrimaryKeyLine = line;
        else if (Target == stMSAccess && index.Kind == ikIndex)
            Clauses.AddNote(line);
        else
            Clauses.AddClause(line);
    }
}

// ---------------------------------------------------------------------------------------------

void TMSAccessScripter::ReadTableDefinition()
{
    Fields.Clear();
    ReadAccessColumns(Connection, SchemaDataSet, TableName, Fields);
}

void TMSAccessScripter::ReadIndexes(TOwnedIndexes& Read)
{
    ReadAccessIndexes(Connection, SchemaDataSet, TableName, Read);
}

void TMSAccessScripter::AddColumnLines(TScriptClauses& Clauses)
{
    for (int i = 0; i < Fields.Count(); ++i) {
        TSimpleFieldDef& field = *Fields.GetItem(i);
        Clauses.AddClause(Target == stMySQL ? MySQLLineOf(field) : AccessColumnLine(field));
    }
}

QString TMSAccessScripter::MySQLLineOf(TSimpleFieldDef& Field)
{
    QString type = FieldTypeToMySQLType(Field.FieldType, Field.Size);
    if (type.toLower() == QLatin1String("varchar")) {
        type = QStringLiteral("%1(%2)").arg(type).arg(Field.Size);
    } else if (type.toLower() == QLatin1String("char")) {
        if (Field.Size > 255 || Field.Size < 1) {
            type = QStringLiteral("text");
        } else {
            Field.TypeName = type;
            type = QStringLiteral("%1(%2)").arg(type).arg(Field.Size);
        }
    }
    QString line = QStringLiteral("  ") + QuoteIdentifier(Field.Name, skMySQL) + QLatin1Char(' ') + type;
    TSimpleIndex* primary = PrimaryKeyIndex();
    const bool inPrimary = primary && primary->Columns.contains(Field.Name.trimmed(), Qt::CaseInsensitive);
    if (Field.TypeName.toLower() != QLatin1String("counter")) {
        // Access marks required columns in the column itself; a key column is never null.
        if (inPrimary || !Field.AllowNull)
            line += QStringLiteral(" not null");
    } else if (HasPrimaryKey) {
        // MySQL wants an auto-increment column in a key.
        if (primary && !inPrimary)
            primary->Columns << Field.Name;
        line += AutoIncrementDone ? QStringLiteral(" not null") : QStringLiteral(" not null auto_increment");
        AutoIncrementDone = true;
    } else {
        line +=
            AutoIncrementDone ? QStringLiteral(" not null") : QStringLiteral(" not null primary key auto_increment");
        AutoIncrementDone = true;
    }
    // An Access expression (GenGUID(), Now()) means nothing to MySQL: only literals are carried over.
    const TDefaultValue value = AccessColumnDefault(Field.DefaultValue);
    if (IsNonBlobType(Field.TypeName) && !Field.DefaultValue.isEmpty() && value.Kind != TDefaultKind::Expression)
        line += QStringLiteral(" default ") + DefaultLiteral(value, skMySQL);
    return line;
}

// ---------------------------------------------------------------------------------------------

void TMySQLScripter::ReadTableDefinition()
{
    Fields.Clear();
    ReadMySQLColumns(Query, TableName, Fields);
}

void TMySQLScripter::ReadIndexes(TOwnedIndexes& Read)
{
    ReadMySQLIndexes(Query, TableName, Read);
}

void TMySQLScripter::AddColumnLines(TScriptClauses& Clauses)
{
    for (int i = 0; i < Fields.Count(); ++i) {
        const TSimpleFieldDef& field = *Fields.GetItem(i);
        if (Target == stMySQL) {
            Clauses.AddClause(MySQLColumnLine(field));
            continue;
        }
        QString line = QStringLiteral("  ") + QuoteIdentifier(field.Name, skAccess) + QLatin1Char(' ') +
                       MySQLTypeToAccessType(field.TypeName, field.Extra);
        if (!field.AllowNull)
            line += QStringLiteral(" not null");
        if (!field.DefaultValue.isEmpty())
            line += QStringLiteral(" default ") +
                    DefaultLiteral(MySQLColumnDefault(field.TypeName, field.DefaultValue), skAccess);
        Clauses.AddClause(line);
    }
}
