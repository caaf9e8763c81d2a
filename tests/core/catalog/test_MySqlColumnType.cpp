// MySQL column types split into the type name and its length or values.
#include "core/catalog/MySqlColumnType.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

TEST(SplitMySQLColType, TypeNameAndLengthOrValues)
{
    // The type name is the text before the opening parenthesis, and Length is the text inside it.
    // A ")" within a quoted set value does not end the list, and trailing words such as unsigned
    // are dropped. With no parentheses Length is "n/a", and an unclosed parenthesis leaves both
    // empty.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"int(11) unsigned", "int", "11"},
        {"enum('x','y')", "enum", "'x','y'"},
        {"date", "date", "n/a"},
        {"decimal(10,2)", "decimal", "10,2"},
        {"varchar(40", "", ""},
        {"set('a)','b')", "set", "'a)','b'"},
    };
    for (const auto& [text, type, length] : cases) {
        MySQLColTypeLengthRec rec;
        SplitMySQLColType(QLatin1String(text), rec);
        EXPECT_EQ(rec.TypeName, QLatin1String(type)) << text;
        EXPECT_EQ(rec.Length, QLatin1String(length)) << text;
    }
}

} // namespace

namespace {

TEST(GetMySQLColType, NamesOfTheTableAndTheirLengths)
{
    // Matching ignores case and any length in parentheses. Names outside the table, such as
    // TinyText, LongBlob or bit, give mctUnlisted.
    const std::tuple<const char*, TMySQLColType> cases[] = {
        {"varchar(20)", mctVarchar}, {"VARCHAR", mctVarchar},
        {"char(1)", mctChar},        {"Float(8)", mctFloat},
        {"float(4)", mctFloat},      {"int", mctInteger},
        {"Integer", mctInteger},     {"DateTime", mctDatetime},
        {"Enum", mctEnum},           {"Set", mctSet},
        {"TinyText", mctUnlisted},   {"Double Precision", mctUnlisted},
        {"LongBlob", mctUnlisted},   {"bit", mctUnlisted},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(GetMySQLColType(QLatin1String(name)), code) << name;
    EXPECT_EQ(GetMySQLColTypeName(mctInteger), QStringLiteral("integer"));
    // A code past the table and mctUnlisted both have no name.
    EXPECT_EQ(GetMySQLColTypeName(TMySQLColType(15)), QString());
    EXPECT_EQ(GetMySQLColTypeName(mctUnlisted), QString());
    EXPECT_FALSE(MySQLTypeHasNoLength(mctVarchar));
    EXPECT_TRUE(MySQLTypeHasNoLength(mctDecimal));
    // Date, year and string-like types take quoted literals. Integer, decimal, timestamp, blob and
    // null do not.
    for (TMySQLColType code : {mctDate, mctYear, mctChar, mctVarchar, mctText, mctSet, mctEnum})
        EXPECT_TRUE(MySQLTypeNeedsQuotes(code)) << int(code);
    for (TMySQLColType code : {mctInteger, mctDecimal, mctTimestamp, mctBlob, mctNull})
        EXPECT_FALSE(MySQLTypeNeedsQuotes(code)) << int(code);
    // A string that is not wholly a number gives 0 rather than its leading digits.
    EXPECT_EQ(SafeStrToInt(QStringLiteral("12")), 12);
    EXPECT_EQ(SafeStrToInt(QStringLiteral("1x")), 0);
}

TEST(QuoteValueList, TypedListsAndListsAsTheServerWritesThem)
{
    // A plain list is split on commas and each item is put in single quotes, and double quotes are
    // turned into single ones. A doubled quote inside an unquoted item, as in a''b, disappears. A
    // backslash-escaped quote becomes a doubled one, and a list already in the server's form is
    // kept unchanged.
    const std::tuple<const char*, const char*> cases[] = {
        {"a,b", "'a','b'"},
        {"'a','b'", "'a','b'"},
        {"\"a\",\"b\"", "'a','b'"},
        {"a", "'a'"},
        {"a''b,c", "'ab','c'"},
        // The server's own form, which must come back unchanged: doubled quotes, backslashes and
        // blanks inside values.
        {"'it''s','a\\\\b','x y'", "'it''s','a\\\\b','x y'"},
        {"'it\\'s'", "'it''s'"},
        {"\"x y\",z", "'x y','z'"},
    };
    for (const auto& [text, quoted] : cases)
        EXPECT_EQ(QuoteValueList(QString::fromUtf8(text)), QString::fromUtf8(quoted)) << text;
    // Undoes the server's quoting: each doubled quote and each doubled backslash becomes one
    // character.
    EXPECT_EQ(MySQLValueListItems(QStringLiteral("'it''s','a\\\\b'")), (QStringList{"it's", "a\\b"}));
}

TEST(SplitTypeAttributes, TrailingSignAndZerofillWords)
{
    // Only the sign and zerofill words at the end are split off, in the case they were written in.
    // A lone unsigned stays as the name, and Double Precision stays whole.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"int unsigned", "int", "unsigned"},
        {"bigint UNSIGNED zerofill", "bigint", "UNSIGNED zerofill"},
        {"Double Precision", "Double Precision", ""},
        {"varchar", "varchar", ""},
        {"unsigned", "unsigned", ""},
    };
    for (const auto& [text, name, attributes] : cases) {
        QString n, a;
        SplitTypeAttributes(QLatin1String(text), n, a);
        EXPECT_EQ(n, QLatin1String(name)) << text;
        EXPECT_EQ(a, QLatin1String(attributes)) << text;
    }
    EXPECT_EQ(MySQLTypeAttributes(QStringLiteral("int(10) unsigned zerofill")), QStringLiteral("unsigned zerofill"));
    // For double, unsigned is not reported as an attribute.
    EXPECT_EQ(MySQLTypeAttributes(QStringLiteral("double unsigned")), QString());
}

// A field with only its name, type code and optional type name set; every other member keeps its
// default.
TMysqlField Field(const char* name, TMySQLColType code, const char* typeName = "")
{
    TMysqlField f;
    f.Name = QString::fromUtf8(name);
    f.TypeCode = code;
    f.TypeName = QString::fromUtf8(typeName);
    return f;
}

TEST(MySQLColumnClause, ClausesOfTheStructureEditor)
{
    TMysqlField id = Field("id", mctInteger);
    id.Key = QStringLiteral("pri");
    id.Extra = QStringLiteral("auto_increment");
    // The clause parts are joined with single spaces even when a part is empty, hence the double
    // space after the type and the trailing space. The name is backquoted, not null follows from
    // AllowNull being false, and key pri adds PRIMARY KEY.
    EXPECT_EQ(MySQLColumnClause(id), QStringLiteral("`id` integer  not null auto_increment PRIMARY KEY "));

    TMysqlField kind = Field("kind", mctEnum);
    kind.AllowNull = true;
    kind.Values = QuoteValueList(QStringLiteral("a,b"));
    // The enum's quoted value list goes into the parentheses after the type.
    EXPECT_EQ(MySQLColumnClause(kind), QStringLiteral("`kind` enum('a','b') null   "));

    TMysqlField price = Field("price", mctDecimal);
    price.Size = QStringLiteral("10,2");
    price.Attributes = QStringLiteral("unsigned");
    price.Default = QStringLiteral("1.50");
    // Size supplies the parentheses, the attribute follows them, and the decimal default is
    // written bare.
    EXPECT_EQ(MySQLColumnClause(price), QStringLiteral("`price` decimal(10,2) unsigned not null   Default 1.50"));

    TMysqlField odd = Field("odd `name`", mctUnlisted, "TinyText");
    odd.AllowNull = true;
    odd.Default = QStringLiteral("it's \\ \"x\"");
    odd.Collation = QStringLiteral("utf8mb4_bin");
    odd.Comment = QStringLiteral("note's");
    // A backquote in the name is doubled. In the default, the quote is doubled, and the backslash
    // and each double quote get a backslash. The collation is backquoted and the comment's quote
    // doubled, and the unlisted type is written by its TypeName.
    EXPECT_EQ(MySQLColumnClause(odd),
              QStringLiteral("`odd ``name``` TinyText  null   Default 'it''s \\\\ \\\"x\\\"' collate `utf8mb4_bin` "
                             "comment 'note''s'"));
}

TEST(DefaultClause, ByTheKindOfTheLiteral)
{
    struct Case {
        TMySQLColType Code;
        const char* TypeName;
        const char* Default;
        const char* Clause;
    };
    // A number stays bare only for a numeric type, so varchar quotes 10. A default already in
    // quotes, NULL and current_timestamp in either form get no added quotes, and an empty default
    // gives no clause. For unlisted types the type name decides: TinyText keeps the quoted 'q',
    // and Double Precision takes a bare 2.5.
    const Case cases[] = {
        {mctInteger, "", "10", "Default 10"},
        {mctVarchar, "", "10", "Default '10'"},
        {mctVarchar, "", "Abc", "Default 'Abc'"},
        {mctVarchar, "", "''", "Default ''"},
        {mctVarchar, "", "", ""},
        {mctTimestamp, "", "current_timestamp()", "Default current_timestamp()"},
        {mctTimestamp, "", "CURRENT_TIMESTAMP", "Default CURRENT_TIMESTAMP"},
        {mctDate, "", "2020-01-02", "Default '2020-01-02'"},
        {mctInteger, "", "NULL", "Default NULL"},
        {mctUnlisted, "TinyText", "'q'", "Default 'q'"},
        {mctUnlisted, "Double Precision", "2.5", "Default 2.5"},
    };
    for (const Case& c : cases) {
        TMysqlField f = Field("c", c.Code, c.TypeName);
        f.Default = QString::fromUtf8(c.Default);
        EXPECT_EQ(DefaultClause(f), QString::fromUtf8(c.Clause)) << c.Default;
    }
}

TEST(GetDefinition, DefinitionOfANewTableColumn)
{
    TMysqlField c = Field("c", mctVarchar);
    c.Length = 20;
    c.AllowNull = true;
    c.Key = QStringLiteral("pri");
    QString text;
    // The written text carries no null word and no key, only padding spaces. The call also clears
    // Key on the field itself.
    c.GetDefinition(text);
    // The key goes to the table's own primary key clause.
    EXPECT_EQ(text, QStringLiteral("`c` varchar(20)    "));
    EXPECT_TRUE(c.Key.isEmpty());
    // Length 20 becomes the parenthesised size.
    EXPECT_EQ(GetMySQLColSizeText(c), QStringLiteral("(20)"));
}

} // namespace
