// The stored command lines of the user help items and where the SQL Server help file is found.
#include "core/session/UserHelp.h"

#include "core/util/SettingsKey.h"
#include "platform/Registry.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

const QString kClientSetup = QStringLiteral("\\SOFTWARE\\Microsoft\\MSSQLServer\\ClientSetup");

class UserHelp : public ::testing::Test {
protected:
    static void SetSQLPath(const QString& path)
    {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(kClientSetup, true));
        reg.WriteString(QStringLiteral("SQLPath"), path);
    }
    TempEnvironment FEnv;
};

TEST_F(UserHelp, EntriesAreStoredByNumberAndReadBack)
{
    const struct {
        int Number;
        const char* Text;
    } entries[] = {
        {0, "notepad /tmp/readme.txt"},
        {1, ""},
        {12, "\"/opt/tools/my viewer\" --page=\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& e : entries)
        WriteUserHelpEntry(e.Number, QString::fromUtf8(e.Text));
    for (const auto& e : entries)
        EXPECT_EQ(ReadUserHelpEntry(e.Number), QString::fromUtf8(e.Text)) << e.Number;

    // Stored as values named by the number in decimal under "UserHelp".
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(SettingsKey + QStringLiteral("\\UserHelp")));
    QStringList names;
    reg.GetValueNames(names);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("12")}));

    // Writing again replaces the command line.
    WriteUserHelpEntry(0, QStringLiteral("other"));
    EXPECT_EQ(ReadUserHelpEntry(0), QStringLiteral("other"));
}

TEST_F(UserHelp, MissingEntryReadsAsTheErrorText)
{
    const QString error = QStringLiteral("Error reading query");
    // No section at all.
    EXPECT_EQ(ReadUserHelpEntry(0), error);
    WriteUserHelpEntry(1, QStringLiteral("cmd"));
    for (int number : {0, 2, -1})
        EXPECT_EQ(ReadUserHelpEntry(number), error) << number;
    // A value of another type counts as missing.
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(SettingsKey + QStringLiteral("\\UserHelp"), false));
        reg.WriteInteger(QStringLiteral("3"), 7);
    }
    EXPECT_EQ(ReadUserHelpEntry(3), error);
    EXPECT_EQ(ReadUserHelpEntry(1), QStringLiteral("cmd"));
}

TEST_F(UserHelp, SQLPathFolderHoldingTheHelpFile)
{
    const struct {
        const char* SQLPath; // below the work folder
        const char* File;
    } cases[] = {
        {"client", "client/binn/helpsql.hlp"},
        {"client/", "client/binn/helpsql.hlp"},
        {"with blank\\", "with blank/binn/helpsql.hlp"},
    };
    for (const auto& c : cases) {
        FEnv.WriteFile(QString::fromUtf8(c.File), "help");
        SetSQLPath(FEnv.WorkDir() + QLatin1Char('/') + QString::fromUtf8(c.SQLPath));
        EXPECT_EQ(GetSQLServerHelpFile(), FEnv.WorkDir() + QLatin1Char('/') + QString::fromUtf8(c.File)) << c.SQLPath;
    }
}

TEST_F(UserHelp, SQLPathWithoutTheHelpFileFindsNone)
{
    // The folder exists, the file does not; a folder of that name is no file either.
    FEnv.WriteFile(QStringLiteral("client/binn/other.hlp"), "x");
    SetSQLPath(FEnv.WorkDir() + QStringLiteral("/client"));
    EXPECT_EQ(GetSQLServerHelpFile(), QString());
    QDir(FEnv.WorkDir()).mkpath(QStringLiteral("client/binn/helpsql.hlp"));
    EXPECT_EQ(GetSQLServerHelpFile(), QString());
    SetSQLPath(FEnv.WorkDir() + QStringLiteral("/nowhere"));
    EXPECT_EQ(GetSQLServerHelpFile(), QString());
}

TEST_F(UserHelp, WithoutSQLPathTheUsualPlacesAreTried)
{
    // The usual places are relative names here; they are looked for in the working folder.
    struct Current {
        QString Old = QDir::currentPath();
        ~Current() { QDir::setCurrent(Old); }
    } current;
    ASSERT_TRUE(QDir::setCurrent(FEnv.WorkDir()));
    const QString c = QStringLiteral("c:\\mssql\\binn\\helpsql.hlp");
    const QString d = QStringLiteral("d:\\mssql\\binn\\helpsql.hlp");

    EXPECT_EQ(GetSQLServerHelpFile(), QString());
    SetSQLPath(QString()); // set but empty: as if unset
    EXPECT_EQ(GetSQLServerHelpFile(), QString());
    FEnv.WriteFile(d, "d");
    EXPECT_EQ(GetSQLServerHelpFile(), d);
    FEnv.WriteFile(c, "c");
    EXPECT_EQ(GetSQLServerHelpFile(), c);

    // An SQLPath without the file does not fall back to them.
    SetSQLPath(FEnv.WorkDir() + QStringLiteral("/nowhere"));
    EXPECT_EQ(GetSQLServerHelpFile(), QString());
}

} // namespace
