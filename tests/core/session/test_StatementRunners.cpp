// The data module and the statement runners against real drivers: SQLite through its ODBC
// driver, and the MariaDB test server through the native client and through ODBC.
#include "core/session/StatementRunners.h"

#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "core/sql/Quoting.h"
#include "core/sql/StatementText.h"
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <clocale>

namespace {

// A data module with the message boxes recorded instead of shown.
class DataModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::setlocale(LC_ALL, "");
        auto scripted = std::make_unique<TScriptedDialogs>();
        FDialogs = scripted.get();
        FOldDialogs = SetDialogService(std::move(scripted));
        OveltDM1 = new TOveltDM1();
        CurrentDatabase.clear();
    }
    void TearDown() override
    {
        delete OveltDM1;
        SetDialogService(std::move(FOldDialogs));
    }

    void ConnectSQLite()
    {
        const QString db = QDir(FEnv.WorkDir()).filePath(QStringLiteral("runner test.db"));
        OveltDM1->MainADOConnection->SetConnectionString(
            QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"Driver=SQLite3;Database=%1\"")
                .arg(db));
        OveltDM1->MainADOConnection->Open();
        OveltDM1->ServerKind = skStandard;
    }

    bool ConnectMySQL()
    {
        if (!ConnectMySQLTestServer(OveltDM1->MySQLDatabase1))
            return false;
        OveltDM1->ServerKind = skMySQL;
        return true;
    }

    TempEnvironment FEnv;
    TScriptedDialogs* FDialogs = nullptr;
    std::unique_ptr<TDialogService> FOldDialogs;
};

TEST(SelectLive, OnlyTheWordAfterALeadingSelect)
{
    struct Case {
        const char* in;
        const char* out;
        bool found;
    };
    const Case cases[] = {
        {"select live * from t", "select  * from t", true},
        {"SELECT Live a from t", "SELECT  a from t", true},
        {"/* c */ select\nlive\nx", "/* c */ select\n\nx", true},
        // Regression: the phrase was found anywhere and cut other words.
        {"select lively from t", "select lively from t", false},
        {"select 'select live' from t", "select 'select live' from t", false},
        {"insert into t select live from u", "insert into t select live from u", false},
        {"select /* live */ a", "select /* live */ a", false},
        {"selectlive a", "selectlive a", false},
    };
    for (const Case& c : cases) {
        bool found = !c.found;
        EXPECT_EQ(RemoveSelectLive(QString::fromUtf8(c.in), &found), QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(found, c.found) << c.in;
    }
}

TEST(QuoteIdentifier, QuotesPerKind)
{
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a]b c"), skMSSQL7), QStringLiteral("[a]]b c]"));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a]b"), skAccess), QStringLiteral("[a]]b]"));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a`b"), skMySQL), QStringLiteral("`a``b`"));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a\"b"), skStandard), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a`b"), skStandard, QStringLiteral("`")), QStringLiteral("`a``b`"));
}

TEST_F(DataModule, ComponentsAreNamedAndBound)
{
    EXPECT_EQ(OveltDM1->ADOQuery->objectName(), QStringLiteral("ADOQuery"));
    EXPECT_EQ(OveltDM1->ADOQuery->Connection(), OveltDM1->MainADOConnection);
    EXPECT_EQ(OveltDM1->DataSource1->DataSet(), OveltDM1->MainQuery);
    EXPECT_EQ(OveltDM1->ADODataSource->DataSet(), OveltDM1->ADOQuery);
    EXPECT_EQ(OveltDM1->MySQLDataSource->DataSet(), OveltDM1->MySQLQuery1);
    EXPECT_EQ(OveltDM1->MySQLDatabase1->Port(), QStringLiteral("3306"));
    EXPECT_EQ(OveltDM1->MySQLDatabase1->Database(), QStringLiteral("mysql"));
    EXPECT_TRUE(OveltDM1->ZMySqlTransact1->AutoCommit());
    EXPECT_EQ(OveltDM1->MySQLQuery1->SQLText(), QStringLiteral("select * from host"));
    // Closing what is closed does nothing.
    EXPECT_NO_THROW(OveltDM1->CloseAllQueries());
    EXPECT_NO_THROW(OveltDM1->CloseAllQueries());
}

TEST_F(DataModule, DataChangeClearsImageViewFlag)
{
    ConnectSQLite();
    ExecuteMainQuery(QStringLiteral("create table t (a int)"), qtCommand);
    OveltDM1->ImageViewClosedByUser = true;
    ExecuteMainQuery(QStringLiteral("select * from t"), qtQuery);
    EXPECT_FALSE(OveltDM1->ImageViewClosedByUser);
}

TEST_F(DataModule, MainRunnerResultCodes)
{
    ConnectSQLite();
    EXPECT_EQ(ExecuteMainQuery(QStringLiteral("create table t (a int, b text);"), qtCommand), rcCommandExecuted);
    EXPECT_EQ(ExecuteMainQuery(QStringLiteral("insert into t values (1, 'x') /* note */"), qtCommand), rcCommandExecuted);
    EXPECT_EQ(ExecuteMainQuery(QStringLiteral("/* c */ select live * from t"), qtQuery), rcRowsReturned);
    EXPECT_EQ(OveltDM1->MainQuery->SQLText(), QStringLiteral("select  * from t"));
    EXPECT_EQ(OveltDM1->MainQuery->RecordCount(), 1);
    EXPECT_EQ(ExecuteMainQuery(QStringLiteral("insert into t values (2, 'y')"), qtQuery), rcOther)
        << "a query kind that returns no rows";
    EXPECT_EQ(ExecuteMainQuery(QStringLiteral("select count(*) from t"), qtUnknown), rcOther);
    EXPECT_EQ(OveltDM1->MainQuery->Fields(0)->AsInteger(), 2);
    EXPECT_EQ(ExecuteMainQuery(QStringLiteral("delete from t where a = 2"), qtUnknown), rcNoResultSet);
    EXPECT_EQ(ExecuteMainQuery(QStringLiteral("do nothing"), qtVarnholtCommand), rcOther);
    EXPECT_THROW(ExecuteMainQuery(QStringLiteral("insert into nowhere values (1)"), qtCommand), Exception);
    EXPECT_THROW(ExecuteMainQuery(QStringLiteral("select * from nowhere"), qtQuery), Exception);
    // A failed "use" passes to the caller and leaves the database name alone.
    CurrentDatabase = QStringLiteral("before");
    EXPECT_THROW(ExecuteMainQuery(QStringLiteral("use other"), qtChangingDatabase), Exception);
    EXPECT_EQ(CurrentDatabase, QStringLiteral("before"));
    EXPECT_TRUE(FDialogs->Messages.empty());
}

TEST_F(DataModule, ADORunnerShowsErrorsAndReportsThemByCode)
{
    ConnectSQLite();
    EXPECT_EQ(ExecuteADOQuery(QStringLiteral("create table t (a int)"), qtCommand), rcCommandExecuted);
    EXPECT_EQ(ExecuteADOQuery(QStringLiteral("select * from t;"), qtQuery), rcRowsReturned);
    EXPECT_EQ(OveltDM1->ADOQuery->SQLText(), QStringLiteral("select * from t;")) << "the text stays as given";
    EXPECT_EQ(ExecuteADOQuery(QStringLiteral("insert into t values (1)"), qtUnknown), rcNoResultSet);
    EXPECT_TRUE(FDialogs->Messages.empty()) << "no rows is not an error";

    struct Case {
        const char* sql;
        TQueryType type;
        TQueryResultCode code;
    };
    const Case failures[] = {
        {"select * from nowhere", qtQuery, rcQueryErrorShown},
        {"insert into nowhere values (1)", qtCommand, rcCommandErrorShown},
        // Regression: a failed unclassified statement passed silently.
        {"selec broken", qtUnknown, rcCommandErrorShown},
        // Regression: a failed "use" looked like success.
        {"use other", qtChangingDatabase, rcCommandErrorShown},
    };
    CurrentDatabase = QStringLiteral("before");
    for (const Case& c : failures) {
        FDialogs->Messages.clear();
        EXPECT_EQ(ExecuteADOQuery(QString::fromUtf8(c.sql), c.type), c.code) << c.sql;
        ASSERT_EQ(FDialogs->Messages.size(), 1u) << c.sql;
        EXPECT_EQ(FDialogs->Messages[0].Type, mtError);
        EXPECT_EQ(FDialogs->Messages[0].Buttons, mbOK);
        EXPECT_FALSE(FDialogs->Messages[0].Text.isEmpty());
    }
    EXPECT_EQ(CurrentDatabase, QStringLiteral("before"));
}

TEST_F(DataModule, ShowConnectionErrorsShowsEachProviderMessage)
{
    ConnectSQLite();
    ShowConnectionErrors();
    EXPECT_TRUE(FDialogs->Messages.empty());
    ExecuteADOQuery(QStringLiteral("select * from nowhere"), qtQuery);
    FDialogs->Messages.clear();
    const int errors = static_cast<int>(OveltDM1->MainADOConnection->Errors().size());
    ASSERT_GE(errors, 1);
    ShowConnectionErrors();
    ASSERT_EQ(static_cast<int>(FDialogs->Messages.size()), errors);
    EXPECT_EQ(FDialogs->Messages[0].Text, OveltDM1->MainADOConnection->Errors().at(0).Description);
}

TEST_F(DataModule, RowCountQuotesTheNameAndReportsFailure)
{
    ConnectSQLite();
    ExecuteMainQuery(QStringLiteral("create table \"order lines\" (a int)"), qtCommand);
    ExecuteMainQuery(QStringLiteral("insert into \"order lines\" values (1), (2), (3)"), qtCommand);
    // Regression: a name with a blank was run unquoted and counted as 0 rows.
    EXPECT_EQ(GetRowCount(QStringLiteral("order lines")), 3);
    EXPECT_EQ(GetRowCount(QStringLiteral("missing")), -1);
    EXPECT_TRUE(FDialogs->Messages.empty());
}

TEST_F(DataModule, MySQLRunner)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable on 127.0.0.1:" << MySqlTestPort().toStdString();
    ExecuteMySQLQuery(QStringLiteral("drop table if exists runner_t"), qtCommand);
    EXPECT_EQ(ExecuteMySQLQuery(QStringLiteral("create table runner_t (id int primary key, v varchar(20))"), qtCommand),
              rcCommandExecuted);
    EXPECT_EQ(ExecuteMySQLQuery(QStringLiteral("insert into runner_t values (1, 'a#b'), (2, 'Grüße') # note"), qtCommand),
              rcCommandExecuted);
    EXPECT_EQ(ExecuteMySQLQuery(QStringLiteral("select v from runner_t order by id # tail\r\n"), qtQuery), rcRowsReturned);
    EXPECT_EQ(OveltDM1->MySQLQuery1->SQLText(), QStringLiteral("select v from runner_t order by id"));
    EXPECT_FALSE(OveltDM1->MySQLQuery1->RequestLive());
    EXPECT_EQ(OveltDM1->MySQLQuery1->Fields(0)->AsString(), QStringLiteral("a#b"));

    EXPECT_EQ(ExecuteMySQLQuery(QStringLiteral("select live * from runner_t"), qtQuery), rcRowsReturned);
    EXPECT_TRUE(OveltDM1->MySQLQuery1->RequestLive());
    EXPECT_EQ(OveltDM1->MySQLQuery1->SQLText(), QStringLiteral("select  * from runner_t"));

    EXPECT_EQ(ExecuteMySQLQuery(QStringLiteral("update runner_t set v = 'c' where id = 9"), qtUnknown), rcNoResultSet);
    EXPECT_EQ(ExecuteMySQLQuery(QStringLiteral("update runner_t set v = 'c'"), qtQuery), rcOther);
    EXPECT_EQ(ExecuteMySQLQuery(QStringLiteral("use mysql;"), qtChangingDatabase), rcDatabaseChanged);
    EXPECT_EQ(CurrentDatabase, QStringLiteral("mysql"));
    EXPECT_THROW(ExecuteMySQLQuery(QStringLiteral("use no_such_db"), qtChangingDatabase), Exception);
    EXPECT_EQ(CurrentDatabase, QStringLiteral("mysql"));
    EXPECT_THROW(ExecuteMySQLQuery(QStringLiteral("select * from nowhere"), qtQuery), Exception);
    ExecuteMySQLQuery(QStringLiteral("drop table tavlo_test.runner_t"), qtCommand);
}

TEST_F(DataModule, UseThroughODBCChangesTheDatabase)
{
    OveltDM1->MainADOConnection->SetConnectionString(
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB Unicode};Server=127.0.0.1;Port=%1;"
                       "Database=tavlo_test;CHARSET=utf8mb4\";User ID=tavlo;Password=tavlo-test")
            .arg(MySqlTestPort()));
    try {
        OveltDM1->MainADOConnection->Open();
    } catch (const Exception& e) {
        GTEST_SKIP() << "MariaDB test server not reachable through ODBC: " << e.Message().toStdString();
    }
    EXPECT_EQ(ExecuteADOQuery(QStringLiteral("use mysql;"), qtChangingDatabase), rcDatabaseChanged);
    EXPECT_EQ(CurrentDatabase, QStringLiteral("mysql"));
    EXPECT_TRUE(FDialogs->Messages.empty());
}

} // namespace
