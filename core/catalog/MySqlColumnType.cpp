/*
 * Maps MySQL column type text to TMySQLColType codes and back, splits type text into name, length
 * and attribute parts, and reads and writes enum and set value lists. It also builds column
 * clauses from a TMysqlField. GetMySQLColType and GetMySQLColTypeName share the TypeNames table,
 * and TypeText prefers the table's name, falling back to the field's own TypeName. GetDefinition
 * and MySQLColumnClause both take the type from TypeWithSize and end with DefaultClause and
 * CollationAndComment.
 */
#include "core/catalog/MySqlColumnType.h"

#include "core/session/QueryExporter.h"
#include "core/session/ServerKind.h"
#include "core/sql/Quoting.h"
#include "core/sql/ScriptLiterals.h"

#include <QRegularExpression>

#include <iterator>

namespace {

struct TTypeName {
    TMySQLColType Code;
    const char* Name;
};

// Searched front to back in both directions, so the first row with a matching name or code wins; a
// code with no row gives GetMySQLColTypeName an empty name.
constexpr TTypeName TypeNames[] = {
    {mctTinyint, "tinyint"}, {mctSmallint, "smallint"}, {mctInteger, "integer"},     {mctMediumint, "mediumint"},
    {mctBigint, "bigint"},   {mctDecimal, "decimal"},   {mctNumeric, "numeric"},     {mctFloat, "float"},
    {mctDouble, "double"},   {mctReal, "real"},         {mctTimestamp, "timestamp"}, {mctDate, "date"},
    {mctTime, "time"},       {mctDatetime, "datetime"}, {mctYear, "year"},           {mctChar, "char"},
    {mctVarchar, "varchar"}, {mctBlob, "blob"},         {mctText, "text"},           {mctSet, "set"},
    {mctEnum, "enum"},       {mctNull, "null"},
};

bool IsValueList(TMySQLColType code)
{
    return code == mctSet || code == mctEnum;
}

QString SingleQuoted(const QString& text)
{
    // Backslashes and single quotes are both doubled before wrapping, so a'b\c becomes 'a''b\\c'.
    QString value = text;
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// The items of a list as MySQL writes it: values in single quotes, '' and backslash escapes inside.
QStringList ReadQuotedValues(const QString& text)
{
    // For example 'a','b''c','d\,e' yields a, b'c and d,e; an unclosed quote takes the rest of the
    // text as its value.
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && (text[i].isSpace() || text[i] == QLatin1Char(',')))
            ++i;
        if (i >= n)
            break;
        if (text[i] != QLatin1Char('\'')) {
            // A bare word between the quoted values: taken up to the next comma.
            qsizetype end = text.indexOf(QLatin1Char(','), i);
            if (end < 0)
                end = n;
            items << text.mid(i, end - i).trimmed();
            i = end;
            continue;
        }
        QString value;
        ++i;
        while (i < n) {
            const QChar c = text[i];
            if (c == QLatin1Char('\'')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('\'')) {
                    value += c;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            if (c == QLatin1Char('\\') && i + 1 < n) {
                const QChar e = text[i + 1];
                switch (e.unicode()) {
                case 'n': value += QLatin1Char('\n'); break;
                case 't': value += QLatin1Char('\t'); break;
                case 'r': value += QLatin1Char('\r'); break;
                case '0': value += QChar(0); break;
                default: value += e; break;
                }
                i += 2;
                continue;
            }
            value += c;
            ++i;
        }
        items << value;
    }
    return items;
}

} // namespace

TMySQLColType GetMySQLColType(const QString& Name)
{
    const QString name = Name.trimmed().toLower();
    // Aliases are checked before the table: int is read as integer, and float(4) or float(8) as
    // float.
    if (name == QLatin1String("int"))
        return mctInteger;
    if (name == QLatin1String("float(4)") || name == QLatin1String("float(8)"))
        return mctFloat;
    for (const TTypeName& t : TypeNames)
        if (name == QLatin1String(t.Name))
            return t.Code;
    // varchar( is tested first because every varchar( text also contains char(. VARCHAR(20) lowers
    // to varchar(20) and gives mctVarchar, while int(11) matches nothing and gives mctUnlisted.
    if (name.contains(QLatin1String("varchar(")))
        return mctVarchar;
    if (name.contains(QLatin1String("char(")))
        return mctChar;
    return mctUnlisted;
}

QString GetMySQLColTypeName(TMySQLColType Code)
{
    for (const TTypeName& t : TypeNames)
        if (t.Code == Code)
            return QLatin1String(t.Name);
    return {};
}

bool MySQLTypeHasNoLength(TMySQLColType Code)
{
    return Code != mctChar && Code != mctVarchar;
}

bool MySQLTypeNeedsQuotes(TMySQLColType Code)
{
    // Relies on the enum's declaration order: every code from mctDate to mctYear and from mctText
    // to mctEnum counts, plus char and varchar.
    return (Code >= mctDate && Code <= mctYear) || Code == mctChar || Code == mctVarchar ||
           (Code >= mctText && Code <= mctEnum);
}

int SafeStrToInt(const QString& Text)
{
    bool ok = false;
    const int value = Text.trimmed().toInt(&ok);
    // Text that is not a whole integer, blank included, gives 0, while " 12 " gives 12.
    return ok ? value : 0;
}

void SplitMySQLColType(const QString& TypeText, MySQLColTypeLengthRec& Rec)
{
    const qsizetype open = TypeText.indexOf(QLatin1Char('('));
    if (open < 0) {
        Rec.TypeName = TypeText;
        Rec.Length = QStringLiteral("n/a");
        return;
    }
    // lastIndexOf makes the length run to the final ")". decimal(10,2) unsigned gives TypeName
    // decimal and Length 10,2, dropping the trailing attributes; no ")" after "(" clears both.
    const qsizetype close = TypeText.lastIndexOf(QLatin1Char(')'));
    if (close < open) {
        Rec.TypeName.clear();
        Rec.Length.clear();
        return;
    }
    Rec.TypeName = TypeText.left(open);
    Rec.Length = TypeText.mid(open + 1, close - open - 1);
}

QString MySQLTypeAttributes(const QString& TypeText)
{
    const qsizetype open = TypeText.indexOf(QLatin1Char('('));
    const qsizetype close = TypeText.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return {};
    // Returns the text after the last ")" with blanks collapsed, so int(10) unsigned zerofill
    // gives "unsigned zerofill" and a type without parentheses gives none.
    return TypeText.mid(close + 1).simplified();
}

void SplitTypeAttributes(const QString& TypeText, QString& Name, QString& Attributes)
{
    static const QRegularExpression trailing(QStringLiteral("^(.*?)((?:\\s+(?:unsigned|signed|zerofill))+)\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Only a trailing run of unsigned, signed or zerofill words counts. bigint(20) unsigned
    // zerofill splits into bigint(20) and "unsigned zerofill", while a lone unsigned has no blank
    // before it and stays the name.
    const QRegularExpressionMatch m = trailing.match(TypeText.trimmed());
    if (m.hasMatch() && !m.captured(1).trimmed().isEmpty()) {
        Name = m.captured(1).trimmed();
        Attributes = m.captured(2).simplified();
    } else {
        Name = TypeText.trimmed();
        Attributes.clear();
    }
}

QStringList MySQLValueListItems(const QString& Text)
{
    const QString text = Text.trimmed();
    // Text starting with a single quote is read in MySQL's written form; anything else is read in
    // the typed form below.
    if (text.startsWith(QLatin1Char('\'')))
        return ReadQuotedValues(text);
    // Typed: items end at a comma outside double quotes, blanks inside an item stay ("b c" is one
    // value), and quote characters go.
    QStringList items;
    QString item;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(',') && !quoted) {
            items << item;
            item.clear();
        } else if (c != QLatin1Char('\''))
            item += c;
    }
    // The last item is always added, so empty text gives one empty item and a trailing comma gives
    // an empty last item.
    items << item;
    for (QString& i : items)
        i = i.trimmed();
    return items;
}

QString QuoteValueList(const QString& Text)
{
    QStringList quoted;
    // Items are split as MySQLValueListItems reads them, requoted and joined without blanks, so
    // a,"b c" gives 'a','b c'.
    for (const QString& item : MySQLValueListItems(Text))
        quoted << SingleQuoted(item);
    return quoted.join(QLatin1Char(','));
}

QString TMysqlField::TypeText() const
{
    const QString listed = GetMySQLColTypeName(TypeCode);
    return listed.isEmpty() ? TypeName.trimmed() : listed;
}

QString GetMySQLColSizeText(const TMysqlField& Field)
{
    // Enum and set wrap Values, char and varchar wrap Length, and other types wrap Size unless it
    // is empty or n/a, which gives a lone blank. For example, decimal with Size 10,2 gives (10,2),
    // and int with n/a gives a blank.
    if (IsValueList(Field.TypeCode))
        return QLatin1Char('(') + Field.Values + QLatin1Char(')');
    if (!MySQLTypeHasNoLength(Field.TypeCode))
        return QStringLiteral("(%1)").arg(Field.Length);
    const QString size = Field.Size.trimmed();
    if (!size.isEmpty() && size != QLatin1String("n/a"))
        return QLatin1Char('(') + size + QLatin1Char(')');
    return QStringLiteral(" ");
}

QString DefaultClause(const TMysqlField& Field)
{
    const QString value = Field.Default.trimmed();
    if (value.isEmpty())
        return {};
    // An empty-string default is written as it stands instead of going through MySQLColumnDefault
    // and DefaultLiteral.
    if (value == QLatin1String("''"))
        return QStringLiteral("Default ''");
    return QStringLiteral("Default ") + DefaultLiteral(MySQLColumnDefault(Field.TypeText(), Field.Default), skMySQL);
}

namespace {

// The type with its size and attributes, the size text's lone blank kept for types without one.
QString TypeWithSize(const TMysqlField& Field)
{
    QString text = Field.TypeText() + GetMySQLColSizeText(Field);
    if (!Field.Attributes.trimmed().isEmpty()) {
        // For example, int with a lone-blank size and Attributes unsigned gives "int unsigned"
        // rather than a doubled blank.
        if (!text.endsWith(QLatin1Char(' ')))
            text += QLatin1Char(' ');
        text += Field.Attributes.trimmed();
    }
    return text;
}

QString CollationAndComment(const TMysqlField& Field)
{
    QString text;
    // A collation belongs only to a text type; a column that became a number has none.
    static const QRegularExpression textual(QStringLiteral("char|text|enum|set"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The pattern matches anywhere in the type text, so tinytext and varchar qualify and int does
    // not.
    if (!Field.Collation.isEmpty() && textual.match(Field.TypeText()).hasMatch())
        text += QStringLiteral(" collate ") + QuoteIdentifier(Field.Collation, skMySQL);
    if (!Field.Comment.isEmpty())
        text += QStringLiteral(" comment ") + MySQLStringLiteral(Field.Comment);
    return text;
}

} // namespace

void TMysqlField::GetDefinition(QString& Text)
{
    const QString notNull = AllowNull ? QString() : QStringLiteral("not null");
    // Key is cleared on the field itself, so its slot is always empty. The six slots are joined by
    // single blanks, so an empty key and default leave three blanks between not null and Extra.
    Key.clear();
    Text = QStringLiteral("%1 %2 %3 %4 %5 %6")
               .arg(QuoteIdentifier(Name, skMySQL), TypeWithSize(*this).trimmed(), notNull, Key, DefaultClause(*this),
                    Extra) +
           CollationAndComment(*this);
}

QString MySQLColumnClause(const TMysqlField& Field)
{
    // Unlike GetDefinition, this keeps the type's lone blank, writes null explicitly, adds PRIMARY
    // KEY when Key is pri in any case, and places Extra before the key and default.
    QString clause = QuoteIdentifier(Field.Name, skMySQL) + QLatin1Char(' ') + TypeWithSize(Field);
    clause += Field.AllowNull ? QStringLiteral(" null") : QStringLiteral(" not null");
    clause += QLatin1Char(' ') + Field.Extra + QLatin1Char(' ');
    if (Field.Key.trimmed().toLower() == QLatin1String("pri"))
        clause += QStringLiteral("PRIMARY KEY");
    clause += QLatin1Char(' ') + DefaultClause(Field);
    return clause + CollationAndComment(Field);
}
