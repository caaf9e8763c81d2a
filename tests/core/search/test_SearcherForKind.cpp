/*
 * Checks which searcher CreateSearcher builds for each server kind and search kind, and which
 * data-module components or server object it receives. Standard, Access and unknown kinds get
 * none. Neither does a MySQL procedure search, nor, in the two cases tried, an MSSQL search
 * without a server. MySQL and skMSSQL column searches take the data module's queries, while the
 * other SQL Server searches take the given server.
 */
#include "core/search/SearcherForKind.h"

#include "core/search/DMOSearchers.h"
#include "core/search/MSSQLDBSearcher.h"
#include "core/search/MySQLDBSearcher.h"
#include "platform/dmo/SQLDMO.h"
#include "tests/core/session/DataModuleFixture.h"

namespace {

const bool GApplication = UseTestApplication();

using SearcherForKind = DataModule;

TEST_F(SearcherForKind, GenericOdbcAndAccessHaveNoSearcher)
{
    // A working SQLite connection with a table, so a null result comes from the kind, not from a
    // missing connection.
    ConnectSQLite();
    OveltDM1->MainADOConnection->Execute(QStringLiteral("create table customers (cust_id int)"));
    dmo::TSQLServer server;
    for (TServerKind kind : {skStandard, skAccess, skUnknown})
        for (TObjectSearch search : {osColumns, osProcedureNames, osProcedureText})
            EXPECT_EQ(CreateSearcher(search, kind, QStringLiteral("cust"), QString(), &server), nullptr)
                << int(kind) << ' ' << int(search);
    EXPECT_EQ(CreateSearcher(osProcedureNames, skMySQL, QStringLiteral("x"), QString(), &server), nullptr);
    // The management objects' searches need the connection's server.
    EXPECT_EQ(CreateSearcher(osColumns, skMSSQL7, QStringLiteral("x"), QString(), nullptr), nullptr);
    EXPECT_EQ(CreateSearcher(osProcedureText, skMSSQL, QStringLiteral("x"), QString(), nullptr), nullptr);
}

TEST_F(SearcherForKind, EachSearcherGetsTheComponentsOfItsKind)
{
    dmo::TSQLServer server;
    // The MySQL searcher needs no server, and the search text arrives trimmed.
    const auto mysql = CreateSearcher(osColumns, skMySQL, QStringLiteral("  cust "), QStringLiteral("shop"), nullptr);
    const auto* m = dynamic_cast<const TMySQLDBSearcher*>(mysql.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Query, OveltDM1->MySQLInfoQuery);
    EXPECT_EQ(m->SearchText, "cust");
    EXPECT_EQ(m->DatabaseName, "shop");

    const auto ado = CreateSearcher(osColumns, skMSSQL, QStringLiteral("cust"), QString(), &server);
    const auto* a = dynamic_cast<const TMSSQLDBSearcher*>(ado.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Query, OveltDM1->ADOQuery);
    EXPECT_EQ(a->Connection, OveltDM1->MainADOConnection);
    EXPECT_EQ(a->SchemaDataSet, OveltDM1->ADOExtraDataSet);
    EXPECT_EQ(a->Command, OveltDM1->ADOCommand1);

    const auto columns = CreateSearcher(osColumns, skMSSQL7, QStringLiteral("cust"), QString(), &server);
    const auto* c = dynamic_cast<const TMSSQLDMOColumnSearcher*>(columns.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->SQLServer, &server);

    for (TServerKind kind : {skMSSQL, skMSSQL7})
        for (TObjectSearch search : {osProcedureNames, osProcedureText}) {
            const auto procs = CreateSearcher(search, kind, QStringLiteral("x"), QString(), &server);
            const auto* p = dynamic_cast<const TMSSQLDMOProcSearcher*>(procs.get());
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->SQLServer, &server);
            // The same searcher type covers both procedure searches; only SearchProcedureText
            // tells them apart.
            EXPECT_EQ(p->SearchProcedureText, search == osProcedureText);
        }
}

} // namespace
