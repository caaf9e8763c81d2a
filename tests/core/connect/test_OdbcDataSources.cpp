// ODBC data sources through the real driver manager (unixODBC, pointed at test files) and the
// administrator commands.
#include "core/connect/OdbcDataSources.h"

#include "core/util/SettingsKey.h"
#include "platform/Registry.h"
#include "platform/data/OdbcEnvironment.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const bool registered = UseTestApplication();

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // FHad records whether the variable was set at all, because qgetenv returns an empty array
    // both for an unset variable and for one set to empty. The name is kept only as a pointer, so
    // it must outlive the object.
    ScopedEnv(const char* name, const QByteArray& value)
        : FName(name), FHad(qEnvironmentVariableIsSet(name)), FOld(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }

private:
    const char* FName;
    bool FHad;
    QByteArray FOld;
};

// The user file mixes the spaced and unspaced "key = value" forms and adds a comment line, an
// [ODBC] section, and a "Both" source that the system file defines as well.
const QByteArray UserIni = "[ODBC Data Sources]\n"
                           "UserShop = SQLite3 shop\n"
                           "[ODBC]\n"
                           "Trace = No\n"
                           "\n"
                           "[UserShop]\n"
                           "Description = The shop\n"
                           "Driver = SQLite3\n"
                           "Database=/tmp/shop.db\n"
                           "; a comment\n"
                           "User = alice\n"
                           "[Both]\n"
                           "Driver = UserDriver\n";
const QByteArray SystemIni = "[ODBC Data Sources]\n"
                             "SysWarehouse = MariaDB\n"
                             "[SysWarehouse]\n"
                             "Driver = MariaDB\n"
                             "Server = db.example\n"
                             "[Both]\n"
                             "Driver = SystemDriver\n";

// FEnv is declared before FUser and FSystem, so it is built first, as their initializers require,
// and destroyed last, after both variables have been restored. ODBCINI names the user file itself,
// while ODBCSYSINI names the directory that holds the system files.
class Odbc : public ::testing::Test {
protected:
    Odbc()
        : FUser("ODBCINI", QFile::encodeName(FEnv.WriteFile(QStringLiteral("user/odbc.ini"), UserIni))),
          FSystem("ODBCSYSINI",
                  QFile::encodeName(QFileInfo(FEnv.WriteFile(QStringLiteral("sys/odbc.ini"), SystemIni)).path()))
    {
        // This registers a SQLite3 driver entry whose library path does not exist; no test in this
        // fixture loads it.
        FEnv.WriteFile(QStringLiteral("sys/odbcinst.ini"), "[SQLite3]\nDriver=/nonexistent.so\n");
    }
    void SetUp() override
    {
        // The service owns the scripted dialogs; the raw pointer is kept only to read back the
        // messages and programs they record.
        auto scripted = std::make_unique<TScriptedDialogs>();
        FDialogs = scripted.get();
        FOldDialogs = SetDialogService(std::move(scripted));
    }
    void TearDown() override { SetDialogService(std::move(FOldDialogs)); }

    TempEnvironment FEnv;
    ScopedEnv FUser, FSystem;
    TScriptedDialogs* FDialogs = nullptr;
    std::unique_ptr<TDialogService> FOldDialogs;
};

// Names come from both files, "Both" is listed once although both files define it, and the [ODBC]
// and [ODBC Data Sources] sections are not sources. The combo lists exactly these names, in the
// same order.
TEST_F(Odbc, DataSourcesAreTheDriverManagersNames)
{
    const QStringList names = OdbcDataSourceNames();
    EXPECT_TRUE(names.contains(QStringLiteral("UserShop"))) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("SysWarehouse"))) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(names.count(QStringLiteral("Both")), 1);
    EXPECT_FALSE(names.contains(QStringLiteral("ODBC")));
    EXPECT_FALSE(names.contains(QStringLiteral("ODBC Data Sources")));

    TODBCAliasCombo combo;
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    EXPECT_EQ(items, names);
}

// A new TOdbcDsn starts on the user root with no name. LoadValues keeps file order, drops the
// spaces around '=' and skips the comment line. Value matches keys regardless of case and gives an
// empty string for a key that is absent.
TEST_F(Odbc, ValuesOfADataSourceInFileOrder)
{
    TOdbcDsn dsn;
    EXPECT_EQ(dsn.RootKey, HKEY_CURRENT_USER);
    EXPECT_TRUE(dsn.DSNName.isEmpty());
    dsn.DSNName = QStringLiteral("UserShop");
    dsn.LoadValues();
    EXPECT_EQ(dsn.Values, (QStringList{QStringLiteral("Description=The shop"), QStringLiteral("Driver=SQLite3"),
                                       QStringLiteral("Database=/tmp/shop.db"), QStringLiteral("User=alice")}));
    struct Case {
        const char* Name;
        QString Value;
    };
    const Case cases[] = {{"driver", QStringLiteral("SQLite3")},
                          {"DATABASE", QStringLiteral("/tmp/shop.db")},
                          {"User", QStringLiteral("alice")},
                          {"Password", QString()}};
    for (const Case& c : cases)
        EXPECT_EQ(dsn.Value(QString::fromLatin1(c.Name)), c.Value) << c.Name;
}

// RootKey picks the file: HKEY_CURRENT_USER gives the user's "Both" and HKEY_LOCAL_MACHINE the
// system's. SysWarehouse, found only in the system file, still loads with the default root. An
// unknown name leaves the earlier Values untouched.
TEST_F(Odbc, UserDataSourceBeforeTheSystemsAndMissingKeepsValues)
{
    TOdbcDsn both;
    both.DSNName = QStringLiteral("Both");
    both.LoadValues();
    EXPECT_EQ(both.Value(QStringLiteral("Driver")), QStringLiteral("UserDriver"));
    both.RootKey = HKEY_LOCAL_MACHINE;
    both.LoadValues();
    EXPECT_EQ(both.Value(QStringLiteral("Driver")), QStringLiteral("SystemDriver"));

    TOdbcDsn sys;
    sys.DSNName = QStringLiteral("SysWarehouse");
    sys.LoadValues();
    EXPECT_EQ(sys.Value(QStringLiteral("server")), QStringLiteral("db.example"));

    TOdbcDsn missing;
    missing.Values = QStringList{QStringLiteral("Kept=1")};
    missing.DSNName = QStringLiteral("NoSuchSource");
    missing.LoadValues();
    EXPECT_EQ(missing.Values, QStringList{QStringLiteral("Kept=1")});
}

// The key is opened with creation allowed, because a fresh test settings store may not have it
// yet.
void SetAdministrator(const QString& command)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(SettingsKey + QStringLiteral("\\Initialization"), true));
    reg.WriteString(ODBCAdministratorValue, command);
    reg.CloseKey();
}

TEST_F(Odbc, AdministratorCommands)
{
    // PATH is narrowed to one empty bin directory, so any administrator found must be the one this
    // test writes there; ScopedEnv puts PATH back afterwards.
    const QString bin = QDir(FEnv.WorkDir()).filePath(QStringLiteral("bin"));
    ScopedEnv path("PATH", QFile::encodeName(bin));
    const QString notFound =
        QStringLiteral("Could not find ODBC Administrator program.\n(Checked Windows and System directories)");

    // Nothing configured and nothing on PATH.
    RunODBCAdministrator();
    // With no command configured and nothing on PATH, only an information message appears and no
    // program is started.
    ASSERT_EQ(FDialogs->Texts(), QStringList{notFound});
    EXPECT_EQ(FDialogs->Messages[0].Type, mtInformation);
    EXPECT_TRUE(FDialogs->Programs.empty());

    // A known administrator on PATH.
    const QString found = FEnv.WriteFile(QStringLiteral("bin/ODBCManageDataSourcesQ4"), "#!/bin/sh\n");
    // The owner execute bit is what makes the script count as a program found on PATH.
    QFile::setPermissions(found, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Clearing the messages lets each later check see only what the next call produced.
    FDialogs->Messages.clear();
    RunODBCAdministrator();
    EXPECT_TRUE(FDialogs->Messages.empty());
    ASSERT_EQ(FDialogs->Programs.size(), 1u);
    EXPECT_EQ(FDialogs->Programs[0].Program, found);
    EXPECT_TRUE(FDialogs->Programs[0].Arguments.isEmpty());

    // A configured command wins, with its arguments.
    SetAdministrator(QStringLiteral("my-odbc-admin --user \"two words\""));
    RunODBCAdministrator();
    ASSERT_EQ(FDialogs->Programs.size(), 2u);
    EXPECT_EQ(FDialogs->Programs[1].Program, QStringLiteral("my-odbc-admin"));
    EXPECT_EQ(FDialogs->Programs[1].Arguments, (QStringList{QStringLiteral("--user"), QStringLiteral("two words")}));
    EXPECT_TRUE(FDialogs->Messages.empty());
}

// None of the three BDE calls shows a message or starts a program here.
TEST_F(Odbc, NoBDEHere)
{
    EXPECT_EQ(GetBDEDLLPath(), QString());
    EXPECT_FALSE(BDEAdministratorAvailable());
    RunBDEAdministrator();
    EXPECT_TRUE(FDialogs->Messages.empty());
    EXPECT_TRUE(FDialogs->Programs.empty());
}

} // namespace
