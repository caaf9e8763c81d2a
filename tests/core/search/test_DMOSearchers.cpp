// The column and procedure searches through the management objects, whose catalogue back end
// runs over FreeTDS against the scripted TDS server.
#include "core/search/DMOSearchers.h"

#include "core/catalog/ColumnDescriptions.h"
#include "core/search/ProcSearchInfo.h"
#include "core/sql/PatternMatcher.h"
#include "platform/dmo/SQLDMO.h"
#include "tests/support/DmoTdsScenario.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace dmotds;

namespace {

// The value is kept only so that UseTestApplication runs during static initialisation, before any
// test in this file.
const bool GApplication = UseTestApplication();

// Shared cell for catalogue columns that have no value in a scripted row.
const QJsonValue Null{QJsonValue::Null};

// One row of the scripted column result set: only the name, the type (given twice) and the length
// vary, and every other cell is fixed. The length is what a type-info line shows, so
// ColumnRow("Customer", "nvarchar", 80) yields the hit "Shop.orders.Customer nvarchar 80".
QJsonArray ColumnRow(const char* name, const char* type, int length)
{
    return QJsonArray{name, type, type, length, 0, 0, 1, 0, Null, Null, 0, Null, 0, Null, 0};
}

// A text in catalogue rows of at most 4000 characters, as the server keeps it.
QJsonObject TextRows(const QString& text)
{
    // One single-cell row per 4000-character slice, so a 9000-character text would give rows of
    // 4000, 4000 and 1000 characters and an empty text no rows; every text here fits in one row.
    TRows rows;
    for (qsizetype i = 0; i < text.size(); i += 4000)
        rows.push_back(QJsonArray{text.mid(i, 4000)});
    return ResultSet(TextColumns, rows);
}

// The procedures' texts, by name.
const QString AddOrderText = QStringLiteral("create procedure AddOrder as\r\n"
                                            "  SELECT 1 -- select twice\r\n"
                                            "  print 'x'\r\n"
                                            "  select 2");
const QString LfOnlyText = QStringLiteral("create procedure LfOnly as\n\n  update t set a = 1\n  select a from t\n");

// With a listed database that cannot be entered, "Zed", after the others.
QJsonObject Scenario(bool withUnusableDatabase)
{
    // Catalogue answers are keyed by query and object, not by database, so every database the
    // search enters offers the same objects.
    TRules r;
    QStringList listed{"master", "Odd ]db's", "Shop"};
    // The server lists "Zed" but it is missing from the served databases below, so entering it
    // fails.
    if (withUnusableDatabase)
        listed << "Zed";
    r.Server("15.0.2000.5", 15 << 16, listed);
    // The third value is 1 only for syscust and sp_selectall, the two objects whose hits appear
    // only when system objects are included.
    r.Objects("'U', 'S'", {QJsonArray{"orders", "dbo", 0}, QJsonArray{"Order ]Lines's", "o'wn]er", 0},
                           QJsonArray{"syscust", "dbo", 1}, QJsonArray{"Broken", "dbo", 0}});
    r.Objects("'P'", {QJsonArray{"AddOrder", "dbo", 0}, QJsonArray{"Broken", "dbo", 0}, QJsonArray{"LfOnly", "dbo", 0},
                      QJsonArray{"NoMatch", "dbo", 0}, QJsonArray{"sp_selectall", "dbo", 1}});
    r.About(ColumnsQuery, Ref("dbo", "orders"),
            ResultSet(ColumnColumns, {ColumnRow("OrderID", "int", 4), ColumnRow("Customer", "nvarchar", 80)}));
    r.About(ColumnsQuery, Ref("o'wn]er", "Order ]Lines's"),
            ResultSet(ColumnColumns, {ColumnRow("cust's ]ref", "int", 4), ColumnRow("CUSTOMER", "varchar", 10)}));
    r.About(ColumnsQuery, Ref("dbo", "syscust"), ResultSet(ColumnColumns, {ColumnRow("custsys", "int", 4)}));
    // Broken's column query fails, and its server message becomes a result line with no object
    // instead of stopping the search.
    r.About(ColumnsQuery, Ref("dbo", "Broken"), ServerError(208, "Invalid object name 'syscolumns'."));
    r.About(TextQuery, Ref("dbo", "AddOrder"), TextRows(AddOrderText));
    // Broken's text query fails too, so every procedure-text search below shows this message
    // between the AddOrder and LfOnly hits.
    r.About(TextQuery, Ref("dbo", "Broken"), ServerError(229, "The SELECT permission was denied."));
    r.About(TextQuery, Ref("dbo", "LfOnly"), TextRows(LfOnlyText));
    r.About(TextQuery, Ref("dbo", "NoMatch"), TextRows("create procedure NoMatch as print 1"));
    r.About(TextQuery, Ref("dbo", "sp_selectall"), TextRows("create procedure sp_selectall as select 1"));
    r.EmptyDetails();
    // The user and password match the Connect call in Start.
    return QJsonObject{{"users", QJsonObject{{"sa", "secret"}}},
                       {"databases", QJsonArray{"master", "Odd ]db's", "Shop"}},
                       {"statements", r.Rules()}};
}

class DMOSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString reason = Start(false);
        if (!reason.isEmpty())
            GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();
    }
    // Drops the previous connection before stopping the server it talks to, then starts a fresh
    // server and connection. It returns the server's reason on failure and an empty string when
    // both are up, so a test can restart with another scenario.
    QString Start(bool withUnusableDatabase)
    {
        FServer.reset();
        FTds.Stop();
        const QString reason = FTds.Start(Scenario(withUnusableDatabase));
        if (!reason.isEmpty())
            return reason;
        FServer = std::make_unique<dmo::TSQLServer>(dmo::CreateOdbcCatalog());
        FServer->Connect(QStringLiteral("127.0.0.1,%1").arg(FTds.Port()), "sa", "secret");
        return {};
    }
    // Every searcher starts in "Shop" with partial matching on. It borrows FServer, so it must not
    // outlive the fixture.
    template <class S> std::unique_ptr<S> Searcher(const QString& text, bool all, bool excludeSystem = true)
    {
        auto s = std::make_unique<S>(text, QStringLiteral("Shop"));
        s->SQLServer = FServer.get();
        s->PartialMatch = true;
        s->SearchAllDatabases = all;
        s->ExcludeSystemObjects = excludeSystem;
        return s;
    }

    TempEnvironment FEnv;
    // Declared before FServer, so the connection is destroyed before the server it is connected
    // to.
    TdsServer FTds;
    std::unique_ptr<dmo::TSQLServer> FServer;
};

QStringList Lines(const TSearchResults& results)
{
    QStringList out;
    for (const TSearchResult& r : results)
        out << r.Line;
    return out;
}

TEST_F(DMOSearch, ColumnsWithTypeInfoSystemTablesAndUnreadableTables)
{
    // Partial, case-insensitive "CUST" in "Shop" only, with the type and length on each hit line.
    auto s = Searcher<TMSSQLDMOColumnSearcher>(QStringLiteral("CUST"), false);
    s->IncludeTypeInfo = true;
    s->Run();
    // Tables in collection order, by name; the unreadable table's message goes straight to the
    // results, ahead of the hits.
    EXPECT_EQ(Lines(s->Results),
              (QStringList{"Invalid object name 'syscolumns'.", "Shop.Order ]Lines's.cust's ]ref int 4",
                           "Shop.Order ]Lines's.CUSTOMER varchar 10", "Shop.orders.Customer nvarchar 80", QString()}));
    // Only hit lines carry a column object; the server message at index 0 has none.
    EXPECT_EQ(s->Results[0].Object, nullptr);
    // The hit's object holds the raw names, without the brackets or quote doubling a query would
    // need.
    const auto* info = dynamic_cast<const TBasicColumnInfo*>(s->Results[1].Object.get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->DatabaseName, "Shop");
    EXPECT_EQ(info->TableName, "Order ]Lines's");
    EXPECT_EQ(info->ColumnName, "cust's ]ref");

    // With system objects included, syscust is searched; the filter drops the message line.
    auto withSystem = Searcher<TMSSQLDMOColumnSearcher>(QStringLiteral("custsys"), false, false);
    withSystem->Run();
    EXPECT_EQ(Lines(withSystem->Results).filter("Shop."), QStringList{"Shop.syscust.custsys"});

    // Exact matching ignores case, so "customer" hits CUSTOMER and Customer and passes over
    // "cust's ]ref". Without type info the lines end at the column name.
    auto exact = Searcher<TMSSQLDMOColumnSearcher>(QStringLiteral("customer"), false);
    exact->PartialMatch = false;
    exact->Run();
    EXPECT_EQ(Lines(exact->Results).filter("Shop."),
              (QStringList{"Shop.Order ]Lines's.CUSTOMER", "Shop.orders.Customer"}));
}

TEST_F(DMOSearch, ProcedureTextHitsOnePerMatchingLine)
{
    auto s = Searcher<TMSSQLDMOProcSearcher>(QStringLiteral("select"), false);
    s->SearchProcedureText = true;
    s->Run();
    ASSERT_EQ(
        Lines(s->Results),
        (QStringList{"[Shop.AddOrder] Line: 2  Character: 3   (33)", "[Shop.AddOrder] Line: 4  Character: 3   (74)",
                     "The SELECT permission was denied.", "[Shop.LfOnly] Line: 4  Character: 3   (55)"}));
    const auto* hit = dynamic_cast<const TProcSearchInfo*>(s->Results[1].Object.get());
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Line, 4);
    EXPECT_EQ(hit->Column, 3);
    EXPECT_EQ(hit->Position, 74);
    EXPECT_EQ(hit->ProcedureName, "AddOrder");
    EXPECT_EQ(hit->SearchText, "select");
    EXPECT_EQ(hit->DatabaseName, "Shop");
    // The permission message carries no object.
    EXPECT_EQ(s->Results[2].Object, nullptr);

    // Position - Line is the match's offset where each line break counts one character, for
    // LF-only texts as for CR LF ones.
    for (const auto& [index, text] : {std::pair{1, AddOrderText}, std::pair{3, LfOnlyText}}) {
        const auto* info = dynamic_cast<const TProcSearchInfo*>(s->Results[index].Object.get());
        ASSERT_NE(info, nullptr);
        QString oneCharBreaks = text;
        oneCharBreaks.replace("\r\n", "\n");
        EXPECT_EQ(oneCharBreaks.mid(info->Position - info->Line, 6).toLower(), "select");
    }
}

// "^" anchors at the start of every line of a text and "$" stands on every line's break, for
// CR LF and LF-only texts alike.
TEST_F(DMOSearch, AnchorsHoldOnEveryLineOfAText)
{
    // Each case pairs a pattern with the expected hits, cut down to their "[database.procedure]
    // Line: n" part.
    const struct {
        const char* Pattern;
        QStringList Lines; // the hits' "[database.procedure] Line: n" parts
    } cases[] = {
        {"^  select",
         {"[Shop.AddOrder] Line: 2", "[Shop.AddOrder] Line: 4", "The SELECT permission was denied.",
          "[Shop.LfOnly] Line: 4"}},
        {"^create",
         {"[Shop.AddOrder] Line: 1", "The SELECT permission was denied.", "[Shop.LfOnly] Line: 1",
          "[Shop.NoMatch] Line: 1"}},
        {"t.$", {"The SELECT permission was denied.", "[Shop.LfOnly] Line: 4"}},
        {"'x'.$", {"[Shop.AddOrder] Line: 3", "The SELECT permission was denied."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Pattern);
        auto s = Searcher<TMSSQLDMOProcSearcher>(QString::fromLatin1(c.Pattern), false);
        s->SearchProcedureText = true;
        s->Run();
        QStringList got;
        // section keeps the text before "  Character", so hit lines lose their position part,
        // while message lines, which lack it, stay whole.
        for (const QString& line : Lines(s->Results))
            got << line.section(QStringLiteral("  Character"), 0, 0);
        EXPECT_EQ(got, c.Lines);
    }
}

TEST_F(DMOSearch, ProcedureNamesAndSystemProcedures)
{
    // Name search: every user procedure name holds an o in some case. Name hits carry no object
    // and get no closing empty line.
    auto s = Searcher<TMSSQLDMOProcSearcher>(QStringLiteral("O"), false);
    s->Run();
    EXPECT_EQ(Lines(s->Results), (QStringList{"Shop.AddOrder", "Shop.Broken", "Shop.LfOnly", "Shop.NoMatch"}));
    EXPECT_EQ(s->Results[0].Object, nullptr);

    auto withSystem = Searcher<TMSSQLDMOProcSearcher>(QStringLiteral("select"), false, false);
    withSystem->SearchProcedureText = true;
    withSystem->Run();
    EXPECT_EQ(Lines(withSystem->Results).filter("sp_selectall"),
              QStringList{"[Shop.sp_selectall] Line: 1  Character: 21   (21)"});
}

TEST_F(DMOSearch, AllDatabasesEndInTheStartingDatabase)
{
    // Starting from "Odd ]db's", the databases are searched in listed order, and LfOnly is found
    // in each because every database serves the same objects.
    auto s = Searcher<TMSSQLDMOProcSearcher>(QStringLiteral("lfonly"), true);
    s->DatabaseName = "Odd ]db's";
    s->Run();
    EXPECT_EQ(Lines(s->Results), (QStringList{"master.LfOnly", "Odd ]db's.LfOnly", "Shop.LfOnly"}));
    ASSERT_NE(s->Database, nullptr);
    // After the run, the searcher's database is the starting one again.
    EXPECT_EQ(s->Database->Name(), "Odd ]db's");
}

TEST_F(DMOSearch, AFailingSearchOfAllDatabasesStillEndsInTheStartingDatabase)
{
    // Restarts the server with "Zed" listed.
    ASSERT_EQ(Start(true), QString());
    auto columns = Searcher<TMSSQLDMOColumnSearcher>(QStringLiteral("cust"), true);
    // The column search throws on reaching Zed, yet the searcher still ends in "Shop", the
    // database it started in.
    EXPECT_THROW(columns->Run(), dmo::EDMOError);
    ASSERT_NE(columns->Database, nullptr);
    EXPECT_EQ(columns->Database->Name(), "Shop");

    auto procedures = Searcher<TMSSQLDMOProcSearcher>(QStringLiteral("select"), true);
    procedures->SearchProcedureText = true;
    EXPECT_THROW(procedures->Run(), dmo::EDMOError);
    EXPECT_EQ(procedures->Database->Name(), "Shop");
}

TEST_F(DMOSearch, APatternThatDoesNotCompileFailsWithoutHits)
{
    // Neither pattern compiles, and the throw comes before any result is recorded, not even
    // Broken's permission message.
    for (const char* pattern : {"a**", "^*"}) {
        auto s = Searcher<TMSSQLDMOProcSearcher>(QString::fromUtf8(pattern), true);
        s->SearchProcedureText = true;
        EXPECT_THROW(s->Run(), EPatternError) << pattern;
        EXPECT_TRUE(s->Results.empty());
    }
}

} // namespace
