// The SQL templates of the object browser's menus as texts made from the names in the lists:
// statements on a table, on its selected columns, and two scripts for stored procedures. They
// touch no database; the main window writes them into the editor.
//
// Line breaks inside a template are CR alone (or CR TAB); the editor turns them into its own.
#pragma once

#include "core/catalog/ColumnDescriptions.h"
#include "core/session/ServerKind.h"

#include <QChar>
#include <QString>

#include <vector>

// How names and empty values are written.
struct TTemplateQuoting {
    TServerKind Kind = skUnknown;
    // The source's quote character for names, for ODBC sources other than SQL Server, Access and
    // MySQL.
    QString OdbcQuote = QStringLiteral("\"");
    // Q, which an empty text value is written with (Q Q).
    QChar Q = QLatin1Char('\'');
};

// One entry of the fields list: a table's column or a procedure's parameter.
struct TTemplateField {
    QString Name;
    const TSimpleFieldDef* Def = nullptr; // the description, where the loader gave one
    bool Selected = false;
};

struct TTemplateFields {
    std::vector<TTemplateField> Items;
    int ItemIndex = -1; // the list's current item, -1 for none
    // The entries are a procedure's parameters: variables, written as they are.
    bool Parameters = false;
};

// A template's text and where the caret goes in it (Line -1: where the editor leaves it). An
// empty text means the command has nothing to write.
struct TSqlTemplate {
    QString Text;
    int CaretLine = -1;
    int CaretColumn = 0;
};

// Q of the setting "Quote Character:": its first character, the single quote when the setting is
// empty or begins with a blank or a control character.
QChar TemplateQuoteChar(const QString& Setting);

// Field types whose values are written as Q Q: string, Boolean, date, time, date-time, BLOB,
// memo, graphic, formatted memo and wide string.
bool IsQuotedFieldType(TFieldType FieldType);

// The table commands; Table empty: nothing.
TSqlTemplate SelectFromTableTemplate(const QString& Table, const TTemplateQuoting& Quoting);
TSqlTemplate SelectFromTableWhereTemplate(const QString& Table, const TTemplateQuoting& Quoting);
TSqlTemplate UpdateTableWhereTemplate(const QString& Table, const TTemplateQuoting& Quoting);
TSqlTemplate OpenTableTemplate(const QString& Table, const TTemplateQuoting& Quoting);
TSqlTemplate CountTableRowsTemplate(const QString& Table, const TTemplateQuoting& Quoting);
// One placeholder line per entry of the fields list, selected or not.
TSqlTemplate InsertIntoTemplate(const QString& Table, const TTemplateFields& Fields, const TTemplateQuoting& Quoting);

// The column commands.
// The selected names joined by ",", for insertion at the caret; empty when none is selected.
QString FieldNamesAtCursor(const TTemplateFields& Fields, const TTemplateQuoting& Quoting);
// The current item's name and ",", for appending to the caret's line; empty without one.
QString FieldForSelectWhere(const TTemplateFields& Fields, const TTemplateQuoting& Quoting);
// The line with the column's name added where it belongs: into the select list of a line that
// holds "select ... from", into the condition of a line that holds "where" (after "and" when one
// stands there), else at the end followed by "," (a select list still being written).
QString LineWithSelectWhereField(const QString& Line, const QString& Name);
// With fewer than two selected: the current item alone; nothing without a table or that item.
TSqlTemplate SelectFieldFromTableTemplate(const QString& Table, const TTemplateFields& Fields,
                                          const TTemplateQuoting& Quoting);
TSqlTemplate UpdateTableSetFieldTemplate(const QString& Table, const TTemplateFields& Fields,
                                         const TTemplateQuoting& Quoting);
// The selected columns, also a single one; nothing without a table or a selected column.
TSqlTemplate InsertIntoColumnsTemplate(const QString& Table, const TTemplateFields& Fields,
                                       const TTemplateQuoting& Quoting);

// The procedure commands. The new procedure's skeleton, the caret behind "create procedure ".
TSqlTemplate CreateProcedureTemplate();
// A call of Procedure with its parameters (the described entries of the fields list) declared,
// set and passed, and its return code; Procedure empty: nothing. With its schema the call names
// both, "[schema].[name]", so the server does not look for it in the caller's schema.
TSqlTemplate ExecuteProcedureTemplate(const QString& Procedure, const TTemplateFields& Parameters,
                                      const TTemplateQuoting& Quoting, const QString& Schema = QString());
