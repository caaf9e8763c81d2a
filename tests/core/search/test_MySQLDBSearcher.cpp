// The MySQL column search against the MariaDB test server, in databases and tables whose names
// try to break out of their quotes.
#include "core/search/MySQLDBSearcher.h"

#include "core/catalog/ColumnDescriptions.h"
#include "platform/data/ZMySql.h"
#include "tests/support/HostileNames.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Kept only so that UseTestApplication runs during static initialisation.
const bool GApplication = UseTestApplication();

const QString DatabaseA = QStringLiteral("tavlo_srch_a");
// The second database and its table carry backticks and quotes in their names.
const QString DatabaseB = QStringLiteral("tavlo srch `b`'s");
const QString TableB = QStringLiteral("cust`omer's list");
// A plain table in DatabaseA. HostileNames builds the other table names from it, and
// VictimSurvives checks that it still accepts inserts after a search.
const char* const Victim = "srch_victim";

// Backtick-quotes a name and doubles any inner backtick, so "cust`omer's list" becomes
// "`cust``omer's list`".
QString Quoted(const QString& name)
{
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QLatin1String("``")) + QLatin1Char('`');
}

class MySQLSearch : public ::testing::Test {
protected:
    // FAdmin runs the set-up statements and FDb backs the searcher's query, so set-up statements
    // never run on the searcher's session. Leftover databases are dropped first.
    void SetUp() override
    {
        if (!ConnectMySQLTestServer(&FAdmin) || !ConnectMySQLTestServer(&FDb))
            GTEST_SKIP() << "the MariaDB test server does not answer on port " << MySqlTestPort().toStdString();
        FQuery.SetDatabase(&FDb);
        DropDatabases();
        for (const QString& db : {DatabaseA, DatabaseB})
            Exec(QStringLiteral("create database ") + Quoted(db));
        // Two columns hold "tavlocust" in different cases; name holds none.
        Exec(QStringLiteral("create table %1.customers (tavlocust_id int, name varchar(10), TavloCust_Ref int)")
                 .arg(Quoted(DatabaseA)));
        Exec(QStringLiteral("create table %1.%2 (v int)").arg(Quoted(DatabaseA), QLatin1String(Victim)));
        FNames = HostileNames(QLatin1String(Victim), 64);
        // Every hostile-named table gets a tavlocust_h column, so each one must come back as a
        // partial hit.
        for (const THostileName& n : FNames)
            Exec(QStringLiteral("create table %1.%2 (tavlocust_h int)").arg(Quoted(DatabaseA), Quoted(n.Name)));
        Exec(QStringLiteral("create table %1.%2 (x int, TAVLOCUST_ID int)").arg(Quoted(DatabaseB), Quoted(TableB)));
        // The searcher's session starts in DatabaseA.
        Use(DatabaseA);
    }
    void TearDown() override
    {
        // SetUp may have skipped before connecting, and then there is nothing to drop.
        if (FAdmin.Connected())
            DropDatabases();
    }

    void DropDatabases()
    {
        for (const QString& db : {DatabaseA, DatabaseB})
            Exec(QStringLiteral("drop database if exists ") + Quoted(db));
    }
    void Exec(const QString& sql)
    {
        // A fresh query on the admin connection for each statement.
        TZMySqlQuery q;
        q.SetDatabase(&FAdmin);
        q.SQL() = QStringList{sql};
        q.ExecSQL();
    }
    void Use(const QString& db)
    {
        FQuery.SQL() = QStringList{QStringLiteral("use ") + Quoted(db)};
        FQuery.ExecSQL();
    }
    // The database the searcher's connection stands in.
    QString SessionDatabase()
    {
        // The query is closed before its text changes and again after reading, so it is left
        // closed.
        FQuery.Close();
        FQuery.SQL() = QStringList{QStringLiteral("select database()")};
        FQuery.Open();
        const QString db = FQuery.Fields(0)->AsString();
        FQuery.Close();
        return db;
    }
    std::unique_ptr<TMySQLDBSearcher> Searcher(const QString& text, bool partial, bool all)
    {
        auto s = std::make_unique<TMySQLDBSearcher>(text, DatabaseA);
        s->Query = &FQuery;
        s->PartialMatch = partial;
        s->SearchAllDatabases = all;
        return s;
    }
    bool VictimSurvives()
    {
        try {
            // The insert throws once the table is gone.
            Exec(QStringLiteral("insert into %1.%2 values (1)").arg(Quoted(DatabaseA), QLatin1String(Victim)));
        } catch (const Exception&) {
            return false;
        }
        return true;
    }

    TZMySqlDatabase FAdmin, FDb;
    TZMySqlQuery FQuery;
    QList<THostileName> FNames;
};

// The lines, checking that each hit's object names what its line says.
std::multiset<QString> HitLines(const TSearchResults& results)
{
    // A multiset, since the order of the hits is not checked. Empty lines are skipped, and each
    // hit's object must spell its line as database.table.column.
    std::multiset<QString> lines;
    for (const TSearchResult& r : results) {
        if (r.Line.isEmpty())
            continue;
        const auto* info = dynamic_cast<const TBasicColumnInfo*>(r.Object.get());
        EXPECT_NE(info, nullptr) << r.Line.toStdString();
        if (info) {
            EXPECT_EQ(info->DatabaseName + '.' + info->TableName + '.' + info->ColumnName, r.Line);
        }
        lines.insert(r.Line);
    }
    return lines;
}

TEST_F(MySQLSearch, PartialAndExactMatchesInTheCurrentDatabase)
{
    auto partial = Searcher(QStringLiteral("TAVLOCUST"), true, false);
    partial->Run();
    std::multiset<QString> expected{DatabaseA + ".customers.tavlocust_id", DatabaseA + ".customers.TavloCust_Ref"};
    for (const THostileName& n : FNames)
        expected.insert(DatabaseA + '.' + n.Name + ".tavlocust_h");
    EXPECT_EQ(HitLines(partial->Results), expected);
    // One more result than hits, for the closing empty line.
    ASSERT_EQ(partial->Results.size(), expected.size() + 1);
    EXPECT_EQ(partial->Results.back().Line, QString()); // one empty line closes the hits
    EXPECT_EQ(partial->Results.back().Object, nullptr);

    // Exact matching ignores case and hits tavlocust_id only, not TavloCust_Ref.
    auto exact = Searcher(QStringLiteral("TavloCust_ID"), false, false);
    exact->Run();
    EXPECT_EQ(HitLines(exact->Results), std::multiset<QString>{DatabaseA + ".customers.tavlocust_id"});

    // No column is exactly "tavlocust", so there is not even a closing empty line.
    auto none = Searcher(QStringLiteral("tavlocust"), false, false);
    none->Run();
    EXPECT_TRUE(none->Results.empty());
    EXPECT_TRUE(VictimSurvives());
}

TEST_F(MySQLSearch, AllDatabasesEndInTheDatabaseTheSearchStartedIn)
{
    auto s = Searcher(QStringLiteral("tavlocust_id"), true, true);
    s->Run();
    // The searcher built its own database list.
    EXPECT_TRUE(s->OwnsDatabaseList);
    ASSERT_NE(s->DatabaseList, nullptr);
    EXPECT_TRUE(s->DatabaseList->contains(DatabaseB));
    // No empty lines between the databases; the awkward database's hit names it whole.
    EXPECT_EQ(HitLines(s->Results), (std::multiset<QString>{DatabaseA + ".customers.tavlocust_id",
                                                            DatabaseB + '.' + TableB + ".TAVLOCUST_ID"}));
    // Exactly the two hits, with no empty line in the all-databases run.
    EXPECT_EQ(s->Results.size(), 2u);
    // The session ends in DatabaseA, where the search started.
    EXPECT_EQ(SessionDatabase(), DatabaseA);
    EXPECT_EQ(s->DatabaseName, DatabaseA);
}

TEST_F(MySQLSearch, AFailingSearchOfAllDatabasesStillSwitchesBack)
{
    // A view whose table is gone cannot show its columns.
    Exec(QStringLiteral("create table %1.gone (a int)").arg(Quoted(DatabaseB)));
    // Showing the broken view's columns fails, which makes Run throw while searching DatabaseB.
    Exec(QStringLiteral("create view %1.broken as select a from %1.gone").arg(Quoted(DatabaseB)));
    Exec(QStringLiteral("drop table %1.gone").arg(Quoted(DatabaseB)));
    auto s = Searcher(QStringLiteral("tavlocust"), true, true);
    EXPECT_THROW(s->Run(), Exception);
    EXPECT_EQ(SessionDatabase(), DatabaseA);
    EXPECT_EQ(s->DatabaseName, DatabaseA);
}

// A table another session drops between "show tables" and "show columns".
class TDroppedMeanwhileSearcher : public TMySQLDBSearcher {
public:
    using TMySQLDBSearcher::TMySQLDBSearcher;
    void LoadTables() override
    {
        TMySQLDBSearcher::LoadTables();
        // The prepended name has no table, yet the search passes it over and still finds the real
        // hit.
        Tables.prepend(QStringLiteral("dropped_meanwhile"));
    }
};

TEST_F(MySQLSearch, ATableDroppedDuringTheSearchIsPassedOver)
{
    TDroppedMeanwhileSearcher s(QStringLiteral("tavlocust_id"), DatabaseA);
    s.Query = &FQuery;
    s.PartialMatch = true;
    s.Run();
    EXPECT_EQ(HitLines(s.Results), std::multiset<QString>{DatabaseA + ".customers.tavlocust_id"});
}

TEST_F(MySQLSearch, WithoutAQueryNothingHappens)
{
    TMySQLDBSearcher s(QStringLiteral("tavlocust"), DatabaseA);
    s.PartialMatch = true;
    s.SearchAllDatabases = true;
    // Without a query, Run returns quietly and adds nothing.
    EXPECT_NO_THROW(s.Run());
    EXPECT_TRUE(s.Results.empty());
}

} // namespace
