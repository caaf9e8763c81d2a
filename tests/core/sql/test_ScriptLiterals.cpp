// Column defaults written by the kind of their literal, and names inside comments.
#include "core/sql/ScriptLiterals.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptLiterals, MySQLDefaultsForBothDialects)
{
    struct Case {
        const char* Type;
        const char* Default;
        const char* ForMySQL;
        const char* ForAccess;
    };
    const Case cases[] = {
        {"int(11)", "0", "0", "0"},
        {"decimal(10,2)", "-1.50", "-1.50", "-1.50"},
        {"float", "1e+20", "1e+20", "1e+20"},
        {"varchar(20)", "abc", "'abc'", "'abc'"},
        {"varchar(20)", "O'Brien", "'O''Brien'", "'O''Brien'"},
        {"varchar(20)", "a\\b\"c", "'a\\\\b\\\"c'", "'a\\b\"c'"},
        {"varchar(5)", "007", "'007'", "'007'"},
        {"char(3)", " a ", "' a '", "' a '"},
        {"enum('a','b''c')", "b'c", "'b''c'", "'b''c'"},
        {"date", "2020-01-01", "'2020-01-01'", "'2020-01-01'"},
        {"datetime", "2020-01-02 03:04:05", "'2020-01-02 03:04:05'", "'2020-01-02 03:04:05'"},
        {"time", "12:00:00", "'12:00:00'", "'12:00:00'"},
        {"timestamp", "current_timestamp()", "current_timestamp()", "current_timestamp()"},
        {"timestamp", "CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"},
        {"datetime(6)", "current_timestamp(6)", "current_timestamp(6)", "current_timestamp(6)"},
        {"int(11)", "NULL", "NULL", "NULL"},
        {"int(11)", "(1 + 2)", "(1 + 2)", "(1 + 2)"},
        {"char(36)", "uuid()", "uuid()", "uuid()"},
        {"bit(1)", "b'1'", "b'1'", "b'1'"},
        {"text", "'x''y'", "'x''y'", "'x''y'"},
        {"year(4)", "2020", "2020", "2020"},
    };
    for (const Case& c : cases) {
        const TDefaultValue value = MySQLColumnDefault(QLatin1String(c.Type), QString::fromUtf8(c.Default));
        EXPECT_EQ(DefaultLiteral(value, skMySQL), QString::fromUtf8(c.ForMySQL)) << c.Type << " " << c.Default;
        EXPECT_EQ(DefaultLiteral(value, skAccess), QString::fromUtf8(c.ForAccess)) << c.Type << " " << c.Default;
    }
}

TEST(ScriptLiterals, AccessDefaultsForBothDialects)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"0", "0", "0"},
        {"\"O'Brien\"", "'O''Brien'", "'O''Brien'"},
        {"\"say \"\"hi\"\"\"", "'say \\\"hi\\\"'", "'say \"hi\"'"},
        {"#2001-02-03#", "'2001-02-03'", "'2001-02-03'"},
        {"Now()", "Now()", "Now()"},
        {"Yes", "Yes", "Yes"},
    };
    for (const auto& [given, forMySQL, forAccess] : cases) {
        const TDefaultValue value = AccessColumnDefault(QString::fromUtf8(given));
        EXPECT_EQ(DefaultLiteral(value, skMySQL), QString::fromUtf8(forMySQL)) << given;
        EXPECT_EQ(DefaultLiteral(value, skAccess), QString::fromUtf8(forAccess)) << given;
    }
}

TEST(ScriptLiterals, NoTextCanEndItsComment)
{
    EXPECT_EQ(CommentSafeText(QStringLiteral("a*/b**/c")), QStringLiteral("a* /b** /c"));
    EXPECT_EQ(CommentSafeText(QStringLiteral("plain")), QStringLiteral("plain"));
}

} // namespace
