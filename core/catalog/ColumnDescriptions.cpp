/*
 * Turns field-type ordinals and OLE DB type codes into names and field types, and builds a
 * TSimpleFieldDef from one row of an OLE DB columns schema rowset. ReadSchemaColumn passes the
 * row's type code to OleDbTypeToAccessTypeName for the type text and to OleDbTypeToFieldType for
 * the field type, with decimals read as BCD. GetColumnDefinition writes a filled definition back
 * out as a column clause, and IsQuotedDefaultType decides whether the default is quoted. The two
 * type-name lookups share one table indexed by the field-type ordinal.
 */
#include "core/catalog/ColumnDescriptions.h"

#include "platform/data/DB.h"

#include <array>

namespace {

// One row of the name table: Name for the column lists, DisplayName for the structure grid.
struct TFieldTypeNames {
    const char* Name;
    const char* DisplayName;
};

// Indexed by ordinal. The display names are what users have always seen, misspelling included.
constexpr std::array<TFieldTypeNames, 36> KFieldTypeNames{{
    {"Unknown", "Unkown"},
    {"String", "String"},
    {"Small Int", "Smallint"},
    {"Integer", "Integer"},
    {"Word", "Word"},
    {"Boolean", "Boolean"},
    {"Float", "Float"},
    {"Currency/Money", "Currency"},
    {"Binary-Coded Decimal", "BCD"},
    {"Date", "Date"},
    {"Time", "Time"},
    {"DateTime", "DateTime"},
    {"Bytes", "Bytes"},
    {"VarBytes", "VarBytes"},
    {"AutoIncrement", "AutoInc"},
    {"Blob", "Blob"},
    {"Memo/Text", "Memo"},
    {"Graphic/Bitmap", "Graphic"},
    {"Formatted Memo", "FmtMemo"},
    {"Paradox Ole", "ParadoxOle"},
    {"DBase Ole", "DBaseOle"},
    {"Typed Binary", "TypedBinary"},
    {"Cursor", "N/A"},
    {"FixedChar", "N/A"},
    {"Wide String", "String"},
    {"Large Integer", "N/A"},
    {"Abstract Data", "N/A"},
    {"Array", "N/A"},
    {"Reference", "N/A"},
    {"DataSet", "N/A"},
    {"OraBlob", "N/A"},
    {"OraClob", "N/A"},
    {"Variant", "N/A"},
    {"Interface", "N/A"},
    {"IDispatch", "N/A"},
    {"Guid", "N/A"},
}};

// Types whose default GetColumnDefinition wraps in single quotes are string, memo, fixed and wide
// text, date and datetime; every other type, time included, writes its default bare.
bool IsQuotedDefaultType(TFieldType t)
{
    switch (t) {
    case ftString:
    case ftDate:
    case ftDateTime:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString: return true;
    default: return false;
    }
}

} // namespace

QString FieldTypeName(TFieldType FieldType)
{
    // Any ordinal from 36 up gets "Unknown" instead of reading past the table.
    if (FieldType < KFieldTypeNames.size())
        return QString::fromLatin1(KFieldTypeNames[FieldType].Name);
    return QStringLiteral("Unknown");
}

QString FieldTypeDisplayName(TFieldType FieldType)
{
    if (FieldType < KFieldTypeNames.size())
        return QString::fromLatin1(KFieldTypeNames[FieldType].DisplayName);
    return QStringLiteral("N/A");
}

// Codes not listed give ftUnknown, and DecimalAsBcd decides only the decimal and numeric codes;
// the currency code is ftBCD either way.
TFieldType OleDbTypeToFieldType(std::int32_t OleDbType, bool DecimalAsBcd)
{
    switch (OleDbType) {
    case 2:  // DBTYPE_I2
    case 16: // DBTYPE_I1
        return ftSmallint;
    case 3:  // DBTYPE_I4
    case 10: // DBTYPE_ERROR
    case 19: // DBTYPE_UI4
        return ftInteger;
    case 4: // DBTYPE_R4
    case 5: // DBTYPE_R8
        return ftFloat;
    case 6: // DBTYPE_CY
        return ftBCD;
    case 7:   // DBTYPE_DATE
    case 64:  // DBTYPE_FILETIME
    case 135: // DBTYPE_DBTIMESTAMP
    case 137: // DBTYPE_DBFILETIME
        return ftDateTime;
    case 8:   // DBTYPE_BSTR
    case 130: // DBTYPE_WSTR
    case 202: // variable wide string
        return ftWideString;
    case 9: return ftIDispatch;
    case 11: return ftBoolean;
    case 12:  // DBTYPE_VARIANT
    case 138: // DBTYPE_PROPVARIANT
        return ftVariant;
    case 13: return ftInterface;
    case 14:  // DBTYPE_DECIMAL
    case 131: // DBTYPE_NUMERIC
    case 139: // DBTYPE_VARNUMERIC
        return DecimalAsBcd ? ftBCD : ftFloat;
    case 17: // DBTYPE_UI1
    case 18: // DBTYPE_UI2
        return ftWord;
    case 20: // DBTYPE_I8
    case 21: // DBTYPE_UI8
        return ftLargeint;
    case 72: return ftGuid;
    case 128: return ftBytes;
    case 129: return ftFixedChar;
    case 133: return ftDate;
    case 134: return ftTime;
    case 136: return ftDataSet; // chapter
    case 200: return ftString;
    case 201: // long string
    case 203: // long wide string
        return ftMemo;
    case 204: return ftVarBytes;
    case 205: return ftBlob;
    default: return ftUnknown;
    }
}

// Only the codes listed get a name, and anything else is "Unknown". MaxLength splits two codes:
// 128 with a positive length is Binary, otherwise LongBinary; 130 with length 0 is Memo, any other
// length Text.
QString OleDbTypeToAccessTypeName(std::int32_t OleDbType, std::int32_t ColumnFlags, std::int32_t MaxLength)
{
    switch (OleDbType) {
    // Jet reports an AutoNumber column as a 4-byte integer with exactly these flags.
    case 3: return ColumnFlags == 90 ? QStringLiteral("Counter") : QStringLiteral("Integer");
    case 4: return QStringLiteral("Single");
    case 5: return QStringLiteral("Double");
    case 6: return QStringLiteral("Currency");
    case 7:
    case 64:
    case 135:
    case 137: return QStringLiteral("DateTime");
    case 11: return QStringLiteral("YesNo");
    case 17: return QStringLiteral("Byte");
    case 72: return QStringLiteral("GUID");
    case 128: return MaxLength > 0 ? QStringLiteral("Binary") : QStringLiteral("LongBinary");
    case 130: return MaxLength == 0 ? QStringLiteral("Memo") : QStringLiteral("Text");
    case 204: return QStringLiteral("Binary");
    default: return QStringLiteral("Unknown");
    }
}

// Every field but IS_NULLABLE is looked up with FieldByName; IS_NULLABLE alone goes through
// FindField and may be absent.
std::int32_t ReadSchemaColumn(const TDataSet& Row, TSimpleFieldDef& Def, std::int32_t EmptyTypeCode)
{
    Def.Name = Row.FieldByName(QStringLiteral("COLUMN_NAME"))->AsString();
    const TField* dataType = Row.FieldByName(QStringLiteral("DATA_TYPE"));
    // A row without a type code takes the caller's code; DataType then holds 0 rather than
    // failing on the empty text.
    const bool noCode = dataType->AsString().isEmpty();
    const std::int32_t typeCode = noCode ? EmptyTypeCode : dataType->AsInteger();
    const std::int32_t flags = Row.FieldByName(QStringLiteral("COLUMN_FLAGS"))->AsInteger();
    Def.Size = Row.FieldByName(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"))->AsInteger();
    Def.ColumnFlags = flags;
    // The type text and field type use typeCode, so with an empty DATA_TYPE and EmptyTypeCode 130
    // the column still reads as Text or Memo by its length, while DataType below stays 0.
    Def.TypeName = OleDbTypeToAccessTypeName(typeCode, flags, Def.Size);
    Def.FieldType = OleDbTypeToFieldType(typeCode, true);
    Def.OrdinalPosition = Row.FieldByName(QStringLiteral("ORDINAL_POSITION"))->AsInteger();
    Def.DataType = noCode ? 0 : typeCode;
    Def.DefaultValue = Row.FieldByName(QStringLiteral("COLUMN_DEFAULT"))->AsString();
    Def.NumericPrecision = Row.FieldByName(QStringLiteral("NUMERIC_PRECISION"))->AsString();
    // Without this every column would be scripted "not null".
    if (const TField* nullable = Row.FindField(QStringLiteral("IS_NULLABLE")))
        Def.AllowNull = !nullable->IsNull() && nullable->AsBoolean();
    const TField* collation = Row.FieldByName(QStringLiteral("COLLATION_NAME"));
    // A NULL collation leaves CollationName as it was rather than emptying it.
    if (!collation->IsNull())
        Def.CollationName = collation->AsString();
    return typeCode;
}

bool TSimpleFieldDef::IsOutputParameter() const
{
    // The whole Extra text is compared, so only an Extra exactly equal to OutputParameterMark
    // counts.
    return Extra == QLatin1String(OutputParameterMark);
}

QString TSimpleFieldDef::GetColumnDefinition() const
{
    // Only ftString columns get a size and a lowered type name. Name Code, TypeName Text, Size 10,
    // AllowNull false and DefaultValue A give "Code text(10) not null default 'A'". Other types
    // keep TypeName as written, so Integer with nulls allowed and a default of 0 gives "Integer
    // null default 0" after the name.
    QString text = FieldType == ftString ? QStringLiteral("%1(%2) ").arg(TypeName.toLower(), QString::number(Size))
                                         : TypeName + QLatin1Char(' ');
    text += AllowNull ? QStringLiteral("null") : QStringLiteral("not null");
    if (!DefaultValue.isEmpty()) {
        if (IsQuotedDefaultType(FieldType))
            text += QStringLiteral(" default '") + DefaultValue + QLatin1Char('\'');
        else
            text += QStringLiteral(" default ") + DefaultValue;
    }
    return Name + QLatin1Char(' ') + text;
}
