// The main window's life: the program's start-up order, the layout, the command line, the first
// activation, keys, size limits, page changes and closing.
#include "workbench/MainWindow.h"

#include "core/session/DataModule.h"
#include "core/session/QueryHistory.h"
#include "core/session/ServerKind.h"
#include "core/util/SettingsKey.h"
#include "platform/Registry.h"
#include "platform/data/ADODB.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"
#include "platform/ui/UiScale.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"
#include "workbench/SplashWindow.h"
#include "workbench/Startup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>

#include <gtest/gtest.h>

#include <clocale>

namespace {

// Initialized at namespace scope, so the call runs before any test in this program starts; the
// value itself is not read here.
const bool registered = UseWorkbenchTestApplication();

// A data module and a main window with scripted dialogs and private settings.
class MainWindow : public ::testing::Test {
protected:
    // The scripted dialog service is installed before the data module is built, so any message
    // raised while the module or the window is created goes to the script and not to a real box.
    void SetUp() override
    {
        auto scripted = std::make_unique<TScriptedDialogs>();
        // The raw pointer must be taken before the move, because after std::move the unique_ptr is
        // empty and get() would return null.
        FDialogs = scripted.get();
        // SetDialogService hands back the service it replaces; it is kept so TearDown can put it
        // back.
        FOldDialogs = SetDialogService(std::move(scripted));
        OveltDM1 = new TOveltDM1();
    }
    // The window is deleted before the data module, the same order the program itself follows when
    // it finishes (see the Startup test below). The dialog service is restored only after both are
    // gone, so messages raised while they are destroyed still reach the script.
    void TearDown() override
    {
        // FForm is null when a test created no window; deleting a null pointer does nothing.
        delete FForm;
        delete OveltDM1;
        // Reset so no later code sees a pointer to a freed module.
        OveltDM1 = nullptr;
        SetDialogService(std::move(FOldDialogs));
    }

    // Like argv, the list begins with the program name and the arguments follow it. With no
    // arguments the window sees {"tavlo"} alone. Create overwrites FForm, so tests that build
    // several windows delete FForm and null it between calls.
    TOveltForm* Create(QStringList args = {})
    {
        args.prepend(QStringLiteral("tavlo"));
        FForm = new TOveltForm(args);
        return FForm;
    }

    // Calls the window's key handler directly and skips focus and event delivery, so it works even
    // when the window is not shown or has no focus.
    static void Key(TOveltForm* form, int key)
    {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        form->FormKeyDown(e);
    }

    // A member, so it is constructed before SetUp and destroyed after TearDown; its WriteFile and
    // WorkDir give each test its own files.
    TempEnvironment FEnv;
    TScriptedDialogs* FDialogs = nullptr;
    std::unique_ptr<TDialogService> FOldDialogs;
    TOveltForm* FForm = nullptr;
};

// ---------------------------------------------------------------------------------------------

TEST(Startup, SplashLinesFormsAndTheirEndInOrder)
{
    // A plain TEST with no fixture, so it builds its own environment and dialog service.
    TempEnvironment env;
    auto old = SetDialogService(std::make_unique<TScriptedDialogs>());
    TTavloProgram program;
    QStringList events;
    QStringList splashTexts;
    // Records every event. On "status" events it also reads the text the splash window shows at
    // that moment, so splashTexts proves each line was on screen while it was being reported.
    program.OnEvent = [&](const QString& e) {
        events << e;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* splash = qobject_cast<TSplashForm*>(w))
                if (e.startsWith(QLatin1String("status ")))
                    splashTexts << splash->Status();
    };
    // The program name alone: no startup file and no switch.
    program.Start({QStringLiteral("tavlo")});

    // Each status line comes before the creates it announces, and one status line may cover
    // several of them. The splash window is freed only after the last form has been created. The
    // strings must match exactly as written.
    EXPECT_EQ(events, (QStringList{
                          QStringLiteral("status Initializing application data module..."),
                          QStringLiteral("create TOveltDM1"),
                          QStringLiteral("status Creating main window..."),
                          QStringLiteral("create TOveltForm"),
                          QStringLiteral("status Creating program info window..."),
                          QStringLiteral("create TAboutBox"),
                          QStringLiteral("status Initializing help window(s)..."),
                          QStringLiteral("create THelpMenuForm"),
                          QStringLiteral("status Initializing scripg options..."),
                          QStringLiteral("create TScriptForm"),
                          QStringLiteral("create TDirectoryForm"),
                          QStringLiteral("create TEdFindDlg"),
                          QStringLiteral("status Preparing export features..."),
                          QStringLiteral("create TExportHTMLForm"),
                          QStringLiteral("create TSavedGridsForm"),
                          QStringLiteral("create TEdReplDlg"),
                          QStringLiteral("status Creating support forms..."),
                          QStringLiteral("create TAdvancedScriptOptions"),
                          QStringLiteral("create TExportOptionsForm"),
                          QStringLiteral("create TSQLConnectForm"),
                          QStringLiteral("create TFindObjectForm"),
                          QStringLiteral("create TNewConnectionForm"),
                          QStringLiteral("free TSplashForm"),
                      }));
    // The splash window showed each line while it was being reported.
    EXPECT_EQ(splashTexts.size(), 7);
    // There are seven "status" events in the expected list, so seven texts were captured; the
    // first and the last pin the two ends.
    EXPECT_EQ(splashTexts.first(), QStringLiteral("Initializing application data module..."));
    EXPECT_EQ(splashTexts.last(), QStringLiteral("Creating support forms..."));
    // After Start returns, no top-level widget is a splash window any more.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TSplashForm*>(w), nullptr) << "the splash window outlived the start-up";

    ASSERT_NE(program.MainForm(), nullptr);
    EXPECT_EQ(OveltForm, program.MainForm());
    ASSERT_NE(OveltDM1, nullptr);

    // The messages windows go first, then the main window, the data module last.
    QStringList freed;
    // Connected before Finish so the destroyed signals record the real order in which Finish frees
    // the objects.
    QObject::connect(program.MainForm()->MessagesForm, &QObject::destroyed,
                     [&] { freed << QStringLiteral("MessagesForm"); });
    QObject::connect(program.MainForm(), &QObject::destroyed, [&] { freed << QStringLiteral("TOveltForm"); });
    QObject::connect(OveltDM1, &QObject::destroyed, [&] { freed << QStringLiteral("TOveltDM1"); });
    program.Finish();
    EXPECT_EQ(freed,
              (QStringList{QStringLiteral("MessagesForm"), QStringLiteral("TOveltForm"), QStringLiteral("TOveltDM1")}));
    // Finish also resets both globals, so nothing is left pointing at the freed objects.
    EXPECT_EQ(OveltDM1, nullptr);
    EXPECT_EQ(OveltForm, nullptr);
    EXPECT_EQ(events.last(), QStringLiteral("free TOveltDM1"));
    // Restored by hand, since this test has no TearDown.
    SetDialogService(std::move(old));
}

TEST(Startup, SplashWindowClosesOnClickAndShowsItsCaption)
{
    TSplashForm splash;
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("Loading Tavlo..."));
    // The built size is expressed in 369 x 107 units and scaled to the UI font.
    EXPECT_EQ(splash.size(), Scaled(QSize(369, 107)));
    // Before any status is set, the label holds a single space.
    EXPECT_EQ(splash.Status(), QStringLiteral(" "));
    splash.show();
    splash.SetStatus(QStringLiteral("Creating main window..."));
    EXPECT_EQ(splash.Label1->text(), QStringLiteral("Creating main window..."));
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The click goes to the picture inside the splash window, not to the window itself; pressing
    // there hides the window.
    QApplication::sendEvent(splash.Image1, &click);
    EXPECT_FALSE(splash.isVisible());
}

// ---------------------------------------------------------------------------------------------

TEST_F(MainWindow, PagesCaptionsAndControlsAsLaidOut)
{
    TOveltForm* f = Create();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Varnholt Research - Ovelt/Utility"));
    // Nine pages in this exact order, each with its object name and its caption, the ampersands
    // marking the Alt mnemonics.
    const std::vector<std::pair<QString, QString>> pages = {
        {"QueryTab", "&Query/SQL"},       {"ResultsTab", "&Results"},          {"StructureTab", "&Structure"},
        {"HistoryTab", "H&istory"},       {"SettingsTab", "S&ettings"},        {"HelpTab", "&Help"},
        {"MySQLAdminTab", "MySQL Admin"}, {"IncidentTab", "S&ubmit Incident"}, {"StatsTab", "Stats/&Log"},
    };
    ASSERT_EQ(f->PageControl1->count(), int(pages.size()));
    for (int i = 0; i < f->PageControl1->count(); ++i) {
        EXPECT_EQ(f->PageControl1->widget(i)->objectName(), pages[i].first);
        EXPECT_EQ(f->PageControl1->tabText(i), pages[i].second);
        // Only the MySQL Admin page is hidden; the other eight have visible tabs.
        EXPECT_EQ(f->PageControl1->isTabVisible(i), pages[i].first != QLatin1String("MySQLAdminTab"));
    }
    EXPECT_EQ(f->PageControl1->currentWidget(), f->QueryTab);
    EXPECT_EQ(f->ActiveMemo(), f->SyntaxMemo1);

    EXPECT_EQ(f->RunButton->text(), QStringLiteral("Run SQL"));
    EXPECT_TRUE(f->RunButton->isEnabled());
    EXPECT_EQ(f->CancelButton->text(), QStringLiteral("Cancel"));
    // Cancel stays disabled until a query is running.
    EXPECT_FALSE(f->CancelButton->isEnabled());
    EXPECT_EQ(f->ProgressBar1->minimum(), 0);
    EXPECT_EQ(f->ProgressBar1->maximum(), 100);
    // A one-second timer that is not started when the window is built.
    EXPECT_EQ(f->ThreadedQueryTimer->interval(), 1000);
    EXPECT_FALSE(f->ThreadedQueryTimer->isActive());
    EXPECT_EQ(f->ResultsPageControl->tabText(0), QStringLiteral("Main Results"));
    EXPECT_EQ(f->BackButton->text(), QStringLiteral("Query/Script"));
    EXPECT_EQ(f->ResultsButton->text(), QStringLiteral("Results"));
    EXPECT_EQ(f->Exit1->text(), QStringLiteral("E&xit"));

    // Minimum widths of the six status panels in unscaled units; each is compared after Scaled().
    const int widths[6] = {65, 80, 50, 50, 190, 50};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(f->StatusPanels[i]->minimumWidth(), Scaled(widths[i])) << "panel " << i;
    // Line and column of the caret, padded to six and four characters: "     1:   1" for an empty
    // editor.
    EXPECT_EQ(f->StatusPanelText(0), QStringLiteral("     1:   1"));
    EXPECT_EQ(f->statusBar()->objectName(), QStringLiteral("StatusBar1"));

    // The "SQL" menu is never shown, but its shortcuts belong to the window.
    for (QAction* a : f->menuBar()->actions())
        EXPECT_NE(a->menu(), f->sql1);
    const std::vector<std::pair<QAction*, QKeySequence>> keys = {
        {f->Execute1, QKeySequence(Qt::CTRL | Qt::Key_E)},
        {f->GotoQueryTab, QKeySequence(Qt::ALT | Qt::Key_Q)},
        {f->GotoResultsTab, QKeySequence(Qt::ALT | Qt::Key_R)},
        {f->GotoStructureTab, QKeySequence(Qt::ALT | Qt::Key_S)},
        {f->GotoHistoryTab, QKeySequence(Qt::ALT | Qt::Key_I)},
        {f->GottoSettingsTab, QKeySequence(Qt::ALT | Qt::Key_E)},
        {f->GotoHelpTab, QKeySequence(Qt::ALT | Qt::Key_H)},
        {f->GotoSubmitTab, QKeySequence(Qt::ALT | Qt::Key_U)},
        {f->GotoStatsTab1, QKeySequence(Qt::ALT | Qt::Key_L)},
    };
    for (const auto& [action, key] : keys) {
        EXPECT_EQ(action->shortcut(), key) << action->objectName().toStdString();
        // The actions are added to the window itself, so their shortcuts fire even though their
        // menu never appears in the menu bar.
        EXPECT_TRUE(f->actions().contains(action)) << action->objectName().toStdString();
    }
    // Triggering an action switches the page, just as its key would.
    f->GotoHistoryTab->trigger();
    EXPECT_EQ(f->PageControl1->currentWidget(), f->HistoryTab);
    f->GotoStatsTab1->trigger();
    EXPECT_EQ(f->PageControl1->currentWidget(), f->StatsTab);

    EXPECT_TRUE(f->MainSQL1->isChecked());
    EXPECT_TRUE(f->Editing1->isChecked());
    EXPECT_FALSE(f->DBTools1->isChecked());
    EXPECT_TRUE(f->dbToolBar->isHidden());

    // The toolbar toggles: the check mark follows the toolbar.
    f->show();
    // Triggering the action hides the toolbar and clears the check mark.
    f->MainSQL1->trigger();
    EXPECT_TRUE(f->ToolBar1->isHidden());
    EXPECT_FALSE(f->MainSQL1->isChecked());
    f->DBTools1->trigger();
    EXPECT_FALSE(f->dbToolBar->isHidden());
    EXPECT_TRUE(f->DBTools1->isChecked());
    // Hiding the toolbar directly, not through its action, also clears the check, so the mark
    // follows the toolbar's visibility and not the action.
    f->ToolPanel->hide();
    EXPECT_FALSE(f->Editing1->isChecked());
}

TEST_F(MainWindow, CommandLineFileAndSourceControlSwitch)
{
    const QString file = FEnv.WriteFile(QStringLiteral("start.sql"), "select 42");
    // A real file whose name matches the switch; given without a leading "-" or "/", it is loaded
    // as a file.
    const QString scc = FEnv.WriteFile(QStringLiteral("scc"), "select 1"); // a file named like the switch
    struct Case {
        QStringList Args;
        QString StartupFile;
        bool SourceControl;
    };
    // A missing file gives no startup file. The switch is found with a leading "-" or "/" in any
    // letter case, and it may come after the file. "/scc/queries.sql" neither matches the switch
    // nor exists, so it yields nothing at all.
    const std::vector<Case> cases = {
        {{}, {}, false},
        {{file}, file, false},
        {{QStringLiteral("/no/such/file.sql")}, {}, false},
        {{file, QStringLiteral("-scc")}, file, true},
        {{QStringLiteral("/SCC")}, {}, true},
        {{QStringLiteral("-Scc")}, {}, true},
        // A path that merely begins with "/scc" is a path, not the switch.
        {{QStringLiteral("/scc/queries.sql")}, {}, false},
        {{scc}, scc, false},
    };
    for (const Case& c : cases) {
        TOveltForm* f = Create(c.Args);
        EXPECT_EQ(f->StartupFile(), c.StartupFile) << c.Args.join(' ').toStdString();
        EXPECT_EQ(f->ShowSourceControl(), c.SourceControl) << c.Args.join(' ').toStdString();
        // Only the file written above has known contents; for the "scc" file the text is not
        // checked.
        if (c.StartupFile == file) {
            EXPECT_EQ(f->SyntaxMemo1->Text(), QStringLiteral("select 42"));
        } else if (c.StartupFile.isEmpty()) {
            EXPECT_EQ(f->SyntaxMemo1->Text(), QString());
        }
        // Loading a startup file does not count as a change to the editor.
        EXPECT_FALSE(f->SyntaxMemo1->Modified());
        delete FForm;
        FForm = nullptr;
    }
}

TEST_F(MainWindow, FirstActivationDocksAndWorksOffLineOnce)
{
    TOveltForm* f = Create();
    // True until the first FormActivate, which does the one-time work.
    EXPECT_TRUE(f->FirstActivation());
    EXPECT_FALSE(f->MessagesDocked());
    f->show();
    // Called directly rather than waiting for the window system to activate the window.
    f->FormActivate();
    EXPECT_FALSE(f->FirstActivation());
    EXPECT_TRUE(f->MessagesDocked());
    EXPECT_TRUE(f->MessagesPanel->Docked());
    EXPECT_TRUE(f->HistoryMessagesPanel->Docked());
    EXPECT_EQ(f->MessagesPanel->MessagesWindow(), f->MessagesForm);
    EXPECT_TRUE(f->WorkingOffLine());
    EXPECT_FALSE(f->Connected());
    EXPECT_TRUE(f->WorkOffLine1->isChecked());
    EXPECT_TRUE(f->WorkOffLine1->isEnabled());
    EXPECT_FALSE(f->Disconnect1->isEnabled());

    // A later activation changes neither the docking nor the connection state.
    f->UseConnection(skStandard);
    f->MessagesForm->setFloating(true);
    f->FormActivate();
    // Lets queued work from the activation run before the state is checked.
    QApplication::processEvents();
    EXPECT_TRUE(f->Connected());
    EXPECT_FALSE(f->WorkingOffLine());
    EXPECT_TRUE(f->Disconnect1->isEnabled());
    EXPECT_TRUE(f->MessagesForm->isFloating());
}

TEST_F(MainWindow, EscapeModes)
{
    TOveltForm* f = Create();
    f->show();
    f->SyntaxMemo1->SetText(QStringLiteral("select 1"));

    // Two-Escape mode: the first press marks, the second clears the memo as one undo step.
    f->PageControl1->setCurrentWidget(f->ResultsTab);
    Key(f, Qt::Key_Escape);
    EXPECT_TRUE(f->EscapePending());
    EXPECT_EQ(f->StatusPanelText(3), QStringLiteral("ESC"));
    EXPECT_EQ(f->PageControl1->currentWidget(), f->QueryTab);
    EXPECT_EQ(f->SyntaxMemo1->Text(), QStringLiteral("select 1"));
    Key(f, Qt::Key_Escape);
    EXPECT_FALSE(f->EscapePending());
    EXPECT_EQ(f->StatusPanelText(3), QString());
    EXPECT_EQ(f->SyntaxMemo1->Text(), QString());
    // The clear is a single undo step, so one Undo brings back the whole text.
    f->SyntaxMemo1->Undo();
    EXPECT_EQ(f->SyntaxMemo1->Text(), QStringLiteral("select 1"));

    // Any other key in between, or a page change, forgets the first Escape.
    Key(f, Qt::Key_Escape);
    // Any other key between the two presses drops the mark, so the next Escape only marks again
    // and clears nothing.
    Key(f, Qt::Key_A);
    EXPECT_EQ(f->StatusPanelText(3), QString());
    Key(f, Qt::Key_Escape);
    EXPECT_EQ(f->SyntaxMemo1->Text(), QStringLiteral("select 1"));
    // A page change also drops the mark.
    f->PageControl1->setCurrentWidget(f->StatsTab);
    EXPECT_FALSE(f->EscapePending());
    EXPECT_EQ(f->StatusPanelText(3), QString());
    // Coming from the stats page, this Escape returns to the query page and marks it; the text
    // stays.
    Key(f, Qt::Key_Escape);
    EXPECT_EQ(f->SyntaxMemo1->Text(), QStringLiteral("select 1"));

    // One-Escape mode: back to the page of the last statement, nothing cleared, nothing marked.
    f->Options.EscapeClearsActiveMemo = false;
    f->PageControl1->setCurrentWidget(f->ResultsTab);
    Key(f, Qt::Key_Escape);
    Key(f, Qt::Key_Escape);
    EXPECT_EQ(f->PageControl1->currentWidget(), f->QueryTab);
    EXPECT_EQ(f->StatusPanelText(3), QString());
    EXPECT_EQ(f->SyntaxMemo1->Text(), QStringLiteral("select 1"));
}

TEST_F(MainWindow, FirstEscapeOnAnotherPageStaysMarkedAfterGoingBack)
{
    // Going back to the query page changes the page, and a page change forgets a pending Escape:
    // the mark must be set after the page change, or the second Escape never clears.
    TOveltForm* f = Create();
    f->SyntaxMemo1->SetText(QStringLiteral("select 1"));
    // The static_cast gives the initializer list a single element type, QWidget*.
    for (QWidget* page : {static_cast<QWidget*>(f->ResultsTab), f->StatsTab, f->StructureTab}) {
        f->PageControl1->setCurrentWidget(page);
        Key(f, Qt::Key_Escape);
        EXPECT_TRUE(f->EscapePending()) << page->objectName().toStdString();
        EXPECT_EQ(f->StatusPanelText(3), QStringLiteral("ESC"));
        // Any other key drops the mark, so every pass starts unmarked.
        Key(f, Qt::Key_A);
    }
}

TEST_F(MainWindow, EscapeOnTheHelpPageDoesNothingElse)
{
    TOveltForm* f = Create();
    f->show();
    f->SyntaxMemo1->SetText(QStringLiteral("select 1"));
    // Both Escape modes are tried; neither one may leave the help page.
    for (bool twoEscapes : {true, false}) {
        SCOPED_TRACE(twoEscapes);
        f->Options.EscapeClearsActiveMemo = twoEscapes;
        f->PageControl1->setCurrentWidget(f->HelpTab);
        // As the window system delivers it, to the browser that has the focus.
        f->WebBrowser1->setFocus();
        for (int i = 0; i < 2; ++i) {
            // Each press is delivered twice, once to the focused widget as the window system would
            // and once straight to the window's handler, so both routes are covered. If nothing
            // has focus, the browser takes the event.
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QWidget* target = QApplication::focusWidget();
            if (!target)
                target = f->WebBrowser1;
            QApplication::sendEvent(target, &esc);
            Key(f, Qt::Key_Escape);
        }
        EXPECT_EQ(f->PageControl1->currentWidget(), f->HelpTab);
        EXPECT_FALSE(f->EscapePending());
        EXPECT_EQ(f->StatusPanelText(3), QString());
        EXPECT_EQ(f->SyntaxMemo1->Text(), QStringLiteral("select 1"));
    }
}

TEST_F(MainWindow, StatusPanelZeroFollowsTheEditorOfThePageInFront)
{
    TOveltForm* f = Create();
    f->show();
    // A second query page with its own editor. Panel 0 has to follow whichever page's editor is in
    // front.
    QWidget* added = f->NewQueryTab();
    TSyntaxMemo* memo = f->FindTabMemo(added);
    ASSERT_NE(memo, nullptr);
    memo->SetText(QStringLiteral("select 1\nfrom t\nwhere a = 1"));
    memo->SetCaretPos(2, 4);
    f->PageControl1->setCurrentWidget(f->QueryTab);
    // The first query page's editor is still at its start.
    EXPECT_EQ(f->StatusPanelText(0), QStringLiteral("     1:   1"));
    f->PageControl1->setCurrentWidget(added);
    EXPECT_EQ(f->ActiveMemo(), memo);
    EXPECT_EQ(f->StatusPanelText(0), QStringLiteral("     3:   5"));
}

TEST_F(MainWindow, EscapeReachesTheWindowFromTheEditor)
{
    TOveltForm* f = Create();
    f->show();
    f->activateWindow();
    f->SyntaxMemo1->setFocus();
    QApplication::processEvents();
    // Some platforms, such as offscreen ones, give no focus, and a real key event would then never
    // reach the editor.
    if (QApplication::focusWidget() != f->SyntaxMemo1)
        GTEST_SKIP() << "the platform gives no focus";
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // A real event sent to the editor: the Escape has to travel from the editor up to the window.
    QApplication::sendEvent(f->SyntaxMemo1, &esc);
    EXPECT_EQ(f->StatusPanelText(3), QStringLiteral("ESC"));
}

TEST_F(MainWindow, ResizeLimits)
{
    TOveltForm* f = Create();
    f->show();
    // At least 485 wide and taller than 300, in the UI font's pixels.
    const int w = Scaled(485), h = Scaled(300);
    // Worked cases: (w - 85, h - 100) becomes (w, h + 1); (w, h) becomes (w, h + 1); (w + 215, h +
    // 1) stays as asked; (w - 1, h + 300) keeps its height and gets width w.
    const std::vector<std::pair<QSize, QSize>> cases = {
        {{w - 85, h - 100}, {w, h + 1}},
        {{w, h}, {w, h + 1}},
        {{w + 215, h + 1}, {w + 215, h + 1}},
        {{w - 1, h + 300}, {w, h + 300}},
    };
    for (const auto& [asked, kept] : cases) {
        f->resize(asked);
        QApplication::processEvents();
        // Called by hand after the resize events have been handled; this is the handler that
        // enforces the limits.
        f->FormResize();
        EXPECT_EQ(f->size(), kept) << asked.width() << "x" << asked.height();
    }
}

// Regression: the built-in sizes were made for a font of 5-pixel characters, so at its built size
// the window here cut its toolbars and page tabs short.
TEST_F(MainWindow, BuiltInSizesFollowTheUiFontAndAStoredSizeStays)
{
    TOveltForm* f = Create();
    f->Options.AutoConnectDialog = false;
    // As the settings give it: a stored panel height, in this font's pixels already.
    f->HistoryMessagesPanel->SetMessagesPanelHeight(120);
    f->show();
    f->FormActivate();
    QApplication::processEvents();
    // The size the settings give a first start, in the UI font.
    EXPECT_EQ(f->size(), Scaled(QSize(620, 480)));

    // Shows the database toolbar, so all three bars below are visible.
    f->DBTools1->trigger();
    QApplication::processEvents();
    for (QToolBar* bar : {f->ToolBar1, f->ToolPanel, f->dbToolBar}) {
        ASSERT_TRUE(bar->isVisible()) << bar->objectName().toStdString();
        // An action that does not fit on a bar goes to the overflow menu and has no visible widget
        // on the bar.
        for (QAction* a : bar->actions()) {
            const QWidget* w = bar->widgetForAction(a);
            EXPECT_TRUE(w && w->isVisible())
                << bar->objectName().toStdString() << ": " << a->text().toStdString() << " is in the overflow menu";
        }
    }
    QTabBar* tabs = f->PageControl1->tabBar();
    // The bar asks for the room of all its tabs at their full size; the window's built size
    // gives it that room.
    f->resize(Scaled(QSize(649, 527)));
    QApplication::processEvents();
    EXPECT_LE(tabs->sizeHint().width(), tabs->width()) << "the page tabs need scrolling";

    // The stored default, or the least the docked window can be.
    EXPECT_EQ(f->MessagesPanel->MessagesPanelHeight(), Scaled(50));
    EXPECT_GE(f->MessagesPanel->Height(), Scaled(50));
    f->PageControl1->setCurrentWidget(f->HistoryTab);
    QApplication::processEvents();
    // The stored 120 is used as it is, without scaling.
    EXPECT_EQ(f->HistoryMessagesPanel->Height(), 120);
}

TEST_F(MainWindow, HistoryPageLoadsTheStoredStatements)
{
    AddToQueryHistory(QStringLiteral("select 'first'"), 255, false);
    AddToQueryHistory(QStringLiteral("select 'second'"), 255, false);
    TOveltForm* f = Create();
    f->PageControl1->setCurrentWidget(f->HistoryTab);
    // Exactly the two statements added above; their order is not checked.
    ASSERT_EQ(f->HistoryListBox->count(), 2);
    QStringList items;
    for (int i = 0; i < f->HistoryListBox->count(); ++i)
        items << f->HistoryListBox->item(i)->text();
    EXPECT_TRUE(items.contains(QStringLiteral("select 'first'")));
    EXPECT_TRUE(items.contains(QStringLiteral("select 'second'")));
    // On the history page the history editor becomes the active one, and Run follows its contents.
    EXPECT_EQ(f->ActiveMemo(), f->HistoryMemo);
    EXPECT_FALSE(f->RunButton->isEnabled()) << "nothing in the history editor to run";
    f->HistoryMemo->SetText(QStringLiteral("select 'first'"));
    EXPECT_TRUE(f->RunButton->isEnabled());
    f->PageControl1->setCurrentWidget(f->QueryTab);
    EXPECT_EQ(f->ActiveMemo(), f->SyntaxMemo1);
}

TEST_F(MainWindow, AdministratorMenuItemsStartTheirPrograms)
{
    {
        // Written in its own block so the registry object is closed before the window is built and
        // reads the value.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(SettingsKey + QStringLiteral("\\Initialization"), true));
        // The stored command line is split at its first space: program "/opt/odbc/admin" and the
        // single argument "--user".
        reg.WriteString(QStringLiteral("ODBCAdministrator"), QStringLiteral("/opt/odbc/admin --user"));
    }
    TOveltForm* f = Create();
    EXPECT_EQ(f->ODBCAdministrator1->text(), QStringLiteral("ODBC Administrator"));
    EXPECT_EQ(f->BDEAdministrator1->text(), QStringLiteral("BDE Administrator"));
    // No BDE here: its item stays off.
    EXPECT_FALSE(f->BDEAdministrator1->isEnabled());
    ASSERT_TRUE(f->ODBCAdministrator1->isEnabled());
    f->ODBCAdministrator1->trigger();
    // The scripted service records programs it is asked to start instead of launching them.
    ASSERT_EQ(FDialogs->Programs.size(), 1u);
    EXPECT_EQ(FDialogs->Programs[0].Program, QStringLiteral("/opt/odbc/admin"));
    EXPECT_EQ(FDialogs->Programs[0].Arguments, QStringList{QStringLiteral("--user")});
}

TEST_F(MainWindow, ClosingAsksToSaveTheModifiedEditor)
{
    const QString path = QDir(FEnv.WorkDir()).filePath(QStringLiteral("saved.sql"));
    struct Case {
        std::vector<int> Answers;
        QString SaveAs; // the file the save dialog answers
        bool Closes;
        bool Saved;
    };
    // Cancel keeps the window open. No closes it without saving. Yes opens the save dialog. An
    // empty answer from the save dialog means it was cancelled, so the window stays open and
    // nothing is written.
    const std::vector<Case> cases = {
        {{mrCancel}, {}, false, false},
        {{mrNo}, {}, true, false},
        {{mrYes}, path, true, true},
        // Cancelling the save dialog keeps the window and the text.
        {{mrYes}, {}, false, false},
    };
    for (const Case& c : cases) {
        // Removed first so the file can exist afterwards only if this case saved it.
        QFile::remove(path);
        TOveltForm* f = Create();
        f->show();
        f->SyntaxMemo1->SetText(QStringLiteral("select 'keep me'"));
        f->SyntaxMemo1->SetModified(true);
        FDialogs->Messages.clear();
        FDialogs->Answers.assign(c.Answers.begin(), c.Answers.end());
        FDialogs->FileAnswers.clear();
        FDialogs->FileAnswers.push_back(c.SaveAs);
        // close() returns false when the window refused the close.
        const bool closed = f->close();
        EXPECT_EQ(closed, c.Closes);
        EXPECT_EQ(f->isVisible(), !c.Closes);
        // Every case asks exactly one question, with Yes, No and Cancel buttons.
        ASSERT_EQ(FDialogs->Texts().size(), 1);
        EXPECT_EQ(FDialogs->Texts().first(), QStringLiteral("Save changes to Query/SQL?"));
        EXPECT_EQ(FDialogs->Messages.front().Buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel));
        EXPECT_EQ(QFile::exists(path), c.Saved);
        delete FForm;
        FForm = nullptr;
    }

    // An unmodified editor closes without a question.
    TOveltForm* f = Create();
    f->show();
    FDialogs->Messages.clear();
    EXPECT_TRUE(f->close());
    EXPECT_TRUE(FDialogs->Messages.empty());
}

TEST_F(MainWindow, ClosingDisconnects)
{
    const QString db = QDir(FEnv.WorkDir()).filePath(QStringLiteral("close.db"));
    // An SQLite database reached through the ODBC provider, opened before the window is created.
    OveltDM1->MainADOConnection->SetConnectionString(
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"").arg(db));
    OveltDM1->MainADOConnection->Open();
    TOveltForm* f = Create();
    f->show();
    f->FormActivate();
    f->UseConnection(skStandard);
    // Closing the window also closes the data module's connection.
    EXPECT_TRUE(f->close());
    EXPECT_FALSE(OveltDM1->MainADOConnection->Connected());
    EXPECT_FALSE(f->Connected());
}

TEST_F(MainWindow, UncaughtExceptionsReachTheErrorBox)
{
    TOveltForm* f = Create();
    // Creating the window hooks the application's exception handler.
    ASSERT_TRUE(Application()->OnException);
    // An exception given to the application ends up as a message box, here recorded by the
    // scripted dialogs.
    Application()->HandleException(Exception(QStringLiteral("Something broke")));
    EXPECT_EQ(FDialogs->Texts(), QStringList{QStringLiteral("Something broke")});
    delete FForm;
    FForm = nullptr;
    // Once the window is deleted, the handler is empty again.
    EXPECT_FALSE(Application()->OnException) << "the destroyed window must unhook itself";
    (void)f;
}

} // namespace
