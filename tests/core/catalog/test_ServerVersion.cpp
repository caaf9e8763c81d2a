// Server version number, version text and name of a SQL Server, asked through FreeTDS of the
// TDS test server.
#include "core/catalog/ServerVersion.h"
#include "platform/ProcessLocale.h"

#include "core/session/DataModule.h"
#include "platform/data/ADODB.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// Builds one column entry of the JSON scenario the TDS test server answers from: a column name and
// its SQL type text.
QJsonObject Column(const char* name, const char* type)
{
    return QJsonObject{{QStringLiteral("name"), QLatin1String(name)}, {QStringLiteral("type"), QLatin1String(type)}};
}

// Builds a scenario of exactly two scripted statements. The first is xp_msver productversion,
// whose single ProductVersion row carries the given Internal_Value and Character_Value. The second
// is select @@servername, which always answers SALES01.
QJsonObject Scenario(int internalValue, const char* characterValue)
{
    const QJsonObject msver{
        {QStringLiteral("sql"), QStringLiteral("master.dbo.xp_msver productversion")},
        {QStringLiteral("response"),
         QJsonArray{QJsonObject{
             {QStringLiteral("columns"),
              QJsonArray{Column("Index", "SMALLINT"), Column("Name", "NVARCHAR(50)"), Column("Internal_Value", "INT"),
                         Column("Character_Value", "NVARCHAR(100)")}},
             {QStringLiteral("rows"), QJsonArray{QJsonArray{2, QStringLiteral("ProductVersion"), internalValue,
                                                            QLatin1String(characterValue)}}}}}}};
    const QJsonObject name{
        {QStringLiteral("sql"), QStringLiteral("select @@servername")},
        {QStringLiteral("response"),
         QJsonArray{QJsonObject{{QStringLiteral("columns"), QJsonArray{Column("", "NVARCHAR(128)")}},
                                {QStringLiteral("rows"), QJsonArray{QJsonArray{QStringLiteral("SALES01")}}}}}}};
    return QJsonObject{{QStringLiteral("statements"), QJsonArray{msver, name}}};
}

// The process locale is set before each TOveltDM1 is created. TearDown deletes the module and
// nulls the pointer, so no later test reaches the freed module through OveltDM1.
class ServerVersion : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProcessLocale();
        OveltDM1 = new TOveltDM1();
    }
    void TearDown() override
    {
        delete OveltDM1;
        OveltDM1 = nullptr;
    }

    // Connects the data module to a TDS test server answering with the given version.
    bool Connect(TdsServer& server, int internalValue, const char* text)
    {
        // If the test server cannot start, its reason is kept in FSkip and false is returned, so
        // the test skips instead of failing; the connection is opened only once the server runs.
        const QString problem = server.Start(Scenario(internalValue, text));
        if (!problem.isEmpty()) {
            FSkip = problem.toStdString();
            return false;
        }
        OveltDM1->MainADOConnection->SetConnectionString(
            server.ConnectionString(QStringLiteral("sa"), QStringLiteral("pw")));
        OveltDM1->MainADOConnection->Open();
        return true;
    }

    // Reason the last Connect failed, read by the test for GTEST_SKIP.
    std::string FSkip;
};

TEST_F(ServerVersion, NumberTellsSqlServer7AndLaterFromEarlier)
{
    // Each case pairs an Internal_Value with its version text and whether it counts as 7 or later:
    // (15 << 16) | 2000 is 985040, far above the bound.
    const struct {
        int internalValue;
        const char* text;
        bool atLeast7;
    } cases[] = {
        {0x70000 | 623, "7.00.623", true},
        {0x60032, "6.50.201", false},
        {(15 << 16) | 2000, "15.0.2000.5", true},
    };
    for (const auto& c : cases) {
        TdsServer server;
        if (!Connect(server, c.internalValue, c.text))
            GTEST_SKIP() << FSkip;
        EXPECT_EQ(GetSQLServerVersionNumber(), c.internalValue);
        // 458752 equals 7 << 16, so 0x70000 | 623 = 459375 passes while 0x60032 = 393266 falls
        // below.
        EXPECT_EQ(GetSQLServerVersionNumber() >= 458752, c.atLeast7) << c.text;
        EXPECT_EQ(GetSQLServerVersionText(), QStringLiteral("MSSQL Server Version ") + QLatin1String(c.text));
        EXPECT_FALSE(OveltDM1->ADOInfoQuery->Active()) << "the version text leaves its query closed";
        EXPECT_EQ(GetServerName(), QStringLiteral("SALES01"));
        // Queries opened against this case's server are closed before that server goes out of
        // scope at the end of the loop body.
        OveltDM1->CloseAllQueries();
    }
}

TEST_F(ServerVersion, FailuresReachTheCaller)
{
    TdsServer server;
    // An empty scenario lists no statements at all, yet the server still starts.
    const QString problem = server.Start(QJsonObject{});
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    OveltDM1->MainADOConnection->SetConnectionString(
        server.ConnectionString(QStringLiteral("sa"), QStringLiteral("pw")));
    OveltDM1->MainADOConnection->Open();
    // The test server knows no xp_msver here: its error passes to the caller.
    EXPECT_THROW(GetSQLServerVersionNumber(), EDatabaseError);
    EXPECT_THROW(GetSQLServerVersionText(), EDatabaseError);
}

} // namespace
