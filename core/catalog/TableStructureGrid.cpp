/*
 * Fills a string grid with the structure of one table opened through an ADO table component, with
 * a header row and then one row per field. The field list comes from the opened table. The key
 * mark and the required flag come from two schema queries on the table's own connection, one for
 * indexes and one for columns, each run once before any row is written. A failing columns query
 * only drops the catalogue's NOT NULL evidence. Any other failure reaches the outer handler, which
 * shows the error and a notice instead of raising it.
 */
#include "core/catalog/TableStructureGrid.h"

#include "core/catalog/ColumnDescriptions.h"
#include "platform/data/ADODB.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/UiScale.h"

namespace {

// The fields of the table's key: its primary key when the provider marks one, else its first
// index; one empty name without indexes.
QStringList KeyFields(TADOConnection* connection, const QString& tableName)
{
    TADODataSet indexes;
    // In the OLE DB indexes schema the table name is the fifth restriction, after catalogue,
    // schema, index name and type. The rows come back one per column of each index.
    connection->OpenSchema(siIndexes, {QVariant(), QVariant(), QVariant(), QVariant(), tableName}, &indexes);
    QString first, primary;
    QStringList firstFields, primaryFields;
    for (indexes.First(); !indexes.Eof(); indexes.Next()) {
        const QString name = indexes.FieldByName(QStringLiteral("INDEX_NAME"))->AsString();
        const QString column = indexes.FieldByName(QStringLiteral("COLUMN_NAME"))->AsString();
        // The first index is whichever name the provider returns first, and every later row with
        // that name adds its column.
        if (first.isEmpty())
            first = name;
        if (name == first)
            firstFields << column;
        // Only the first primary-key index seen counts. Rows of another index also flagged primary
        // add nothing because their name differs: rows PK(id), ix(name), PK(id2) give {id, id2}.
        if (indexes.FieldByName(QStringLiteral("PRIMARY_KEY"))->AsBoolean() && (primary.isEmpty() || name == primary)) {
            primary = name;
            primaryFields << column;
        }
    }
    if (!primaryFields.isEmpty())
        return primaryFields;
    if (!firstFields.isEmpty())
        return firstFields;
    // Without any index the result is a list holding one empty string, not an empty list.
    return {QString()};
}

// The columns the catalogue calls NOT NULL: not every driver says so of a result's columns.
QStringList NotNullColumns(TADOConnection* connection, const QString& tableName)
{
    TADODataSet columns;
    try {
        connection->OpenSchema(siColumns, {QVariant(), QVariant(), tableName, QVariant()}, &columns);
    } catch (const EDatabaseError&) {
        return {}; // the fields' own flags then decide alone
    }
    QStringList names;
    for (columns.First(); !columns.Eof(); columns.Next()) {
        const TField* nullable = columns.FieldByName(QStringLiteral("IS_NULLABLE"));
        // A null IS_NULLABLE says nothing, so only an explicit false marks a column as NOT NULL.
        if (!nullable->IsNull() && !nullable->AsBoolean())
            names << columns.FieldByName(QStringLiteral("COLUMN_NAME"))->AsString();
    }
    return names;
}

} // namespace

void DisplayTableStructure(TADOTable* Table, const QString& TableName, TStringGrid* Grid)
{
    try {
        Table->Close();
        Table->SetTableName(TableName);
        Table->Open();
        Grid->SetRowCount(Table->FieldCount() + 1);
        Grid->SetColCount(6);
        Grid->SetColWidths(0, Scaled(20));
        Grid->SetColWidths(1, Scaled(128));
        Grid->SetColWidths(2, Scaled(64));
        const char* headers[] = {"#", "Field Name", "Field Type", "Size", "Key", "Required"};
        for (int c = 0; c < 6; ++c)
            Grid->SetCells(c, 0, QString::fromLatin1(headers[c]));
        // Both schema reads run once here rather than once per field. Field names are then matched
        // against them without regard to case.
        const QStringList keys = KeyFields(Table->Connection(), TableName);
        const QStringList notNull = NotNullColumns(Table->Connection(), TableName);
        for (int i = 0; i < Table->FieldCount(); ++i) {
            const TField* field = Table->Fields(i);
            const int row = i + 1;
            Grid->SetCells(0, row, QString::number(row));
            Grid->SetCells(1, row, field->FieldName());
            Grid->SetCells(2, row, FieldTypeDisplayName(field->DataType()));
            Grid->SetCells(3, row, QString::number(field->Size()));
            Grid->SetCells(4, row,
                           keys.contains(field->FieldName(), Qt::CaseInsensitive) ? QStringLiteral("*") : QString());
            // Either source alone makes a field required: its own Required flag, or the
            // catalogue's NOT NULL list.
            const bool required = field->Required() || notNull.contains(field->FieldName(), Qt::CaseInsensitive);
            Grid->SetCells(5, row, required ? QStringLiteral("True") : QStringLiteral("False"));
        }
    } catch (const Exception& e) {
        Dialogs().MessageDlg(e.Message(), mtError, mbOK);
        Dialogs().ShowMessage(QStringLiteral("Table structure properties could not be displayed."));
    }
}
