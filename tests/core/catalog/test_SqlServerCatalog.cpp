/*
 * Tests the catalogue routines that read a SQL Server through a fake DMO install: logging in,
 * scripting tables, filling list widgets, combo boxes and grids, reading object texts and saving
 * procedure text to files. The DmoRoutines fixture fills the fake server with the databases Sales
 * and Tiny and logs in as sa before each test. Each test passes Server.get() to a routine, then
 * compares widget contents, strings, files and the fake's Calls log with what the stored facts
 * give. Lookup errors surface as texts starting with [SQL-DMO], read through DMOErrorOf; login
 * errors surface as EvhMSSQLError. Scripting tests switch the working directory and restore it,
 * because the table script is also written there.
 */
#include "core/catalog/SqlServerCatalog.h"

#include "core/catalog/ListItemObjects.h"
#include "core/catalog/SqlServerColumns.h"
#include "core/catalog/SqlServerLoginAndScripts.h"
#include "core/catalog/TableAndFieldDefs.h"
#include "core/sql/NameMask.h"
#include "core/util/TextFileStream.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/UiScale.h"
#include "tests/support/FakeDmo.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>

#include <gtest/gtest.h>

using namespace dmo;

namespace {

// Running UseTestApplication at namespace scope calls it once, during static initialisation,
// before any test of this file creates a widget.
const bool registered = UseTestApplication();

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Texts of the list rows in order, so a whole list compares as one QStringList.
QStringList ItemTexts(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts.append(list.item(i)->text());
    return texts;
}

// All cells of one grid row across the current ColCount, so a row compares as one list.
QStringList Row(const TStringGrid& grid, int row)
{
    QStringList cells;
    for (int col = 0; col < grid.ColCount(); ++col)
        cells.append(grid.Cells(col, row));
    return cells;
}

QByteArray ReadFile(const QString& path)
{
    return ReadFileBytes(path, "(missing)");
}

// The file group defaults to PRIMARY; the trailing empty list and 0 leave the last two fields
// empty.
TDMOIndexFacts Index(const char* name, int type, int id, QStringList keys, const char* fileGroup = "PRIMARY")
{
    return {S(name), type, id, S(fileGroup), std::move(keys), {}, 0};
}

// Every procedure built here is owned by dbo.
TDMOProcedureFacts Procedure(const char* name, const char* text, std::vector<TDMOParameterFacts> params = {})
{
    return {S(name), QStringLiteral("dbo"), false, S(text), std::move(params)};
}

// A server logged in as sa with the databases Sales (tables A, B, C, Orders with six indexes,
// Order]Details, Empty; a view; procedures; two functions of the same name) and Tiny (table T).
class DmoRoutines : public ::testing::Test {
protected:
    void SetUp() override
    {
        TFakeDMOServer& s = Fake.Server();
        // Logins maps each login to its default database, which GetLoginDefaultDatabase reports
        // later: sa gives master, app gives Sales.
        s.AcceptedLogins.insert(QStringLiteral("sa"), QStringLiteral("secret"));
        s.AcceptedLogins.insert(QStringLiteral("app"), QStringLiteral("pw"));
        s.Logins = {{QStringLiteral("sa"), QStringLiteral("master")}, {QStringLiteral("app"), QStringLiteral("Sales")}};

        TFakeDMODatabase& sales = s.AddDatabase(QStringLiteral("Sales"));
        for (const char* name : {"A", "B", "C"})
            sales.Tables.push_back(
                FakeTable(S(name), {FakeColumn(S(name) + QStringLiteral("ID"), QStringLiteral("int"), 4)}));
        // The FakeColumn booleans are nullability, then key membership, followed by a default
        // text. The column grid rows show the result: ID is the key column, Note allows nulls and
        // defaults to ('').
        TDMOTableFacts orders = FakeTable(
            QStringLiteral("Orders"),
            {FakeColumn(QStringLiteral("ID"), QStringLiteral("int"), 4, false, true),
             FakeColumn(QStringLiteral("Note"), QStringLiteral("varchar"), 40, true, false, S("('')")),
             FakeColumn(QStringLiteral("Placed"), QStringLiteral("datetime"), 8, false, false, S("(getdate())"))});
        orders.FileGroup = QStringLiteral("PRIMARY");
        orders.Rows = 1234;
        // The six indexes are stored by name with ids out of order; the index grid lists them in
        // this same order, not by id. Their flag sets feed the type texts expected in
        // IndexGridShowsEveryIndex.
        orders.Indexes = {
            Index("IX_Both", SQLDMOIndex_DRIPrimaryKey | SQLDMOIndex_DRIUniqueKey, 6, {S("Note")}),
            Index("IX_Note", 0, 3, {S("Note"), S("Placed")}, "SECONDARY"),
            Index("IX_Pad", SQLDMOIndex_PadIndex | SQLDMOIndex_IgnoreDupKey, 4, {S("Placed")}),
            Index("IX_Stats", SQLDMOIndex_Hypothetical | SQLDMOIndex_NoRecompute, 5, {S("Placed")}),
            Index("PK_Orders", SQLDMOIndex_Clustered | SQLDMOIndex_DRIPrimaryKey | SQLDMOIndex_Unique, 1, {S("ID")}),
            Index("UQ_Note", SQLDMOIndex_DRIUniqueKey | SQLDMOIndex_Unique | SQLDMOIndex_DropExist, 2, {S("Note")}),
        };
        orders.Triggers = {{S("trOrdersIns"), S("...")}, {S("trOrdersUpd"), S("...")}};
        orders.Checks = {{S("CK_Note"), S("([Note] <> '')")}};
        orders.Keys = {{S("PK_Orders"), SQLDMOKey_Primary, true, {S("ID")}, {}, {}, {}},
                       {S("UQ_Note"), SQLDMOKey_Unique, false, {S("Note")}, {}, {}, {}}};
        sales.Tables.push_back(orders);
        // The closing bracket inside Order]Details checks exact-name lookup and bracket quoting in
        // scripts.
        sales.Tables.push_back(
            FakeTable(QStringLiteral("Order]Details"), {FakeColumn(QStringLiteral("Qty"), QStringLiteral("int"), 4)}));
        // Empty has no indexes and no keys, so it checks the empty cases of the index grid and of
        // ListTableKeys.
        sales.Tables.push_back(FakeTable(QStringLiteral("Empty"), {FakeColumn(S("X"), S("int"), 4)}, S("guest")));

        TDMOViewFacts view;
        view.Name = QStringLiteral("vOrders");
        view.Owner = QStringLiteral("reports");
        view.Text = QStringLiteral("create view vOrders as select ID, Note from Orders");
        view.Columns = {FakeColumn(S("ID"), S("int"), 4, false, false),
                        FakeColumn(S("Note"), S("varchar"), 40, true, false)};
        sales.Views.push_back(view);

        // The names serve the mask tests: sp_ prefixes, sp without an underscore, and an x prefix.
        // spNone's text ends with a GO line that SaveProcedureText drops. spTotal has one output
        // parameter.
        sales.Procedures = {
            Procedure("sp_add", "create procedure sp_add as select 1"),
            Procedure("sp_help", "create procedure sp_help as select 2"),
            Procedure("spNone", "create procedure spNone as\r\nselect 3\r\nGO"),
            Procedure("spTotal", "create procedure spTotal @id int, @total money output as select 4",
                      {{S("@id"), S("int"), 4, false}, {S("@total"), S("money"), 8, true}}),
            Procedure("xtest", "create procedure xtest as select 5"),
        };
        // fnTax and FNTAX differ only in case and owner; a lookup ignoring case matches both, and
        // GetFunctionText keeps the later one.
        sales.Functions = {{S("fnTax"), S("dbo"), false, S("dbo's fnTax")},
                           {S("FNTAX"), S("archive"), false, S("archive's fnTax")},
                           {S("fnRate"), S("dbo"), false, S("fnRate")}};

        s.AddDatabase(QStringLiteral("Tiny")).Tables.push_back(FakeTable(S("T"), {FakeColumn(S("v"), S("int"), 4)}));

        // A failed login stops the test here, before any routine is handed a server that is not
        // logged in.
        ASSERT_TRUE(ConnectDMOServer(Server, QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("secret")));
    }

    // Finds a table's stored facts by exact, case-sensitive name, so tests can build the expected
    // script from the same facts the fake serves. It throws logic_error if the fixture has no such
    // table.
    const TDMOTableFacts& StoredTable(const char* database, const char* name)
    {
        for (const auto& t : Fake.Server().FindDatabase(S(database))->Tables)
            if (t.Name == S(name))
                return t;
        throw std::logic_error("no such test table");
    }

    // The fake install the routines talk to; its Server() holds the stored facts and the Calls
    // log.
    TFakeDMOInstall Fake;
    TSQLServerPtr Server;
};

// ---- Logging in --------------------------------------------------------------------------

TEST(ConnectDMOServer, LogsInOrRaisesWithItsOwnTexts)
{
    // An empty login selects integrated security, as the integrated=1 in the recorded Connect call
    // shows. Each refusal text is joined to the fixed prefix by a lone \r.
    const struct {
        const char* login;
        const char* password;
        const char* connectError; // the server's refusal, if any
        const char* call;
        const char* raised; // empty: logs in
    } cases[] = {
        {"sa", "secret", "", "Connect srv sa integrated=0", ""},
        {"", "", "", "Connect srv  integrated=1", ""},
        {"sa", "wrong", "", "Connect srv sa integrated=0",
         "Error connecting to MSSQL via DMO. \r[Microsoft][ODBC SQL Server Driver][SQL Server]Login failed for user "
         "'sa'."},
        {"", "", "[SQL-DMO]The server 'srv' does not exist.", "Connect srv  integrated=1",
         "Error connecting to MSSQL via DMO. \r[SQL-DMO]The server 'srv' does not exist."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        TFakeDMOInstall fake;
        fake.Server().AcceptedLogins.insert(QStringLiteral("sa"), QStringLiteral("secret"));
        fake.Server().ConnectError = S(c.connectError);
        TSQLServerPtr server;
        QString raised;
        try {
            EXPECT_TRUE(ConnectDMOServer(server, QStringLiteral("srv"), S(c.login), S(c.password)));
        } catch (const EvhMSSQLError& e) {
            raised = e.Message();
        }
        EXPECT_EQ(raised, S(c.raised));
        EXPECT_EQ(fake.Server().Calls.value(0), S(c.call));
        // The caller keeps the object, logged in or not.
        ASSERT_TRUE(server);
        // Status is 1 after a successful login and 0 after a raised one; *c.raised is true when
        // the expected error text is non-empty.
        EXPECT_EQ(server->Status(), *c.raised ? 0 : 1);
        // LoginSecure is true exactly when the login is empty.
        EXPECT_EQ(server->LoginSecure(), !*c.login);
    }
}

TEST(ConnectDMOServer, CreationFailureRaisesItsOwnText)
{
    // Replaces how the catalogue object is made, so creation itself throws. The factory is reset
    // right after the call, before any assertion, so later tests build catalogues normally.
    SetCatalogFactory([]() -> std::unique_ptr<TDMOCatalog> {
        throw EDMOError(QStringLiteral("[SQL-DMO]The catalogue driver is not installed."));
    });
    TSQLServerPtr server;
    QString raised;
    try {
        ConnectDMOServer(server, QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("secret"));
    } catch (const EvhMSSQLError& e) {
        raised = e.Message();
    }
    SetCatalogFactory({});
    EXPECT_EQ(raised, QStringLiteral("Error creating Sqldmo.SQLServer Object \r[SQL-DMO]The catalogue driver is not "
                                     "installed."));
    // On a creation failure no object reaches the caller, unlike a refused login, which still
    // hands one back.
    EXPECT_FALSE(server);
}

TEST_F(DmoRoutines, LoginDefaultDatabaseMatchesTheLoginInAnyCase)
{
    const struct {
        const char* login;
        const char* password;
        const char* database;
    } cases[] = {{"SA", "secret", "master"}, {"app", "pw", "Sales"}, {"", "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        TSQLServerPtr server;
        ASSERT_TRUE(ConnectDMOServer(server, QStringLiteral("srv"), S(c.login), S(c.password)));
        EXPECT_EQ(GetLoginDefaultDatabase(server.get()), S(c.database));
    }
}

TEST_F(DmoRoutines, NoServerObjectRaisesInsteadOfCrashing)
{
    QStringList lines;
    // A null server makes each routine raise a DMO error instead of reading through the pointer;
    // the output list stays untouched.
    EXPECT_TRUE(DMOErrorOf([&] { ScriptDMOTable(nullptr, S("Sales"), S("A"), {}, &lines); }).startsWith(u"[SQL-DMO]"));
    EXPECT_TRUE(DMOErrorOf([&] { GetLoginDefaultDatabase(nullptr); }).startsWith(u"[SQL-DMO]"));
    EXPECT_TRUE(lines.isEmpty());
}

// A name that begins with "[" is a name of its own, not a quoted other one: the database
// "[Sales]" and its table "[Orders]" are not Sales and Orders.
TEST_F(DmoRoutines, NamesInBracketsAreNamesOfTheirOwn)
{
    TFakeDMODatabase& odd = Fake.Server().AddDatabase(S("[Sales]"));
    TDMOTableFacts bracketed = FakeTable(S("[Orders]"), {FakeColumn(S("Odd"), S("int"), 4)});
    bracketed.FileGroup = S("ODD");
    bracketed.Rows = 7;
    bracketed.Triggers = {{S("trOdd"), S("...")}};
    odd.Tables.push_back(bracketed);
    odd.Tables.push_back(FakeTable(S("Orders"), {FakeColumn(S("Plain"), S("int"), 4)}));

    QString text;
    QStringList list;
    GetTableGeneralInfo(Server.get(), S("[Sales]"), S("[Orders]"), text, &list);
    EXPECT_EQ(list, (QStringList{S("Owner: dbo"), S("FileGroup: ODD"), S("Rows: 7")}));
    ListTableTriggers(Server.get(), S("[Sales]"), S("[Orders]"), &list);
    EXPECT_EQ(list, QStringList{S("trOdd")});
    TStringGrid grid;
    ShowDMOColumnGrid(Server.get(), S("[Sales]"), S("[Orders]"), false, &grid);
    EXPECT_EQ(grid.Cells(1, 1), S("Odd"));
    QStringList lines;
    TempEnvironment env; // the script also goes to a file in the working directory
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(env.WorkDir()));
    ScriptDMOTable(Server.get(), S("[Sales]"), S("[Orders]"), {}, &lines);
    QDir::setCurrent(oldCwd);
    ASSERT_EQ(lines.size(), 1);
    // Quoting doubles the closing bracket inside the name: [Orders] becomes [[Orders]]].
    EXPECT_TRUE(lines[0].contains(S("CREATE TABLE [[Orders]]] ("))) << lines[0].toStdString();
    // Sales, not "[Sales]", holds the plain Orders of the fixture.
    GetTableGeneralInfo(Server.get(), S("Sales"), S("Orders"), text, &list);
    EXPECT_EQ(list.last(), S("Rows: 1234"));
}

// ---- Table scripts -----------------------------------------------------------------------

TEST_F(DmoRoutines, ScriptDMOTableFindsTheTableByItsExactName)
{
    TempEnvironment env;
    const QString oldCwd = QDir::currentPath();
    const struct {
        const char* database;
        const char* table;
        const char* scripted; // the table whose script is expected; empty for none
    } cases[] = {
        {"Tiny", "T", "T"}, {"Tiny", "t", ""}, {"Sales", "C", "C"}, {"Sales", "Order]Details", "Order]Details"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Each case gets its own directory, named from the database, the lowercased table and
        // whether a script is expected. A dmoscript.txt from one case therefore never shows up in
        // another; for example, Tiny with t gives Tinyt0 and Tiny with T gives Tinyt1.
        const QString dir = env.WorkDir() + u'/' + S(c.database) + S(c.table).toLower() + (*c.scripted ? u'1' : u'0');
        ASSERT_TRUE(QDir().mkpath(dir));
        ASSERT_TRUE(QDir::setCurrent(dir));
        // Clearing the log first means only this case's LoadTable calls are counted.
        Fake.Server().Calls.clear();
        // The pre-filled line checks that the routine appends exactly one line and keeps existing
        // ones; a table that isn't found appends an empty string.
        QStringList lines{QStringLiteral("before")};
        ScriptDMOTable(Server.get(), S(c.database), S(c.table), {}, &lines);
        QDir::setCurrent(oldCwd);

        // The expected script is built by ScriptTable from the same stored facts; both sides pass
        // through WithoutScriptDates before comparing.
        const QString expected = *c.scripted ? ScriptTable(StoredTable(c.database, c.scripted), 167940) : QString();
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], QStringLiteral("before"));
        EXPECT_EQ(WithoutScriptDates(lines[1]), WithoutScriptDates(expected));
        // Only the table scripted had its details read; the script also went to the file.
        const QStringList loads = Fake.Server().Calls.filter(QStringLiteral("LoadTable"));
        if (*c.scripted) {
            EXPECT_TRUE(expected.contains(QStringLiteral("CREATE TABLE"), Qt::CaseInsensitive))
                << expected.toStdString();
            EXPECT_EQ(loads, QStringList{S("LoadTable %1 dbo.%2").arg(S(c.database), S(c.scripted))});
            EXPECT_EQ(ReadFile(dir + QStringLiteral("/dmoscript.txt")), lines[1].toUtf8());
        } else {
            // t differs from T only by case: nothing is scripted, no table details are loaded and
            // no file appears.
            EXPECT_TRUE(loads.isEmpty());
            EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/dmoscript.txt")));
        }
    }
}

TEST_F(DmoRoutines, ScriptDMOObjectPassesTheCallersFlagsAndWritesNoFile)
{
    TempEnvironment env;
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(env.WorkDir()));
    QStringList lines;
    // The caller's type flags and 0x1000 reach ScriptTable unchanged. The lowercase orders finds
    // nothing and appends an empty line, and the working directory stays empty, so no file is
    // written.
    const int type = SQLDMOScript_PrimaryObject | SQLDMOScript_Drops | SQLDMOScript_DRI_AllConstraints;
    ScriptDMOObject(Server.get(), S("Sales"), S("Orders"), {}, &lines, type, 0x1000);
    ScriptDMOObject(Server.get(), S("Sales"), S("orders"), {}, &lines, type, 0x1000);
    QDir::setCurrent(oldCwd);
    EXPECT_EQ(lines, (QStringList{ScriptTable(StoredTable("Sales", "Orders"), type, 0x1000), QString()}));
    EXPECT_TRUE(QDir(env.WorkDir()).isEmpty());
}

TEST_F(DmoRoutines, TableDefReadsTablesAndViewsAndOwnsItsColumns)
{
    TDatabase& sales = Server->Databases().Item(S("Sales"));
    // The definition reads its columns from the table object; GetColumn accepts 0 to count-1 and
    // throws Exception outside, as 3 and -1 show.
    const TDMOTableDef table(sales.Tables().Item(S("Orders")));
    ASSERT_EQ(table.GetColumnCount(), 3);
    const TColumnDef& placed = table.GetColumn(2);
    EXPECT_EQ(placed.Name, S("Placed"));
    EXPECT_EQ(placed.DataType, S("datetime"));
    EXPECT_EQ(placed.Length, 8);
    EXPECT_FALSE(placed.AllowNulls);
    EXPECT_FALSE(placed.InPrimaryKey);
    EXPECT_EQ(placed.Default, S("(getdate())"));
    EXPECT_TRUE(table.GetColumn(0).InPrimaryKey);
    EXPECT_THROW(table.GetColumn(3), Exception);
    EXPECT_THROW(table.GetColumn(-1), Exception);

    // A view goes through the same definition class as a table.
    const TDMOTableDef view(sales.Views().Item(S("vOrders")));
    ASSERT_EQ(view.GetColumnCount(), 2);
    EXPECT_EQ(view.GetColumn(1).Name, S("Note"));
    // These are the True and False texts the column grid shows.
    EXPECT_EQ(BoolToText(true) + BoolToText(false), S("TrueFalse"));
}

// ---- Index types, procedure masks --------------------------------------------------------

TEST(IndexTypeText, NamesTheFlagsInOrder)
{
    // Flag 16 chooses Clustered over Non-Clustered. The other named flags follow in a fixed order,
    // and names holding a space are put in double quotes. DRI appears only in the case with both
    // 2048 and 4096 set, not with either alone. 4, 8 and 64 add nothing.
    const struct {
        int flags;
        const char* text;
    } cases[] = {
        {0, "Non-Clustered"},
        {16 | 2048 | 2, "Clustered,\"Primary Key\",Unique"},
        {2048 | 4096, "Non-Clustered,DRI,\"Primary Key\",\"DRI Unique\""},
        {4096, "Non-Clustered,\"DRI Unique\""},
        {16 | 32768 | 32 | 1 | 16777216 | 256 | 2, "Clustered,DropExist,Hypothetical,IgnoreDupKey,NoRecompute,"
                                                   "PadIndex,Unique"},
        {4 | 8 | 64, "Non-Clustered"}, // flags of no name
    };
    for (const auto& c : cases)
        EXPECT_EQ(IndexTypeText(c.flags), S(c.text)) << c.flags;
}

TEST_F(DmoRoutines, ProceduresFilteredByMasks)
{
    const struct {
        const char* include;
        const char* exclude;
        QStringList listed;
    } cases[] = {
        {"sp_*;x*", "sp_h*", {S("sp_add"), S("xtest")}},
        {"*", "*", {S("sp_add"), S("sp_help"), S("spNone"), S("spTotal"), S("xtest")}},
        {" ", "sp_*", {S("spNone"), S("spTotal"), S("xtest")}},
        {"", "", {S("sp_add"), S("sp_help"), S("spNone"), S("spTotal"), S("xtest")}},
        {" sp* ", "sp*", {}}, // the pieces are not trimmed: " sp* " matches no name
        {"SPT*", "", {S("spTotal")}},
    };
    QListWidget list;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.include);
        // The leftover item shows that each call clears the list before filling it.
        list.addItem(QStringLiteral("left over"));
        LoadDMOProcedures(Server.get(), S("Sales"), &list, S(c.include), S(c.exclude));
        EXPECT_EQ(ItemTexts(list), c.listed);
    }
    // A null list is accepted; the call only has to return.
    LoadDMOProcedures(Server.get(), S("Sales"), nullptr, S("*"), {});
    EXPECT_TRUE(MatchesMaskList(S("Orders"), S("ord*"), {}));
}

// ---- Lists -------------------------------------------------------------------------------

TEST_F(DmoRoutines, DatabasesReplaceTheComboItemsButNotItsText)
{
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({S("old1"), S("old2")});
    combo.setEditText(S("typed"));
    // Items are replaced by the database names while the typed edit text stays.
    LoadDMODatabases(Server.get(), &combo);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), S("Sales"));
    EXPECT_EQ(combo.itemText(1), S("Tiny"));
    EXPECT_EQ(combo.currentText(), S("typed"));

    QListWidget functions;
    functions.addItem(S("left over"));
    LoadDMOFunctions(Server.get(), S("Sales"), &functions);
    // The leftover item is cleared, and both functions named fnTax are listed.
    EXPECT_EQ(ItemTexts(functions), (QStringList{S("fnRate"), S("fnTax"), S("FNTAX")}));
}

TEST_F(DmoRoutines, ColumnsOfTablesAndViewsCarryTheirDescriptions)
{
    const struct {
        const char* name;
        bool isView;
        QStringList texts;
        const char* secondType;
        int secondSize;
        TFieldType secondFieldType;
    } cases[] = {
        {"orders", false, {S("ID"), S("Note"), S("Placed")}, "varchar", 40, ftString},
        {"vOrders", true, {S("ID"), S("Note")}, "varchar", 40, ftString},
        {"Order]Details", false, {S("Qty")}, "", 0, ftUnknown},
        {"NoSuchTable", false, {}, "", 0, ftUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QListWidget list;
        LoadDMOColumns(Server.get(), S("Sales"), S(c.name), c.isView, &list);
        EXPECT_EQ(ItemTexts(list), c.texts);
        for (int i = 0; i < list.count(); ++i) {
            // Every item carries a TSimpleFieldDef whose Name is the column name.
            const TSimpleFieldDef* def = ItemObject<TSimpleFieldDef>(&list, i);
            ASSERT_NE(def, nullptr);
            EXPECT_EQ(def->Name, c.texts[i]);
        }
        if (*c.secondType) {
            const TSimpleFieldDef* def = ItemObject<TSimpleFieldDef>(&list, 1);
            EXPECT_EQ(def->TypeName, S(c.secondType));
            EXPECT_EQ(def->Size, c.secondSize);
            EXPECT_EQ(def->FieldType, c.secondFieldType);
        }
    }
    QListWidget list;
    EXPECT_TRUE(DMOErrorOf([&] {
                    LoadDMOColumns(Server.get(), S("Sales"), S("vNone"), true, &list);
                }).startsWith(u"[SQL-DMO]The name 'vNone' was not found"));
}

TEST_F(DmoRoutines, ProcedureParametersMarkOutputOnes)
{
    QListWidget list;
    // SPTOTAL is found ignoring case. Each item's text is the name, a space and Extra, so an input
    // parameter ends in a trailing space.
    LoadProcedureParameters(Server.get(), S("Sales"), S("SPTOTAL"), &list);
    EXPECT_EQ(ItemTexts(list), (QStringList{S("@id "), S("@total (output)")}));
    const TSimpleFieldDef* total = ItemObject<TSimpleFieldDef>(&list, 1);
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->Name, S("@total"));
    EXPECT_EQ(total->TypeName, S("money"));
    EXPECT_EQ(total->Size, 8);
    EXPECT_EQ(total->Extra, S("(output)"));
    EXPECT_TRUE(ItemObject<TSimpleFieldDef>(&list, 0)->Extra.isEmpty());

    // A procedure with no parameters and an unknown procedure both leave the list empty without
    // raising.
    for (const char* name : {"spNone", "spMissing"}) {
        QListWidget none;
        LoadProcedureParameters(Server.get(), S("Sales"), S(name), &none);
        EXPECT_EQ(none.count(), 0) << name;
    }
}

// ---- Grids -------------------------------------------------------------------------------

TEST_F(DmoRoutines, ColumnGridLayoutAndRows)
{
    // Seven columns: a row number, Field, Type, Size, Null, Key and Default, with True and False
    // texts. View columns show no key and no default.
    const struct {
        const char* name;
        bool isView;
        std::vector<QStringList> rows; // from row 1
    } cases[] = {
        {"ORDERS",
         false,
         {{S("1"), S("ID"), S("int"), S("4"), S("False"), S("True"), S("")},
          {S("2"), S("Note"), S("varchar"), S("40"), S("True"), S("False"), S("('')")},
          {S("3"), S("Placed"), S("datetime"), S("8"), S("False"), S("False"), S("(getdate())")}}},
        {"vOrders",
         true,
         {{S("1"), S("ID"), S("int"), S("4"), S("False"), S("False"), S("")},
          {S("2"), S("Note"), S("varchar"), S("40"), S("True"), S("False"), S("")}}},
        // Not found: two rows, and what row 1 held before stays.
        {"NoSuchTable", false, {{S("old"), S(""), S(""), S(""), S(""), S(""), S("")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStringGrid grid;
        // The grid starts with 3 columns, 5 rows and a marked cell, so the test sees what the
        // routine resets. Columns and row count are always set, but a missing table leaves row 1's
        // old first cell.
        grid.SetColCount(3);
        grid.SetRowCount(5);
        grid.SetCells(0, 1, S("old"));
        ShowDMOColumnGrid(Server.get(), S("Sales"), S(c.name), c.isView, &grid);
        EXPECT_EQ(grid.ColCount(), 7);
        EXPECT_EQ(grid.FixedRows(), 1);
        EXPECT_EQ(Row(grid, 0),
                  (QStringList{S(""), S("Field"), S("Type"), S("Size"), S("Null"), S("Key"), S("Default")}));
        const int widths[] = {20, 128, 72, 48, 48, 48, 92};
        for (int col = 0; col < 7; ++col)
            EXPECT_EQ(grid.ColWidths(col), Scaled(widths[col])) << col;
        // Row count is the column count plus the header; a missing table still leaves two rows.
        ASSERT_EQ(grid.RowCount(), int(c.rows.size()) + 1);
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(Row(grid, int(r) + 1), c.rows[r]) << r + 1;
    }
}

TEST_F(DmoRoutines, IndexGridShowsEveryIndex)
{
    TStringGrid grid;
    grid.SetColCount(5);
    grid.SetRowCount(9);
    // Stale text in column 2 of every row shows which cells the routine overwrites.
    for (int r = 0; r < 9; ++r)
        grid.SetCells(2, r, S("stale"));
    ShowDMOIndexGrid(Server.get(), S("Sales"), S("orders"), &grid);
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(Row(grid, 0), (QStringList{S(""), S("Name"), S("Type"), S("Keys"), S("FileGroup")}));
    const int widths[] = {170, 200, 100, 90};
    for (int col = 1; col <= 4; ++col)
        EXPECT_EQ(grid.ColWidths(col), Scaled(widths[col - 1])) << col;
    // Six indexes plus the header row.
    ASSERT_EQ(grid.RowCount(), 7);
    const std::vector<QStringList> rows = {
        {S("6"), S("IX_Both"), S("Non-Clustered,DRI,\"Primary Key\",\"DRI Unique\""), S("Note"), S("PRIMARY")},
        {S("3"), S("IX_Note"), S("Non-Clustered"), S("Note,Placed"), S("SECONDARY")},
        {S("4"), S("IX_Pad"), S("Non-Clustered,IgnoreDupKey,PadIndex"), S("Placed"), S("PRIMARY")},
        {S("5"), S("IX_Stats"), S("Non-Clustered,Hypothetical,NoRecompute"), S("Placed"), S("PRIMARY")},
        {S("1"), S("PK_Orders"), S("Clustered,\"Primary Key\",Unique"), S("ID"), S("PRIMARY")},
        {S("2"), S("UQ_Note"), S("Non-Clustered,\"DRI Unique\",DropExist,Unique"), S("Note"), S("PRIMARY")},
    };
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(Row(grid, int(r) + 1), rows[r]) << r + 1;

    // A table without indexes keeps one blank row; the old cells are gone.
    ShowDMOIndexGrid(Server.get(), S("Sales"), S("Empty"), &grid);
    // Header plus one blank row; the stale text and the old index rows are gone.
    ASSERT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(Row(grid, 1), (QStringList{S(""), S(""), S(""), S(""), S("")}));
    EXPECT_TRUE(DMOErrorOf([&] {
                    ShowDMOIndexGrid(Server.get(), S("Sales"), S("Nothing"), &grid);
                }).startsWith(u"[SQL-DMO]The name 'Nothing' was not found"));
}

// ---- Texts -------------------------------------------------------------------------------

TEST_F(DmoRoutines, TextsOfProceduresFunctionsAndViews)
{
    QString text = S("kept");
    // An unknown procedure leaves the caller's text as it was, and SP_ADD is then found ignoring
    // case.
    GetProcedureText(Server.get(), S("Sales"), S("spMissing"), text);
    EXPECT_EQ(text, S("kept"));
    GetProcedureText(Server.get(), S("Sales"), S("SP_ADD"), text);
    EXPECT_EQ(text, S("create procedure sp_add as select 1"));
    // Of functions with the same name the last one wins.
    GetFunctionText(Server.get(), S("Sales"), S("fntax"), text);
    EXPECT_EQ(text, S("archive's fnTax"));
    // An unknown function also leaves the previous text in place.
    GetFunctionText(Server.get(), S("Sales"), S("fnNone"), text);
    EXPECT_EQ(text, S("archive's fnTax"));
    GetViewText(Server.get(), S("Sales"), S("VORDERS"), text);
    EXPECT_EQ(text, S("create view vOrders as select ID, Note from Orders"));
}

TEST_F(DmoRoutines, SaveProcedureTextWritesWithoutTheClosingGo)
{
    enum Existing { None, Writable, ReadOnly };
    const struct {
        const char* procedure;
        bool overwrite;
        Existing existing;
        // Without an existing file, spNone is written without its final GO line but keeps the CRLF
        // before it. An existing writable file is replaced even without overwrite. A read-only one
        // is replaced only with overwrite; otherwise EFCreateError is raised.
        const char* written; // null: EFCreateError, the old file unchanged
    } cases[] = {
        {"spNone", false, None, "create procedure spNone as\r\nselect 3\r\n"},
        {"sp_add", false, Writable, "create procedure sp_add as select 1"},
        {"sp_add", true, ReadOnly, "create procedure sp_add as select 1"},
        {"sp_add", false, ReadOnly, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.procedure << " overwrite=" << c.overwrite << " existing=" << c.existing);
        TempEnvironment env;
        QString path = env.WorkDir() + QStringLiteral("/proc.sql");
        if (c.existing != None) {
            path = env.WriteFile(QStringLiteral("proc.sql"), "old text");
            if (c.existing == ReadOnly)
                QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        if (c.written) {
            SaveProcedureText(Server.get(), S("Sales"), S(c.procedure), c.overwrite, path);
            EXPECT_EQ(ReadFile(path), QByteArray(c.written));
        } else {
            EXPECT_THROW(SaveProcedureText(Server.get(), S("Sales"), S(c.procedure), c.overwrite, path), EFCreateError);
            EXPECT_EQ(ReadFile(path), QByteArray("old text"));
        }
    }
}

TEST_F(DmoRoutines, FailedSaveKeepsTheOldFile)
{
    TempEnvironment env;
    const QString path = env.WriteFile(QStringLiteral("proc.sql"), "old text");
    {
        // Within this scope FileSizeLimit(8) is set, and spTotal's text is far longer than 8
        // bytes, so the save raises EFCreateError.
        FileSizeLimit limit(8);
        EXPECT_THROW(SaveProcedureText(Server.get(), S("Sales"), S("spTotal"), true, path), EFCreateError);
    }
    EXPECT_EQ(ReadFile(path), QByteArray("old text"));
    // Only proc.sql remains, so the failed save leaves no other file beside it.
    EXPECT_EQ(QDir(env.WorkDir()).entryList(QDir::Files), QStringList{S("proc.sql")});
}

// ---- Table information -------------------------------------------------------------------

TEST_F(DmoRoutines, TableInformationLines)
{
    QString text;
    QStringList list{S("left over")};
    // The list is replaced rather than appended to, and text joins the same lines, each one ended
    // by CRLF.
    GetTableGeneralInfo(Server.get(), S("Sales"), S("Orders"), text, &list);
    EXPECT_EQ(list, (QStringList{S("Owner: dbo"), S("FileGroup: PRIMARY"), S("Rows: 1234")}));
    EXPECT_EQ(text, S("Owner: dbo\r\nFileGroup: PRIMARY\r\nRows: 1234\r\n"));

    // Each routine replaces the leftover item with the names it finds; the lowercase orders is
    // found ignoring case, and Empty has no keys.
    const struct {
        void (*routine)(TSQLServer*, const QString&, const QString&, QStringList*);
        const char* table;
        QStringList names;
    } cases[] = {
        {ListTableIndexes,
         "orders",
         {S("IX_Both"), S("IX_Note"), S("IX_Pad"), S("IX_Stats"), S("PK_Orders"), S("UQ_Note")}},
        {ListTableTriggers, "Orders", {S("trOrdersIns"), S("trOrdersUpd")}},
        {ListTableChecks, "Orders", {S("CK_Note")}},
        {ListTableKeys, "Orders", {S("PK_Orders"), S("UQ_Note")}},
        {ListTableKeys, "Empty", {}},
    };
    for (const auto& c : cases) {
        list = QStringList{S("left over")};
        c.routine(Server.get(), S("Sales"), S(c.table), &list);
        EXPECT_EQ(list, c.names) << c.names.join(u',').toStdString();
    }

    // A view's general information is its owner only.
    GetViewGeneralInfo(Server.get(), S("Sales"), S("vorders"), &list);
    EXPECT_EQ(list, QStringList{S("Owner: reports")});

    // A name a direct fetch does not find raises; the list is left emptied.
    EXPECT_TRUE(DMOErrorOf([&] {
                    ListTableTriggers(Server.get(), S("Sales"), S("Nothing"), &list);
                }).startsWith(u"[SQL-DMO]The name 'Nothing' was not found in the Tables"));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(DMOErrorOf([&] {
                    GetViewGeneralInfo(Server.get(), S("NoDB"), S("v"), &list);
                }).startsWith(u"[SQL-DMO]The name 'NoDB' was not found in the Databases"));
}

} // namespace
