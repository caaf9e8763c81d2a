/*
 * Checks the mask matcher against table cases: MatchesMask compares a whole name with a mask of
 * "*", "?" and bracket classes, ignoring case; constructing a TMask from a malformed mask raises
 * EMaskException naming the mask and a position; MatchesMaskList tests a name against
 * semicolon-separated include and exclude masks.
 */
#include "core/sql/NameMask.h"

#include <gtest/gtest.h>

namespace {

TEST(Masks, MatchWholeNamesInAnyCase)
{
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    };
    // Case folding goes one character to one: "ü" meets "Ü" and "ß" meets itself, but "ß" never
    // matches "SS".
    const Case cases[] = {
        {"*", "", true},
        {"*", "anything", true},
        {"ord*", "Orders", true},
        {"ORD*", "orders", true},
        {"ord*", "xorders", false},
        {"sp_?elp", "sp_help", true},
        {"sp_?elp", "sp_elp", false},
        {"*s", "orders", true},
        {"*d*s", "orders", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"[abc]*", "Bob", true},
        {"[a-f]x", "Ex", true},
        {"[a-f]x", "gx", false},
        {"[!a-f]x", "gx", true},
        {"[!abc]*", "apple", false},
        {"t[0-9][0-9]", "t42", true},
        {"t[0-9][0-9]", "t4", false},
        {"", "", true},
        {"", "x", false},
        {"**x", "x", true},
        {"Grüße*", "GRÜSSE", false},
        {"grüße*", "GRÜßE und mehr", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.match)
            << c.mask << " / " << c.name;
}

TEST(Masks, MalformedMasksRaiseWithMaskAndPosition)
{
    // Positions count from 1: "ab[cd" reports 6, one past its end, where the class is still open;
    // "[]" reports 2, the bracket closing an empty class.
    const std::pair<const char*, const char*> cases[] = {
        {"ab[cd", "'ab[cd' is an invalid mask at (6)"},
        {"[]", "'[]' is an invalid mask at (2)"},
        {"[a-]", "'[a-]' is an invalid mask at (4)"},
        {"[z-a]", "'[z-a]' is an invalid mask at (4)"},
    };
    for (auto [mask, message] : cases) {
        try {
            TMask m(QString::fromUtf8(mask));
            // Reached only if the constructor accepts the mask, so every listed mask must throw.
            ADD_FAILURE() << "accepted " << mask;
        } catch (const EMaskException& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(message));
        }
    }
}

TEST(MatchesMaskList, FirstMatchingIncludeDecidesWithTheExcludes)
{
    struct Case {
        const char* name;
        const char* include;
        const char* exclude;
        bool match;
    };
    // A name must match an include mask and no exclude mask; "*" in both therefore rejects
    // everything.
    const Case cases[] = {
        {"sp_add", "sp_*;x*", "sp_h*", true},
        {"xtest", "sp_*;x*", "sp_h*", true},
        {"sp_help", "sp_*;x*", "sp_h*", false},
        {"other", "sp_*;x*", "sp_h*", false},
        {"anything", "*", "*", false},
        {"Orders", "ord*", "", true},
        {"Orders", "", "", false}, // an empty include mask matches only an empty name
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            MatchesMaskList(QString::fromUtf8(c.name), QString::fromUtf8(c.include), QString::fromUtf8(c.exclude)),
            c.match)
            << c.name << " " << c.include << " / " << c.exclude;
    // A malformed include mask raises instead of counting as no match.
    EXPECT_THROW(MatchesMaskList(QStringLiteral("x"), QStringLiteral("[x"), QString()), EMaskException);
}

} // namespace
