// The dock panel of a messages window and the routing of messages to the window of the page
// that started the last statement.
#include "workbench/MessagesPanel.h"

#include "platform/ui/Application.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/MessagesTestSupport.h"
#include "workbench/MessagesWindow.h"

#include <QApplication>
#include <QTabWidget>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <utility>

using namespace messagestest;

namespace {

const bool registered = UseTestApplication();

// ---------------------------------------------------------------------------------------------
// The window of the last statement's page

// The main window's pages as far as the messages windows go: the query page, the History page and
// one added query tab, each with a window docked in its panel.
class MessagesPages : public ::testing::Test {
protected:
    // The added tab reuses the panel name "MessagesPanel" of the query page, so the pages differ
    // only by their own object names.
    void SetUp() override
    {
        FPageControl.resize(700, 500);
        for (auto [page, panelName] :
             {std::pair{&QueryTab, "MessagesPanel"}, std::pair{&HistoryTab, "HistoryMessagesPanel"},
              std::pair{&AddedTab, "MessagesPanel"}}) {
            // "HistoryTab" matters because the router also recognises the History page by this
            // name.
            const char* name = page == &QueryTab ? "QueryTab" : page == &HistoryTab ? "HistoryTab" : "TabSheet1";
            *page = new TQueryPage(new QTextEdit, name, panelName);
            // Each window is named after its page plus "Messages", which the traces below print.
            auto* form = new TMessagesForm(nullptr, QString::fromLatin1(name) + "Messages");
            (*page)->MessagesPanel()->SetMessagesWindow(form);
            FPageControl.addTab(*page, name);
        }
        QueryPanel = QueryTab->MessagesPanel();
        HistoryPanel = HistoryTab->MessagesPanel();
        AddedPanel = AddedTab->MessagesPanel();
        // The tab widget is shown before the panels dock so that the panels have a laid-out size;
        // Settle then lets layout run.
        FPageControl.show();
        for (TMessageWindowPanel* panel : {QueryPanel, HistoryPanel, AddedPanel})
            panel->DockWindow();
        Settle();
        // Only the query and History panels are given to the router; the added tab's window must
        // be found through its page.
        Router.SetPanels(QueryPanel, HistoryPanel);
        Router.SetMainWindow(&FPageControl);
    }

    // These go through the panel, so they return whatever window the panel holds at the time of
    // the call.
    TMessagesForm* QueryWindow() const { return QueryPanel->MessagesWindow(); }
    TMessagesForm* HistoryWindow() const { return HistoryPanel->MessagesWindow(); }
    TMessagesForm* AddedWindow() const { return AddedPanel->MessagesWindow(); }

    // Settle after the change lets the dock handlers and layout run before any height is checked.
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
    // Destroyed is declared before this widget, so it is destroyed after it; deleting the tab
    // widget deletes the pages and their windows while the counter still exists.
    QTabWidget FPageControl;
    // Never added to the tab widget and without a messages panel; routing to it must fall back to
    // the query window.
    QWidget ResultsTab;
    TQueryPage* QueryTab = nullptr;
    TQueryPage* HistoryTab = nullptr;
    TQueryPage* AddedTab = nullptr;
    TMessageWindowPanel* QueryPanel = nullptr;
    TMessageWindowPanel* HistoryPanel = nullptr;
    TMessageWindowPanel* AddedPanel = nullptr;
    // Declared last, so the router is destroyed before the pages it points at.
    TMessagesRouter Router;
};

TEST_F(MessagesPages, EachStatementPageHasItsOwnWindow)
{
    struct Case {
        const char* Name;
        std::function<QWidget*()> LastPage;
        std::function<TMessagesForm*()> Expected;
    };
    // Both "no statement yet" and "page without panel" fall back to the query window.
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

        // One message and one hit with id 4 are sent, and only the expected window may receive
        // them.
        Router.AddMessage("Query did not return any rows");
        Router.AddSearchResults(Hits(Destroyed, {4}));
        for (TMessagesForm* form : {QueryWindow(), HistoryWindow(), AddedWindow()}) {
            SCOPED_TRACE(form->objectName().toStdString());
            EXPECT_EQ(form->MessagesText(), form == expected ? "Query did not return any rows" : "");
            EXPECT_EQ(form->FindMemo->LineCount(), form == expected ? 1 : 0);
        }

        // ClearMessages(false) empties the text but keeps the hits; ClearMessages(true) also drops
        // the hits and frees their object, so Destroyed reaches 1 and is reset for the next case.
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
    // A bare widget that is not a TQueryPage still maps to the History window, through its name
    // alone.
    QWidget historyPage;
    historyPage.setObjectName("HistoryTab");
    Router.SetLastPage(&historyPage);
    EXPECT_EQ(Router.WindowOfLastPage(), HistoryWindow());
}

TEST_F(MessagesPages, ClosedTabFallsBackToTheQueryPage)
{
    Router.SetLastPage(AddedTab);
    // Deleting the page must clear the router's last page, so later messages go to the query
    // window instead of the closed tab's window.
    delete AddedTab;
    AddedTab = nullptr;
    EXPECT_EQ(Router.LastPage(), nullptr);
    Router.AddMessage("after the tab closed");
    EXPECT_EQ(QueryWindow()->MessagesText(), "after the tab closed");
}

TEST_F(MessagesPages, ColumnSearchBeforeAnyStatementShowsInTheQueryWindow)
{
    // The window is hidden and the hits cleared first, so the call must itself unhide the window,
    // show the find tab (index 1) and title it "Find Columns".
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
    // Each pass leaves the History window closed with its find tab current; showing without a
    // title must switch to the messages page and keep the find tab visible only when hits exist.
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
    // The stored height (140) differs from the current one (100), so the check shows that showing
    // applies the stored height.
    AddedPanel->SetMessagesPanelHeight(140);
    AddedPanel->SetHeight(100);
    ASSERT_EQ(AddedPanel->Height(), 100);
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
    // SplitterMoved records the panel's current height, 110, as its stored height.
    QueryPanel->SetHeight(110);
    Settle();
    QueryPanel->SplitterMoved();
    EXPECT_EQ(QueryPanel->MessagesPanelHeight(), 110) << "the moved splitter's height is kept";

    // Sized by the window (not the splitter), the panel keeps its stored height for next time,
    // but dragging the window out keeps the height it had.
    QueryPanel->SetHeight(95);
    Settle();
    // A size set by the window alone leaves the stored height unchanged.
    EXPECT_EQ(QueryPanel->MessagesPanelHeight(), 110);
    // Floating records the height the panel had, 95, both as the stored height and as the setting
    // height.
    Float(QueryWindow());
    EXPECT_EQ(QueryPanel->Height(), 0) << "the panel collapses without its window";
    EXPECT_EQ(QueryPanel->MessagesPanelHeight(), 95);
    EXPECT_EQ(QueryPanel->SettingHeight(), 95);

    // Docking gives back the 95 recorded when the window floated.
    Dock(QueryWindow());
    EXPECT_TRUE(QueryPanel->WindowDocked());
    EXPECT_EQ(QueryPanel->Height(), 95);
    EXPECT_EQ(QueryWindow()->height(), 95);
    EXPECT_EQ(QueryPanel->SettingHeight(), 95);

    // Docking gives the stored height, not merely the one Qt remembers for the window.
    Float(QueryWindow());
    // The stored height is changed while the window floats, so docking must use 130.
    QueryPanel->SetMessagesPanelHeight(130);
    Dock(QueryWindow());
    EXPECT_EQ(QueryWindow()->height(), 130);
    EXPECT_EQ(QueryPanel->MessagesPanelHeight(), 130);
}

// Regression: one pair of dock handlers served both panels, so dragging the History page's window
// out collapsed the query page's panel and overwrote its stored height.
TEST_F(MessagesPages, HistoryWindowDragResizedQueryPanel)
{
    // The two panels get different heights, 100 and 150, so any write from one panel's handlers
    // into the other shows up.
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
    // The query window floats while the History page is not current; the History panel's heights
    // must stay unchanged.
    Float(QueryWindow());
    EXPECT_EQ(HistoryPanel->Height(), 150);
    EXPECT_EQ(HistoryPanel->MessagesPanelHeight(), 150);
    Dock(QueryWindow());
    EXPECT_EQ(QueryPanel->Height(), 100);
}

// A page that is not the current tab at start-up has not been laid out when its window docks.
TEST(MessageWindowPanel, DockingIntoAHiddenPageAppliesTheHeightOnceShown)
{
    // This test builds its own pages without the fixture; the History page is added second, so it
    // is not current and not laid out.
    QTabWidget pages;
    pages.resize(700, 500);
    auto* query = new TQueryPage(new QTextEdit, "QueryTab");
    auto* history = new TQueryPage(new QTextEdit, "HistoryTab", "HistoryMessagesPanel");
    pages.addTab(query, "Query");
    pages.addTab(history, "History");
    pages.show();
    Settle();

    TMessageWindowPanel* panel = history->MessagesPanel();
    // With a window set but not yet docked, the panel has height 0.
    panel->SetMessagesWindow(new TMessagesForm);
    panel->SetMessagesPanelHeight(130);
    EXPECT_FALSE(panel->WindowDocked());
    EXPECT_EQ(panel->Height(), 0);
    // The window docks into the hidden page; its stored height of 130 shows only after the page
    // becomes current and layout settles.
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
    // The form is added with addDockWidget directly instead of DockWindow, so the panel never
    // counts as Docked.
    TQueryPage page(new QTextEdit, "QueryTab");
    page.resize(600, 400);
    page.show();
    auto* form = new TMessagesForm;
    page.addDockWidget(Qt::BottomDockWidgetArea, form);
    TMessageWindowPanel* panel = page.MessagesPanel();
    panel->SetMessagesWindow(form);
    panel->SetMessagesPanelHeight(200);
    Settle();
    // The height must differ from 200 at the start, or the final check could not tell a restore
    // from no change.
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

    // Hiding the panel hides a docked window and collapses the panel; showing it again restores
    // the stored 90.
    panel->SetVisible(false);
    EXPECT_FALSE(panel->MessagesWindow()->isVisible());
    EXPECT_EQ(panel->Height(), 0);
    panel->SetVisible(true);
    Settle();
    EXPECT_EQ(panel->Height(), 90);

    // Once the window floats, hiding the panel no longer hides it.
    panel->MessagesWindow()->setFloating(true);
    Settle();
    panel->SetVisible(false);
    EXPECT_TRUE(panel->MessagesWindow()->isVisible());
}

} // namespace
