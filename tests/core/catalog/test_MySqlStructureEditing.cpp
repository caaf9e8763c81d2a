// The administration page's structure routines on the test MariaDB: lists, the column detail and
// one key of tables with awkward names, the statements that drop, empty and change, and what the
// server received and keeps afterwards (read back with its own client).
#include "core/catalog/MySqlStructureEditing.h"

#include "core/catalog/CatalogLists.h"
#include "core/session/DataModule.h"
#include "platform/data/DB.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/StringGrid.h"
#include "tests/core/catalog/ScriptTestTables.h"
#include "tests/core/session/DataModuleFixture.h"
#include "tests/support/HostileNames.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using scripttest::Quoted;
using scripttest::ShowCreate;

// Set during static initialisation, so the test application exists before any fixture runs.
const bool GApplication = UseTestApplication();

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// A database of this program's own, with an awkward name.
const QString Db = S("tavlo admin `core` ö");
// Victim holds one row with 7, which later checks read back to show that no statement dropped or
// emptied it.
const QString Victim = S("admin_victim");

class MySQLStructure : public DataModule {
protected:
    // Rebuilds the database from scratch through the MariaDB client before each test. Every test
    // therefore starts with Victim holding 7 and `order` holding one row with three keys, and a
    // test skips when the server cannot be reached.
    void SetUp() override
    {
        DataModule::SetUp();
        if (!ConnectMySQL())
            GTEST_SKIP() << "the MariaDB test server is not reachable";
        MariaDbClientRows(
            QStringLiteral("drop database if exists %1; create database %1 character set utf8mb4; use %1; "
                           "create table %2 (v int); insert into %2 values (7); "
                           "create table `order` (`key` int not null, `größe` varchar(10) "
                           "character set latin1 default 'O''Br' comment 'it''s', "
                           "n int(10) unsigned default 0, d decimal(10,2) default 1.50, "
                           "e enum('it''s','a\\\\b','x y') default 'x y', s varchar(5) not null default '', "
                           "primary key (`key`), unique key `u k` (`größe`, n), key `e` (e)); "
                           "insert into `order` values (1, 'ä', 4000000000, 2.25, 'a\\\\b', 'z')")
                .arg(Quoted(Db), Victim));
    }
    // Drops the database only while the connection is up, since a skipped test may never have
    // connected.
    void TearDown() override
    {
        if (OveltDM1 && OveltDM1->MySQLDatabase1->Connected())
            MariaDbClientRows(QStringLiteral("drop database if exists ") + Quoted(Db));
        DataModule::TearDown();
    }
    // `order` as a path within Db, the form the structure routines take.
    QString Order() const { return MySQLTablePath(Db, S("order")); }
    QStringList Rows(const QString& sql) const
    {
        return MariaDbClientRows(QStringLiteral("use %1; %2").arg(Quoted(Db), sql));
    }
    // Keeps the text after the first tab, dropping the table name that ShowCreate puts in front of
    // the CREATE statement.
    QString CreateText(const QString& table) const
    {
        const QString text = ShowCreate(Db, table);
        return text.mid(text.indexOf(QLatin1Char('\t')) + 1);
    }
};

TEST_F(MySQLStructure, ListsOfTablesColumnsAndKeys)
{
    // The stale entry shows that the list is replaced, not appended to.
    QStringList list{S("left over")};
    ListMySQLTables(Db, list);
    EXPECT_EQ(list, (QStringList{Victim, S("order")}));
    ListMySQLColumns(Order(), list);
    EXPECT_EQ(list, (QStringList{"key", S("größe"), "n", "d", "e", "s"}));
    // A key over two columns is listed once.
    ListMySQLIndexes(Order(), list);
    EXPECT_EQ(list, (QStringList{"PRIMARY", "u k", "e"}));

    TMySQLIndex key;
    key.Columns << S("stale");
    // The key name is matched without regard to case: "U K" finds u k and "primary" finds PRIMARY.
    // The stale column is replaced by the key's two columns in order.
    LoadMySQLIndexInfo(Order(), S("U K"), key);
    EXPECT_EQ(key.Columns, (QStringList{S("größe"), "n"}));
    EXPECT_TRUE(key.Unique);
    EXPECT_FALSE(key.IsPrimary);
    LoadMySQLIndexInfo(Order(), S("primary"), key);
    EXPECT_EQ(key.Columns, QStringList{"key"});
    EXPECT_TRUE(key.Unique && key.IsPrimary);
    LoadMySQLIndexInfo(Order(), S("e"), key);
    EXPECT_FALSE(key.Unique);

    EXPECT_THROW(ListMySQLColumns(MySQLTablePath(Db, S("missing")), list), EDatabaseError);
}

TEST_F(MySQLStructure, ColumnDetailOfEachKindOfColumn)
{
    struct Case {
        const char* Column;
        QStringList Values; // rows 0 to 7 of the value column
        const char* SizeLabel;
    };
    // Row 2 is the type without its length, keeping unsigned, and row 3 is the size, the precision
    // and scale, or the enum list in the server's own quoting. Row 5 shows PRI or MUL, and row 6
    // is the default. The lookup ignores case, since KEY finds `key`.
    const Case cases[] = {
        {"KEY", {"1", "KEY", "int", "11", "NO", "PRI", "", ""}, "Size"},
        {"größe", {"2", S("größe"), "varchar", "10", "YES", "MUL", "O'Br", ""}, "Size"},
        {"n", {"3", "n", "int unsigned", "10", "YES", "", "0", ""}, "Size"},
        {"d", {"4", "d", "decimal", "10,2", "YES", "", "1.50", ""}, "Size"},
        {"e", {"5", "e", "enum", "'it''s','a\\\\b','x y'", "YES", "MUL", "x y", ""}, "Values"},
        // The empty string is a default of its own.
        {"s", {"6", "s", "varchar", "5", "NO", "", "''", ""}, "Size"},
    };
    TStringGrid grid;
    for (const Case& c : cases) {
        ShowMySQLColumnDetail(Order(), S(c.Column), &grid);
        ASSERT_EQ(grid.ColCount(), 2);
        ASSERT_EQ(grid.RowCount(), 8);
        QStringList got;
        for (int r = 0; r < 8; ++r)
            got << grid.Cells(1, r);
        EXPECT_EQ(got, c.Values) << c.Column;
        EXPECT_EQ(grid.Cells(0, 3), QLatin1String(c.SizeLabel)) << c.Column;
        EXPECT_EQ(grid.Cells(0, 6), QStringLiteral("Default"));
    }
    // An unknown column leaves the value column blank while the labels stay.
    ShowMySQLColumnDetail(Order(), S("no such column"), &grid);
    for (int r = 0; r < 8; ++r)
        EXPECT_TRUE(grid.Cells(1, r).isEmpty()) << r;
    EXPECT_EQ(grid.Cells(0, 0), QStringLiteral("Order"));
}

TEST_F(MySQLStructure, ChangingAColumnKeepsItsDataTextAndComment)
{
    // Read before the change, so the expected text is the same CREATE statement with only the
    // column name replaced.
    const QString before = CreateText(S("order"));
    // The column as the detail shows it, renamed: its unsigned type, latin1 text and comment stay.
    TMysqlField f;
    f.Name = S("grö`ße 2");
    f.TypeCode = mctVarchar;
    f.Length = 10;
    f.AllowNull = true;
    f.Default = S("O'Br");
    QString statement;
    BuildAlterColumn(Order(), S("größe"), f, statement);
    QString error;
    ASSERT_TRUE(ExecMySQLStatement(statement, &error)) << error.toStdString() << statement.toStdString();
    // The stored byte stays E4, the value inserted as ä, so the renamed column kept its latin1
    // data.
    EXPECT_EQ(Rows(S("select hex(`grö``ße 2`) from `order`")), QStringList{"E4"});
    QString expected = before;
    expected.replace(S("`größe`"), S("`grö``ße 2`"));
    EXPECT_EQ(CreateText(S("order")), expected);

    // The primary key column again with its key: no second primary key.
    TMysqlField key;
    key.Name = S("key");
    key.TypeCode = mctInteger;
    key.Key = S("pri");
    // `key` is already the primary key, so the statement must leave out the PRIMARY KEY clause.
    BuildAlterColumn(Order(), S("key"), key, statement);
    EXPECT_FALSE(statement.contains(S("PRIMARY KEY")));
    EXPECT_TRUE(ExecMySQLStatement(statement, &error)) << error.toStdString();

    // A column made primary where none is: the server takes the clause.
    MariaDbClientRows(QStringLiteral("use %1; alter table %2 add p int not null").arg(Quoted(Db), Victim));
    TMysqlField p;
    p.Name = S("p");
    p.TypeCode = mctInteger;
    p.Key = S("pri");
    BuildAlterColumn(MySQLTablePath(Db, Victim), S("p"), p, statement);
    EXPECT_TRUE(statement.contains(S("PRIMARY KEY")));
    EXPECT_TRUE(ExecMySQLStatement(statement, &error)) << error.toStdString();
    EXPECT_TRUE(CreateText(Victim).contains(S("PRIMARY KEY (`p`)")));
}

TEST_F(MySQLStructure, AddedColumnsAndANewTableAsTheServerReadsThem)
{
    TMysqlField kind;
    kind.Name = S("kind");
    kind.TypeCode = mctEnum;
    kind.AllowNull = true;
    // Blanks around the commas and a double-quoted item holding a comma. The server must store a,
    // b c and x,y.
    kind.Values = QuoteValueList(S("a, b c ,\"x,y\""));
    kind.Default = S("b c");
    QString statement;
    BuildAddColumn(MySQLTablePath(Db, Victim), kind, statement);
    QString error;
    ASSERT_TRUE(ExecMySQLStatement(statement, &error)) << error.toStdString();
    EXPECT_TRUE(CreateText(Victim).contains(S("`kind` enum('a','b c','x,y') DEFAULT 'b c'")))
        << CreateText(Victim).toStdString();

    // Two fields marked pri make one composite key, in the order of the fields.
    QList<TMysqlField> fields(3);
    fields[0].Name = S("a");
    fields[0].TypeCode = mctInteger;
    fields[0].Key = S("pri");
    fields[1].Name = S("select");
    fields[1].TypeCode = mctChar;
    fields[1].Length = 3;
    fields[1].Key = S("pri");
    // The quote in this default comes back doubled in the CREATE text.
    fields[1].Default = S("x'y");
    fields[2].Name = S("when");
    fields[2].TypeCode = mctDatetime;
    fields[2].AllowNull = true;
    fields[2].Default = S("2020-01-02 03:04:05");
    ASSERT_TRUE(ExecMySQLStatement(BuildCreateTable(MySQLTablePath(Db, S("new `t`")), fields), &error))
        << error.toStdString();
    const QString created = CreateText(S("new `t`"));
    EXPECT_TRUE(created.contains(S("PRIMARY KEY (`a`,`select`)"))) << created.toStdString();
    EXPECT_TRUE(created.contains(S("`select` char(3) NOT NULL DEFAULT 'x''y'"))) << created.toStdString();
    EXPECT_TRUE(created.contains(S("`when` datetime DEFAULT '2020-01-02 03:04:05'"))) << created.toStdString();
}

TEST_F(MySQLStructure, FailuresAreReportedAndNothingElseRuns)
{
    QString error;
    EXPECT_FALSE(ExecMySQLStatement(S("alter table %1 add `v` int").arg(MySQLTablePath(Db, Victim)), &error));
    // The error text is the server's own message.
    EXPECT_TRUE(error.contains(S("Duplicate column name"))) << error.toStdString();
    // One statement per call: what follows a ";" never runs.
    EXPECT_FALSE(ExecMySQLStatement(S("select 1; drop table %1").arg(MySQLTablePath(Db, Victim)), &error));
    // Victim still holds 7, so the drop after the ";" never ran.
    EXPECT_EQ(Rows(S("select v from %1").arg(Victim)), QStringList{"7"});
    EXPECT_THROW(DropMySQLTable(MySQLTablePath(Db, S("missing"))), EDatabaseError);
    EXPECT_THROW(DeleteAllRows(MySQLTablePath(Db, S("missing"))), EDatabaseError);
    EXPECT_THROW(DropMySQLColumn(S("missing"), Order()), EDatabaseError);
}

TEST_F(MySQLStructure, HostileNamesStayInsideTheirQuotes)
{
    // A second connection reads the server's general log. Only statements from the data module's
    // own connection are counted.
    TZMySqlDatabase admin;
    TMariaDbGeneralLog log;
    if (!ConnectMySQLTestServer(&admin) || !log.Start(&admin))
        GTEST_SKIP() << "the general log cannot be read";
    // Each name from HostileNames serves as both the table name and a column name.
    for (const THostileName& n : HostileNames(Victim, 64)) {
        SCOPED_TRACE(n.Label);
        MariaDbClientRows(QStringLiteral("use %1; create table %2 (%2 int, w int); insert into %2 values (1, 2)")
                              .arg(Quoted(Db), Quoted(n.Name)));
        const QString path = MySQLTablePath(Db, n.Name);
        // Statements logged before this mark are not counted.
        log.Mark();
        QStringList list;
        ListMySQLColumns(path, list);
        EXPECT_EQ(list, (QStringList{n.Name, "w"}));
        TStringGrid grid;
        ShowMySQLColumnDetail(path, n.Name, &grid);
        EXPECT_EQ(grid.Cells(1, 1), n.Name);
        DropMySQLColumn(n.Name, path);
        EXPECT_EQ(Rows(S("select w from %1").arg(Quoted(n.Name))), QStringList{"2"});
        DeleteAllRows(path);
        DropMySQLTable(path);
        const QStringList received = log.Received(OveltDM1->MySQLDatabase1->ConnectionId());
        // Listing, detail, column drop, emptying and table drop must each send exactly one
        // statement, five in all. The client reads through Rows use another connection and are not
        // counted.
        EXPECT_EQ(received.size(), 5) << received.join(S("\n")).toStdString();
        for (const QString& statement : received) {
            // Each logged statement is read as MySQL text. It must be a single statement and hold
            // the name as an identifier, not outside its quotes.
            const TSqlReading reading = ReadMySqlText(statement);
            EXPECT_TRUE(reading.IsOneStatement()) << statement.toStdString();
            EXPECT_TRUE(reading.Identifiers.contains(n.Name)) << statement.toStdString();
        }
        // Victim still holds 7 after every name, so no statement reached past its own table.
        EXPECT_EQ(Rows(S("select v from %1").arg(Victim)), QStringList{"7"});
    }
}

} // namespace
