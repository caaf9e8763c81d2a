#include "core/catalog/TableScripters.h"

#include "core/catalog/ScriptClauses.h"
#include "core/sql/Quoting.h"
#include "core/sql/ScriptLiterals.h"

#include <QRegularExpression>

#include <utility>

namespace {

// InnoDB keeps a row in half a 16 KB page (8126 bytes, its own fields included): a table whose
// columns may take more is refused ("Row size too large").
constexpr int KInnoDBRowBytes = 8000;

// The most bytes a column of the MySQL type takes inside the row, its text in utf8mb4: a text or
// blob, and a varchar of more than 255 bytes, may move out and leave a pointer behind.
int InRowBytes(const QString& Type)
{
    static const QRegularExpression sized(QStringLiteral("^(var)?char\\((\\d+)\\)( binary)?$"));
    const QString type = Type.toLower();
    const QRegularExpressionMatch m = sized.match(type);
    if (m.hasMatch()) {
        const int length = m.captured(2).toInt();
        if (!m.captured(3).isEmpty())
            return length;
        return length * 4 > 255 ? 40 : length * 4 + 2;
    }
    if (type == QLatin1String("text") || type == QLatin1String("blob"))
        return 40;
    if (type.startsWith(QLatin1String("tinyint")))
        return 1;
    if (type.startsWith(QLatin1String("smallint")))
        return 2;
    if (type == QLatin1String("date"))
        return 3;
    if (type == QLatin1String("integer") || type == QLatin1String("float"))
        return 4;
    return 8;
}

} // namespace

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
    FAutoIncrementColumn.clear();
    FTextOutOfRow = false;
    if (Target == stMySQL) {
        // A table of many Text columns would be refused as varchar; its Text columns outside the
        // keys become text, which keeps every value without the length's row bytes.
        int bytes = 0;
        for (int i = 0; i < Fields.Count(); ++i)
            bytes += InRowBytes(MySQLTypeOf(*Fields.GetItem(i)));
        FTextOutOfRow = bytes > KInnoDBRowBytes;
    }
    for (int i = 0; i < Fields.Count(); ++i) {
        TSimpleFieldDef& field = *Fields.GetItem(i);
        Clauses.AddClause(Target == stMySQL ? MySQLLineOf(field) : AccessColumnLine(field));
    }
    // MariaDB wants the auto-increment column first in some key (error 1075); an auto-number
    // column that leads none of the table's own gets a plain key of its own, named by the server.
    if (Target != stMySQL || FAutoIncrementColumn.isEmpty())
        return;
    for (int i = 0; i < Indexes.Count(); ++i) {
        const TSimpleIndex& index = *Indexes.Items(i);
        if (index.Kind != ikNone && !index.Columns.isEmpty() &&
            index.Columns.first().trimmed().compare(FAutoIncrementColumn.trimmed(), Qt::CaseInsensitive) == 0)
            return;
    }
    Clauses.AddClause(QStringLiteral("  key (%1)").arg(QuoteIdentifier(FAutoIncrementColumn, skMySQL)));
}

QString TMSAccessScripter::MySQLTypeOf(TSimpleFieldDef& Field)
{
    QString type = FieldTypeToMySQLType(Field.FieldType, Field.Size);
    if (type.toLower() == QLatin1String("varchar")) {
        type = QStringLiteral("%1(%2)").arg(type).arg(Field.Size);
    } else if (type.toLower() == QLatin1String("char")) {
        if (Field.Size > 255 || Field.Size < 1) {
            type = QStringLiteral("text");
        } else {
            // Access Text holds what was typed, without padding: varchar keeps it so, and a table
            // of many Text columns stays within MariaDB's row size, where char would not.
            Field.TypeName = QStringLiteral("varchar");
            type = QStringLiteral("varchar(%1)").arg(Field.Size);
        }
    }
    return type;
}

bool TMSAccessScripter::InWrittenKey(const QString& Column) const
{
    for (int i = 0; i < Indexes.Count(); ++i) {
        const TSimpleIndex& index = *Indexes.Items(i);
        if (index.Kind != ikNone && index.Columns.contains(Column.trimmed(), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString TMSAccessScripter::MySQLLineOf(TSimpleFieldDef& Field)
{
    QString type = MySQLTypeOf(Field);
    // Text, variable-length and holding any Access value of its column, moves out of the row.
    if (FTextOutOfRow && type.startsWith(QLatin1String("varchar(")) && !InWrittenKey(Field.Name))
        type = QStringLiteral("text");
    QString line = QStringLiteral("  ") + QuoteIdentifier(Field.Name, skMySQL) + QLatin1Char(' ') + type;
    TSimpleIndex* primary = PrimaryKeyIndex();
    const bool inPrimary = primary && primary->Columns.contains(Field.Name.trimmed(), Qt::CaseInsensitive);
    if (Field.TypeName.toLower() != QLatin1String("counter")) {
        // Access marks required columns in the column itself; a key column is never null.
        if (inPrimary || !Field.AllowNull)
            line += QStringLiteral(" not null");
    } else if (HasPrimaryKey) {
        // The key it needs is added behind the columns, unless one of the table's keys leads with it.
        if (!AutoIncrementDone)
            FAutoIncrementColumn = Field.Name;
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
        if (const auto value = MySQLFieldDefault(field))
            line += QStringLiteral(" default ") + DefaultLiteral(*value, skAccess);
        Clauses.AddClause(line);
    }
}
