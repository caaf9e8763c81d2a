// The SQL Server column search over ADO through the real FreeTDS driver against the scripted TDS
// server: the catalogue procedures answer from the scenario, the request log shows what was sent.
#include "core/search/MSSQLDBSearcher.h"

#include "core/catalog/ColumnDescriptions.h"
#include "platform/data/ADODB.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Kept only so that UseTestApplication runs during static initialisation.
const bool GApplication = UseTestApplication();

const QJsonValue Null{QJsonValue::Null};

// One sp_columns row in database "shop" and owner "dbo". The data type appears twice, the length
// three times, and nullability both as 1/0 and as "YES"/"NO"; the remaining cells are fixed.
QJsonArray Column(const char* table, const char* name, int dataType, const char* typeName, int length, bool nullable,
                  int ordinal)
{
    return QJsonArray{"shop", "dbo",    table, name,   dataType,         typeName,
                      length, length,   Null,  Null,   nullable ? 1 : 0, Null,
                      Null,   dataType, Null,  length, ordinal,          nullable ? "YES" : "NO",
                      39};
}

// A scripted procedure answer; parameters are added only when given.
QJsonObject Procedure(const char* name, const QJsonValue& response, const QJsonObject& params = {})
{
    QJsonObject p{{"name", name}, {"response", response}};
    if (!params.isEmpty())
        p.insert("params", params);
    return p;
}

// Tables of every database: two user tables (one with an awkward name), a system table and a
// view, which are never searched.
QJsonObject Scenario(const QStringList& listedDatabases, bool brokenColumns)
{
    QJsonArray procedures;
    // Only orders and "Order ]Lines's" are user tables. syscust and custview get no column answers
    // and never appear in hits.
    procedures << Procedure(
        "sp_tables",
        QJsonArray{QJsonObject{{"rows", QJsonArray{QJsonArray{"shop", "dbo", "orders", "TABLE", Null},
                                                   QJsonArray{"shop", "dbo", "Order ]Lines's", "TABLE", Null},
                                                   QJsonArray{"shop", "dbo", "syscust", "SYSTEM TABLE", Null},
                                                   QJsonArray{"shop", "dbo", "custview", "VIEW", Null}}}}});
    QJsonArray databases;
    // The database list comes from each test, so the test chooses which databases the search
    // visits; each one is listed with size 1.
    for (const QString& db : listedDatabases)
        databases << QJsonArray{db, 1, Null};
    procedures << Procedure(
        "sp_databases",
        QJsonArray{QJsonObject{{"columns", QJsonArray{QJsonObject{{"name", "DATABASE_NAME"}, {"type", "SYSNAME"}},
                                                      QJsonObject{{"name", "DATABASE_SIZE"}, {"type", "INT"}},
                                                      QJsonObject{{"name", "REMARKS"}, {"type", "VARCHAR(254)"}}}},
                               {"rows", databases}}});
    const QJsonArray orders{Column("orders", "id", 4, "int", 4, false, 1),
                            Column("orders", "Customer_ID", 4, "int", 4, false, 2),
                            Column("orders", "custnote", 12, "varchar", 40, true, 3)};
    const QJsonArray lines{Column("Order ]Lines's", "cust's ]ref", 4, "int", 4, true, 1)};
    // Both procedure names get the same answers, so the tests do not depend on which one is
    // called.
    for (const char* proc : {"sp_columns", "sp_columns_100"}) {
        procedures << Procedure(proc, QJsonArray{QJsonObject{{"rows", orders}}}, {{"@table_name", "orders"}});
        // With brokenColumns, the awkward table's column call fails with the "Boom" error, which
        // makes Run throw in the first database searched.
        procedures << Procedure(
            proc,
            brokenColumns
                ? QJsonValue(QJsonObject{
                      {"error", QJsonObject{{"number", 50000}, {"severity", 16}, {"state", 1}, {"message", "Boom"}}}})
                : QJsonValue(QJsonArray{QJsonObject{{"rows", lines}}}),
            {{"@table_name", "Order ]Lines's"}});
    }
    // The databases the server serves, independent of what sp_databases lists.
    return QJsonObject{{"databases", QJsonArray{"master", "shop", "Odd ]db's", "tempdb", "temp"}},
                       {"procedures", procedures}};
}

class MSSQLSearch : public ::testing::Test {
protected:
    // Logs every request to requests.jsonl so that Uses can read them back. On failure it keeps
    // the reason in FSkip for START_OR_SKIP and returns false. Otherwise it opens a connection in
    // "shop" and hands it to the query, the schema data set and the command.
    bool Start(const QStringList& listedDatabases, bool brokenColumns = false)
    {
        FLog = FEnv.WorkDir() + QStringLiteral("/requests.jsonl");
        const QString reason =
            FTds.Start(Scenario(listedDatabases, brokenColumns), {QStringLiteral("--log-file"), FLog});
        if (!reason.isEmpty()) {
            FSkip = reason;
            return false;
        }
        FConnection.SetConnectionString(
            FTds.ConnectionString(QStringLiteral("sa"), QStringLiteral("secret"), QStringLiteral("shop")));
        FConnection.Open();
        FQuery.SetConnection(&FConnection);
        FSchema.SetConnection(&FConnection);
        FCommand.SetConnection(&FConnection);
        return true;
    }
    // Wires the fixture's components into a searcher that starts in "shop". The searcher borrows
    // them, so it must not outlive the fixture.
    std::unique_ptr<TMSSQLDBSearcher> Searcher(const QString& text, bool partial, bool all, bool typeInfo = false)
    {
        auto s = std::make_unique<TMSSQLDBSearcher>(text, QStringLiteral("shop"));
        s->Query = &FQuery;
        s->Connection = &FConnection;
        s->SchemaDataSet = &FSchema;
        s->Command = &FCommand;
        s->PartialMatch = partial;
        s->SearchAllDatabases = all;
        s->IncludeTypeInfo = typeInfo;
        return s;
    }
    // The "use" statements the server received, in order.
    QStringList Uses() const
    {
        QStringList out;
        for (const QByteArray& line : ReadFileBytes(FLog).split('\n')) {
            // Each log line is parsed as a JSON object; a blank line yields an empty object with
            // no sql, so it is skipped.
            const QJsonObject e = QJsonDocument::fromJson(line).object();
            const QString sql = e.value("sql").toString();
            if (sql.startsWith(QLatin1String("use "), Qt::CaseInsensitive))
                out << sql;
        }
        return out;
    }

    TempEnvironment FEnv;
    TdsServer FTds;
    QString FLog, FSkip;
    // Declared before the query, data set and command, so those are destroyed first.
    TADOConnection FConnection;
    TADOQuery FQuery;
    TADODataSet FSchema;
    TADOCommand FCommand;
};

QStringList Lines(const TSearchResults& results)
{
    QStringList out;
    for (const TSearchResult& r : results)
        out << r.Line;
    return out;
}

// GTEST_SKIP returns from the test body, so the macro must be used directly in a TEST_F body,
// where Start and FSkip are in scope.
#define START_OR_SKIP(...)                                                                                             \
    if (!Start(__VA_ARGS__))                                                                                           \
    GTEST_SKIP() << "the TDS test server cannot run: " << FSkip.toStdString()

TEST_F(MSSQLSearch, UserTablesOfTheCurrentDatabaseWithAndWithoutTypeInfo)
{
    START_OR_SKIP({"shop"});
    // Partial "CUST" in the current database. Lines are table.column with no database part, the
    // system table and the view are left out, and an empty line closes the hits.
    auto s = Searcher(QStringLiteral("CUST"), true, false);
    s->Run();
    EXPECT_EQ(Lines(s->Results),
              (QStringList{"orders.Customer_ID", "orders.custnote", "Order ]Lines's.cust's ]ref", QString()}));
    const auto* info = dynamic_cast<const TBasicColumnInfo*>(s->Results[2].Object.get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->DatabaseName, QString()); // the hits carry no database
    EXPECT_EQ(info->TableName, "Order ]Lines's");
    EXPECT_EQ(info->ColumnName, "cust's ]ref");
    EXPECT_EQ(s->Results[3].Object, nullptr);

    // The definition says what the catalogue says of the column's nullability.
    auto typed = Searcher(QStringLiteral("cust"), true, false, true);
    typed->Run();
    ASSERT_EQ(typed->Results.size(), 4u);
    EXPECT_TRUE(typed->Results[0].Line.startsWith("orders.Customer_ID ")) << typed->Results[0].Line.toStdString();
    EXPECT_TRUE(typed->Results[0].Line.endsWith(" not null")) << typed->Results[0].Line.toStdString();
    EXPECT_TRUE(typed->Results[1].Line.startsWith("orders.custnote ")) << typed->Results[1].Line.toStdString();
    EXPECT_TRUE(typed->Results[1].Line.endsWith(" null") && !typed->Results[1].Line.endsWith("not null"))
        << typed->Results[1].Line.toStdString();

    // Exact matching ignores case, so "customer_id" hits Customer_ID only.
    auto exact = Searcher(QStringLiteral("customer_id"), false, false);
    exact->Run();
    EXPECT_EQ(Lines(exact->Results), (QStringList{"orders.Customer_ID", QString()}));
    // No column is called exactly "cust", so not even the closing empty line is added.
    auto none = Searcher(QStringLiteral("cust"), false, false);
    none->Run();
    EXPECT_TRUE(none->Results.empty());
    // Searching only the current database sends no use statement.
    EXPECT_TRUE(Uses().isEmpty());
}

TEST_F(MSSQLSearch, AllDatabasesButMasterAndTempThenBackInTheFirst)
{
    START_OR_SKIP({"master", "Odd ]db's", "temp", "tempdb", "shop"});
    // master and temp are dropped from the list while tempdb is kept. Each remaining database
    // yields the same hit, with no empty lines between them.
    auto s = Searcher(QStringLiteral("customer_id"), false, true);
    s->Run();
    EXPECT_EQ(*s->DatabaseList, (QStringList{"Odd ]db's", "tempdb", "shop"}));
    EXPECT_EQ(Lines(s->Results), (QStringList{"orders.Customer_ID", "orders.Customer_ID", "orders.Customer_ID"}));
    // Names go in brackets with ] doubled, and a final "use [shop]" returns to the database the
    // search started in.
    EXPECT_EQ(Uses(), (QStringList{"use [Odd ]]db's]", "use [tempdb]", "use [shop]", "use [shop]"}));
    EXPECT_EQ(FConnection.CurrentDatabase(), "shop");
}

TEST_F(MSSQLSearch, AFailingSearchOfAllDatabasesStillSwitchesBack)
{
    // tempdb is searched first and fails, so the search never reaches "Odd ]db's" and only
    // switches back to "shop".
    START_OR_SKIP({"tempdb", "Odd ]db's"}, true);
    auto s = Searcher(QStringLiteral("cust"), true, true);
    EXPECT_THROW(s->Run(), Exception);
    EXPECT_EQ(Uses(), (QStringList{"use [tempdb]", "use [shop]"}));
    EXPECT_EQ(FConnection.CurrentDatabase(), "shop");
}

} // namespace
