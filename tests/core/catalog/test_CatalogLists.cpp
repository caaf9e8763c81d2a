// The catalogue lists, the column and index grids and the structure grid against the real
// servers: MariaDB through the native client, SQLite through its ODBC driver, the Access
// fixtures through MDB Tools and libmdb, and the scripted TDS server for SQL Server.
#include "core/catalog/CatalogLists.h"
#include "platform/ProcessLocale.h"

#include "core/catalog/GridRoutines.h"
#include "core/catalog/ListItemObjects.h"
#include "core/catalog/MySqlColumnType.h"
#include "core/catalog/TableAndFieldDefs.h"
#include "core/catalog/TableStructureGrid.h"
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "core/sql/Quoting.h"
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/UiScale.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>

#include <gtest/gtest.h>

namespace {

// Runs once at static initialisation, before the first test body.
const bool registered = UseTestApplication("test_Catalog");

// Every row of a grid as its cells joined by "|".
QStringList GridRows(const TStringGrid& grid, int cols = -1)
{
    // A negative count takes every column; the index test passes 6 to leave out the
    // server-dependent Cardinality and Sub-Part columns.
    if (cols < 0)
        cols = grid.ColCount();
    QStringList rows;
    // A row of eight empty cells reads as seven bars, "|||||||", which is how the tests spot a
    // grid's blank row.
    for (int r = 0; r < grid.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < cols; ++c)
            cells << grid.Cells(c, r);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The built-in widths as the grids get them: in the UI font's pixels.
QList<int> Scaled(const QList<int>& widths)
{
    QList<int> w;
    // ::Scaled names the UI-scale function, because this local overload of the same name would
    // hide it.
    for (int width : widths)
        w << ::Scaled(width);
    return w;
}

QList<int> Widths(const TStringGrid& grid)
{
    QList<int> w;
    for (int c = 0; c < grid.ColCount(); ++c)
        w << grid.ColWidths(c);
    return w;
}

QStringList Texts(const QListWidget& list)
{
    QStringList t;
    for (int i = 0; i < list.count(); ++i)
        t << list.item(i)->text();
    return t;
}

// "name|view" for each table item, from the attached description.
QStringList Tables(const QListWidget& list)
{
    QStringList t;
    for (int i = 0; i < list.count(); ++i) {
        const TSimpleTableDef* def = ItemObject<TSimpleTableDef>(&list, i);
        t << (def ? def->Name + (def->IsView ? QStringLiteral("|view") : QStringLiteral("|table"))
                  : QStringLiteral("<none>"));
    }
    return t;
}

// A data module with recorded message boxes.
class Catalog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the data module is made, so the module starts under the process locale.
        UseProcessLocale();
        // Message boxes go to the scripted service and are recorded in FDialogs->Messages.
        // FDialogs is not an owner: the service owns the object until TearDown swaps the old
        // service back in.
        auto scripted = std::make_unique<TScriptedDialogs>();
        FDialogs = scripted.get();
        FOldDialogs = SetDialogService(std::move(scripted));
        // Each test gets a fresh data module in OveltDM1, which the subclasses then connect to
        // their own server.
        OveltDM1 = new TOveltDM1();
    }
    void TearDown() override
    {
        // The module is deleted before the old dialog service returns; the pointer is cleared so
        // nothing reaches the freed module through it.
        delete OveltDM1;
        OveltDM1 = nullptr;
        SetDialogService(std::move(FOldDialogs));
    }

    QStringList Messages() const
    {
        // Only the texts; a test that needs a message's type reads FDialogs->Messages directly.
        QStringList m;
        for (const auto& s : FDialogs->Messages)
            m << s.Text;
        return m;
    }

    // A temporary environment for each test, giving the work folder for the SQLite and Access
    // files and the system folder for the keyword file.
    TempEnvironment FEnv;
    TScriptedDialogs* FDialogs = nullptr;
    std::unique_ptr<TDialogService> FOldDialogs;
};

// ---------------------------------------------------------------------------------------------
// Grid layouts and texts

TEST(GridRoutines, EscapeBackslashesDoublesEachBackslash)
{
    // Every backslash is doubled: the second case's two, one trailing backslash become four and
    // two.
    EXPECT_EQ(EscapeBackslashes(QStringLiteral("C:\\data")), QStringLiteral("C:\\\\data"));
    EXPECT_EQ(EscapeBackslashes(QStringLiteral("\\\\x\\")), QStringLiteral("\\\\\\\\x\\\\"));
}

TEST(GridRoutines, Layouts)
{
    TStringGrid grid;
    SetupColumnGrid(&grid);
    // A heading row and a single blank data row, with eight columns; the first is unnamed and
    // holds the row number.
    EXPECT_EQ(GridRows(grid), (QStringList{"|Field|Type|Size/Vals|Null|Key|Default|Extra", "|||||||"}));
    // The grids hold widths in the UI font's pixels, so the expected list goes through Scaled as
    // well.
    EXPECT_EQ(Widths(grid), Scaled(QList<int>{20, 128, 72, 55, 36, 48, 80, 85}));
    EXPECT_EQ(grid.FixedRows(), 1);

    TStringGrid detail;
    // The detail grid is transposed: the headings run down column 0 and there is no fixed row.
    SetupColumnDetailGrid(&detail);
    EXPECT_EQ(GridRows(detail),
              (QStringList{"Order|", "Name|", "Type|", "Size|", "Null|", "Key|", "Default|", "Extra|"}));
    EXPECT_EQ(Widths(detail), Scaled(QList<int>{90, 205}));
    EXPECT_EQ(detail.FixedRows(), 0);
}

// ---------------------------------------------------------------------------------------------
// MariaDB through the native client

const QString CatalogDb = QStringLiteral("tavlo_catalog_test");
// A database name with blanks, which only works when quoted.
const QString BlankDb = QStringLiteral("tavlo catalog test");

class MySQLCatalog : public Catalog {
protected:
    void SetUp() override
    {
        Catalog::SetUp();
        // GTEST_SKIP returns from SetUp and the test body is skipped, so an unreachable server
        // does not count as a failure.
        if (!ConnectMySQLTestServer(OveltDM1->MySQLDatabase1))
            GTEST_SKIP() << "the MariaDB test server cannot be reached";
        OveltDM1->ServerKind = skMySQL;
        // Both databases are dropped and made again so leftovers of an earlier run cannot change
        // the lists. The tables cover a blank, a quote and a backtick in names, a table with no
        // index and a view.
        Run({"drop database if exists tavlo_catalog_test", "drop database if exists `tavlo catalog test`",
             "create database tavlo_catalog_test", "create database `tavlo catalog test`", "use tavlo_catalog_test",
             "create table plain (id int not null auto_increment primary key, name varchar(40) not null default 'x', "
             "note text null, kind enum('a','b') default 'a', index name_ix (name))",
             "create table `with blank` (a int)", "create table `quo'te` (q int)", "create table `back``tick` (b int)",
             "create table noindex (c date)", "create view plain_view as select id, name from plain"});
    }
    void TearDown() override
    {
        // The databases are dropped only when connected; a skipped SetUp leaves no connection.
        if (OveltDM1 && OveltDM1->MySQLDatabase1->Connected())
            Run({"drop database if exists tavlo_catalog_test", "drop database if exists `tavlo catalog test`"});
        // UseBacktickQuotes is global, and DatabasesAndChangingThem sets it, so it is reset for
        // the tests that follow.
        UseBacktickQuotes = false;
        Catalog::TearDown();
    }
    void Run(std::initializer_list<const char*> statements)
    {
        TZMySqlQuery* q = OveltDM1->MySQLAdminQuery;
        for (const char* sql : statements) {
            q->Close();
            q->SQL().clear();
            q->SQL() << QString::fromUtf8(sql);
            q->ExecSQL();
        }
    }
    QString CurrentDb()
    {
        TZMySqlQuery* q = OveltDM1->MySQLAdminQuery;
        q->Close();
        q->SQL().clear();
        q->SQL() << QStringLiteral("select database()");
        q->Open();
        return q->Fields(0)->AsString();
    }
};

TEST_F(MySQLCatalog, TablesListedOnceWithTheirObjects)
{
    QListWidget list;
    // A stray item and a second load check that loading clears the list first: each table appears
    // once.
    list.addItem(QStringLiteral("left over"));
    LoadMySQLTables(&list);
    LoadMySQLTables(&list);
    // This loader marks the view plain_view as a table.
    EXPECT_EQ(Tables(list), (QStringList{"back`tick|table", "noindex|table", "plain|table", "plain_view|table",
                                         "quo'te|table", "with blank|table"}));
    // The item text is the bare name, with no quoting.
    EXPECT_EQ(Texts(list).first(), QStringLiteral("back`tick"));
}

TEST_F(MySQLCatalog, ColumnsOfTablesWithAwkwardNames)
{
    struct Case {
        const char* Table;
        // The third part is the field type as its integer value.
        QStringList Columns; // name|type|field type
    };
    const Case cases[] = {
        {"plain", {"id|int(11)|0", "name|varchar(40)|1", "note|text|16", "kind|enum('a','b')|1"}},
        {"with blank", {"a|int(11)|0"}},
        {"quo'te", {"q|int(11)|0"}},
        {"back`tick", {"b|int(11)|0"}},
        {"noindex", {"c|date|9"}},
    };
    for (const Case& c : cases) {
        QListWidget list;
        LoadMySQLColumns(QString::fromUtf8(c.Table), &list);
        QStringList got;
        for (int i = 0; i < list.count(); ++i) {
            const TSimpleFieldDef* def = ItemObject<TSimpleFieldDef>(&list, i);
            // A missing object ends the test here, since the next line reads through it.
            ASSERT_NE(def, nullptr);
            EXPECT_EQ(list.item(i)->text(), def->Name);
            got << QStringLiteral("%1|%2|%3").arg(def->Name, def->TypeName).arg(int(def->FieldType));
        }
        EXPECT_EQ(got, c.Columns) << c.Table;
    }
    QListWidget list;
    // An unknown table throws EDatabaseError rather than leaving the list empty.
    EXPECT_THROW(LoadMySQLColumns(QStringLiteral("no such table"), &list), EDatabaseError);
}

TEST_F(MySQLCatalog, ColumnGridsOfThePages)
{
    TStringGrid grid;
    // The grid starts with nine rows and a stale cell; the result has five rows, so ShowColumnGrid
    // resizes the grid and drops old content.
    grid.SetColCount(3);
    grid.SetRowCount(9);
    grid.SetCells(2, 8, QStringLiteral("stale"));
    ShowColumnGrid(skMySQL, QStringLiteral("plain"), &grid, nullptr);
    EXPECT_EQ(GridRows(grid),
              (QStringList{"|Field|Type|Null|Key|Default|Extra", "1|id|int(11)|NO|PRI||auto_increment",
                           "2|name|varchar(40)|NO|MUL|x|", "3|note|text|YES|||", "4|kind|enum('a','b')|YES||a|"}));
    EXPECT_EQ(Widths(grid), Scaled(QList<int>{20, 128, 72, 48, 24, 48, 92}));
    EXPECT_EQ(grid.FixedRows(), 1);

    // The same grid is reused, and shrinks to the heading and one row.
    ShowColumnGrid(skMySQL, QStringLiteral("with blank"), &grid, nullptr);
    EXPECT_EQ(GridRows(grid), (QStringList{"|Field|Type|Null|Key|Default|Extra", "1|a|int(11)|YES|||"}));

    TStringGrid admin;
    // The admin grid splits the type: "int(11)" gives int and 11, text gets "n/a", and an enum's
    // values go under Size/Vals.
    ShowMySQLColumnGrid(QStringLiteral("plain"), &admin);
    EXPECT_EQ(GridRows(admin),
              (QStringList{"|Field|Type|Size/Vals|Null|Key|Default|Extra", "1|id|int|11|NO|PRI||auto_increment",
                           "2|name|varchar|40|NO|MUL|x|", "3|note|text|n/a|YES|||", "4|kind|enum|'a','b'|YES||a|"}));
    EXPECT_EQ(Widths(admin), Scaled(QList<int>{20, 128, 72, 55, 36, 48, 80, 85}));
    // A backtick in the table name must be quoted for the query to find the table.
    ShowMySQLColumnGrid(QStringLiteral("back`tick"), &admin);
    EXPECT_EQ(GridRows(admin), (QStringList{"|Field|Type|Size/Vals|Null|Key|Default|Extra", "1|b|int|11|YES|||"}));
}

TEST_F(MySQLCatalog, IndexGridShowsNothingOfThePreviousTable)
{
    TStringGrid grid;
    ShowIndexGrid(QStringLiteral("plain"), &grid);
    // Cardinality depends on the server's statistics: only the columns before it are compared.
    EXPECT_EQ(GridRows(grid, 6), (QStringList{"|Table|Non-Unique|Key Name|Seq|Column", "1|plain|0|PRIMARY|1|id",
                                              "2|plain|1|name_ix|1|name"}));
    // Only the first seven widths are compared; the eighth column is checked by its heading text.
    EXPECT_EQ(Widths(grid).mid(0, 7), Scaled(QList<int>{20, 95, 65, 60, 24, 72, 58}));
    EXPECT_EQ(grid.Cells(7, 0), QStringLiteral("Sub-Part"));
    // Each heading over its own value: a count under Cardinality (not the collation "A"), no
    // prefix length under Sub-Part.
    for (int r = 1; r <= 2; ++r) {
        bool number = false;
        // A cell passes when it parses as an integer or is empty; the collation letter would fail
        // the check.
        grid.Cells(6, r).toInt(&number);
        EXPECT_TRUE(number || grid.Cells(6, r).isEmpty()) << grid.Cells(6, r).toStdString();
        EXPECT_EQ(grid.Cells(7, r), QString());
    }

    // A table with no index shows the heading and one blank row, with nothing left over from
    // plain.
    ShowIndexGrid(QStringLiteral("noindex"), &grid);
    EXPECT_EQ(GridRows(grid), (QStringList{"|Table|Non-Unique|Key Name|Seq|Column|Cardinality|Sub-Part", "|||||||"}));
    // This table has no index either: two rows are the heading and the blank row, so the quote did
    // not break the query.
    ShowIndexGrid(QStringLiteral("quo'te"), &grid);
    EXPECT_EQ(grid.RowCount(), 2);
}

TEST_F(MySQLCatalog, DatabasesAndChangingThem)
{
    QComboBox combo;
    // An editable combo with an old item and typed text: the load replaces the items but keeps the
    // typed text.
    combo.setEditable(true);
    combo.addItem(QStringLiteral("old"));
    combo.setCurrentText(QStringLiteral("typed"));
    LoadDatabases(skMySQL, &combo);
    QStringList names;
    for (int i = 0; i < combo.count(); ++i)
        names << combo.itemText(i);
    EXPECT_TRUE(names.contains(CatalogDb) && names.contains(BlankDb));
    EXPECT_FALSE(names.contains(QStringLiteral("old")));
    EXPECT_EQ(combo.currentText(), QStringLiteral("typed"));

    // Access gives no database list: the items are cleared and the typed text stays.
    LoadDatabases(skAccess, &combo);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.currentText(), QStringLiteral("typed"));

    // A name that needs quoting is quoted even when the flag is off; a plain one works both ways.
    for (bool backticks : {false, true}) {
        UseBacktickQuotes = backticks;
        ChangeDatabase(skMySQL, BlankDb);
        EXPECT_EQ(CurrentDb(), BlankDb);
        ChangeDatabase(skMySQL, CatalogDb);
        EXPECT_EQ(CurrentDb(), CatalogDb);
    }
    // An unknown database throws rather than silently keeping the old one.
    EXPECT_THROW(ChangeDatabase(skMySQL, QStringLiteral("tavlo_catalog_nowhere")), EDatabaseError);
}

// ---------------------------------------------------------------------------------------------
// SQLite through ODBC: the generic kind

class StandardCatalog : public Catalog {
protected:
    void SetUp() override
    {
        Catalog::SetUp();
        // The SQLite file lives in the test's own work folder, so each test starts from an empty
        // database.
        const QString file = QDir(FEnv.WorkDir()).filePath(QStringLiteral("catalog.db"));
        OveltDM1->MainADOConnection->SetConnectionString(
            QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"").arg(file));
        OveltDM1->MainADOConnection->Open();
        OveltDM1->ServerKind = skStandard;
        // A two-column primary key on a name with a blank, a plain table and a view.
        for (const char* sql :
             {"create table \"order items\" (id integer not null, code varchar(8) not null, "
              "name varchar(30), price double, primary key (id, code))",
              "create table plain (a integer, b text)", "create view plain_view as select a from plain"})
            OveltDM1->MainADOConnection->Execute(QString::fromUtf8(sql));
    }
};

TEST_F(StandardCatalog, TablesAndColumnsFromTheDriversCatalogue)
{
    QListWidget tables;
    // Loading twice again checks that the list is cleared, not appended to.
    LoadADOTables(&tables);
    LoadADOTables(&tables);
    // The driver's catalogue reports the view as a table.
    EXPECT_EQ(Tables(tables), (QStringList{"order items|table", "plain|table", "plain_view|table"}));

    QListWidget columns;
    LoadADOColumns(QStringLiteral("order items"), &columns);
    QStringList got;
    for (int i = 0; i < columns.count(); ++i) {
        const TSimpleFieldDef* def = ItemObject<TSimpleFieldDef>(&columns, i);
        ASSERT_NE(def, nullptr);
        got << QStringLiteral("%1|%2|%3").arg(def->Name, def->TypeName).arg(def->Size);
    }
    // The text columns carry their declared sizes, 8 and 30; the integer and double columns report
    // 0.
    EXPECT_EQ(got, (QStringList{"id|Integer|0", "code|String|8", "name|String|30", "price|Float|0"}));
}

TEST_F(StandardCatalog, StructureGridMarksTheKeyAndRequiredFields)
{
    TStringGrid grid;
    // The size column is the driver's own figure for numbers; only the texts' sizes are fixed.
    auto withoutSizes = [&] {
        QStringList rows = GridRows(grid);
        for (int r = 1; r < rows.size(); ++r)
            if (grid.Cells(2, r) != QLatin1String("String"))
                rows[r] = rows[r].section(QLatin1Char('|'), 0, 2) + QStringLiteral("|-|") +
                          rows[r].section(QLatin1Char('|'), 4);
        return rows;
    };
    DisplayTableStructure(OveltDM1->Table1, QStringLiteral("order items"), &grid);
    EXPECT_EQ(withoutSizes(),
              (QStringList{"#|Field Name|Field Type|Size|Key|Required", "1|id|Integer|-|*|True",
                           "2|code|String|8|*|True", "3|name|String|30||False", "4|price|Float|-||False"}));
    // Only the first three widths are compared.
    EXPECT_EQ(Widths(grid).mid(0, 3), Scaled(QList<int>{20, 128, 64}));
    EXPECT_TRUE(Messages().isEmpty());

    DisplayTableStructure(OveltDM1->Table1, QStringLiteral("plain"), &grid);
    // The text column b is shown as Memo.
    EXPECT_EQ(withoutSizes(),
              (QStringList{"#|Field Name|Field Type|Size|Key|Required", "1|a|Integer|-||False", "2|b|Memo|-||False"}));

    // A missing table gives two messages: first an error naming the table, then the general
    // notice.
    DisplayTableStructure(OveltDM1->Table1, QStringLiteral("nowhere"), &grid);
    ASSERT_EQ(Messages().size(), 2);
    EXPECT_TRUE(Messages().at(0).contains(QLatin1String("nowhere")));
    EXPECT_EQ(FDialogs->Messages.at(0).Type, mtError);
    EXPECT_EQ(Messages().at(1), QStringLiteral("Table structure properties could not be displayed."));
}

TEST(ParadoxTables, PlainDbFilesOfTheDirectory)
{
    TempEnvironment env;
    // Only the two .db files in the folder itself are listed; the text file, the hidden file, the
    // directory sub.db and the file inside it are left out. "Customers.DB" shows that the
    // extension is matched without case.
    for (const char* f : {"orders.db", "Customers.DB", "notes.txt", ".hidden.db", "sub.db/inner.db"})
        env.WriteFile(QLatin1String(f), "x");
    QListWidget list;
    list.addItem(QStringLiteral("stale"));
    LoadParadoxTables(env.WorkDir(), &list);
    QStringList tables = Tables(list);
    // Sorted, because the order in which files are listed is not fixed.
    tables.sort();
    EXPECT_EQ(tables, (QStringList{"Customers|table", "orders|table"}));

    // A folder that does not exist leaves the list empty; the earlier entries are gone too.
    LoadParadoxTables(env.WorkDir() + QStringLiteral("/sub.db/none"), &list);
    EXPECT_EQ(list.count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Access through MDB Tools, with the file read for the schema

class AccessCatalog : public Catalog {
protected:
    void SetUp() override
    {
        Catalog::SetUp();
        const QString file = QDir(FEnv.WorkDir()).filePath(QStringLiteral("test.mdb"));
        // The copy's result is not checked; the existence test below turns a missing fixture into
        // a skip.
        QFile::copy(AccessFixturesDir() + QStringLiteral("/testV2000.mdb"), file);
        if (!QFile::exists(file))
            GTEST_SKIP() << "the Access fixture testV2000.mdb is missing";
        OveltDM1->MainADOConnection->SetConnectionString(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(file));
        OveltDM1->MainADOConnection->Open();
        OveltDM1->ServerKind = skAccess;
    }
};

TEST_F(AccessCatalog, TablesColumnsAndTheirGrids)
{
    QListWidget tables;
    LoadADOTables(&tables);
    LoadADOTables(&tables);
    EXPECT_EQ(Tables(tables), (QStringList{"Table1|table", "Table2|table", "Table3|table", "Table4|table"}));

    QListWidget columns;
    // The columns are read from the file's schema, and each is checked through the definition text
    // it builds.
    LoadSchemaColumns(QStringLiteral("Table1"), &columns);
    QStringList defs;
    for (int i = 0; i < columns.count(); ++i) {
        const TSimpleFieldDef* def = ItemObject<TSimpleFieldDef>(&columns, i);
        ASSERT_NE(def, nullptr);
        defs << def->GetColumnDefinition();
    }
    EXPECT_EQ(defs, (QStringList{"A Text null", "B Text null", "C Byte null default 0", "D Unknown null default 0",
                                 "E Integer null default 0", "F Double null default 0", "G DateTime null",
                                 "H Currency null default 0", "I YesNo not null"}));

    TStringGrid grid;
    // This call passes the loaded column list, where the MySQL and SQL Server calls pass nullptr.
    ShowColumnGrid(skAccess, QStringLiteral("Table1"), &grid, &columns);
    const QStringList rows = GridRows(grid);
    ASSERT_EQ(rows.size(), 11); // the header, nine columns and an empty last row
    EXPECT_EQ(rows.at(0), QStringLiteral("|Field|Type|Max Length|Precision|Flags|"));
    EXPECT_EQ(rows.at(1), QStringLiteral("1|A|Text|50||106|"));
    EXPECT_EQ(rows.at(3), QStringLiteral("3|C|Byte|0|3|122|"));
    EXPECT_EQ(rows.at(9), QStringLiteral("9|I|YesNo|0||26|"));
    EXPECT_EQ(rows.at(10), QStringLiteral("||||||"));
    EXPECT_EQ(Widths(grid), Scaled(QList<int>{20, 128, 72, 64, 48, 48, 92}));

    TStringGrid indexes;
    // The primary key's row shows "Unique" under Non-Unique; Seq, Cardinality and Sub-Part stay
    // empty.
    ShowSchemaIndexGrid(QStringLiteral("Table1"), &indexes);
    EXPECT_EQ(GridRows(indexes), (QStringList{"|Table|Non-Unique|Key Name|Seq|Column|Cardinality|Sub-Part",
                                              "|Table1||B||B||", "|Table1|Unique|PrimaryKey||A||", "|||||||"}));
    EXPECT_EQ(Widths(indexes).mid(0, 7), Scaled(QList<int>{20, 95, 65, 72, 24, 96, 58}));
}

TEST_F(AccessCatalog, ClosedConnectionLeavesListAndGridEmpty)
{
    // With the connection closed, the column list keeps its existing item untouched. The index
    // grid, by contrast, is reset to its heading and one blank row, and the stale cell is gone.
    OveltDM1->MainADOConnection->Close();
    QListWidget columns;
    columns.addItem(QStringLiteral("kept"));
    LoadSchemaColumns(QStringLiteral("Table1"), &columns);
    EXPECT_EQ(Texts(columns), QStringList{"kept"});

    TStringGrid grid;
    grid.SetColCount(8);
    grid.SetRowCount(4);
    grid.SetCells(3, 3, QStringLiteral("stale"));
    ShowSchemaIndexGrid(QStringLiteral("Table1"), &grid);
    EXPECT_EQ(GridRows(grid), (QStringList{"|Table|Non-Unique|Key Name|Seq|Column|Cardinality|Sub-Part", "|||||||"}));
}

// ---------------------------------------------------------------------------------------------
// SQL Server before 7.0 through FreeTDS against the scripted TDS server

const char* const MSSQLScenario = R"json({
  "databases": ["master", "shop"],
  "procedures": [
    {"name": "sp_tables", "response": [{"rows": [
      ["shop", "dbo", "orders", "TABLE", null],
      ["shop", "dbo", "sysobjects", "SYSTEM TABLE", null],
      ["shop", "information_schema", "columns", "VIEW", null],
      ["shop", "dbo", "order view", "VIEW", null]]}]},
    {"name": "sp_databases", "response": [{"columns": [{"name": "DATABASE_NAME", "type": "SYSNAME"},
      {"name": "DATABASE_SIZE", "type": "INT"}, {"name": "REMARKS", "type": "VARCHAR(254)"}],
      "rows": [["master", 1, null], ["shop", 2, null]]}]}
  ],
  "statements": [
    {"sql": "select syscolumns.name from syscolumns,sysobjects where sysobjects.name = 'Order''s' and sysobjects.id = syscolumns.id",
     "response": [{"columns": [{"name": "name", "type": "NVARCHAR(128)"}], "rows": [["id"], ["qty"]]}]},
    {"sql": "select syscolumns.name from syscolumns,sysobjects where sysobjects.name = 'Größe Ω' and sysobjects.id = syscolumns.id",
     "response": [{"columns": [{"name": "name", "type": "NVARCHAR(128)"}], "rows": [["maß"]]}]},
    {"regex": "select syscolumns\\.name,systypes\\.name,.* and sysobjects\\.name = ?'orders'",
     "response": [{"columns": [{"name": "name", "type": "NVARCHAR(128)"}, {"name": "name", "type": "NVARCHAR(128)"},
       {"name": "length", "type": "SMALLINT"}, {"name": "status", "type": "TINYINT"},
       {"name": "colid", "type": "SMALLINT"}, {"name": "cdefault", "type": "INT"}],
       "rows": [["id", "int", 4, 0, 1, 0], ["city", "varchar", 40, 8, 1, null]]}]},
    {"regex": "select name, type from custom_fields where t ?= ?'orders'",
     "response": [{"columns": [{"name": "name", "type": "NVARCHAR(128)"}, {"name": "type", "type": "NVARCHAR(128)"}],
       "rows": [["custom", "text"]]}]}
  ]
})json";

class MSSQLCatalog : public Catalog {
protected:
    void SetUp() override
    {
        Catalog::SetUp();
        // An empty reason means the scripted server started; it then answers only the procedures
        // and statements of the scenario.
        const QString reason = FTds.Start(QJsonDocument::fromJson(MSSQLScenario).object());
        if (!reason.isEmpty())
            GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();
        // The connection opens in the scenario's "shop" database.
        OveltDM1->MainADOConnection->SetConnectionString(
            FTds.ConnectionString(QStringLiteral("sa"), QStringLiteral("secret"), QStringLiteral("shop")));
        OveltDM1->MainADOConnection->Open();
        OveltDM1->ServerKind = skMSSQL;
    }

    TdsServer FTds;
};

TEST_F(MSSQLCatalog, TablesWithAndWithoutSystemTables)
{
    using Loader = void (*)(QListWidget*, bool);
    // The native loader and the ADO loader must give the same lists.
    for (Loader load : {Loader(LoadMSSQLTables), Loader(LoadMSSQLTablesADO)}) {
        QListWidget list;
        // With true, the system table and the information_schema view are left out; with false,
        // all four come back in the server's order.
        load(&list, true);
        EXPECT_EQ(Tables(list), (QStringList{"orders|table", "order view|view"}));
        load(&list, false);
        EXPECT_EQ(Tables(list), (QStringList{"orders|table", "sysobjects|table", "columns|view", "order view|view"}));
    }
}

TEST_F(MSSQLCatalog, ColumnsDatabasesAndTheUseStatement)
{
    QListWidget columns;
    // The quote is doubled in the literal; the scenario answers only "'Order''s'", so any other
    // quoting finds no columns.
    LoadMSSQLColumns(QStringLiteral("Order's"), &columns);
    EXPECT_EQ(Texts(columns), (QStringList{"id", "qty"}));
    // These column items carry no definition object.
    EXPECT_EQ(ItemObject<TSimpleFieldDef>(&columns, 0), nullptr);
    // Servers before 7.0 read no N'…': the name goes in as a plain literal.
    QListWidget unicode;
    LoadMSSQLColumns(QStringLiteral("Größe Ω"), &unicode);
    EXPECT_EQ(Texts(unicode), (QStringList{"maß"}));

    QComboBox combo;
    combo.setEditable(true);
    combo.setCurrentText(QStringLiteral("shop"));
    // sp_databases answers master and shop; shop is second, and the typed current text survives.
    LoadDatabases(skMSSQL, &combo);
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("shop"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("shop"));

    EXPECT_NO_THROW(ChangeDatabase(skMSSQL, QStringLiteral("master")));
    // The connection's own current database confirms the switch; an unknown name then throws.
    EXPECT_EQ(OveltDM1->MainADOConnection->CurrentDatabase(), QStringLiteral("master"));
    EXPECT_THROW(ChangeDatabase(skMSSQL, QStringLiteral("nowhere")), EDatabaseError);
}

TEST_F(MSSQLCatalog, ColumnGridFromTheKeywordFilesQuery)
{
    TStringGrid grid;
    ShowColumnGrid(skMSSQL, QStringLiteral("orders"), &grid, nullptr);
    // With no keyword file, the built-in query answers; the null cdefault shows as an empty last
    // cell.
    EXPECT_EQ(GridRows(grid),
              (QStringList{"|Field|Type|Size|Null|Key|Default", "1|id|int|4|0|1|0", "2|city|varchar|40|8|1|"}));
    EXPECT_EQ(Widths(grid), Scaled(QList<int>{20, 128, 72, 48, 24, 48, 92}));

    // Only the system folder's keyword file counts, not one in the working directory.
    const QByteArray custom = "[MSSQL Structure Queries]\r\nFields=select name, type from custom_fields where t = \r\n";
    const QString oldDir = QDir::currentPath();
    // A keyword file in the current directory is ignored: city is still in row 2. The directory is
    // restored afterwards so later tests are not affected.
    QDir::setCurrent(FEnv.WorkDir());
    FEnv.WriteFile(QStringLiteral("tavlocq.ini"), custom);
    ShowColumnGrid(skMSSQL, QStringLiteral("orders"), &grid, nullptr);
    EXPECT_EQ(grid.Cells(1, 2), QStringLiteral("city"));
    QDir::setCurrent(oldDir);

    // The same file in the system folder replaces the built-in query. The table name is added
    // after "where t = " as a quoted literal, which the scenario's regex matches. Only the name
    // and type cells are filled.
    QFile ini(QDir(FEnv.SystemDir()).filePath(QStringLiteral("tavlocq.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(custom);
    ini.close();
    ShowColumnGrid(skMSSQL, QStringLiteral("orders"), &grid, nullptr);
    EXPECT_EQ(GridRows(grid), (QStringList{"|Field|Type|Size|Null|Key|Default", "1|custom|text||||"}));
    EXPECT_TRUE(Messages().isEmpty());

    // A failing query shows the server's messages and raises nothing.
    ShowColumnGrid(skMSSQL, QStringLiteral("nowhere"), &grid, nullptr);
    EXPECT_FALSE(Messages().isEmpty());
    // The heading stays, and a single blank row replaces the old rows.
    EXPECT_EQ(GridRows(grid), (QStringList{"|Field|Type|Size|Null|Key|Default", "||||||"}));
}

} // namespace
