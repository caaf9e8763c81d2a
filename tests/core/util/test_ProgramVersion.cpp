/*
 * Checks month names, the build date text taken from a file's modification time, and the version
 * and build date captions of the running program.
 */
#include "core/util/ProgramVersion.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(ProgramVersion, MonthNames)
{
    EXPECT_EQ(MonthName(1, true), QStringLiteral("Jan"));
    EXPECT_EQ(MonthName(10, true), QStringLiteral("Oct"));
    EXPECT_EQ(MonthName(12, false), QStringLiteral("December"));
    EXPECT_EQ(MonthName(5, false), QStringLiteral("May"));
    // An out-of-range month returns the fallback given, and without one an empty string, as 13
    // shows.
    EXPECT_EQ(MonthName(0, true, QStringLiteral("as before")), QStringLiteral("as before"));
    EXPECT_EQ(MonthName(13, false), QString());
}

TEST(ProgramVersion, BuildDateIsTheFilesLocalDay)
{
    TempEnvironment env;
    const QString path = env.WriteFile(QStringLiteral("prog"), "x");
    struct Case {
        QDateTime Written;
        const char* Text;
    };
    const Case cases[] = {
        {QDateTime(QDate(2003, 1, 5), QTime(12, 0)), "5-Jan-2003"},
        {QDateTime(QDate(2024, 10, 31), QTime(23, 59)), "31-Oct-2024"},
    };
    // setFileTime needs an open file, so each case reopens it; the day prints without a leading
    // zero, as "5-Jan-2003" shows.
    for (const Case& c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(c.Written, QFileDevice::FileModificationTime));
        f.close();
        EXPECT_EQ(BuildDateText(path), QString::fromLatin1(c.Text));
    }
    // A missing file gives an empty text rather than an error.
    EXPECT_EQ(BuildDateText(path + QStringLiteral(".missing")), QString());
}

TEST(ProgramVersion, CaptionsOfTheRunningProgram)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    // An application object lets applicationFilePath name this test program, whose own file date
    // the caption must show.
    QCoreApplication app(argc, argv);
    EXPECT_EQ(ProgramVersionCaption(), QStringLiteral("Version " TAVLO_FILE_VERSION));
    EXPECT_TRUE(ProgramBuildDateCaption().startsWith(QStringLiteral("Build Date: ")));
    EXPECT_EQ(ProgramBuildDateCaption(),
              QStringLiteral("Build Date: ") + BuildDateText(QCoreApplication::applicationFilePath()));
}

} // namespace
