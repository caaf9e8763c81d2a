#include "core/sql/PatternMatcher.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
    const char* Pattern;
    const char* Line;
    int Column; // 0: no match
    int Length;
    bool CaseSensitive = false;
};

void PrintTo(const MatchCase& c, std::ostream* os)
{
    *os << '"' << c.Pattern << "\" in \"" << QByteArray(c.Line).toPercentEncoding(" ").constData() << '"';
}

class PatternMatches : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PatternMatches, FirstMatchColumnAndLength)
{
    const MatchCase& c = GetParam();
    int length = -1;
    const QString compiled = CompileRegExp(QString::fromUtf8(c.Pattern));
    EXPECT_EQ(FindRegExp(QString::fromUtf8(c.Line), 1, compiled, c.CaseSensitive, length), c.Column);
    if (c.Column > 0) {
        EXPECT_EQ(length, c.Length);
    }
}

// Lines end in CR LF where the scanner would hand them over so.
const MatchCase Literals[] = {
    {"select", "  SELECT x\r\n", 3, 6},
    {"select", "  selec t\r\n", 0, 0},
    {"Select", "select\r\n", 0, 0, true},
    {"Select", "a Select\r\n", 3, 6, true},
    {"grüße", "GRÜSSE\r\n", 0, 0},  // only ASCII letters fold
    {"grüße", "x GRüßE\r\n", 3, 5}, // ... but they do fold around the others
    {"\\.", "ab.c", 3, 1},
    {"\\.", "abc", 0, 0},
    {"a\\", "xa\\y", 2, 2}, // a closing "\" is itself
    {"\\t", "a\tb", 2, 1},  // "\t" is a TAB
    {"\\*", "a*b", 2, 1},
    {"*a", "x*a", 2, 2}, // a leading "*" is literal
    {"*a", "xa", 0, 0},
    {"a^", "xa^", 2, 2}, // "^" elsewhere than first is literal
    {"$a", "x$a", 2, 2}, // "$" elsewhere than last is literal
    {".", "\r\n", 1, 1}, // any character, CR included
    {"x", "", 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Literals, PatternMatches, ::testing::ValuesIn(Literals));

const MatchCase Anchors[] = {
    {"^select", "  select\r\n", 0, 0},
    {"^select", "Select 1\r\n", 1, 6},
    {"end$", "the end\r\n", 0, 0}, // the CR stands between
    {"end.$", "the end\r\n", 5, 4},
    {"end$", "the end", 5, 3}, // a rest without line break ends at its last character ...
    {"$", "ab", 2, 0},         // ... which "$" stands on, consuming nothing
    {"^a*", "bbb", 1, 0},
};
INSTANTIATE_TEST_SUITE_P(Anchors, PatternMatches, ::testing::ValuesIn(Anchors));

const MatchCase Classes[] = {
    {"[a-c]x", "Bx", 1, 2},
    {"[a-c]x", "dx", 0, 0},
    // Never the line's last character, the LF.
    {"[^0-9]", "12\n", 0, 0},
    {"[^0-9]", "12\r\n", 3, 1},
    {"[-a]", "x-", 2, 1},
    {"[-a]", "xA", 2, 1},
    {"[-a]", "xb", 0, 0},
    {"[a-]", "x-", 2, 1},
    // Not a range: z, "-" and a.
    {"[z-a]", "b", 0, 0},
    {"[z-a]", "-", 1, 1},
    {"[z-a]", "Z", 1, 1},
    {"[0-9a-f]x", "gfx", 2, 2},
    {"[\\]]", "a]", 2, 1},
    {"[\\t]", "a\tb", 2, 1},
    // An empty class matches nothing; an open one ends the pattern.
    {"[]x", "x", 0, 0},
    {"abc[de", "xxabcq", 3, 3},
};
INSTANTIATE_TEST_SUITE_P(Classes, PatternMatches, ::testing::ValuesIn(Classes));

// As many as possible, giving back one at a time until the rest matches.
const MatchCase Repeats[] = {
    {"a*b", "xaab", 2, 3},
    {"a*", "xyz", 1, 0},
    {"a*", "aax", 1, 2},
    {"a.*b", "a1b2b3", 1, 5},
    {"[0-9]*x", "a12x", 2, 3},
    {"ab*c", "ac abbbc", 1, 2},
    // A literal "*", repeated.
    {"**", "ab", 1, 0},
    // The negated class stops before the LF, where "$" stands.
    {"x[^a]*$", "xbc\r\n", 1, 4},
};
INSTANTIATE_TEST_SUITE_P(Repeats, PatternMatches, ::testing::ValuesIn(Repeats));

TEST(PatternMatcher, StartsLookingAtTheGivenPosition)
{
    int length = 0;
    const QString compiled = CompileRegExp(QStringLiteral("select"));
    EXPECT_EQ(FindRegExp(u"select select", 2, compiled, false, length), 8);
    EXPECT_EQ(FindRegExp(u"select", 2, compiled, false, length), 0);
    // The start-of-line element holds only at the line's first position.
    EXPECT_EQ(FindRegExp(u"aa", 2, CompileRegExp(QStringLiteral("^a")), false, length), 0);
    // Compiling from a later position drops what stands before it.
    EXPECT_EQ(FindRegExp(u"xbc", 1, CompileRegExp(QStringLiteral("abc"), 2), false, length), 2);
}

TEST(PatternMatcher, PatternsThatCannotCompileAreErrorsNamingThePattern)
{
    for (const char* pattern : {"a**", "^*", "x[0-9]**", "", "[abc", "[^", "["}) {
        SCOPED_TRACE(pattern);
        try {
            CompileRegExp(QString::fromUtf8(pattern));
            ADD_FAILURE() << "compiled";
        } catch (const EPatternError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1Char('"') + QString::fromUtf8(pattern) + QLatin1Char('"')))
                << e.Message().toStdString();
        }
    }
}

TEST(PatternMatcher, ForeignElementsInACompiledStringRaise)
{
    int length = 0;
    try {
        FindRegExp(u"abc", 1, QStringLiteral("Z"), false, length);
        ADD_FAILURE() << "matched";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "should never happen!");
    }
}

} // namespace
