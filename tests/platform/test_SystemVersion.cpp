// The system's version record and the text the program information shows for it.
#include "platform/SystemVersion.h"

#include <QSysInfo>

#include <gtest/gtest.h>

#include <sys/utsname.h>

namespace {

// A Windows platform gets its family name, two spaces and "(minor.build)", e.g. {4, 10, 1998,
// spWin32Windows} gives "Windows 98  (10.1998)"; spOther gets its own name and
// "(major.minor.build)".
TEST(GetWindowsVersionText, NamesTheVersionsItKnowsAndAddsMinorAndBuild)
{
    struct Case {
        TSystemVersionInfo Info;
        const char* Text;
    };
    const Case cases[] = {
        {{4, 0, 950, spWin32Windows, {}}, "Windows 95  (0.950)"},
        {{4, 10, 1998, spWin32Windows, {}}, "Windows 98  (10.1998)"},
        {{5, 0, 2195, spWin32NT, {}}, "Windows 2000/NT5  (0.2195)"},
        {{5, 1, 2600, spWin32NT, {}}, "Windows 2000/NT5  (1.2600)"},
        // Only the 95 family has the names of major version 4: NT 4 has none, nor has Me.
        {{4, 0, 1381, spWin32NT, {}}, "  (0.1381)"},
        {{4, 90, 3000, spWin32Windows, {}}, "  (90.3000)"},
        {{6, 1, 0, spWin32NT, {}}, "  (1.0)"},
        {{0, 0, 0, spWin32NT, {}}, "  (0.0)"},
        // Another system keeps its own name, whatever its numbers, and its release all three.
        {{5, 15, 153, spOther, QStringLiteral("Debian GNU/Linux 12 (bookworm)")},
         "Debian GNU/Linux 12 (bookworm)  (5.15.153)"},
        {{6, 18, 44, spOther, {}}, "  (6.18.44)"},
        {{5, 0, 0, spOther, {}}, "  (5.0.0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(GetWindowsVersionText(c.Info), QString::fromLatin1(c.Text));
    }
}

// Reading stops at the first character that is neither a digit nor a separating dot, so
// "4.19rc1.7" gives 4, 19, 0. A part too large for an int reads as 0 but does not stop the later
// parts: "99999999999.2.3" gives 0, 2, 3.
TEST(SystemVersionFromRelease, ReadsEachPartUpToItsFirstNonDigit)
{
    struct Case {
        const char* Release;
        int Major, Minor, Build;
    };
    const Case cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"5.15.153.1-microsoft-standard-WSL2", 5, 15, 153},
        {"6.18.44-fc-v2771", 6, 18, 44},
        {"4.19rc1.7", 4, 19, 0},
        {"6", 6, 0, 0},
        {"", 0, 0, 0},
        {"linux", 0, 0, 0},
        {"99999999999.2.3", 0, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Release);
        const TSystemVersionInfo info = SystemVersionFromRelease(QString::fromLatin1(c.Release));
        EXPECT_EQ(info.MajorVersion, c.Major);
        EXPECT_EQ(info.MinorVersion, c.Minor);
        EXPECT_EQ(info.BuildNumber, c.Build);
        EXPECT_EQ(info.Platform, spOther);
        EXPECT_TRUE(info.Name.isEmpty());
    }
}

// The expected record is the uname release parsed by the same function, so only the reading of the
// running kernel is tested here; the positive major version shows the release did parse.
TEST(GetSystemVersionInfo, IsTheRunningKernelsRelease)
{
    utsname name{};
    ASSERT_EQ(uname(&name), 0);
    TSystemVersionInfo expected = SystemVersionFromRelease(QString::fromLocal8Bit(name.release));
    // The name comes from Qt's pretty product name, so the no-argument text must carry the
    // system's name as well as its numbers.
    expected.Name = QSysInfo::prettyProductName();
    const TSystemVersionInfo info = GetSystemVersionInfo();
    EXPECT_GT(info.MajorVersion, 0);
    EXPECT_EQ(info.MajorVersion, expected.MajorVersion);
    EXPECT_EQ(info.MinorVersion, expected.MinorVersion);
    EXPECT_EQ(info.BuildNumber, expected.BuildNumber);
    EXPECT_EQ(GetWindowsVersionText(), GetWindowsVersionText(expected));
}

} // namespace
