// The connect dialog against real servers and drivers: the TDS test server through FreeTDS as
// SQL Server, SQLite3 through ODBC, the MariaDB test server natively, Access files through MDB
// Tools; questions and file pickers answered through the dialog service.
#include "core/connect/ConnectDialog.h"
#include "platform/ProcessLocale.h"

#include "core/catalog/SqlServerLoginAndScripts.h"
#include "core/connect/SavedConnectionCombo.h"
#include "core/connect/SavedConnectionEditor.h"
#include "core/connect/StoredLogins.h"
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/util/SettingsKey.h"
#include "platform/Registry.h"
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/FakeDmo.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

namespace {

// Held in a namespace-scope constant so the call runs during static initialisation, before any
// test body.
const bool registered = UseTestApplication();

// Builds one column entry, an object with name and type keys, for a scripted result set.
QJsonObject Column(const char* name, const char* type)
{
    return QJsonObject{{QStringLiteral("name"), QLatin1String(name)}, {QStringLiteral("type"), QLatin1String(type)}};
}

// Joins column entries with row arrays; each inner row lists its values in column order.
QJsonObject Rows(const QJsonArray& columns, const QJsonArray& rows)
{
    return QJsonObject{{QStringLiteral("columns"), columns}, {QStringLiteral("rows"), rows}};
}

// A SQL Server of the given product version whose only login is user/password; its sessions
// start in the database given, else in master.
QJsonObject SqlServerScenario(int version, const QString& user, const QString& password,
                              const QString& database = QString())
{
    // The reply to the version query is a single row whose Internal_Value holds the version passed
    // in. The tests expect ServerVersion to equal this number.
    const QJsonObject msver{
        {QStringLiteral("sql"), QStringLiteral("master.dbo.xp_msver productversion")},
        {QStringLiteral("response"),
         Rows(QJsonArray{Column("Index", "SMALLINT"), Column("Name", "NVARCHAR(50)"), Column("Internal_Value", "INT"),
                         Column("Character_Value", "NVARCHAR(100)")},
              QJsonArray{QJsonArray{2, QStringLiteral("ProductVersion"), version, QStringLiteral("x")}})}};
    // Answers select @@servername with SALES01. The typed-string test expects ServerName and the
    // management Connect call to use this name.
    const QJsonObject name{{QStringLiteral("sql"), QStringLiteral("select @@servername")},
                           {QStringLiteral("response"), Rows(QJsonArray{Column("", "NVARCHAR(128)")},
                                                             QJsonArray{QJsonArray{QStringLiteral("SALES01")}})}};
    // "users" maps the one user name to its password, and "statements" lists the scripted query
    // and response pairs.
    QJsonObject scenario{{QStringLiteral("users"), QJsonObject{{user, password}}},
                         {QStringLiteral("statements"), QJsonArray{msver, name}}};
    // An empty database leaves the key out of the scenario altogether.
    if (!database.isEmpty())
        scenario.insert(QStringLiteral("database"), database);
    return scenario;
}

// Works on a copy inside the work directory so the fixture itself is never opened. It returns
// empty when no file ended up there, and the caller skips on that.
QString AccessFixture(const TempEnvironment& env)
{
    const QString file = env.WorkDir() + QStringLiteral("/shop.mdb");
    QFile::copy(AccessFixturesDir() + QStringLiteral("/testV2000.mdb"), file);
    return QFile::exists(file) ? file : QString();
}

QString SampleDb()
{
    // The SQLite sample file that SampleDSN and the typed SQLite strings open.
    return BuildDataDir() + QStringLiteral("/sample.db");
}

class SQLConnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The steps run in this order: locale, data-source file and ODBCINI, dialog service, data
        // module, then the form, which needs the data module's connection.
        UseProcessLocale();
        // The data sources the driver manager lists: one SQLite3 file, MariaDB sources with the
        // test server's port and with none, a FreeTDS one and one of the PostgreSQL test server.
        FOdbcIni = FEnv.WriteFile(
            QStringLiteral("odbc.ini"),
            QStringLiteral("[SampleDSN]\nDriver=SQLite3\nDatabase=%1\nUser=bob\n\n"
                           "[MariaDSN]\nDriver=MariaDB Unicode\nServer=127.0.0.1\nPort=%2\nDatabase=tavlo_test\n"
                           "User=tavlo\nPassword=tavlo-test\n\n"
                           "[MariaNoPortDSN]\nDriver=MariaDB Unicode\nServer=127.0.0.1\nDatabase=tavlo_test\n"
                           "User=tavlo\nPassword=tavlo-test\n\n[TdsDSN]\nDriver=FreeTDS\n\n"
                           "[PgShop]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%3\n"
                           "Database=tavlo_test\n")
                .arg(SampleDb(), MySqlTestPort(), PostgreSqlTestPort())
                .toUtf8());
        // The old ODBCINI value is kept for TearDown. The driver manager lists the sources from
        // the file named there, which is how AliasCombo offers SampleDSN and the others.
        FOldOdbcIni = qgetenv("ODBCINI");
        qputenv("ODBCINI", QFile::encodeName(FOdbcIni));

        // The scripted service answers data-link prompts, file pickers and questions from queued
        // answers and records what was asked. FDialogs stays valid while the service is installed,
        // because the service owns the object until TearDown swaps the old one back.
        auto scripted = std::make_unique<TScriptedDialogs>();
        FDialogs = scripted.get();
        FOldDialogs = SetDialogService(std::move(scripted));
        // OveltDM1 is global and must exist before the form gets MainADOConnection from it.
        OveltDM1 = new TOveltDM1();
        Form = std::make_unique<TSQLConnectForm>();
        Form->ADOConnection = OveltDM1->MainADOConnection;
        // Saved connections live in the temporary work directory. The drivers file is copied
        // beside them, and the new-connection test expects DriversFile to point at this copy.
        Form->TavloAliasCombo1->ConfFile = FEnv.WorkDir() + QStringLiteral("/tavlodb.conf");
        QFile::copy(SourceDir() + QStringLiteral("/data/tavlodrv.conf"),
                    FEnv.WorkDir() + QStringLiteral("/tavlodrv.conf"));
        // Shown at once, since tests check isVisible and result after clicking Connect.
        Form->show();
    }

    void TearDown() override
    {
        // The form goes first because it points into the data module. The dialog service and
        // ODBCINI are restored after that.
        Form.reset();
        delete OveltDM1;
        OveltDM1 = nullptr;
        SetDialogService(std::move(FOldDialogs));
        qputenv("ODBCINI", FOldOdbcIni);
    }

    // Writes the saved connections and lists them in the combo.
    void WriteSavedConnections(const QString& text)
    {
        // The combo is refreshed after every write so its list matches the file.
        FEnv.WriteFile(QStringLiteral("tavlodb.conf"), text.toUtf8());
        Form->TavloAliasCombo1->RefreshItems();
    }

    void ChooseSaved(const QString& name)
    {
        // An unknown name gives findText -1, which leaves nothing chosen.
        Form->TavloAliasCombo1->setCurrentIndex(Form->TavloAliasCombo1->findText(name));
    }

    // Starts the TDS test server; empty when it runs, else why it cannot.
    QString StartSqlServer(int version, const QString& user = QStringLiteral("sa"),
                           const QString& password = QStringLiteral("pw"), const QString& database = QString())
    {
        // Callers skip on a non-empty reason rather than fail.
        return FServer.Start(SqlServerScenario(version, user, password, database));
    }

    // Host and port in "host,port" form. The same text is the key of the remembered SQL Server
    // login.
    QString ServerAddress() const { return QStringLiteral("127.0.0.1,%1").arg(FServer.Port()); }

    void ChooseServer(const QString& user, const QString& password)
    {
        // Way 0 is chosen before the boxes are filled, because choosing a way clears the user and
        // password, as ChoosingAWaySetsUpTheControls checks.
        Form->SetItemIndex(0);
        Form->ServerEdit->setText(ServerAddress());
        Form->UserEdit->setText(user);
        Form->PasswordEdit->setText(password);
    }

    // Owns the temporary directory holding odbc.ini, tavlodb.conf and tavlodrv.conf for the whole
    // test.
    TempEnvironment FEnv;
    QString FOdbcIni;
    QByteArray FOldOdbcIni;
    TScriptedDialogs* FDialogs = nullptr;
    // Holds the service that was installed before SetUp until TearDown puts it back.
    std::unique_ptr<TDialogService> FOldDialogs;
    std::unique_ptr<TSQLConnectForm> Form;
    // The fixture's TDS server; StartSqlServer starts it, and ServerAddress reads its port.
    TdsServer FServer;
};

TEST(SQLConnectRules, KindsFromDbmsNamesAndDriverNames)
{
    const struct {
        const char* dbms;
        int version;
        TServerKind kind;
    } kinds[] = {
        {"Microsoft SQL Server", 0x60032, skMSSQL},
        {"MICROSOFT SQL SERVER", 0x70000, skMSSQL7},
        {"Microsoft SQL Server", 0x6FFFF, skMSSQL},
        {"MySQL", 0, skStandard}, // skMySQL is the native client's alone
        {"MS Jet", 0, skAccess},
        {"ACCESS", 0, skAccess},
        {"MDBTOOLS", 0, skAccess},
        {"Oracle", 0, skStandard},
        {"SQLite", 0, skStandard},
        {"unknown", 0, skStandard},
    };
    for (const auto& c : kinds)
        EXPECT_EQ(ServerKindOfDbmsName(QLatin1String(c.dbms), c.version), c.kind) << c.dbms;

    const struct {
        const char* driver;
        bool mysql, sqlServer;
    } drivers[] = {
        {"/usr/lib/libmyodbc3.so", true, false},
        {"MariaDB Unicode", true, false},
        {"/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so", true, false},
        {"MYODBC", false, false}, // the Windows names compare with their letter case
        {"MySQL ODBC 8.0 Unicode Driver", true, false},
        {"SQL Server", false, false},
        {"sql server", false, true},
        {"SQLSRV32.DLL", false, true},
        {"FreeTDS", false, true},
        {"/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so", false, true},
        {"SQLite3", false, false},
    };
    for (const auto& c : drivers) {
        EXPECT_EQ(IsMySQLDriverName(QLatin1String(c.driver)), c.mysql) << c.driver;
        EXPECT_EQ(IsSQLServerDriverName(QLatin1String(c.driver)), c.sqlServer) << c.driver;
    }

    const struct {
        const char* port;
        int value;
    } ports[] = {{"33306", 33306}, {"abc", 3306}, {"0", 3306}, {"", 3306}, {"-5", 3306}, {" 12", 3306}};
    for (const auto& c : ports)
        EXPECT_EQ(MySQLPortOf(QLatin1String(c.port)), c.value) << c.port;
}

TEST_F(SQLConnect, ChoosingAWaySetsUpTheControls)
{
    // At first no way is chosen, Connect is disabled, and the server and directory boxes show hint
    // texts.
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Tavlo Connect"));
    EXPECT_EQ(Form->ItemIndex(), -1);
    EXPECT_FALSE(Form->ConnectBtn->isEnabled());
    EXPECT_EQ(Form->ServerEdit->text(), QStringLiteral("            MSSQL Only"));
    EXPECT_EQ(Form->DirectoryEdit->text(), QStringLiteral("  Paradox or MS Access"));

    const struct {
        int item;
        bool server, alias, directory, saved;
        const char* serverText;
        const char* directoryText;
    } cases[] = {
        {0, true, false, false, false, "", "  Paradox or MS Access"},
        {1, false, true, false, false, "            MSSQL Only", "  Paradox or MS Access"},
        {2, false, false, true, false, "            MSSQL Only", ""},
        {3, false, false, false, true, "            MSSQL Only", "  Paradox or MS Access"},
    };
    for (const auto& c : cases) {
        // The boxes are filled and the tick set before each click so the checks show that the
        // click itself clears them.
        Form->UserEdit->setText(QStringLiteral("someone"));
        Form->PasswordEdit->setText(QStringLiteral("secret"));
        Form->cbxUseNTSecurity->setChecked(true);
        Form->RadioItems[c.item]->click();
        EXPECT_EQ(Form->ItemIndex(), c.item);
        EXPECT_EQ(Form->ServerEdit->isEnabled(), c.server) << c.item;
        EXPECT_EQ(Form->AliasCombo->isEnabled(), c.alias) << c.item;
        EXPECT_EQ(Form->DirectoryEdit->isEnabled(), c.directory) << c.item;
        EXPECT_EQ(Form->DirOpenButton->isEnabled(), c.directory) << c.item;
        EXPECT_EQ(Form->TavloAliasCombo1->isEnabled(), c.saved) << c.item;
        EXPECT_EQ(Form->ServerEdit->text(), QLatin1String(c.serverText)) << c.item;
        EXPECT_EQ(Form->DirectoryEdit->text(), QLatin1String(c.directoryText)) << c.item;
        EXPECT_FALSE(Form->cbxUseNTSecurity->isChecked()) << c.item;
        EXPECT_TRUE(Form->PasswordEdit->text().isEmpty()) << c.item;
        // The saved-connection way keeps the user name for the saved connection to replace.
        EXPECT_EQ(Form->UserEdit->text().isEmpty(), c.item != 3) << c.item;
        EXPECT_TRUE(Form->ConnectBtn->isEnabled());
    }
}

TEST_F(SQLConnect, SqlServer65ByNameRemembersAndForgetsTheLogin)
{
    // Skipped when the TDS server cannot start here.
    if (const QString why = StartSqlServer(0x60032); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ChooseServer(QStringLiteral("sa"), QStringLiteral("pw"));
    // With the tick, the login is stored under the server address, where LoadLogin(false, address)
    // reads it back.
    Form->RememberPasswdCheck->setChecked(true);
    Form->ConnectBtnClick();

    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_TRUE(Form->Connected);
    EXPECT_EQ(Form->ServerKind, skMSSQL);
    EXPECT_EQ(Form->ServerVersion, 0x60032);
    EXPECT_EQ(Form->ServerName, ServerAddress());
    EXPECT_EQ(Form->UserName, QStringLiteral("sa"));
    EXPECT_EQ(Form->Password, QStringLiteral("pw"));
    EXPECT_TRUE(Form->DefaultDatabase.isEmpty()) << "no management-object login below 7.0";
    EXPECT_FALSE(Form->SQLServer);
    EXPECT_FALSE(Form->LoginByAlias);
    EXPECT_TRUE(OveltDM1->MainADOConnection->Connected());
    // The connection string names the application as tavlo.
    EXPECT_EQ(
        ConnectionStringValue(OveltDM1->MainADOConnection->ConnectionString(), QStringLiteral("Application Name")),
        QStringLiteral("tavlo"));
    TUserInfo login = LoadLogin(false, ServerAddress());
    EXPECT_EQ(login.UserName, QStringLiteral("sa"));
    EXPECT_EQ(login.Password, QStringLiteral("pw"));

    // Leaving the server box shows the remembered login again.
    Form->show();
    // Empty boxes and an unticked box, so the values seen after ServerEditExit can only come from
    // the remembered login.
    ChooseServer({}, {});
    Form->RememberPasswdCheck->setChecked(false);
    Form->ServerEditExit();
    EXPECT_EQ(Form->UserEdit->text(), QStringLiteral("sa"));
    EXPECT_EQ(Form->PasswordEdit->text(), QStringLiteral("pw"));
    EXPECT_TRUE(Form->RememberPasswdCheck->isChecked());

    // Connecting without the tick forgets it.
    Form->RememberPasswdCheck->setChecked(false);
    // Closed first so the second click opens the connection again.
    OveltDM1->MainADOConnection->Close();
    Form->ConnectBtnClick();
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    // Connecting without the tick removed the stored login.
    login = LoadLogin(false, ServerAddress());
    EXPECT_TRUE(login.UserName.isEmpty());
}

TEST_F(SQLConnect, SqlServer7LogsInTheManagementObjects)
{
    // The session starts in the login's default database, as the server does it.
    if (const QString why =
            StartSqlServer(0x80000 | 2039, QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("Sales"));
        !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TFakeDMOInstall fake;
    // The fake management install accepts sa/pw. Logins pairs login names with default databases.
    fake.Server().AcceptedLogins.insert(QStringLiteral("sa"), QStringLiteral("pw"));
    fake.Server().Logins = {{QStringLiteral("guest"), QStringLiteral("master")},
                            {QStringLiteral("SA"), QStringLiteral("Sales")}};
    ChooseServer(QStringLiteral("sa"), QStringLiteral("pw"));
    Form->ConnectBtnClick();

    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(Form->ServerKind, skMSSQL7);
    // The combined version number comes through unchanged.
    EXPECT_EQ(Form->ServerVersion, 0x80000 | 2039);
    ASSERT_TRUE(Form->SQLServer);
    EXPECT_EQ(Form->SQLServer->Status(), 1);
    // The first call recorded by the fake: Connect with the address, the user and integrated=0,
    // since NT authentication is not ticked.
    EXPECT_EQ(fake.Server().Calls.first(), QStringLiteral("Connect %1 sa integrated=0").arg(ServerAddress()));
    EXPECT_EQ(Form->DefaultDatabase, QStringLiteral("Sales")) << "the login's default database";
    EXPECT_TRUE(OveltDM1->MainADOConnection->Connected());
}

// Regression: the login's row in syslogins was taken for the session's database, so the database
// box, the procedures and the searches said master while the statements ran in shop.
TEST_F(SQLConnect, SqlServerSessionDatabaseIsTheOneTheServerNames)
{
    if (const QString why =
            StartSqlServer(0x80000 | 2039, QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("shop"));
        !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TFakeDMOInstall fake;
    fake.Server().AcceptedLogins.insert(QStringLiteral("sa"), QStringLiteral("pw"));
    // The login's default, and a login that comes only through a group (no row of its own).
    for (const auto& logins : {std::vector<dmo::TDMOLoginFacts>{{QStringLiteral("sa"), QStringLiteral("master")}},
                               std::vector<dmo::TDMOLoginFacts>{}}) {
        // Each pass replaces the fake's logins. In both passes the expected database is shop, the
        // one the server starts the session in, never the listed master.
        fake.Server().Logins = logins;
        ChooseServer(QStringLiteral("sa"), QStringLiteral("pw"));
        Form->ConnectBtnClick();
        ASSERT_EQ(Form->result(), QDialog::Accepted);
        EXPECT_EQ(Form->DefaultDatabase, QStringLiteral("shop"));
        // Cleared between passes so the second pass cannot pass on the first one's connection,
        // result or database.
        Form->ADOConnection->Close();
        Form->setResult(0);
        Form->DefaultDatabase.clear();
    }
}

TEST_F(SQLConnect, SqlServer7ThroughATypedStringTakesTheLoginFromIt)
{
    // The string's empty password, written as two double quotes, is the empty password.
    if (const QString why = StartSqlServer(0x70000 | 623, QStringLiteral("sa"), QString()); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TFakeDMOInstall fake;
    fake.Server().AcceptedLogins.insert(QStringLiteral("sa"), QString());
    // The alias way with no data source chosen makes the click ask for a connection string, which
    // the queued answer supplies.
    Form->SetItemIndex(1);
    Form->AliasCombo->setCurrentIndex(-1);
    FDialogs->DataLinkAnswers.push_back(
        QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Password=\"\";Initial Catalog=shop;Data Source=%1")
            .arg(ServerAddress()));
    Form->ConnectBtnClick();

    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(Form->ServerKind, skMSSQL7);
    // The name comes from the @@servername reply, not from the string's Data Source address.
    EXPECT_EQ(Form->ServerName, QStringLiteral("SALES01")) << "the server's own name";
    EXPECT_EQ(Form->UserName, QStringLiteral("sa"));
    EXPECT_EQ(Form->Password, QString());
    EXPECT_EQ(Form->DefaultDatabase, QStringLiteral("shop")) << "the string's catalog";
    EXPECT_EQ(fake.Server().Calls.first(), QStringLiteral("Connect SALES01 sa integrated=0"));
}

TEST_F(SQLConnect, ARefusedManagementLoginClosesTheConnection)
{
    if (const QString why = StartSqlServer(0x80000); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TFakeDMOInstall fake; // knows no login
    ChooseServer(QStringLiteral("sa"), QStringLiteral("pw"));
    Form->RememberPasswdCheck->setChecked(true);
    // The result is reset so the later check shows that the click did not accept.
    Form->setResult(0);
    try {
        Form->ConnectBtnClick();
        ADD_FAILURE() << "the refused login is not reported";
    } catch (const EvhMSSQLError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error connecting to MSSQL via DMO. \r")))
            << e.Message().toStdString();
    }
    EXPECT_FALSE(OveltDM1->MainADOConnection->Connected());
    EXPECT_FALSE(Form->Connected);
    EXPECT_EQ(Form->result(), 0) << "the dialog stays open";
    // The remember tick was set, yet the failed login stored nothing.
    EXPECT_TRUE(LoadLogin(false, ServerAddress()).UserName.isEmpty());
}

TEST_F(SQLConnect, SavedSqlServerAndAConnectionStringReachSqlServer65)
{
    if (const QString why = StartSqlServer(0x60032); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // Saved-connection format: the name in brackets, CRLF lines, and the password stored through
    // ProtectPassword. The saved type says MSSQL, but the 6.5 version gives skMSSQL.
    WriteSavedConnections(QStringLiteral("[=old]\r\ndriver=MSSQL\r\nhost=%1\r\nuser=sa\r\npass=%2\r\n")
                              .arg(ServerAddress(), ProtectPassword(QStringLiteral("pw"))));
    ChooseSaved(QStringLiteral("=old"));
    Form->ConnectBtnClick();
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(Form->ServerKind, skMSSQL) << "the version decides, not the saved type";
    EXPECT_EQ(Form->ServerName, ServerAddress());
    EXPECT_EQ(Form->ConnectionName, QStringLiteral("=old"));
    EXPECT_FALSE(Form->SQLServer);

    // The same server through a typed connection string.
    OveltDM1->MainADOConnection->Close();
    Form->show();
    Form->SetItemIndex(1);
    Form->AliasCombo->setCurrentIndex(-1);
    // The same server through a typed string. ServerName stays empty on this way, unlike on the
    // server way.
    FDialogs->DataLinkAnswers.push_back(FServer.ConnectionString(QStringLiteral("sa"), QStringLiteral("pw")));
    Form->ConnectBtnClick();
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(Form->ServerKind, skMSSQL);
    EXPECT_EQ(Form->ServerVersion, 0x60032);
    EXPECT_TRUE(Form->ServerName.isEmpty());
}

TEST_F(SQLConnect, PasswordsWithSeparatorsReachTheServerWhole)
{
    // Each password holds a separator, quote, space, apostrophe or non-Latin text. The login
    // succeeds only if the server receives it unchanged.
    const QString passwords[] = {QStringLiteral("p;Database=other"), QStringLiteral("\"quoted\""),
                                 QStringLiteral(" spaced "), QStringLiteral("it's"), QStringLiteral("Grüße Ωμέγα")};
    for (const QString& password : passwords) {
        // Each password gets its own server, whose only login uses it; the server ends with the
        // pass.
        TdsServer server;
        if (const QString why = server.Start(SqlServerScenario(0x60032, QStringLiteral("sa"), password));
            !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        Form->show();
        Form->SetItemIndex(0);
        Form->ServerEdit->setText(QStringLiteral("127.0.0.1,%1").arg(server.Port()));
        Form->UserEdit->setText(QStringLiteral("sa"));
        Form->PasswordEdit->setText(password);
        // Closes the previous pass's connection so this click opens a new one.
        OveltDM1->MainADOConnection->Close();
        Form->ConnectBtnClick();
        EXPECT_EQ(Form->result(), QDialog::Accepted) << password.toStdString();
        EXPECT_EQ(Form->ServerKind, skMSSQL) << password.toStdString();
    }
}

// The first two values of the first row of a query, as the server answers it.
QStringList SessionOf(TADOConnection* c, const QString& sql)
{
    // Row 0, columns 0 and 1 are read, so the query must return at least two columns.
    TADOQuery q;
    q.SetConnection(c);
    q.SQL() << sql;
    q.Open();
    return {q.StorePtr()->TextAt(0, 0), q.StorePtr()->TextAt(0, 1)};
}

// PostgreSQL's driver reads a braced data source or user name braces and all, and so went to its
// default server or failed to log in. Through the data source way and through a typed MSDASQL
// string (the one of --connect) the session is the data source's database, as the user given,
// also with a password that needs braces.
TEST_F(SQLConnect, PostgreSqlDataSourceLogsInAsTheUserGiven)
{
    // A server that was started but has a problem fails the test. Only a server that never started
    // makes it skip.
    if (const QString why = PostgreSqlTestServerProblem(); !why.isEmpty()) {
        if (PostgreSqlTestServerStarted())
            FAIL() << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    const QString oddPassword = QStringLiteral("p;w{x}=y ");
    // A separate admin connection manages the role, so the dialog's connection is not used for
    // setup. The role is dropped first in case an earlier run left it behind.
    TADOConnection admin;
    admin.SetConnectionString(PostgreSqlOdbcConnectionString());
    admin.Open();
    admin.Execute(QStringLiteral("drop role if exists tavlo_odd"));
    // This literal must stay equal to oddPassword.
    admin.Execute(QStringLiteral("create role tavlo_odd login password 'p;w{x}=y '"));

    const struct {
        const char* user;
        QString password;
    } logins[] = {{"tavlo", QStringLiteral("tavlo-test")}, {"tavlo_odd", oddPassword}};
    for (const auto& login : logins) {
        const QString user = QLatin1String(login.user);
        QString quoted = login.password;
        // Inside a double-quoted Password value, a double quote is written twice. Neither password
        // here holds one, so quoted equals the password.
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        const struct {
            const char* way;
            // Each way reports whether it connected: the dialog way through result(), the string
            // way through ConnectByConnectionString's return.
            std::function<bool()> connect;
        } ways[] = {
            {"By Alias",
             [&] {
                 Form->SetItemIndex(1);
                 Form->AliasCombo->setCurrentIndex(Form->AliasCombo->findText(QStringLiteral("PgShop")));
                 Form->UserEdit->setText(user);
                 Form->PasswordEdit->setText(login.password);
                 Form->ConnectBtnClick();
                 return Form->result() == QDialog::Accepted;
             }},
            {"MSDASQL string",
             [&] {
                 return Form->ConnectByConnectionString(
                     QStringLiteral("Provider=MSDASQL.1;Data Source=PgShop;User ID=%1;Password=\"%2\"")
                         .arg(user, quoted));
             }},
        };
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(w.way) + " as " + login.user);
            // Each attempt starts closed, shown and with result 0, so an earlier Accepted cannot
            // count.
            OveltDM1->MainADOConnection->Close();
            Form->show();
            Form->setResult(0);
            bool connected = false;
            // A throw is caught here and leaves connected false, so the session check is skipped.
            EXPECT_NO_THROW(connected = w.connect());
            EXPECT_TRUE(connected);
            if (!connected)
                continue;
            EXPECT_EQ(Form->ServerKind, skStandard);
            EXPECT_EQ(SessionOf(OveltDM1->MainADOConnection, QStringLiteral("select current_user, current_database()")),
                      (QStringList{user, QStringLiteral("tavlo_test")}));
        }
    }
    // Closed before the role is dropped.
    OveltDM1->MainADOConnection->Close();
    admin.Execute(QStringLiteral("drop role tavlo_odd"));
}

// MariaDB's driver keeps its own rule (every value braced, "}" doubled): a password holding ";"
// logs in through a data source of it named in an MSDASQL string.
TEST_F(SQLConnect, MariaDbDataSourceTakesAPasswordWithSeparators)
{
    // A native connection used only for the setup and cleanup statements on the user.
    TZMySqlDatabase probe;
    if (!ConnectMySQLTestServer(&probe))
        GTEST_SKIP() << "the MariaDB test server cannot be reached";
    auto onMaria = [&probe](const QString& sql) {
        TZMySqlQuery q;
        q.SetDatabase(&probe);
        q.SetSQL({sql});
        q.ExecSQL();
    };
    onMaria(QStringLiteral("drop user if exists 'connect_odd'@'127.0.0.1'"));
    // The password holds ";", both braces and "=".
    onMaria(QStringLiteral("create user 'connect_odd'@'127.0.0.1' identified by 'p;w}{=x'"));
    onMaria(QStringLiteral("grant select on tavlo_test.* to 'connect_odd'@'127.0.0.1'"));
    const bool connected = Form->ConnectByConnectionString(
        QStringLiteral("Provider=MSDASQL.1;Data Source=MariaDSN;User ID=connect_odd;Password=\"p;w}{=x\""));
    EXPECT_TRUE(connected);
    if (connected) {
        // current_user() reports user@host; the host matches the account created above.
        EXPECT_EQ(SessionOf(OveltDM1->MainADOConnection, QStringLiteral("select current_user(), database()")),
                  (QStringList{QStringLiteral("connect_odd@127.0.0.1"), QStringLiteral("tavlo_test")}));
    }
    OveltDM1->MainADOConnection->Close();
    onMaria(QStringLiteral("drop user 'connect_odd'@'127.0.0.1'"));
}

TEST_F(SQLConnect, FailuresWhileConnectingLeaveNothingOpenAndTheDialogOpen)
{
    // Two failures: a refused password, and an empty scenario whose server answers no version
    // query. Both must throw EDatabaseError.
    const struct {
        const char* why;
        QJsonObject scenario;
        const char* password;
    } cases[] = {
        {"wrong password", SqlServerScenario(0x60032, QStringLiteral("sa"), QStringLiteral("pw")), "wrong"},
        {"no version answer", QJsonObject{}, "pw"},
    };
    for (const auto& c : cases) {
        TdsServer server;
        if (const QString why = server.Start(c.scenario); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        const QString address = QStringLiteral("127.0.0.1,%1").arg(server.Port());
        Form->show();
        Form->SetItemIndex(0);
        Form->ServerEdit->setText(address);
        Form->UserEdit->setText(QStringLiteral("sa"));
        Form->PasswordEdit->setText(QLatin1String(c.password));
        // The tick is set, yet a failed attempt must store nothing.
        Form->RememberPasswdCheck->setChecked(true);
        Form->setResult(0);
        EXPECT_THROW(Form->ConnectBtnClick(), EDatabaseError) << c.why;
        EXPECT_FALSE(OveltDM1->MainADOConnection->Connected()) << c.why;
        EXPECT_FALSE(Form->Connected) << c.why;
        EXPECT_TRUE(Form->isVisible()) << c.why;
        EXPECT_EQ(Form->UserEdit->text(), QStringLiteral("sa")) << "input is kept";
        EXPECT_TRUE(LoadLogin(false, address).UserName.isEmpty()) << "a failed attempt is not remembered";
        // After a failure, the dialog can still be cancelled and gives Rejected.
        Form->CancelBtn->click();
        EXPECT_EQ(Form->result(), QDialog::Rejected) << c.why;
    }
}

TEST_F(SQLConnect, OdbcDataSourceOfSQLite)
{
    // SampleDSN comes from the odbc.ini written in SetUp.
    const int index = Form->AliasCombo->findText(QStringLiteral("SampleDSN"));
    ASSERT_GE(index, 0) << "the driver manager lists the test's data sources";
    Form->SetItemIndex(1);
    Form->AliasCombo->setCurrentIndex(index);
    // User=bob in that data source.
    EXPECT_EQ(Form->UserEdit->text(), QStringLiteral("bob")) << "the data source's user fills the box";
    EXPECT_FALSE(Form->cbxUseNTSecurity->isEnabled()) << "NT authentication is for SQL Server sources";
    // FreeTDS's sources are SQL Server ones.
    Form->AliasCombo->setCurrentIndex(Form->AliasCombo->findText(QStringLiteral("TdsDSN")));
    EXPECT_TRUE(Form->cbxUseNTSecurity->isEnabled());
    Form->AliasCombo->setCurrentIndex(index);
    // With the tick, the login is stored under the data source name with the alias flag set to
    // true.
    Form->RememberPasswdCheck->setChecked(true);
    Form->ConnectBtnClick();

    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(Form->ServerKind, skStandard);
    EXPECT_EQ(Form->ConnectionName, QStringLiteral("SampleDSN"));
    EXPECT_TRUE(Form->LoginByAlias);
    EXPECT_TRUE(OveltDM1->MainADOConnection->Connected());
    QStringList tables;
    OveltDM1->MainADOConnection->GetTableNames(tables);
    EXPECT_FALSE(tables.isEmpty()) << "the sample database is open";
    EXPECT_EQ(LoadLogin(true, QStringLiteral("SampleDSN")).UserName, QStringLiteral("bob"));
}

TEST_F(SQLConnect, NTAuthenticationClearsTheLoginBeforeConnecting)
{
    Form->SetItemIndex(1);
    Form->AliasCombo->setCurrentIndex(Form->AliasCombo->findText(QStringLiteral("SampleDSN")));
    // Enabled by hand, since a SQLite source leaves the box disabled.
    Form->cbxUseNTSecurity->setEnabled(true);
    Form->cbxUseNTSecurity->setChecked(true);
    Form->PasswordEdit->setText(QStringLiteral("secret"));
    Form->RememberPasswdCheck->setChecked(true);
    Form->ConnectBtnClick();
    ASSERT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_TRUE(Form->UserName.isEmpty());
    EXPECT_TRUE(Form->Password.isEmpty());
    // An empty user with an empty password is what is remembered.
    TRegistry reg;
    // The remembered login sits under SettingsKey in DBInfo\AliasInfo as a value named by the data
    // source. GetLoginUser and GetLoginPassword take it apart.
    ASSERT_TRUE(reg.OpenKeyReadOnly(SettingsKey + QStringLiteral("\\DBInfo\\AliasInfo")));
    ASSERT_TRUE(reg.ValueExists(QStringLiteral("SampleDSN")));
    EXPECT_EQ(GetLoginUser(reg.ReadString(QStringLiteral("SampleDSN"))), QString());
    EXPECT_EQ(GetLoginPassword(reg.ReadString(QStringLiteral("SampleDSN"))), QString());
}

TEST_F(SQLConnect, SavedConnectionStringAndCommand)
{
    // A saved odbc/ado entry carries its connection string and a command, which ends up in
    // OnConnectCommand.
    WriteSavedConnections(
        QStringLiteral("[=Sample]\r\ndriver=odbc/ado\r\n"
                       "conn-str=Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"\r\n"
                       "command=select count(*) from sqlite_master\r\n")
            .arg(SampleDb()));
    ChooseSaved(QStringLiteral("=Sample"));
    EXPECT_EQ(Form->ItemIndex(), 3) << "choosing a saved connection chooses its way";
    // Choosing the saved entry loads its driver information.
    ASSERT_TRUE(Form->DriverInfo);
    Form->ConnectBtnClick();

    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(Form->ServerKind, skStandard);
    EXPECT_EQ(Form->ConnectionName, QStringLiteral("=Sample"));
    EXPECT_TRUE(Form->ServerName.isEmpty());
    EXPECT_EQ(Form->OnConnectCommand, QStringLiteral("select count(*) from sqlite_master"));
    // The normalised name is upper case: SQLITE.
    EXPECT_EQ(OveltDM1->MainADOConnection->NormalizedDbmsName(), QStringLiteral("SQLITE"));

    // The next showing starts without the command.
    Form->hide();
    Form->show();
    EXPECT_TRUE(Form->OnConnectCommand.isEmpty());
    EXPECT_EQ(Form->ServerKind, skUnknown);
    EXPECT_FALSE(Form->Connected);
}

// Each attempt on the native client takes the port of what it connects: a saved connection's,
// or the data source's own (3306 when it names none), never one an earlier attempt left.
TEST_F(SQLConnect, MySQLPortsComeFromWhatIsConnectedAtEveryAttempt)
{
    // The saved entry names the test server's port and the test database.
    WriteSavedConnections(QStringLiteral("[=maria]\r\ndriver=MySQL\r\nhost=127.0.0.1\r\nport=%1\r\nuser=tavlo\r\n"
                                         "pass=%2\r\ncatalog=tavlo_test\r\n")
                              .arg(MySqlTestPort(), ProtectPassword(QStringLiteral("tavlo-test"))));
    // Connects once only to see that the server answers. The port is then set to "1", so an
    // attempt that kept an old port would fail visibly.
    if (!ConnectMySQLTestServer(OveltDM1->MySQLDatabase1))
        GTEST_SKIP() << "the MariaDB test server cannot be reached";
    // The default MySQL port must be free for the cases that rely on nothing answering there.
    if (PortOpen(3306))
        GTEST_SKIP() << "a server answers on port 3306";
    OveltDM1->MySQLDatabase1->Disconnect();
    OveltDM1->MySQLDatabase1->SetPort(QStringLiteral("1"));

    // Returns a chooser that takes the alias way and selects the named data source.
    auto chooseSource = [this](const char* dsn) {
        return [this, dsn] {
            Form->SetItemIndex(1);
            Form->AliasCombo->setCurrentIndex(Form->AliasCombo->findText(QLatin1String(dsn)));
        };
    };
    const struct {
        const char* way;
        std::function<void()> choose;
        QString port;
        bool connects;
    } attempts[] = {
        // First of all: the data source's port, though no saved connection set one yet.
        {"MariaDB data source", chooseSource("MariaDSN"), MySqlTestPort(), true},
        {"saved MySQL connection", [this] { ChooseSaved(QStringLiteral("=maria")); }, MySqlTestPort(), true},
        // Nothing listens on 3306 here: the attempt fails rather than reuse the port before it.
        {"MariaDB data source without a port", chooseSource("MariaNoPortDSN"), QStringLiteral("3306"), false},
    };
    for (const auto& a : attempts) {
        // Each attempt starts disconnected, shown and with result 0.
        OveltDM1->MySQLDatabase1->Disconnect();
        Form->show();
        Form->setResult(0);
        a.choose();
        // The error message is caught so it can be shown with the check on the connected state.
        const QString error = [&] {
            try {
                Form->ConnectBtnClick();
            } catch (const EDatabaseError& e) {
                return e.Message();
            }
            return QString();
        }();
        EXPECT_EQ(OveltDM1->MySQLDatabase1->Port(), a.port) << a.way;
        // The form's MySQLPort equals the client's port as a number.
        EXPECT_EQ(Form->MySQLPort, a.port.toInt()) << a.way;
        EXPECT_EQ(OveltDM1->MySQLDatabase1->Connected(), a.connects) << a.way << ": " << error.toStdString();
        EXPECT_EQ(Form->result(), a.connects ? QDialog::Accepted : 0) << a.way;
        EXPECT_EQ(Form->ServerKind, a.connects ? skMySQL : skUnknown) << a.way;
        if (a.connects) {
            EXPECT_EQ(Form->DefaultDatabase, QStringLiteral("tavlo_test")) << a.way;
            EXPECT_EQ(Form->ServerName, QStringLiteral("127.0.0.1")) << a.way;
            // Native attempts leave the ADO connection closed.
            EXPECT_FALSE(OveltDM1->MainADOConnection->Connected()) << a.way;
        }
    }
}

// A native attempt that fails leaves the dialog open; the next attempt, to SQLite in the same
// showing, must not inherit the MySQL kind.
TEST_F(SQLConnect, AFailedNativeAttemptLeavesNoKindForTheNext)
{
    // The default MySQL port must be free for the cases that rely on nothing answering there.
    if (PortOpen(3306))
        GTEST_SKIP() << "a server answers on port 3306";
    Form->SetItemIndex(1);
    // This source names no port, so 3306 is used, where nothing listens.
    Form->AliasCombo->setCurrentIndex(Form->AliasCombo->findText(QStringLiteral("MariaNoPortDSN")));
    Form->setResult(0);
    EXPECT_THROW(Form->ConnectBtnClick(), EDatabaseError) << "nothing listens on 3306 here";
    ASSERT_TRUE(Form->isVisible());
    EXPECT_EQ(Form->ServerKind, skUnknown);
    // The same showing, now to SQLite, must give skStandard.
    Form->AliasCombo->setCurrentIndex(Form->AliasCombo->findText(QStringLiteral("SampleDSN")));
    Form->ConnectBtnClick();
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(Form->ServerKind, skStandard);
    EXPECT_TRUE(OveltDM1->MainADOConnection->Connected());
}

// skMySQL means the native client: a MySQL server reached through its ODBC driver alone is a
// standard connection, and the native client stays closed.
TEST_F(SQLConnect, MySQLOverOdbcAloneIsAStandardConnection)
{
    // Used only to skip when the server cannot be reached; disconnected at once.
    if (!ConnectMySQLTestServer(OveltDM1->MySQLDatabase1))
        GTEST_SKIP() << "the MariaDB test server cannot be reached";
    OveltDM1->MySQLDatabase1->Disconnect();
    // The driver name is braced inside the quoted Extended Properties; user and password stand
    // outside them.
    const QString connStr =
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB Unicode};Server=127.0.0.1;Port=%1;"
                       "Database=tavlo_test\";User ID=tavlo;Password=tavlo-test")
            .arg(MySqlTestPort());
    WriteSavedConnections(QStringLiteral("[=maria odbc]\r\ndriver=odbc/ado\r\nconn-str=%1\r\n").arg(connStr));
    const struct {
        const char* way;
        std::function<void()> choose;
    } ways[] = {
        {"typed connection string",
         [&] {
             Form->SetItemIndex(1);
             Form->AliasCombo->setCurrentIndex(-1);
             // No data source is chosen, so the click asks for a string and gets this one.
             FDialogs->DataLinkAnswers.push_back(connStr);
         }},
        {"saved connection string", [&] { ChooseSaved(QStringLiteral("=maria odbc")); }},
    };
    for (const auto& w : ways) {
        OveltDM1->MainADOConnection->Close();
        Form->show();
        w.choose();
        Form->ConnectBtnClick();
        EXPECT_EQ(Form->result(), QDialog::Accepted) << w.way;
        EXPECT_EQ(Form->ServerKind, skStandard) << w.way;
        EXPECT_EQ(OveltDM1->MainADOConnection->NormalizedDbmsName(), QStringLiteral("MYSQL")) << w.way;
        // On both ways the native client stays closed.
        EXPECT_FALSE(OveltDM1->MySQLDatabase1->Connected()) << w.way;
    }
}

TEST_F(SQLConnect, AccessFileThroughThePicker)
{
    const QString file = AccessFixture(FEnv);
    if (file.isEmpty())
        GTEST_SKIP() << "the Access fixture is missing";
    Form->SetItemIndex(2);
    // The answer is queued before the open button asks for a file. The recorded question keeps the
    // picker's filter.
    FDialogs->FileAnswers.push_back(file);
    Form->DirOpenButton->click();
    ASSERT_FALSE(FDialogs->Questions.empty());
    EXPECT_EQ(FDialogs->Questions.back().Filter, QStringLiteral("Paradox Files|*.db|MS Access Files|*.mdb"));
    EXPECT_EQ(Form->DirectoryEdit->text(), file);
    Form->ConnectBtnClick();

    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(Form->ServerKind, skAccess);
    // Directory and ServerName both hold the file path.
    EXPECT_EQ(Form->Directory, file);
    EXPECT_EQ(Form->ServerName, file);
    QStringList tables;
    OveltDM1->MainADOConnection->GetTableNames(tables);
    EXPECT_FALSE(tables.isEmpty());

    // Reached through a saved connection string, MDB Tools' DBMS name tells Access.
    OveltDM1->MainADOConnection->Close();
    // A saved string with a Jet provider; the driver reports MDBTOOLS, which the rules map to
    // skAccess.
    WriteSavedConnections(QStringLiteral("[=shop]\r\ndriver=odbc/ado\r\n"
                                         "conn-str=Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1\r\n")
                              .arg(file));
    Form->show();
    ChooseSaved(QStringLiteral("=shop"));
    Form->ConnectBtnClick();
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(Form->ServerKind, skAccess);
    EXPECT_EQ(OveltDM1->MainADOConnection->NormalizedDbmsName(), QStringLiteral("MDBTOOLS"));
}

TEST_F(SQLConnect, ParadoxIsRefusedWithAClearMessage)
{
    const QString folder = FEnv.WorkDir();
    const QString table = FEnv.WriteFile(QStringLiteral("parts.db"), "not a table");
    const struct {
        QString text, directory;
    } cases[] = {{folder, folder}, {table, folder}};
    for (const auto& c : cases) {
        Form->show();
        // Choosing no way and then the directory way again resets the box on each pass.
        Form->SetItemIndex(-1);
        Form->SetItemIndex(2);
        Form->DirectoryEdit->setText(c.text);
        // Cleared so Texts holds only this pass's message.
        FDialogs->Messages.clear();
        Form->ConnectBtnClick();
        EXPECT_EQ(Form->result(), QDialog::Rejected) << c.text.toStdString();
        EXPECT_FALSE(Form->Connected);
        EXPECT_FALSE(OveltDM1->MainADOConnection->Connected());
        EXPECT_EQ(Form->Directory, c.directory);
        EXPECT_EQ(FDialogs->Texts(), QStringList{QStringLiteral("Paradox tables are not supported on this platform.")});
    }
}

TEST_F(SQLConnect, NothingChosenAsksForAConnectionString)
{
    // "By Alias" without a data source, and no saved connection: the string is asked for.
    Form->SetItemIndex(1);
    Form->AliasCombo->setCurrentIndex(-1);
    Form->setResult(0);
    Form->ConnectBtnClick();
    // Exactly one data-link question is asked. No answer is queued, so it is cancelled.
    ASSERT_EQ(FDialogs->Questions.size(), 1u);
    EXPECT_EQ(FDialogs->Questions[0].Kind, TScriptedDialogs::TKind::DataLink);
    EXPECT_TRUE(Form->isVisible()) << "cancelling the question leaves the dialog open";
    EXPECT_EQ(Form->result(), 0);

    FDialogs->DataLinkAnswers.push_back(
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"").arg(SampleDb()));
    Form->RememberPasswdCheck->setChecked(true);
    Form->ConnectBtnClick();
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(Form->ServerKind, skStandard);
    EXPECT_TRUE(Form->ServerName.isEmpty());
    TRegistry reg;
    // Even with the tick set, no DBInfo key is created.
    EXPECT_FALSE(reg.KeyExists(SettingsKey + QStringLiteral("\\DBInfo"))) << "no login is remembered on this way";
}

TEST_F(SQLConnect, WaysThatOpenNothingCancel)
{
    // The saved-connection way before any saved connection was chosen.
    Form->SetItemIndex(3);
    // Typed text that matches no saved entry, so nothing is chosen.
    Form->TavloAliasCombo1->setEditText(QStringLiteral("typed"));
    Form->ConnectBtnClick();
    EXPECT_EQ(Form->result(), QDialog::Rejected);

    // A saved connection of a kind that is not opened here.
    WriteSavedConnections(QStringLiteral("[=pg]\r\ndriver=PostgreSQL\r\nhost=localhost\r\n"));
    Form->show();
    ChooseSaved(QStringLiteral("=pg"));
    // A PostgreSQL entry is not opened by this dialog: the click rejects without connecting.
    ASSERT_EQ(Form->DriverInfo->Kind, dkPostgreSQL);
    Form->ConnectBtnClick();
    EXPECT_EQ(Form->result(), QDialog::Rejected);
    EXPECT_FALSE(Form->Connected);
    EXPECT_FALSE(OveltDM1->MainADOConnection->Connected());
}

TEST_F(SQLConnect, SavedSqlServerFillsTheBoxesAndRememberedLoginWins)
{
    WriteSavedConnections(QStringLiteral("[=sales]\r\ndriver=MSSQL\r\nhost=  db01  \r\nuser=app\r\npass=%1\r\n"
                                         "NTAuth=yes\r\n")
                              .arg(ProtectPassword(QStringLiteral("apppw"))));
    ChooseSaved(QStringLiteral("=sales"));
    // The host value is trimmed, NTAuth=yes ticks the box, and the password is unprotected.
    EXPECT_EQ(Form->ServerEdit->text(), QStringLiteral("db01"));
    EXPECT_TRUE(Form->cbxUseNTSecurity->isChecked());
    EXPECT_EQ(Form->UserEdit->text(), QStringLiteral("app"));
    EXPECT_EQ(Form->PasswordEdit->text(), QStringLiteral("apppw"));

    // A remembered login stored under the saved name with the alias flag set.
    ASSERT_TRUE(SaveLogin(QStringLiteral("=sales"), QStringLiteral("carol"), QStringLiteral("cpw"), true));
    Form->RememberPasswdCheck->setChecked(false);
    ChooseSaved(QStringLiteral("=sales"));
    // Choosing the same item leaves the index unchanged, so Qt emits no change; the handler is
    // called directly.
    Form->TavloAliasCombo1Change();
    EXPECT_EQ(Form->UserEdit->text(), QStringLiteral("carol"));
    EXPECT_EQ(Form->PasswordEdit->text(), QStringLiteral("cpw"));
    EXPECT_TRUE(Form->RememberPasswdCheck->isChecked());
}

TEST_F(SQLConnect, NewSavedConnectionIsChosenAfterSaving)
{
    WriteSavedConnections(QString());
    // NewConnectionForm is global. It is created here and deleted at the end so later tests find
    // none.
    NewConnectionForm = new TNewConnectionForm();
    Form->SetItemIndex(3);
    // The new-connection dialog is modal: fill it in and save once it shows.
    QTimer::singleShot(0, [] {
        NewConnectionForm->ConnectionCombo->setEditText(QStringLiteral("sample"));
        NewConnectionForm->ConnStrEdit->setText(
            QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"").arg(SampleDb()));
        NewConnectionForm->SaveButton->click();
    });
    // Choosing <new...> opens the modal dialog. This call returns after the dialog is saved.
    Form->TavloAliasCombo1->setCurrentIndex(Form->TavloAliasCombo1->findText(QStringLiteral("<new...>")));
    EXPECT_EQ(NewConnectionForm->DriversFile, FEnv.WorkDir() + QStringLiteral("/tavlodrv.conf"));
    EXPECT_EQ(Form->TavloAliasCombo1->currentText(), QStringLiteral("sample")) << "listed under the name as typed";
    ASSERT_TRUE(Form->DriverInfo);
    EXPECT_EQ(Form->DriverInfo->SectionName, QStringLiteral("sample"));
    Form->ConnectBtnClick();
    EXPECT_EQ(Form->result(), QDialog::Accepted);

    // Cancelling it leaves nothing chosen.
    Form->show();
    Form->SetItemIndex(3);
    // The cancel is queued the same way for the second opening.
    QTimer::singleShot(0, [] { NewConnectionForm->CancelButton->click(); });
    Form->TavloAliasCombo1->setCurrentIndex(Form->TavloAliasCombo1->findText(QStringLiteral("<new...>")));
    EXPECT_EQ(Form->ItemIndex(), -1);
    EXPECT_TRUE(Form->TavloAliasCombo1->currentText().isEmpty());
    EXPECT_FALSE(Form->ConnectBtn->isEnabled());
    EXPECT_FALSE(Form->IgnoreNextChange) << "the change that followed was swallowed";
    // Deleted and set to null so no dangling pointer is left in the global.
    delete NewConnectionForm;
    NewConnectionForm = nullptr;
}

} // namespace
