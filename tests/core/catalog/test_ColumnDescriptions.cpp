/*
 * Checks the column-description helpers: the name tables for field type ordinals, the mapping from
 * OLE DB type codes to field types and to Access type names, ReadSchemaColumn turning one row of a
 * columns schema rowset into a TSimpleFieldDef, and GetColumnDefinition building a column clause.
 * Schema rows are built in memory. SchemaStore lays each SchemaRow out in a TRecordStore under the
 * rowset's column names, and SchemaDataSet hands that store back when opened, so the reader runs
 * without a provider. Tests that read several rows open the data set once and move between rows
 * with Next, reading the current record each time.
 */
#include "core/catalog/ColumnDescriptions.h"

#include "platform/data/DB.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

namespace {

// Every ordinal with both names; the ordinals past the named ones fall back.
TEST(FieldTypeNames, EveryOrdinal)
{
    // One expected pair per ordinal: Name is what FieldTypeName must return and DisplayName what
    // FieldTypeDisplayName must return.
    struct Case {
        int Ordinal;
        const char* Name;
        const char* DisplayName;
    };
    // Ordinals 0 to 35 each have their own Name. From 22 on, DisplayName is N/A, except 24, which
    // shares String with ordinal 1. Ordinals 36, 37, 200 and 255 lie past the named ones and
    // expect Unknown and N/A.
    const Case cases[] = {
        {0, "Unknown", "Unkown"},
        {1, "String", "String"},
        {2, "Small Int", "Smallint"},
        {3, "Integer", "Integer"},
        {4, "Word", "Word"},
        {5, "Boolean", "Boolean"},
        {6, "Float", "Float"},
        {7, "Currency/Money", "Currency"},
        {8, "Binary-Coded Decimal", "BCD"},
        {9, "Date", "Date"},
        {10, "Time", "Time"},
        {11, "DateTime", "DateTime"},
        {12, "Bytes", "Bytes"},
        {13, "VarBytes", "VarBytes"},
        {14, "AutoIncrement", "AutoInc"},
        {15, "Blob", "Blob"},
        {16, "Memo/Text", "Memo"},
        {17, "Graphic/Bitmap", "Graphic"},
        {18, "Formatted Memo", "FmtMemo"},
        {19, "Paradox Ole", "ParadoxOle"},
        {20, "DBase Ole", "DBaseOle"},
        {21, "Typed Binary", "TypedBinary"},
        {22, "Cursor", "N/A"},
        {23, "FixedChar", "N/A"},
        {24, "Wide String", "String"},
        {25, "Large Integer", "N/A"},
        {26, "Abstract Data", "N/A"},
        {27, "Array", "N/A"},
        {28, "Reference", "N/A"},
        {29, "DataSet", "N/A"},
        {30, "OraBlob", "N/A"},
        {31, "OraClob", "N/A"},
        {32, "Variant", "N/A"},
        {33, "Interface", "N/A"},
        {34, "IDispatch", "N/A"},
        {35, "Guid", "N/A"},
        {36, "Unknown", "N/A"},
        {37, "Unknown", "N/A"},
        {200, "Unknown", "N/A"},
        {255, "Unknown", "N/A"},
    };
    for (const Case& c : cases) {
        // The cast reaches ordinals such as 200 and 255, which fit the one-byte field type (see
        // the static_assert at the end) but lie past the named ones, so the fall-back of both
        // functions is exercised.
        const auto type = static_cast<TFieldType>(c.Ordinal);
        // Every expected name is plain ASCII, so fromLatin1 is enough. The streamed ordinal tells
        // which case failed.
        EXPECT_EQ(FieldTypeName(type), QString::fromLatin1(c.Name)) << "ordinal " << c.Ordinal;
        EXPECT_EQ(FieldTypeDisplayName(type), QString::fromLatin1(c.DisplayName)) << "ordinal " << c.Ordinal;
    }
}

// Sweeps every code from -2 to 300 against the table, so a code left out of the map must come back
// ftUnknown. The flag is passed as true, so the decimal codes are expected as ftBCD.
TEST(OleDbTypeToFieldType, MapsEveryCodeAndNothingElse)
{
    // Several codes share a field type: 7, 64, 135 and 137 all give ftDateTime, and 8, 130 and 202
    // all give ftWideString.
    const std::map<int, TFieldType> mapped = {
        {2, ftSmallint},   {16, ftSmallint},  {3, ftInteger},    {10, ftInteger},     {19, ftInteger},
        {4, ftFloat},      {5, ftFloat},      {6, ftBCD},        {7, ftDateTime},     {64, ftDateTime},
        {135, ftDateTime}, {137, ftDateTime}, {8, ftWideString}, {130, ftWideString}, {202, ftWideString},
        {9, ftIDispatch},  {11, ftBoolean},   {12, ftVariant},   {138, ftVariant},    {13, ftInterface},
        {14, ftBCD},       {131, ftBCD},      {139, ftBCD},      {17, ftWord},        {18, ftWord},
        {20, ftLargeint},  {21, ftLargeint},  {72, ftGuid},      {128, ftBytes},      {129, ftFixedChar},
        {133, ftDate},     {134, ftTime},     {136, ftDataSet},  {200, ftString},     {201, ftMemo},
        {203, ftMemo},     {204, ftVarBytes}, {205, ftBlob},
    };
    for (int code = -2; code <= 300; ++code) {
        const auto it = mapped.find(code);
        // Codes absent from the map, such as -2, 0, 1 or 15, expect ftUnknown.
        const TFieldType want = it == mapped.end() ? ftUnknown : it->second;
        EXPECT_EQ(OleDbTypeToFieldType(code, true), want) << "code " << code;
    }
    // 0x2000 | 3 is 8195, outside the swept range. It expects ftUnknown even though 3 on its own
    // maps to ftInteger, so the high bit is not masked away before the lookup.
    EXPECT_EQ(OleDbTypeToFieldType(0x2000 | 3, true), ftUnknown); // an array flag is not a type
}

TEST(OleDbTypeToFieldType, DecimalsAreFloatsWithoutTheBcdFlag)
{
    // 14, 131 and 139 are the decimal codes of the table above. Each switches between ftBCD and
    // ftFloat with the second argument.
    for (int code : {14, 131, 139}) {
        EXPECT_EQ(OleDbTypeToFieldType(code, true), ftBCD) << code;
        EXPECT_EQ(OleDbTypeToFieldType(code, false), ftFloat) << code;
    }
    // Currency is a BCD either way; other codes ignore the flag.
    EXPECT_EQ(OleDbTypeToFieldType(6, false), ftBCD);
    // 5 already maps to ftFloat and 200 to ftString with the flag on, and both keep that type with
    // it off.
    EXPECT_EQ(OleDbTypeToFieldType(5, false), ftFloat);
    EXPECT_EQ(OleDbTypeToFieldType(200, false), ftString);
}

TEST(OleDbTypeToAccessTypeName, Table)
{
    // Code is the OLE DB type code, Flags the column flags and Length the maximum length. Together
    // they choose the Access name.
    struct Case {
        int Code, Flags, Length;
        const char* Name;
    };
    // Among these cases, code 3 yields Counter only with flags 90, while 74, 0 and 91 give
    // Integer. Code 128 is LongBinary for length 0 or -1 and Binary for 510. Code 130 is Memo for
    // length 0 and Text for 50 or 255, whatever the flags, and 204 is Binary at any length. Codes
    // 0, 2, 129, 200, 205 and -1 give Unknown, -1 even with flags 90.
    const Case cases[] = {
        {3, 90, 0, "Counter"},   {3, 74, 0, "Integer"},   {3, 0, 0, "Integer"},      {3, 91, 4, "Integer"},
        {4, 0, 0, "Single"},     {5, 0, 0, "Double"},     {6, 0, 0, "Currency"},     {7, 0, 0, "DateTime"},
        {64, 0, 0, "DateTime"},  {135, 0, 0, "DateTime"}, {137, 0, 0, "DateTime"},   {11, 0, 0, "YesNo"},
        {17, 0, 0, "Byte"},      {72, 0, 0, "GUID"},      {128, 0, 0, "LongBinary"}, {128, 0, -1, "LongBinary"},
        {128, 0, 510, "Binary"}, {130, 0, 0, "Memo"},     {130, 0, 50, "Text"},      {130, 90, 255, "Text"},
        {204, 0, 0, "Binary"},   {204, 0, 100, "Binary"}, {0, 0, 0, "Unknown"},      {2, 0, 0, "Unknown"},
        {129, 0, 10, "Unknown"}, {200, 0, 10, "Unknown"}, {205, 0, 0, "Unknown"},    {-1, 90, 0, "Unknown"},
    };
    // The message names code, flags and length, so a failing row of the table can be found.
    for (const Case& c : cases)
        EXPECT_EQ(OleDbTypeToAccessTypeName(c.Code, c.Flags, c.Length), QString::fromLatin1(c.Name))
            << c.Code << "/" << c.Flags << "/" << c.Length;
}

// A columns schema rowset as an OLE DB provider returns it; a null value is std::nullopt.
struct SchemaRow {
    const char* ColumnName;
    // Fills DATA_TYPE, which SchemaStore writes either as a word or, in text mode, as a string.
    std::optional<int> DataType;
    std::optional<int> Flags;
    std::optional<int> MaxLength;
    // Never null. It fills ORDINAL_POSITION and also decides IS_NULLABLE in SchemaStore.
    int Ordinal;
    // nullopt writes a null cell, while an empty string writes an empty value that is not null.
    // The tests tell these two apart.
    std::optional<const char*> Default;
    // Written to NUMERIC_PRECISION, a word column, which the reader hands back as text.
    std::optional<int> Precision;
    std::optional<const char*> Collation;
};

// A data set whose contents are a record store built beforehand. It holds the shared pointer, so
// the rows stay alive for as long as the data set does.
class SchemaDataSet : public TDataSet {
public:
    explicit SchemaDataSet(TRecordStorePtr rows) : FRows(std::move(rows)) {}

protected:
    // Returns the prepared store as the data set's contents, with no query behind it.
    TRecordStorePtr DoOpen() override { return FRows; }

private:
    TRecordStorePtr FRows;
};

// Builds one column description. The storage kind comes from StorageFor, so each column keeps its
// values as a column of that field type would.
TRecordStore::Column Col(const char* name, TFieldType type)
{
    TRecordStore::Column c;
    c.Name = QString::fromLatin1(name);
    c.Type = type;
    c.Kind = TRecordStore::StorageFor(type);
    return c;
}

// DATA_TYPE may be a text column, as some drivers hand the unsigned short over.
TRecordStorePtr SchemaStore(const std::vector<SchemaRow>& rows, bool textDataType = false)
{
    // Ten columns in rowset order. COLUMN_FLAGS and CHARACTER_MAXIMUM_LENGTH are integers,
    // NUMERIC_PRECISION is a word, and DATA_TYPE is a word or, with textDataType, wide text. The
    // loop below adds values row by row in exactly this column order.
    auto s = std::make_shared<TRecordStore>(std::vector<TRecordStore::Column>{
        Col("TABLE_NAME", ftWideString), Col("COLUMN_NAME", ftWideString), Col("ORDINAL_POSITION", ftInteger),
        Col("COLUMN_DEFAULT", ftWideString), Col("IS_NULLABLE", ftBoolean), Col("COLUMN_FLAGS", ftInteger),
        Col("DATA_TYPE", textDataType ? ftWideString : ftWord), Col("CHARACTER_MAXIMUM_LENGTH", ftInteger),
        Col("NUMERIC_PRECISION", ftWord), Col("COLLATION_NAME", ftWideString)});
    // A null optional becomes a null cell, so the reader sees a null rather than zero.
    auto addInt = [&](std::optional<int> v) { v ? s->AddInt64(*v) : s->AddNull(); };
    auto addText = [&](std::optional<const char*> v) { v ? s->AddText(QByteArrayView(*v)) : s->AddNull(); };
    for (const SchemaRow& r : rows) {
        // The table name is the same for every row, and no test checks it.
        s->AddText(QByteArrayView("Customers"));
        s->AddText(QByteArrayView(r.ColumnName));
        s->AddInt64(r.Ordinal);
        addText(r.Default);
        s->AddInt64(r.Ordinal == 1 ? 0 : 1); // the key column at position 1 is NOT NULL
        addInt(r.Flags);
        // In text form only code 130 is written as "130". Any other code that is not null,
        // including 0, becomes an empty string, which the empty-type tests rely on.
        if (textDataType)
            addText(r.DataType ? std::optional<const char*>(r.DataType == 130 ? "130" : "") : std::nullopt);
        else
            addInt(r.DataType);
        addInt(r.MaxLength);
        addInt(r.Precision);
        addText(r.Collation);
    }
    return s;
}

TEST(ReadSchemaColumn, FillsEveryFieldFromTheRow)
{
    // The rows are read in this order. City (code 130, length 40) should read as Text, Id (code 3,
    // flags 90) as Counter, Price (code 6) as Currency and Notes (code 130, length 0) as Memo.
    SchemaDataSet ds(SchemaStore({
        {"City", 130, 106, 40, 3, "'Oslo'", std::nullopt, "Latin1_General_CI_AS"},
        {"Id", 3, 90, std::nullopt, 1, std::nullopt, 10, std::nullopt},
        {"Price", 6, 120, std::nullopt, 7, "0", 19, std::nullopt},
        {"Notes", 130, 234, 0, 4, std::nullopt, std::nullopt, ""},
    }));
    ds.Open();

    TSimpleFieldDef city;
    ReadSchemaColumn(ds, city);
    EXPECT_EQ(city.Name, QStringLiteral("City"));
    EXPECT_EQ(city.TypeName, QStringLiteral("Text"));
    EXPECT_EQ(city.FieldType, ftWideString);
    EXPECT_EQ(city.Size, 40);
    EXPECT_EQ(city.OrdinalPosition, 3);
    EXPECT_EQ(city.DataType, 130);
    EXPECT_EQ(city.ColumnFlags, 106);
    EXPECT_EQ(city.DefaultValue, QStringLiteral("'Oslo'"));
    // A null NUMERIC_PRECISION reads as an empty string, not as "0".
    EXPECT_EQ(city.NumericPrecision, QString());
    EXPECT_EQ(city.CollationName, QStringLiteral("Latin1_General_CI_AS"));
    // City sits at ordinal 3, so SchemaStore wrote IS_NULLABLE as 1.
    EXPECT_TRUE(city.AllowNull);
    EXPECT_EQ(city.Extra, QString());

    ds.Next();
    TSimpleFieldDef id;
    ReadSchemaColumn(ds, id);
    EXPECT_EQ(id.Name, QStringLiteral("Id"));
    EXPECT_EQ(id.TypeName, QStringLiteral("Counter"));
    EXPECT_EQ(id.FieldType, ftInteger);
    EXPECT_EQ(id.Size, 0); // a null length reads as 0
    EXPECT_EQ(id.OrdinalPosition, 1);
    EXPECT_EQ(id.ColumnFlags, 90);
    // Ordinal 1 made SchemaStore write IS_NULLABLE as 0.
    EXPECT_FALSE(id.AllowNull);
    EXPECT_EQ(id.DefaultValue, QString());
    // The word 10 comes back as the text "10".
    EXPECT_EQ(id.NumericPrecision, QStringLiteral("10"));
    EXPECT_EQ(id.CollationName, QString());

    ds.Next();
    TSimpleFieldDef price;
    ReadSchemaColumn(ds, price);
    EXPECT_EQ(price.TypeName, QStringLiteral("Currency"));
    EXPECT_EQ(price.FieldType, ftBCD);
    EXPECT_EQ(price.DefaultValue, QStringLiteral("0"));
    EXPECT_EQ(price.NumericPrecision, QStringLiteral("19"));

    ds.Next();
    TSimpleFieldDef notes;
    // Set beforehand so the test can tell an overwrite from a kept value. The empty collation that
    // is not null replaces it.
    notes.CollationName = QStringLiteral("kept");
    ReadSchemaColumn(ds, notes);
    EXPECT_EQ(notes.TypeName, QStringLiteral("Memo"));
    EXPECT_EQ(notes.FieldType, ftWideString);
    // An empty collation that is not null is taken as it is.
    EXPECT_EQ(notes.CollationName, QString());
}

TEST(ReadSchemaColumn, NullCollationLeavesTheDescriptionsValue)
{
    SchemaDataSet ds(SchemaStore({{"Id", 3, 74, std::nullopt, 1, std::nullopt, 10, std::nullopt}}));
    ds.Open();
    TSimpleFieldDef def;
    // The row's COLLATION_NAME is null, so the reader must leave this preset value as it is.
    def.CollationName = QStringLiteral("before");
    ReadSchemaColumn(ds, def);
    EXPECT_EQ(def.CollationName, QStringLiteral("before"));
    // Flags 74 with code 3 give Integer, not Counter.
    EXPECT_EQ(def.TypeName, QStringLiteral("Integer"));
}

TEST(ReadSchemaColumn, EmptyDataTypeIsTypeCodeZero)
{
    // Runs once with DATA_TYPE as a word column and once as a text column.
    for (bool textDataType : {false, true}) {
        // Null in an integer column, empty text in a text column.
        SchemaDataSet ds(SchemaStore({{"Calc", textDataType ? std::optional<int>(0) : std::nullopt, std::nullopt,
                                       std::nullopt, 2, std::nullopt, std::nullopt, std::nullopt},
                                      {"Name", 130, 0, 20, 3, std::nullopt, std::nullopt, std::nullopt}},
                                     textDataType));
        ds.Open();
        TSimpleFieldDef calc;
        ReadSchemaColumn(ds, calc);
        EXPECT_EQ(calc.TypeName, QStringLiteral("Unknown")) << textDataType;
        EXPECT_EQ(calc.FieldType, ftUnknown) << textDataType;
        // The code is 0 in both forms, so both the Access name and the field type fall to their
        // unknown values.
        EXPECT_EQ(calc.DataType, 0) << textDataType;
        // A null COLUMN_FLAGS reads as 0.
        EXPECT_EQ(calc.ColumnFlags, 0) << textDataType;
        EXPECT_EQ(calc.OrdinalPosition, 2) << textDataType;

        // The second row checks that the text "130" parses to the same code as the word 130.
        ds.Next();
        TSimpleFieldDef name;
        ReadSchemaColumn(ds, name);
        EXPECT_EQ(name.DataType, 130) << textDataType;
        EXPECT_EQ(name.TypeName, QStringLiteral("Text")) << textDataType;
        EXPECT_EQ(name.FieldType, ftWideString) << textDataType;
    }
}

TEST(ReadSchemaColumn, EmptyDataTypeCanTakeTheCodeOfTheRowBefore)
{
    // As the Access table reader reads its rows: a row without a code has the type of the one
    // before it, and DataType stays what the row holds.
    for (bool textDataType : {false, true}) {
        SchemaDataSet ds(SchemaStore({{"Name", 130, 0, 20, 1, std::nullopt, std::nullopt, std::nullopt},
                                      {"Calc", textDataType ? std::optional<int>(0) : std::nullopt, 0, 20, 2,
                                       std::nullopt, std::nullopt, std::nullopt}},
                                     textDataType));
        ds.Open();
        TSimpleFieldDef name;
        // ReadSchemaColumn returns the type code it used, so a caller can pass it on when reading
        // the next row.
        const std::int32_t code = ReadSchemaColumn(ds, name);
        EXPECT_EQ(code, 130);
        ds.Next();
        TSimpleFieldDef calc;
        // The previous code goes in as the third argument. Calc then gets Text and ftWideString
        // from 130 with length 20, and the call returns 130.
        EXPECT_EQ(ReadSchemaColumn(ds, calc, code), 130) << textDataType;
        EXPECT_EQ(calc.TypeName, QStringLiteral("Text")) << textDataType;
        EXPECT_EQ(calc.FieldType, ftWideString) << textDataType;
        EXPECT_EQ(calc.DataType, 0) << textDataType;
    }
}

TEST(ReadSchemaColumn, MissingColumnRaises)
{
    auto s = std::make_shared<TRecordStore>(std::vector<TRecordStore::Column>{Col("COLUMN_NAME", ftWideString)});
    s->AddText(QByteArrayView("x"));
    SchemaDataSet ds(s);
    ds.Open();
    TSimpleFieldDef def;
    // The store holds only COLUMN_NAME, so reading the other schema columns fails with
    // EDatabaseError rather than leaving fields blank.
    EXPECT_THROW(ReadSchemaColumn(ds, def), EDatabaseError);
}

TEST(GetColumnDefinition, Table)
{
    struct Case {
        const char* Name;
        const char* TypeName;
        TFieldType Type;
        int Size;
        const char* Default;
        bool AllowNull;
        const char* Want;
    };
    // In these cases, only ftString lowercases the type name and appends the size, so VARCHAR with
    // 40 gives varchar(40). ftFixedChar drops its size, and "%2 %1" passes through unchanged. The
    // default is quoted for the string, fixed-char, date, datetime and memo types and written bare
    // for integer, unknown, time and BCD. An empty default adds no default part.
    const Case cases[] = {
        {"city", "Text", ftWideString, 40, "Oslo", false, "city Text not null default 'Oslo'"},
        {"city", "Text", ftWideString, 40, "", false, "city Text not null"},
        {"name", "VARCHAR", ftString, 40, "", true, "name varchar(40) null"},
        {"name", "VarChar", ftString, 12, "n/a", false, "name varchar(12) not null default 'n/a'"},
        {"code", "char", ftFixedChar, 3, "NO", false, "code char not null default 'NO'"},
        {"born", "date", ftDate, 0, "2000-01-01", true, "born date null default '2000-01-01'"},
        {"at", "datetime", ftDateTime, 0, "2000-01-01 10:00", false, "at datetime not null default '2000-01-01 10:00'"},
        {"note", "text", ftMemo, 0, "none", false, "note text not null default 'none'"},
        {"rtf", "text", ftFmtMemo, 0, "x", false, "rtf text not null default 'x'"},
        {"qty", "int(11)", ftInteger, 11, "0", false, "qty int(11) not null default 0"},
        {"qty", "int(11)", ftUnknown, 11, "0", true, "qty int(11) null default 0"},
        {"t", "time", ftTime, 0, "10:00", false, "t time not null default 10:00"},
        {"price", "decimal(9,2)", ftBCD, 0, "1.50", false, "price decimal(9,2) not null default 1.50"},
        {"pic", "blob", ftBlob, 0, "", true, "pic blob null"},
        {"k", "%2 %1", ftString, 5, "", false, "k %2 %1(5) not null"},
    };
    for (const Case& c : cases) {
        TSimpleFieldDef def;
        def.Name = QString::fromLatin1(c.Name);
        def.TypeName = QString::fromLatin1(c.TypeName);
        def.FieldType = c.Type;
        def.Size = c.Size;
        def.DefaultValue = QString::fromLatin1(c.Default);
        def.AllowNull = c.AllowNull;
        EXPECT_EQ(def.GetColumnDefinition(), QString::fromLatin1(c.Want)) << c.Want;
    }
}

TEST(SimpleFieldDef, StartsEmpty)
{
    const TSimpleFieldDef def;
    EXPECT_TRUE(def.Name.isEmpty() && def.TypeName.isEmpty() && def.DefaultValue.isEmpty() &&
                def.NumericPrecision.isEmpty() && def.Extra.isEmpty() && def.CollationName.isEmpty());
    EXPECT_EQ(def.FieldType, ftUnknown);
    // OR-ing the four integers gives 0 only if each of them is 0.
    EXPECT_EQ(def.Size | def.OrdinalPosition | def.DataType | def.ColumnFlags, 0);
    EXPECT_FALSE(def.AllowNull);
    // FieldType takes one byte, so ordinals up to 255 fit, as the first test assumes.
    static_assert(sizeof(def.FieldType) == 1);
    // The three names of TBasicColumnInfo also start empty.
    const TBasicColumnInfo hit;
    EXPECT_TRUE(hit.DatabaseName.isEmpty() && hit.TableName.isEmpty() && hit.ColumnName.isEmpty());
}

} // namespace
