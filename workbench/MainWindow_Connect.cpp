// The main window's side of a connection: the connect command and what it takes over from the
// connect dialog, the version questions, the binding of the grid and the object lists per kind,
// the databases combo, the caption, the off-line mode and the disconnect command.
#include "core/catalog/CatalogLists.h"
#include "core/catalog/GridRoutines.h"
#include "core/catalog/ServerVersion.h"
#include "core/catalog/SqlServerCatalog.h"
#include "core/connect/ConnectDialog.h"
#include "core/connect/SavedConnectionCombo.h"
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "core/util/JoinPath.h"
#include "core/util/MySQLServerVersion.h"
#include "core/util/ScreenCursor.h"
#include "core/util/SettingsKey.h"
#include "platform/Registry.h"
#include "platform/data/ADODB.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/SyntaxMemo.h"
#include "workbench/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Empty when the alias makes no key of its own (empty, or only backslashes): its key would be
// DBInfo\AliasInfo itself, whose values are the stored logins.
QString AdminDatabasesKey(const QString& alias)
{
    // For example "prod" gives SettingsKey\DBInfo\AliasInfo\prod, while "\\" splits into no parts
    // and gives no key.
    if (alias.split(QLatin1Char('\\'), Qt::SkipEmptyParts).isEmpty())
        return {};
    return SettingsKey + QStringLiteral("\\DBInfo\\AliasInfo\\") + alias;
}

// The management objects can only be asked while their login stands; a SQL Server kind reached
// without one (a 6.5 server taken for 7.x, a connection opened outside the dialog) has none.
bool DMOLoggedIn(const dmo::TSQLServerPtr& server)
{
    return server && server->Status() == 1;
}

// Sets the referenced flag to false when it leaves its scope, also when an exception leaves it.
// The connect paths use it to keep FBusy true only while they run.
struct TClearFlag {
    bool& Flag;
    ~TClearFlag() { Flag = false; }
};

void SetTabShown(QTabWidget* tabs, QWidget* page, bool shown)
{
    tabs->setTabVisible(tabs->indexOf(page), shown);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Versions

TVersionNumbers TOveltForm::MySQLVersionNumbers(const QString& versionText)
{
    // The global qualifier reaches the free function that this member's name hides.
    return ::MySQLVersionNumbers(versionText);
}

bool TOveltForm::BacktickQuotesFor(const TVersionNumbers& version)
{
    // Compared as one number: 4.0.1 and 10.11.6 are later than 3.23.6, whatever their parts.
    return version >= TVersionNumbers{3, 23, 6, 0};
}

// Asks the server for @@version and builds FServerVersion from it. With no answer the user chooses
// the kind: OK gives skMSSQL7, Cancel skMSSQL, and the text records the guess.
TServerKind TOveltForm::DetectMSSQLVersion()
{
    FServerVersion = QStringLiteral("Microsoft SQL Server Version ");
    TADOQuery* q = OveltDM1->MainQuery;
    q->Close();
    q->SetSQL({QStringLiteral("select @@version")});
    q->Open();
    if (q->Eof() || q->FieldCount() == 0) {
        q->Close();
        FServerVersion = QStringLiteral("Server did not report version.");
        if (Dialogs().MessageDlg(QStringLiteral("Could not determine MSSQL Version.  OK = 7.x | Cancel = 6.5"),
                                 mtConfirmation, mbOK | mbCancel) == mrOk) {
            FServerVersion += QStringLiteral("(7.x?)");
            return skMSSQL7;
        }
        FServerVersion += QStringLiteral("(6.5?)");
        return skMSSQL;
    }
    const QString text = q->Fields(0)->AsString();
    q->Close();
    // Sixteen characters from index 22 go into the status text. The single character at index 22
    // picks the kind: "7" gives skMSSQL7, anything else skMSSQL.
    FServerVersion += text.mid(22, 16);
    return text.mid(22, 1) == QLatin1String("7") ? skMSSQL7 : skMSSQL;
}

TServerKind TOveltForm::DetectMySQLVersion()
{
    TZMySqlQuery* q = OveltDM1->MySQLQuery1;
    q->Close();
    q->SetSQL({QStringLiteral("select version()")});
    q->Open();
    // An empty answer leaves the version text empty.
    FServerVersion = q->Eof() || q->FieldCount() == 0 ? QString() : q->Fields(0)->AsString();
    q->Close();
    return skMySQL;
}

// ---------------------------------------------------------------------------------------------
// Connect

QString TOveltForm::SavedConnectionsFile() const
{
    // The install folder is used only when it names an existing folder; otherwise the working
    // folder is used.
    const QString dataDir = !InstallDir.isEmpty() && QFileInfo(InstallDir).isDir() ? InstallDir : QDir::currentPath();
    return JoinPath({dataDir, QStringLiteral("tavlodb.conf")});
}

void TOveltForm::Connect1Click()
{
    Guarded([this] { ConnectToDatabase(); });
}

void TOveltForm::Disconnect1Click()
{
    Guarded([this] {
        // If a pending grid edit cannot be ended, the connection stays.
        if (EndResultEdits())
            DisconnectFromDatabase();
    });
}

void TOveltForm::WorkOffLine1Click()
{
    // The action has already toggled its tick.
    FWorkOffLine = WorkOffLine1->isChecked();
}

void TOveltForm::PromptToConnect(const QString& serverKindName)
{
    // No kind named, no question.
    if (serverKindName.isEmpty())
        return;
    if (Dialogs().MessageDlg(QStringLiteral("You are not currently connected to a %1 server.  Would you like to "
                                            "connect now?")
                                 .arg(serverKindName),
                             mtConfirmation, mbYes | mbNo) == mrYes) {
        ConnectToDatabase();
        return;
    }
    // Declining the named kind brings a second, general offer.
    if (Dialogs().MessageDlg(QStringLiteral("You are not currently connected.  Would you like to connect now?"),
                             mtConfirmation, mbYes | mbNo) == mrYes)
        ConnectToDatabase();
}

void TOveltForm::ConnectFromCommandLine(const QStringList& arguments, const QString& password)
{
    auto argumentAfter = [&arguments](const QString& name) {
        const qsizetype i = arguments.indexOf(name);
        // Empty when the flag is missing or is the last argument.
        return i >= 0 && i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
    };
    // Opened by the connect dialog's own routines and taken over as after its OK, so that the
    // session is the one the dialog gives: the management login, the version and the caption.
    const QString oleDb = argumentAfter(QStringLiteral("--connect"));
    if (!oleDb.isEmpty()) {
        QString full = oleDb;
        if (!password.isEmpty())
            full += QStringLiteral(";Password=\"%1\"")
                        .arg(QString(password).replace(QLatin1Char('"'), QLatin1String("\"\"")));
        ConnectWithoutDialog([&full](TSQLConnectForm* dialog) { return dialog->ConnectByConnectionString(full); });
        return;
    }
    const QString mysql = argumentAfter(QStringLiteral("--mysql"));
    if (!mysql.isEmpty()) {
        // The parts are used by position: "h::u" gives "h", an empty second part, "u", and the
        // default "mysql" for the missing fourth. "3306" is used only when the second part is
        // missing, not when it is empty.
        const QStringList p = mysql.split(QLatin1Char(':'));
        ConnectWithoutDialog([&p, &password](TSQLConnectForm* dialog) {
            return dialog->ConnectByMySQLLogin(p.value(0), p.value(1, QStringLiteral("3306")), p.value(2), password,
                                               p.value(3, QStringLiteral("mysql")));
        });
    }
}

void TOveltForm::SetCommandLineConnectionName(const QString& serverName)
{
    // A connection of the command line is one to a server, as the dialog's first way makes it.
    FConnectWay = 0;
    FServerName = serverName;
    FConnectionAlias.clear();
    UpdateCaption(ActiveEditorFile());
}

QString TOveltForm::ActiveEditorFile() const
{
    QWidget* page = PageControl1->currentWidget();
    const TSyntaxMemo* memo = page ? page->findChild<TSyntaxMemo*>() : nullptr;
    // The editor's tool tip holds its file name; no page or no editor gives an empty name.
    return memo ? memo->toolTip() : QString();
}

void TOveltForm::BeginConnect()
{
    // The event carries its own time stamp.
    LogSessionEvent(QStringLiteral("Initiating connection."));
    // Reset so that changes of the databases combo act again.
    FDatabaseTyped = false;
    StatusPanels[3]->clear();
    dbcombobox->setEditText(QString());
}

// Opens the connection through the dialog's routines without showing it, then takes it over as
// connect way 0. Unlike ConnectToDatabase, a missing dialog throws; a failed open sets the window
// off-line.
void TOveltForm::ConnectWithoutDialog(const std::function<bool(TSQLConnectForm*)>& open)
{
    FBusy = true;
    TClearFlag busy{FBusy};
    BeginConnect();
    TSQLConnectForm* dialog = SQLConnectForm;
    if (!dialog)
        throw Exception(QStringLiteral("The connection cannot be opened: the connect dialog is missing."));
    dialog->ADOConnection = OveltDM1->MainADOConnection;
    dialog->SQLServer = FDMOServer;
    if (!open(dialog)) {
        Dialogs().MessageDlg(QStringLiteral("Database not connected.  Editor set to work off line."), mtInformation,
                             mbOK);
        WorkOffLine();
        return;
    }
    TakeOverConnection(dialog, 0);
    // A string that names no server (a driver's file) is named by what the driver says it is.
    QString name = FServerName;
    if (name.isEmpty() && OveltDM1->MainADOConnection->Connected()) {
        const TADOConnection* c = OveltDM1->MainADOConnection;
        const QString database = c->CurrentDatabase();
        // For example DbmsName "SQLite" and database "main" give "SQLite (main)"; with no database
        // the name alone is used.
        name = database.isEmpty() ? c->DbmsName() : QStringLiteral("%1 (%2)").arg(c->DbmsName(), database);
    }
    SetCommandLineConnectionName(name);
}

void TOveltForm::ConnectToDatabase()
{
    FBusy = true;
    TClearFlag busy{FBusy};
    BeginConnect();

    TSQLConnectForm* dialog = SQLConnectForm;
    if (!dialog) {
        // A window made without the program's dialogs has nothing to show: it stays off-line.
        WorkOffLine();
        return;
    }
    // The combo is pointed at the saved connections file before it rereads its entries.
    dialog->TavloAliasCombo1->ConfFile = SavedConnectionsFile();
    dialog->TavloAliasCombo1->RefreshItems();
    dialog->ADOConnection = OveltDM1->MainADOConnection;
    dialog->SQLServer = FDMOServer;

    ForceForegroundWindow();
    LogMessage(QStringLiteral("Showing connection window."), 3);
    if (dialog->exec() != QDialog::Accepted) {
        Dialogs().MessageDlg(QStringLiteral("Database not connected.  Editor set to work off line."), mtInformation,
                             mbOK);
        WorkOffLine();
        return;
    }

    // The window is raised and repainted before the slow take-over, so it does not stay half
    // drawn.
    ForceForegroundWindow();
    repaint();
    QCoreApplication::processEvents();
    LogMessage(QStringLiteral("Received mrOK from connection window."), 4);
    // The dialog's ItemIndex becomes the connect way the caption and the log use.
    TakeOverConnection(dialog, dialog->ItemIndex());
}

// Copies the session out of the dialog, finds the server version per kind, switches the connect
// commands and the off-line mode, binds the grid and lists for the kind, then runs the dialog's
// on-connect command. The procedures and functions tabs and Find Column are hidden first and shown
// again only by the kinds that support them.
void TOveltForm::TakeOverConnection(TSQLConnectForm* dialog, int connectWay)
{
    LogMessage(QStringLiteral("Default Database: ") + dialog->DefaultDatabase, 4);
    CurrentDatabase = dialog->DefaultDatabase;
    FDMOServer = dialog->SQLServer;
    SetTabShown(PageControl2, ProcsTab, false);
    SetTabShown(PageControl2, UDFTab, false);
    FindColumn1->setVisible(false);
    FServerKind = dialog->ServerKind;
    OveltDM1->ServerKind = FServerKind;
    LogMessage(ServerKindName(FServerKind), 4);

    switch (FServerKind) {
    case skMSSQL:
        // The detected kind replaces the dialog's, so a server found to be 7.x is bound below as
        // skMSSQL7.
        FServerKind = DetectMSSQLVersion();
        OveltDM1->ServerKind = FServerKind;
        StatusPanels[4]->setText(FServerVersion);
        FindColumn1->setVisible(true);
        break;
    case skMSSQL7:
        FServerVersion = GetSQLServerVersionText();
        StatusPanels[4]->setText(FServerVersion);
        SetTabShown(PageControl2, ProcsTab, dialog->ServerVersion > 0x6FFFF);
        SetTabShown(PageControl2, UDFTab, dialog->ServerVersion > 0x7FFFF);
        FindColumn1->setVisible(true);
        break;
    case skMySQL:
        DetectMySQLVersion();
        // The numbers are parsed from the bare version text before the "MySQL Server " prefix is
        // added.
        FMySQLVersion = MySQLVersionNumbers(FServerVersion);
        FServerVersion = QStringLiteral("MySQL Server ") + FServerVersion;
        StatusPanels[4]->setText(FServerVersion);
        FindColumn1->setVisible(true);
        break;
    case skAccess:
        FServerVersion = QStringLiteral("MS Access Version ") + OveltDM1->MainADOConnection->DbmsVersion();
        StatusPanels[4]->setText(FServerVersion);
        break;
    default: break;
    }

    LogMessage(QStringLiteral("Connected to ") + FServerVersion, 2);
    SetUpQueryParserForConnection();
    Connect1->setEnabled(false);
    Disconnect1->setEnabled(true);
    FConnected = true;
    FWorkOffLine = false;
    WorkOffLine1->setChecked(false);
    WorkOffLine1->setEnabled(false);

    FServerName = dialog->ServerName;
    FConnectionAlias = dialog->ConnectionName;
    FConnectWay = connectWay;
    if (FConnectWay == 1) {
        LogSessionEvent(QStringLiteral("Connecting via alias."));
        LogSessionEvent(QStringLiteral("Connected to ") + FConnectionAlias);
    } else if (FConnectWay == 2) {
        LogSessionEvent(QStringLiteral("Connecting via directory."));
        LogSessionEvent(QStringLiteral("Connected to ") + FServerName);
    }
    UpdateCaption(QString());
    CreateResultViewers();
    Export1->setEnabled(true);

    switch (FServerKind) {
    case skMSSQL: BindMSSQLConnection(); break;
    case skMSSQL7: BindMSSQL7Connection(CurrentDatabase, true); break;
    case skMySQL: BindMySQLConnection(QString(), true); break;
    case skStandard: BindStandardConnection(); break;
    case skAccess: BindAccessConnection(); break;
    default: break;
    }

    const QString command = dialog->OnConnectCommand;
    // Handed over even when blank; only a non-blank command is run.
    KeepSessionSetUp(command);
    if (!command.trimmed().isEmpty()) {
        LogMessage(QStringLiteral("OnConnectCommand: ") + command, 4);
        RunQuery(command);
    }
}

// ---------------------------------------------------------------------------------------------
// Binding per kind

void TOveltForm::ShowKindControls(bool databaseBox, bool buildScripts, bool buildScriptsMySQL, int buildScriptAs,
                                  bool mysqlAdmin, bool indexPanel)
{
    // A true value shows the combo and its label, but false never hides them.
    if (databaseBox) {
        dbcombobox->setVisible(true);
        Label4->setVisible(true);
    }
    BuildScripts1->setVisible(buildScripts);
    BuildScriptsMySQL1->setVisible(buildScriptsMySQL);
    // A negative value leaves BuildScriptAs1 as it is; a bool argument converts to 0 or 1, so
    // false hides it.
    if (buildScriptAs >= 0)
        BuildScriptAs1->setVisible(buildScriptAs != 0);
    SetTabShown(PageControl1, MySQLAdminTab, mysqlAdmin);
    ServerStatus1->setVisible(mysqlAdmin);
    MySQLVariables1->setVisible(mysqlAdmin);
    IndexPanel->setVisible(indexPanel);
}

void TOveltForm::BindMSSQLConnection()
{
    DBResultsModel->SetDataSource(OveltDM1->DataSource1);
    FieldsListBox->clear();
    LoadMSSQLTables(TablesListBox, Options.FFilterSystemTables);
    LoadDatabases(skMSSQL, dbcombobox);
    ShowKindControls(true, false, false, -1, false, false);
}

void TOveltForm::BindMSSQL7Connection(const QString& databaseName, bool loadDatabases)
{
    // The destructor of the local struct puts the cursor back, also when loading throws.
    SaveAndSetCursor(Qt::WaitCursor);
    struct TRestore {
        ~TRestore() { RestoreDefaultCursor(); }
    } restore;
    const QString database = databaseName.isEmpty() ? CurrentDatabase : databaseName;
    DBResultsModel->SetDataSource(OveltDM1->ADODataSource);
    FieldsListBox->clear();
    LoadMSSQLTablesADO(TablesListBox, Options.FFilterSystemTables);
    const bool dmo = DMOLoggedIn(FDMOServer);
    // Without a database or a management login only the tables are listed.
    if (!database.isEmpty() && dmo) {
        LoadDMOProcedures(FDMOServer.get(), database, StoredProcsListBox, Options.ProcIncludeMasks,
                          Options.ProcExcludeMasks);
        // One flag per loaded procedure, all false, sized after the list is filled.
        FCheckedOutProcs.assign(static_cast<std::size_t>(StoredProcsListBox->count()), false);
        if (SQLConnectForm && SQLConnectForm->ServerVersion > 0x7FFFF)
            LoadDMOFunctions(FDMOServer.get(), database, UDFListBox);
    }
    if (loadDatabases && dmo)
        LoadDMODatabases(FDMOServer.get(), dbcombobox);
    dbcombobox->setEditText(database);
    ShowKindControls(true, true, true, false, false, true);
}

void TOveltForm::BindMySQLConnection(const QString& databaseName, bool loadDatabases)
{
    const QString database = databaseName.isEmpty() ? CurrentDatabase : databaseName;
    DBResultsModel->SetDataSource(OveltDM1->MySQLDataSource);
    FServerVersion.clear();
    UseBacktickQuotes = BacktickQuotesFor(FMySQLVersion);
    FieldsListBox->clear();
    LoadMySQLTables(TablesListBox);
    if (loadDatabases) {
        LoadDatabases(skMySQL, dbcombobox);
        dbcombobox->repaint();
    }
    dbcombobox->setEditText(database);
    lbAvailableDatabases->clear();
    // The available list starts as a copy of the combo's databases.
    for (int i = 0; i < dbcombobox->count(); ++i)
        lbAvailableDatabases->addItem(dbcombobox->itemText(i));
    TRegistry reg;
    const QString adminKey = AdminDatabasesKey(FConnectionAlias);
    // Database names are read as value names of the alias's key, as DisconnectFromDatabase writes
    // them. Each name moves to the admin list and its matches are removed from the available list;
    // MatchFixedString compares the whole text without regard to case.
    if (!adminKey.isEmpty() && reg.KeyExists(adminKey) && reg.OpenKeyReadOnly(adminKey)) {
        QStringList names;
        reg.GetValueNames(names);
        reg.CloseKey();
        lbAdminDatabases->clear();
        for (const QString& name : names) {
            lbAdminDatabases->addItem(name);
            for (QListWidgetItem* item : lbAvailableDatabases->findItems(name, Qt::MatchFixedString))
                delete item;
        }
    }
    ShowKindControls(true, true, true, true, true, true);
}

void TOveltForm::BindStandardConnection()
{
    DBResultsModel->SetDataSource(OveltDM1->DataSource1);
    FServerVersion.clear();
    // Every standard connection here is an ODBC source (there is no driver for Paradox folders),
    // so its tables come from the driver's catalogue, not from the files of a folder.
    LoadADOTables(TablesListBox);
    // Passing false for the database box leaves the combo as it was; it does not hide it.
    ShowKindControls(false, false, false, false, false, false);
}

void TOveltForm::BindAccessConnection()
{
    DBResultsModel->SetDataSource(OveltDM1->ADODataSource);
    FieldsListBox->clear();
    LoadADOTables(TablesListBox);
    LoadDatabases(skAccess, dbcombobox);
    ShowKindControls(true, true, true, true, false, true);
}

void TOveltForm::BindForKind(const QString& databaseName, bool loadDatabases, bool rebindAccess)
{
    // A script runs off-line too: then there is nothing to list.
    if (!FConnected)
        return;
    switch (FServerKind) {
    case skMSSQL: BindMSSQLConnection(); break;
    case skMSSQL7: BindMSSQL7Connection(databaseName, loadDatabases); break;
    case skMySQL: BindMySQLConnection(databaseName, loadDatabases); break;
    case skStandard: BindStandardConnection(); break;
    case skAccess:
        // Only RefreshObjectLists rebinds Access; RebindCurrentDatabase leaves its lists.
        if (rebindAccess)
            BindAccessConnection();
        break;
    default: break;
    }
}

void TOveltForm::RefreshObjectLists(const QString& databaseName)
{
    BindForKind(databaseName, true, true);
}

void TOveltForm::RebindCurrentDatabase()
{
    BindForKind(CurrentDatabase, false, false);
}

// ---------------------------------------------------------------------------------------------
// The databases combo

void TOveltForm::DBComboBoxChange()
{
    // Changes are ignored while a name is being typed; Enter, Return or Tab ends the typing and
    // applies it.
    if (FDatabaseTyped || dbcombobox->currentText().isEmpty())
        return;
    // The lists of the other database replace the rows of the grid (on MySQL they are read
    // through its query): an edit still pending is posted first, or kept, and then nothing
    // switches.
    const QString database = dbcombobox->currentText();
    if (!EndResultEdits()) {
        dbcombobox->setEditText(CurrentDatabase);
        return;
    }
    // The current database changes only once the server has switched: a name it refuses must
    // not become the database the lists and statements go to.
    try {
        ChangeDatabase(FServerKind, database);
    } catch (const EConnectionLost& e) {
        throw e.Reported(QStringLiteral("while switching to the database \"%1\".").arg(database), QString());
    }
    CurrentDatabase = database;
    LogSessionEvent(QStringLiteral("Changed Database to ") + CurrentDatabase);
    // An Access connection gets the new CurrentDatabase but keeps its lists.
    switch (FServerKind) {
    case skMSSQL: BindMSSQLConnection(); break;
    case skMSSQL7: BindMSSQL7Connection(CurrentDatabase, false); break;
    case skMySQL: BindMySQLConnection(CurrentDatabase, false); break;
    case skStandard: BindStandardConnection(); break;
    default: break;
    }
    FieldsListBox->clear();
}

bool TOveltForm::dbcomboboxKeyPress(const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Tab) {
        FDatabaseTyped = false;
        Guarded([this] { DBComboBoxChange(); });
        // Returning true consumes the key, so Tab does not also move the focus.
        return true;
    }
    // Modifier keys alone type nothing.
    if (!key.text().isEmpty() || key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete)
        FDatabaseTyped = true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Caption

void TOveltForm::UpdateCaption(const QString& fileName)
{
    // Without a connection there is no name to show: the caption and the title say no old one.
    const QString label = !FConnected                            ? QString()
                          : FConnectWay == 1 || FConnectWay == 3 ? FConnectionAlias
                                                                 : FServerName;
    if (TApplication* app = Application())
        app->SetTitle(label.isEmpty() ? QStringLiteral("Tavlo Utility") : QStringLiteral("Tavlo Utility - ") + label);
    const QString file = fileName.trimmed();
    const QString head = label.isEmpty() ? QStringLiteral("Tavlo") : QStringLiteral("Tavlo - ") + label;
    // With label "prod" and file "a.sql" the title reads "<name> - prod [a.sql]"; with no file the
    // bracket part is left out.
    setWindowTitle(file.isEmpty() ? head : QStringLiteral("%1 [%2]").arg(head, file));
}

// ---------------------------------------------------------------------------------------------
// Disconnect

void TOveltForm::DisconnectFromDatabase()
{
    OveltDM1->MainADOConnection->Close();
    OveltDM1->MainADOConnection->SetConnectionString(QString());

    // The items own their objects: clearing the lists frees them.
    TablesListBox->clear();
    FieldsListBox->clear();
    StoredProcsListBox->clear();
    UDFListBox->clear();
    Connect1->setEnabled(true);
    Disconnect1->setEnabled(false);
    dbcombobox->setVisible(false);
    dbcombobox->clear();
    dbcombobox->setEditText(QString());
    CurrentDatabase.clear();

    FConnected = false;
    WorkOffLine1->setEnabled(false);
    WorkOffLine1->setChecked(true);
    FWorkOffLine = true;
    StatusPanels[4]->clear();
    StatusPanels[5]->clear();
    BuildScriptsMySQL1->setVisible(false);

    ClearGridCells(StringGrid1);
    ClearGridCells(StringGrid2);
    ClearGridCells(sgAdminStruct);
    TableInfoTree->clear();
    TableInfoTree->setVisible(false);
    ClearAdminTree();
    SetAdminEditState(aeReadOnly);
    btnEditStructure->setEnabled(false);

    OveltDM1->CloseAllQueries();
    // The native MySQL session is closed too, so that nothing of the old connection stays open.
    for (TZMySqlQuery* q : {OveltDM1->MySQLQuery1, OveltDM1->MySQLInfoQuery, OveltDM1->MySQLAdminQuery})
        q->Close();
    if (OveltDM1->MySQLDatabase1->Connected())
        OveltDM1->MySQLDatabase1->Disconnect();
    if (FDMOServer)
        FDMOServer->DisConnect();

    // The admin databases are written back under the alias's key: the old key is deleted, then
    // each name is stored as a value with empty data, which BindMySQLConnection reads on the next
    // connect. This needs FConnectionAlias, so it comes before the alias is cleared below.
    if (const QString key = AdminDatabasesKey(FConnectionAlias); FServerKind == skMySQL && !key.isEmpty()) {
        TRegistry reg;
        reg.DeleteKey(key);
        if (reg.OpenKey(key, true)) {
            for (int i = 0; i < lbAdminDatabases->count(); ++i)
                reg.WriteString(lbAdminDatabases->item(i)->text(), QString());
            reg.CloseKey();
        }
    }

    ClearAdminTree();
    if (MessagesForm) {
        MessagesForm->ClearSearchResults();
        MessagesForm->ClearMessages();
    }
    lbAdminDatabases->clear();
    lbAvailableDatabases->clear();
    BuildScripts1->setVisible(false);
    BuildScriptAs1->setVisible(false);

    LogSessionEvent(QStringLiteral("Disconnected from database ") + FServerName);
    HideTableHint(true);
    FConnectionAlias.clear();
    // Called after the alias is cleared and FConnected is false, so the title names no connection.
    UpdateCaption(ActiveEditorFile());
}
