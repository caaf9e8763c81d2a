// The object browser of the main window against real servers and the management-object
// catalogue: what a table pick fills per connection kind, procedure parameters and sources,
// function texts by server version, the pop-up menus and the clipboard commands.
#include "workbench/MainWindow.h"

#include "core/catalog/CatalogLists.h"
#include "core/catalog/ListItemObjects.h"
#include "core/catalog/ServerVersion.h"
#include "core/catalog/SqlServerCatalog.h"
#include "core/catalog/TableAndFieldDefs.h"
#include "core/connect/ConnectDialog.h"
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/DmoTdsScenario.h"
#include "tests/support/HostileNames.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"
#include "workbench/HintForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPainter>
#include <QSplitter>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Initialized at namespace scope, so UseWorkbenchTestApplication runs during static
// initialization, before any test in this file starts; the flag itself is never read.
const bool registered = UseWorkbenchTestApplication();

QString S(const char* text)
{
    // Decodes the bytes as UTF-8, so literals such as the procedure name spGrüße reach Qt with
    // their non-ASCII characters intact.
    return QString::fromUtf8(text);
}

QStringList Texts(const QListWidget* list)
{
    // Item texts in row order, so comparing with a QStringList also checks the order; an empty
    // list widget gives an empty list.
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

QString Row(const TStringGrid* grid, int row)
{
    // Walks every column of the grid, including empty ones, so blank cells show as adjacent bars:
    // the Access row "1|A|Text|50||106|" has an empty fifth and last cell.
    QStringList cells;
    for (int col = 0; col < grid->ColCount(); ++col)
        cells.append(grid->Cells(col, row));
    return cells.join(u'|');
}

// Each root of the tree with its children: "General: Owner: dbo; Rows: 3".
QStringList Tree(const QTreeWidget* tree)
{
    QStringList roots;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* root = tree->topLevelItem(i);
        QStringList children;
        for (int c = 0; c < root->childCount(); ++c)
            children.append(root->child(c)->text(0));
        // A root without children still gives its label with a trailing blank, as in "Triggers: ",
        // which the SQL Server table test relies on.
        roots.append(root->text(0) + QStringLiteral(": ") + children.join(QStringLiteral("; ")));
    }
    return roots;
}

class Browser : public WorkbenchWindowTest {
protected:
    void Pick(QListWidget* list, const QString& text)
    {
        // Exact matching, so "name" does not also find "names"; the assert demands exactly one
        // hit.
        const auto found = list->findItems(text, Qt::MatchExactly);
        // An ASSERT in a void helper returns only from the helper, so a caller keeps running after
        // a failed pick and its later expectations report against the old selection.
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        list->setCurrentItem(found.first());
    }
    void PickTable(const QString& name)
    {
        // Selecting alone is not enough: each table test then runs the list's click handler
        // directly, which loads the columns, grids and hint for the current item.
        Pick(FForm->TablesListBox, name);
        FForm->TablesListBoxClick();
    }

    // Gives each test its own work directory, used below for the SQLite file, the copied Access
    // fixture and the TDS request log.
    TempEnvironment FEnv;
};

// ---- MariaDB ------------------------------------------------------------------------------

class MySQLBrowser : public Browser {
protected:
    void SetUp() override
    {
        Browser::SetUp();
        // Without the server the test is skipped; the body does not run, and TearDown checks the
        // connection before dropping anything.
        if (!ConnectMySQLTestServer(OveltDM1->MySQLDatabase1))
            GTEST_SKIP() << "the MariaDB test server is not reachable";
        FForm->UseConnection(skMySQL);
        // Dropped first so that tables left by an aborted run do not make the create statements
        // fail.
        Exec("drop table if exists `brw items`, brw_notes");
        // The blank in "brw items" makes every statement that names it depend on quoting; the two
        // inserted rows are what "Rows=2" counts below.
        Exec("create table `brw items` (id int primary key, name varchar(40), qty int)");
        Exec("insert into `brw items` values (1, 'a', 2), (2, 'b', 3)");
        Exec("create table brw_notes (note text)");
        // Fills the tables box from the server, so both new tables are there to be picked.
        LoadMySQLTables(FForm->TablesListBox);
    }
    void TearDown() override
    {
        // A skipped SetUp leaves no connection; the view is dropped here because the first test
        // creates it and may stop before its own cleanup.
        if (OveltDM1->MySQLDatabase1->Connected()) {
            Exec("drop view if exists brw_failing");
            Exec("drop table if exists `brw items`, brw_notes");
        }
        Browser::TearDown();
    }
    void Exec(const char* sql)
    {
        TZMySqlQuery* q = OveltDM1->MySQLAdminQuery;
        // The admin query is shared, so it is closed before its text is replaced and run again.
        q->Close();
        q->SQL() = QStringList{S(sql)};
        q->ExecSQL();
    }
};

TEST_F(MySQLBrowser, TablePickFillsFieldsGridsAndTheRowCountHint)
{
    FForm->Options.ShowTableHints = true;
    FForm->Options.ShowTableHintCount = true;
    // Picked twice: the second pick replaces the first one's columns instead of adding to them.
    PickTable(S("brw items"));
    // Picked twice on purpose, so a leftover of the first pick would show as doubled columns.
    PickTable(S("brw items"));
    EXPECT_EQ(Texts(FForm->FieldsListBox), (QStringList{S("id"), S("name"), S("qty")}));
    EXPECT_NE(ItemObject<TSimpleFieldDef>(FForm->FieldsListBox, 1), nullptr);
    EXPECT_FALSE(FForm->StringGrid1->isHidden());
    EXPECT_FALSE(FForm->StringGrid2->isHidden());
    // Row 0 is the header row of the column grid, and column 1 holds the field name, so row 2 is
    // the second column, "name".
    EXPECT_EQ(FForm->StringGrid1->Cells(1, 0), S("Field"));
    EXPECT_EQ(FForm->StringGrid1->Cells(1, 2), S("name"));
    // The index grid names the primary key in its fourth column of the first data row.
    EXPECT_EQ(FForm->StringGrid2->Cells(3, 1), S("PRIMARY"));
    // The name holds a blank: the count statement must quote it.
    EXPECT_EQ(FForm->TableHintInfo(), S("Rows=2"));
    // On a MySQL connection the information tree stays hidden; only SQL Server 7 and later fill
    // it.
    EXPECT_TRUE(FForm->TableInfoTree->isHidden());
    // The quick view shows the count and a copy of the column grid.
    ASSERT_NE(FForm->HintForm(), nullptr);
    EXPECT_TRUE(FForm->HintForm()->isVisible());
    EXPECT_EQ(FForm->HintForm()->Title(), S("brw items"));
    // The quick view's first grid holds the count as a label and value pair; the second grid
    // repeats the column grid row for row.
    EXPECT_EQ(Row(FForm->HintForm()->Grid, 0), S("Rows|2"));
    EXPECT_EQ(FForm->HintForm()->Grid2->RowCount(), FForm->StringGrid1->RowCount());
    EXPECT_EQ(Row(FForm->HintForm()->Grid2, 2), Row(FForm->StringGrid1, 2));

    // A MySQL column's hint is its type text alone.
    Pick(FForm->FieldsListBox, S("name"));
    FForm->FieldsListBoxClick();
    // Expected as the type text only, "varchar(40)", with no separate size, unlike the SQL Server
    // hint "varchar 50".
    EXPECT_EQ(FForm->FieldsListBox->toolTip(), S("varchar(40)"));

    // A view whose rows fail to come while its columns list: the count's failure stays in the hint.
    Exec("create or replace view brw_failing as select 1 as a from dual where (select 1 union select 2) = 1");
    // The view is created after the list was loaded, so it is added to the box by hand.
    FForm->TablesListBox->addItem(S("brw_failing"));
    PickTable(S("brw_failing"));
    EXPECT_EQ(Texts(FForm->FieldsListBox), QStringList{S("a")});
    EXPECT_EQ(FForm->TableHintInfo(), S("Rows=??"));

    // A loader's failure passes on, and the hourglass does not stay behind.
    FForm->TablesListBox->addItem(S("brw_missing"));
    Pick(FForm->TablesListBox, S("brw_missing"));
    EXPECT_ANY_THROW(FForm->TablesListBoxClick());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Without the row count box the hint has no facts.
    FForm->Options.ShowTableHintCount = false;
    PickTable(S("brw_notes"));
    EXPECT_EQ(Texts(FForm->FieldsListBox), QStringList{S("note")});
    EXPECT_TRUE(FForm->TableHintInfo().isEmpty());
}

TEST_F(MySQLBrowser, ClipboardCommands)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    PickTable(S("brw items"));
    const struct {
        QStringList selected;
        const char* asList;
        const char* asComma;
    } cases[] = {
        {{S("id"), S("qty")}, "id\r\nqty\r\n", "id,qty"},
        {{}, "", ""},
    };
    for (const auto& c : cases) {
        FForm->FieldsListBox->clearSelection();
        for (const QString& name : c.selected)
            FForm->FieldsListBox->findItems(name, Qt::MatchExactly).first()->setSelected(true);
        // Seeded first so an empty result can be told apart from a command that left the clipboard
        // untouched.
        clipboard->setText(S("before"));
        FForm->ToClipboard1->trigger();
        EXPECT_EQ(clipboard->text(), S(c.asList));
        clipboard->setText(S("before"));
        FForm->AsCommaList->trigger();
        EXPECT_EQ(clipboard->text(), S(c.asComma));
    }

    FForm->TablesListBox->clear();
    FForm->TablesListBox->addItems({S("Order Details"), S("Customers")});
    FForm->TablesListBox->setCurrentRow(0);
    // Copies every entry of the tables box, not only the current one, in list order.
    FForm->AsList1->trigger();
    EXPECT_EQ(clipboard->text(), S("Order Details\r\nCustomers\r\n"));
    FForm->AsCommaList1->trigger();
    // In the comma list only the name with a blank is put in double quotes; "Customers" stays
    // bare.
    EXPECT_EQ(clipboard->text(), S("\"Order Details\",Customers"));
    FForm->SelectedTableOnly1->trigger();
    EXPECT_EQ(clipboard->text(), S("Order Details"));
    // Without a selected table the clipboard is left alone.
    FForm->TablesListBox->setCurrentRow(-1);
    clipboard->setText(S("kept"));
    FForm->SelectedTableOnly1->trigger();
    EXPECT_EQ(clipboard->text(), S("kept"));
}

// ---- SQLite through ODBC and Access through MDB Tools ---------------------------------------

TEST_F(Browser, SQLiteTablePickShowsTheTableStructureAndRowCount)
{
    const QString db = QDir(FEnv.WorkDir()).filePath(QStringLiteral("browser.db"));
    // SQLite is reached through the ODBC provider with a database file in the test's work
    // directory.
    OveltDM1->MainADOConnection->SetConnectionString(
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"").arg(db));
    OveltDM1->MainADOConnection->Open();
    // skStandard selects the generic path, whose column grid has the six-column header checked
    // below.
    FForm->UseConnection(skStandard);
    OveltDM1->MainADOConnection->Execute(S("create table people (id integer primary key, name varchar(20))"));
    OveltDM1->MainADOConnection->Execute(S("insert into people values (1, 'Ann')"));
    LoadADOTables(FForm->TablesListBox);
    FForm->Options.ShowTableHints = true;
    FForm->Options.ShowTableHintCount = true;

    PickTable(S("people"));
    EXPECT_EQ(Texts(FForm->FieldsListBox), (QStringList{S("id"), S("name")}));
    // The standard header differs from the MySQL one: here column 1 is "Field Name" rather than
    // "Field".
    EXPECT_EQ(Row(FForm->StringGrid1, 0), S("#|Field Name|Field Type|Size|Key|Required"));
    EXPECT_EQ(FForm->StringGrid1->Cells(1, 2), S("name"));
    EXPECT_FALSE(FForm->StringGrid1->isHidden());
    // One row was inserted, so the count hint reads "Rows=1".
    EXPECT_EQ(FForm->TableHintInfo(), S("Rows=1"));
}

TEST_F(Browser, AccessTablePickFillsColumnAndIndexGrids)
{
    const QString file = QDir(FEnv.WorkDir()).filePath(QStringLiteral("test.mdb"));
    // QFile::copy fails when the source is missing, so the existence check below is what decides
    // the skip.
    QFile::copy(QStringLiteral("/work/shared/fixtures/access/testV2000.mdb"), file);
    if (!QFile::exists(file))
        GTEST_SKIP() << "the Access fixture testV2000.mdb is missing";
    OveltDM1->MainADOConnection->SetConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(file));
    OveltDM1->MainADOConnection->Open();
    FForm->UseConnection(skAccess);
    LoadADOTables(FForm->TablesListBox);
    FForm->Options.ShowTableHints = true;
    FForm->Options.ShowTableHintCount = true;

    PickTable(S("Table1"));
    EXPECT_EQ(Texts(FForm->FieldsListBox).join(u','), S("A,B,C,D,E,F,G,H,I"));
    // Row 1 of the column grid is column A, the first of the nine columns A to I.
    EXPECT_EQ(Row(FForm->StringGrid1, 1), S("1|A|Text|50||106|"));
    // Row 2 of the index grid lists the unique primary key index on column A.
    EXPECT_EQ(Row(FForm->StringGrid2, 2), S("|Table1|Unique|PrimaryKey||A||"));
    EXPECT_FALSE(FForm->StringGrid2->isHidden());
    // The fixture's row count is not pinned here; it must be present and not -1.
    EXPECT_TRUE(FForm->TableHintInfo().startsWith(u"Rows="));
    EXPECT_NE(FForm->TableHintInfo(), S("Rows=-1"));

    // The fixture is read-only and holds none of the hostile names (each trying to drop Table1):
    // picked anyway, they find nothing and count nothing, and Table1 stays as it was.
    for (const THostileName& n : HostileNames(S("Table1"), 64)) {
        SCOPED_TRACE(n.Label);
        // None of these names exists in the fixture, so each is added to the box by hand before it
        // is picked.
        FForm->TablesListBox->addItem(n.Name);
        PickTable(n.Name);
        // No columns come back for a name that matches no table.
        EXPECT_EQ(FForm->FieldsListBox->count(), 0);
        EXPECT_NE(FForm->TableHintInfo(), S("Rows=2")); // not Table1's count
    }
    PickTable(S("Table1"));
    EXPECT_EQ(Texts(FForm->FieldsListBox).join(u','), S("A,B,C,D,E,F,G,H,I"));
    // No error dialog appeared for any hostile pick nor for the final pick of Table1.
    EXPECT_TRUE(FDialogs->Messages.empty());
}

// ---- SQL Server before 7.0 through FreeTDS ----------------------------------------------------

const char* const TdsScenario = R"json({
  "databases": ["master", "shop"],
  "statements": [
    {"sql": "select syscolumns.name from syscolumns,sysobjects where sysobjects.name = 'orders' and sysobjects.id = syscolumns.id",
     "response": [{"columns": [{"name": "name", "type": "NVARCHAR(128)"}], "rows": [["id"], ["city"]]}]},
    {"regex": "select syscolumns\\.name,systypes\\.name,.* and sysobjects\\.name = ?'orders'",
     "response": [{"columns": [{"name": "name", "type": "NVARCHAR(128)"}, {"name": "name", "type": "NVARCHAR(128)"},
       {"name": "length", "type": "SMALLINT"}, {"name": "status", "type": "TINYINT"},
       {"name": "colid", "type": "SMALLINT"}, {"name": "cdefault", "type": "INT"}],
       "rows": [["id", "int", 4, 0, 1, 0], ["city", "varchar", 40, 8, 1, null]]}]}
  ]
})json";

TEST_F(Browser, MSSQLTablePickShowsTheTreeUnfilled)
{
    // FREETDSCONF is FreeTDS's variable for its configuration file; it points the driver at the
    // repository's settings for the test server.
    qputenv("FREETDSCONF", (SourceDir() + QStringLiteral("/tests/tds/freetds.conf")).toUtf8());
    TdsServer tds;
    // Start gives an empty string on success and the reason otherwise, which turns into a skip.
    const QString reason = tds.Start(QJsonDocument::fromJson(TdsScenario).object());
    if (!reason.isEmpty())
        GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();
    OveltDM1->MainADOConnection->SetConnectionString(
        tds.ConnectionString(QStringLiteral("sa"), QStringLiteral("secret"), QStringLiteral("shop")));
    OveltDM1->MainADOConnection->Open();
    FForm->UseConnection(skMSSQL);
    FForm->TablesListBox->addItem(S("orders"));
    FForm->Options.ShowTableHints = true;
    FForm->Options.ShowTableHintCount = true;

    // The pick runs the two statements of TdsScenario: the plain name list, then the detail query
    // matched by regex.
    PickTable(S("orders"));
    EXPECT_EQ(Texts(FForm->FieldsListBox), (QStringList{S("id"), S("city")}));
    // From the scenario row ["city","varchar",40,8,1,null]: number 2, then name, type, length,
    // status and colid, and an empty last cell for the null default.
    EXPECT_EQ(Row(FForm->StringGrid1, 2), S("2|city|varchar|40|8|1|"));
    EXPECT_FALSE(FForm->TableInfoTree->isHidden());
    // Before 7.0 the tree is shown but stays empty, and the hint stays empty although both hint
    // options are on.
    EXPECT_EQ(FForm->TableInfoTree->topLevelItemCount(), 0);
    EXPECT_TRUE(FForm->TableHintInfo().isEmpty());
}

// ---- Hostile names ------------------------------------------------------------------------

// A name is only ever a name. On each server a table whose name tries to drop the victim table
// once out of its quotes is picked in the object browser, which must show that table's own
// column and row count while the victim survives; a database of such a name is switched to in
// the databases box. MariaDB's general log gives back what the server received, read with a
// lexer of MariaDB's grammar: one statement each, the name one quoted part of it.
class HostileBrowser : public Browser, public ::testing::WithParamInterface<const char*> {
protected:
    static constexpr const char* Victim = "hb_victim";

    void SetUp() override
    {
        Browser::SetUp();
        // The parameter chooses the route: native MariaDB, MariaDB over ODBC, or SQLite over ODBC.
        const QString kind = QLatin1String(GetParam());
        FSqlite = kind == QLatin1String("SQLite3 ODBC");
        if (!FSqlite) {
            // Both MariaDB kinds need a separate admin connection and the general log; SQLite has
            // neither and is set up through the product's own connection.
            if (!ConnectMySQLTestServer(&FAdmin))
                GTEST_SKIP() << "the MariaDB test server is not reachable";
            // The log is read per session later, so statements from this admin connection are kept
            // apart from the product's.
            ASSERT_TRUE(FLog.Start(&FAdmin));
        }
        if (kind == QLatin1String("MariaDB")) {
            ASSERT_TRUE(ConnectMySQLTestServer(OveltDM1->MySQLDatabase1));
            FKind = skMySQL;
        } else {
            // The ODBC routes share one provider string; only the driver's target differs, a
            // database file for SQLite or the test server's port for MariaDB.
            const QString target =
                FSqlite ? QStringLiteral("Driver=SQLite3;Database=%1")
                              .arg(QDir(FEnv.WorkDir()).filePath(QStringLiteral("hostile.db")))
                        : QStringLiteral("Driver={MariaDB Unicode};Server=127.0.0.1;Port=%1;Database=tavlo_test;"
                                         "User=tavlo;Password=tavlo-test")
                              .arg(MySqlTestPort());
            OveltDM1->MainADOConnection->SetConnectionString(
                QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"%1\"").arg(target));
            OveltDM1->MainADOConnection->Open();
            FKind = skStandard;
        }
        // The victim's name is passed in, so each hostile name is built around dropping that
        // table.
        FNames = HostileNames(QLatin1String(Victim), 64);
        Exec(QStringLiteral("drop table if exists %1").arg(QLatin1String(Victim)));
        Exec(QStringLiteral("create table %1 (v int)").arg(QLatin1String(Victim)));
        // Table i gets the single column c<i> and the one value i, so a pick that read the wrong
        // table shows the wrong column name.
        for (int i = 0; i < FNames.size(); ++i) {
            Exec(QStringLiteral("drop table if exists %1").arg(Quoted(FNames[i].Name)));
            Exec(QStringLiteral("create table %1 (c%2 int)").arg(Quoted(FNames[i].Name)).arg(i));
            Exec(QStringLiteral("insert into %1 values (%2)").arg(Quoted(FNames[i].Name)).arg(i));
        }
        // SQLite has no database name, so the refresh gets an empty string there.
        CurrentDatabase = FSqlite ? QString() : QStringLiteral("tavlo_test");
        FForm->UseConnection(FKind);
        FForm->RefreshObjectLists(CurrentDatabase);
        FForm->Options.ShowTableHints = true;
        FForm->Options.ShowTableHintCount = true;
    }
    void TearDown() override
    {
        // Cleanup runs only where SetUp got a connection; the hostile tables go before the victim.
        if (FSqlite || FAdmin.Connected()) {
            for (const THostileName& n : FNames)
                Exec(QStringLiteral("drop table if exists %1").arg(Quoted(n.Name)));
            Exec(QStringLiteral("drop table if exists %1").arg(QLatin1String(Victim)));
        }
        Browser::TearDown();
    }

    // The test's own quoting, for setting up: back-ticks for MariaDB, double quotes for SQLite.
    QString Quoted(const QString& name) const
    {
        // Doubles any quote character inside the name: a`b becomes `a``b` for MariaDB, and a"b
        // becomes "a""b" for SQLite.
        const QChar q = FSqlite ? QLatin1Char('"') : QLatin1Char('`');
        return q + QString(name).replace(q, QString(2, q)) + q;
    }
    void Exec(const QString& sql)
    {
        // SQLite has just the product's connection; MariaDB statements go through the admin
        // connection, so none of them shows up in the product session's log.
        if (FSqlite) {
            OveltDM1->MainADOConnection->Execute(sql);
            return;
        }
        TZMySqlQuery q;
        q.SetDatabase(&FAdmin);
        q.SQL() = QStringList{sql};
        q.ExecSQL();
    }
    bool VictimSurvives()
    {
        // The insert succeeds only while the victim table exists; any exception, whatever its
        // cause, counts as the victim being gone.
        try {
            Exec(QStringLiteral("insert into %1 values (1)").arg(QLatin1String(Victim)));
        } catch (const Exception&) {
            return false;
        }
        return true;
    }
    // The server's session of the product's connection.
    unsigned long SessionId() const
    {
        // The native connection reports its id directly; over ODBC the id is asked of the server
        // with connection_id().
        if (FKind == skMySQL)
            return OveltDM1->MySQLDatabase1->ConnectionId();
        TADOQuery q;
        q.SetConnection(OveltDM1->MainADOConnection);
        q.SQL() << QStringLiteral("select connection_id()");
        q.Open();
        return static_cast<unsigned long>(q.Fields(0)->AsInteger());
    }
    // Every statement the session sent since the mark is one statement, and the names appear in
    // them as quoted parts.
    void ExpectReceivedIntact(const QStringList& names)
    {
        QStringList quoted;
        // Only statements from the product's session since the last Mark are read, each through a
        // lexer of MariaDB's grammar.
        for (const QString& statement : FLog.Received(SessionId())) {
            const TSqlReading reading = ReadMySqlText(statement);
            EXPECT_TRUE(reading.IsOneStatement()) << statement.toStdString();
            quoted << reading.Identifiers;
        }
        for (const QString& name : names)
            EXPECT_TRUE(quoted.contains(name)) << name.toStdString();
    }

    TZMySqlDatabase FAdmin;
    TMariaDbGeneralLog FLog;
    QList<THostileName> FNames;
    TServerKind FKind = skStandard;
    bool FSqlite = false;
};

TEST_P(HostileBrowser, PickingATableReadsThatTableOnly)
{
    // Marked before the picks, so the later check sees only what the picks sent.
    if (!FSqlite)
        FLog.Mark();
    QStringList names;
    for (int i = 0; i < FNames.size(); ++i) {
        const QString& name = FNames[i].Name;
        SCOPED_TRACE(FNames[i].Label);
        names << name;
        PickTable(name);
        // For the fourth name, i = 3, the expected column is "c3" and the count "Rows=1".
        const QString column = QStringLiteral("c%1").arg(i);
        EXPECT_EQ(Texts(FForm->FieldsListBox), QStringList{column});
        EXPECT_EQ(FForm->StringGrid1->Cells(1, 1), column);
        EXPECT_EQ(FForm->TableHintInfo(), S("Rows=1"));
        EXPECT_TRUE(VictimSurvives());
    }
    // gtest evaluates the streamed message only when the expectation fails, so front() is reached
    // only when the list is non-empty.
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Messages.front().Text.toStdString();
    if (!FSqlite)
        ExpectReceivedIntact(names);
}

TEST_P(HostileBrowser, SwitchingToADatabaseOfSuchANameUsesIt)
{
    if (FSqlite)
        GTEST_SKIP() << "SQLite has no databases to switch to";
    QStringList names;
    for (const THostileName& n : FNames)
        names << n.Name;
    for (const QString& name : names) {
        // The databases are created through the admin connection with the test's own quoting,
        // before the mark.
        Exec(QStringLiteral("drop database if exists %1").arg(Quoted(name)));
        Exec(QStringLiteral("create database %1").arg(Quoted(name)));
    }
    FLog.Mark();
    for (const QString& name : names) {
        // Edit text plus the change handler, the path the databases box takes when a name is typed
        // in.
        FForm->dbcombobox->setEditText(name);
        FForm->DBComboBoxChange();
        EXPECT_EQ(CurrentDatabase, name);
        TZMySqlQuery q;
        const QString sql = QStringLiteral("select database()");
        // The native check asks the product's connection with select database(); the ODBC route
        // uses the connection's own current database.
        if (FKind == skMySQL) {
            q.SetDatabase(OveltDM1->MySQLDatabase1);
            q.SQL() = QStringList{sql};
            q.Open();
            EXPECT_EQ(q.Fields(0)->AsString(), name);
        } else {
            EXPECT_EQ(OveltDM1->MainADOConnection->CurrentDatabase(), name);
        }
    }
    // Besides the switch itself, each "use" sent by the product must hold the name as one quoted
    // identifier.
    ExpectReceivedIntact(names);
    for (const QString& name : names)
        Exec(QStringLiteral("drop database %1").arg(Quoted(name)));
    // The victim table lives in tavlo_test and must still take an insert after all the switches.
    EXPECT_TRUE(VictimSurvives());
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostileBrowser, ::testing::Values("MariaDB", "MariaDB ODBC", "SQLite3 ODBC"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // gtest test names allow only letters, digits and underscores, so
                             // "MariaDB ODBC" becomes "MariaDBODBC".
                             std::erase(name, ' ');
                             return name;
                         });

// SQL Server before 7.0 has no management objects: a pick puts the name into string literals and
// the databases box into "use". The TDS server's request log gives back what arrived, read with a
// lexer of SQL Server's grammar; its own "use" reads the bracketed name.
TEST_F(Browser, MSSQLHostileNamesArriveAsOneLiteralOrName)
{
    // Twice as many hostile names as the other tests use, each listed both as a table and as a
    // database.
    const QList<THostileName> names = HostileNames(QStringLiteral("hb_victim"), 128);
    // The master and shop databases come first, then one database per hostile name, so "use" of
    // each can succeed.
    QJsonArray tables, databases{S("master"), S("shop")}, databaseRows;
    for (const THostileName& n : names) {
        tables.append(QJsonArray{S("shop"), S("dbo"), n.Name, S("TABLE"), QJsonValue()});
        databases.append(n.Name);
        databaseRows.append(QJsonArray{n.Name, 1, QJsonValue()});
    }
    const QJsonObject nameColumn{{S("name"), S("name")}, {S("type"), S("NVARCHAR(128)")}};
    auto column = [](const char* name, const char* type) {
        return QJsonObject{{S("name"), S(name)}, {S("type"), S(type)}};
    };
    // Any one literal: a name that broke out of it would leave text behind and match nothing.
    const QString literal = S("N?'(?:[^']|'')*'");
    const QJsonObject scenario{
        {S("databases"), databases},
        {S("procedures"),
         QJsonArray{
             QJsonObject{{S("name"), S("sp_tables")}, {S("response"), QJsonArray{QJsonObject{{S("rows"), tables}}}}},
             QJsonObject{
                 {S("name"), S("sp_databases")},
                 {S("response"), QJsonArray{QJsonObject{{S("columns"), QJsonArray{column("DATABASE_NAME", "SYSNAME"),
                                                                                  column("DATABASE_SIZE", "INT"),
                                                                                  column("REMARKS", "VARCHAR(254)")}},
                                                        {S("rows"), databaseRows}}}}}}},
        {S("statements"),
         QJsonArray{
             QJsonObject{
                 {S("regex"), S("(?s)select syscolumns\\.name from syscolumns,sysobjects where sysobjects\\.name = ") +
                                  literal + S(" and sysobjects\\.id = syscolumns\\.id")},
                 {S("response"), QJsonArray{QJsonObject{{S("columns"), QJsonArray{nameColumn}},
                                                        {S("rows"), QJsonArray{QJsonArray{S("id")}}}}}}},
             QJsonObject{
                 {S("regex"), S("(?s)select syscolumns\\.name,systypes\\.name,.* and sysobjects\\.name = ") + literal},
                 {S("response"), QJsonArray{QJsonObject{
                                     {S("columns"), QJsonArray{nameColumn, nameColumn, column("length", "SMALLINT")}},
                                     {S("rows"), QJsonArray{QJsonArray{S("id"), S("int"), 4}}}}}}}}}};
    // The server writes one JSON object per request to this file, read back after the picks.
    const QString logFile = QDir(FEnv.WorkDir()).filePath(S("requests.jsonl"));
    TdsServer tds;
    const QString reason = tds.Start(scenario, {S("--log-file"), logFile});
    if (!reason.isEmpty())
        GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();
    OveltDM1->MainADOConnection->SetConnectionString(tds.ConnectionString(S("sa"), S("secret"), S("shop")));
    OveltDM1->MainADOConnection->Open();
    CurrentDatabase = S("shop");
    FForm->UseConnection(skMSSQL);
    FForm->RefreshObjectLists(CurrentDatabase);
    // Every hostile table must reach the box; none is filtered or lost by the listing.
    ASSERT_EQ(FForm->TablesListBox->count(), names.size());

    for (const THostileName& n : names) {
        SCOPED_TRACE(n.Label);
        PickTable(n.Name);
        EXPECT_EQ(Texts(FForm->FieldsListBox), QStringList{S("id")});
        EXPECT_EQ(FForm->StringGrid1->Cells(1, 1), S("id"));
        // The same name is then switched to as a database, so both the literal route and the "use"
        // route are exercised per name.
        FForm->dbcombobox->setEditText(n.Name);
        FForm->DBComboBoxChange();
        EXPECT_EQ(CurrentDatabase, n.Name);
        EXPECT_EQ(OveltDM1->MainADOConnection->CurrentDatabase(), n.Name);
    }
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Messages.front().Text.toStdString();

    QStringList literals, used;
    // The file ends with a newline, so the last piece is empty; it parses to an empty object with
    // no kind and is skipped by the continue below.
    for (const QByteArray& line : ReadFileBytes(logFile).split('\n')) {
        const QJsonObject request = QJsonDocument::fromJson(line).object();
        const QString kind = request.value(S("kind")).toString();
        // A "use" request carries the database name as the server read it, which must equal the
        // hostile name exactly.
        if (kind == S("use"))
            used << request.value(S("database")).toString();
        if (kind != S("batch") && kind != S("statement"))
            continue;
        const QString sql = request.value(S("sql")).toString();
        // Each batch or statement is lexed with SQL Server's grammar; the name must be one whole
        // string literal in a single statement.
        const TSqlReading reading = ReadTSqlText(sql);
        EXPECT_TRUE(reading.IsOneStatement()) << sql.toStdString();
        literals << reading.Strings;
    }
    for (const THostileName& n : names) {
        EXPECT_TRUE(literals.contains(n.Name)) << n.Label;
        EXPECT_TRUE(used.contains(n.Name)) << n.Label;
    }
}

// ---- SQL Server 7 and later through the management objects -----------------------------------

// The Sales database of the TDS test server as the management objects read it over ODBC: a
// table with its clustered primary key, a check and its rows, a view of another owner, a
// procedure with an output parameter and a function, under the given server version.
QJsonObject SalesBrowserScenario(const QString& versionText = S("15.0.2000.5"), int version = 15 << 16)
{
    using namespace dmotds;
    const QJsonValue null{QJsonValue::Null};
    // Fifteen values per column row; the type name fills two places, and only an identity column
    // gets its two 1 values instead of nulls.
    auto column = [&](const char* name, const char* type, int length, int nullable, int identity) {
        return QJsonArray{S(name),
                          S(type),
                          S(type),
                          length,
                          0,
                          0,
                          nullable,
                          identity,
                          identity ? QJsonValue(1) : null,
                          identity ? QJsonValue(1) : null,
                          0,
                          null,
                          0,
                          null,
                          0};
    };
    TRules r;
    r.Server(versionText, version, {S("master"), S("Sales")});
    // The connect dialog asks for the version in the data layer's own words.
    r.Exact(S("master.dbo.xp_msver productversion"),
            ResultSet({S("Index:INT"), S("Name:SYSNAME"), S("Internal_Value:INT"), S("Character_Value:NVARCHAR(128)")},
                      {QJsonArray{2, S("ProductVersion"), version, versionText}}));
    r.Objects(S("'U', 'S'"), {QJsonArray{S("Orders"), S("dbo"), 0}});
    // The view has owner "reports" rather than dbo, which the view pick shows as the tree's only
    // line.
    r.Objects(S("'V'"), {QJsonArray{S("vOrders"), S("reports"), 0}});
    r.Objects(S("'P'"), {QJsonArray{S("spTotal"), S("dbo"), 0}});
    r.Objects(S("'FN', 'IF', 'TF'"), {QJsonArray{S("fnTax"), S("dbo"), 0}});
    const QString orders = Ref(S("dbo"), S("Orders"));
    r.About(ColumnsQuery, orders,
            ResultSet(ColumnColumns, {column("ID", "int", 4, 0, 1), column("Note", "varchar", 50, 1, 0)}));
    r.About(IndexesQuery, orders,
            ResultSet(IndexColumns, {QJsonArray{1, S("PK_Orders"), 2048, 1, 0, 0, S("PRIMARY"), 0, 1234}}));
    r.About(IndexKeysQuery, orders, ResultSet(IndexKeyColumns, {QJsonArray{1, S("ID"), 0}}));
    // This dependent gives the "Checks: CK_Note" root of the tree.
    r.About(DependentsQuery, orders,
            ResultSet(DependentColumns, {QJsonArray{7, S("CK_Note"), S("C "), S("([Note] <> '')")}}));
    const QString view = Ref(S("reports"), S("vOrders"));
    r.About(ColumnsQuery, view, ResultSet(ColumnColumns, {column("ID", "int", 4, 0, 0)}));
    r.About(TextQuery, view, ResultSet(TextColumns, {QJsonArray{S("create view vOrders as select ID from Orders")}}));
    // The server keeps a module's text in pieces; the break falls inside a line.
    const QString procedure = Ref(S("dbo"), S("spTotal"));
    // Split as "mo" and "ney": the source commands must join the pieces to "money", and the
    // expected text also drops the final "GO" line.
    r.About(TextQuery, procedure,
            ResultSet(TextColumns, {QJsonArray{S("create procedure spTotal @id int, @total mo")},
                                    QJsonArray{S("ney output as\r\nselect 4\r\nGO")}}));
    // Only @total carries the output flag, which becomes "(output)" in the parameter list and its
    // hint.
    r.About(ParametersQuery, procedure,
            ResultSet(ParameterColumns,
                      {QJsonArray{S("@id"), S("int"), 4, 0, 10, 0}, QJsonArray{S("@total"), S("money"), 8, 1, 19, 4}}));
    r.About(TextQuery, Ref(S("dbo"), S("fnTax")),
            ResultSet(TextColumns, {QJsonArray{S("create function fnTax() returns int as begin return 1 end")}}));
    r.EmptyDetails();
    return QJsonObject{{S("users"), QJsonObject{{S("sa"), S("secret")}}},
                       {S("databases"), QJsonArray{S("master"), S("Sales")}},
                       {S("statements"), r.Rules()}};
}

class TdsBrowser : public Browser {
protected:
    void SetUp() override
    {
        Browser::SetUp();
        // SetUp skips the whole fixture when the TDS server cannot start.
        const QString reason = FTds.Start(SalesBrowserScenario());
        if (!reason.isEmpty())
            GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();
        // ConnectManagement asserts inside a helper; ASSERT_NO_FATAL_FAILURE stops SetUp too when
        // it fails.
        ASSERT_NO_FATAL_FAILURE(ConnectManagement());
        CurrentDatabase = S("Sales");
        FForm->UseConnection(skMSSQL7);
        // The lists as the connect step leaves them for this server: the tables as the main
        // connection lists them, the procedures and functions loaded from the management objects.
        AddItemObject(FForm->TablesListBox, S("Orders"),
                      std::make_unique<TSimpleTableDef>(TSimpleTableDef{S("Orders"), false}));
        AddItemObject(FForm->TablesListBox, S("vOrders"),
                      std::make_unique<TSimpleTableDef>(TSimpleTableDef{S("vOrders"), true}));
        // The procedure masks come from the form's options, so the listing is filtered as the
        // product would filter it.
        LoadDMOProcedures(FServer.get(), CurrentDatabase, FForm->StoredProcsListBox, FForm->Options.ProcIncludeMasks,
                          FForm->Options.ProcExcludeMasks);
        LoadDMOFunctions(FServer.get(), CurrentDatabase, FForm->UDFListBox);
    }
    void TearDown() override
    {
        // SQLConnectForm is global; only the function-text test creates one, and deleting a null
        // pointer does nothing.
        delete SQLConnectForm;
        SQLConnectForm = nullptr;
        Browser::TearDown();
    }
    // A new management login, which reads the server's version as it is now.
    void ConnectManagement()
    {
        // Each call makes a new login, so after the scenario changes it reads the server's version
        // anew.
        FServer = ManageWindowOverTds(FForm, FTds);
        ASSERT_EQ(FServer->Status(), 1);
    }
    TdsServer FTds;
    dmo::TSQLServerPtr FServer;
};

TEST_F(TdsBrowser, TableThenViewPick)
{
    // Only hints are on, not the row count, which the hidden quick-view grid below depends on.
    FForm->Options.ShowTableHints = true;
    PickTable(S("Orders"));
    EXPECT_EQ(Texts(FForm->FieldsListBox), (QStringList{S("ID"), S("Note")}));
    EXPECT_EQ(FForm->StringGrid1->Cells(1, 0), S("Field"));
    EXPECT_EQ(FForm->StringGrid1->Cells(1, 2), S("Note"));
    EXPECT_EQ(FForm->StringGrid2->Cells(1, 1), S("PK_Orders"));
    EXPECT_FALSE(FForm->StringGrid2->isHidden());
    EXPECT_FALSE(FForm->TableInfoTree->isHidden());
    // A table without triggers still has its root.
    EXPECT_EQ(Tree(FForm->TableInfoTree),
              (QStringList{S("General: Owner: dbo; FileGroup: PRIMARY; Rows: 1234"), S("Indexes: PK_Orders"),
                           S("Triggers: "), S("Checks: CK_Note"), S("Keys: PK_Orders")}));
    // Only the General root is expanded after a table pick; after a view pick it is not.
    EXPECT_TRUE(FForm->TableInfoTree->topLevelItem(0)->isExpanded());
    // Each fact is quoted as "Name= value", with the blank after the equals sign kept, and joined
    // by commas.
    EXPECT_EQ(FForm->TableHintInfo(), S("\"Owner= dbo\",\"FileGroup= PRIMARY\",\"Rows= 1234\""));
    // Without "Show Row Count" the quick view leaves its lines out, but has them.
    ASSERT_NE(FForm->HintForm(), nullptr);
    EXPECT_TRUE(FForm->HintForm()->Grid->isHidden());
    // The grid holds four rows, among them "Owner| dbo" first and "Rows| 1234" third, though it is
    // hidden.
    EXPECT_EQ(FForm->HintForm()->Grid->RowCount(), 4);
    EXPECT_EQ(Row(FForm->HintForm()->Grid, 0), S("Owner| dbo"));
    EXPECT_EQ(Row(FForm->HintForm()->Grid, 2), S("Rows| 1234"));

    // A SQL Server column's hint is its type and size.
    Pick(FForm->FieldsListBox, S("Note"));
    FForm->FieldsListBoxClick();
    EXPECT_EQ(FForm->FieldsListBox->toolTip(), S("varchar 50"));

    // The view blanks the table's indexes and shows its owner only.
    const int indexRows = FForm->StringGrid2->RowCount();
    PickTable(S("vOrders"));
    EXPECT_EQ(Texts(FForm->FieldsListBox), QStringList{S("ID")});
    EXPECT_EQ(FForm->StringGrid2->RowCount(), indexRows);
    for (int row = 0; row < FForm->StringGrid2->RowCount(); ++row)
        EXPECT_EQ(Row(FForm->StringGrid2, row).remove(u'|'), QString()) << row;
    EXPECT_EQ(Tree(FForm->TableInfoTree), QStringList{S("General: Owner: reports")});
    EXPECT_FALSE(FForm->TableInfoTree->topLevelItem(0)->isExpanded());
    // A view gives no facts, so the hint text is empty and the quick view keeps only one grid row.
    EXPECT_TRUE(FForm->TableHintInfo().isEmpty());
    // A view gives a quick view without information lines.
    EXPECT_EQ(FForm->HintForm()->Grid->RowCount(), 1);
    EXPECT_EQ(FForm->HintForm()->Title(), S("vOrders"));
}

TEST_F(TdsBrowser, PopupsFollowTheSelection)
{
    const struct {
        const char* table;
        bool viewSource;
    } cases[] = {{"vOrders", true}, {"Orders", false}};
    for (const auto& c : cases) {
        Pick(FForm->TablesListBox, S(c.table));
        // The pop-up handler is run directly, with the selection already set, as when the menu
        // opens.
        FForm->TablesPopUpPopup();
        EXPECT_EQ(FForm->ShowViewSource1->isVisible(), c.viewSource) << c.table;
    }
    // An entry without a description leaves the item as it was.
    FForm->TablesListBox->addItem(S("plain"));
    Pick(FForm->TablesListBox, S("plain"));
    FForm->TablesPopUpPopup();
    EXPECT_FALSE(FForm->ShowViewSource1->isVisible());

    EXPECT_EQ(Texts(FForm->StoredProcsListBox), QStringList{S("spTotal")});
    Pick(FForm->StoredProcsListBox, S("spTotal"));
    FForm->ProcsPopUpPopup();
    // The Alter entry's caption carries the selected procedure's name.
    EXPECT_EQ(FForm->Alter1->text(), S("Alter spTotal"));
}

TEST_F(TdsBrowser, ProcedureParametersAndSources)
{
    // The procedures tab is made visible and current before the click, so the fields list shows
    // parameters.
    FForm->PageControl2->setTabVisible(FForm->PageControl2->indexOf(FForm->ProcsTab), true);
    FForm->PageControl2->setCurrentWidget(FForm->ProcsTab);
    Pick(FForm->StoredProcsListBox, S("spTotal"));
    FForm->StoredProcsListBoxClick();
    // An input parameter keeps a trailing blank where "(output)" would stand: "@id " versus
    // "@total (output)".
    EXPECT_EQ(Texts(FForm->FieldsListBox), (QStringList{S("@id "), S("@total (output)")}));
    const struct {
        const char* item;
        const char* hint;
    } hints[] = {{"@total (output)", "money 8 (output)"}, {"@id ", "int 4 "}};
    for (const auto& h : hints) {
        Pick(FForm->FieldsListBox, S(h.item));
        FForm->FieldsListBoxClick();
        EXPECT_EQ(FForm->FieldsListBox->toolTip(), S(h.hint));
    }

    TSyntaxMemo* memo = FForm->ActiveMemo();
    ASSERT_NE(memo, nullptr);
    // Both commands join the split text and drop the trailing "GO"; Alter also swaps "create" for
    // "alter".
    const std::pair<QAction*, const char*> commands[] = {
        {FForm->ShowSource1, "create procedure spTotal @id int, @total money output as\r\nselect 4\r\n"},
        {FForm->Alter1, "alter procedure spTotal @id int, @total money output as\r\nselect 4\r\n"},
    };
    for (const auto& [command, text] : commands) {
        memo->SetText(S("old text"));
        command->trigger();
        EXPECT_EQ(memo->Text(), S(text));
        // After each load the caret is back at the start of the memo.
        EXPECT_EQ(memo->SelStart(), 0);
    }

    Pick(FForm->TablesListBox, S("vOrders"));
    FForm->ShowViewSource1->trigger();
    // The view's text replaces what the procedure commands left in the memo.
    EXPECT_EQ(memo->Text(), S("create view vOrders as select ID from Orders"));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(u'\n').toStdString();
}

// The server turns into one of each version; the connect dialog reads its version over the main
// connection as at a connect, and the management objects at their login. The function stays
// listed from before: only the version keeps a 7.0 server from being asked for its text.
TEST_F(TdsBrowser, FunctionTextOnlyFromSQLServer2000)
{
    // Created here because the function handler is checked against the version stored on this
    // form; TearDown deletes it.
    SQLConnectForm = new TSQLConnectForm;
    TSyntaxMemo* memo = FForm->ActiveMemo();
    ASSERT_NE(memo, nullptr);
    ASSERT_EQ(Texts(FForm->UDFListBox), QStringList{S("fnTax")});
    const struct {
        const char* versionText;
        std::int32_t version;
        const char* text;
    } cases[] = {
        {"7.00.623", 0x70000, "kept"},
        {"8.00.2039", 0x80000, "create function fnTax() returns int as begin return 1 end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.versionText);
        // The server takes the new version; the main connection is reopened so it reads that
        // version as at a fresh connect.
        ASSERT_TRUE(FTds.Update(SalesBrowserScenario(S(c.versionText), c.version)));
        OveltDM1->MainADOConnection->Close();
        OveltDM1->MainADOConnection->SetConnectionString(FTds.ConnectionString(S("sa"), S("secret"), S("Sales")));
        OveltDM1->MainADOConnection->Open();
        // The version comes from the main connection and must equal the scenario's number before
        // the management login.
        SQLConnectForm->ServerVersion = GetSQLServerVersionNumber();
        ASSERT_EQ(SQLConnectForm->ServerVersion, c.version);
        ASSERT_NO_FATAL_FAILURE(ConnectManagement());
        memo->SetText(S("kept"));
        Pick(FForm->UDFListBox, S("fnTax"));
        FForm->UDFListBoxClick();
        EXPECT_EQ(memo->Text(), S(c.text));
    }
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(u'\n').toStdString();
}

TEST_F(Browser, ClearActiveMemoIsOneUndoStep)
{
    TSyntaxMemo* memo = FForm->ActiveMemo();
    ASSERT_NE(memo, nullptr);
    memo->SetText(S("select 1\nselect 2"));
    // One Undo below must bring back the whole text, so clearing has to be one undoable step, not
    // a series of deletions.
    FForm->ClearActiveMemo();
    EXPECT_EQ(memo->Text(), QString());
    memo->Undo();
    EXPECT_EQ(memo->Text(), S("select 1\nselect 2"));
}

TEST_F(Browser, OutputParametersDrawnBoldInTheOutputColour)
{
    // Pure green, chosen to stand apart from the default black ink and white background.
    FForm->Options.OutputParamColor = QColorToColor(QColor(0, 200, 0));
    FForm->FieldsListBox->addItem(S("@id "));
    FForm->FieldsListBox->addItem(S("@total (output)"));
    // Green-dominant ink: the output colour, also where the text is smoothed into the background.
    auto greenInk = [&](int row) {
        // Each row is drawn alone into a 240 by 24 white image through the list's own draw
        // handler.
        QImage image(240, 24, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(FForm->FieldsListBox);
        option.rect = image.rect();
        option.font = FForm->FieldsListBox->font();
        option.palette.setColor(QPalette::Base, Qt::white);
        FForm->FieldsListBoxDrawItem(&painter, option, FForm->FieldsListBox->model()->index(row, 0));
        painter.end();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Green must beat red and blue by more than 60: (0,200,0) and a smoothed edge such
                // as (128,228,128) pass, while black and grey ink do not.
                if (c.green() - c.red() > 60 && c.green() - c.blue() > 60)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(greenInk(1));
    EXPECT_FALSE(greenInk(0));

    QColor picked(10, 20, 30);
    // The dialog stub answers in order: first a picked colour, then a cancel.
    FDialogs->ColorAnswers.push_back(picked);
    FForm->OutputParamColorPanelClick();
    EXPECT_EQ(FForm->Options.OutputParamColor, QColorToColor(picked));
    FDialogs->ColorAnswers.push_back(std::nullopt);
    FForm->OutputParamColorPanelClick();
    // A cancelled dialog, the nullopt answer, leaves the colour as it was picked before.
    EXPECT_EQ(FForm->Options.OutputParamColor, QColorToColor(picked));
}

} // namespace

namespace {

// "Alter Procedure" on a procedure the TDS test server keeps, read through the management
// objects over ODBC: a comment naming the header comes first, the real header after it.
TEST_F(Browser, AlterProcedureFromTheTdsServerTurnsTheRealHeader)
{
    qputenv("FREETDSCONF", (SourceDir() + QStringLiteral("/tests/tds/freetds.conf")).toUtf8());
    auto column = [](const char* name, const char* type) {
        return QJsonObject{{S("name"), S(name)}, {S("type"), S(type)}};
    };
    auto rows = [](QJsonArray columns, QJsonArray data) {
        return QJsonArray{QJsonObject{{S("columns"), columns}, {S("rows"), data}}};
    };
    // The leading comments mention "create procedure" and "create proc"; only the real header
    // after them may be changed.
    const QString text1 = S("-- create procedure was the old way\r\n/* create proc neither */\r\n");
    const QString text2 = S("CREATE PROCEDURE dbo.spGrüße @id int as\r\nselect 'Smith'\r\ngo\r\n");
    const QJsonObject scenario{
        {S("users"), QJsonObject{{S("sa"), S("secret")}}},
        {S("databases"), QJsonArray{S("master"), S("Shop")}},
        {S("statements"),
         QJsonArray{
             QJsonObject{
                 {S("sql"), S("exec master.dbo.xp_msver ProductVersion")},
                 {S("response"), rows({column("Index", "INT"), column("Name", "SYSNAME"),
                                       column("Internal_Value", "INT"), column("Character_Value", "NVARCHAR(128)")},
                                      {QJsonArray{2, S("ProductVersion"), 15 << 16, S("15.0.2000.5")}})}},
             QJsonObject{
                 {S("sql"), S("select name from master.dbo.sysdatabases order by name")},
                 {S("response"), rows({column("name", "SYSNAME")}, {QJsonArray{S("master")}, QJsonArray{S("Shop")}})}},
             QJsonObject{
                 {S("regex"), S(".*from sysobjects o where o\\.xtype in \\('P'\\).*")},
                 {S("response"), rows({column("name", "SYSNAME"), column("owner", "SYSNAME"), column("system", "INT")},
                                      {QJsonArray{S("spGrüße"), S("dbo"), 0}})}},
             QJsonObject{
                 {S("regex"), S("(?=.*m\\.number < 2).*")},
                 {S("response"), rows({column("text", "NVARCHAR(4000)")}, {QJsonArray{text1}, QJsonArray{text2}})}},
             QJsonObject{{S("regex"), S("(?=.*c\\.number < 2).*")},
                         {S("response"),
                          rows({column("name", "SYSNAME"), column("type", "SYSNAME"), column("length", "SMALLINT"),
                                column("output", "INT"), column("xprec", "TINYINT"), column("xscale", "TINYINT")},
                               {QJsonArray{S("@id"), S("int"), 4, 0, 10, 0}})}},
         }}};
    TdsServer tds;
    const QString reason = tds.Start(scenario);
    if (!reason.isEmpty())
        GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();
    const dmo::TSQLServerPtr server = ManageWindowOverTds(FForm, tds);
    ASSERT_EQ(server->Status(), 1);
    CurrentDatabase = S("Shop");
    // The procedure is added by hand and picked; CurrentDatabase names the database the management
    // objects read from.
    FForm->StoredProcsListBox->addItem(S("spGrüße"));
    Pick(FForm->StoredProcsListBox, S("spGrüße"));
    TSyntaxMemo* memo = FForm->ActiveMemo();
    ASSERT_NE(memo, nullptr);
    memo->SetText(S("old text"));

    FForm->Alter1->trigger();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(u'\n').toStdString();
    // text1 stays word for word, the upper-case header becomes "alter procedure", and the trailing
    // "go" line is dropped.
    EXPECT_EQ(memo->Text(), text1 + S("alter procedure dbo.spGrüße @id int as\r\nselect 'Smith'\r\n"));
    EXPECT_EQ(memo->SelStart(), 0);
    // The management connection is closed before the TDS server goes out of scope.
    server->DisConnect();
}

} // namespace
