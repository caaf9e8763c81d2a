// The MySQL administration page and its structure editor on the real window against the test
// MariaDB: the tree and its commands, the editor's states and cell rules, and what the server
// holds after each commit, read back with its own client.
#include "workbench/MainWindow.h"

#include "core/catalog/MySqlStructureEditing.h"
#include "core/session/DataModule.h"
#include "core/session/SessionState.h"
#include "platform/Registry.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/SyntaxMemo.h"
#include "platform/ui/TreeView.h"
#include "tests/core/catalog/ScriptTestTables.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using scripttest::Quoted;

// Drives the window's MySQL admin page the way a user would, then checks the server through a
// separate client. The namespace-scope initializer runs the application setup once for the whole
// test binary, not once per test. The fixture recreates two databases for each test, binds the
// window to MySQL, puts only Db in the admin list and shows the admin tab. TearDown drops both
// databases whenever SetUp reached the server. The helpers walk the tree by node text, type into
// grid cells through real key events and read state back. Tests queue dialog answers in FDialogs
// before each command, because many commands ask before acting.
const bool registered = UseWorkbenchTestApplication();

// Builds QStrings from UTF-8 literals, because the test names hold characters such as ö and ä that
// lie outside ASCII.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// This program's databases: awkward names, made for each test.
const QString Db = S("tavlo admin `win` ö");
// Holds a single quote and a back-tick, so a statement that quoted the name wrongly would split it
// or end a string literal early.
const QString NewDb = S("tavlo admin new 'db` ä");

// Covers the column kinds whose text an unchanged commit must reproduce: defaults with doubled
// quotes, an unsigned decimal, and enum and set lists holding a quote, a space and an escaped
// backslash. It also has a timestamp with an expression default and an on-update clause, an
// empty-string default, a latin1 column with a comment, a non-ASCII name and an unsigned bigint.
// The keys give a two-column unique key with a spaced name, and a key named like its own column.
const QString OrderTable = S("create table `order` (id int not null auto_increment, `na me` varchar(20) not null "
                             "default 'it''s', price decimal(10,2) unsigned default 1.50, "
                             "kind enum('a','it''s','x y','b\\\\s') default 'x y', s set('p','q') default 'p,q', "
                             "made datetime default '2020-01-02 03:04:05', "
                             "ts timestamp not null default current_timestamp on update current_timestamp, "
                             "e varchar(5) not null default '', note text, "
                             "`größe` varchar(10) character set latin1 comment 'c''x', big bigint(20) unsigned, "
                             "primary key (id), unique key `u k` (`na me`, kind), key `price` (price))");

// The fixture shared by every test below. FServerReached is set only after the reachability check
// passes, so TearDown drops databases only on a server that answered. GTEST_SKIP returns from
// SetUp and leaves the flag false.
class MySQLAdminPage : public WorkbenchWindowTest {
protected:
    // Order matters here. The databases exist before the window lists them, and the admin list
    // must hold exactly Db before the tab is shown. That way every tree path in the tests starts
    // at Db.
    void SetUp() override
    {
        WorkbenchWindowTest::SetUp();
        if (!ConnectMySQLTestServer(OveltDM1->MySQLDatabase1))
            GTEST_SKIP() << "the MariaDB test server is not reachable";
        FServerReached = true;
        // Sends one batch through the server's own client. Both names are dropped first, so
        // leftovers of an aborted run cannot make the create fail. 18000000000000000000 is beyond
        // the signed bigint range, so it fits only the unsigned column. The C++ literal b\\\\s
        // reaches SQL as 'b\\s', which is the value b\s, the same as the enum member. In victim,
        // the key named v covers column w, which lets the pop-up test tell a key node from a
        // column node.
        MariaDbClientRows(
            QStringLiteral("drop database if exists %1; drop database if exists %2; create database %1 character set "
                           "utf8mb4; use %1; %3; insert into `order` (`na me`, price, kind, note, `größe`, big) values "
                           "('ä', 2.25, 'b\\\\s', 'n', 'ü', 18000000000000000000); "
                           "create table `user` (u int primary key, v varchar(10)); insert into `user` values (1,'x'),"
                           "(2,'y'); create table victim (v int, w int, key v (w)); insert into victim values (7, 8)")
                .arg(Quoted(Db), Quoted(NewDb), OrderTable));
        // As the developer switch --mysql connects: the binding of the kind fills the databases.
        CurrentDatabase = OveltDM1->MySQLDatabase1->Database();
        FForm->UseConnection(skMySQL);
        FForm->RefreshObjectLists(CurrentDatabase);
        // Only this program's database is loaded, chosen on the settings page as a user does.
        const auto found = FForm->lbAvailableDatabases->findItems(Db, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        FForm->lbAvailableDatabases->setCurrentItem(found.first());
        // The add button moves the current item into the admin list. A count of one confirms that
        // the tree built from this list holds only Db.
        FForm->spAddAdminDB->click();
        ASSERT_EQ(FForm->lbAdminDatabases->count(), 1);
        FForm->PageControl1->setCurrentWidget(FForm->MySQLAdminTab);
    }
    void TearDown() override
    {
        // Through the server's own client: a test may have disconnected the window.
        if (FServerReached)
            MariaDbClientRows(QStringLiteral("drop database if exists %1; drop database if exists %2")
                                  .arg(Quoted(Db), Quoted(NewDb)));
        WorkbenchWindowTest::TearDown();
    }

    // Starts at the first top-level item, which must read Databases, and at each step takes the
    // child whose text matches. When two children match, the last one wins. An unmatched text or a
    // missing root gives nullptr. An empty list returns the root itself, which the pop-up test
    // uses for the server level. For example, {Db, "Tables"} returns the Tables node under Db.
    QTreeWidgetItem* Node(const QStringList& texts) const
    {
        QTreeWidgetItem* node = FForm->DBTreeView->topLevelItem(0);
        if (!node || node->text(0) != S("Databases"))
            return nullptr;
        for (const QString& text : texts) {
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; node && i < node->childCount(); ++i)
                if (node->child(i)->text(0) == text)
                    next = node->child(i);
            node = next;
        }
        return node;
    }
    // Lists child texts in tree order. A null node gives an empty list, so comparing it with an
    // expected list fails instead of crashing.
    static QStringList Children(const QTreeWidgetItem* node)
    {
        QStringList texts;
        for (int i = 0; node && i < node->childCount(); ++i)
            texts << node->child(i)->text(0);
        return texts;
    }
    // Lists a database's tables on demand. The double-click is emitted only while the Tables node
    // has no children, so later calls do not list again. A database that really has no tables is
    // double-clicked on every call. A missing path returns nullptr.
    QTreeWidgetItem* Tables()
    {
        QTreeWidgetItem* tables = Node({Db, S("Tables")});
        if (tables && tables->childCount() == 0)
            emit FForm->DBTreeView->itemDoubleClicked(tables, 0);
        return tables;
    }
    // Returns false when the window refuses the move. The editor does this while edits are unsaved
    // and the user answers No, and the tests use that to check that a question blocks the
    // selection.
    bool Select(QTreeWidgetItem* node)
    {
        FForm->DBTreeView->setCurrentItem(node);
        return FForm->DBTreeView->currentItem() == node;
    }
    // A table node, selected, its columns and keys listed.
    QTreeWidgetItem* SelectTable(const QString& table)
    {
        // A table node exists only after its database's tables have been listed, so this comes
        // first.
        Tables();
        QTreeWidgetItem* node = Node({Db, S("Tables"), table});
        return node && Select(node) ? node : nullptr;
    }
    // The table is selected before the column so that its Columns and Indexes children are filled.
    // The list argument picks the branch, so key nodes come through the same path with "Indexes".
    QTreeWidgetItem* SelectColumn(const QString& table, const QString& column, const char* list = "Columns")
    {
        if (!SelectTable(table))
            return nullptr;
        QTreeWidgetItem* node = Node({Db, S("Tables"), table, S(list), column});
        return node && Select(node) ? node : nullptr;
    }
    TStringGrid* Grid() const { return FForm->sgAdminStruct; }
    // Reads column 1 of every row, next to the captions in column 0. For a column, row 0 is its
    // position, for example "4" for kind, the fourth column of order. Row 1 is the name, row 2 the
    // type, row 3 the size or values, row 4 the null flag and row 6 the default.
    QStringList DetailValues() const
    {
        QStringList values;
        for (int r = 0; r < Grid()->RowCount(); ++r)
            values << Grid()->Cells(1, r);
        return values;
    }
    // Types into a cell as a user does: a key on the grid opens its editor, Return leaves it.
    bool TypeInto(int col, int row, const QString& text)
    {
        // TypeInto takes the column first, like Cells, but setCurrentCell takes the row first. A
        // cell the grid will not make current, such as the position row or an int's size, returns
        // false before any key is sent.
        Grid()->setCurrentCell(row, col);
        if (Grid()->currentRow() != row || Grid()->currentColumn() != col)
            return false;
        // A printable key starts editing through the grid's edit triggers. The read-only state
        // sets none, so no editor appears and the failure message reports the trigger value.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(Grid(), &key);
        // The editor is found as the cell's index widget, and only a QLineEdit is accepted.
        auto* editor = qobject_cast<QLineEdit*>(Grid()->indexWidget(Grid()->model()->index(row, col)));
        if (!editor) {
            ADD_FAILURE() << "no editor at " << col << "," << row << " triggers " << int(Grid()->editTriggers());
            return false;
        }
        // The new text replaces whatever the opening key put in, so the x pressed to open the
        // editor never reaches the cell.
        editor->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        // The editor hands its text over on the next turn of the event loop.
        return WaitFor([&] { return !Grid()->indexWidget(Grid()->model()->index(row, col)); });
    }
    // Picks an item of a combo box laid over the current cell.
    static void Pick(QComboBox* combo, const QString& text)
    {
        // An ASSERT inside a void helper ends only the helper, but the failure is still recorded
        // for the test.
        const int i = combo->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        combo->setCurrentIndex(i);
        // The signal is emitted by hand because setCurrentIndex emits only the index-changed
        // signals, not the one a user's choice sends.
        emit combo->activated(i);
    }
    // Keeps the show-create output after its first tab, dropping the table-name field so that only
    // the create statement is compared. With no tab, indexOf gives -1, mid(0) follows, and the
    // whole text is kept.
    QString CreateText(const QString& table) const
    {
        const QString text = scripttest::ShowCreate(Db, table);
        return text.mid(text.indexOf(QLatin1Char('\t')) + 1);
    }
    // Prefixes each query with use Db so that unqualified table names resolve in this test's
    // database. Each row comes back as one string with its fields joined by tabs.
    QStringList Rows(const QString& sql) const
    {
        return MariaDbClientRows(QStringLiteral("use %1; %2").arg(Quoted(Db), sql));
    }
    QString Status() const { return FForm->AdminStatusPanel->text(); }
    bool FServerReached = false;
};

// Checks the tree's shape level by level, then what the grid and the key panel show for a table, a
// key and a column while the editor is read-only.
TEST_F(MySQLAdminPage, TreeOfDatabasesTablesColumnsAndKeys)
{
    EXPECT_TRUE(FForm->PageControl1->isTabVisible(FForm->PageControl1->indexOf(FForm->MySQLAdminTab)));
    EXPECT_EQ(Children(FForm->DBTreeView->topLevelItem(0)), QStringList{Db});
    EXPECT_EQ(Children(Node({Db})), QStringList{S("Tables")});
    // Listing twice lists each table once.
    QTreeWidgetItem* tables = Node({Db, S("Tables")});
    emit FForm->DBTreeView->itemDoubleClicked(tables, 0);
    emit FForm->DBTreeView->itemDoubleClicked(tables, 0);
    EXPECT_EQ(Children(tables), (QStringList{"order", "user", "victim"}));

    ASSERT_TRUE(SelectTable(S("order")));
    // The path doubles the back-ticks inside the database name, which is how MySQL quotes an
    // identifier.
    EXPECT_EQ(FForm->AdminTablePath(), S("`tavlo admin ``win`` ö`.`order`"));
    EXPECT_EQ(Children(Node({Db, S("Tables"), S("order")})), (QStringList{"Columns", "Indexes"}));
    EXPECT_EQ(Children(Node({Db, S("Tables"), S("order"), S("Columns")})),
              (QStringList{"id", "na me", "price", "kind", "s", "made", "ts", "e", "note", S("größe"), "big"}));
    EXPECT_EQ(Children(Node({Db, S("Tables"), S("order"), S("Indexes")})), (QStringList{"PRIMARY", "u k", "price"}));
    // For a table, the grid has eight columns and one row per table column plus the header. The 11
    // columns of order give 12 rows.
    EXPECT_EQ(Grid()->ColCount(), 8);
    EXPECT_EQ(Grid()->Cells(3, 0), S("Size/Vals"));
    EXPECT_EQ(Grid()->RowCount(), 12);
    EXPECT_EQ(Grid()->Cells(1, 2), S("na me"));
    // Nothing is editable while a whole table is selected. As the checks below show, only a column
    // node enables the button and a key node does not.
    EXPECT_FALSE(FForm->btnEditStructure->isEnabled());

    // A key takes the grid's place; the primary key's box is not for changing.
    ASSERT_TRUE(SelectColumn(S("order"), S("u k"), "Indexes"));
    EXPECT_FALSE(Grid()->isVisible());
    EXPECT_TRUE(FForm->IndexInfoPanel->isVisible());
    // Two fields, because u k spans na me and kind, listed in key order.
    EXPECT_EQ(FForm->lbIndexFields->count(), 2);
    EXPECT_EQ(FForm->lbIndexFields->item(0)->text(), S("na me"));
    EXPECT_TRUE(FForm->cbxIsUniqueIndex->isEnabled() && FForm->cbxIsUniqueIndex->isChecked());
    EXPECT_FALSE(FForm->btnEditStructure->isEnabled());
    ASSERT_TRUE(SelectColumn(S("order"), S("PRIMARY"), "Indexes"));
    EXPECT_FALSE(FForm->cbxIsUniqueIndex->isEnabled());
    EXPECT_TRUE(FForm->cbxIsUniqueIndex->isChecked());

    ASSERT_TRUE(SelectColumn(S("order"), S("kind")));
    EXPECT_TRUE(Grid()->isVisible() && !FForm->IndexInfoPanel->isVisible());
    // Enum values come back as the server's quoted list. The doubled quote stays doubled, and the
    // backslash member reads as two backslashes in SQL text. The null row reads YES, and the
    // default is the bare value x y.
    EXPECT_EQ(DetailValues(), (QStringList{"4", "kind", "enum", "'a','it''s','x y','b\\\\s'", "YES", "", "x y", ""}));
    EXPECT_EQ(Grid()->Cells(0, 3), S("Values"));
    EXPECT_TRUE(FForm->AdminItemSelected());
    EXPECT_EQ(FForm->btnEditStructure->text(), S("Edit Column"));
    EXPECT_TRUE(FForm->btnEditStructure->isEnabled());
    EXPECT_EQ(Status(), S("Read Only"));
}

// 45 is the first count that asks before building. 44 names build without a question, 45 bring one
// question, and Cancel leaves the tree empty until OK is answered.
TEST_F(MySQLAdminPage, ManyDatabasesAreLoadedOnlyWhenTheUserSaysSo)
{
    // With the admin list cleared, the tree is built from the combo's database names, as the child
    // counts below confirm.
    FForm->lbAdminDatabases->clear();
    for (int count : {44, 45}) {
        SCOPED_TRACE(count);
        // Disconnecting empties the tree from the previous pass, so each count starts from
        // nothing.
        FForm->DisconnectFromDatabase();
        FForm->dbcombobox->clear();
        for (int i = 0; i < count; ++i)
            FForm->dbcombobox->addItem(S("db%1").arg(i));
        FDialogs->Messages.clear();
        // One answer is queued. For 44 it stays unused, because no box is asked.
        FDialogs->Answers = {mrCancel};
        FForm->BuildDatabaseTree();
        if (count == 44) {
            EXPECT_TRUE(FDialogs->Messages.empty());
            EXPECT_EQ(Children(FForm->DBTreeView->topLevelItem(0)).size(), 44);
            continue;
        }
        ASSERT_EQ(FDialogs->Messages.size(), 1u);
        EXPECT_EQ(FDialogs->Messages[0].Text,
                  S("Your server has 45 databases.  You may want to specify a database to load instead of loading "
                    "all 45.\r\rYou can specify the database to load on the Settings Tab.\r\rClick Cancel to stop "
                    "loading or click OK to start loading 45 databases."));
        EXPECT_EQ(FForm->DBTreeView->topLevelItemCount(), 0);
        FDialogs->Answers = {mrOk};
        FForm->BuildDatabaseTree();
        EXPECT_EQ(Children(FForm->DBTreeView->topLevelItem(0)).size(), 45);
    }
}

// For each tree level, the pop-up's aboutToShow handler enables only the commands that fit the
// selected node. Each expected list follows the menu's action order.
TEST_F(MySQLAdminPage, PopUpCommandsByLevel)
{
    struct Case {
        QStringList Path;
        QStringList Enabled;
    };
    const Case cases[] = {
        {{}, {"NewDatabase1"}},
        {{Db}, {"DropDatabase1"}},
        {{Db, "Tables"}, {"NewTable1"}},
        {{Db, "Tables", "victim"}, {"OpenTable1", "TruncateTable1", "DropTable1"}},
        {{Db, "Tables", "victim", "Columns"}, {"NewColumn1"}},
        {{Db, "Tables", "victim", "Indexes"}, {}},
        {{Db, "Tables", "victim", "Columns", "v"}, {"DropColumn1"}},
        // A key named like a column: dropping would drop the column and its data.
        {{Db, "Tables", "victim", "Indexes", "v"}, {}},
    };
    // Lists the tables once before the loop so that the victim path exists.
    Tables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path.join('/').toStdString());
        // Paths below a table need its Columns and Indexes children filled, and selecting the
        // table fills them.
        if (c.Path.size() > 3) {
            ASSERT_TRUE(SelectTable(S("victim")));
        }
        ASSERT_TRUE(Select(Node(c.Path)));
        // Emitted without showing the menu, so the enabled states are read as they would be just
        // before the menu appears.
        emit FForm->AdminTreePopUp->aboutToShow();
        QStringList enabled;
        for (QAction* a : FForm->AdminTreePopUp->actions())
            if (!a->isSeparator() && a->isEnabled())
                enabled << a->objectName();
        EXPECT_EQ(enabled, c.Enabled);
    }
    // Even when triggered, the key node's column stays.
    FDialogs->Answers = {mrYes};
    // Yes is queued so that any question would be accepted. The row still holding 7 and 8 shows
    // that column v was not dropped.
    FForm->DropColumn1->trigger();
    EXPECT_EQ(Rows(S("select v, w from victim")), QStringList{"7\t8"});
}

TEST_F(MySQLAdminPage, DatabaseAndTableCommands)
{
    // New and dropped databases, named so that only quoting keeps them one name.
    FDialogs->InputAnswers = {NewDb};
    ASSERT_TRUE(Select(FForm->DBTreeView->topLevelItem(0)));
    FForm->NewDatabase1->trigger();
    // The LIKE pattern matches by prefix, so the check does not need to quote the odd name inside
    // a string literal.
    EXPECT_EQ(MariaDbClientRows(QStringLiteral("show databases like '%1'").arg(S("tavlo admin new%"))).size(), 1);
    ASSERT_NE(Node({NewDb}), nullptr);
    EXPECT_EQ(Children(Node({NewDb})), QStringList{S("Tables")});

    ASSERT_TRUE(Select(Node({NewDb})));
    // Two questions guard a database drop. Yes followed by No stops at the second question and
    // leaves the database in place.
    FDialogs->Answers = {mrYes, mrNo};
    FForm->DropDatabase1->trigger();
    EXPECT_NE(Node({NewDb}), nullptr);
    FDialogs->Messages.clear();
    FDialogs->Answers = {mrYes, mrYes};
    FForm->DropDatabase1->trigger();
    ASSERT_EQ(FDialogs->Messages.size(), 2u);
    EXPECT_EQ(FDialogs->Messages[0].Text, S("Drop database ") + NewDb + S("?"));
    EXPECT_EQ(FDialogs->Messages[1].Text, S("All tables and data in ") + NewDb + S(" WILL BE DESTROYED.  Continue?"));
    EXPECT_EQ(Node({NewDb}), nullptr);
    EXPECT_TRUE(MariaDbClientRows(QStringLiteral("show databases like 'tavlo admin new%'")).isEmpty());

    // "user" opens as a table, editable, not as a string.
    ASSERT_TRUE(SelectTable(S("user")));
    FForm->OpenTable1->trigger();
    // Opening runs a query the window reports as running, so the test waits for it to finish
    // before reading the results.
    ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
    EXPECT_EQ(FForm->PageControl1->currentWidget(), FForm->ResultsTab);
    EXPECT_EQ(FForm->DBResultsModel->rowCount(), 2);
    EXPECT_TRUE(OveltDM1->MySQLQuery1->CanModify());

    FForm->PageControl1->setCurrentWidget(FForm->MySQLAdminTab);
    ASSERT_TRUE(SelectTable(S("user")));
    FDialogs->Messages.clear();
    // No leaves both rows. Yes then empties the table, and a single question guards a truncate.
    FDialogs->Answers = {mrNo};
    FForm->TruncateTable1->trigger();
    EXPECT_EQ(Rows(S("select count(*) from `user`")), QStringList{"2"});
    FDialogs->Answers = {mrYes};
    FForm->TruncateTable1->trigger();
    EXPECT_EQ(FDialogs->Messages.back().Text, S("All data from user will be truncated.  Continue?"));
    EXPECT_EQ(Rows(S("select count(*) from `user`")), QStringList{"0"});

    // Drops the user table, which is still selected. Its node leaves the tree and the server no
    // longer shows it.
    FDialogs->Answers = {mrYes};
    FForm->DropTable1->trigger();
    EXPECT_EQ(FDialogs->Messages.back().Text, S("Table user and all data will be dropped.  Continue?"));
    EXPECT_EQ(Children(Node({Db, S("Tables")})), (QStringList{"order", "victim"}));
    EXPECT_TRUE(Rows(S("show tables like 'user'")).isEmpty());

    ASSERT_TRUE(SelectColumn(S("order"), S("note")));
    FDialogs->Answers = {mrYes};
    FForm->DropColumn1->trigger();
    EXPECT_EQ(FDialogs->Messages.back().Text, S("Remove column note?"));
    EXPECT_FALSE(Children(Node({Db, S("Tables"), S("order"), S("Columns")})).contains(S("note")));
    // The other columns keep their values after the drop: the latin1 ü still reads as hex FC, and
    // the unsigned bigint stays whole.
    EXPECT_EQ(Rows(S("select hex(`größe`), big from `order`")), QStringList{"FC\t18000000000000000000"});

    // A failing command reaches the error box and the node stays.
    ASSERT_TRUE(SelectTable(S("victim")));
    // Removed behind the window's back, so the drop command fails on the server.
    MariaDbClientRows(QStringLiteral("use %1; drop table victim").arg(Quoted(Db)));
    FDialogs->Messages.clear();
    FDialogs->Answers = {mrYes};
    FForm->DropTable1->trigger();
    EXPECT_NE(Node({Db, S("Tables"), S("victim")}), nullptr);
    // Two messages arrive: the question that was answered Yes, then the server's error.
    ASSERT_EQ(FDialogs->Messages.size(), 2u);
    EXPECT_TRUE(FDialogs->Messages[1].Text.contains(S("Unknown table"))) << FDialogs->Texts().join('|').toStdString();
}

// Regression: the questions of the destructive commands had Yes as their default, so Enter
// dropped the database, the table or the column, or emptied the table.
TEST_F(MySQLAdminPage, DestructiveQuestionsKeepTheDataOnEnterAndEsc)
{
    // The real message boxes, answered by keys as the user presses them.
    std::unique_ptr<TDialogService> scripted = SetDialogService(CreateQtDialogService());
    // Each case names the command, how its node is selected, the question expected, and a server
    // query whose result must be the same before and after.
    const struct {
        const char* Command;
        std::function<bool()> Select;
        QAction* Action;
        QString Asked;
        std::function<QStringList()> State;
    } cases[] = {
        {"Drop Database", [&] { return Select(Node({Db})); }, FForm->DropDatabase1, S("Drop database ") + Db + S("?"),
         [&] { return MariaDbClientRows(QStringLiteral("show databases like 'tavlo admin `win` %'")); }},
        {"Truncate Table", [&] { return SelectTable(S("user")) != nullptr; }, FForm->TruncateTable1,
         S("All data from user will be truncated.  Continue?"), [&] { return Rows(S("select u, v from `user`")); }},
        {"Drop Table", [&] { return SelectTable(S("victim")) != nullptr; }, FForm->DropTable1,
         S("Table victim and all data will be dropped.  Continue?"), [&] { return Rows(S("show tables")); }},
        {"Drop Column", [&] { return SelectColumn(S("order"), S("note")) != nullptr; }, FForm->DropColumn1,
         S("Remove column note?"), [&] { return Rows(S("show columns from `order`")); }},
    };
    // Each command is tried with Return and then with Escape. Since neither key drops anything,
    // the same selection and the same state serve both passes.
    for (const auto& c : cases)
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
            SCOPED_TRACE(std::string(c.Command) + (key == Qt::Key_Return ? " Return" : " Esc"));
            const QStringList before = c.State();
            ASSERT_FALSE(before.isEmpty());
            ASSERT_TRUE(c.Select());
            // Every box that comes is answered so, a second question too.
            TAskedBox asked;
            // The timer fires every 20 ms while the command's modal box runs its own event loop.
            // It answers whichever box is active with the key. Only the first box is recorded, so
            // a second question is answered but not compared.
            QTimer answer;
            QObject::connect(&answer, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                const TAskedBox now = AnswerBoxWithKey(box, key);
                if (asked.Text.isEmpty())
                    asked = now;
            });
            answer.start(20);
            c.Action->trigger();
            EXPECT_EQ(asked.Text, c.Asked);
            EXPECT_EQ(asked.DefaultButton, S("No"));
            EXPECT_EQ(asked.EscapeButton, S("No"));
            // An unchanged server state shows that the key chose No.
            EXPECT_EQ(c.State(), before);
        }
    // Puts back the scripted service that was swapped out at the top of the test.
    SetDialogService(std::move(scripted));
}

// Each column is opened and committed with no change. The statement the editor builds must
// reproduce the column exactly, so the server's create text stays identical, including defaults,
// character set, comment and on-update clause.
TEST_F(MySQLAdminPage, CommittingEveryColumnUnchangedKeepsTheTable)
{
    const QString before = CreateText(S("order"));
    ASSERT_TRUE(SelectTable(S("order")));
    const QStringList columns = Children(Node({Db, S("Tables"), S("order"), S("Columns")}));
    for (const QString& column : columns) {
        SCOPED_TRACE(column.toStdString());
        ASSERT_TRUE(SelectColumn(S("order"), column));
        FForm->btnEditStructure->click();
        ASSERT_EQ(FForm->AdminEditState(), int(TOveltForm::aeEditingColumn));
        FDialogs->Messages.clear();
        FForm->btnCommitAlter->click();
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
        EXPECT_EQ(FForm->AdminEditState(), int(TOveltForm::aeReadOnly));
        EXPECT_EQ(CreateText(S("order")), before);
    }
    // The data is read last to show that the rewrites did not convert any value, such as the
    // latin1 byte FC or the unsigned bigint. The backslash comes back doubled in the client's
    // output.
    EXPECT_EQ(Rows(S("select `na me`, price, kind, hex(`größe`), big from `order`")),
              QStringList{S("ä\t2.25\tb\\\\s\tFC\t18000000000000000000")});
}

// String defaults that read like calls or keywords stay strings, and expression defaults stay
// expressions: each column committed unchanged leaves the table as it was, every column in place.
// A back-ticked name that ends in a backslash is one name to the server, and so to the commands
// that run through the editor's splitter.
TEST_F(MySQLAdminPage, NamesEndingInABackslashStayWhole)
{
    // Inside back-ticks a backslash is an ordinary character. A splitter that treated it as an
    // escape would take the closing back-tick as escaped and run the name into the rest of the
    // statement.
    const QString db = S("tavlo admin back\\");
    const QString table = S("t\\");
    // Dropped first in case an earlier run left it behind.
    MariaDbClientRows(QStringLiteral("drop database if exists %1").arg(Quoted(db)));
    FDialogs->InputAnswers = {db};
    ASSERT_TRUE(Select(FForm->DBTreeView->topLevelItem(0)));
    FDialogs->Messages.clear();
    FForm->NewDatabase1->trigger();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    // The client's batch output writes the backslash doubled.
    ASSERT_EQ(MariaDbClientRows(QStringLiteral("show databases like 'tavlo admin back%'")),
              QStringList{S("tavlo admin back\\\\")});
    MariaDbClientRows(QStringLiteral("use %1; create table %2 (v int); insert into %2 values (1), (2)")
                          .arg(Quoted(db), Quoted(table)));

    QTreeWidgetItem* tables = Node({db, S("Tables")});
    ASSERT_NE(tables, nullptr);
    // The tables of the new database are listed by hand, because the Tables helper looks only
    // under Db.
    emit FForm->DBTreeView->itemDoubleClicked(tables, 0);
    QTreeWidgetItem* node = Node({db, S("Tables"), table});
    ASSERT_NE(node, nullptr) << Children(tables).join('|').toStdString();
    ASSERT_TRUE(Select(node));
    FForm->OpenTable1->trigger();
    ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    // Both rows come back, so the quoted database and table names reached the server whole.
    EXPECT_EQ(FForm->DBResultsModel->rowCount(), 2);

    FForm->PageControl1->setCurrentWidget(FForm->MySQLAdminTab);
    ASSERT_TRUE(Select(Node({db})));
    FDialogs->Answers = {mrYes, mrYes};
    FForm->DropDatabase1->trigger();
    EXPECT_TRUE(MariaDbClientRows(QStringLiteral("show databases like 'tavlo admin back%'")).isEmpty());
    // Dropped again through the client, because TearDown removes only Db and NewDb.
    MariaDbClientRows(QStringLiteral("drop database if exists %1").arg(Quoted(db)));
}

// The create statement comes from the shared test tables with this table's name filled in. All 15
// columns go through the same unchanged commit as in the order test.
TEST_F(MySQLAdminPage, CommittingCraftedDefaultsUnchangedKeepsThem)
{
    const scripttest::TTestTable crafted = scripttest::CraftedDefaultsTable();
    Rows(crafted.Create.arg(Quoted(crafted.Name)));
    const QString before = CreateText(crafted.Name);
    ASSERT_TRUE(SelectTable(crafted.Name));
    const QStringList columns = Children(Node({Db, S("Tables"), crafted.Name, S("Columns")}));
    ASSERT_EQ(columns.size(), 15);
    for (const QString& column : columns) {
        SCOPED_TRACE(column.toStdString());
        ASSERT_TRUE(SelectColumn(crafted.Name, column));
        FForm->btnEditStructure->click();
        FDialogs->Messages.clear();
        FForm->btnCommitAlter->click();
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
        EXPECT_EQ(CreateText(crafted.Name), before);
    }
}

TEST_F(MySQLAdminPage, AddAColumnChangeItsDefaultAndDropIt)
{
    // The session log is turned on first, so that the committed statements are recorded and can be
    // checked further down.
    FForm->cbxKeepSessionLog->setChecked(true);
    ASSERT_TRUE(SelectTable(S("victim")));
    ASSERT_TRUE(Select(Node({Db, S("Tables"), S("victim"), S("Columns")})));
    FForm->NewColumn1->trigger();
    QTreeWidgetItem* added = Node({Db, S("Tables"), S("victim"), S("Columns"), S("New Column")});
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(FForm->DBTreeView->currentItem(), added);
    EXPECT_EQ(FForm->AdminEditState(), int(TOveltForm::aeAddingColumn));
    EXPECT_EQ(Status(), S("Adding Column"));
    EXPECT_EQ(DetailValues(), QStringList(8));

    // The name holds a back-tick, which the server shows doubled in the create text below.
    ASSERT_TRUE(TypeInto(1, 1, S("Kind `K`")));
    // Selecting the type cell lays the type combo over it. Picking a type hides the combo again
    // and turns row 3 into the Values row.
    Grid()->setCurrentCell(2, 1);
    ASSERT_TRUE(FForm->TypeComboBox->isVisible());
    Pick(FForm->TypeComboBox, S("Enum"));
    EXPECT_FALSE(FForm->TypeComboBox->isVisible());
    EXPECT_EQ(Grid()->Cells(1, 2), S("Enum"));
    EXPECT_EQ(Grid()->Cells(0, 3), S("Values"));
    // The values are typed without quotes, one of them with a space. The committed enum shows them
    // quoted as 'a','b c'.
    ASSERT_TRUE(TypeInto(1, 3, S("a,b c")));
    Grid()->setCurrentCell(4, 1);
    Pick(FForm->NullComboBox, S("YES"));
    ASSERT_TRUE(TypeInto(1, 6, S("b c")));
    FForm->btnCommitAlter->click();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    EXPECT_EQ(added->text(0), S("Kind `K`"));
    EXPECT_EQ(FForm->AdminEditState(), int(TOveltForm::aeReadOnly));
    EXPECT_TRUE(CreateText(S("victim")).contains(S("`Kind ``K``` enum('a','b c') DEFAULT 'b c'")))
        << CreateText(S("victim")).toStdString();
    // The existing row gets b c in the new column, so the server filled the old row from the
    // default.
    EXPECT_EQ(Rows(S("select v, w, `Kind ``K``` from victim")), QStringList{"7\t8\tb c"});

    // The grid shows the server's column; its default is changed at once, in the case typed.
    EXPECT_EQ(DetailValues(), (QStringList{"3", "Kind `K`", "enum", "'a','b c'", "YES", "", "b c", ""}));
    FForm->btnEditStructure->click();
    EXPECT_EQ(Status(), S("Editing Column"));
    EXPECT_TRUE(FForm->btnCommitAlter->isEnabled() && FForm->btnCancelEditStruct->isEnabled());
    EXPECT_FALSE(FForm->btnEditStructure->isEnabled());
    // This time the values are typed in SQL form, with the quote of It's doubled, while the
    // default is typed bare. The server shows both the same way.
    ASSERT_TRUE(TypeInto(1, 3, S("'a','b c','It''s'")));
    ASSERT_TRUE(TypeInto(1, 6, S("It's")));
    FForm->btnCommitAlter->click();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    EXPECT_TRUE(CreateText(S("victim")).contains(S("`Kind ``K``` enum('a','b c','It''s') DEFAULT 'It''s'")))
        << CreateText(S("victim")).toStdString();

    // The statements went to the session log as structure changes.
    bool logged = false;
    for (int i = 0; i < FForm->SessionTree->topLevelItemCount(); ++i)
        logged = logged || FForm->SessionTree->topLevelItem(i)->text(0).contains(S("Altered Structure"));
    EXPECT_TRUE(logged);

    ASSERT_TRUE(SelectColumn(S("victim"), S("w")));
    FDialogs->Answers = {mrYes};
    FForm->DropColumn1->trigger();
    // The rows keep their values; only new rows get the new default.
    EXPECT_EQ(Rows(S("select * from victim")), QStringList{"7\tb c"});
    EXPECT_EQ(Children(Node({Db, S("Tables"), S("victim"), S("Columns")})), (QStringList{"v", "Kind `K`"}));
}

TEST_F(MySQLAdminPage, CommittedStatementsAreEchoedToTheMainEditorWhenAsked)
{
    {
        // The setting is written to the registry and then loaded, so the window reads it as it
        // would at start-up. The block ends the registry object's life before the settings are
        // loaded.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Varnholt Research\\Tavlo\\Initialization"), true));
        reg.WriteString(QStringLiteral("ShowAlterQueries"), QStringLiteral("1"));
    }
    FForm->LoadSettings();
    FForm->SyntaxMemo1->SetText(S("select 1"));
    ASSERT_TRUE(SelectColumn(S("victim"), S("v")));
    FForm->btnEditStructure->click();
    // Only the default of v, in row 6, is changed, to 5.
    ASSERT_TRUE(TypeInto(1, 6, S("5")));
    FForm->btnCommitAlter->click();
    const QStringList lines = FForm->SyntaxMemo1->Lines();
    // Two lines: the text already in the editor stays, and the alter statement is added below it.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], S("select 1"));
    // The statement names the column twice, old then new, and spells the type integer(11), which
    // the server stores as int(11).
    EXPECT_TRUE(lines[1].startsWith(S("alter table `tavlo admin ``win`` ö`.`victim` change `v` `v` integer(11)")))
        << lines[1].toStdString();
    EXPECT_TRUE(CreateText(S("victim")).contains(S("`v` int(11) DEFAULT 5")));
}

TEST_F(MySQLAdminPage, NewTableWithAKeyOfTwoColumns)
{
    ASSERT_TRUE(SelectTable(S("victim")));
    ASSERT_TRUE(Select(Node({Db, S("Tables")})));
    // With nullopt as the answer to the name prompt, no new table starts and the editor stays
    // read-only.
    FDialogs->InputAnswers = {std::nullopt};
    FForm->NewTable1->trigger();
    EXPECT_EQ(FForm->AdminEditState(), int(TOveltForm::aeReadOnly));

    FDialogs->InputAnswers = {S("new `t` ö")};
    FForm->NewTable1->trigger();
    ASSERT_EQ(FForm->AdminEditState(), int(TOveltForm::aeNewTable));
    EXPECT_EQ(Grid()->ColCount(), 8);
    // Two rows: the header and one empty row for the first column. Typing a name into the last row
    // adds another row, giving 3 and then 4.
    EXPECT_EQ(Grid()->RowCount(), 2);
    EXPECT_TRUE(Grid()->Cells(1, 1).isEmpty());
    ASSERT_TRUE(TypeInto(1, 1, S("a b")));
    EXPECT_EQ(Grid()->RowCount(), 3);
    // In the new-table grid each row is a table column. Grid column 1 holds the name, 2 the type,
    // 3 the size, 4 the null flag, 5 the key and 6 the default.
    Grid()->setCurrentCell(1, 2);
    ASSERT_TRUE(FForm->TypeComboBox->isVisible());
    Pick(FForm->TypeComboBox, S("Int"));
    // PRI in both rows makes a key of two columns, and the lower-case pri in the second row counts
    // too.
    ASSERT_TRUE(TypeInto(5, 1, S("PRI")));
    ASSERT_TRUE(TypeInto(1, 2, S("order")));
    EXPECT_EQ(Grid()->RowCount(), 4);
    Grid()->setCurrentCell(2, 2);
    Pick(FForm->TypeComboBox, S("Varchar"));
    ASSERT_TRUE(TypeInto(3, 2, S("12")));
    ASSERT_TRUE(TypeInto(5, 2, S("pri")));
    ASSERT_TRUE(TypeInto(6, 2, S("It's")));
    ASSERT_TRUE(TypeInto(1, 3, S("price")));
    Grid()->setCurrentCell(3, 2);
    Pick(FForm->TypeComboBox, S("Decimal"));
    ASSERT_TRUE(TypeInto(3, 3, S("8,3")));
    Grid()->setCurrentCell(3, 4);
    Pick(FForm->NullComboBox, S("YES"));
    FForm->btnCommitAlter->click();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    EXPECT_EQ(FForm->AdminEditState(), int(TOveltForm::aeReadOnly));
    const QString created = CreateText(S("new `t` ö"));
    EXPECT_TRUE(created.contains(S("`a b` int(11) NOT NULL"))) << created.toStdString();
    EXPECT_TRUE(created.contains(S("`order` varchar(12) NOT NULL DEFAULT 'It''s'"))) << created.toStdString();
    EXPECT_TRUE(created.contains(S("`price` decimal(8,3) DEFAULT NULL"))) << created.toStdString();
    EXPECT_TRUE(created.contains(S("PRIMARY KEY (`a b`,`order`)"))) << created.toStdString();
    EXPECT_TRUE(Children(Node({Db, S("Tables")})).contains(S("new `t` ö")));
}

// A refused statement must leave the editor as it was, so the user can correct the value and
// commit again.
TEST_F(MySQLAdminPage, FailedStatementsKeepTheGridForCorrection)
{
    ASSERT_TRUE(SelectColumn(S("victim"), S("v")));
    FForm->btnEditStructure->click();
    // Renames v to w, a name the table already has, so the server refuses the change.
    ASSERT_TRUE(TypeInto(1, 1, S("w")));
    FForm->btnCommitAlter->click();
    ASSERT_EQ(FDialogs->Messages.size(), 1u);
    EXPECT_TRUE(FDialogs->Messages[0].Text.contains(S("Duplicate column name 'w'")))
        << FDialogs->Texts()[0].toStdString();
    EXPECT_EQ(FDialogs->Messages[0].Type, mtError);
    EXPECT_EQ(FForm->AdminEditState(), int(TOveltForm::aeEditingColumn));
    // The editor stays in its editing state with the typed name, and the tree still shows v.
    EXPECT_EQ(Grid()->Cells(1, 1), S("w"));
    EXPECT_EQ(Node({Db, S("Tables"), S("victim"), S("Columns"), S("v")})->text(0), S("v"));
    // Corrected, it goes through.
    ASSERT_TRUE(TypeInto(1, 1, S("v2")));
    FDialogs->Messages.clear();
    FForm->btnCommitAlter->click();
    EXPECT_TRUE(FDialogs->Messages.empty());
    EXPECT_EQ(Rows(S("select v2 from victim")), QStringList{"7"});

    // A new column named w is refused in the same way. The node stays New Column and the state
    // stays adding.
    ASSERT_TRUE(Select(Node({Db, S("Tables"), S("victim"), S("Columns")})));
    FForm->NewColumn1->trigger();
    ASSERT_TRUE(TypeInto(1, 1, S("w")));
    FForm->btnCommitAlter->click();
    EXPECT_EQ(FDialogs->Messages.size(), 1u);
    EXPECT_EQ(FForm->AdminEditState(), int(TOveltForm::aeAddingColumn));
    EXPECT_NE(Node({Db, S("Tables"), S("victim"), S("Columns"), S("New Column")}), nullptr);
    EXPECT_EQ(Grid()->Cells(1, 1), S("w"));

    // A new table without columns: the server refuses it and no node appears.
    FDialogs->Answers = {mrYes};
    ASSERT_TRUE(Select(Node({Db, S("Tables")})));
    FDialogs->InputAnswers = {S("empty")};
    FForm->NewTable1->trigger();
    FDialogs->Messages.clear();
    // Commits a new table in which no column was typed.
    FForm->btnCommitAlter->click();
    EXPECT_EQ(FDialogs->Messages.size(), 1u);
    EXPECT_EQ(FForm->AdminEditState(), int(TOveltForm::aeNewTable));
    EXPECT_FALSE(Children(Node({Db, S("Tables")})).contains(S("empty")));
}

TEST_F(MySQLAdminPage, CellRulesOfTheColumnDetail)
{
    ASSERT_TRUE(SelectColumn(S("order"), S("na me")));
    // Read-only: nothing opens.
    EXPECT_EQ(Grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    Grid()->setCurrentCell(2, 1);
    EXPECT_FALSE(FForm->TypeComboBox->isVisible());
    FForm->btnEditStructure->click();
    // Entering the edit state moves the current cell to row 1, the name.
    EXPECT_EQ(Grid()->currentRow(), 1);
    // The order row cannot be chosen.
    Grid()->setCurrentCell(0, 1);
    EXPECT_EQ(Grid()->currentRow(), 1);
    // The size rule for a varchar: 300 is clamped to 255, 0 is raised to 1, and text that is not a
    // number clears the cell.
    ASSERT_TRUE(TypeInto(1, 3, S("300")));
    EXPECT_EQ(Grid()->Cells(1, 3), S("255"));
    ASSERT_TRUE(TypeInto(1, 3, S("0")));
    EXPECT_EQ(Grid()->Cells(1, 3), S("1"));
    ASSERT_TRUE(TypeInto(1, 3, S("ten")));
    EXPECT_EQ(Grid()->Cells(1, 3), S(""));

    // Decimal suggests a precision and scale that the statement then uses.
    Grid()->setCurrentCell(2, 1);
    ASSERT_TRUE(FForm->TypeComboBox->isVisible());
    // The combo lies exactly over the type cell's rectangle.
    EXPECT_EQ(FForm->TypeComboBox->geometry(), Grid()->visualRect(Grid()->model()->index(2, 1)));
    Pick(FForm->TypeComboBox, S("Decimal"));
    EXPECT_EQ(Grid()->Cells(1, 3), S("10,2"));
    // Moving away and back reopens the combo over the type cell for the second pick.
    Grid()->setCurrentCell(1, 1);
    Grid()->setCurrentCell(2, 1);
    // Picking Int clears the size, and the size cell then cannot be made current.
    Pick(FForm->TypeComboBox, S("Int"));
    EXPECT_EQ(Grid()->Cells(1, 3), S(""));
    // An int's size cannot be chosen.
    ASSERT_EQ(Grid()->currentRow(), 2);
    Grid()->setCurrentCell(3, 1);
    EXPECT_EQ(Grid()->currentRow(), 2);
    FForm->btnCancelEditStruct->click();
    EXPECT_EQ(FForm->AdminEditState(), int(TOveltForm::aeReadOnly));
    // Cancel keeps what was typed; the server's values come back with the next selection.
    EXPECT_EQ(Grid()->Cells(1, 2), S("Int"));
    // Selecting the same column again reloads it from the server: varchar(20) as before, and the
    // create text shows nothing changed.
    ASSERT_TRUE(SelectColumn(S("order"), S("na me")));
    EXPECT_EQ(Grid()->Cells(1, 2), S("varchar"));
    EXPECT_EQ(Grid()->Cells(1, 3), S("20"));
    EXPECT_TRUE(CreateText(S("order")).contains(S("`na me` varchar(20) NOT NULL DEFAULT 'it''s'")));
}

// Regression: typing "date" into the type box was completed to "DateTime", which went to the
// server as datetime(10). A typed name is that type, with the size rule of a picked one.
TEST_F(MySQLAdminPage, ATypedTypeNameIsThatTypeWithItsSizeRule)
{
    // Each case types a name into the combo's line edit, replacing the selected text, and presses
    // Return. It then checks the cell, the size the rule gives, and the server's text after the
    // commit.
    const struct {
        const char* Typed;
        const char* Cell;
        const char* Size;
        const char* Created; // in the server's own text of the table
    } cases[] = {
        {"date", "Date", "", "`v` date DEFAULT NULL"},
        {"DECIMAL", "Decimal", "10,2", "`v` decimal(10,2) DEFAULT NULL"},
        {"int", "Int", "", "`v` int(11) DEFAULT NULL"},
    };
    // A table with one varchar column is changed to each type in turn, so each case starts from
    // what the previous commit left.
    Rows(S("create table typed (v varchar(10))"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        ASSERT_TRUE(SelectColumn(S("typed"), S("v")));
        FForm->btnEditStructure->click();
        Grid()->setCurrentCell(2, 1);
        ASSERT_TRUE(FForm->TypeComboBox->isVisible());
        QLineEdit* edit = FForm->TypeComboBox->lineEdit();
        edit->selectAll();
        for (const QChar ch : S(c.Typed)) {
            // The characters are sent as key events, not set as text, so any completion acts on
            // them as it would on a user's typing.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &key);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        EXPECT_FALSE(FForm->TypeComboBox->isVisible());
        EXPECT_EQ(Grid()->Cells(1, 2), S(c.Cell));
        EXPECT_EQ(Grid()->Cells(1, 3), S(c.Size));
        FForm->btnCommitAlter->click();
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
        FDialogs->Messages.clear();
        EXPECT_TRUE(CreateText(S("typed")).contains(S(c.Created))) << CreateText(S("typed")).toStdString();
    }
}

// Regression: a table made with "New Table" in a database whose tables were never listed stood
// there alone, as if the database held nothing else.
TEST_F(MySQLAdminPage, NewTableInAnUnlistedDatabaseShowsAllItsTables)
{
    QTreeWidgetItem* tables = Node({Db, S("Tables")});
    ASSERT_NE(tables, nullptr);
    // No children: the tables of Db were never listed before the new table is made.
    ASSERT_EQ(tables->childCount(), 0);
    ASSERT_TRUE(Select(tables));
    FDialogs->InputAnswers = {S("fresh")};
    FForm->NewTable1->trigger();
    ASSERT_EQ(FForm->AdminEditState(), int(TOveltForm::aeNewTable));
    ASSERT_TRUE(TypeInto(1, 1, S("a")));
    Grid()->setCurrentCell(1, 2);
    Pick(FForm->TypeComboBox, S("Int"));
    FForm->btnCommitAlter->click();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    // Sorted, because where the new table sits among the listed ones is not what is checked.
    QStringList listed = Children(Node({Db, S("Tables")}));
    listed.sort();
    EXPECT_EQ(listed, (QStringList{S("fresh"), S("order"), S("user"), S("victim")}));
}

TEST_F(MySQLAdminPage, LeavingUnsavedEditsAsksFirst)
{
    QTreeWidgetItem* v = SelectColumn(S("victim"), S("v"));
    ASSERT_NE(v, nullptr);
    // w is looked up but not selected, so the selection stays on v while editing.
    QTreeWidgetItem* w = Node({Db, S("Tables"), S("victim"), S("Columns"), S("w")});
    FForm->btnEditStructure->click();
    ASSERT_TRUE(TypeInto(1, 6, S("9")));
    // Answering No keeps the selection on v and the typed 9 in the grid.
    FDialogs->Answers = {mrNo};
    EXPECT_FALSE(Select(w));
    EXPECT_EQ(FDialogs->Messages.back().Text, S("Abort Changes?"));
    EXPECT_EQ(Grid()->Cells(1, 6), S("9"));
    FDialogs->Answers = {mrYes};
    EXPECT_TRUE(Select(w));
    // The edits are gone with the old node: the editor is read-only over the new one.
    EXPECT_EQ(FForm->AdminEditState(), int(TOveltForm::aeReadOnly));
    EXPECT_EQ(Grid()->Cells(1, 1), S("w"));

    ASSERT_TRUE(Select(Node({Db, S("Tables"), S("victim"), S("Columns")})));
    // A new column is started under Columns, and leaving it asks a different question.
    FForm->NewColumn1->trigger();
    QTreeWidgetItem* added = FForm->DBTreeView->currentItem();
    ASSERT_EQ(added->text(0), S("New Column"));
    FDialogs->Answers = {mrNo};
    EXPECT_FALSE(Select(w));
    EXPECT_EQ(FDialogs->Messages.back().Text, S("Cancel new column?"));
    FDialogs->Answers = {mrYes};
    EXPECT_TRUE(Select(w));
    EXPECT_EQ(FForm->AdminEditState(), int(TOveltForm::aeReadOnly));
    // The New Column node may leave the tree only after the selection has moved, so the test waits
    // for it.
    EXPECT_TRUE(WaitFor([&] {
        return Node({Db, S("Tables"), S("victim"), S("Columns"), S("New Column")}) == nullptr;
    }));

    // Read-only, the selection moves without a question.
    FDialogs->Messages.clear();
    EXPECT_TRUE(Select(v));
    EXPECT_TRUE(FDialogs->Messages.empty());
}

TEST_F(MySQLAdminPage, ServerListsOfTheViewMenuAndDisconnecting)
{
    // Finds the View menu by its text, ampersand included.
    QMenu* view = nullptr;
    for (QAction* top : FForm->menuBar()->actions())
        if (top->text() == S("&View"))
            view = top->menu();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->actions().contains(FForm->ServerStatus1));
    EXPECT_TRUE(view->actions().contains(FForm->MySQLVariables1));
    EXPECT_TRUE(FForm->ServerStatus1->isVisible());
    // Each command runs its query from the admin tab. The results show on the results tab of the
    // query page, with more than 10 rows for both lists.
    for (QAction* command : {FForm->ServerStatus1, FForm->MySQLVariables1}) {
        FForm->PageControl1->setCurrentWidget(FForm->MySQLAdminTab);
        command->trigger();
        ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
        EXPECT_EQ(FForm->QueryPage(), FForm->QueryTab);
        EXPECT_EQ(FForm->PageControl1->currentWidget(), FForm->ResultsTab);
        EXPECT_GT(FForm->DBResultsModel->rowCount(), 10);
    }

    // Editing is started before disconnecting, to show that the disconnect ends it: the tree is
    // emptied, the editor is read-only and no node is held.
    ASSERT_TRUE(SelectColumn(S("victim"), S("v")));
    FForm->btnEditStructure->click();
    FForm->DisconnectFromDatabase();
    EXPECT_EQ(FForm->DBTreeView->topLevelItemCount(), 0);
    EXPECT_EQ(FForm->AdminEditState(), int(TOveltForm::aeReadOnly));
    EXPECT_FALSE(FForm->btnEditStructure->isEnabled());
    EXPECT_EQ(FForm->AdminNode(), nullptr);
}

} // namespace
