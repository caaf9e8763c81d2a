// Dotted version numbers: parsing and comparing part by part.
#include "core/util/VersionNumbers.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionNumbers, Parsing)
{
    struct Case {
        const char* Text;
        TVersionNumbers Expected;
    };
    // Parts fill fields by how many there are: one part is the Release, two are Major and Release,
    // and three are Major, Minor and Release. With five parts, as in 5.7.1.2.3, only the first
    // three are kept and Build stays 0.
    const Case cases[] = {
        {"1.0.1.88", {1, 0, 1, 88}},
        {"3.23.49", {3, 23, 49, 0}},
        {"4.1", {4, 0, 1, 0}},
        {"5", {0, 0, 5, 0}},
        {"3.x.2", {3, 0, 2, 0}},
        {"8.0.36", {8, 0, 36, 0}},
        {"15.00.2000", {15, 0, 2000, 0}},
        // A part that is not all digits counts 0.
        {"10.11.6-MariaDB-0+deb12u1", {10, 11, 0, 0}},
        {"4.0.20-nt", {4, 0, 0, 0}},
        {"5.7.1.2.3", {5, 7, 1, 0}},
        {"", {0, 0, 0, 0}},
        {"abc", {0, 0, 0, 0}},
        {"99999999999.1.2", {0, 1, 2, 0}},
    };
    // Each field is compared on its own, so a failure names both the field and the input text.
    for (const Case& c : cases) {
        const TVersionNumbers v = ParseVersionNumbers(QString::fromLatin1(c.Text));
        EXPECT_EQ(v.Major, c.Expected.Major) << c.Text;
        EXPECT_EQ(v.Minor, c.Expected.Minor) << c.Text;
        EXPECT_EQ(v.Release, c.Expected.Release) << c.Text;
        EXPECT_EQ(v.Build, c.Expected.Build) << c.Text;
    }
}

TEST(VersionNumbers, ComparePartByPart)
{
    struct Case {
        TVersionNumbers A, B;
        int Order; // -1: A < B, 0: equal, 1: A > B
    };
    const Case cases[] = {
        {{4, 1, 0, 0}, {4, 1, 0, 0}, 0},  {{4, 1, 0, 0}, {5, 0, 0, 0}, -1}, {{10, 0, 0, 0}, {9, 99, 99, 99}, 1},
        {{8, 0, 36, 0}, {8, 0, 4, 0}, 1}, {{1, 0, 1, 88}, {1, 0, 1, 9}, 1}, {{3, 23, 49, 0}, {3, 23, 49, 1}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.A == c.B, c.Order == 0);
        EXPECT_EQ(c.A < c.B, c.Order < 0);
        EXPECT_EQ(c.A > c.B, c.Order > 0);
        EXPECT_EQ(c.A <= c.B, c.Order <= 0);
    }
    // Parsed values order the same way, by number and not as text.
    EXPECT_LT(ParseVersionNumbers(QStringLiteral("4.1.22")), ParseVersionNumbers(QStringLiteral("5.0.1")));
    EXPECT_GT(ParseVersionNumbers(QStringLiteral("8.0.36")), ParseVersionNumbers(QStringLiteral("8.0.4")));
}

} // namespace
