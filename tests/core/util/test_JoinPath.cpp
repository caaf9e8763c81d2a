/*
 * Checks that JoinPath puts exactly one "/" between parts: slashes and backslashes on both sides
 * of each seam are dropped, empty parts vanish, and the outer ends of the result stay as written,
 * so "C:\\data\\" keeps its inner backslash while the seam becomes "/". A parameterised suite runs
 * a table of parts against expected results, and one further test passes a braced list.
 */
#include "core/util/JoinPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shows QStrings readably in failure messages.
std::string S(const QString& s)
{
    return s.toStdString();
}

struct JoinCase {
    QStringList parts;
    const char* expected;
};

class JoinPathTest : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinPathTest, JoinsWithSingleSlashes)
{
    // The failure message joins the parts with "|" so empty parts stay visible, e.g. {"a", "",
    // "b"} prints "a||b".
    EXPECT_EQ(S(JoinPath(GetParam().parts)), GetParam().expected) << S(GetParam().parts.join(u'|'));
}

// An empty first part still counts as a seam, so {"", "/b"} gives "b" while {"/", "etc"} keeps its
// leading "/".
INSTANTIATE_TEST_SUITE_P(Cases, JoinPathTest,
                         testing::Values(JoinCase{{"C:\\data\\", "\\grids", "x.map"}, "C:\\data/grids/x.map"},
                                         JoinCase{{"a", "", "b"}, "a/b"}, JoinCase{{"a", "b/"}, "a/b/"},
                                         JoinCase{{"a", "b\\"}, "a/b\\"}, JoinCase{{"/", "etc"}, "/etc"},
                                         JoinCase{{"a//\\", "\\//b"}, "a/b"}, JoinCase{{"a", "///", "b"}, "a/b"},
                                         JoinCase{{"a", "\\"}, "a/"}, JoinCase{{"a"}, "a"},
                                         JoinCase{{"\\a\\"}, "\\a\\"}, JoinCase{{}, ""}, JoinCase{{"", ""}, ""},
                                         JoinCase{{"", "/b"}, "b"}, JoinCase{{"a", "b", "c"}, "a/b/c"},
                                         JoinCase{{"/usr/", "/share/", "/tavlo/", "x.ini"}, "/usr/share/tavlo/x.ini"}));

TEST(JoinPath, TakesABracedListOfParts)
{
    EXPECT_EQ(S(JoinPath({QStringLiteral("/tmp/"), QStringLiteral("t.sql")})), "/tmp/t.sql");
}

} // namespace
