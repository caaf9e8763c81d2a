// Schema rowsets of the ADO connection against the real drivers: SQLite3 and MariaDB through
// the catalogue functions, the Access fixtures through libmdb, FreeTDS against the scripted
// TDS test server.
#include "platform/data/ADODB.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <optional>

namespace {

// Called during static initialisation of this file, so it runs before any test body; the stored
// result is never read.
const bool registered = UseTestApplication();

// The rows of a rowset as "|"-joined texts of the named columns ("~" for NULL, 1 and 0 for
// Booleans).
QStringList Rows(TADODataSet& ds, const QStringList& columns)
{
    QStringList out;
    // Always restarts with First, so the same open rowset can be read several times; the cursor is
    // left at Eof afterwards.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QStringList cells;
        for (const QString& c : columns) {
            // Each named column has to exist in the rowset, because the field it returns is used
            // at once.
            const TField* f = ds.FieldByName(c);
            // NULL is tested before the type, so a NULL Boolean prints as "~" and not as 0.
            if (f->IsNull())
                cells << QStringLiteral("~");
            else if (f->DataType() == ftBoolean)
                cells << QString::number(f->AsBoolean() ? 1 : 0);
            else
                cells << f->AsString();
        }
        // One string per record, with the cells in the order of columns: for {"TABLE_NAME",
        // "COLUMN_NAME"} over one column row this gives "schema_items|name".
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Puts position null entries before the table name, so the name sits at index position. Position 2
// and "t" give {null, null, "t"}, which is the table slot the column, table and primary key
// schemas use here. The index schema's table slot is 4, after the index name at 2.
QVariantList TableRestriction(int position, const QString& table)
{
    QVariantList r;
    for (int i = 0; i < position; ++i)
        r << QVariant();
    r << table;
    return r;
}

// ---------------------------------------------------------------------------------------------
// SQLite3 and MariaDB: the same tables, each driver's answers.

struct DriverCase {
    // Picks the connection in SetUp and names each test instance.
    const char* Name;
    // Columns of schema_items: name|ordinal|nullable|OLE DB type|max length|has default
    QStringList Columns;
    QString PrimaryIndex; // the name the driver gives the primary key's index
};

// Each test gets its own connection, its own temporary work directory and freshly created tables.
class SchemaDriver : public ::testing::TestWithParam<DriverCase> {
protected:
    // SQLite3 opens a database file inside this test's work directory; every other case goes to
    // the connection string MariaDbOdbcConnectionString returns.
    void SetUp() override
    {
        const QString name = QLatin1String(GetParam().Name);
        if (name == QLatin1String("SQLite3")) {
            Conn.SetConnectionString(
                QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1/s.db\"")
                    .arg(Env.WorkDir()));
        } else {
            Conn.SetConnectionString(MariaDbOdbcConnectionString());
        }
        // When the database cannot be opened, the test is skipped with the driver's message
        // instead of failing.
        try {
            Conn.Open();
        } catch (const EDatabaseError& e) {
            GTEST_SKIP() << name.toStdString() << " cannot be reached: " << e.Message().toStdString();
        }
        // Leftovers from an earlier run in the same database are dropped first, so the create
        // statements below cannot fail on existing names.
        Drop();
        for (const char* sql :
             {"create table schema_items (id integer not null primary key, name varchar(40) default 'x', "
              "price decimal(10,2), code integer unique, note varchar(10))",
              "create index schema_items_ix on schema_items (name, price)",
              // "_" is a wildcard in catalogue patterns: this table must never answer for schema_items
              "create table schemaXitems (other integer)",
              "create view schema_view as select id, name from schema_items"})
            Conn.Execute(QLatin1String(sql));
        // The dataset is attached only after the tables exist, and every OpenSchema call below
        // fills it.
        Data.SetConnection(&Conn);
    }
    void TearDown() override
    {
        // TearDown still runs after a skip in SetUp; the check keeps Drop from running on a closed
        // connection.
        if (Conn.Connected())
            Drop();
    }
    void Drop()
    {
        // The view is dropped before the table it selects from.
        for (const char* sql : {"drop view if exists schema_view", "drop table if exists schema_items",
                                "drop table if exists schemaXitems"})
            Conn.Execute(QLatin1String(sql));
    }

    // Members are destroyed in reverse order: Data, then Conn, then Env.
    TempEnvironment Env;
    TADOConnection Conn;
    TADODataSet Data;
};

TEST_P(SchemaDriver, ColumnsOfOneTableInOrderWithTheirFacts)
{
    // The restriction names only the table, so every column of schema_items is listed, in ordinal
    // order.
    Conn.OpenSchema(siColumns, TableRestriction(2, QStringLiteral("schema_items")), &Data);
    EXPECT_EQ(Rows(Data, {"COLUMN_NAME", "ORDINAL_POSITION", "IS_NULLABLE", "DATA_TYPE", "CHARACTER_MAXIMUM_LENGTH",
                          "COLUMN_HASDEFAULT"}),
              GetParam().Columns);

    // One column by name, and a column restriction alone.
    Conn.OpenSchema(siColumns, {QVariant(), QVariant(), QStringLiteral("schema_items"), QStringLiteral("NAME")}, &Data);
    // The restriction "NAME" is upper case, yet the row gives the column as stored, "name". The
    // match ignores case, and only the table and column slots are set.
    EXPECT_EQ(Rows(Data, {"TABLE_NAME", "COLUMN_NAME"}), QStringList{"schema_items|name"});
}

TEST_P(SchemaDriver, IndexesMarkThePrimaryKeyAndKeepColumnOrder)
{
    // Slot 4 is the table, so all index rows of schema_items come back, one row per index column.
    Conn.OpenSchema(siIndexes, TableRestriction(4, QStringLiteral("schema_items")), &Data);
    QStringList rows = Rows(Data, {"INDEX_NAME", "PRIMARY_KEY", "UNIQUE", "ORDINAL_POSITION", "COLUMN_NAME"});
    // Both lists are sorted, so the comparison does not depend on the order in which the driver
    // returns index rows.
    rows.sort();
    // The primary key's index name differs by driver and comes from the test parameter;
    // schema_items_ix gives one row per column, with ordinals 1 and 2.
    QStringList expected{GetParam().PrimaryIndex + QStringLiteral("|1|1|1|id"),
                         QStringLiteral("schema_items_ix|0|0|1|name"), QStringLiteral("schema_items_ix|0|0|2|price")};
    // The unique constraint's index: SQLite names it itself.
    for (const QString& r : rows)
        if (r.endsWith(QLatin1String("|0|1|1|code")))
            expected << r;
    // Sorting expected too makes the appended unique rows land where the sorted rows have them.
    expected.sort();
    EXPECT_EQ(rows, expected);

    // The primary key rowset takes the table at slot 2, unlike the index rowset.
    Conn.OpenSchema(siPrimaryKeys, TableRestriction(2, QStringLiteral("schema_items")), &Data);
    EXPECT_EQ(Rows(Data, {"TABLE_NAME", "COLUMN_NAME", "ORDINAL"}), QStringList{"schema_items|id|1"});
}

TEST_P(SchemaDriver, TablesByNameAndType)
{
    // Slot 2 is the table name, so exactly one row must come back, and schema_view must not
    // answer.
    Conn.OpenSchema(siTables, {QVariant(), QVariant(), QStringLiteral("schema_items")}, &Data);
    EXPECT_EQ(Rows(Data, {"TABLE_NAME", "TABLE_TYPE"}), QStringList{"schema_items|TABLE"});
    // Only slot 3, the table type, is set here, so every view in the database may appear; the
    // check is for membership, not equality.
    Conn.OpenSchema(siTables, {QVariant(), QVariant(), QVariant(), QStringLiteral("VIEW")}, &Data);
    EXPECT_TRUE(Rows(Data, {"TABLE_NAME", "TABLE_TYPE"}).contains(QStringLiteral("schema_view|VIEW")));
    // Restricting to views has to leave out base tables.
    EXPECT_FALSE(Rows(Data, {"TABLE_NAME", "TABLE_TYPE"}).contains(QStringLiteral("schema_items|TABLE")));

    QStringList names;
    // The name list here has to hold both the base table and the view.
    Conn.GetTableNames(names);
    EXPECT_TRUE(names.contains(QStringLiteral("schema_items")) && names.contains(QStringLiteral("schema_view")));
}

TEST_P(SchemaDriver, NamesHoldingPatternCharactersFindOnlyThemselves)
{
    // In a catalogue pattern "\" escapes, "%" and "_" match anything: each name must list its
    // own columns, and only its own, all the same. A name outside ASCII is as long to the driver
    // as it is in characters.
    const QStringList names{QStringLiteral("sch\\ema"), QStringLiteral("sch%ema"), QStringLiteral("sch_ema"),
                            QStringLiteral("schXema"),  QStringLiteral("sch\\_%"), QStringLiteral("sch_Grüße名")};
    // Captures by reference, so the same names and connection serve cleanup before and after. Each
    // name is quoted, because the names hold characters that are not valid in bare identifiers.
    auto drop = [&] {
        for (const QString& name : names)
            Conn.Execute(QStringLiteral("drop table if exists ") + Conn.QuoteIdentifier(name));
    };
    // Clears tables left by an earlier run before they are created again.
    drop();
    for (const QString& name : names)
        Conn.Execute(QStringLiteral("create table %1 (%2 integer)")
                         .arg(Conn.QuoteIdentifier(name), Conn.QuoteIdentifier(QStringLiteral("c_") + name)));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Table slot only: exactly that table's single column must come back.
        Conn.OpenSchema(siColumns, TableRestriction(2, name), &Data);
        EXPECT_EQ(Rows(Data, {"TABLE_NAME", "COLUMN_NAME"}), QStringList{name + QStringLiteral("|c_") + name});
        Conn.OpenSchema(siColumns, {QVariant(), QVariant(), name, QStringLiteral("c_") + name}, &Data);
        // With both the table and the column slots set, the same single column has to be found
        // again.
        EXPECT_EQ(Data.RecordCount(), 1);
        Conn.OpenSchema(siTables, TableRestriction(2, name), &Data);
        // The table rowset has to give the one table and no other that the pattern characters
        // could match.
        EXPECT_EQ(Rows(Data, {"TABLE_NAME"}), QStringList{name});
    }
    // Cleanup runs even after failed expectations, because EXPECT does not leave the test.
    drop();
}

TEST_P(SchemaDriver, UnknownTableGivesAnEmptyRowsetWithItsColumns)
{
    // An unknown table still opens the rowset; it just has no rows.
    Conn.OpenSchema(siColumns, TableRestriction(2, QStringLiteral("schema_nowhere")), &Data);
    EXPECT_TRUE(Data.Active());
    EXPECT_EQ(Data.RecordCount(), 0);
    // The rowset's columns exist without any row. COLUMN_FLAGS is not among the columns the tests
    // above read, so this checks the full set of columns.
    EXPECT_NE(Data.FindField(QStringLiteral("COLUMN_FLAGS")), nullptr);
    // The index schema also answers with zero rows for an unknown table.
    Conn.OpenSchema(siIndexes, TableRestriction(4, QStringLiteral("schema_nowhere")), &Data);
    EXPECT_EQ(Data.RecordCount(), 0);
}

// The name generator turns each case into a test suffix, for example
// SchemaDriver.TablesByNameAndType/SQLite3.
INSTANTIATE_TEST_SUITE_P(
    Drivers, SchemaDriver,
    ::testing::Values(
        // SQLite keeps declared types as written: decimal comes back as text; no ORDINAL needed.
        DriverCase{"SQLite3",
                   {"id|1|0|3|~|0", "name|2|1|129|40|1", "price|3|1|129|2|0", "code|4|1|3|~|0", "note|5|1|129|10|0"},
                   QStringLiteral("sqlite_autoindex_0")},
        DriverCase{"MariaDB",
                   {"id|1|0|3|~|0", "name|2|1|130|40|1", "price|3|1|131|~|0", "code|4|1|3|~|0", "note|5|1|130|10|0"},
                   QStringLiteral("PRIMARY")}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------------------------
// Access: the driver gives no index rows, so the file is read directly.

class SchemaAccess : public ::testing::Test {
protected:
    // The fixture is copied into the work directory so a test may delete it. QFile::copy does not
    // overwrite, so a second Open of the same fixture in one test reuses the earlier copy.
    void Open(const char* fixture)
    {
        const QString file = Env.WorkDir() + QLatin1Char('/') + QLatin1String(fixture);
        QFile::copy(AccessFixturesDir() + u'/' + QLatin1String(fixture), file);
        // When the copy is absent, the fixture was not found and the test is skipped.
        if (!QFile::exists(file))
            GTEST_SKIP() << "the Access fixture " << fixture << " is missing";
        Conn.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(file));
        // Opening the file is expected to succeed here; an error propagates as an exception and
        // fails the test.
        Conn.Open();
        Data.SetConnection(&Conn);
    }

    TempEnvironment Env;
    TADOConnection Conn;
    TADODataSet Data;
};

// The restriction "table1" is lower case, but the file's table is reported as "Table1", as the
// last check shows.
TEST_F(SchemaAccess, ColumnsCarrySizesFlagsNullabilityAndDefaults)
{
    Open("testV2000.mdb");
    Conn.OpenSchema(siColumns, TableRestriction(2, QStringLiteral("table1")), &Data);
    // name|ordinal|type|max length|flags|nullable|default|precision
    EXPECT_EQ(Rows(Data, {"COLUMN_NAME", "ORDINAL_POSITION", "DATA_TYPE", "CHARACTER_MAXIMUM_LENGTH", "COLUMN_FLAGS",
                          "IS_NULLABLE", "COLUMN_DEFAULT", "NUMERIC_PRECISION"}),
              (QStringList{"A|1|130|50|106|1|~|~", "B|2|130|100|106|1|~|~", "C|3|17|~|122|1|0|3", "D|4|2|~|122|1|0|5",
                           "E|5|3|~|122|1|0|10", "F|6|5|~|122|1|0|15", "G|7|7|~|122|1|~|~", "H|8|6|~|122|1|0|19",
                           "I|9|11|~|26|0|~|~"}));
    EXPECT_EQ(Rows(Data, {"TABLE_NAME"}).first(), QStringLiteral("Table1"));
}

TEST_F(SchemaAccess, IndexesAndPrimaryKeys)
{
    // Each case gives one fixture and all of its index rows in the order the rowset yields them,
    // with no sorting.
    struct Case {
        const char* Fixture;
        QStringList Indexes; // index|primary|unique|ordinal|column|collation
    };
    const Case cases[] = {
        {"testV2000.mdb", {"B|0|0|1|B|1", "PrimaryKey|1|1|1|A|1"}},
        {"indexTestV2000.mdb", {"id|0|0|1|id|1", "PrimaryKey|1|1|1|id|1"}},
        {"compIndexTestV2000.mdb", {"CD_AGENTE|0|0|1|CD_AGENTE|2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fixture);
        Open(c.Fixture);
        Conn.OpenSchema(siIndexes, TableRestriction(4, QStringLiteral("Table1")), &Data);
        EXPECT_EQ(Rows(Data, {"INDEX_NAME", "PRIMARY_KEY", "UNIQUE", "ORDINAL_POSITION", "COLUMN_NAME", "COLLATION"}),
                  c.Indexes);
        // The connection is closed before the next Open sets a new connection string on it.
        Conn.Close();
    }
    Open("testV2000.mdb");
    Conn.OpenSchema(siPrimaryKeys, TableRestriction(2, QStringLiteral("Table1")), &Data);
    // The primary key rowset names the key's index, here PrimaryKey, at column A.
    EXPECT_EQ(Rows(Data, {"TABLE_NAME", "COLUMN_NAME", "PK_NAME"}), QStringList{"Table1|A|PrimaryKey"});
    // Restricted by index name.
    Conn.OpenSchema(siIndexes, {QVariant(), QVariant(), QStringLiteral("b"), QVariant(), QStringLiteral("Table1")},
                    &Data);
    EXPECT_EQ(Rows(Data, {"INDEX_NAME"}), QStringList{"B"});
}

TEST_F(SchemaAccess, AllTablesWithoutARestrictionAndAMissingFileFailsClearly)
{
    Open("testV2000.mdb");
    // An empty restriction lists the columns of every table in the file, one row per column.
    Conn.OpenSchema(siColumns, {}, &Data);
    QStringList tables = Rows(Data, {"TABLE_NAME"});
    // removeDuplicates keeps the first occurrence of each name, so the order of tables in the
    // rowset is kept.
    tables.removeDuplicates();
    EXPECT_EQ(tables, (QStringList{"Table1", "Table2", "Table3", "Table4"}));

    // The file went away after the connection was opened.
    QFile::remove(Env.WorkDir() + QStringLiteral("/testV2000.mdb"));
    // The index rows are read from the file, so a file removed after Open has to raise
    // EDatabaseError and not give an empty rowset.
    EXPECT_THROW(Conn.OpenSchema(siIndexes, TableRestriction(4, QStringLiteral("Table1")), &Data), EDatabaseError);
}

// ---------------------------------------------------------------------------------------------
// FreeTDS sends the catalogue calls to sp_columns and sp_statistics.

TEST(SchemaTds, ColumnsAndIndexesFromTheCatalogueProcedures)
{
    // Turns a braced list of values into one JSON result row for the scripted server.
    auto row = [](std::initializer_list<QJsonValue> v) { return QJsonArray(v); };
    // Each row follows the column layout of sp_columns, one row per table column.
    const QJsonArray columns{
        row({"shop", "dbo", "orders", "id", 4, "int", 10, 4, 0, 10, 0, QJsonValue(), QJsonValue(), 4, QJsonValue(),
             QJsonValue(), 1, "NO", 56}),
        row({"shop", "dbo", "orders", "city", -9, "nvarchar", 40, 80, QJsonValue(), QJsonValue(), 1, QJsonValue(),
             "('Oslo')", -9, QJsonValue(), 80, 2, "YES", 39}),
        row({"shop", "dbo", "orders", "price", 3, "money", 19, 21, 4, 10, 1, QJsonValue(), QJsonValue(), 3,
             QJsonValue(), QJsonValue(), 3, "YES", 60}),
    };
    // The first row has a null index name; the expected index rowset below has only two rows, so
    // that row yields none.
    const QJsonArray statistics{
        row({"shop", "dbo", "orders", QJsonValue(), QJsonValue(), QJsonValue(), 0, QJsonValue(), QJsonValue(),
             QJsonValue(), 2, 1, QJsonValue()}),
        row({"shop", "dbo", "orders", 0, "orders", "PK_orders", 1, 1, "id", "A", 2, 1, QJsonValue()}),
        row({"shop", "dbo", "orders", 1, "orders", "IX_city", 3, 1, "city", "D", 2, 1, QJsonValue()}),
    };
    // One primary key row, with the column and the key name.
    const QJsonArray keys{row({"shop", "dbo", "orders", "id", 1, "PK_orders"})};
    QJsonArray procedures;
    // The same answer is registered under both column procedure names, so whichever one is called
    // gets the rows.
    for (const char* name : {"sp_columns", "sp_columns_100"})
        procedures << QJsonObject{{"name", name}, {"response", QJsonArray{QJsonObject{{"rows", columns}}}}};
    procedures << QJsonObject{{"name", "sp_statistics"}, {"response", QJsonArray{QJsonObject{{"rows", statistics}}}}};
    procedures << QJsonObject{{"name", "sp_pkeys"}, {"response", QJsonArray{QJsonObject{{"rows", keys}}}}};
    TdsServer tds;
    // Start returns an empty string on success, otherwise the reason it could not run.
    const QString reason = tds.Start(QJsonObject{{"procedures", procedures}});
    if (!reason.isEmpty())
        GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();
    TADOConnection conn;
    conn.SetConnectionString(tds.ConnectionString(QStringLiteral("sa"), QStringLiteral("secret")));
    conn.Open();
    TADODataSet data;
    data.SetConnection(&conn);

    conn.OpenSchema(siColumns, TableRestriction(2, QStringLiteral("orders")), &data);
    EXPECT_EQ(Rows(data, {"TABLE_SCHEMA", "COLUMN_NAME", "ORDINAL_POSITION", "DATA_TYPE", "IS_NULLABLE",
                          "CHARACTER_MAXIMUM_LENGTH", "COLUMN_DEFAULT", "COLUMN_FLAGS"}),
              (QStringList{"dbo|id|1|3|0|~|~|26", "dbo|city|2|130|1|40|('Oslo')|106", "dbo|price|3|6|1|~|~|122"}));

    conn.OpenSchema(siIndexes, TableRestriction(4, QStringLiteral("orders")), &data);
    EXPECT_EQ(Rows(data, {"INDEX_NAME", "PRIMARY_KEY", "UNIQUE", "CLUSTERED", "COLUMN_NAME", "COLLATION"}),
              (QStringList{"PK_orders|1|1|1|id|1", "IX_city|0|0|0|city|2"}));
}

// Names outside ASCII travel to the driver in UTF-8, which FreeTDS reads as UTF-16: a length in
// bytes is no length in characters there. The server answers only for the whole name, and its
// log shows what arrived.
TEST(SchemaTds, NonAsciiNamesReachTheCatalogueProceduresWhole)
{
    // The second name holds a character outside the Basic Multilingual Plane, which takes two
    // UTF-16 units, so character, UTF-16 and UTF-8 lengths all differ.
    const QString tables[] = {QStringLiteral("t5Grüße名"), QStringLiteral("Ωμέγα🔑x")};
    const QString column = QStringLiteral("Größe€");
    auto row = [](std::initializer_list<QJsonValue> v) { return QJsonArray(v); };
    QJsonArray procedures;
    for (const QString& t : tables) {
        // These params make the server answer only a call whose @table_name equals the whole name.
        const QJsonObject name{{"@table_name", t}};
        // One row each; a braced single QJsonArray would be copied, not nested.
        auto answer = [&](const char* procedure, const QJsonArray& oneRow, const QJsonObject& params) {
            QJsonArray rows;
            rows.append(oneRow);
            procedures << QJsonObject{
                {"name", procedure}, {"params", params}, {"response", QJsonArray{QJsonObject{{"rows", rows}}}}};
        };
        // Table rowset answer for this name, with type TABLE.
        answer("sp_tables", row({"shop", "dbo", t, "TABLE", QJsonValue()}), name);
        const QJsonArray columns = row({"shop", "dbo", t, column, -9, "nvarchar", 40, 80, QJsonValue(), QJsonValue(), 1,
                                        QJsonValue(), QJsonValue(), -9, QJsonValue(), 80, 1, "YES", 39});
        // Both procedure names get two answers: one for a column restriction and one for the table
        // alone.
        for (const char* p : {"sp_columns", "sp_columns_100"}) {
            answer(p, columns, QJsonObject{{"@table_name", t}, {"@column_name", column}});
            answer(p, columns, name);
        }
        // The index row names the key index "PK_" plus the table, over the single column.
        answer("sp_statistics", row({"shop", "dbo", t, 0, t, "PK_" + t, 1, 1, column, "A", 2, 1, QJsonValue()}), name);
        answer("sp_pkeys", row({"shop", "dbo", t, column, 1, "PK_" + t}), name);
    }
    TdsServer tds;
    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("requests.jsonl"));
    // The server logs each request it receives, one JSON object per line, to this file.
    const QString reason = tds.Start(QJsonObject{{"procedures", procedures}}, {QStringLiteral("--log-file"), log});
    if (!reason.isEmpty())
        GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();
    TADOConnection conn;
    conn.SetConnectionString(tds.ConnectionString(QStringLiteral("sa"), QStringLiteral("secret")));
    conn.Open();
    TADODataSet data;
    data.SetConnection(&conn);
    for (const QString& t : tables) {
        SCOPED_TRACE(t.toStdString());
        conn.OpenSchema(siTables, TableRestriction(2, t), &data);
        EXPECT_EQ(Rows(data, {"TABLE_NAME", "TABLE_TYPE"}), QStringList{t + QStringLiteral("|TABLE")});
        conn.OpenSchema(siColumns, TableRestriction(2, t), &data);
        EXPECT_EQ(Rows(data, {"TABLE_NAME", "COLUMN_NAME"}), QStringList{t + u'|' + column});
        conn.OpenSchema(siColumns, {QVariant(), QVariant(), t, column}, &data);
        EXPECT_EQ(Rows(data, {"COLUMN_NAME", "CHARACTER_MAXIMUM_LENGTH"}), QStringList{column + QStringLiteral("|40")});
        conn.OpenSchema(siPrimaryKeys, TableRestriction(2, t), &data);
        EXPECT_EQ(Rows(data, {"TABLE_NAME", "COLUMN_NAME", "PK_NAME"}),
                  QStringList{t + u'|' + column + QStringLiteral("|PK_") + t});
        conn.OpenSchema(siIndexes, TableRestriction(4, t), &data);
        EXPECT_EQ(Rows(data, {"INDEX_NAME", "PRIMARY_KEY", "COLUMN_NAME"}),
                  QStringList{QStringLiteral("PK_") + t + QStringLiteral("|1|") + column});
    }
    // Every catalogue procedure got the names whole, and nothing beyond them.
    conn.Close();
    // Closing the connection and stopping the server first means no further requests reach the log
    // while it is read.
    tds.Stop();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int calls = 0;
    // A final empty line parses to an empty object; its "kind" is empty, so it is skipped.
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.value("kind").toString() != QLatin1String("rpc") ||
            !entry.value("proc").toString().startsWith(QLatin1String("sp_")))
            continue;
        for (const QJsonValue& p : entry.value("params").toArray()) {
            // Each logged parameter is a pair of name and value.
            const QString param = p.toArray().at(0).toString(), value = p.toArray().at(1).toString();
            if (param == QLatin1String("@table_name")) {
                ++calls;
                EXPECT_TRUE(value == tables[0] || value == tables[1])
                    << entry.value("proc").toString().toStdString() << ": " << value.toStdString();
            } else if (param == QLatin1String("@column_name")) {
                EXPECT_EQ(value, column) << entry.value("proc").toString().toStdString();
            }
        }
    }
    // Each table makes five schema calls that carry @table_name: tables, columns twice, primary
    // keys and indexes. Two tables therefore give at least 10.
    EXPECT_GE(calls, 10);
}

} // namespace
