// The messages window on its own: its caption, tabs and menu, messages and search hits, pages,
// stay-on-top, font and colours.
#include "workbench/MessagesWindow.h"

#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/MessagesTestSupport.h"
#include "workbench/MessagesPanel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace messagestest;

namespace {

// Called during static initialisation, before any test runs; the flag is kept only so that the
// call happens.
const bool registered = UseTestApplication();

// ---------------------------------------------------------------------------------------------
// The form on its own

TEST(MessagesForm, HasItsCaptionTabsAndMenu)
{
    // Built on the stack with no parent, so this test checks the defaults of a fresh form.
    TMessagesForm form;
    EXPECT_EQ(form.windowTitle(), "Messages");
    EXPECT_EQ(form.objectName(), "MessagesForm");
    // testFlags passes only when all three dock features are set together, not just any one of
    // them.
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
    // The hit list is an item view and Memo1 a text edit, so each is made read-only in its own
    // way.
    EXPECT_EQ(form.FindMemo->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The Inactive group is the one Qt uses when the list lacks focus, so the selected hit still
    // shows in green then.
    EXPECT_EQ(form.FindMemo->palette().color(QPalette::Inactive, QPalette::Highlight), QColor(0, 128, 0));

    // One expected pop-up entry in menu order; for a separator only isSeparator is checked, and
    // its name and text are not compared.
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
    // Asserting the count first stops the test before the loop could index expected past its end.
    ASSERT_EQ(actions.size(), std::size(expected));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        // Failures are tagged with the menu index, e.g. 2 for the first separator.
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
    // With CustomContextMenu, Qt emits customContextMenuRequested instead of showing a default
    // menu on either widget.
    EXPECT_EQ(form.Memo1->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(form.PageControl1->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST(MessagesForm, MessagesAddLineByLineAndClearApartFromHits)
{
    // Counter handed to Hits; these tests read it as the number of hit objects freed so far.
    int destroyed = 0;
    TMessagesForm form;
    form.AddMessage("(3 row(s) affected)");
    form.AddMessage("Query did not return any rows");
    // Messages are joined with a newline and no trailing one, and each AddMessage makes its own
    // text block.
    EXPECT_EQ(form.MessagesText(), "(3 row(s) affected)\nQuery did not return any rows");
    EXPECT_EQ(form.Memo1->document()->blockCount(), 2);

    // A hit is added first so the clear below can be shown to spare the hit list.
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
    // The -1 entry yields a line with no object, as Object(1) below shows, and a second call
    // appends after the earlier lines.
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
    // Each case removes the hits in one way; the form's unique_ptr is passed by reference so the
    // destruction case can reset it.
    struct Case {
        const char* Name;
        std::function<void(std::unique_ptr<TMessagesForm>&)> Clear;
    };
    const Case cases[] = {
        {"menu item", [](auto& form) { form->ClearSearchResults1->trigger(); }},
        {"ClearSearchResults", [](auto& form) { form->ClearSearchResults(); }},
        {"router with search results",
         [](auto& form) {
             // The page is built with a null first argument; the form is attached to its panel so
             // the router's clear with search results must reach the form's hit list.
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
        // Of the four hits, -1 carries no object, so exactly three objects exist and destroyed
        // must end at 3 in every case.
        form->AddSearchResults(Hits(destroyed, {1, -1, 2, 3}));
        c.Clear(form);
        EXPECT_EQ(destroyed, 3);
        // After the destruction case form is null, so the follow-up checks run only for the other
        // three cases.
        if (form) {
            EXPECT_EQ(form->FindMemo->LineCount(), 0);
            EXPECT_EQ(form->MessagesText(), "kept") << "clearing the hits leaves the messages";
            // A second clear and then destruction must free nothing more; a count above 3 would
            // mean a line still pointed at an already freed object.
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
    // Sizing and showing the form gives the list a real viewport, so visualItemRect returns usable
    // geometry.
    form.resize(300, 200);
    form.AddSearchResults(Hits(destroyed, {7, 8, 9}));
    form.show();
    form.PageControl1->setCurrentWidget(form.FindTab);
    Settle();

    auto doubleClick = [&](int line) {
        QWidget* viewport = form.FindMemo->viewport();
        // The click point is the centre of the item's rectangle, in viewport coordinates, with its
        // global position derived from it.
        const QPoint at = form.FindMemo->visualItemRect(form.FindMemo->item(line)).center();
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                          QEvent::MouseButtonRelease}) {
            // Press, release, double-click, release is the order Qt sees from a real double click;
            // releases carry no held buttons.
            const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(viewport, &e);
        }
    };

    // With no handler set, a double click must do nothing.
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
    // Taken while the Find tab is still hidden; the caption checks below assume the tab keeps this
    // index once shown.
    const int findIndex = form.PageControl1->indexOf(form.FindTab);

    form.AddSearchResults(Hits(destroyed, {1}));
    form.ShowFind("Columns");
    EXPECT_TRUE(form.FindTabVisible());
    // The caption is "Find " plus the title, so "Columns" gives "Find Columns" and an empty title
    // gives "Find ".
    EXPECT_EQ(form.PageControl1->tabText(findIndex), "Find Columns");
    EXPECT_EQ(form.PageControl1->currentWidget(), form.FindTab);

    form.ShowMessagesPage();
    EXPECT_TRUE(form.FindTabVisible()) << "a Find tab with lines stays";
    EXPECT_EQ(form.PageControl1->currentWidget(), form.MessagesTab);

    // Clearing leaves an empty Find tab in view until the window is shown again without a title.
    form.ShowFind("Procedures");
    form.ClearSearchResults1->trigger();
    // An emptied Find tab still counts as visible and stays current until the next
    // ShowMessagesPage.
    EXPECT_TRUE(form.FindTabVisible());
    EXPECT_EQ(form.PageControl1->currentWidget(), form.FindTab);
    form.ShowMessagesPage();
    EXPECT_FALSE(form.FindTabVisible());
    EXPECT_EQ(form.PageControl1->currentWidget(), form.MessagesTab);

    form.ShowFind("");
    EXPECT_EQ(form.PageControl1->tabText(findIndex), "Find ");
}

TEST(MessagesForm, ShowingTheMessagesPageBringsItsLastLineIntoSight)
{
    TMessagesForm form;
    form.resize(300, 120);
    form.show();
    for (int i = 0; i < 50; ++i)
        form.AddMessage(QStringLiteral("line %1").arg(i));
    QScrollBar* bar = form.Memo1->verticalScrollBar();
    // Scrolled to the top first, so the check below proves that ShowMessagesPage scrolls down.
    bar->setValue(0);
    form.ShowMessagesPage();
    EXPECT_EQ(bar->value(), bar->maximum());
    const QRect last = form.Memo1->cursorRect(QTextCursor(form.Memo1->document()->lastBlock()));
    // Beyond the bar being at its maximum, the last block's rectangle must lie wholly inside the
    // viewport height.
    EXPECT_TRUE(last.top() >= 0 && last.bottom() < form.Memo1->viewport()->height());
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
    // Only the window flag is read; it matters only while the form is a top-level window.
    auto onTop = [&] { return form->windowFlags().testFlag(Qt::WindowStaysOnTopHint); };

    // Docked, the check flips but the window is part of its page.
    form->Stayontop1->trigger();
    EXPECT_TRUE(form->Stayontop1->isChecked());
    EXPECT_FALSE(onTop());
    EXPECT_FALSE(form->isWindow());

    // Floating makes the form a top-level window, and the flag is applied from the check state at
    // that point.
    form->setFloating(true);
    Settle();
    EXPECT_TRUE(onTop()) << "a window floated with the check on goes on top";
    EXPECT_TRUE(form->isVisible());

    form->Stayontop1->trigger();
    EXPECT_FALSE(form->Stayontop1->isChecked());
    EXPECT_FALSE(onTop());
    // In Qt, changing window flags on a visible widget hides it, so the form must show itself
    // again after each change.
    EXPECT_TRUE(form->isVisible()) << "changing its place must not hide the window";
    form->Stayontop1->trigger();
    EXPECT_TRUE(onTop());

    // Whatever dropped the flag, activating the window places it again.
    form->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    form->show();
    QEvent activate(QEvent::WindowActivate);
    // A WindowActivate event alone must make the form set the flag again from the checked menu
    // item.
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
    // Dialogs answer from queued values and record each question; a nullopt answer stands for a
    // cancelled dialog.
    ScriptedDialogsScope dialogs;
    TMessagesForm form;
    const QFont startFont = form.Memo1->font();
    const QColor startBase = form.Memo1->palette().color(QPalette::Base);
    const QColor startHighlight = form.FindMemo->palette().color(QPalette::Highlight);
    // Memo1's highlight is kept to prove later that the highlight colour touches only the hit
    // list.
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
    // Each action asks its dialog even when cancelled, so three questions are recorded: font, base
    // colour, highlight.
    ASSERT_EQ(dialogs->Questions.size(), 3u);
    EXPECT_EQ(dialogs->Questions[0].Kind, TScriptedDialogs::TKind::Font);
    // Questions carry string values: the font through toString, colours as #AARRGGBB.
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
    // The base colour must reach both widgets in both the Active and Inactive groups.
    for (QWidget* memo : {static_cast<QWidget*>(form.Memo1), static_cast<QWidget*>(form.FindMemo)})
        for (auto group : {QPalette::Active, QPalette::Inactive})
            EXPECT_EQ(memo->palette().color(group, QPalette::Base), QColor(255, 255, 204));
    // As with the default green, the highlight is checked in the Inactive group.
    EXPECT_EQ(form.FindMemo->palette().color(QPalette::Inactive, QPalette::Highlight), QColor(0, 0, 160));
    EXPECT_EQ(form.Memo1->palette().color(QPalette::Highlight), memoHighlight)
        << "only the hit list's selection takes the highlight colour";
    // Questions 3 to 5 belong to the second round; the highlight dialog starts from the original
    // colour because the first round was cancelled.
    EXPECT_EQ(dialogs->Questions[5].Value, startHighlight.name(QColor::HexArgb));
}

} // namespace
