// The messages window, its dock panel and the routing of messages to the window of the page that
// started the last statement.
#include "workbench/MessagesPanel.h"
#include "workbench/MessagesWindow.h"

#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const bool registered = UseTestApplication();

// A hit object that counts how often it was destroyed.
class TCountedHit : public TSearchHit {
public:
    TCountedHit(int& destroyed, int id) : FDestroyed(destroyed), Id(id) {}
    ~TCountedHit() override { ++FDestroyed; }
    int& FDestroyed;
    int Id;
};

TSearchResults Hits(int& destroyed, std::initializer_list<int> ids)
{
    TSearchResults results;
    for (int id : ids) {
        TSearchResult r;
        r.Line = QStringLiteral("hit %1").arg(id);
        // A negative id stands for a line without an object (a searcher's error line).
        if (id >= 0)
            r.Object = std::make_unique<TCountedHit>(destroyed, id);
        results.push_back(std::move(r));
    }
    return results;
}

int HitId(const TMessagesForm& form, int line)
{
    auto* hit = dynamic_cast<TCountedHit*>(form.FindMemo->Object(line));
    return hit ? hit->Id : -1;
}

QStringList FindLines(const TMessagesForm& form)
{
    QStringList lines;
    for (int i = 0; i < form.FindMemo->LineCount(); ++i)
        lines << form.FindMemo->Line(i);
    return lines;
}

// Installs a scripted dialog service for one test and restores the previous one after it.
class ScriptedDialogsScope {
public:
    ScriptedDialogsScope()
    {
        auto scripted = std::make_unique<TScriptedDialogs>();
        FDialogs = scripted.get();
        FPrevious = SetDialogService(std::move(scripted));
    }
    ~ScriptedDialogsScope() { SetDialogService(std::move(FPrevious)); }
    TScriptedDialogs& operator*() const { return *FDialogs; }
    TScriptedDialogs* operator->() const { return FDialogs; }

private:
    TScriptedDialogs* FDialogs;
    std::unique_ptr<TDialogService> FPrevious;
};

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// ---------------------------------------------------------------------------------------------
// The form on its own

TEST(MessagesForm, HasItsCaptionTabsAndMenu)
{
    TMessagesForm form;
    EXPECT_EQ(form.windowTitle(), "Messages");
    EXPECT_EQ(form.objectName(), "MessagesForm");
    EXPECT_TRUE(form.features().testFlags(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                                          QDockWidget::DockWidgetFloatable));

    EXPECT_EQ(form.PageControl1->tabPosition(), QTabWidget::South);
    ASSERT_EQ(form.PageControl1->count(), 2);
    EXPECT_EQ(form.PageControl1->widget(0), form.MessagesTab);
    EXPECT_EQ(form.PageControl1->tabText(0), "SQL Messages");
    EXPECT_EQ(form.PageControl1->widget(1), form.FindTab);
    EXPECT_EQ(form.PageControl1->tabText(1), "Find");
    EXPECT_TRUE(form.MessagesTab->isAncestorOf(form.Memo1));
    EXPECT_TRUE(form.FindTab->isAncestorOf(form.FindMemo));
    EXPECT_FALSE(form.FindTabVisible()) << "the Find tab stays hidden until hits are shown";
    EXPECT_TRUE(form.Memo1->isReadOnly());
    EXPECT_EQ(form.FindMemo->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(form.FindMemo->palette().color(QPalette::Inactive, QPalette::Highlight), QColor(0, 128, 0));

    struct Item {
        QAction* Action; // null: a separator
        const char* Name;
        const char* Text;
    };
    const Item expected[] = {
        {form.ClearMessages1, "ClearMessages1", "Clear Messages"},
        {form.ClearSearchResults1, "ClearSearchResults1", "Clear Search Results"},
        {nullptr, "", ""},
        {form.Stayontop1, "Stayontop1", "Stay on top"},
        {nullptr, "", ""},
        {form.Font1, "Font1", "Font..."},
        {form.Color1, "Color1", "Color..."},
        {form.HighlightColor1, "HighlightColor1", "Highlight Color..."},
    };
    const QList<QAction*> actions = form.PopupMenu1->actions();
    ASSERT_EQ(actions.size(), std::size(expected));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(i);
        if (!expected[i].Action) {
            EXPECT_TRUE(actions[i]->isSeparator());
            continue;
        }
        EXPECT_EQ(actions[i], expected[i].Action);
        EXPECT_EQ(actions[i]->objectName(), expected[i].Name);
        EXPECT_EQ(actions[i]->text(), expected[i].Text);
    }
    EXPECT_TRUE(form.Stayontop1->isCheckable());
    EXPECT_FALSE(form.Stayontop1->isChecked());
    EXPECT_EQ(form.Memo1->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(form.PageControl1->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST(MessagesForm, MessagesAddLineByLineAndClearApartFromHits)
{
    int destroyed = 0;
    TMessagesForm form;
    form.AddMessage("(3 row(s) affected)");
    form.AddMessage("Query did not return any rows");
    EXPECT_EQ(form.MessagesText(), "(3 row(s) affected)\nQuery did not return any rows");
    EXPECT_EQ(form.Memo1->document()->blockCount(), 2);

    form.AddSearchResults(Hits(destroyed, {1}));
    form.ClearMessages1->trigger();
    EXPECT_EQ(form.MessagesText(), "");
    EXPECT_EQ(form.FindMemo->LineCount(), 1) << "clearing the messages leaves the hits";
    EXPECT_EQ(destroyed, 0);
}

TEST(MessagesForm, HitLinesKeepOrderAndTheirObjects)
{
    int destroyed = 0;
    TMessagesForm form;
    form.AddSearchResults(Hits(destroyed, {1, -1}));
    form.AddSearchResults(Hits(destroyed, {2}));
    EXPECT_EQ(FindLines(form), QStringList({"hit 1", "hit -1", "hit 2"}));
    EXPECT_EQ(HitId(form, 0), 1);
    EXPECT_EQ(form.FindMemo->Object(1), nullptr);
    EXPECT_EQ(HitId(form, 2), 2);
    EXPECT_EQ(form.FindMemo->Object(3), nullptr) << "past the last line";
    EXPECT_EQ(destroyed, 0) << "the lines hold on to the objects they took over";
}

// Every way the hits go away frees each object exactly once; nothing is freed twice afterwards.
TEST(MessagesForm, HitObjectsAreFreedOnceHoweverTheLinesGo)
{
    struct Case {
        const char* Name;
        std::function<void(std::unique_ptr<TMessagesForm>&)> Clear;
    };
    const Case cases[] = {
        {"menu item", [](auto& form) { form->ClearSearchResults1->trigger(); }},
        {"ClearSearchResults", [](auto& form) { form->ClearSearchResults(); }},
        {"router with search results",
         [](auto& form) {
             TQueryPage page(nullptr, "QueryTab");
             page.MessagesPanel()->SetMessagesWindow(form.get());
             TMessagesRouter router;
             router.SetPanels(page.MessagesPanel(), nullptr);
             router.ClearMessages(true);
         }},
        {"destruction", [](auto& form) { form.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        int destroyed = 0;
        auto form = std::make_unique<TMessagesForm>();
        form->AddMessage("kept");
        form->AddSearchResults(Hits(destroyed, {1, -1, 2, 3}));
        c.Clear(form);
        EXPECT_EQ(destroyed, 3);
        if (form) {
            EXPECT_EQ(form->FindMemo->LineCount(), 0);
            EXPECT_EQ(form->MessagesText(), "kept") << "clearing the hits leaves the messages";
            form->ClearSearchResults();
            form.reset();
            EXPECT_EQ(destroyed, 3) << "an object was freed twice";
        }
    }
}

TEST(MessagesForm, DoubleClickOnAHitTellsTheMainWindow)
{
    int destroyed = 0;
    TMessagesForm form;
    form.resize(300, 200);
    form.AddSearchResults(Hits(destroyed, {7, 8, 9}));
    form.show();
    form.PageControl1->setCurrentWidget(form.FindTab);
    Settle();

    auto doubleClick = [&](int line) {
        QWidget* viewport = form.FindMemo->viewport();
        const QPoint at = form.FindMemo->visualItemRect(form.FindMemo->item(line)).center();
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                          QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(viewport, &e);
        }
    };

    doubleClick(1); // nobody listening yet: nothing happens
    std::vector<int> opened;
    form.OnFindMemoDoubleClick = [&](TFindMemo* sender) {
        EXPECT_EQ(sender, form.FindMemo);
        opened.push_back(HitId(form, sender->CaretLine()));
    };
    doubleClick(2);
    doubleClick(0);
    EXPECT_EQ(opened, (std::vector<int>{9, 7}));
}

TEST(MessagesForm, ShowingPagesPicksTheTabAndItsCaption)
{
    int destroyed = 0;
    TMessagesForm form;
    const int findIndex = form.PageControl1->indexOf(form.FindTab);

    form.AddSearchResults(Hits(destroyed, {1}));
    form.ShowFind("Columns");
    EXPECT_TRUE(form.FindTabVisible());
    EXPECT_EQ(form.PageControl1->tabText(findIndex), "Find Columns");
    EXPECT_EQ(form.PageControl1->currentWidget(), form.FindTab);

    form.ShowMessagesPage();
    EXPECT_TRUE(form.FindTabVisible()) << "a Find tab with lines stays";
    EXPECT_EQ(form.PageControl1->currentWidget(), form.MessagesTab);

    // Clearing leaves an empty Find tab in view until the window is shown again without a title.
    form.ShowFind("Procedures");
    form.ClearSearchResults1->trigger();
    EXPECT_TRUE(form.FindTabVisible());
    EXPECT_EQ(form.PageControl1->currentWidget(), form.FindTab);
    form.ShowMessagesPage();
    EXPECT_FALSE(form.FindTabVisible());
    EXPECT_EQ(form.PageControl1->currentWidget(), form.MessagesTab);

    form.ShowFind("");
    EXPECT_EQ(form.PageControl1->tabText(findIndex), "Find ");
}

TEST(MessagesForm, ShowingTheMessagesPageScrollsDownOneLine)
{
    TMessagesForm form;
    form.resize(300, 120);
    form.show();
    for (int i = 0; i < 50; ++i)
        form.AddMessage(QStringLiteral("line %1").arg(i));
    QScrollBar* bar = form.Memo1->verticalScrollBar();
    bar->setValue(0);
    form.ShowMessagesPage();
    EXPECT_EQ(bar->value(), bar->singleStep());
}

TEST(MessagesForm, StayOnTopFlipsAndFollowsTheFloatingWindow)
{
    TQueryPage page(new QTextEdit, "QueryTab");
    page.resize(600, 400);
    TMessagesForm* form = new TMessagesForm;
    page.MessagesPanel()->SetMessagesWindow(form);
    page.MessagesPanel()->DockWindow();
    page.show();
    Settle();
    auto onTop = [&] { return form->windowFlags().testFlag(Qt::WindowStaysOnTopHint); };

    // Docked, the check flips but the window is part of its page.
    form->Stayontop1->trigger();
    EXPECT_TRUE(form->Stayontop1->isChecked());
    EXPECT_FALSE(onTop());
    EXPECT_FALSE(form->isWindow());

    form->setFloating(true);
    Settle();
    EXPECT_TRUE(onTop()) << "a window floated with the check on goes on top";
    EXPECT_TRUE(form->isVisible());

    form->Stayontop1->trigger();
    EXPECT_FALSE(form->Stayontop1->isChecked());
    EXPECT_FALSE(onTop());
    EXPECT_TRUE(form->isVisible()) << "changing its place must not hide the window";
    form->Stayontop1->trigger();
    EXPECT_TRUE(onTop());

    // Whatever dropped the flag, activating the window places it again.
    form->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    form->show();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(form, &activate);
    EXPECT_TRUE(onTop());

    // Docked again and floated again, it is still on top.
    form->setFloating(false);
    Settle();
    EXPECT_FALSE(form->isWindow());
    form->setFloating(true);
    Settle();
    EXPECT_TRUE(onTop());
}

TEST(MessagesForm, FontAndColoursComeFromTheDialogs)
{
    ScriptedDialogsScope dialogs;
    TMessagesForm form;
    const QFont startFont = form.Memo1->font();
    const QColor startBase = form.Memo1->palette().color(QPalette::Base);
    const QColor startHighlight = form.FindMemo->palette().color(QPalette::Highlight);
    const QColor memoHighlight = form.Memo1->palette().color(QPalette::Highlight);

    // Cancelled, nothing changes.
    dialogs->FontAnswers.push_back(std::nullopt);
    dialogs->ColorAnswers.push_back(std::nullopt);
    dialogs->ColorAnswers.push_back(std::nullopt);
    form.Font1->trigger();
    form.Color1->trigger();
    form.HighlightColor1->trigger();
    EXPECT_EQ(form.Memo1->font(), startFont);
    EXPECT_EQ(form.FindMemo->font(), startFont);
    EXPECT_EQ(form.Memo1->palette().color(QPalette::Base), startBase);
    EXPECT_EQ(form.FindMemo->palette().color(QPalette::Base), startBase);
    EXPECT_EQ(form.FindMemo->palette().color(QPalette::Highlight), startHighlight);
    ASSERT_EQ(dialogs->Questions.size(), 3u);
    EXPECT_EQ(dialogs->Questions[0].Kind, TScriptedDialogs::TKind::Font);
    EXPECT_EQ(dialogs->Questions[0].Value, startFont.toString()) << "the dialog starts from Memo1's font";
    EXPECT_EQ(dialogs->Questions[1].Value, startBase.name(QColor::HexArgb));
    EXPECT_EQ(dialogs->Questions[2].Value, startHighlight.name(QColor::HexArgb));

    QFont font("Monospace", 13);
    font.setBold(true);
    dialogs->FontAnswers.push_back(font);
    dialogs->ColorAnswers.push_back(QColor(255, 255, 204));
    dialogs->ColorAnswers.push_back(QColor(0, 0, 160));
    form.Font1->trigger();
    form.Color1->trigger();
    form.HighlightColor1->trigger();
    EXPECT_EQ(form.Memo1->font(), font);
    EXPECT_EQ(form.FindMemo->font(), font);
    for (QWidget* memo : {static_cast<QWidget*>(form.Memo1), static_cast<QWidget*>(form.FindMemo)})
        for (auto group : {QPalette::Active, QPalette::Inactive})
            EXPECT_EQ(memo->palette().color(group, QPalette::Base), QColor(255, 255, 204));
    EXPECT_EQ(form.FindMemo->palette().color(QPalette::Inactive, QPalette::Highlight), QColor(0, 0, 160));
    EXPECT_EQ(form.Memo1->palette().color(QPalette::Highlight), memoHighlight)
        << "only the hit list's selection takes the highlight colour";
    EXPECT_EQ(dialogs->Questions[5].Value, startHighlight.name(QColor::HexArgb));
}

// ---------------------------------------------------------------------------------------------
// The window of the last statement's page

// The main window's pages as far as the messages windows go: the query page, the History page and
// one added query tab, each with a window docked in its panel.
class MessagesPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        FPageControl.resize(700, 500);
        for (auto [page, panelName] :
             {std::pair{&QueryTab, "MessagesPanel"}, std::pair{&HistoryTab, "HistoryMessagesPanel"},
              std::pair{&AddedTab, "MessagesPanel"}}) {
            const char* name = page == &QueryTab ? "QueryTab" : page == &HistoryTab ? "HistoryTab" : "TabSheet1";
            *page = new TQueryPage(new QTextEdit, name, panelName);
            auto* form = new TMessagesForm(nullptr, QString::fromLatin1(name) + "Messages");
            (*page)->MessagesPanel()->SetMessagesWindow(form);
            FPageControl.addTab(*page, name);
        }
        QueryPanel = QueryTab->MessagesPanel();
        HistoryPanel = HistoryTab->MessagesPanel();
        AddedPanel = AddedTab->MessagesPanel();
        FPageControl.show();
        for (TMessageWindowPanel* panel : {QueryPanel, HistoryPanel, AddedPanel})
            panel->DockWindow();
        Settle();
        Router.SetPanels(QueryPanel, HistoryPanel);
        Router.SetMainWindow(&FPageControl);
    }

    TMessagesForm* QueryWindow() const { return QueryPanel->MessagesWindow(); }
    TMessagesForm* HistoryWindow() const { return HistoryPanel->MessagesWindow(); }
    TMessagesForm* AddedWindow() const { return AddedPanel->MessagesWindow(); }

    void Float(TMessagesForm* form)
    {
        form->setFloating(true);
        Settle();
    }
    void Dock(TMessagesForm* form)
    {
        form->setFloating(false);
        Settle();
    }

    // Counts the hit objects freed; the windows outlive the test body, so it outlives them.
    int Destroyed = 0;
    QTabWidget FPageControl;
    QWidget ResultsTab;
    TQueryPage* QueryTab = nullptr;
    TQueryPage* HistoryTab = nullptr;
    TQueryPage* AddedTab = nullptr;
    TMessageWindowPanel* QueryPanel = nullptr;
    TMessageWindowPanel* HistoryPanel = nullptr;
    TMessageWindowPanel* AddedPanel = nullptr;
    TMessagesRouter Router;
};

TEST_F(MessagesPages, EachStatementPageHasItsOwnWindow)
{
    struct Case {
        const char* Name;
        std::function<QWidget*()> LastPage;
        std::function<TMessagesForm*()> Expected;
    };
    const Case cases[] = {
        {"no statement yet", [] { return nullptr; }, [this] { return QueryWindow(); }},
        {"query page", [this] { return QueryTab; }, [this] { return QueryWindow(); }},
        {"History page", [this] { return HistoryTab; }, [this] { return HistoryWindow(); }},
        {"added tab", [this] { return AddedTab; }, [this] { return AddedWindow(); }},
        {"page without panel", [this] { return &ResultsTab; }, [this] { return QueryWindow(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Router.SetLastPage(c.LastPage());
        TMessagesForm* expected = c.Expected();
        ASSERT_EQ(Router.WindowOfLastPage(), expected);

        Router.AddMessage("Query did not return any rows");
        Router.AddSearchResults(Hits(Destroyed, {4}));
        for (TMessagesForm* form : {QueryWindow(), HistoryWindow(), AddedWindow()}) {
            SCOPED_TRACE(form->objectName().toStdString());
            EXPECT_EQ(form->MessagesText(), form == expected ? "Query did not return any rows" : "");
            EXPECT_EQ(form->FindMemo->LineCount(), form == expected ? 1 : 0);
        }

        Router.ClearMessages(false);
        EXPECT_EQ(expected->MessagesText(), "");
        EXPECT_EQ(HitId(*expected, 0), 4) << "clearing the messages keeps the hits";
        Router.ClearMessages(true);
        EXPECT_EQ(expected->FindMemo->LineCount(), 0);
        EXPECT_EQ(Destroyed, 1);
        Destroyed = 0;
    }
}

// The History page is known by its name, even when the page holds some other panel.
TEST_F(MessagesPages, HistoryPageIsKnownByItsName)
{
    QWidget historyPage;
    historyPage.setObjectName("HistoryTab");
    Router.SetLastPage(&historyPage);
    EXPECT_EQ(Router.WindowOfLastPage(), HistoryWindow());
}

TEST_F(MessagesPages, ClosedTabFallsBackToTheQueryPage)
{
    Router.SetLastPage(AddedTab);
    delete AddedTab;
    AddedTab = nullptr;
    EXPECT_EQ(Router.LastPage(), nullptr);
    Router.AddMessage("after the tab closed");
    EXPECT_EQ(QueryWindow()->MessagesText(), "after the tab closed");
}

TEST_F(MessagesPages, ColumnSearchBeforeAnyStatementShowsInTheQueryWindow)
{
    QueryWindow()->hide();
    Router.ClearMessages(true);
    Router.AddSearchResults(Hits(Destroyed, {1, 2}));
    Router.ShowMessagesWindow("Columns");

    EXPECT_TRUE(QueryWindow()->isVisible());
    EXPECT_TRUE(QueryWindow()->FindTabVisible());
    EXPECT_EQ(QueryWindow()->PageControl1->currentWidget(), QueryWindow()->FindTab);
    EXPECT_EQ(QueryWindow()->PageControl1->tabText(1), "Find Columns");
    EXPECT_EQ(FindLines(*QueryWindow()), QStringList({"hit 1", "hit 2"}));
    EXPECT_FALSE(HistoryWindow()->FindTabVisible());
}

TEST_F(MessagesPages, ShowWithoutTitleShowsTheMessagesPage)
{
    struct Case {
        const char* Name;
        bool WithHits;
    };
    for (const Case c : {Case{"no hits", false}, Case{"with hits", true}}) {
        SCOPED_TRACE(c.Name);
        Router.SetLastPage(HistoryTab);
        Router.ClearMessages(true);
        if (c.WithHits)
            Router.AddSearchResults(Hits(Destroyed, {1}));
        HistoryWindow()->ShowFind("Procedures");
        HistoryWindow()->close();
        ASSERT_TRUE(HistoryWindow()->isHidden());

        // Shown although its page is not the current one.
        Router.ShowMessagesWindow();
        EXPECT_FALSE(HistoryWindow()->isHidden());
        EXPECT_EQ(HistoryWindow()->PageControl1->currentWidget(), HistoryWindow()->MessagesTab);
        EXPECT_EQ(HistoryWindow()->FindTabVisible(), c.WithHits);
    }
}

TEST_F(MessagesPages, ShowingGivesADockedPanelItsStoredHeight)
{
    Router.SetLastPage(AddedTab);
    FPageControl.setCurrentWidget(AddedTab);
    AddedPanel->SetMessagesPanelHeight(140);
    AddedPanel->SetHeight(80);
    ASSERT_EQ(AddedPanel->Height(), 80);
    Router.ShowMessagesWindow();
    Settle();
    EXPECT_EQ(AddedPanel->Height(), 140);
    EXPECT_EQ(AddedWindow()->height(), 140);

    // A floating window is shown where it is; its panel stays collapsed.
    Float(AddedWindow());
    AddedWindow()->hide();
    Router.ShowMessagesWindow();
    EXPECT_TRUE(AddedWindow()->isVisible());
    EXPECT_TRUE(AddedWindow()->isFloating());
    EXPECT_EQ(AddedPanel->Height(), 0);
}

TEST_F(MessagesPages, FloatingKeepsTheHeightAndDockingRestoresIt)
{
    QueryPanel->SetHeight(110);
    Settle();
    QueryPanel->SplitterMoved();
    EXPECT_EQ(QueryPanel->MessagesPanelHeight(), 110) << "the moved splitter's height is kept";

    // Sized by the window (not the splitter), the panel keeps its stored height for next time,
    // but dragging the window out keeps the height it had.
    QueryPanel->SetHeight(95);
    Settle();
    EXPECT_EQ(QueryPanel->MessagesPanelHeight(), 110);
    Float(QueryWindow());
    EXPECT_EQ(QueryPanel->Height(), 0) << "the panel collapses without its window";
    EXPECT_EQ(QueryPanel->MessagesPanelHeight(), 95);
    EXPECT_EQ(QueryPanel->SettingHeight(), 95);

    Dock(QueryWindow());
    EXPECT_TRUE(QueryPanel->WindowDocked());
    EXPECT_EQ(QueryPanel->Height(), 95);
    EXPECT_EQ(QueryWindow()->height(), 95);
    EXPECT_EQ(QueryPanel->SettingHeight(), 95);

    // Docking gives the stored height, not merely the one Qt remembers for the window.
    Float(QueryWindow());
    QueryPanel->SetMessagesPanelHeight(130);
    Dock(QueryWindow());
    EXPECT_EQ(QueryWindow()->height(), 130);
    EXPECT_EQ(QueryPanel->MessagesPanelHeight(), 130);
}

// Regression: one pair of dock handlers served both panels, so dragging the History page's window
// out collapsed the query page's panel and overwrote its stored height.
TEST_F(MessagesPages, HistoryWindowDragResizedQueryPanel)
{
    QueryPanel->SetMessagesPanelHeight(100);
    QueryPanel->SetHeight(100);
    HistoryPanel->SetMessagesPanelHeight(150);
    FPageControl.setCurrentWidget(HistoryTab);
    HistoryPanel->SetHeight(150);
    Settle();
    ASSERT_EQ(HistoryPanel->Height(), 150);

    Float(HistoryWindow());
    EXPECT_EQ(HistoryPanel->Height(), 0);
    EXPECT_EQ(HistoryPanel->MessagesPanelHeight(), 150);
    EXPECT_EQ(QueryPanel->Height(), 100) << "the History window's drag resized the query panel";
    EXPECT_EQ(QueryPanel->MessagesPanelHeight(), 100);
    EXPECT_TRUE(QueryPanel->WindowDocked());

    Dock(HistoryWindow());
    EXPECT_EQ(HistoryPanel->Height(), 150);
    EXPECT_EQ(QueryPanel->Height(), 100);

    // And the other way round.
    FPageControl.setCurrentWidget(QueryTab);
    Float(QueryWindow());
    EXPECT_EQ(HistoryPanel->Height(), 150);
    EXPECT_EQ(HistoryPanel->MessagesPanelHeight(), 150);
    Dock(QueryWindow());
    EXPECT_EQ(QueryPanel->Height(), 100);
}

// A page that is not the current tab at start-up has not been laid out when its window docks.
TEST(MessageWindowPanel, DockingIntoAHiddenPageAppliesTheHeightOnceShown)
{
    QTabWidget pages;
    pages.resize(700, 500);
    auto* query = new TQueryPage(new QTextEdit, "QueryTab");
    auto* history = new TQueryPage(new QTextEdit, "HistoryTab", "HistoryMessagesPanel");
    pages.addTab(query, "Query");
    pages.addTab(history, "History");
    pages.show();
    Settle();

    TMessageWindowPanel* panel = history->MessagesPanel();
    panel->SetMessagesWindow(new TMessagesForm);
    panel->SetMessagesPanelHeight(130);
    EXPECT_FALSE(panel->WindowDocked());
    EXPECT_EQ(panel->Height(), 0);
    panel->DockWindow();
    EXPECT_TRUE(panel->Docked());
    EXPECT_TRUE(panel->WindowDocked());
    EXPECT_EQ(panel->MessagesWindow()->parentWidget(), history);

    pages.setCurrentWidget(history);
    Settle();
    EXPECT_EQ(panel->MessagesWindow()->height(), 130);
    EXPECT_EQ(panel->Height(), 130);
}

TEST(MessageWindowPanel, DroppedBackBeforeStartUpDockingKeepsItsSize)
{
    TQueryPage page(new QTextEdit, "QueryTab");
    page.resize(600, 400);
    page.show();
    auto* form = new TMessagesForm;
    page.addDockWidget(Qt::BottomDockWidgetArea, form);
    TMessageWindowPanel* panel = page.MessagesPanel();
    panel->SetMessagesWindow(form);
    panel->SetMessagesPanelHeight(200);
    Settle();
    const int before = panel->Height();
    ASSERT_NE(before, 200);

    form->setFloating(true);
    Settle();
    form->setFloating(false);
    Settle();
    EXPECT_FALSE(panel->Docked());
    EXPECT_NE(panel->Height(), 200) << "only after the start-up docking does a drop restore the height";
}

TEST(MessageWindowPanel, HidingThePanelLeavesAFloatingWindowAlone)
{
    TQueryPage page(new QTextEdit, "QueryTab");
    page.resize(600, 400);
    page.show();
    TMessageWindowPanel* panel = page.MessagesPanel();
    panel->SetMessagesWindow(new TMessagesForm);
    panel->SetMessagesPanelHeight(90);
    panel->DockWindow();
    Settle();

    panel->SetVisible(false);
    EXPECT_FALSE(panel->MessagesWindow()->isVisible());
    EXPECT_EQ(panel->Height(), 0);
    panel->SetVisible(true);
    Settle();
    EXPECT_EQ(panel->Height(), 90);

    panel->MessagesWindow()->setFloating(true);
    Settle();
    panel->SetVisible(false);
    EXPECT_TRUE(panel->MessagesWindow()->isVisible());
}

} // namespace
