// Column types between field types, MySQL type texts and MS Access names, and index lines.
#include "core/catalog/TypeConversion.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Each row pairs a field type and a size with the MySQL type text expected. The size changes the
// result only for some types: ftString gives varchar at 255 but text at 256, and ftBytes gives
// char(16) binary only at 16, while 0 and 256 both give blob.
TEST(TypeConversion, FieldTypesToMySQLTypes)
{
    const std::tuple<TFieldType, int, const char*> cases[] = {
        {ftUnknown, 0, "unknown"},
        {ftCursor, 0, "unknown"},
        {ftADT, 0, "unknown"},
        {static_cast<TFieldType>(36), 0, "unknown"},
        {ftString, 255, "varchar"},
        {ftString, 256, "text"},
        {ftSmallint, 0, "smallint"},
        {ftInteger, 0, "integer"},
        {ftAutoInc, 0, "integer"},
        {ftWord, 0, "smallint unsigned"},
        {ftBoolean, 0, "tinyint"},
        {ftFloat, 0, "float"},
        {ftCurrency, 0, "double(8,4)"},
        {ftBCD, 0, "double(8,4)"},
        {ftDate, 0, "date"},
        {ftTime, 0, "datetime"},
        {ftDateTime, 0, "datetime"},
        {ftBytes, 16, "char(16) binary"},
        {ftBytes, 0, "blob"},
        {ftBytes, 256, "blob"},
        {ftVarBytes, 10, "blob"},
        {ftGraphic, 0, "blob"},
        {ftIDispatch, 0, "blob"},
        {ftMemo, 0, "text"},
        {ftFixedChar, 255, "char"},
        {ftWideString, 256, "text"},
        {ftLargeint, 0, "bigint"},
        {ftGuid, 16, "char(38)"},
    };
    // The type number and size are streamed into the failure message because the texts alone do
    // not say which row failed.
    for (const auto& [type, size, expected] : cases)
        EXPECT_EQ(FieldTypeToMySQLType(type, size), QLatin1String(expected)) << int(type) << " " << size;
}

TEST(TypeConversion, MySQLTypesToFieldTypes)
{
    // Letter case does not matter, as "INT(11)" shows. Of the doubles, only double(8,4) maps to
    // ftCurrency; double(10,4) and plain DOUBLE give ftFloat. Several real MySQL types, such as
    // text, blob, enum, timestamp and "int unsigned", give ftUnknown.
    const std::tuple<const char*, TFieldType> cases[] = {
        {"tinyint(4)", ftSmallint},   {"INT(11)", ftInteger},     {"mediumint", ftInteger},
        {"bigint(20)", ftLargeint},   {"decimal(10,2)", ftFloat}, {"double(8,4)", ftCurrency},
        {"double(10,4)", ftFloat},    {"DOUBLE", ftFloat},        {"year(4)", ftDate},
        {"datetime", ftDateTime},     {"time", ftTime},           {"char(1)", ftFixedChar},
        {"varchar(40)", ftString},    {"longtext", ftBlob},       {"enum('a','b')", ftUnknown},
        {"timestamp(14)", ftUnknown}, {"text", ftUnknown},        {"int unsigned", ftUnknown},
        {"blob", ftUnknown},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(MySQLTypeToFieldType(QLatin1String(text)), expected) << text;
}

TEST(TypeConversion, MySQLTypesToAccessTypes)
{
    // The second value is the column's extra text, and auto_increment in either letter case turns
    // the int into counter. A numeric length carries over, so varchar(30) becomes text(30), or
    // binary(30) with the binary flag. A non-numeric length, as in varchar(x), falls back to plain
    // text.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"int(11)", "auto_increment", "counter"},
        {"int(11)", "AUTO_INCREMENT", "counter"},
        {"smallint(5) unsigned", "", "byte"},
        {"tinyint(4)", "", "integer"},
        {"int(10) unsigned", "", "integer"},
        {"bigint(20)", "", "long"},
        {"float", "", "double"},
        {"double(8,4)", "", "currency"},
        {"double", "", "double"},
        {"real", "", "single"},
        {"decimal(10,2)", "", "double"},
        {"date", "", "date"},
        {"year(4)", "", "date"},
        {"datetime", "", "datetime"},
        {"time", "", "datetime"},
        {"char(1)", "", "char(1)"},
        {"varchar(30)", "", "text(30)"},
        {"varchar(30) binary", "", "binary(30)"},
        {"text", "", "memo"},
        {"tinyblob", "", "binary(255)"},
        {"tinytext", "", "memo(255)"},
        {"longtext", "", "longbinary"},
        {"enum('a','b')", "", "enum_unsupported"},
        {"set('x')", "", "set_unsupported"},
        {"geometry", "", "unknown"},
        {"varchar(x)", "", "text"},
    };
    for (const auto& [text, extra, expected] : cases)
        EXPECT_EQ(MySQLTypeToAccessType(QLatin1String(text), QLatin1String(extra)), QLatin1String(expected)) << text;
}

TEST(TypeConversion, OnlyBlobTextAndMemoAreLongTypeNames)
{
    // Names compare without regard to case. The empty name counts as non-blob, and so does
    // longtext, even though it maps to a long Access type.
    for (const char* name : {"blob", "Text", "MEMO"})
        EXPECT_FALSE(IsNonBlobType(QLatin1String(name))) << name;
    for (const char* name : {"longtext", "char", "Counter", ""})
        EXPECT_TRUE(IsNonBlobType(QLatin1String(name))) << name;
}

TEST(TypeConversion, IndexKindsAndTheirTexts)
{
    // A new index starts as ikNone with no kind text. SetKind takes the primary flag first and the
    // unique flag second.
    TSimpleIndex index(QStringLiteral("t"));
    EXPECT_EQ(index.Kind, ikNone);
    index.SetKind(true, true);
    EXPECT_EQ(index.Kind, ikPrimaryKey);
    EXPECT_EQ(index.KindText, QStringLiteral("primary key"));
    index.SetKind(false, true);
    EXPECT_EQ(index.KindText, QStringLiteral("unique key"));
    // Neither primary nor unique gives ikIndex but writes no new kind text.
    index.SetKind(false, false);
    EXPECT_EQ(index.Kind, ikIndex);
    EXPECT_EQ(index.KindText, QStringLiteral("unique key")); // a plain index keeps the old text
}

TEST(TypeConversion, IndexLinesForBothTargets)
{
    struct Case {
        bool Primary, Unique;
        const char* Name;
        QStringList Columns;
        const char* MySQL;
        const char* Access;
    };
    const Case cases[] = {
        {true,
         true,
         "PRIMARY",
         {"id"},
         "  primary key `PRIMARY` (`id`)",
         "create index [idx_PRIMARY] on [my table] ([id]) with primary"},
        {false, true, "uk", {"a", "b c"}, "  unique key `uk` (`a`,`b c`)", "  CONSTRAINT [uk] UNIQUE ([a],[b c])"},
        {false, false, "k`1", {"x,y"}, "  key `k``1` (`x,y`)", "  /** CONSTRAINT [k`1] ([x,y]) **/"},
        {false, false, "a*/b", {"c*/"}, "  key `a*/b` (`c*/`)", "  /** CONSTRAINT [a* /b] ([c* /]) **/"},
    };
    for (const Case& c : cases) {
        for (TScriptTarget target : {stMySQL, stMSAccess}) {
            // A fresh index is built for each target because the Access path renames a primary
            // index.
            TSimpleIndex index(QStringLiteral("my table"));
            index.Name = QLatin1String(c.Name);
            index.Columns = c.Columns;
            index.SetKind(c.Primary, c.Unique);
            QString line;
            IndexDefinitionText(index, target, line);
            EXPECT_EQ(line, QLatin1String(target == stMySQL ? c.MySQL : c.Access)) << c.Name;
        }
    }
}

TEST(TypeConversion, AccessRenamesThePrimaryIndexOnce)
{
    TSimpleIndex index(QStringLiteral("orders"));
    index.Name = QStringLiteral("PRIMARY");
    index.Columns << QStringLiteral("id");
    index.SetKind(true, true);
    QString line;
    // The index is passed twice. The idx_ prefix is added only once, and the second call replaces
    // the line rather than appending to it.
    IndexDefinitionText(index, stMSAccess, line);
    IndexDefinitionText(index, stMSAccess, line);
    EXPECT_EQ(index.Name, QStringLiteral("idx_PRIMARY"));
    EXPECT_EQ(line, QStringLiteral("create index [idx_PRIMARY] on [orders] ([id]) with primary"));
}

TEST(TypeConversion, UndecidedIndexOrUnknownTargetLeavesTheLine)
{
    TSimpleIndex index(QStringLiteral("t"));
    index.Name = QStringLiteral("i");
    index.Columns << QStringLiteral("c");
    // The line is an out-parameter. "kept" shows that nothing was written while the kind was still
    // ikNone.
    QString line = QStringLiteral("kept");
    IndexDefinitionText(index, stMySQL, line);
    EXPECT_EQ(line, QStringLiteral("kept"));
    index.SetKind(false, true);
    // A raw target value cast from an integer also leaves the line untouched.
    IndexDefinitionText(index, static_cast<TScriptTarget>(2), line);
    EXPECT_EQ(line, QStringLiteral("kept"));
}

} // namespace
