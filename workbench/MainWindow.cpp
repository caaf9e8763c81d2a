// The main window's layout, creation, first activation, keys, page changes and orderly end.
// The run road is in MainWindow_Run.cpp, the program's start-up in Startup.cpp.
#include "workbench/MainWindow.h"

#include "core/connect/OdbcDataSources.h"
#include "core/connect/SavedConnections.h"
#include "core/connect/StoredLogins.h"
#include "core/session/DataModule.h"
#include "core/session/QueryHistory.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "core/session/StatementWorker.h"
#include "core/sql/StatementSplitter.h"
#include "core/sql/StatementText.h"
#include "core/util/JoinPath.h"
#include "core/util/ProgramVersion.h"
#include "platform/data/ADODB.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/SyntaxMemo.h"
#include "platform/ui/UiScale.h"
#include "workbench/AboutBox.h"
#include "workbench/HintForm.h"
#include "workbench/TimerLabel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

TOveltForm* OveltForm = nullptr;

namespace {

QString CaretText(const TCaretPos& caret)
{
    return QString::asprintf("%6d:%4d", caret.Line + 1, caret.Column + 1);
}

// At least 485 wide and taller than 300, in the UI font's pixels.
QSize MinimumWindowSize()
{
    return {Scaled(485), Scaled(300) + 1};
}

} // namespace

TOveltForm::TOveltForm(const QStringList& arguments, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("OveltForm"));
    OveltForm = this;
    CreateControls();
    CreateMenus();
    CreateStatusBar();
    CreateQueryTabCommands();
    CreateSettingsPage();
    CreateTableHintControls();
    CreateSearchCommands();
    CreateScriptCommands();
    CreateSourceControlCommands();
    FormCreate(arguments);
}

TOveltForm::~TOveltForm()
{
    FormDestroy();
    if (OveltForm == this)
        OveltForm = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Layout

QWidget* TOveltForm::NewPage(const QString& name)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    return page;
}

void TOveltForm::CreateBrowserControls()
{
    GroupBox1 = new QGroupBox(QStringLiteral("Tables/Columns"), MainSplitter);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* split = new QSplitter(Qt::Vertical, GroupBox1);
    PageControl2 = new QTabWidget(split);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    PageControl2->setDocumentMode(true);
    auto page = [&](QWidget*& tab, QListWidget*& list, const char* tabName, const char* listName,
                    const QString& caption) {
        tab = NewPage(QString::fromLatin1(tabName));
        list = new TListBox(tab);
        list->setObjectName(QString::fromLatin1(listName));
        auto* layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(list);
        PageControl2->addTab(tab, caption);
    };
    page(TablesTab, TablesListBox, "TablesTab", "TablesListBox", QStringLiteral("Tables"));
    page(ProcsTab, StoredProcsListBox, "ProcsTab", "StoredProcsListBox", QStringLiteral("Procs"));
    page(UDFTab, UDFListBox, "UDFTab", "UDFListBox", QStringLiteral("UDFs"));
    // Procedures and functions are shown for the SQL Server versions that have them.
    PageControl2->setTabVisible(PageControl2->indexOf(ProcsTab), false);
    PageControl2->setTabVisible(PageControl2->indexOf(UDFTab), false);
    FieldsListBox = new TListBox(split);
    FieldsListBox->setObjectName(QStringLiteral("FieldsListBox"));
    FieldsListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* layout = new QVBoxLayout(GroupBox1);
    const int margin = Scaled(2);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(split);

    TablesPopUp = new QMenu(TablesListBox);
    TablesPopUp->setObjectName(QStringLiteral("TablesPopUp"));
    ProcsPopUp = new QMenu(StoredProcsListBox);
    ProcsPopUp->setObjectName(QStringLiteral("ProcsPopUp"));
    FieldsPopUp = new QMenu(FieldsListBox);
    FieldsPopUp->setObjectName(QStringLiteral("FieldsPopUp"));
    WireBrowserControls();
    WireTemplateCommands();
}

void TOveltForm::CreateStructureControls()
{
    auto grid = [](const char* name, QWidget* parent) {
        auto* g = new TStringGrid(parent);
        g->setObjectName(QString::fromLatin1(name));
        g->SetColCount(6);
        g->SetRowCount(2);
        g->SetFixedRows(1);
        g->verticalHeader()->setDefaultSectionSize(Scaled(16));
        g->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        g->setVisible(false);
        return g;
    };
    TableInfoSplitter = new QSplitter(Qt::Horizontal, StructureTab);
    TableInfoSplitter->setObjectName(QStringLiteral("TableInfoSplitter"));
    StructureSplitter = new QSplitter(Qt::Vertical, TableInfoSplitter);
    StringGrid1 = grid("StringGrid1", StructureSplitter);
    IndexPanel = new QWidget(StructureSplitter);
    IndexPanel->setObjectName(QStringLiteral("IndexPanel"));
    StringGrid2 = grid("StringGrid2", IndexPanel);
    auto* indexLayout = new QVBoxLayout(IndexPanel);
    indexLayout->setContentsMargins(0, 0, 0, 0);
    indexLayout->addWidget(StringGrid2);
    StructureSplitter->setStretchFactor(0, 1);
    StructureSplitter->setStretchFactor(1, 0);
    // The index panel starts at its stored default height.
    StructureSplitter->setSizes({Scaled(400), Scaled(80)});
    TableInfoTree = new QTreeWidget(TableInfoSplitter);
    TableInfoTree->setObjectName(QStringLiteral("TableInfoTree"));
    TableInfoTree->setHeaderHidden(true);
    TableInfoTree->setVisible(false);
    TableInfoSplitter->setStretchFactor(0, 1);
    TableInfoSplitter->setStretchFactor(1, 0);
    auto* layout = new QVBoxLayout(StructureTab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TableInfoSplitter);
    StructureStringGridPopUp = new QMenu(StructureTab);
    StructureStringGridPopUp->setObjectName(QStringLiteral("StructureStringGridPopUp"));
    WireStructureControls();
}

void TOveltForm::CreateControls()
{
    setWindowTitle(QStringLiteral("Varnholt Research - Ovelt/Utility"));
    resize(Scaled(QSize(649, 527)));
    setMinimumSize(MinimumWindowSize());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    QStyle* st = style();

    // Toolbars sit on the window, so Run serves the History page as well as the query page.
    ToolBar1 = addToolBar(QStringLiteral("Main/SQL"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar1->setMovable(false);
    RunButton = ToolBar1->addAction(st->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("Run SQL"));
    RunButton->setObjectName(QStringLiteral("RunButton"));
    RunButton->setToolTip(QStringLiteral("Run the statements of the editor"));
    CancelButton = ToolBar1->addAction(st->standardIcon(QStyle::SP_BrowserStop), QStringLiteral("Cancel"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setEnabled(false);
    ToolBar1->addSeparator();
    BackButton = ToolBar1->addAction(st->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Query/Script"));
    BackButton->setObjectName(QStringLiteral("BackButton"));
    ResultsButton = ToolBar1->addAction(st->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("Results"));
    ResultsButton->setObjectName(QStringLiteral("ResultsButton"));
    ToolBar1->addSeparator();
    TimerLabel1 = new TTimerLabel(ToolBar1);
    TimerLabel1->setObjectName(QStringLiteral("TimerLabel1"));
    TimerLabel1->setStyleSheet(QString());
    TimerLabel1->setForegroundRole(QPalette::ButtonText);
    TimerLabel1->setContentsMargins(Scaled(8), 0, Scaled(8), 0);
    ToolBar1->addWidget(TimerLabel1);
    ProgressBar1 = new QProgressBar(ToolBar1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMaximumWidth(Scaled(120));
    ProgressBar1->setMaximumHeight(Scaled(14));
    ToolBar1->addWidget(ProgressBar1);

    // The editing bar and the database bar take the row below: beside the main bar they would
    // not fit the window's width in this font.
    addToolBarBreak();
    ToolPanel = addToolBar(QStringLiteral("Editing"));
    ToolPanel->setObjectName(QStringLiteral("ToolPanel"));
    ToolPanel->setMovable(false);
    // The editing commands of the bar come with the query tabs.

    dbToolBar = addToolBar(QStringLiteral("DB Tools"));
    dbToolBar->setObjectName(QStringLiteral("dbToolBar"));
    dbToolBar->setMovable(false);
    // In a plain box, so each of the two can be shown and hidden on its own.
    auto* databases = new QWidget(dbToolBar);
    auto* databasesLayout = new QHBoxLayout(databases);
    databasesLayout->setContentsMargins(Scaled(4), 0, Scaled(4), 0);
    Label4 = new QLabel(QStringLiteral("Databases:"), databases);
    Label4->setObjectName(QStringLiteral("Label4"));
    dbcombobox = new QComboBox(databases);
    dbcombobox->setObjectName(QStringLiteral("dbcombobox"));
    dbcombobox->setEditable(true);
    dbcombobox->setInsertPolicy(QComboBox::NoInsert);
    dbcombobox->setMinimumWidth(Scaled(160));
    databasesLayout->addWidget(Label4);
    databasesLayout->addWidget(dbcombobox);
    dbToolBar->addWidget(databases);
    // Shown once a connection lists its databases.
    Label4->setVisible(false);
    dbcombobox->setVisible(false);
    // Only the user's own changes switch the database: a pick from the list or typed text.
    connect(dbcombobox, &QComboBox::activated, this, [this](int) { Guarded([this] { DBComboBoxChange(); }); });
    connect(dbcombobox->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString&) { Guarded([this] { DBComboBoxChange(); }); });

    connect(RunButton, &QAction::triggered, this, [this] { RunButtonClick(); });
    connect(CancelButton, &QAction::triggered, this, [this] { CancelButtonClick(); });
    connect(BackButton, &QAction::triggered, this, [this] { BackButtonClick(); });
    connect(ResultsButton, &QAction::triggered, this, [this] { ResultsButtonClick(); });

    // The object browser stays beside every page.
    MainSplitter = new QSplitter(Qt::Horizontal, this);
    MainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    setCentralWidget(MainSplitter);
    CreateBrowserControls();
    PageControl1 = new QTabWidget(MainSplitter);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    MainSplitter->setStretchFactor(0, 0);
    MainSplitter->setStretchFactor(1, 1);
    MainSplitter->setSizes({qRound(width() * 0.18), width() - qRound(width() * 0.18)});

    // Query page: the editor over its messages panel.
    SyntaxMemo1 = new TSyntaxMemo;
    SyntaxMemo1->setObjectName(QStringLiteral("SyntaxMemo1"));
    // The two editors of the form print with a header of file, date and page, in black and white.
    const TSyntaxMemo::TPrintOptions formPrint{true, true, true, true, true};
    SyntaxMemo1->PrintOptions = formPrint;
    QueryTab = new TQueryPage(SyntaxMemo1, QStringLiteral("QueryTab"), QStringLiteral("MessagesPanel"));
    MessagesPanel = QueryTab->MessagesPanel();
    PageControl1->addTab(QueryTab, QStringLiteral("&Query/SQL"));

    // Results page: the grid shows the data set of the connection kind's data source.
    ResultsTab = NewPage(QStringLiteral("ResultsTab"));
    CreateResultsControls();
    PageControl1->addTab(ResultsTab, QStringLiteral("&Results"));

    StructureTab = NewPage(QStringLiteral("StructureTab"));
    CreateStructureControls();
    PageControl1->addTab(StructureTab, QStringLiteral("&Structure"));

    // History page: the stored statements beside the editor that runs one again.
    auto* historySplit = new QSplitter(Qt::Horizontal);
    HistoryListPanel = new QWidget(historySplit);
    HistoryListPanel->setObjectName(QStringLiteral("HistoryListPanel"));
    auto* historyListLayout = new QVBoxLayout(HistoryListPanel);
    historyListLayout->setContentsMargins(0, 0, 0, 0);
    HistoryListBox = new QListWidget(HistoryListPanel);
    HistoryListBox->setObjectName(QStringLiteral("HistoryListBox"));
    historyListLayout->addWidget(HistoryListBox);
    HistoryMemo = new TSyntaxMemo(historySplit);
    HistoryMemo->setObjectName(QStringLiteral("HistoryMemo"));
    HistoryMemo->PrintOptions = formPrint;
    // The list keeps its width as the window grows, as the object browser does.
    historySplit->setStretchFactor(0, 0);
    historySplit->setStretchFactor(1, 1);
    HistoryTab = new TQueryPage(historySplit, QStringLiteral("HistoryTab"), QStringLiteral("HistoryMessagesPanel"));
    HistoryMessagesPanel = HistoryTab->MessagesPanel();
    PageControl1->addTab(HistoryTab, QStringLiteral("H&istory"));

    // The other pages, each filled by the file of its feature (the settings page's controls are
    // made after the Stats/Log page's).
    SettingsTab = NewPage(QStringLiteral("SettingsTab"));
    PageControl1->addTab(SettingsTab, QStringLiteral("S&ettings"));
    HelpTab = NewPage(QStringLiteral("HelpTab"));
    CreateHelpControls();
    PageControl1->addTab(HelpTab, QStringLiteral("&Help"));
    MySQLAdminTab = NewPage(QStringLiteral("MySQLAdminTab"));
    CreateMySQLAdminControls();
    PageControl1->addTab(MySQLAdminTab, QStringLiteral("MySQL Admin"));
    PageControl1->setTabVisible(PageControl1->indexOf(MySQLAdminTab), false);
    IncidentTab = NewPage(QStringLiteral("IncidentTab"));
    CreateIncidentControls();
    PageControl1->addTab(IncidentTab, QStringLiteral("S&ubmit Incident"));
    StatsTab = NewPage(QStringLiteral("StatsTab"));
    PageControl1->addTab(StatsTab, QStringLiteral("Stats/&Log"));
    CreateStatsControls();

    QueryParserComp1 = new TQueryParserComp(this);
    QueryParserComp1->setObjectName(QStringLiteral("QueryParserComp1"));
    SetUpQueryParserForConnection();
    QueryParserComp1->OnStatementDelimiter = [this](TQueryParserComp* sender, QString statement) {
        QueryParserComp1StatementDelimiter(sender, std::move(statement));
    };

    ThreadedQueryTimer = new QTimer(this);
    ThreadedQueryTimer->setObjectName(QStringLiteral("ThreadedQueryTimer"));
    ThreadedQueryTimer->setInterval(1000);
    connect(ThreadedQueryTimer, &QTimer::timeout, this, [this] { ThreadedQueryTimerTimer(); });

    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    WireHistoryControls();
}

void TOveltForm::CreateMenus()
{
    QStyle* st = style();
    QMenuBar* bar = menuBar();

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    Exit1 = file->addAction(st->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("E&xit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    connect(Exit1, &QAction::triggered, this, &QWidget::close);

    QMenu* database = bar->addMenu(QStringLiteral("&Database"));
    Connect1 = database->addAction(QStringLiteral("&Connect..."));
    Connect1->setObjectName(QStringLiteral("Connect1"));
    WorkOffLine1 = database->addAction(QStringLiteral("Work &Off-Line"));
    WorkOffLine1->setObjectName(QStringLiteral("WorkOffLine1"));
    WorkOffLine1->setCheckable(true);
    Disconnect1 = database->addAction(QStringLiteral("&Disconnect"));
    Disconnect1->setObjectName(QStringLiteral("Disconnect1"));
    Disconnect1->setEnabled(false);
    database->addSeparator();
    auto item = [&](QAction*& action, const char* name, const QString& caption, bool visible) {
        action = database->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setVisible(visible);
    };
    item(ODBCAdministrator1, "ODBCAdministrator1", QStringLiteral("ODBC Administrator"), true);
    item(BDEAdministrator1, "BDEAdministrator1", QStringLiteral("BDE Administrator"), true);
    // There is no BDE here to administer.
    BDEAdministrator1->setEnabled(false);
    connect(ODBCAdministrator1, &QAction::triggered, this, [this] { Guarded([] { RunODBCAdministrator(); }); });
    connect(BDEAdministrator1, &QAction::triggered, this, [this] { Guarded([] { RunBDEAdministrator(); }); });
    connect(Connect1, &QAction::triggered, this, [this] { Connect1Click(); });
    connect(Disconnect1, &QAction::triggered, this, [this] { Disconnect1Click(); });
    connect(WorkOffLine1, &QAction::triggered, this, [this] { WorkOffLine1Click(); });

    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    BuildScripts1 = options->addAction(QStringLiteral("Build Scripts..."));
    BuildScripts1->setObjectName(QStringLiteral("BuildScripts1"));
    BuildScripts1->setVisible(false);
    // A menu whose items all are hidden for the connection would drop down empty: it goes too.
    auto showOptions = [options] {
        bool any = false;
        for (const QAction* a : options->actions())
            any = any || (a->isVisible() && !a->isSeparator());
        options->menuAction()->setVisible(any);
    };
    connect(BuildScripts1, &QAction::changed, options, showOptions);
    showOptions();

    CreateSearchMenu();

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    QMenu* toolbars = view->addMenu(QStringLiteral("&Toolbars"));
    auto toggle = [&](QAction*& item, const char* name, const QString& caption, QToolBar* toolbar) {
        item = toolbars->addAction(caption);
        item->setObjectName(QLatin1String(name));
        item->setCheckable(true);
        // The check mark follows the toolbar, however it was shown or hidden.
        connect(item, &QAction::triggered, toolbar, &QToolBar::setVisible);
        connect(toolbar, &QToolBar::visibilityChanged, item,
                [item, toolbar] { item->setChecked(!toolbar->isHidden()); });
    };
    toggle(MainSQL1, "MainSQL1", QStringLiteral("Main/SQL"), ToolBar1);
    toggle(Editing1, "Editing1", QStringLiteral("Editing"), ToolPanel);
    toggle(DBTools1, "DBTools1", QStringLiteral("DB Tools"), dbToolBar);
    view->addSeparator();
    view->addAction(BackButton);
    view->addAction(ResultsButton);
    // The MySQL server's own lists, shown for MySQL connections only.
    view->addSeparator();
    ServerStatus1 = view->addAction(QStringLiteral("Server Status"));
    ServerStatus1->setObjectName(QStringLiteral("ServerStatus1"));
    MySQLVariables1 = view->addAction(QStringLiteral("MySQL Variables"));
    MySQLVariables1->setObjectName(QStringLiteral("MySQLVariables1"));
    for (QAction* a : {ServerStatus1, MySQLVariables1})
        a->setVisible(false);
    connect(ServerStatus1, &QAction::triggered, this, [this] { Guarded([this] { ServerStatus1Click(); }); });
    connect(MySQLVariables1, &QAction::triggered, this, [this] { Guarded([this] { MySQLVariables1Click(); }); });

    Help1 = bar->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    CreateHelpMenu(Help1);

    // The hidden "SQL" menu: never shown, its shortcuts work through the window.
    sql1 = new QMenu(QStringLiteral("SQL"), this);
    sql1->setObjectName(QStringLiteral("sql1"));
    auto shortcut = [&](QAction*& item, const char* name, const QString& caption, const QKeySequence& key,
                        std::function<void()> handler) {
        item = sql1->addAction(caption);
        item->setObjectName(QLatin1String(name));
        item->setShortcut(key);
        item->setShortcutContext(Qt::WindowShortcut);
        addAction(item);
        connect(item, &QAction::triggered, this, std::move(handler));
    };
    shortcut(Execute1, "Execute1", QStringLiteral("Execute"), QKeySequence(Qt::CTRL | Qt::Key_E),
             [this] { Execute1Click(); });
    // Its key is the auto-run key of the settings.
    shortcut(HotKeyExecute1, "HotKeyExecute1", QStringLiteral("Execute"), QKeySequence(Qt::Key_F5),
             [this] { HotKeyExecute1Click(); });
    shortcut(GotoQueryTab, "GotoQueryTab", QStringLiteral("Query"), QKeySequence(Qt::ALT | Qt::Key_Q),
             [this] { ShowPage(QueryTab); });
    shortcut(GotoResultsTab, "GotoResultsTab", QStringLiteral("Results"), QKeySequence(Qt::ALT | Qt::Key_R),
             [this] { ShowPage(ResultsTab); });
    shortcut(GotoStructureTab, "GotoStructureTab", QStringLiteral("Structure"), QKeySequence(Qt::ALT | Qt::Key_S),
             [this] { ShowPage(StructureTab); });
    shortcut(GotoHistoryTab, "GotoHistoryTab", QStringLiteral("History"), QKeySequence(Qt::ALT | Qt::Key_I),
             [this] { ShowPage(HistoryTab); });
    shortcut(GottoSettingsTab, "GottoSettingsTab", QStringLiteral("Settings"), QKeySequence(Qt::ALT | Qt::Key_E),
             [this] { ShowPage(SettingsTab); });
    shortcut(GotoHelpTab, "GotoHelpTab", QStringLiteral("Help"), QKeySequence(Qt::ALT | Qt::Key_H),
             [this] { ShowPage(HelpTab); });
    shortcut(GotoSubmitTab, "GotoSubmitTab", QStringLiteral("Submit Incident"), QKeySequence(Qt::ALT | Qt::Key_U),
             [this] { ShowPage(IncidentTab); });
    shortcut(GotoStatsTab1, "GotoStatsTab1", QStringLiteral("Stats/Log"), QKeySequence(Qt::ALT | Qt::Key_L),
             [this] { ShowPage(StatsTab); });
    PagePopUp = new QMenu(PageControl1);
    PagePopUp->setObjectName(QStringLiteral("PagePopUp"));
    ShowMessagesWindow1 = PagePopUp->addAction(QStringLiteral("Show Messages Window"));
    ShowMessagesWindow1->setObjectName(QStringLiteral("ShowMessagesWindow1"));
    connect(ShowMessagesWindow1, &QAction::triggered, this,
            [this] { Guarded([this] { ShowMessagesWindow1Click(); }); });
    PageControl1->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PageControl1->tabBar(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PagePopUp->popup(PageControl1->tabBar()->mapToGlobal(at)); });
    // The tab captions' own mnemonics would fight the shortcuts above for the same keys.
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->tabBar()->setShortcutEnabled(i, false);
}

void TOveltForm::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    const int widths[6] = {65, 80, 50, 50, 190, 50};
    for (int i = 0; i < 6; ++i) {
        StatusPanels[i] = new QLabel(bar);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
        StatusPanels[i]->setFrameShadow(QFrame::Sunken);
        StatusPanels[i]->setMinimumWidth(Scaled(widths[i]));
        // The server version shows whole: its panel grows past its width to fit the text.
        if (i < 4)
            StatusPanels[i]->setMaximumWidth(Scaled(widths[i]));
        bar->addWidget(StatusPanels[i], i == 5 ? 1 : 0);
    }
    StatusPanels[0]->setText(CaretText({}));
    StatusPanels[2]->setText(QStringLiteral("INS"));
    StatusPanels[2]->setAlignment(Qt::AlignCenter);
    StatusPanels[3]->setAlignment(Qt::AlignCenter);
}

QString TOveltForm::StatusPanelText(int panel) const
{
    return panel >= 0 && panel < 6 ? StatusPanels[panel]->text() : QString();
}

void TOveltForm::SetStatusPanelText(int panel, const QString& text)
{
    if (panel >= 0 && panel < 6)
        StatusPanels[panel]->setText(text);
}

// ---------------------------------------------------------------------------------------------
// Creation and activation

void TOveltForm::FormCreate(const QStringList& arguments)
{
    LogMessage(QStringLiteral("Creating main form."), 4);
    // The one-time offer to convert the stored logins; a settings store that cannot be written
    // must not cost the user the window.
    try {
        CheckEncryptionUpgrade();
    } catch (const Exception& e) {
        ReportException(e);
    }
    if (TApplication* app = Application())
        app->OnException = [this](const Exception& e) { ApplicationException(e); };
    // The keyword file was read before any window could say what was wrong with it.
    if (const QString problem = KeywordFileProblem(); !problem.isEmpty())
        ReportException(Exception(problem));

    FBusy = true;
    try {
        ReadCommandLine(arguments);
        LoadEditorPreferences();
        FActiveMemo = SyntaxMemo1;
        CreateSearchHistory();
        // In the data folder, which LoadSettings may still change.
        FCodeTemplatesFile = JoinPath({InstallDir, QStringLiteral("codetmp.dat")});
        FAutoReplaceFile = JoinPath({InstallDir, QStringLiteral("autorep.dat")});

        // The two messages windows belong to the program, not to a page: a page only docks them.
        MessagesForm = new TMessagesForm(nullptr, QStringLiteral("MessagesForm"));
        MessagesForm->SetMemoFont(SyntaxMemo1->Font());
        WireSearchHits(MessagesForm);
        MessagesPanel->SetMessagesWindow(MessagesForm);
        FHistoryMessagesForm = new TMessagesForm(nullptr, QStringLiteral("HistoryMessagesForm"));
        FHistoryMessagesForm->SetMemoFont(SyntaxMemo1->Font());
        WireSearchHits(FHistoryMessagesForm);
        HistoryMessagesPanel->SetMessagesWindow(FHistoryMessagesForm);
        FRouter.SetPanels(MessagesPanel, HistoryMessagesPanel);
        FRouter.SetMainWindow(this);

        LoadSettings();
        LogSessionEvent(QStringLiteral("Tavlo Version %1").arg(ProgramVersionText()));
        LogSessionEvent(QStringLiteral("Program started"));
        ShowDefaultTab();

        MainSQL1->setChecked(true);
        Editing1->setChecked(true);
        DBTools1->setChecked(false);
        dbToolBar->hide();

        if (!FStartupFile.isEmpty()) {
            SyntaxMemo1->LoadFromFile(FStartupFile);
            SyntaxMemo1->setToolTip(FStartupFile);
        }
    } catch (const Exception& e) {
        // A start-up file that cannot be read must not cost the user the window.
        ReportException(e);
    }
    FBusy = false;
    // The connection types are read only when a dialog offers them; a file that gives none is
    // named now, as the keyword file is, with the data folder settled.
    if (const QString problem = ReadConnectionTypes(DriversFileFor(SavedConnectionsFile())).Problem; !problem.isEmpty())
        ReportException(Exception(problem));
    FFirstActivation = true;

    SetQueryExportHooks(true);
    FQueryPage = QueryTab;
    FQueryMemo = SyntaxMemo1;

    SyntaxMemo1->OnCaretMove = [this](int line, int column) {
        if (FActiveMemo == SyntaxMemo1)
            StatusPanels[0]->setText(CaretText({line, column}));
    };
    SyntaxMemo1->OnChange = [this] { Guarded([this] { SyntaxMemo1Change(); }); };
    qApp->installEventFilter(this);
}

void TOveltForm::ReadCommandLine(const QStringList& arguments)
{
    FStartupFile.clear();
    if (arguments.size() > 1) {
        const QFileInfo first(arguments.at(1));
        if (first.exists() && first.isFile())
            FStartupFile = first.absoluteFilePath();
    }
    // Paths begin with "/" here, so only the whole argument counts as the switch.
    FShowSourceControl = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a.compare(QLatin1String("-scc"), Qt::CaseInsensitive) == 0 ||
            a.compare(QLatin1String("/scc"), Qt::CaseInsensitive) == 0)
            FShowSourceControl = true;
    }
    SourceControlSeparator->setVisible(FShowSourceControl);
    SourceControl1->menuAction()->setVisible(FShowSourceControl);
}

void TOveltForm::ApplicationException(const Exception& e)
{
    // TApplication has shown the error box.
    LogSessionError(e.Message());
}

void TOveltForm::FormActivate()
{
    if (!FFirstActivation)
        return;
    MessagesPanel->DockWindow();
    HistoryMessagesPanel->DockWindow();
    FMessagesDocked = true;
    FFirstActivation = false;
    // A connection adopted before the first activation (the developer switches) stays.
    if (FConnected)
        return;
    if (Options.AutoConnectDialog && !(Options.NoConnectDialogOnFileOpen && !FStartupFile.isEmpty())) {
        ForceForegroundWindow();
        ConnectToDatabase();
        return;
    }
    WorkOffLine();
}

void TOveltForm::WorkOffLine()
{
    FWorkOffLine = true;
    WorkOffLine1->setChecked(true);
    WorkOffLine1->setEnabled(true);
    FConnected = false;
    Disconnect1->setEnabled(false);
}

void TOveltForm::About1Click()
{
    if (AboutBox)
        AboutBox->exec();
}

void TOveltForm::UseConnection(TServerKind kind)
{
    FConnected = true;
    FWorkOffLine = false;
    FServerKind = kind;
    OveltDM1->ServerKind = kind;
    SetUpQueryParserForConnection();
    WorkOffLine1->setChecked(false);
    WorkOffLine1->setEnabled(false);
    Connect1->setEnabled(false);
    Disconnect1->setEnabled(true);
    Export1->setEnabled(true);
    // The column search serves the kinds that have a searcher for it.
    FindColumn1->setVisible(kind == skMSSQL || kind == skMSSQL7 || kind == skMySQL);
    CreateResultViewers();
    switch (kind) {
    case skMSSQL7:
    case skAccess: DBResultsModel->SetDataSource(OveltDM1->ADODataSource); break;
    case skMySQL: DBResultsModel->SetDataSource(OveltDM1->MySQLDataSource); break;
    default: DBResultsModel->SetDataSource(OveltDM1->DataSource1); break;
    }
    if (kind == skMySQL) {
        FMySQLVersion = MySQLVersionNumbers(OveltDM1->MySQLDatabase1->ServerVersion());
        StatusPanels[4]->setText(OveltDM1->MySQLDatabase1->ServerVersion());
    } else if (OveltDM1->MainADOConnection->Connected()) {
        StatusPanels[4]->setText(OveltDM1->MainADOConnection->DbmsVersion());
    }
}

bool TOveltForm::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        Guarded([this] { FormActivate(); });
    return QMainWindow::event(e);
}

// ---------------------------------------------------------------------------------------------
// Keys, size and pages

bool TOveltForm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseMove && FHintForm)
        TableHintMouseMove(watched, static_cast<QMouseEvent*>(e));
    // The hint floats above everything: a modal dialog it covered could not be read, nor the
    // hint closed while the dialog holds the input.
    if (e->type() == QEvent::Show && FHintForm && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w != FHintForm && w->isWindow() && w->isModal())
            HideTableHint(false);
    }
    // The Stats/Log page's picture opens the about box.
    if (watched == Image1 && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        Guarded([this] { About1Click(); });
        return true;
    }
    // Ctrl+Tab in the object browser steps over its hidden pages.
    if (e->type() == QEvent::KeyPress && watched == PageControl2) {
        auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier)) {
            StepBrowserPage(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier) ? -1 : 1);
            return true;
        }
    }
    // The window sees each key first, once, at the widget that receives it.
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        if (w->window() == this && (w == focus || (!focus && w == this))) {
            bool consumed = false;
            Guarded([&] { consumed = FormKeyDown(*static_cast<QKeyEvent*>(e)); });
            if (consumed)
                return true;
        }
        // The databases combo's own keys, after the window has seen them.
        if (watched == dbcombobox->lineEdit() && dbcomboboxKeyPress(*static_cast<QKeyEvent*>(e)))
            return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void TOveltForm::ForceForegroundWindow()
{
    // A window manager may refuse focus stealing; the window then only asks for attention.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

bool TOveltForm::FormKeyDown(QKeyEvent& key)
{
    // Esc belongs to the browser on the Help page: it neither goes back nor clears an editor.
    if (key.key() == Qt::Key_Escape && PageControl1->currentWidget() == HelpTab)
        return true;
    if (key.key() == Qt::Key_F3) {
        QWidget* page = PageControl1->currentWidget();
        // In the History list F3 is the list's own: the next line that Locate finds.
        if (QApplication::focusWidget() == HistoryListBox)
            return false;
        if (page != ResultsTab && page != StructureTab && page != SettingsTab && page != HelpTab && page != IncidentTab)
            FindAgain1Click();
        return false;
    }
    if (key.key() != Qt::Key_Escape) {
        FEscapePending = false;
        StatusPanels[3]->clear();
        return false;
    }
    if (!Options.EscapeClearsActiveMemo) {
        BackButtonClick();
        if (FQueryMemo)
            FQueryMemo->setFocus();
        return false;
    }
    if (!FEscapePending) {
        // Going back first: the page change it causes would forget the mark.
        BackButtonClick();
        FEscapePending = true;
        StatusPanels[3]->setText(QStringLiteral("ESC"));
        if (FQueryPage == HistoryTab)
            HistoryMemo->setFocus();
        else if (FQueryMemo)
            FQueryMemo->setFocus();
        return false;
    }
    StatusPanels[3]->clear();
    if (FActiveMemo)
        FActiveMemo->Clear();
    FEscapePending = false;
    return false;
}

void TOveltForm::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    FormResize();
}

void TOveltForm::FormResize()
{
    const QSize least = MinimumWindowSize();
    const int w = std::max(width(), least.width());
    const int h = std::max(height(), least.height());
    if (w != width() || h != height())
        resize(w, h);
}

void TOveltForm::ShowPage(QWidget* page)
{
    if (page)
        PageControl1->setCurrentWidget(page);
}

void TOveltForm::BackButtonClick()
{
    ShowPage(FQueryPage ? FQueryPage.data() : QueryTab);
}

void TOveltForm::ResultsButtonClick()
{
    ShowPage(ResultsTab);
}

void TOveltForm::PageControl1Change()
{
    FSetBookmarkPending = false;
    FGotoBookmarkPending = false;
    FSwallowKey = false;
    FEscapePending = false;
    StatusPanels[3]->clear();
    QWidget* page = PageControl1->currentWidget();
    if (page == HistoryTab) {
        LoadQueryHistory(HistoryListBox);
        if (!FQueryRunning)
            RunButton->setEnabled(!HistoryMemo->Text().isEmpty());
        FActiveMemo = HistoryMemo;
    }
    if (page == SettingsTab)
        FillFiltersList();
    auto* pageMemo = page ? page->findChild<TSyntaxMemo*>() : nullptr;
    if (page != HistoryTab && pageMemo)
        FActiveMemo = pageMemo;
    // The caption names the connection and the file of the page's editor.
    UpdateCaption(pageMemo ? pageMemo->toolTip() : QString());
    if (FActiveMemo && (pageMemo || page == HistoryTab))
        StatusPanels[0]->setText(CaretText(FActiveMemo->CaretPos()));
    if (page == HelpTab && !FHelpPageLoaded)
        Guarded([this] { ShowHelpPageFirstTime(); });
    if (page == MySQLAdminTab)
        Guarded([this] { BuildDatabaseTree(); });
    if (page == IncidentTab)
        Guarded([this] { GatherDebugInfo(); });
    // The memo viewer comes back with the Results page through the results' own page handler.
}

// ---------------------------------------------------------------------------------------------
// Closing

bool TOveltForm::FormCloseQuery()
{
    // The results' edits are posted first, then each modified query editor is offered for
    // saving; the user may cancel.
    return EndResultEdits() && CloseAllQueryTabs();
}

void TOveltForm::closeEvent(QCloseEvent* e)
{
    bool mayClose = false;
    Guarded([&] { mayClose = FormCloseQuery(); });
    if (!mayClose) {
        e->ignore();
        return;
    }
    Guarded([this] { FormClose(); });
    e->accept();
}

void TOveltForm::FormClose()
{
    // A running worker shares the data module's query: let it end before anything closes.
    if (FQueryThread) {
        QPointer<TSimpleQueryThread> worker = FQueryThread;
        if (worker->Running && worker->CanCancel()) {
            try {
                worker->Cancel();
            } catch (const Exception&) {
            }
        }
        while (worker && !worker->Finished)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    FStatements.clear();
    CloseSearchDialogs();
    // The list items own their objects: clearing the lists frees them.
    FieldsListBox->clear();
    TablesListBox->clear();
    if (FConnected && OveltDM1)
        DisconnectFromDatabase();
    // A settings folder that cannot be written must not keep the window open.
    try {
        SaveSettings();
    } catch (const Exception& e) {
        ReportException(e);
    }
    FreeResultViewers();
    try {
        if (Options.FClearHistoryOnClose)
            ClearQueryHistory();
    } catch (const Exception& e) {
        ReportException(e);
    }
}

void TOveltForm::FormDestroy()
{
    qApp->removeEventFilter(this);
    FreeTableHint();
    FreeSearchHistory();
    if (TApplication* app = Application())
        app->OnException = nullptr;
    SetQueryExportHooks(false);
    // The program owns the messages windows; they go before the window that docks them.
    delete FHistoryMessagesForm.data();
    delete MessagesForm;
    MessagesForm = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Run and Cancel commands

void TOveltForm::RunButtonClick()
{
    Guarded([this] {
        if (!FActiveMemo || FActiveMemo->Text().trimmed().size() <= 2)
            return;
        const QString text = PageControl1->currentWidget() == HistoryTab ? HistoryMemo->Text() : FActiveMemo->Text();
        RetitleAddedTab();
        RunQuery(text);
    });
}

void TOveltForm::Execute1Click()
{
    Guarded([this] {
        if (!FActiveMemo)
            return;
        RunQuery(FActiveMemo->SelLength() > 0 ? FActiveMemo->SelText() : FActiveMemo->Text());
    });
}

void TOveltForm::CancelButtonClick()
{
    Guarded([this] {
        if (!FQueryThread) {
            SetQueryRunning(false);
            return;
        }
        if (!FQueryThread->Running)
            return;
        ThreadedQueryTimer->stop();
        // Run stays off until the worker's own last callback: the statement is still running.
        FQueryCancelling = true;
        CancelButton->setEnabled(false);
        CancelButton->setText(QStringLiteral("Cancelling..."));
        try {
            FQueryThread->Cancel();
        } catch (...) {
            FQueryCancelling = false;
            CancelButton->setText(QStringLiteral("Cancel"));
            CancelButton->setEnabled(FQueryRunning);
            if (FQueryRunning)
                ThreadedQueryTimer->start();
            throw;
        }
    });
}

void TOveltForm::ReportException(const Exception& e)
{
    // Whatever found the link gone (a statement, a switch of the database), the window shows
    // where the reopened session is before the box says what happened, and the box says what
    // the session lost even where the work that met it did not word it.
    FollowLostLink(e);
    const auto* lost = dynamic_cast<const EConnectionLost*>(&e);
    const std::optional<EConnectionLost> told =
        lost && !lost->IsReported() ? std::optional(lost->Reported(QString(), QString())) : std::nullopt;
    const Exception& shown = told ? *told : e;
    if (TApplication* app = Application())
        app->HandleException(shown);
    else
        Dialogs().MessageDlg(shown.Message(), mtError, mbOK);
}
