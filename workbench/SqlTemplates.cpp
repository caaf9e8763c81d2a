/*
 * Builds the SQL text that the table, column and procedure commands put into an editor. Each
 * template function takes a table or procedure name, the field list with its selection and current
 * item, and the quoting settings. It returns a TSqlTemplate whose text is empty when there is no
 * name or, for column commands, no field to use; two templates also set a caret position. Lines
 * are separated by a lone carriage return, and names go through QuoteObjectName unless the field
 * list holds parameters. LineWithSelectWhereField instead edits one existing line.
 */
#include "workbench/SqlTemplates.h"

#include "core/sql/Quoting.h"
#include "platform/data/Identifiers.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Templates break lines with a lone CR; CRTab also indents the next line by one tab.
const QString CR = QStringLiteral("\r");
const QString CRTab = QStringLiteral("\r\t");

QString QuotedTable(const QString& table, const TTemplateQuoting& quoting)
{
    return QuoteObjectName(table, quoting.Kind, quoting.OdbcQuote);
}

// A column as the statement names it; a parameter is a variable and goes as it is.
QString QuotedName(const TTemplateField& field, const TTemplateFields& fields, const TTemplateQuoting& quoting)
{
    return fields.Parameters ? field.Name : QuoteObjectName(field.Name, quoting.Kind, quoting.OdbcQuote);
}

QString EmptyValue(const TTemplateQuoting& quoting)
{
    // Two quote characters, such as '' when the quote is ': the empty literal placed for a quoted
    // type.
    return QString(2, quoting.Q);
}

// The placeholder comment naming a column: a name cannot end the comment early.
QString Comment(const TSimpleFieldDef& def, const char* lead)
{
    return QString::fromLatin1(lead) + QStringLiteral("/* ") + CommentSafe(def.Name) + QStringLiteral(" */");
}

std::vector<const TTemplateField*> SelectedFields(const TTemplateFields& fields)
{
    // The pointers point into fields.Items and stay valid only while that list lives unchanged.
    std::vector<const TTemplateField*> selected;
    for (const TTemplateField& f : fields.Items)
        if (f.Selected)
            selected.push_back(&f);
    return selected;
}

const TTemplateField* CurrentField(const TTemplateFields& fields)
{
    // An ItemIndex outside the list, such as -1 for no current item, gives nullptr.
    const int i = fields.ItemIndex;
    return i >= 0 && i < static_cast<int>(fields.Items.size()) ? &fields.Items[static_cast<std::size_t>(i)] : nullptr;
}

TSqlTemplate OnTable(const char* format, const QString& table, const TTemplateQuoting& quoting)
{
    if (table.isEmpty())
        return {};
    return {QString::fromLatin1(format).arg(QuotedTable(table, quoting))};
}

// A bare decimal is decimal(18,0), so the parameter's own precision and scale go with it. The
// catalogue gives a length in bytes, -1 for max: nchar and nvarchar take two bytes a character.
QString DeclaredType(const TSimpleFieldDef& p)
{
    // The type name is compared in lower case but written as given. nvarchar with Size 40 gives
    // nvarchar(20), varchar with 40 gives varchar(40), and Size -1 gives the name with (max).
    // decimal with precision "10" and scale "2" gives decimal(10,2).
    const QString type = p.TypeName.toLower();
    if (p.FieldType == ftString || p.FieldType == ftWideString) {
        if (p.Size == -1)
            return p.TypeName + QStringLiteral("(max)");
        const bool national = type == QLatin1String("nchar") || type == QLatin1String("nvarchar");
        return p.TypeName + QStringLiteral("(%1)").arg(national ? p.Size / 2 : p.Size);
    }
    if ((type == QLatin1String("decimal") || type == QLatin1String("numeric")) && !p.NumericPrecision.isEmpty())
        return p.TypeName + QStringLiteral("(%1,%2)").arg(p.NumericPrecision).arg(p.NumericScale);
    return p.TypeName;
}

} // namespace

QChar TemplateQuoteChar(const QString& Setting)
{
    // An empty setting, or one starting with a blank or control character, falls back to a single
    // quote. Otherwise the first character is used, so a setting beginning with a double quote
    // gives a double quote.
    if (Setting.isEmpty())
        return QLatin1Char('\'');
    const QChar first = Setting.at(0);
    const bool blankOrControl = first.unicode() <= u' ' || first.category() == QChar::Other_Control || first.isSpace();
    return blankOrControl ? QLatin1Char('\'') : first;
}

bool IsQuotedFieldType(TFieldType FieldType)
{
    // The types whose values are written as quoted literals, so their placeholders get EmptyValue.
    switch (FieldType) {
    case ftString:
    case ftBoolean:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftWideString: return true;
    default: return false;
    }
}

// ---- table commands

TSqlTemplate SelectFromTableTemplate(const QString& Table, const TTemplateQuoting& Quoting)
{
    return OnTable("select * from %1", Table, Quoting);
}

TSqlTemplate SelectFromTableWhereTemplate(const QString& Table, const TTemplateQuoting& Quoting)
{
    TSqlTemplate t = OnTable("select * from %1 where ", Table, Quoting);
    // The caret's column is fixed, whatever the name's length.
    if (!t.Text.isEmpty()) {
        t.CaretLine = 0;
        t.CaretColumn = 29;
    }
    return t;
}

TSqlTemplate UpdateTableWhereTemplate(const QString& Table, const TTemplateQuoting& Quoting)
{
    return OnTable("update %1 set FIELD = VALUE where FIELD = VALUE", Table, Quoting);
}

TSqlTemplate OpenTableTemplate(const QString& Table, const TTemplateQuoting& Quoting)
{
    // "live" asks the runner for an editable result; it takes the word out before the server sees it.
    return OnTable("select live * from %1", Table, Quoting);
}

TSqlTemplate CountTableRowsTemplate(const QString& Table, const TTemplateQuoting& Quoting)
{
    return OnTable("select count(*) from %1", Table, Quoting);
}

TSqlTemplate InsertIntoTemplate(const QString& Table, const TTemplateFields& Fields, const TTemplateQuoting& Quoting)
{
    if (Table.isEmpty())
        return {};
    // The last placeholder's comma becomes a blank; a comma inside a column's comment is no
    // placeholder's, so the position is kept rather than searched for.
    QString values = QStringLiteral("\t");
    qsizetype lastComma = -1;
    for (const TTemplateField& f : Fields.Items) {
        if (!f.Def) {
            lastComma = values.size();
            values += QStringLiteral(", ") + CRTab;
            continue;
        }
        const bool quoted = IsQuotedFieldType(f.Def->FieldType);
        // Two blanks stand where a quoted type has its two quote characters, so the commas line
        // up.
        values += quoted ? EmptyValue(Quoting) : QStringLiteral("  ");
        lastComma = values.size();
        values += Comment(*f.Def, ",  ") + CRTab;
    }
    if (lastComma >= 0)
        values[lastComma] = QLatin1Char(' ');
    return {QStringLiteral("insert into ") + QuotedTable(Table, Quoting) + QStringLiteral(" VALUES ") + CR +
            QStringLiteral("(") + CR + QStringLiteral("  ") + values + CR + QStringLiteral(")")};
}

// ---- column commands

QString FieldNamesAtCursor(const TTemplateFields& Fields, const TTemplateQuoting& Quoting)
{
    // The selected names are joined by a bare comma; with nothing selected the result is empty.
    QStringList names;
    for (const TTemplateField* f : SelectedFields(Fields))
        names.append(QuotedName(*f, Fields, Quoting));
    return names.join(QLatin1Char(','));
}

QString FieldForSelectWhere(const TTemplateFields& Fields, const TTemplateQuoting& Quoting)
{
    const TTemplateField* f = CurrentField(Fields);
    // The current field's name with a trailing comma, ready for another name. No current field
    // gives an empty string.
    return f ? QuotedName(*f, Fields, Quoting) + QLatin1Char(',') : QString();
}

QString LineWithSelectWhereField(const QString& Line, const QString& Name)
{
    // The lazy middle group stops at the first word from, so the name joins the select list and
    // not the text after a later from.
    static const QRegularExpression selectFrom(QStringLiteral("^(\\s*select\\b)(.*?)(\\s+from\\b.*)$"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression select(QStringLiteral("^\\s*select\\b(.*)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression where(QStringLiteral("\\bwhere\\b(.*)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The list of the line, and what the name joins it with.
    auto joinList = [&Name](const QString& list) {
        // A list that ends in a comma gets only a blank: "a," with the name b gives "a, b".
        return list.isEmpty()
                   ? Name
                   : list + (list.endsWith(QLatin1Char(',')) ? QStringLiteral(" ") : QStringLiteral(", ")) + Name;
    };
    // Case one, select and from on one line: "select a from t" with b gives "select a, b from t".
    // The part from from onward stays as it was.
    if (const QRegularExpressionMatch m = selectFrom.match(Line); m.hasMatch())
        return m.captured(1) + QLatin1Char(' ') + joinList(m.captured(2).trimmed()) + m.captured(3);
    // Trailing blanks are cut so that the endsWith checks below see the last real character.
    QString line = Line;
    while (!line.isEmpty() && line.back().isSpace())
        line.chop(1);
    // Select without from: "select a" gives "select a, b,", and a bare "select" gives "select b,",
    // leaving a comma for the next name.
    if (const QRegularExpressionMatch m = select.match(line); m.hasMatch())
        return line.left(m.capturedStart(1)) + QLatin1Char(' ') + joinList(m.captured(1).trimmed()) + QLatin1Char(',');
    // A where line without select: "where" gives "where b", and "where x = 1" gives "where x = 1
    // and b".
    if (const QRegularExpressionMatch m = where.match(line); m.hasMatch())
        return line + (m.captured(1).trimmed().isEmpty() ? QStringLiteral(" ") : QStringLiteral(" and ")) + Name;
    // Any other line gets the name and a comma: an empty line gives "b,", "(" gives "(b,", and
    // "a," gives "a, b,".
    const bool joined = line.isEmpty() || line.endsWith(QLatin1Char('('));
    return line + (joined ? QString() : QStringLiteral(" ")) + Name + QLatin1Char(',');
}

TSqlTemplate SelectFieldFromTableTemplate(const QString& Table, const TTemplateFields& Fields,
                                          const TTemplateQuoting& Quoting)
{
    if (Table.isEmpty())
        return {};
    const auto selected = SelectedFields(Fields);
    QString list;
    // With fewer than two selected fields, the current field is used even when another single
    // field is selected. Two or more selected fields go one per indented line.
    if (selected.size() < 2) {
        const TTemplateField* f = CurrentField(Fields);
        if (!f)
            return {};
        list = QuotedName(*f, Fields, Quoting);
    } else {
        QStringList names;
        for (const TTemplateField* f : selected)
            names.append(QuotedName(*f, Fields, Quoting));
        list = CRTab + names.join(QStringLiteral(", ") + CRTab);
    }
    return {QStringLiteral("select %1 from %2").arg(list, QuotedTable(Table, Quoting))};
}

TSqlTemplate UpdateTableSetFieldTemplate(const QString& Table, const TTemplateFields& Fields,
                                         const TTemplateQuoting& Quoting)
{
    if (Table.isEmpty())
        return {};
    const auto selected = SelectedFields(Fields);
    if (selected.size() < 2) {
        const TTemplateField* f = CurrentField(Fields);
        if (!f)
            return {};
        return {
            QStringLiteral("update %1 set %2 = ").arg(QuotedTable(Table, Quoting), QuotedName(*f, Fields, Quoting))};
    }
    QStringList assignments;
    for (const TTemplateField* f : selected) {
        // A field without a definition is treated as unquoted and gets nothing after the equals
        // sign.
        const bool quoted = f->Def && IsQuotedFieldType(f->Def->FieldType);
        assignments.append(QuotedName(*f, Fields, Quoting) + QStringLiteral(" = ") +
                           (quoted ? EmptyValue(Quoting) : QString()));
    }
    const QString set = CRTab + assignments.join(QStringLiteral(", ") + CRTab) + CR + QStringLiteral("  where");
    return {QStringLiteral("update %1 set %2").arg(QuotedTable(Table, Quoting), set)};
}

TSqlTemplate InsertIntoColumnsTemplate(const QString& Table, const TTemplateFields& Fields,
                                       const TTemplateQuoting& Quoting)
{
    const auto selected = SelectedFields(Fields);
    // Every selected field sets lastComma, so this non-empty check keeps the index used below
    // valid.
    if (Table.isEmpty() || selected.empty())
        return {};
    QStringList columns;
    QString values = QStringLiteral("\t");
    qsizetype lastComma = -1;
    for (const TTemplateField* f : selected) {
        columns.append(QuotedName(*f, Fields, Quoting));
        if (!f->Def) {
            lastComma = values.size();
            values += QLatin1Char(',');
            continue;
        }
        const bool quoted = IsQuotedFieldType(f->Def->FieldType);
        if (quoted)
            values += EmptyValue(Quoting);
        lastComma = values.size();
        // A quoted field gets two quote characters, a comma and two blanks; an unquoted field gets
        // a comma and four blanks. Either way each comment starts five characters into its value.
        values += Comment(*f->Def, quoted ? ",  " : ",    ") + CRTab + QLatin1Char('\t');
    }
    values[lastComma] = QLatin1Char(' ');
    return {QStringLiteral("insert into ") + QuotedTable(Table, Quoting) + QLatin1Char(' ') + CRTab + QLatin1Char('(') +
            columns.join(QStringLiteral(", ")) + QStringLiteral(") ") + CRTab + QStringLiteral("values (") + CRTab +
            values + CRTab + QLatin1Char(')')};
}

// ---- procedure commands

TSqlTemplate CreateProcedureTemplate()
{
    const QStringList lines{
        QStringLiteral("/*---------------------------------"),
        QStringLiteral("  Stored Procedure Notes/Comments  "),
        QStringLiteral("---------------------------------*/"),
        QStringLiteral("create procedure "),
        QStringLiteral("  --@param1 int,"),
        QStringLiteral("  --@param2 varchar(),"),
        QStringLiteral("as"),
    };
    TSqlTemplate t{lines.join(CR)};
    // Character 125, line breaks counting one each: right behind "create procedure ".
    const QString before = t.Text.left(125);
    t.CaretLine = static_cast<int>(before.count(CR));
    t.CaretColumn = static_cast<int>(before.size() - before.lastIndexOf(CR) - 1);
    return t;
}

TSqlTemplate ExecuteProcedureTemplate(const QString& Procedure, const TTemplateFields& Parameters,
                                      const TTemplateQuoting& Quoting, const QString& Schema)
{
    if (Procedure.isEmpty())
        return {};
    // Parameters without a definition are left out of every line.
    std::vector<const TSimpleFieldDef*> params;
    for (const TTemplateField& f : Parameters.Items)
        if (f.Def)
            params.push_back(f.Def);
    QStringList lines{QStringLiteral("declare @ReturnCode int")};
    for (const TSimpleFieldDef* p : params)
        lines.append(QStringLiteral("declare ") + p->Name + QStringLiteral("_ ") + DeclaredType(*p));
    // The set lines are commented out; quoted types show an empty literal to fill in.
    for (const TSimpleFieldDef* p : params)
        lines.append(
            QStringLiteral("--set ") + p->Name +
            (IsQuotedFieldType(p->FieldType) ? QStringLiteral("_ = ") + EmptyValue(Quoting) : QStringLiteral("_ =")));
    // Schemas are SQL Server's, and so is the bracket quoting of the two parts.
    const QString called =
        Schema.isEmpty() ? QuoteObjectName(Procedure, Quoting.Kind, Quoting.OdbcQuote)
                         : QuoteIdentifier(Schema, skMSSQL7) + QLatin1Char('.') + QuoteIdentifier(Procedure, skMSSQL7);
    lines.append(QStringLiteral("exec @ReturnCode = ") + called);
    // Passes each variable by parameter name, marks output parameters with output, and puts a
    // comma after every argument but the last.
    for (std::size_t i = 0; i < params.size(); ++i)
        lines.append(QStringLiteral("     ") + params[i]->Name + QStringLiteral(" = ") + params[i]->Name +
                     QLatin1Char('_') + (params[i]->IsOutputParameter() ? QStringLiteral(" output") : QString()) +
                     (i + 1 < params.size() ? QStringLiteral(",") : QString()));
    lines.append(QStringLiteral("--select 'Return code = ' + CAST(@ReturnCode as char(10))"));
    return {lines.join(CR)};
}
