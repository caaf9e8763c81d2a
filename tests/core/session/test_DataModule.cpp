// The data module against real drivers: its components, the data change flag, the provider
// messages and the row counts, on SQLite through its ODBC driver.
#include "core/session/DataModule.h"

#include "core/session/StatementRunners.h"
#include "core/sql/StatementText.h"
#include "tests/core/session/DataModuleFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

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

TEST_F(DataModule, CloseAllQueriesClosesTheOpenQueriesAndTheConnectionOnly)
{
    ConnectSQLite();
    ExecuteMainQuery(QStringLiteral("create table t (a int)"), qtCommand);
    ExecuteMainQuery(QStringLiteral("insert into t values (1), (2)"), qtCommand);
    // Every ADO query open, and a data set and the table beside them.
    const std::vector<TADOQuery*> queries = {OveltDM1->ADOQuery, OveltDM1->ADOInfoQuery, OveltDM1->MainQuery,
                                             OveltDM1->InfoQuery, OveltDM1->MSSQLQuery};
    for (TADOQuery* q : queries) {
        q->Close();
        q->SQL() = QStringList{QStringLiteral("select a from t")};
        q->Open();
        ASSERT_TRUE(q->Active()) << q->objectName().toStdString();
    }
    OveltDM1->ADOExtraDataSet->SetCommandText(QStringLiteral("select a from t"));
    OveltDM1->ADOExtraDataSet->Open();
    ASSERT_TRUE(OveltDM1->ADOExtraDataSet->Active());
    ASSERT_TRUE(OveltDM1->MainADOConnection->Connected());

    OveltDM1->CloseAllQueries();
    for (TADOQuery* q : queries)
        EXPECT_FALSE(q->Active()) << q->objectName().toStdString();
    EXPECT_FALSE(OveltDM1->MainADOConnection->Connected());
    // The data set is not a query: it is left as it was, rows and all.
    EXPECT_TRUE(OveltDM1->ADOExtraDataSet->Active());
    EXPECT_EQ(OveltDM1->ADOExtraDataSet->RecordCount(), 2);
    OveltDM1->ADOExtraDataSet->Close();
    EXPECT_NO_THROW(OveltDM1->CloseAllQueries());
}

} // namespace
