/*
 * Tests the layer beneath the connection dialog. It covers how a driver name maps to a driver
 * kind, both directly and through the [Drivers] section of a connection-types file. It covers how
 * passwords, alone or inside connection strings, are protected for storage and turned back to
 * clear text. It covers how TGenericDriverInfo and TMSSQLDriverInfo read a saved section, and how
 * SaveConnectionSection writes one, including failure, file permissions and several processes
 * writing at once. Most tests build their files in a TempEnvironment; the last two read the
 * shipped data files and the built sample database.
 */
#include "core/connect/SavedConnections.h"

#include "platform/IniFile.h"
#include "platform/data/ADODB.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The keys are written in mixed case on purpose of the look-up cases below, which show how that
// case counts. The [Drivers] section also makes this file a types file for TGenericDriverInfo,
// which finds it beside the conf file.
const QByteArray kDrivers = "[Drivers]\n"
                            "mysql=MariaDB Unicode\n"
                            "mssql=FreeTDS\n"
                            "odbc=SQLite3\n"
                            "postgresql=PostgreSQL Unicode\n"
                            "Paradox=x\n"
                            "odbc/ado=listed anyway\n";

// ---------------------------------------------------------------------------------------------
// Driver kinds

TEST(DriverKind, NameDecidesKindWithoutRegardToCase)
{
    // Case is ignored, but nothing is trimmed: " mysql" with a leading space is dkOther, and so
    // are the empty name and unknown names.
    const struct {
        const char* name;
        TDriverKind kind;
    } cases[] = {
        {"odbc", dkODBC},     {"MySQL", dkMySQL},     {"MSSQL", dkMSSQL},         {"PostgreSQL", dkPostgreSQL},
        {"Access", dkAccess}, {"paradox", dkParadox}, {"InterBase", dkInterbase}, {"odbc/ado", dkOther},
        {" mysql", dkOther},  {"", dkOther},          {"sqlite", dkOther},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DriverKindOfName(QString::fromUtf8(c.name)), c.kind) << c.name;
    // Fixes dkOther's numeric value, so any reordering of the enum shows up here as a failure.
    EXPECT_EQ(static_cast<int>(dkOther), 8);
}

TEST(DriverKind, LookUpNeedsTheDriverInTheDriversSection)
{
    TempEnvironment env;
    const QString withDrivers = env.WriteFile(QStringLiteral("a/tavlodrv.conf"), kDrivers);
    const QString withoutDrivers = env.WriteFile(QStringLiteral("b/tavlodrv.conf"), "[MySQL]\nhost=\n");
    const QString missing = env.WorkDir() + QStringLiteral("/c/tavlodrv.conf");
    // A name counts only when the types file has a [Drivers] section with a matching line and the
    // name is also a known kind. A missing file or a missing section gives dkOther.
    const struct {
        const char* name;
        QString file;
        TDriverKind kind;
    } cases[] = {
        {"MySQL", withDrivers, dkMySQL},
        {"mssql", withDrivers, dkMSSQL},
        {"ODBC", withDrivers, dkODBC},
        // "paradox" is not in "Paradox=x": the comparison with the line keeps its case.
        {"Paradox", withDrivers, dkOther},
        {"access", withDrivers, dkOther},
        // Listed, but no kind of that name.
        {"odbc/ado", withDrivers, dkOther},
        // "sqlite3" occurs in no line as written ("SQLite3").
        {"SQLite3", withDrivers, dkOther},
        {"MySQL", withoutDrivers, dkOther},
        {"odbc", withoutDrivers, dkOther},
        {"MySQL", missing, dkOther},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookUpDriverKind(QString::fromUtf8(c.name), c.file), c.kind)
            << c.name << " in " << c.file.toStdString();
}

// ---------------------------------------------------------------------------------------------
// The protected password

TEST(ProtectedPassword, RoundTripsAndNeverShowsTheClearText)
{
    // The cases include non-ASCII text, spaces at both ends, and a value that already starts with
    // the tag, which must still be protected rather than passed through.
    const QString cases[] = {QStringLiteral("secret"), QStringLiteral("Grüße 123 ;=\"'"), QStringLiteral(" x "),
                             QStringLiteral("enc1:looks-tagged")};
    for (const QString& p : cases) {
        const QString stored = ProtectPassword(p);
        EXPECT_TRUE(stored.startsWith(QLatin1String("enc1:"))) << stored.toStdString();
        // The stored form must not contain the clear text anywhere.
        EXPECT_FALSE(stored.contains(p)) << stored.toStdString();
        EXPECT_EQ(UnprotectPassword(stored), p);
    }
    // An empty password stays empty, which lets a blank pass key be written blank.
    EXPECT_EQ(ProtectPassword(QString()), QString());
}

TEST(ProtectedPassword, UntaggedValuesReadAsClearText)
{
    // These come back unchanged: a value without the tag, the empty string, the tag in upper case,
    // and the tag followed by "***".
    const QString cases[] = {QStringLiteral("secret"), QString(), QStringLiteral("ENC1:abc"),
                             QStringLiteral("enc1:***")};
    for (const QString& v : cases)
        EXPECT_EQ(UnprotectPassword(v), v) << v.toStdString();
}

TEST(ProtectedPassword, ConnectionStringPasswordsOnly)
{
    const struct {
        QString clear;
        const char* keptPrefix; // text before the password that must stay as written
        QString readBack = {};  // the clear form read back, when it is quoted otherwise
    } cases[] = {
        {QStringLiteral("Provider=SQLOLEDB;Data Source=srv;User ID=sa;Password=top secret;Initial Catalog=db"),
         "Provider=SQLOLEDB;Data Source=srv;User ID=sa;Password="},
        {QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=FreeTDS;UID=u;PWD=pw1;Server=s\""),
         "Provider=MSDASQL.1;Extended Properties=\"Driver=FreeTDS;UID=u;PWD="},
        {QStringLiteral("Driver={x};pwd={a;b};uid=u"), "Driver={x};pwd={"},
        // Regression: a quoted password stayed in the clear.
        {QStringLiteral("Provider=SQLOLEDB;User ID=sa;Password=\"a;b \"\"secret\"\"\";Data Source=s"),
         "Provider=SQLOLEDB;User ID=sa;Password="},
        {QStringLiteral("Provider=SQLOLEDB;Password='a;secret';User ID=sa"),
         "Provider=SQLOLEDB;Password=", QStringLiteral("Provider=SQLOLEDB;Password=\"a;secret\";User ID=sa")},
    };
    for (const auto& c : cases) {
        // Only the value of a Password or PWD key is replaced, in any case, including inside a
        // quoted Extended Properties part or within braces. The text before it stays as written.
        const QString stored = ProtectConnectionStringPasswords(c.clear);
        EXPECT_TRUE(stored.startsWith(QString::fromUtf8(c.keptPrefix) + QLatin1String("enc1:")))
            << stored.toStdString();
        // The secret part of every case must be gone from the stored form.
        EXPECT_FALSE(stored.contains(QLatin1String("secret")) || stored.contains(QLatin1String("pw1")) ||
                     stored.contains(QLatin1String("a;b")))
            << stored.toStdString();
        // A single-quoted password comes back in double quotes, so that case is compared with
        // readBack instead.
        EXPECT_EQ(UnprotectConnectionStringPasswords(stored), c.readBack.isEmpty() ? c.clear : c.readBack);
        // Protecting twice does not wrap the stored form again.
        EXPECT_EQ(ProtectConnectionStringPasswords(stored), stored);
    }
    const QString noPassword =
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=sample.db\"");
    // A string with no password key is returned unchanged.
    EXPECT_EQ(ProtectConnectionStringPasswords(noPassword), noPassword);
}

// ---------------------------------------------------------------------------------------------
// Reading a saved connection

TEST(GenericDriverInfo, SectionWithoutDriverReadsAsOdbcWithEmptyFields)
{
    TempEnvironment env;
    env.WriteFile(QStringLiteral("tavlodrv.conf"), kDrivers);
    const QString conf = env.WriteFile(QStringLiteral("tavlodb.conf"),
                                       "[=nodriver]\nhost=h\nuser=u\npass=p\ndsn=d\n[=blank]\ndriver=  \nhost=h\n");
    // Three sections read the same way, as ODBC with every field empty: one with no driver key,
    // one whose driver is only spaces, and one missing from the file. This holds even where the
    // section has host or user keys.
    for (const char* name : {"=nodriver", "=blank", "=missing"}) {
        std::unique_ptr<TGenericDriverInfo> info(TGenericDriverInfo::Create(QString::fromUtf8(name), conf));
        EXPECT_EQ(info->Kind, dkODBC) << name;
        EXPECT_EQ(info->Host, QString()) << name;
        EXPECT_EQ(info->UserName, QString()) << name;
        EXPECT_EQ(info->Password, QString()) << name;
        EXPECT_EQ(info->DSN, QString()) << name;
        EXPECT_EQ(info->SectionName, QString::fromUtf8(name));
        EXPECT_EQ(info->ConfFile, conf);
        // DriversFile is tavlodrv.conf in the same folder as the conf file.
        EXPECT_EQ(info->DriversFile, env.WorkDir() + QStringLiteral("/tavlodrv.conf"));
    }
}

TEST(GenericDriverInfo, ReadsEveryFieldAndTurnsBackProtectedPasswords)
{
    TempEnvironment env;
    env.WriteFile(QStringLiteral("tavlodrv.conf"), kDrivers);
    const QByteArray protectedPass = ProtectPassword(QStringLiteral("Grüße!")).toUtf8();
    const QString conf =
        env.WriteFile(QStringLiteral("tavlodb.conf"),
                      "[=clear]\nDRIVER=MySQL\nhost=db.local\nUser=root\npass=plain\nport=3307\ncatalog=shop\n"
                      "command=set names utf8\nextra=kept\n"
                      "[=protected]\ndriver=mssql\npass=" +
                          protectedPass +
                          "\ndsn=srv\n"
                          "[=ado]\ndriver=odbc/ado\nconn-str=Provider=SQLOLEDB;User ID=sa;Password=" +
                          protectedPass + "\n");
    const struct {
        const char* section;
        TDriverKind kind;
        QString host, user, pass, port, catalog, dsn, command, connStr;
    } cases[] = {
        {"=clear",
         dkMySQL,
         QStringLiteral("db.local"),
         QStringLiteral("root"),
         QStringLiteral("plain"),
         QStringLiteral("3307"),
         QStringLiteral("shop"),
         {},
         QStringLiteral("set names utf8"),
         {}},
        {"=protected", dkMSSQL, {}, {}, QStringLiteral("Grüße!"), {}, {}, QStringLiteral("srv"), {}, {}},
        {"=ado", dkOther, {}, {}, {}, {}, {}, {}, {}, QStringLiteral("Provider=SQLOLEDB;User ID=sa;Password=Grüße!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        std::unique_ptr<TGenericDriverInfo> info(TGenericDriverInfo::Create(QString::fromUtf8(c.section), conf));
        EXPECT_EQ(info->Kind, c.kind);
        EXPECT_EQ(info->Host, c.host);
        EXPECT_EQ(info->UserName, c.user);
        EXPECT_EQ(info->Password, c.pass);
        EXPECT_EQ(info->Port, c.port);
        EXPECT_EQ(info->Catalog, c.catalog);
        EXPECT_EQ(info->DSN, c.dsn);
        EXPECT_EQ(info->Command, c.command);
        EXPECT_EQ(info->ConnectionString, c.connStr);
    }
}

TEST(MSSQLDriverInfo, NTAuthTruthValues)
{
    const struct {
        const char* value; // nullptr: no NTAuth key
        bool ntAuth;
    } cases[] = {
        {"1", true},   {"0x1", true},    {"$10", true},         {" YES ", true},  {"uh-huh", true}, {"sure", true},
        {"T", true},   {"ye", true},     {"-1", true},          {"0", false},     {"no", false},    {"", false},
        {"on", false}, {"false", false}, {"yes please", false}, {nullptr, false},
    };
    TempEnvironment env;
    env.WriteFile(QStringLiteral("tavlodrv.conf"), kDrivers);
    QByteArray text;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // One section per case, named s0, s1 and so on, so each case reads its own value.
        text += "[s" + QByteArray::number(i) + "]\ndriver=MSSQL\nhost=srv\n";
        if (cases[i].value)
            text += QByteArray("NTAuth=\"") + cases[i].value + "\"\n";
    }
    // Even with NTAuth=1, a section without a driver key reads false, like the empty fields of the
    // driverless sections above.
    text += "[nodriver]\nNTAuth=1\n";
    const QString conf = env.WriteFile(QStringLiteral("tavlodb.conf"), text);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        std::unique_ptr<TMSSQLDriverInfo> info(TMSSQLDriverInfo::Create(QStringLiteral("s%1").arg(i), conf));
        EXPECT_EQ(info->NTAuth, cases[i].ntAuth) << (cases[i].value ? cases[i].value : "(none)");
        EXPECT_EQ(info->Kind, dkMSSQL);
        EXPECT_EQ(info->Host, QStringLiteral("srv"));
    }
    std::unique_ptr<TMSSQLDriverInfo> info(TMSSQLDriverInfo::Create(QStringLiteral("nodriver"), conf));
    EXPECT_FALSE(info->NTAuth);
}

// ---------------------------------------------------------------------------------------------
// Writing a saved connection

TEST(SaveConnectionSection, AFailedWriteNamesTheFileAndItsCause)
{
    // Each spoiled kind is tried in turn. Spoil can fail on a given system, and then the case is
    // skipped with the reason printed.
    for (const SpoiledFolder::Kind kind : {SpoiledFolder::ReadOnly, SpoiledFolder::Full}) {
        SCOPED_TRACE(kind == SpoiledFolder::Full ? "full" : "read-only");
        SpoiledFolder folder(kind);
        const QString conf = folder.Path() + QStringLiteral("/tavlodb.conf");
        // Saved once while the folder was sound: the lock file is there too.
        SaveConnectionSection(conf, QStringLiteral("=old"), QStringLiteral("MySQL"), QString(), {});
        const QByteArray before = ReadFileBytes(conf);
        if (!folder.Spoil()) {
            std::cout << "skipped: " << folder.Problem().toStdString() << "\n";
            continue;
        }
        try {
            SaveConnectionSection(conf, QStringLiteral("=new"), QStringLiteral("MySQL"), QString(),
                                  {{QStringLiteral("host"), QString(4096, QLatin1Char('h'))}});
            ADD_FAILURE() << "saved";
        } catch (const Exception& e) {
            // The message names the path first and ends with ": " and the cause reported for the
            // folder.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Unable to write to ") + conf)) << e.what();
            EXPECT_TRUE(e.Message().endsWith(QStringLiteral(": ") + folder.Cause())) << e.what();
        }
        // The bytes are the same as before, so a failed save changed nothing.
        EXPECT_EQ(ReadFileBytes(conf), before);
    }
}

TEST(SaveConnectionSection, FirstWriteAddsOneBlankLineThenRewritesKeysInOrder)
{
    TempEnvironment env;
    const QString conf = env.WriteFile(QStringLiteral("tavlodb.conf"), "[Sample]\ndriver=odbc/ado\n");
    // A connection string of blanks counts as none, so no conn-str key is written.
    SaveConnectionSection(conf, QStringLiteral("=sales"), QStringLiteral("MySQL"), QStringLiteral("  "),
                          {{QStringLiteral("host"), QStringLiteral("db")},
                           {QStringLiteral("pass"), QStringLiteral("pw")},
                           {QStringLiteral("port"), QStringLiteral("3306")}});
    const QByteArray once = ReadFileBytes(conf);
    const QByteArray pw = ProtectPassword(QStringLiteral("pw")).toUtf8();
    // The existing file gets " \n" before the new section. The keys follow the given order after
    // driver, and the pass value is stored protected.
    EXPECT_EQ(once, "[Sample]\ndriver=odbc/ado\n \n[=sales]\ndriver=MySQL\nhost=db\npass=" + pw + "\nport=3306\n");

    // The second write of the section: no blank line, every key replaced, in the new order.
    SaveConnectionSection(conf, QStringLiteral("=SALES"), QStringLiteral("odbc/ado"),
                          QStringLiteral("Provider=SQLOLEDB;User ID=sa;Password=s3cret"),
                          {{QStringLiteral("Password"), QStringLiteral("x")},
                           {QStringLiteral("host"), QStringLiteral("h2")},
                           {QStringLiteral("pass"), QString()}});
    const QByteArray twice = ReadFileBytes(conf);
    EXPECT_EQ(
        twice,
        "[Sample]\ndriver=odbc/ado\n \n[=sales]\ndriver=odbc/ado\nconn-str=Provider=SQLOLEDB;User ID=sa;Password=" +
            ProtectPassword(QStringLiteral("s3cret")).toUtf8() +
            "\nPassword=" + ProtectPassword(QStringLiteral("x")).toUtf8() + "\nhost=h2\npass=\n");
    EXPECT_FALSE(twice.contains("s3cret"));

    // What was written reads back in the clear.
    std::unique_ptr<TGenericDriverInfo> info(TGenericDriverInfo::Create(QStringLiteral("=sales"), conf));
    EXPECT_EQ(info->ConnectionString, QStringLiteral("Provider=SQLOLEDB;User ID=sa;Password=s3cret"));
    EXPECT_EQ(info->Host, QStringLiteral("h2"));
    EXPECT_EQ(info->Password, QString());
}

TEST(SaveConnectionSection, KeepsOtherSectionsAndCreatesAMissingFile)
{
    TempEnvironment env;
    const QString conf = env.WriteFile(QStringLiteral("tavlodb.conf"),
                                       "; mine\r\n[=a]\r\ndriver=ODBC\r\ndsn=x\r\n\r\n[=b]\r\ndriver=MySQL\r\n");
    SaveConnectionSection(conf, QStringLiteral("=a"), QStringLiteral("ODBC"), QString(),
                          {{QStringLiteral("dsn"), QStringLiteral("y")}});
    // Only the saved section changes. The comment line, the CRLF line ends and the blank line
    // between sections are kept, and no " \n" is added because the section already existed.
    EXPECT_EQ(ReadFileBytes(conf), "; mine\r\n[=a]\r\ndriver=ODBC\r\ndsn=y\r\n\r\n[=b]\r\ndriver=MySQL\r\n");

    const QString fresh = env.WorkDir() + QStringLiteral("/new/tavlodb.conf");
    // Only the file is missing, not its folder.
    QDir().mkpath(QFileInfo(fresh).path());
    SaveConnectionSection(fresh, QStringLiteral("=n"), QStringLiteral("ODBC"), QString(), {});
    // A new file starts with the " \n" line as well.
    EXPECT_EQ(ReadFileBytes(fresh), " \n[=n]\ndriver=ODBC\n");
}

TEST(SaveConnectionSection, FailedWriteLeavesTheFileAsItWas)
{
    TempEnvironment env;
    const QByteArray before = "[=a]\ndriver=ODBC\n";
    const QString conf = env.WriteFile(QStringLiteral("tavlodb.conf"), before);
    // A key that no INI line can hold fails after the other keys were already changed in memory.
    EXPECT_THROW(SaveConnectionSection(
                     conf, QStringLiteral("=a"), QStringLiteral("MySQL"), QString(),
                     {{QStringLiteral("host"), QStringLiteral("h")}, {QStringLiteral("bad=key"), QStringLiteral("v")}}),
                 EIniFileException);
    // The file on disk is unchanged, although the write failed partway through the keys.
    EXPECT_EQ(ReadFileBytes(conf), before);
}

TEST(SaveConnectionSection, SavedConnectionsAreWrittenPrivate)
{
    TempEnvironment env;
    const QString shared = env.WriteFile(QStringLiteral("tavlodb.conf"), "[=a]\ndriver=ODBC\n");
    // The existing file is first made readable by group and others; the save must narrow it to the
    // owner alone.
    ASSERT_TRUE(QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QString fresh = env.WorkDir() + QStringLiteral("/fresh.conf");
    for (const QString& conf : {shared, fresh}) {
        SCOPED_TRACE(conf.toStdString());
        SaveConnectionSection(conf, QStringLiteral("=b"), QStringLiteral("MySQL"), QString(),
                              {{QStringLiteral("pass"), QStringLiteral("pw")}});
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(conf).constData(), &st), 0);
        // Only the permission bits are compared: 0600, read and write for the owner.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST(SaveConnectionSection, ConcurrentProcessesLoseNoSavedConnection)
{
    // Two processes save through the New Connection dialog's writer, two through plain INI
    // writes: both take the same lock.
    constexpr int kProcesses = 4, kWrites = 200;
    TempEnvironment env;
    const QString conf = env.WriteFile(QStringLiteral("tavlodb.conf"), "[Sample]\ndriver=odbc/ado\n");
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        children.push_back(SpawnChild([p, conf] {
            for (int i = 0; i < kWrites; ++i) {
                const QString name = QStringLiteral("=p%1_%2").arg(p).arg(i);
                // Even-numbered processes use SaveConnectionSection and odd-numbered ones use
                // TIniFile directly, so both writers meet on the same file.
                if (p % 2 == 0)
                    SaveConnectionSection(conf, name, QStringLiteral("MySQL"), QString(),
                                          {{QStringLiteral("host"), QString::number(i)}});
                else
                    TIniFile(conf).WriteString(name, QStringLiteral("host"), QString::number(i));
            }
            return true;
        }));
    }
    // Each child must end with success, its lambda having returned true.
    for (pid_t pid : children)
        EXPECT_TRUE(ReapChild(pid));

    TIniFile ini(conf);
    QStringList sections;
    ini.ReadSections(sections);
    // One section per write, plus Sample. A lost update would drop a section or its value.
    EXPECT_EQ(sections.size(), 1 + kProcesses * kWrites);
    int lost = 0;
    for (int p = 0; p < kProcesses; ++p)
        for (int i = 0; i < kWrites; ++i)
            if (ini.ReadString(QStringLiteral("=p%1_%2").arg(p).arg(i), QStringLiteral("host"), QString()) !=
                QString::number(i))
                ++lost;
    EXPECT_EQ(lost, 0);
    // The section that was there before the writes survives all of them.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Sample"), QStringLiteral("driver"), QString()),
              QStringLiteral("odbc/ado"));
}

// ---------------------------------------------------------------------------------------------
// The shipped files

TEST(ShippedConnections, SampleOpensTheBuiltDatabase)
{
    const QString dataDir = BuildDataDir();
    ASSERT_FALSE(dataDir.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(dataDir + QStringLiteral("/sample.db")));
    const QString oldDir = QDir::currentPath();
    // The workbench runs with its data folder as working directory; so does this test.
    ASSERT_TRUE(QDir::setCurrent(dataDir));
    // The destructor restores the old working directory however the test leaves, including through
    // an ASSERT that returns early.
    struct Restore {
        QString dir;
        ~Restore() { QDir::setCurrent(dir); }
    } restore{oldDir};

    std::unique_ptr<TGenericDriverInfo> info(
        TGenericDriverInfo::Create(QStringLiteral("Sample"), dataDir + QStringLiteral("/tavlodb.conf")));
    EXPECT_EQ(info->Driver, QStringLiteral("odbc/ado"));
    EXPECT_EQ(info->Kind, dkOther);
    ASSERT_FALSE(info->ConnectionString.trimmed().isEmpty());

    TADOConnection conn;
    conn.SetConnectionString(info->ConnectionString);
    conn.Open();
    ASSERT_TRUE(conn.Connected());
    EXPECT_EQ(conn.NormalizedDbmsName(), QStringLiteral("SQLITE"));
    const struct {
        const char* sql;
        qint64 count;
    } cases[] = {
        {"select count(*) from customers", 300},
        {"select count(*) from products", 100},
        {"select count(*) from order_totals", 1000},
        {"select count(*) from order_lines", 2500},
        {"select count(*) from customers where name = 'Jürgen Grüße' and city = 'München'", 1},
        {"select count(*) from customers where email is null", 28},
    };
    for (const auto& c : cases) {
        // Each query must give one result set with one row; Int64At(0, 0) reads the first column
        // of that row.
        auto rs = conn.Run(QString::fromUtf8(c.sql), 0, nullptr);
        ASSERT_TRUE(rs && rs->Current()) << c.sql;
        ASSERT_EQ(rs->Current()->RowCount(), 1) << c.sql;
        EXPECT_EQ(rs->Current()->Int64At(0, 0), c.count) << c.sql;
    }
    QStringList tables;
    conn.GetTableNames(tables);
    // Table names are compared without regard to case.
    for (const char* t : {"customers", "products", "orders", "order_lines", "categories"})
        EXPECT_TRUE(tables.contains(QString::fromUtf8(t), Qt::CaseInsensitive)) << t;
}

TEST(ShippedConnections, ConnectionTypesFile)
{
    // The shipped types file itself, not a copy.
    const QString drivers = SourceDir() + QStringLiteral("/data/tavlodrv.conf");
    const struct {
        const char* driver;
        TDriverKind kind;
    } cases[] = {{"MySQL", dkMySQL},           {"MSSQL", dkMSSQL},   {"ODBC", dkODBC},
                 {"PostgreSQL", dkPostgreSQL}, {"Access", dkAccess}, {"odbc/ado", dkOther}};
    for (const auto& c : cases)
        EXPECT_EQ(LookUpDriverKind(QString::fromUtf8(c.driver), drivers), c.kind) << c.driver;
    TIniFile ini(drivers);
    QStringList sections;
    ini.ReadSections(sections);
    // Section names are compared with exact case here, so "drivers" must be written in lower case
    // in that file.
    for (const char* s : {"drivers", "global.all", "MySQL", "MSSQL", "ODBC", "PostgreSQL", "Access"})
        EXPECT_TRUE(sections.contains(QString::fromUtf8(s))) << s;
    QStringList mssql;
    ini.ReadSection(QStringLiteral("MSSQL"), mssql);
    // ReadSection lists key names, so NTAuth must be a key of the MSSQL section.
    EXPECT_TRUE(mssql.contains(QStringLiteral("NTAuth")));
}

} // namespace
