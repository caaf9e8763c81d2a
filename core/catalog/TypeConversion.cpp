/*
 * Maps column types and index definitions between the MySQL and MS Access dialects. Types go three
 * ways: from a field type to a MySQL type, and from a MySQL type text to a field type or to an
 * Access type name. The type text is split into a name, the arguments inside its first parentheses
 * and a trailing suffix. An index gets its kind from SetKind, and IndexDefinitionText turns that
 * kind into one script line whose keyword, quoting and form depend on the target. Names are
 * compared lower-cased against fixed lists through IsOneOf.
 */
#include "core/catalog/TypeConversion.h"

#include "core/sql/Quoting.h"
#include "core/sql/ScriptLiterals.h"

namespace {

// The match is exact and case-sensitive, so callers lower-case the name before calling.
bool IsOneOf(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

// The names quoted for the target and joined by "," without blanks.
QString ColumnList(const QStringList& columns, TServerKind kind)
{
    QStringList quoted;
    for (const QString& c : columns)
        quoted << QuoteIdentifier(c, kind);
    // Two columns a and b give the two names, each quoted for the target, with a bare comma
    // between them.
    return quoted.join(QLatin1Char(','));
}

} // namespace

TServerKind ScriptTargetKind(TScriptTarget Target)
{
    return Target == stMSAccess ? skAccess : skMySQL;
}

bool IsNonBlobType(const QString& TypeName)
{
    return !IsOneOf(TypeName.toLower(), {"blob", "text", "memo"});
}

QString FieldTypeToMySQLType(TFieldType FieldType, int Size)
{
    switch (FieldType) {
    // A string longer than 255 becomes text. Up to 255 it stays varchar, and the caller appends
    // the length.
    case ftString: return Size > 255 ? QStringLiteral("text") : QStringLiteral("varchar");
    case ftSmallint: return QStringLiteral("smallint");
    case ftInteger:
    case ftAutoInc: return QStringLiteral("integer");
    case ftWord: return QStringLiteral("smallint unsigned");
    case ftBoolean: return QStringLiteral("tinyint");
    case ftFloat: return QStringLiteral("float");
    case ftCurrency:
    // Currency and BCD share double(8,4). This is the exact text that both reverse mappings read
    // back as currency.
    case ftBCD: return QStringLiteral("double(8,4)");
    case ftDate: return QStringLiteral("date");
    case ftTime:
    case ftDateTime: return QStringLiteral("datetime");
    case ftBytes:
        // Fixed bytes of 1 to 255 become char(n) binary, so size 16 gives char(16) binary. A size
        // of zero, a negative size or one over 255 falls back to blob.
        return Size >= 1 && Size <= 255 ? QStringLiteral("char(%1) binary").arg(Size) : QStringLiteral("blob");
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftVariant:
    case ftInterface:
    case ftIDispatch: return QStringLiteral("blob");
    case ftMemo: return QStringLiteral("text");
    case ftFixedChar:
    case ftWideString: return Size > 255 ? QStringLiteral("text") : QStringLiteral("char");
    case ftLargeint: return QStringLiteral("bigint");
    // The text form of a GUID, braces included, is 38 characters long.
    case ftGuid: return QStringLiteral("char(38)");
    // Any field type not listed above yields the text unknown.
    default: return QStringLiteral("unknown");
    }
}

TFieldType MySQLTypeToFieldType(const QString& TypeText)
{
    QString name = TypeText;
    QString arguments;
    // Only the first parenthesised part is read: for "double(8,4) unsigned" the name is double and
    // the arguments are 8,4. Without a closing parenthesis the rest of the text becomes the
    // arguments.
    const qsizetype open = TypeText.indexOf(QLatin1Char('('));
    if (open >= 0) {
        name = TypeText.left(open);
        const qsizetype close = TypeText.indexOf(QLatin1Char(')'), open);
        arguments = close >= 0 ? TypeText.mid(open + 1, close - open - 1) : TypeText.mid(open + 1);
    }
    name = name.toLower();
    if (IsOneOf(name, {"tinyint", "smallint"}))
        return ftSmallint;
    if (IsOneOf(name, {"mediumint", "int", "integer"}))
        return ftInteger;
    if (name == QLatin1String("bigint"))
        return ftLargeint;
    if (IsOneOf(name, {"float", "real", "decimal", "numeric"}))
        return ftFloat;
    if (name == QLatin1String("double"))
        return arguments == QLatin1String("8,4") ? ftCurrency : ftFloat;
    if (IsOneOf(name, {"date", "year"}))
        return ftDate;
    if (name == QLatin1String("datetime"))
        return ftDateTime;
    if (name == QLatin1String("time"))
        return ftTime;
    if (IsOneOf(name, {"bit", "bool", "char"}))
        return ftFixedChar;
    if (name == QLatin1String("varchar"))
        return ftString;
    if (IsOneOf(name, {"tinyblob", "tinytext", "mediumblob", "mediumtext", "longblob", "longtext"}))
        return ftBlob;
    return ftUnknown;
}

QString MySQLTypeToAccessType(const QString& TypeText, const QString& Extra)
{
    QString name, arguments, suffix;
    // length stays -1 unless the arguments are all digits. varchar(20) gives 20, while
    // decimal(8,2) or an empty pair of parentheses gives no length.
    int length = -1;
    const qsizetype open = TypeText.indexOf(QLatin1Char('('));
    if (open >= 0) {
        name = TypeText.left(open);
        const qsizetype close = TypeText.indexOf(QLatin1Char(')'), open);
        if (close >= 0) {
            arguments = TypeText.mid(open + 1, close - open - 1);
            bool digitsOnly = !arguments.isEmpty();
            for (const QChar c : arguments)
                digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
            if (digitsOnly)
                length = arguments.toInt();
            // The suffix is at most 48 characters after the closing parenthesis, such as "
            // unsigned" in "tinyint(3) unsigned"; it is only searched with contains, so the
            // leading blank does not matter.
            suffix = TypeText.mid(close + 1, 48);
        } else {
            suffix = TypeText.left(48);
        }
    } else {
        name = TypeText;
        const qsizetype blank = TypeText.indexOf(QLatin1Char(' '));
        if (blank >= 0)
            suffix = TypeText.mid(blank + 1, 48);
    }
    name = name.toLower();
    suffix = suffix.toLower();

    QString result = QStringLiteral("unknown");
    if (IsOneOf(name, {"tinyint", "smallint", "mediumint", "int", "integer", "bigint", "float"})) {
        // An auto_increment integer or float column becomes counter before its size or sign is
        // looked at. Otherwise tinyint and smallint become byte when the suffix holds unsigned,
        // and integer when it does not.
        if (Extra.compare(QLatin1String("auto_increment"), Qt::CaseInsensitive) == 0)
            result = QStringLiteral("counter");
        else if (IsOneOf(name, {"tinyint", "smallint"}))
            result = suffix.contains(QLatin1String("unsigned")) ? QStringLiteral("byte") : QStringLiteral("integer");
        else if (name == QLatin1String("bigint"))
            result = QStringLiteral("long");
        else if (name == QLatin1String("float"))
            result = QStringLiteral("double");
        else
            result = QStringLiteral("integer");
    } else if (name == QLatin1String("double")) {
        result = arguments == QLatin1String("8,4") ? QStringLiteral("currency") : QStringLiteral("double");
    } else if (name == QLatin1String("real")) {
        result = QStringLiteral("single");
    } else if (IsOneOf(name, {"decimal", "numeric"})) {
        result = QStringLiteral("double");
    } else if (IsOneOf(name, {"date", "year"})) {
        result = QStringLiteral("date");
    } else if (IsOneOf(name, {"datetime", "time"})) {
        result = QStringLiteral("datetime");
    } else if (IsOneOf(name, {"bit", "bool", "char"})) {
        result = QStringLiteral("char");
    } else if (name == QLatin1String("varchar")) {
        result = suffix.contains(QLatin1String("binary")) ? QStringLiteral("binary") : QStringLiteral("text");
    } else if (name == QLatin1String("text")) {
        result = QStringLiteral("memo");
    } else if (name == QLatin1String("tinyblob")) {
        result = QStringLiteral("binary(255)");
    } else if (name == QLatin1String("tinytext")) {
        result = QStringLiteral("memo(255)");
    } else if (IsOneOf(name, {"mediumblob", "mediumtext", "longblob", "longtext", "blob"})) {
        result = QStringLiteral("longbinary");
    } else if (name == QLatin1String("enum")) {
        result = QStringLiteral("enum_unsupported");
    } else if (name == QLatin1String("set")) {
        result = QStringLiteral("set_unsupported");
    }
    // Only text, binary and char take a length, and only a positive one. varchar(50) gives
    // text(50), "varchar(50) binary" gives binary(50), and the fixed binary(255) of tinyblob is
    // left as it is.
    if (IsOneOf(result, {"text", "binary", "char"}) && length > 0)
        result = QStringLiteral("%1(%2)").arg(result).arg(length);
    return result;
}

void TSimpleIndex::SetKind(bool IsPrimary, bool IsUnique)
{
    // This never produces ikNone, so any index that has passed through SetKind gets a line from
    // IndexDefinitionText.
    Kind = IsPrimary ? ikPrimaryKey : IsUnique ? ikUniqueKey : ikIndex;
    if (Kind == ikPrimaryKey)
        KindText = QStringLiteral("primary key");
    else if (Kind == ikUniqueKey)
        KindText = QStringLiteral("unique key");
}

void IndexDefinitionText(TSimpleIndex& Index, TScriptTarget Target, QString& Line)
{
    if (Index.Kind == ikNone || (Target != stMySQL && Target != stMSAccess))
        return;
    const TServerKind kind = ScriptTargetKind(Target);
    if (Target == stMySQL) {
        // A plain index has no kind text; "key" makes its line a valid index clause.
        const QString keyWord = Index.Kind == ikIndex ? QStringLiteral("key") : Index.KindText;
        // A unique key u on columns a,b gives two blanks, "unique key", the quoted name and the
        // quoted list in parentheses. The indent places the line inside the CREATE TABLE body.
        Line = QStringLiteral("  %1 %2 (%3)")
                   .arg(keyWord, QuoteIdentifier(Index.Name, kind), ColumnList(Index.Columns, kind));
        return;
    }
    // The test is on the lower-cased name but the original spelling is kept, so PRIMARY becomes
    // idx_PRIMARY.
    if (Index.Name.toLower() == QLatin1String("primary"))
        Index.Name = QStringLiteral("idx_") + Index.Name;
    const QString name = QuoteIdentifier(Index.Name, kind);
    const QString columns = ColumnList(Index.Columns, kind);
    switch (Index.Kind) {
    case ikPrimaryKey:
        // Unlike the two clause forms below, this line names the table and has no indent.
        Line = QStringLiteral("create index %1 on %2 (%3) with primary")
                   .arg(name, QuoteIdentifier(Index.TableName, kind), columns);
        break;
    case ikUniqueKey: Line = QStringLiteral("  CONSTRAINT %1 UNIQUE (%2)").arg(name, columns); break;
    default:
        // An Access CREATE TABLE has no place for a plain index: it is kept as a note.
        Line = QStringLiteral("  /** CONSTRAINT %1 (%2) **/").arg(CommentSafeText(name), CommentSafeText(columns));
        break;
    }
}
