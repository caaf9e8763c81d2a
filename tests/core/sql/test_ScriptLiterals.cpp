// Column defaults written by the kind of their literal, and names inside comments.
#include "core/sql/ScriptLiterals.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Each default goes through MySQLColumnDefault with its column's type and is then written by
// DefaultLiteral for both dialects. Numeric, NULL, bit, year, parenthesised and current_timestamp
// defaults stay bare. Character, enum, set and date/time defaults become single-quoted with inner
// quotes doubled. The dialects differ only in backslashes and double quotes: a\b"c becomes
// 'a\\b\"c' for MySQL but stays 'a\b"c' for Access.
TEST(ScriptLiterals, MySQLDefaultsForBothDialects)
{
    struct Case {
        const char* Type;
        const char* Default;
        const char* ForMySQL;
        const char* ForAccess;
    };
    // The type decides string or not, so "NULL" is bare for int(11) but quoted for varchar(60).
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
        // Without the server's word every default of a character or binary column is a string,
        // however much it reads like a call, a keyword or SQL.
        {"char(36)", "uuid()", "'uuid()'", "'uuid()'"},
        {"varchar(60)", "a(b)", "'a(b)'", "'a(b)'"},
        {"varchar(60)", "now()", "'now()'", "'now()'"},
        {"varchar(60)", "x (y)", "'x (y)'", "'x (y)'"},
        {"varchar(60)", "NULL", "'NULL'", "'NULL'"},
        {"varchar(80)", "a(1), drop column c, add z int default (2)", "'a(1), drop column c, add z int default (2)'",
         "'a(1), drop column c, add z int default (2)'"},
        {"varbinary(8)", "g(1)", "'g(1)'", "'g(1)'"},
        {"set('a','b')", "current_timestamp", "'current_timestamp'", "'current_timestamp'"},
        {"text", "'\\'q\\''", "'\\'q\\''", "'''q'''"},
        {"bit(1)", "b'1'", "b'1'", "b'1'"},
        {"text", "'x''y'", "'x''y'", "'x''y'"},
        {"year(4)", "2020", "2020", "2020"},
    };
    // Each case is checked for both dialects, so a case fails when either written form differs.
    for (const Case& c : cases) {
        const TDefaultValue value = MySQLColumnDefault(QLatin1String(c.Type), QString::fromUtf8(c.Default));
        EXPECT_EQ(DefaultLiteral(value, skMySQL), QString::fromUtf8(c.ForMySQL)) << c.Type << " " << c.Default;
        EXPECT_EQ(DefaultLiteral(value, skAccess), QString::fromUtf8(c.ForAccess)) << c.Type << " " << c.Default;
    }
}

// MariaDB's information_schema quotes literals and leaves everything else bare; the server's own
// spelling of a literal is written back as it is.
TEST(ScriptLiterals, ServerDefaultsForBothDialects)
{
    const std::tuple<const char*, const char*> cases[] = {
        {"'a(b)'", "'a(b)'"},
        {"'NULL'", "'NULL'"},
        {"'it''s a\\\\b'", "'it''s a\\b'"},
        {"'\\'q\\''", "'''q'''"},
        {"'a\\nb\\%'", "'a\nb\\%'"},
        {"''", "''"},
        {"current_timestamp()", "current_timestamp()"},
        {"concat('a','b')", "concat('a','b')"},
        {"(1 + 2)", "(1 + 2)"},
        {"1.50", "1.50"},
        {"b'101'", "b'101'"},
    };
    for (const auto& [given, forAccess] : cases) {
        // No column type is passed, so the quotes the schema wrote mark a string: 'NULL' stays a
        // string while current_timestamp() and concat(...) stay bare.
        const TDefaultValue value = MySQLSchemaDefault(QString::fromUtf8(given));
        EXPECT_EQ(DefaultLiteral(value, skMySQL), QString::fromUtf8(given)) << given;
        EXPECT_EQ(DefaultLiteral(value, skAccess), QString::fromUtf8(forAccess)) << given;
    }
}

// ParseMySQLStringLiteral succeeds only when the whole text is one single-quoted literal, and then
// yields its value. Doubled quotes and backslash escapes are undone: \0 gives NUL, \t a tab, \Z
// the character 0x1a, and an unknown escape such as \x gives just its letter. \_ keeps its
// backslash.
TEST(ScriptLiterals, StringLiteralsReadAsTheServerReadsThem)
{
    const std::tuple<const char*, bool, QString> cases[] = {
        {"'a''b'", true, QStringLiteral("a'b")},
        {"'a\\'b\\\\'", true, QStringLiteral("a'b\\")},
        {"'\\0\\t\\Z\\x'", true, QString(QChar(0)) + QStringLiteral("\t\x1ax")},
        {"'\\_'", true, QStringLiteral("\\_")},
        {"''", true, QString()},
        // Not one literal: the backslash takes the closing quote, a lone quote ends it early.
        {"'a\\'", false, QString()},
        {"'a'b'", false, QString()},
        {"'a' or 'b'", false, QString()},
        {"'", false, QString()},
        {"abc", false, QString()},
    };
    for (const auto& [text, ok, value] : cases) {
        // A sentinel value proves that a failed parse leaves the output untouched.
        QString got = QStringLiteral("unchanged");
        EXPECT_EQ(ParseMySQLStringLiteral(QString::fromUtf8(text), got), ok) << text;
        EXPECT_EQ(got, ok ? value : QStringLiteral("unchanged")) << text;
    }
}

// AccessColumnDefault reads Access's own spelling. A double-quoted string with doubled inner
// quotes becomes a single-quoted literal, a #date# becomes a quoted date, and Now() and Yes stay
// bare. For MySQL the inner double quote is backslash-escaped; for Access it is written plain.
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
