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

// The greedy backtracking that defines the matching results, kept here as the reference: at
// each closure the longest run of its element first, giving back one at a time.
qsizetype ReferenceMatchAt(QStringView line, qsizetype p, const QString& e, qsizetype j, bool cs)
{
    auto up = [](QChar c) { return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c; };
    auto same = [&](QChar a, QChar b) { return a == b || (!cs && up(a) == up(b)); };
    auto size = [&](qsizetype k) {
        return e[k] == u'@' ? 2 : e[k] == u'[' || e[k] == u'!' ? e[k + 1].unicode() + 2 : 1;
    };
    auto one = [&](qsizetype at, qsizetype k, qsizetype& used) {
        used = 0;
        if (at >= line.size())
            return e[k] == u'$';
        const QChar c = line[at];
        bool inClass = false;
        for (qsizetype i = 0; (e[k] == u'[' || e[k] == u'!') && i < e[k + 1].unicode(); ++i)
            inClass = inClass || same(c, e[k + 2 + i]);
        switch (e[k].unicode()) {
        case u'@': used = 1; return same(c, e[k + 1]);
        case u'.': used = 1; return true;
        case u'^': return at == 0;
        case u'$': return at == line.size() - 1;
        case u'[': used = 1; return inClass;
        default: used = 1; return at < line.size() - 1 && !inClass;
        }
    };
    qsizetype used = 0;
    while (j < e.size()) {
        if (e[j] == u'*') {
            const qsizetype rest = j + 1 + size(j + 1);
            qsizetype k = p;
            while (k < line.size() && one(k, j + 1, used) && used > 0)
                ++k;
            for (; k >= p; --k)
                if (const qsizetype m = ReferenceMatchAt(line, k, e, rest, cs); m >= 0)
                    return m;
            return -1;
        }
        if (!one(p, j, used))
            return -1;
        p += used;
        j += size(j);
    }
    return p;
}

// Every line of up to five characters of a small alphabet, against patterns of one or more
// repeats: the column and the length are the reference's.
TEST(PatternMatcher, RepeatsMatchAsGreedyBacktrackingDoes)
{
    const char* patterns[] = {"a*",     "a*b",     "a*a*x",   "[ab]*x", ".*a",   "a.*b*$",       "^a*b", "x[^a]*$",
                              "[^b]*b", "a*.*a*x", "b*a*b*a", "^.*$",   ".*x.*", "[a-b]*[^x]*x", "A*b",  "a*$"};
    const QString alphabet = QStringLiteral("aAbx\n");
    QStringList lines{QString()};
    for (int length = 1; length <= 5; ++length)
        for (qsizetype i = lines.size() - 1; i >= 0 && lines[i].size() == length - 1; --i)
            for (QChar c : alphabet)
                lines << lines[i] + c;
    for (const char* pattern : patterns) {
        const QString compiled = CompileRegExp(QString::fromLatin1(pattern));
        for (bool cs : {false, true})
            for (const QString& line : lines) {
                int expectedColumn = 0, expectedLength = 0;
                for (qsizetype i = 0; i < line.size() && (compiled[0] != u'^' || i == 0); ++i)
                    if (const qsizetype m = ReferenceMatchAt(line, i, compiled, 0, cs); m >= 0) {
                        expectedColumn = int(i + 1);
                        expectedLength = int(m - i);
                        break;
                    }
                int length = -1;
                ASSERT_EQ(FindRegExp(line, 1, compiled, cs, length), expectedColumn)
                    << pattern << " in \"" << QString(line).replace(u'\n', u'|').toStdString() << "\" " << cs;
                if (expectedColumn > 0) {
                    ASSERT_EQ(length, expectedLength) << pattern << " " << line.toStdString();
                }
            }
    }
}

// Many repeats over a long run that holds no match end at once (backtracking would take ages).
TEST(PatternMatcher, ManyRepeatsOverALongRunEndAtOnce)
{
    const QString compiled = CompileRegExp(QStringLiteral("a*a*a*a*a*a*a*a*a*a*x"));
    const QString run(20000, u'a');
    int length = 0;
    EXPECT_EQ(FindRegExp(run, 1, compiled, false, length), 0);
    EXPECT_EQ(FindRegExp(run + u'x', 1, compiled, false, length), 1);
    EXPECT_EQ(length, 20001);
}

} // namespace
