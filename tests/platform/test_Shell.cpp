// File associations: the settings store's HKEY_CLASSES_ROOT keys, and the freedesktop MIME
// database with the desktop's default application.
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Each extension's default value names a class, and CanOpen is true only when that class has a
// shell\open\command key; "HTM" finds the ".htm" key whatever the case, while "csv" and the empty
// extension have no key and give an empty class.
TEST(RegistryFileAssociations, AClassOpensTheFileWhenItHasShellOpen)
{
    TempEnvironment env;
    {
        // The inner block ends this TRegistry before the associations object is made, so the
        // lookups below read the keys through a separate object.
        TRegistry reg(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\.htm"), true));
        reg.WriteString(QString(), QStringLiteral("htmlfile"));
        // Only htmlfile gets an open command, so ".htm" is the one extension expected to open.
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\htmlfile\\shell\\open\\command"), true));
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\.rtf"), true));
        reg.WriteString(QString(), QStringLiteral("rtffile"));
        // rtffile has a shell verb, but it is print rather than open, so ".rtf" names its class
        // yet cannot open.
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\rtffile\\shell\\print"), true));
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\.xls"), true)); // no class named
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\.bad"), true));
        // A class name holding a parent-path step is returned as written by FileClass, but CanOpen
        // stays false for it.
        reg.WriteString(QString(), QStringLiteral("..\\htmlfile"));
    }
    auto assoc = CreateRegistryFileAssociations();
    struct Case {
        const char* Extension;
        const char* Class;
        bool Opens;
    };
    const Case cases[] = {
        {"htm", "htmlfile", true}, {"HTM", "htmlfile", true},      {"rtf", "rtffile", false}, {"xls", "", false},
        {"csv", "", false},        {"bad", "..\\htmlfile", false}, {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Extension);
        EXPECT_EQ(assoc->FileClass(QString::fromLatin1(c.Extension)), QString::fromLatin1(c.Class));
        EXPECT_EQ(assoc->CanOpen(QString::fromLatin1(c.Extension)), c.Opens);
    }
}

// The desktop's answer comes from `xdg-mime query default`; a script of that name on PATH
// gives the answers a desktop would (xdg-utils is not installed here).
class DesktopFileAssociations : public ::testing::Test {
protected:
    // PATH is saved here so that the change each Desktop call makes is undone in TearDown.
    void SetUp() override { FOldPath = qgetenv("PATH"); }
    void TearDown() override { qputenv("PATH", FOldPath); }

    // Writes a shell script called xdg-mime into the work directory's bin, makes it executable by
    // its owner and puts that directory first on PATH, so the associations object runs the script
    // in place of the real tool.
    void Desktop(const QByteArray& script)
    {
        const QString bin = Env.WorkDir() + QStringLiteral("/bin");
        QDir().mkpath(bin);
        QFile f(bin + QStringLiteral("/xdg-mime"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\n" + script);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");
    }

    TempEnvironment Env;
    QByteArray FOldPath;
};

// The MIME type checks run before any script is on PATH, so FileClass comes from the MIME database
// and not from xdg-mime.
TEST_F(DesktopFileAssociations, TheMimeTypeAndItsDefaultApplicationDecide)
{
    auto assoc = CreateDesktopFileAssociations();
    EXPECT_EQ(assoc->FileClass(QStringLiteral("htm")), QStringLiteral("text/html"));
    EXPECT_EQ(assoc->FileClass(QStringLiteral("rtf")), QStringLiteral("application/rtf"));
    EXPECT_TRUE(assoc->FileClass(QStringLiteral("nosuchextension")).isEmpty());

    struct Case {
        const char* Name;
        QByteArray Script;
        bool Opens;
    };
    const Case cases[] = {
        {"a default application", "[ \"$3\" = text/html ] && echo browser.desktop\n", true},
        {"no default application", "exit 0\n", false},
        {"the query fails", "echo oops >&2; exit 4\n", false},
        {"no xdg-mime at all", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // An empty script stands for a desktop without xdg-mime: PATH then points only at a
        // directory that does not exist.
        if (c.Script.isEmpty())
            qputenv("PATH", QFile::encodeName(Env.WorkDir() + QStringLiteral("/empty")));
        else
            Desktop(c.Script);
        // The answer is kept for the run, so each desktop gets an associations object of its own.
        auto fresh = CreateDesktopFileAssociations();
        // KnownCanOpen stays empty until the first CanOpen call and afterwards holds that call's
        // answer.
        EXPECT_FALSE(fresh->KnownCanOpen(QStringLiteral("htm")).has_value());
        EXPECT_EQ(fresh->CanOpen(QStringLiteral("htm")), c.Opens);
        EXPECT_EQ(fresh->KnownCanOpen(QStringLiteral("htm")), std::optional<bool>(c.Opens));
    }
    // This script names an application for any query, yet an extension with no MIME type still
    // cannot open, and that false answer is remembered.
    Desktop("echo browser.desktop\n");
    EXPECT_FALSE(assoc->CanOpen(QStringLiteral("nosuchextension")));
    EXPECT_EQ(assoc->KnownCanOpen(QStringLiteral("nosuchextension")), std::optional<bool>(false));
}

} // namespace
