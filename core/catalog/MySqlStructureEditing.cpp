/*
 * Reads a MySQL table's structure through the data module's two queries and builds the statements
 * that change it. Each list or detail opens a SHOW statement and walks its rows, reading fields by
 * name with a position to fall back on. FindColumnRow leaves the query on the wanted row for the
 * reads that follow. BuildAlterColumn reads the column's current key, collation, comment and
 * default before it builds its clause, and it writes what it read back into the field it was
 * given.
 */
#include "core/catalog/MySqlStructureEditing.h"

#include "core/catalog/CatalogLists.h"
#include "core/catalog/CatalogQuery.h"
#include "core/catalog/GridRoutines.h"
#include "core/catalog/TableDefinitionReaders.h"
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/sql/Quoting.h"
#include "core/sql/ScriptLiterals.h"
#include "platform/SysUtils.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/StringGrid.h"

namespace {

// A field read by name, so a server that adds columns to its answer reads the same.
QString Named(const TDataSet* data, const char* name, int fallbackIndex)
{
    // For example, "Key_name" on a SHOW INDEX row is found by name. A dataset without that name
    // gives the field at fallbackIndex, or empty text when the answer has fewer fields.
    if (const TField* f = data->FindField(QLatin1String(name)))
        return FieldText(f);
    return fallbackIndex < data->FieldCount() ? FieldText(data, fallbackIndex) : QString();
}

// Moves the query to the row of the column named like the given one (any case); false at the end.
bool FindColumnRow(TZMySqlQuery* q, const QString& column, int* position = nullptr)
{
    // The position is 1-based and counts from the first row, so it is the column's order as SHOW
    // COLUMNS lists it. On failure the query is left at its end.
    int count = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        ++count;
        if (FieldText(q, 0).compare(column, Qt::CaseInsensitive) == 0) {
            if (position)
                *position = count;
            return true;
        }
    }
    return false;
}

// The default as the detail grid shows it: an empty-string default as '', so that it does not
// read as no default (committing the row would drop it); a NULL default as nothing.
QString ShownDefault(const TDataSet* q, int fallbackIndex)
{
    const TField* def = q->FindField(QStringLiteral("Default"));
    // Only an existing Default field can tell NULL from the empty string. Without it, the text at
    // fallbackIndex is returned as it is.
    QString text = def ? FieldText(def) : Named(q, "Default", fallbackIndex);
    if (def && !def->IsNull() && text.isEmpty())
        text = QStringLiteral("''");
    return text;
}

// The database and table of a path made by MySQLTablePath; false for another form.
bool SplitMySQLTablePath(const QString& path, QString& database, QString& table)
{
    QStringList parts;
    qsizetype i = 0;
    const qsizetype n = path.size();
    // Each pass reads one back-ticked part, where a doubled back-tick stands for one:
    // "`my``db`.`t`" gives "my`db" and "t". Reaching the end before a closing back-tick means the
    // part is unterminated.
    while (i < n && path[i] == QLatin1Char('`')) {
        QString part;
        for (++i; i < n; ++i) {
            if (path[i] != QLatin1Char('`'))
                part += path[i];
            else if (i + 1 < n && path[i + 1] == QLatin1Char('`'))
                part += path[i++];
            else
                break;
        }
        if (i >= n)
            return false;
        parts << part;
        ++i;
        if (i < n && path[i] == QLatin1Char('.'))
            ++i;
        else
            break;
    }
    // The path is rejected by text after the last part, a trailing dot, or any count of parts
    // other than two, as in "`a`.`b`.`c`" or "`a`.".
    if (i != n || parts.size() != 2)
        return false;
    database = parts[0];
    table = parts[1];
    return true;
}

} // namespace

QString MySQLTablePath(const QString& Database, const QString& Table)
{
    return QuoteIdentifier(Database, skMySQL) + QLatin1Char('.') + QuoteIdentifier(Table, skMySQL);
}

void ListMySQLTables(const QString& Database, QStringList& List)
{
    List.clear();
    TZMySqlQuery* q = OveltDM1->MySQLAdminQuery;
    OpenStatement(q, QStringLiteral("show tables from ") + QuoteIdentifier(Database, skMySQL));
    for (q->First(); !q->Eof(); q->Next())
        List << FieldText(q, 0);
}

void ListMySQLColumns(const QString& TablePath, QStringList& List)
{
    List.clear();
    TZMySqlQuery* q = OveltDM1->MySQLAdminQuery;
    OpenStatement(q, QStringLiteral("show columns from ") + TablePath);
    for (q->First(); !q->Eof(); q->Next())
        List << FieldText(q, 0);
}

void ListMySQLIndexes(const QString& TablePath, QStringList& List)
{
    List.clear();
    TZMySqlQuery* q = OveltDM1->MySQLAdminQuery;
    OpenStatement(q, QStringLiteral("show index from ") + TablePath);
    QString previous;
    // SHOW INDEX returns one row per column of each key, so a three-column key gives three
    // consecutive rows with the same Key_name. Only a change of name adds an entry.
    for (q->First(); !q->Eof(); q->Next()) {
        const QString name = Named(q, "Key_name", 2);
        if (name != previous)
            List << name;
        previous = name;
    }
}

void ShowMySQLColumnDetail(const QString& TablePath, const QString& Column, TStringGrid* Grid)
{
    SetupColumnDetailGrid(Grid);
    ClearGridFrom(Grid, 1, 0);
    TZMySqlQuery* q = OveltDM1->MySQLInfoQuery;
    OpenStatement(q, QStringLiteral("show columns from ") + TablePath);
    int position = 0;
    if (!FindColumnRow(q, Column, &position))
        return;
    Grid->SetCells(1, 0, QString::number(position));
    Grid->SetCells(1, 1, Column);
    // For example, "int(11) unsigned" shows as type "int unsigned" and size "11". A type text with
    // "(" but no ")" splits into empty parts and shows size "n/a".
    const QString typeText = Named(q, "Type", 1);
    MySQLColTypeLengthRec type;
    SplitMySQLColType(typeText, type);
    const QString attributes = MySQLTypeAttributes(typeText);
    Grid->SetCells(1, 2, attributes.isEmpty() ? type.TypeName : type.TypeName + QLatin1Char(' ') + attributes);
    const TMySQLColType code = GetMySQLColType(type.TypeName);
    // The row's label follows the type, because the bracketed text of an enum or set is its value
    // list rather than a size.
    Grid->SetCells(0, 3, code == mctSet || code == mctEnum ? QStringLiteral("Values") : QStringLiteral("Size"));
    Grid->SetCells(1, 3, type.Length.isEmpty() ? QStringLiteral("n/a") : type.Length);
    Grid->SetCells(1, 4, Named(q, "Null", 2));
    Grid->SetCells(1, 5, Named(q, "Key", 3));
    Grid->SetCells(1, 6, ShownDefault(q, 4));
    Grid->SetCells(1, 7, Named(q, "Extra", 5));
}

void LoadMySQLIndexInfo(const QString& TablePath, const QString& KeyName, TMySQLIndex& Index)
{
    Index.Columns.clear();
    TZMySqlQuery* q = OveltDM1->MySQLInfoQuery;
    OpenStatement(q, QStringLiteral("show index from ") + TablePath);
    for (q->First(); !q->Eof(); q->Next()) {
        // Each matching row is one column of the key, in the server's order. Unique is set again
        // on every such row from Non_unique, where "0" means unique.
        if (Named(q, "Key_name", 2).compare(KeyName, Qt::CaseInsensitive) != 0)
            continue;
        Index.Unique = Named(q, "Non_unique", 1).trimmed() != QLatin1String("1");
        Index.Columns << Named(q, "Column_name", 4);
    }
    Index.IsPrimary = KeyName.toLower() == QLatin1String("primary");
}

bool ExecMySQLStatement(const QString& Statement, QString* Error)
{
    // Only the two exception kinds caught below turn into false; any other exception leaves the
    // function. Error is left untouched on success.
    try {
        ExecStatement(OveltDM1->MySQLInfoQuery, Statement);
        return true;
    } catch (const Exception& e) {
        if (Error)
            *Error = e.Message();
    } catch (const std::exception& e) {
        if (Error)
            *Error = QString::fromUtf8(e.what());
    }
    return false;
}

void DropMySQLTable(const QString& TablePath)
{
    ExecStatement(OveltDM1->MySQLInfoQuery, QStringLiteral("drop table %1").arg(TablePath));
}

void DeleteAllRows(const QString& TablePath)
{
    ExecStatement(OveltDM1->MySQLInfoQuery, QStringLiteral("delete from %1").arg(TablePath));
}

void DropMySQLColumn(const QString& Column, const QString& TablePath)
{
    ExecStatement(OveltDM1->MySQLInfoQuery,
                  QStringLiteral("alter table %1 drop %2").arg(TablePath, QuoteIdentifier(Column, skMySQL)));
}

void BuildAlterColumn(const QString& TablePath, const QString& Column, TMysqlField& Field, QString& Statement)
{
    TZMySqlQuery* q = OveltDM1->MySQLInfoQuery;
    // SHOW FULL COLUMNS adds Collation, Privileges and Comment to the plain answer, so its
    // fallback positions (Key 4, Default 5) differ from ShowMySQLColumnDetail's.
    OpenStatement(q, QStringLiteral("show full columns from ") + TablePath);
    QString currentKey;
    bool defaultKept = false;
    if (FindColumnRow(q, Column)) {
        currentKey = Named(q, "Key", 4);
        Field.Collation = Named(q, "Collation", 2);
        Field.Comment = Named(q, "Comment", 8);
        // The default is compared with the text the detail grid showed, so an unchanged
        // empty-string default ('') counts as kept. A column that is not found gives no key,
        // leaves the field's collation and comment as they were, and builds from the field's own
        // default.
        defaultKept = Field.Default == ShownDefault(q, 5);
    }
    // A default the user left as it was is written as the server has it: "show columns" cannot
    // tell the text "now()" from the expression. The server takes it behind the other attributes.
    std::optional<QString> serverDefault;
    QString database, table;
    if (defaultKept && SplitMySQLTablePath(TablePath, database, table)) {
        const QHash<QString, QString> server = ReadMySQLServerDefaults(q, database, table);
        if (const auto found = server.constFind(Column); found != server.constEnd())
            serverDefault = found->trimmed();
    }
    // A column already in the primary key that stays there gets a blank key, so the clause does
    // not declare PRIMARY KEY again, which MySQL rejects as a second primary key. Field keeps this
    // blank key, and the read collation and comment, after the call.
    if (currentKey.toLower() == QLatin1String("pri") && Field.Key.compare(currentKey, Qt::CaseInsensitive) == 0)
        Field.Key = QStringLiteral(" ");
    QString clause;
    if (serverDefault) {
        TMysqlField withoutDefault = Field;
        withoutDefault.Default.clear();
        clause = MySQLColumnClause(withoutDefault);
        // An empty server default adds no Default clause.
        if (!serverDefault->isEmpty())
            clause += QStringLiteral(" Default ") + DefaultLiteral(MySQLSchemaDefault(*serverDefault), skMySQL);
    } else {
        clause = MySQLColumnClause(Field);
    }
    // For example, column "id" of `db`.`t` gives "alter table `db`.`t` change `id` " followed by
    // the clause, which begins with the field's possibly new quoted name.
    Statement = QStringLiteral("alter table %1 change %2 %3").arg(TablePath, QuoteIdentifier(Column, skMySQL), clause);
}

void BuildAddColumn(const QString& TablePath, const TMysqlField& Field, QString& Statement)
{
    Statement = QStringLiteral("alter table %1 ADD %2").arg(TablePath, MySQLColumnClause(Field));
}

QString BuildCreateTable(const QString& TablePath, QList<TMysqlField> Fields)
{
    QStringList definitions, keys;
    // Fields is taken by value because GetDefinition empties each Key. The key test must come
    // first, or no column would reach the primary key list.
    for (TMysqlField& field : Fields) {
        if (field.Key.toLower().contains(QLatin1String("pri")))
            keys << QuoteIdentifier(field.Name, skMySQL);
        QString definition;
        field.GetDefinition(definition);
        definitions << definition;
    }
    // For example, fields id (key "PRI") and name give "create table `db`.`t` (id's
    // definition,name's definition,primary key (`id`))", with the key columns in field order.
    if (!keys.isEmpty())
        definitions << QStringLiteral("primary key (") + keys.join(QLatin1Char(',')) + QLatin1Char(')');
    return QStringLiteral("create table ") + TablePath + QStringLiteral(" (") + definitions.join(QLatin1Char(',')) +
           QLatin1Char(')');
}
