// The MySQL administration page: the tree of a server's databases, tables, columns and keys, its
// pop-up commands, the key panel, and the server's status and variables of the View menu.
#include "core/catalog/CatalogLists.h"
#include "core/catalog/GridRoutines.h"
#include "core/catalog/MySqlStructureEditing.h"
#include "core/session/ServerKind.h"
#include "core/sql/Quoting.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/TreeView.h"
#include "platform/ui/UiScale.h"
#include "workbench/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Tree levels.
constexpr int RootLevel = 0;
// Levels count parents from the single root item, as AdminNodeLevel does: a database is 1, its
// Tables node 2, a table 3, its Columns or Indexes node 4, and a column or key 5.
constexpr int DatabaseLevel = 1;
constexpr int TablesLevel = 2;
constexpr int TableLevel = 3;
constexpr int ListLevel = 4; // "Columns" and "Indexes"
constexpr int ItemLevel = 5;

// The tree tells its branches apart by these captions, comparing a node's or its parent's text
// against them.
const QString TablesText = QStringLiteral("Tables");
const QString ColumnsText = QStringLiteral("Columns");
const QString IndexesText = QStringLiteral("Indexes");

// The tree's images: the root, a database, a table, the lists and their items.
QIcon TreeImage(const QWidget* widget, int image)
{
    // Index 0 is the root, 1 a database, 2 a table, 3 the lists and their items; the array has
    // four entries, so image must be 0 to 3.
    static const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_DriveNetIcon, QStyle::SP_DirIcon, QStyle::SP_FileIcon,
                                                     QStyle::SP_FileDialogListView};
    return widget->style()->standardIcon(pixmaps[image]);
}

QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& text, const QIcon& icon)
{
    // The new item becomes the parent's last child.
    auto* node = new QTreeWidgetItem(parent, QStringList{text});
    node->setIcon(0, icon);
    return node;
}

QTreeWidgetItem* Ancestor(QTreeWidgetItem* node, int levels)
{
    // Walks up levels parents; a null start or going past the root gives null. From a table node,
    // levels 2 reaches its database.
    for (int i = 0; node && i < levels; ++i)
        node = node->parent();
    return node;
}

QString AncestorText(QTreeWidgetItem* node, int levels)
{
    QTreeWidgetItem* a = Ancestor(node, levels);
    // Empty text when that ancestor does not exist.
    return a ? a->text(0) : QString();
}

// Every question here destroys data on Yes, so No is the default: Enter or Esc keeps it.
bool Confirmed(const QString& text)
{
    // Any answer other than IDYES counts as a refusal.
    return Dialogs().MessageBox(text, QStringLiteral("Confirm"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool Below(const QTreeWidgetItem* node, const QTreeWidgetItem* ancestor)
{
    // A node counts as below itself.
    for (; node; node = node->parent())
        if (node == ancestor)
            return true;
    return false;
}

} // namespace

int TOveltForm::AdminNodeLevel(const QTreeWidgetItem* node)
{
    int level = 0;
    // Counts parents, so the top-level root is 0, and a null node also gives 0.
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

void TOveltForm::CreateMySQLAdminControls()
{
    // Tree on the left. On the right, a vertical splitter holds the structure grid or key panel
    // above the users' panel, followed by the edit buttons and a status bar.
    AdminSplitter = new QSplitter(Qt::Horizontal, MySQLAdminTab);
    AdminSplitter->setObjectName(QStringLiteral("AdminSplitter"));
    AdminPanelLeft = new QWidget(AdminSplitter);
    AdminPanelLeft->setObjectName(QStringLiteral("AdminPanelLeft"));
    DBTreeView = new TTreeView(AdminPanelLeft);
    DBTreeView->setObjectName(QStringLiteral("DBTreeView"));
    DBTreeView->setHeaderHidden(true);
    DBTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBTreeView->setExpandsOnDoubleClick(false);
    DBTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* left = new QVBoxLayout(AdminPanelLeft);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(DBTreeView);

    auto* right = new QWidget(AdminSplitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    AdminVertSplitter = new QSplitter(Qt::Vertical, right);
    AdminVertSplitter->setObjectName(QStringLiteral("AdminVertSplitter"));
    AdminPanelTopRight = new QWidget(AdminVertSplitter);
    AdminPanelTopRight->setObjectName(QStringLiteral("AdminPanelTopRight"));
    auto* top = new QVBoxLayout(AdminPanelTopRight);
    top->setContentsMargins(0, 0, 0, 0);
    sgAdminStruct = new TStringGrid(AdminPanelTopRight);
    sgAdminStruct->setObjectName(QStringLiteral("sgAdminStruct"));
    SetupColumnGrid(sgAdminStruct);
    // The grid gets six columns after SetupColumnGrid has prepared it.
    sgAdminStruct->SetColCount(6);
    top->addWidget(sgAdminStruct);

    // The key panel takes the grid's place while a key is selected.
    IndexInfoPanel = new QWidget(AdminPanelTopRight);
    IndexInfoPanel->setObjectName(QStringLiteral("IndexInfoPanel"));
    auto* keyLayout = new QVBoxLayout(IndexInfoPanel);
    keyLayout->addWidget(new QLabel(QStringLiteral("Index Fields:"), IndexInfoPanel));
    lbIndexFields = new QListWidget(IndexInfoPanel);
    lbIndexFields->setObjectName(QStringLiteral("lbIndexFields"));
    keyLayout->addWidget(lbIndexFields);
    cbxIsUniqueIndex = new QCheckBox(QStringLiteral("Unique"), IndexInfoPanel);
    cbxIsUniqueIndex->setObjectName(QStringLiteral("cbxIsUniqueIndex"));
    keyLayout->addWidget(cbxIsUniqueIndex);
    // DBTreeViewChange swaps this panel and the grid: the panel for a key node, the grid
    // otherwise.
    IndexInfoPanel->hide();
    top->addWidget(IndexInfoPanel);

    // The users' panel is never filled.
    AdminPanelUsers = new QWidget(AdminVertSplitter);
    AdminPanelUsers->setObjectName(QStringLiteral("AdminPanelUsers"));
    auto* users = new QHBoxLayout(AdminPanelUsers);
    DatabaseView = new QTreeWidget(AdminPanelUsers);
    DatabaseView->setObjectName(QStringLiteral("DatabaseView"));
    HostView = new QTreeWidget(AdminPanelUsers);
    HostView->setObjectName(QStringLiteral("HostView"));
    for (QTreeWidget* view : {DatabaseView, HostView}) {
        view->setHeaderLabels({QStringLiteral("Permit"), QStringLiteral("Host")});
        view->setRootIsDecorated(false);
        users->addWidget(view);
    }
    AdminPanelUsers->hide();
    rightLayout->addWidget(AdminVertSplitter, 1);

    auto* buttons = new QHBoxLayout;
    // All three edit buttons start disabled; DBTreeViewChange enables btnEditStructure only for a
    // column node.
    auto button = [&](QPushButton*& b, const char* name, const QString& caption) {
        b = new QPushButton(caption, right);
        b->setObjectName(QLatin1String(name));
        b->setEnabled(false);
        buttons->addWidget(b);
    };
    button(btnEditStructure, "btnEditStructure", QStringLiteral("Edit Structure"));
    button(btnCommitAlter, "btnCommitAlter", QStringLiteral("Commit/Alter"));
    button(btnCancelEditStruct, "btnCancelEditStruct", QStringLiteral("Cancel"));
    cbxAlterQuery = new QCheckBox(QStringLiteral("Show Alter Query in Query/SQL Memo"), right);
    cbxAlterQuery->setObjectName(QStringLiteral("cbxAlterQuery"));
    // The alter-query box is created hidden.
    cbxAlterQuery->setVisible(false);
    buttons->addWidget(cbxAlterQuery);
    buttons->addStretch(1);
    rightLayout->addLayout(buttons);
    AdminStatusBar = new QStatusBar(right);
    AdminStatusBar->setObjectName(QStringLiteral("AdminStatusBar"));
    AdminStatusBar->setSizeGripEnabled(false);
    AdminStatusPanel = new QLabel(AdminStatusBar);
    AdminStatusBar->addWidget(AdminStatusPanel, 1);
    rightLayout->addWidget(AdminStatusBar);

    // The tree keeps its width as the window grows, as the object browser does.
    AdminSplitter->setStretchFactor(0, 0);
    AdminSplitter->setStretchFactor(1, 1);
    // The starting widths, 140 and 500, go through Scaled.
    AdminSplitter->setSizes({Scaled(140), Scaled(500)});
    auto* pageLayout = new QVBoxLayout(MySQLAdminTab);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(AdminSplitter);

    AdminTreePopUp = new QMenu(DBTreeView);
    AdminTreePopUp->setObjectName(QStringLiteral("AdminTreePopUp"));
    auto command = [&](QAction*& a, const char* name, const QString& caption, void (TOveltForm::*handler)()) {
        a = AdminTreePopUp->addAction(caption);
        a->setObjectName(QLatin1String(name));
        // The member pointer is called inside Guarded, like the tree's own handlers.
        connect(a, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    command(NewDatabase1, "NewDatabase1", QStringLiteral("New Database"), &TOveltForm::NewDatabase1Click);
    command(DropDatabase1, "DropDatabase1", QStringLiteral("Drop Database"), &TOveltForm::DropDatabase1Click);
    AdminTreePopUp->addSeparator();
    command(NewTable1, "NewTable1", QStringLiteral("New Table"), &TOveltForm::NewTable1Click);
    command(OpenTable1, "OpenTable1", QStringLiteral("Open Table"), &TOveltForm::OpenTable1Click);
    command(TruncateTable1, "TruncateTable1", QStringLiteral("Truncate Table"), &TOveltForm::TruncateTable1Click);
    command(DropTable1, "DropTable1", QStringLiteral("Drop Table"), &TOveltForm::DropTable1Click);
    AdminTreePopUp->addSeparator();
    command(NewColumn1, "NewColumn1", QStringLiteral("New Column"), &TOveltForm::NewColumn1Click);
    command(DropColumn1, "DropColumn1", QStringLiteral("Drop Column"), &TOveltForm::DropColumn1Click);
    // Before each showing, AdminTreePopUpPopup enables the commands that fit the level of the
    // recorded node.
    connect(AdminTreePopUp, &QMenu::aboutToShow, this, [this] { AdminTreePopUpPopup(); });
    connect(DBTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A right click selects the node under it first, as the commands work on the selection.
        if (QTreeWidgetItem* node = DBTreeView->itemAt(at))
            DBTreeView->setCurrentItem(node);
        AdminTreePopUp->popup(DBTreeView->viewport()->mapToGlobal(at));
    });

    DBTreeView->OnChanging = [this](QTreeWidgetItem* node) {
        bool allowed = true;
        // If DBTreeViewChanging throws before returning, allowed keeps its initial true and the
        // selection change goes ahead.
        Guarded([&] { allowed = DBTreeViewChanging(node); });
        return allowed;
    };
    connect(DBTreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        // A null current item, as after the tree is cleared, is ignored.
        if (node)
            Guarded([&] { DBTreeViewChange(node); });
    });
    connect(DBTreeView, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* node) { Guarded([&] { DBTreeViewDblClick(node); }); });
    connect(HostView, &QTreeWidget::itemClicked, this, [this] { HostViewClick(); });

    CreateStructureEditorControls();
}

QTreeWidgetItem* TOveltForm::AdminTablesNode(const QString& Database) const
{
    // Looks under the single root for the database's caption and returns its Tables node; gives
    // null when the tree is empty, the database is not loaded, or its Tables node is absent.
    QTreeWidgetItem* root = DBTreeView->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        QTreeWidgetItem* db = root->child(i);
        if (db->text(0) != Database)
            continue;
        for (int k = 0; k < db->childCount(); ++k)
            if (db->child(k)->text(0) == TablesText)
                return db->child(k);
    }
    return nullptr;
}

void TOveltForm::ClearAdminTree()
{
    // FAdminNode is cleared before clear deletes the items, so it never points at a deleted node;
    // FAdminTreeUpdating is raised only for the clear itself.
    FAdminTreeUpdating = true;
    FAdminNode = nullptr;
    DBTreeView->clear();
    FAdminTreeUpdating = false;
    FAdminItemSelected = false;
    FAdminTablePath.clear();
    FAdminItemName.clear();
}

void TOveltForm::btnBuildTreeClick()
{
    BuildDatabaseTree();
}

void TOveltForm::BuildDatabaseTree()
{
    // A tree that is already built is kept; ClearAdminTree has to run first for a rebuild.
    if (DBTreeView->topLevelItemCount() > 0)
        return;
    FAdminTreeUpdating = true;
    // TDone lowers FAdminTreeUpdating on every exit, including the return after Cancel and an
    // exception.
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{FAdminTreeUpdating};
    auto* root = new QTreeWidgetItem(DBTreeView, QStringList{QStringLiteral("Databases")});
    root->setIcon(0, TreeImage(this, 0));
    DBTreeView->setCurrentItem(root);
    const int count = dbcombobox->count();
    // The warning appears only when loading every database, that is with lbAdminDatabases empty,
    // and only from 45 databases on; 44 load without asking. Cancel clears the tree, so a later
    // build starts over.
    if (count >= 45 && lbAdminDatabases->count() == 0) {
        const QString text =
            QStringLiteral("Your server has %1 databases.  You may want to specify a database to load instead of "
                           "loading all %1.\r\rYou can specify the database to load on the Settings Tab.\r\rClick "
                           "Cancel to stop loading or click OK to start loading %1 databases.")
                .arg(count);
        if (Dialogs().MessageDlg(text, mtWarning, TMsgDlgButtons(mbOK | mbCancel)) != mrOk) {
            ClearAdminTree();
            return;
        }
    }
    QStringList names;
    // A non-empty lbAdminDatabases list replaces the combo's full list.
    if (lbAdminDatabases->count() > 0)
        for (int i = 0; i < lbAdminDatabases->count(); ++i)
            names << lbAdminDatabases->item(i)->text();
    else
        for (int i = 0; i < count; ++i)
            names << dbcombobox->itemText(i);
    for (const QString& name : names) {
        DBTreeView->setCurrentItem(root);
        QTreeWidgetItem* db = AddNode(root, name, TreeImage(this, 1));
        DBTreeView->setCurrentItem(db);
        // Each database gets an empty Tables node; its tables are listed only when that node is
        // double-clicked.
        new QTreeWidgetItem(db, QStringList{TablesText});
    }
    root->setExpanded(true);
}

void TOveltForm::DBTreeViewDblClick(QTreeWidgetItem* node)
{
    if (!node || AdminNodeLevel(node) != TablesLevel)
        return;
    QStringList tables;
    // The tables are listed before the old children go, so a list that fails leaves the node as it
    // was.
    ListMySQLTables(AncestorText(node, 1), tables);
    // FAdminNode is cleared when it points into the children about to be deleted, but kept when it
    // is this node itself.
    if (Below(FAdminNode, node) && FAdminNode != node)
        FAdminNode = nullptr;
    // A repeated double-click replaces the list instead of adding to it.
    qDeleteAll(node->takeChildren());
    for (const QString& table : tables)
        AddNode(node, table, TreeImage(this, 2));
    node->setExpanded(true);
}

void TOveltForm::DBTreeViewChange(QTreeWidgetItem* node)
{
    // Every change records the node for the pop-up commands, whatever its level.
    FAdminNode = node;
    QString path;
    const int level = AdminNodeLevel(node);
    if (level == DatabaseLevel)
        FAdminDatabase = node->text(0);
    // A table under a Tables node rebuilds its Columns and Indexes lists and reloads the column
    // grid each time it is selected.
    if (level == TableLevel && node->parent()->text(0) == TablesText) {
        qDeleteAll(node->takeChildren());
        QTreeWidgetItem* columns = AddNode(node, ColumnsText, TreeImage(this, 3));
        QTreeWidgetItem* indexes = AddNode(node, IndexesText, TreeImage(this, 3));
        path = MySQLTablePath(AncestorText(node, 2), node->text(0));
        ShowMySQLTableColumnGrid(path, sgAdminStruct);
        IndexInfoPanel->hide();
        sgAdminStruct->show();
        QStringList names;
        ListMySQLColumns(path, names);
        for (const QString& name : names)
            AddNode(columns, name, TreeImage(this, 3));
        ListMySQLIndexes(path, names);
        for (const QString& name : names)
            AddNode(indexes, name, TreeImage(this, 3));
        node->setExpanded(true);
    }
    if (level == ItemLevel) {
        qDeleteAll(node->takeChildren());
        // For an item, four levels up is the database and two up is the table: column id under
        // table t of database d gives the path of d and t.
        path = MySQLTablePath(AncestorText(node, 4), AncestorText(node, 2));
        ClearGridCells(sgAdminStruct);
        const QString list = node->parent()->text(0);
        if (list == ColumnsText) {
            FAdminItemName = node->text(0);
            ShowMySQLColumnDetail(path, FAdminItemName, sgAdminStruct);
            IndexInfoPanel->hide();
            sgAdminStruct->show();
        } else if (list == IndexesText) {
            FAdminItemName = node->text(0);
            TMySQLIndex key;
            LoadMySQLIndexInfo(path, FAdminItemName, key);
            lbIndexFields->clear();
            lbIndexFields->addItems(key.Columns);
            // A primary key's Unique box is shown but disabled.
            cbxIsUniqueIndex->setEnabled(!key.IsPrimary);
            cbxIsUniqueIndex->setChecked(key.Unique);
            sgAdminStruct->hide();
            IndexInfoPanel->show();
        }
        // Only a column node offers Edit Column; a key node leaves the button disabled.
        if (list != IndexesText) {
            btnEditStructure->setText(QStringLiteral("Edit Column"));
            btnEditStructure->setEnabled(true);
        } else {
            btnEditStructure->setEnabled(false);
        }
    }
    // Both fields are set at every level; path stays empty except for table and item nodes.
    FAdminItemSelected = level == ItemLevel;
    FAdminTablePath = path;
    if (level != ItemLevel)
        btnEditStructure->setEnabled(false);
    sgAdminStruct->viewport()->update();
}

void TOveltForm::AdminTreePopUpPopup()
{
    // With no node recorded, the commands keep whatever enabled state they had.
    if (!FAdminNode)
        return;
    const int level = AdminNodeLevel(FAdminNode);
    NewDatabase1->setEnabled(level == RootLevel);
    DropDatabase1->setEnabled(level == DatabaseLevel);
    NewTable1->setEnabled(level == TablesLevel);
    for (QAction* a : {DropTable1, TruncateTable1, OpenTable1})
        a->setEnabled(level == TableLevel);
    // Only a column node: on a key node it would drop the column named like the key.
    DropColumn1->setEnabled(level == ItemLevel && FAdminNode->parent()->text(0) == ColumnsText);
    // New Column is offered only on the Columns list; here the caption is compared lower-cased.
    NewColumn1->setEnabled(level == ListLevel && FAdminNode->text(0).toLower() == QLatin1String("columns"));
}

void TOveltForm::NewDatabase1Click()
{
    if (!FAdminNode)
        return;
    QString name;
    // Cancelling the input adds nothing.
    if (!Dialogs().InputQuery(QStringLiteral("New Database Name"), QStringLiteral("Enter new Database name:"), name))
        return;
    // A failure is raised to the error box and the tree stays as it is.
    RunQuery(QStringLiteral("create database %1").arg(QuoteIdentifier(name, skMySQL)));
    // The node is added only after the create statement has run; with no root in the tree, nothing
    // more is done.
    QTreeWidgetItem* root = DBTreeView->topLevelItem(0);
    if (!root)
        return;
    FAdminTreeUpdating = true;
    // The selection moves back to the root before the new database node is added under it.
    DBTreeView->setCurrentItem(root);
    FAdminTreeUpdating = false;
    // With its "Tables" node, like every database the tree loaded.
    QTreeWidgetItem* db = AddNode(root, name, TreeImage(this, 1));
    new QTreeWidgetItem(db, QStringList{TablesText});
}

void TOveltForm::DropDatabase1Click()
{
    if (!FAdminNode || AdminNodeLevel(FAdminNode) != DatabaseLevel)
        return;
    QTreeWidgetItem* node = FAdminNode;
    const QString name = node->text(0);
    // Two confirmations in a row; refusing either one stops before anything is sent.
    if (!Confirmed(QStringLiteral("Drop database %1?").arg(name)) ||
        !Confirmed(QStringLiteral("All tables and data in %1 WILL BE DESTROYED.  Continue?").arg(name)))
        return;
    RunQuery(QStringLiteral("drop database %1").arg(QuoteIdentifier(name, skMySQL)));
    FAdminTreeUpdating = true;
    // The node is deleted only after the drop has run, and FAdminNode is cleared first so it never
    // points at the deleted item.
    FAdminNode = nullptr;
    delete node;
    FAdminTreeUpdating = false;
}

void TOveltForm::OpenTable1Click()
{
    if (!FAdminNode || AdminNodeLevel(FAdminNode) != TableLevel)
        return;
    // The path joins the database two levels up with the table's caption.
    RunQuery(QStringLiteral("select live * from ") + MySQLTablePath(AncestorText(FAdminNode, 2), FAdminNode->text(0)));
}

void TOveltForm::TruncateTable1Click()
{
    if (!FAdminNode || AdminNodeLevel(FAdminNode) != TableLevel)
        return;
    const QString table = FAdminNode->text(0);
    if (!Confirmed(QStringLiteral("All data from ") + table + QStringLiteral(" will be truncated.  Continue?")))
        return;
    // DeleteAllRows receives the table's full path, built from its database two levels up.
    DeleteAllRows(MySQLTablePath(AncestorText(FAdminNode, 2), table));
}

void TOveltForm::DropTable1Click()
{
    if (!FAdminNode || AdminNodeLevel(FAdminNode) != TableLevel)
        return;
    QTreeWidgetItem* node = FAdminNode;
    const QString table = node->text(0);
    if (!Confirmed(QStringLiteral("Table ") + table + QStringLiteral(" and all data will be dropped.  Continue?")))
        return;
    // The node goes only if DropMySQLTable returns, and its Columns and Indexes lists go with it.
    DropMySQLTable(MySQLTablePath(AncestorText(node, 2), table));
    FAdminTreeUpdating = true;
    FAdminNode = nullptr;
    delete node;
    FAdminTreeUpdating = false;
}

void TOveltForm::DropColumn1Click()
{
    // Key nodes are refused, as in the pop-up, because the column name is taken from the node
    // caption.
    if (!FAdminNode || AdminNodeLevel(FAdminNode) != ItemLevel || FAdminNode->parent()->text(0) != ColumnsText)
        return;
    QTreeWidgetItem* node = FAdminNode;
    const QString name = node->text(0);
    if (!Confirmed(QStringLiteral("Remove column ") + name + QStringLiteral("?")))
        return;
    // Four levels up is the database and two levels up the table.
    DropMySQLColumn(name, MySQLTablePath(AncestorText(node, 4), AncestorText(node, 2)));
    FAdminTreeUpdating = true;
    FAdminNode = nullptr;
    delete node;
    FAdminTreeUpdating = false;
}

void TOveltForm::NewColumn1Click()
{
    if (!FAdminNode || AdminNodeLevel(FAdminNode) != ListLevel || FAdminNode->text(0) != ColumnsText)
        return;
    QTreeWidgetItem* columns = FAdminNode;
    // A placeholder node is added under Columns and selected so that the new column can be
    // defined.
    QTreeWidgetItem* node = AddNode(columns, QStringLiteral("New Column"), TreeImage(this, 3));
    columns->setExpanded(true);
    DBTreeView->setCurrentItem(node);
    // If OnChanging refused the move, the placeholder is removed and nothing else changes.
    if (DBTreeView->currentItem() != node) {
        // The selection could not leave the node it was on.
        delete node;
        return;
    }
    // The grid is cleared from position (1, 0) on before the adding state begins.
    ClearGridFrom(sgAdminStruct, 1, 0);
    SetAdminEditState(aeAddingColumn);
}

void TOveltForm::NewTable1Click()
{
    if (!FAdminNode || AdminNodeLevel(FAdminNode) != TablesLevel)
        return;
    // The table is made in the database of this branch, whichever database was picked last.
    FNewTableDatabase = AncestorText(FAdminNode, 1);
    // The database is recorded before SetAdminEditState takes over.
    SetAdminEditState(aeNewTable);
}

void TOveltForm::ServerStatus1Click()
{
    // Both View commands show the query page before running their statement.
    ShowPage(QueryTab);
    RunQuery(QStringLiteral("show status"));
}

void TOveltForm::MySQLVariables1Click()
{
    ShowPage(QueryTab);
    RunQuery(QStringLiteral("show variables"));
}
