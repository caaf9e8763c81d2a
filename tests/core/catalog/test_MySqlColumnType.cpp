// MySQL column types split into the type name and its length or values.
#include "core/catalog/MySqlColumnType.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

TEST(SplitMySQLColType, TypeNameAndLengthOrValues)
{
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
