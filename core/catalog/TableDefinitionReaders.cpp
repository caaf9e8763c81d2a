/*
 * Reads one table's columns and indexes into owned descriptions. For MySQL these come from
 * statements run on a shared query; for Access they come from the schema rowsets. It also turns a
 * column description into one CREATE TABLE column line for either dialect. Index rows from both
 * sources pass through one grouper that folds consecutive rows of a key name into one index. The
 * MySQL column read runs a second statement on the same query for the server's defaults, so
 * afterwards the query holds that result.
 */
#include "core/catalog/TableDefinitionReaders.h"

#include "core/catalog/CatalogQuery.h"
#include "core/catalog/ColumnDescriptions.h"
#include "core/sql/Quoting.h"
#include "core/sql/ScriptLiterals.h"
#include "core/util/MySQLServerVersion.h"
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"

#include <QRegularExpression>

namespace {

// One index per run of rows that share a name (compared exactly). Rows without a name before
// the first index are skipped; an index is kept when it has a name and a column.
class TIndexGrouper {
public:
    TIndexGrouper(const QString& table, TOwnedIndexes& out) : FTable(table), FOut(out) {}

    // Rows must arrive grouped by key: a name that reappears after another key starts a second
    // index of the same name. For example, rows (PRIMARY,id), (ix,a), (ix,b) give PRIMARY on id
    // and ix on a and b.
    void Row(const QString& name, const QString& column, bool primary, bool unique)
    {
        // Only the first row of a run sets the kind; each later row adds only its column.
        if (FCurrent && FCurrent->Name == name) {
            FCurrent->Columns << column;
            return;
        }
        // The index in progress is flushed before the new name is looked at, so a blank name also
        // ends the current run.
        Finish();
        // A blank or whitespace name starts no index, so that row's column is dropped.
        if (name.trimmed().isEmpty())
            return;
        FCurrent = std::make_unique<TSimpleIndex>(FTable);
        FCurrent->Name = name;
        FCurrent->SetKind(primary, unique);
        FCurrent->Columns << column;
    }
    void Finish()
    {
        // This moves the finished index into the output, which then owns it. Finish must be called
        // after the last row, or the final index is lost.
        if (FCurrent && !FCurrent->Name.isEmpty() && !FCurrent->Columns.isEmpty())
            FOut.push_back(std::move(FCurrent));
        FCurrent.reset();
    }

private:
    QString FTable;
    TOwnedIndexes& FOut;
    std::unique_ptr<TSimpleIndex> FCurrent;
};

} // namespace

void ReadMySQLColumns(TZMySqlQuery* Query, const QString& TableName, TSimpleFields& Fields)
{
    // An inactive query after the open means there is nothing to read, and Fields is left as it
    // was.
    OpenStatement(Query, QStringLiteral("show columns from ") + QuoteIdentifier(TableName, skMySQL));
    if (!Query->Active())
        return;
    // The columns of "show columns" are taken by position: 0 name, 1 type, 2 null flag, 4 default
    // and 5 extra. Position 3 is not read.
    for (; !Query->Eof(); Query->Next()) {
        auto def = std::make_unique<TSimpleFieldDef>();
        def->Name = FieldText(Query->Fields(0));
        def->TypeName = FieldText(Query->Fields(1));
        def->FieldType = MySQLTypeToFieldType(def->TypeName);
        // Only the text yes, in any case, allows null; anything else, including empty, counts as
        // not null.
        def->AllowNull = FieldText(Query->Fields(2)).compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
        def->DefaultValue = FieldText(Query->Fields(4));
        def->Extra = FieldText(Query->Fields(5)).trimmed();
        Fields.Add(std::move(def));
    }
    // The defaults are read only after the loop, because that statement reuses Query and would end
    // the walk over "show columns".
    const QHash<QString, QString> server = ReadMySQLServerDefaults(Query, QString(), TableName);
    for (int i = 0; i < Fields.Count(); ++i) {
        TSimpleFieldDef& field = *Fields.GetItem(i);
        // Only columns the server listed get ServerDefault. The others keep it unset, and
        // MySQLFieldDefault then falls back to DefaultValue.
        if (const auto found = server.constFind(field.Name); found != server.constEnd())
            field.ServerDefault = *found;
    }
}

QHash<QString, QString> ReadMySQLServerDefaults(TZMySqlQuery* Query, const QString& Database,
                                                const QString& TableName)
{
    QHash<QString, QString> defaults;
    // With no database object, or a server version for which MariaDBQuotesColumnDefaults is false,
    // an empty map is returned and no statement is run.
    if (!Query->Database() || !MariaDBQuotesColumnDefaults(Query->Database()->ServerVersion()))
        return defaults;
    // An empty Database uses database(), the current schema, unquoted; a given name is sent as a
    // string literal, like the table name.
    const QString schema = Database.isEmpty() ? QStringLiteral("database()") : MySQLStringLiteral(Database);
    OpenStatement(Query, QStringLiteral("select COLUMN_NAME, COLUMN_DEFAULT from information_schema.COLUMNS "
                                        "where TABLE_SCHEMA = %1 and TABLE_NAME = %2")
                             .arg(schema, MySQLStringLiteral(TableName)));
    // Active is tested on each step, so an inactive query after the open simply yields an empty
    // map.
    for (; Query->Active() && !Query->Eof(); Query->Next())
        defaults.insert(FieldText(Query->Fields(0)), FieldText(Query->Fields(1)));
    return defaults;
}

std::optional<TDefaultValue> MySQLFieldDefault(const TSimpleFieldDef& Field)
{
    // A known server default takes precedence even when it is empty: empty text or the word null
    // means no default, and DefaultValue is not consulted.
    if (Field.ServerDefault) {
        const QString text = Field.ServerDefault->trimmed();
        if (text.isEmpty() || text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
            return std::nullopt;
        return MySQLSchemaDefault(text);
    }
    // Without a server default, a blank "show columns" default counts as none, so a column whose
    // default is an empty string gets no default here.
    if (Field.DefaultValue.trimmed().isEmpty())
        return std::nullopt;
    return MySQLColumnDefault(Field.TypeName, Field.DefaultValue);
}

void ReadMySQLIndexes(TZMySqlQuery* Query, const QString& TableName, TOwnedIndexes& Indexes)
{
    OpenStatement(Query, QStringLiteral("show index from ") + QuoteIdentifier(TableName, skMySQL));
    if (!Query->Active())
        return;
    // Fields are looked up by name once, before the loop, rather than by position.
    const TField* name = Query->FieldByName(QStringLiteral("Key_name"));
    const TField* column = Query->FieldByName(QStringLiteral("Column_name"));
    const TField* nonUnique = Query->FieldByName(QStringLiteral("Non_unique"));
    TIndexGrouper grouper(TableName, Indexes);
    for (; !Query->Eof(); Query->Next()) {
        const QString key = FieldText(name);
        // Primary means the key name primary in any case; unique means Non_unique equals 0.
        grouper.Row(key, FieldText(column), key.compare(QLatin1String("primary"), Qt::CaseInsensitive) == 0,
                    nonUnique->AsInteger() == 0);
    }
    // This flushes the last index, which no later row would close.
    grouper.Finish();
}

void ReadAccessColumns(TADOConnection* Connection, TADODataSet* SchemaDataSet, const QString& TableName,
                       TSimpleFields& Fields)
{
    if (!Connection->Connected())
        return;
    // The restriction list puts the table name in the third slot; the null slots restrict nothing.
    Connection->OpenSchema(siColumns, {QVariant(), QVariant(), TableName, QVariant()}, SchemaDataSet);
    // A row without a type code is read as of the type of the row before it.
    std::int32_t previousCode = 0;
    for (SchemaDataSet->First(); !SchemaDataSet->Eof(); SchemaDataSet->Next()) {
        auto def = std::make_unique<TSimpleFieldDef>();
        // ReadSchemaColumn returns the type code it used, and that code is passed to the next row;
        // the first row's fallback is 0.
        previousCode = ReadSchemaColumn(*SchemaDataSet, *def, previousCode);
        Fields.Add(std::move(def));
    }
    // Columns are put into OrdinalPosition order once all are read, whatever order the rowset gave
    // them in.
    Fields.Sort();
}

void ReadAccessIndexes(TADOConnection* Connection, TADODataSet* SchemaDataSet, const QString& TableName,
                       TOwnedIndexes& Indexes)
{
    if (!Connection->Connected())
        return;
    Connection->OpenSchema(siIndexes, {QVariant(), QVariant(), QVariant(), QVariant(), TableName}, SchemaDataSet);
    const TField* name = SchemaDataSet->FieldByName(QStringLiteral("INDEX_NAME"));
    const TField* column = SchemaDataSet->FieldByName(QStringLiteral("COLUMN_NAME"));
    const TField* primary = SchemaDataSet->FieldByName(QStringLiteral("PRIMARY_KEY"));
    const TField* unique = SchemaDataSet->FieldByName(QStringLiteral("UNIQUE"));
    TIndexGrouper grouper(TableName, Indexes);
    for (SchemaDataSet->First(); !SchemaDataSet->Eof(); SchemaDataSet->Next())
        grouper.Row(FieldText(name), FieldText(column), !primary->IsNull() && primary->AsBoolean(),
                    !unique->IsNull() && unique->AsBoolean());
    grouper.Finish();
}

QString MySQLColumnLine(const TSimpleFieldDef& Field)
{
    // The type text is written as "show columns" gave it, size included, for example
    // "varchar(40)".
    QString line = QStringLiteral("  ") + QuoteIdentifier(Field.Name, skMySQL) + QLatin1Char(' ') + Field.TypeName;
    if (!Field.AllowNull)
        line += QStringLiteral(" not null");
    // A default is written only when MySQLFieldDefault gives one, with its literal formed for
    // MySQL by DefaultLiteral.
    if (const auto value = MySQLFieldDefault(Field))
        line += QStringLiteral(" DEFAULT ") + DefaultLiteral(*value, skMySQL);
    // MySQL 8 marks expression defaults so in Extra; the word is no part of the column's SQL.
    static const QRegularExpression generated(QStringLiteral("\\bDEFAULT_GENERATED\\b\\s*"),
                                              QRegularExpression::CaseInsensitiveOption);
    // The regex works on a copy, so the field keeps its Extra text. For example,
    // "DEFAULT_GENERATED on update CURRENT_TIMESTAMP" leaves "on update CURRENT_TIMESTAMP".
    const QString extra = QString(Field.Extra).remove(generated).trimmed();
    if (!extra.isEmpty())
        line += QLatin1Char(' ') + extra;
    return line;
}

QString AccessColumnLine(const TSimpleFieldDef& Field)
{
    QString line = QStringLiteral("  ") + QuoteIdentifier(Field.Name, skAccess) + QLatin1Char(' ') + Field.TypeName;
    const QString type = Field.TypeName.toLower();
    // Only binary and text, with case ignored, get a size in parentheses; for example, text of
    // Size 50 gives "text(50)".
    if (type == QLatin1String("binary") || type == QLatin1String("text"))
        line += QStringLiteral("(%1)").arg(Field.Size);
    if (!Field.AllowNull)
        line += QStringLiteral(" not null");
    // Any non-empty default text is written after conversion by AccessColumnDefault; no kind of
    // default is filtered out here.
    if (!Field.DefaultValue.isEmpty())
        line += QStringLiteral(" default ") + DefaultLiteral(AccessColumnDefault(Field.DefaultValue), skAccess);
    return line;
}
