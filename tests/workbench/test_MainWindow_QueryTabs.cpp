// The added query tabs: the limit, captions and names, closing one tab or all with every answer,
// the key handlers of the base and the added editors, the status panels and the enabling rules.
#include "core/session/DataModule.h"
#include "core/util/SettingsKey.h"
#include "platform/Registry.h"
#include "platform/data/ADODB.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EditorPreferencesDialog.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"
#include "workbench/MainWindow.h"
#include "workbench/MessagesWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>

namespace {

// Evaluated during static initialisation of this file, so the workbench test application is set up
// before gtest runs any test below.
const bool registered = UseWorkbenchTestApplication();

// Every literal here goes through UTF-8, so texts such as 'Grüße' reach the editors and file names
// as the same characters written in this source.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Sends press and release with sendEvent, so both are handled before the call returns and the next
// line can check the result. An empty text stands for a key that types nothing.
void SendKey(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

class QueryTabs : public WorkbenchWindowTest {
protected:
    // Looks the page up by index. A page already removed gives index -1, and Qt's tabText then
    // returns an empty string.
    QString TabCaption(QWidget* page) const { return FForm->PageControl1->tabText(FForm->PageControl1->indexOf(page)); }
    // Puts every file the tests make inside the fixture's temporary directory, so nothing outlives
    // a test.
    QString Path(const char* name) const { return QDir(FEnv.WorkDir()).filePath(S(name)); }
    // The window connected to a new SQLite file.
    void ConnectSqlite(const char* name)
    {
        // The connection is opened before UseConnection, so the window takes over a connection
        // that is already open, with the SQLite file named by the test.
        OveltDM1->MainADOConnection->SetConnectionString(
            QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"").arg(Path(name)));
        OveltDM1->MainADOConnection->Open();
        FForm->UseConnection(skStandard);
    }

    // An added tab whose editor holds text, modified, with a file or none.
    TSyntaxMemo* ModifiedTab(const QString& text, const QString& file = {})
    {
        // NewQueryTab makes the new sheet current, so callers can later find it through
        // currentWidget().
        QWidget* sheet = FForm->NewQueryTab();
        TSyntaxMemo* memo = FForm->FindTabMemo(sheet);
        memo->SetText(text);
        // The tests keep an editor's file name in its tool tip. An empty string means the editor
        // has no file, which makes Save lead to Save As.
        memo->setToolTip(file);
        // Set after SetText, so the flag is true whatever SetText does to it.
        memo->SetModified(true);
        return memo;
    }

    // Gives the work directory and WriteFile, which Path and the file cases use.
    TempEnvironment FEnv;
};

TEST_F(QueryTabs, TwelveTabsAtMostWithTheirCaptionsNamesAndParts)
{
    // The loop runs exactly up to the limit. Each pass checks the tab just made: it is current, it
    // is appended last, its caption counts from 1, and its editor and messages window are found
    // through the names built from the sheet's name.
    for (int n = 1; n <= TOveltForm::MaxAddedTabs; ++n) {
        TQueryPage* sheet = FForm->NewQueryTab();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(FForm->PageControl1->currentWidget(), sheet);
        EXPECT_EQ(FForm->PageControl1->indexOf(sheet), FForm->PageControl1->count() - 1) << "appended last";
        EXPECT_EQ(TabCaption(sheet), QStringLiteral("Query %1").arg(n));
        // Only the prefix is checked, so a longer object name built from this number still passes.
        EXPECT_TRUE(sheet->objectName().startsWith(QStringLiteral("QueryTab%1").arg(n)));
        TSyntaxMemo* memo = FForm->FindTabMemo(sheet);
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->objectName(), sheet->objectName() + S("Mgs"));
        EXPECT_EQ(FForm->ActiveMemo(), memo);
        // The index counts added editors only, starting from 0, so the n-th tab's editor is at
        // n-1.
        EXPECT_EQ(FForm->IndexOfTabMemo(memo), n - 1);
        auto* messages = sheet->findChild<TMessagesForm*>(sheet->objectName() + S("Messages"));
        ASSERT_NE(messages, nullptr);
        EXPECT_EQ(sheet->MessagesPanel()->MessagesWindow(), messages);
        EXPECT_TRUE(FForm->CloseAll1->isEnabled());
    }
    // The loop made MaxAddedTabs tabs; this pins that limit at 12.
    EXPECT_EQ(FForm->AddedTabCount(), 12);
    // The thirteenth request gives no tab and exactly one box.
    EXPECT_EQ(FForm->NewQueryTab(), nullptr);
    EXPECT_EQ(FDialogs->Texts(), QStringList{S("You can only open 12 new tabs or files.")});

    // Open in New Tab does nothing more after the box.
    const QString file = FEnv.WriteFile(S("more.sql"), "select 1");
    FDialogs->FileAnswers.push_back(file);
    FForm->OpeninNewTab1->trigger();
    EXPECT_EQ(FForm->AddedTabCount(), 12);
    // Two texts in all: the earlier limit box and one more from the command. The command opens no
    // tab for the file.
    EXPECT_EQ(FDialogs->Texts().size(), 2);
}

TEST_F(QueryTabs, ClosingAMiddleTabRemovesExactlyItsEditorAndNamesNeverRepeat)
{
    std::vector<QWidget*> sheets;
    for (int i = 0; i < 3; ++i)
        sheets.push_back(FForm->NewQueryTab());
    TSyntaxMemo* middle = FForm->FindTabMemo(sheets[1]);
    TSyntaxMemo* last = FForm->FindTabMemo(sheets[2]);
    const QString lastName = sheets[2]->objectName();
    FForm->CloseQueryTab(sheets[1]);
    EXPECT_EQ(FForm->AddedTabCount(), 2);
    // The closed editor is no longer listed, so its index is -1. The editor after it moves down
    // from 2 to 1.
    EXPECT_EQ(FForm->IndexOfTabMemo(middle), -1);
    EXPECT_EQ(FForm->IndexOfTabMemo(last), 1);

    // The count would name "Query 3" again: the next free number instead.
    QWidget* again = FForm->NewQueryTab();
    // Two tabs remain after the close, so counting would give "Query 3", which the old third tab
    // still shows. The next free caption number is 4.
    EXPECT_EQ(TabCaption(again), S("Query 4"));
    std::set<QString> names;
    for (TSyntaxMemo* memo : FForm->TabMemos())
        names.insert(memo->objectName());
    // A set holds each name once. Three entries mean the two older editors and the new one have
    // distinct object names.
    EXPECT_EQ(names.size(), 3u);
    EXPECT_NE(again->objectName(), lastName);

    // The base pages are never closed.
    FForm->CloseQueryTab(FForm->QueryTab);
    FForm->CloseQueryTab(FForm->ResultsTab);
    EXPECT_EQ(FDialogs->Texts(),
              (QStringList{S("The base tabs cannot be closed."), S("The base tabs cannot be closed.")}));
    EXPECT_NE(FForm->PageControl1->indexOf(FForm->QueryTab), -1);
}

// The Close command on the active tab, over modified/unmodified and with/without file.
TEST_F(QueryTabs, CloseCommandAsksForAModifiedEditorAndNeverLosesTextItWasToSave)
{
    // One row of the table. answers is the queue of message-box answers, and the row's comment
    // gives what saveAs means. closes and asked are the expected results.
    struct Case {
        const char* name;
        bool modified;
        bool withFile;
        std::vector<int> answers;
        QString saveAs; // the Save As dialog's answer
        bool closes;
        bool asked;
    };
    const QString saveAs = Path("saved as.sql");
    const Case cases[] = {
        {"unmodified", false, false, {}, {}, true, false},
        {"yes with file", true, true, {mrYes}, {}, true, true},
        {"yes without file, saved", true, false, {mrYes}, saveAs, true, true},
        // Cancelling Save As after Yes counts as Cancel: the tab and its text stay.
        {"yes without file, save cancelled", true, false, {mrYes}, {}, false, true},
        {"no", true, true, {mrNo}, {}, true, true},
        {"cancel", true, false, {mrCancel}, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Save As target is deleted before each case, so a file found there was written by
        // that case.
        QFile::remove(saveAs);
        // The tab's file is rewritten to "old" each time, so a save shows up as new content.
        const QString file = FEnv.WriteFile(S("tab.sql"), "old");
        TSyntaxMemo* memo = ModifiedTab(S("select 'Grüße'"), c.withFile ? file : QString());
        // ModifiedTab marks the editor modified. Here that is overridden for the "unmodified" row.
        memo->SetModified(c.modified);
        FDialogs->Messages.clear();
        FDialogs->Answers.assign(c.answers.begin(), c.answers.end());
        // A single Save As answer is queued, even for rows that never ask. An empty path plays a
        // cancelled Save As.
        FDialogs->FileAnswers.assign({c.saveAs});
        QWidget* sheet = FForm->PageControl1->currentWidget();
        FForm->Close1->trigger();
        // indexOf gives -1 only when the sheet has left the page control, which means it was
        // closed.
        EXPECT_EQ(FForm->PageControl1->indexOf(sheet) == -1, c.closes);
        EXPECT_EQ(FDialogs->Messages.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            // Earlier cases leave no added tab behind, so each case's tab again takes the first
            // free caption, "Query 1".
            EXPECT_EQ(FDialogs->Messages[0].Text, S("Save changes to Query 1?"));
            EXPECT_EQ(FDialogs->Messages[0].Buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel));
        }
        // A save happens only when the answer is Yes and there is a path to write: the tab's file
        // or a Save As answer. For example, "yes without file, save cancelled" has Yes but an
        // empty Save As answer, so nothing is checked on disk.
        const bool saved = c.answers == std::vector<int>{mrYes} && (c.withFile || !c.saveAs.isEmpty());
        if (saved) {
            // The file must hold the same bytes as this UTF-8 literal, so non-ASCII letters are
            // written in UTF-8.
            EXPECT_EQ(ReadFileBytes(c.withFile ? file : saveAs), QByteArray("select 'Grüße'"));
        }
        if (c.closes) {
            // Closing an added tab returns to the base query page and its editor.
            EXPECT_EQ(FForm->PageControl1->currentWidget(), FForm->QueryTab);
            EXPECT_EQ(FForm->ActiveMemo(), FForm->SyntaxMemo1);
        } else {
            EXPECT_EQ(memo->Text(), S("select 'Grüße'"));
            EXPECT_TRUE(memo->Modified());
            // The kept tab is closed directly, so the next case again starts with no added tab.
            FForm->CloseQueryTab(sheet);
        }
    }
}

TEST_F(QueryTabs, CloseCommandOnTheQueryPageEmptiesTheBaseEditor)
{
    // The base editor gets a file and no changes, so the command has nothing to ask about.
    const QString file = FEnv.WriteFile(S("base.sql"), "x");
    FForm->SyntaxMemo1->SetText(S("select 1"));
    FForm->SyntaxMemo1->setToolTip(file);
    FForm->SyntaxMemo1->SetModified(false);
    FForm->Close1->trigger();
    EXPECT_TRUE(FDialogs->Messages.empty());
    EXPECT_TRUE(FForm->SyntaxMemo1->Text().isEmpty());
    EXPECT_TRUE(FForm->SyntaxMemo1->toolTip().isEmpty()) << "the editor forgets its file";
    EXPECT_FALSE(FForm->SyntaxMemo1->Modified());
    // Clearing the base editor also drops the file name from the window title.
    EXPECT_EQ(FForm->windowTitle(), S("Tavlo"));
}

// Close All over three modified added tabs (visited last first) and a modified base editor.
TEST_F(QueryTabs, CloseAllAnswersTable)
{
    // answers are read in the order the questions come. questions is how many boxes appear, and
    // baseKept tells whether the base editor still holds its text.
    struct Case {
        const char* name;
        std::vector<int> answers; // tabs 3, 2, 1, then the base editor when asked
        std::vector<bool> open;   // tabs 1, 2, 3 afterwards
        int questions;
        bool baseKept;
    };
    // Worked example for "cancel on the second": Query 3 answers No and closes, Query 2 answers
    // Cancel, and the run stops. Tabs 1 and 2 stay open and the base editor is never asked. With
    // Yes to All or a Yes at the base, the base text is gone; No to All leaves it.
    const Case cases[] = {
        {"no to all on the first", {mrNoToAll}, {false, false, false}, 1, true},
        {"no, then no to all", {mrNo, mrNoToAll}, {false, false, false}, 2, true},
        {"yes to all on the first", {mrYesToAll}, {false, false, false}, 1, false},
        {"yes, no, no, then the base: no", {mrYes, mrNo, mrNo, mrNo}, {false, false, false}, 4, true},
        {"yes, no, no, then the base: yes", {mrYes, mrNo, mrNo, mrYes}, {false, false, false}, 4, false},
        {"cancel on the second", {mrNo, mrCancel}, {true, true, false}, 2, true},
        {"no, then yes to all", {mrNo, mrYesToAll}, {false, false, false}, 2, false},
        {"cancel at the base", {mrNo, mrNo, mrNo, mrCancel}, {false, false, false}, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QWidget*> sheets;
        std::vector<QString> files;
        // The tabs are made in the order 1, 2, 3, so they get the captions Query 1 to Query 3.
        // Close All goes from the last, which is why the first question names Query 3.
        for (int i = 1; i <= 3; ++i) {
            files.push_back(FEnv.WriteFile(QStringLiteral("tab%1.sql").arg(i), "old"));
            TSyntaxMemo* memo = ModifiedTab(QStringLiteral("select %1").arg(i), files.back());
            // The memo's parent is taken as its tab's sheet, to check later whether that sheet is
            // still in the page control.
            sheets.push_back(memo->parentWidget());
        }
        const QString baseFile = FEnv.WriteFile(S("base.sql"), "old");
        FForm->SyntaxMemo1->SetText(S("select 'base'"));
        FForm->SyntaxMemo1->setToolTip(baseFile);
        FForm->SyntaxMemo1->SetModified(true);
        FDialogs->Messages.clear();
        FDialogs->Answers.assign(c.answers.begin(), c.answers.end());

        FForm->CloseAll1->trigger();
        EXPECT_EQ(static_cast<int>(FDialogs->Messages.size()), c.questions);
        if (!FDialogs->Messages.empty()) {
            // The added tabs' questions offer the To All buttons too. Only the first one is
            // checked here.
            EXPECT_EQ(FDialogs->Messages[0].Text, S("Save changes to Query 3?"));
            EXPECT_EQ(FDialogs->Messages[0].Buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel | mbYesToAll | mbNoToAll));
        }
        // Only the four-answer rows reach the base editor. Its question has no To All buttons,
        // since no tab follows it.
        if (c.questions == 4) {
            EXPECT_EQ(FDialogs->Messages[3].Text, S("Save changes to Query/SQL?"));
            EXPECT_EQ(FDialogs->Messages[3].Buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel));
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(FForm->PageControl1->indexOf(sheets[i]) != -1, c.open[i]) << "tab " << i + 1;
        EXPECT_EQ(FForm->SyntaxMemo1->Text() == S("select 'base'"), c.baseKept);
        // Close All is enabled exactly when added editors remain, as after "cancel on the second".
        EXPECT_EQ(FForm->CloseAll1->isEnabled(), !FForm->TabMemos().empty());
        EXPECT_EQ(FForm->PageControl1->currentWidget(), FForm->QueryTab);
        // What a tab answered Yes saved is on disk; No and No to All save nothing.
        if (c.answers.front() == mrYes || c.answers.front() == mrYesToAll) {
            EXPECT_EQ(ReadFileBytes(files[2]), QByteArray("select 3"));
        }
        if (std::find(c.answers.begin(), c.answers.end(), mrNoToAll) != c.answers.end()) {
            for (const QString& file : files)
                EXPECT_EQ(ReadFileBytes(file), QByteArray("old"));
        }
        // Closes what a cancelled row left open, so the next row starts with no added tab.
        for (QWidget* sheet : sheets)
            if (FForm->PageControl1->indexOf(sheet) != -1)
                FForm->CloseQueryTab(sheet);
        // Leaves the base editor unmodified after each row, since it was modified for the test.
        FForm->SyntaxMemo1->SetModified(false);
    }
}

TEST_F(QueryTabs, CloseAllResultAndUnmodifiedTabsCloseWithoutAQuestion)
{
    FForm->NewQueryTab();
    FForm->NewQueryTab();
    // With no modified editor there is nothing to ask, and the method reports success with true.
    EXPECT_TRUE(FForm->CloseAllQueryTabs());
    EXPECT_TRUE(FDialogs->Messages.empty());
    EXPECT_EQ(FForm->AddedTabCount(), 0);
    EXPECT_FALSE(FForm->CloseAll1->isEnabled());

    // Yes without a file and a cancelled Save As ends the whole operation: nothing is lost.
    TSyntaxMemo* memo = ModifiedTab(S("keep me"));
    FDialogs->Answers.assign({mrYes});
    FDialogs->FileAnswers.assign({QString()});
    // Yes leads to Save As for a tab with no file, and the cancelled dialog makes the method
    // return false and keep the tab.
    EXPECT_FALSE(FForm->CloseAllQueryTabs());
    EXPECT_EQ(FForm->IndexOfTabMemo(memo), 0);
    EXPECT_EQ(memo->Text(), S("keep me"));
    // The command path is run with the tab still there, to check the enabling after a cancel.
    FForm->CloseAll1->trigger();
    EXPECT_TRUE(FForm->CloseAll1->isEnabled()) << "a tab is left after the cancelled Close All";
}

TEST_F(QueryTabs, WindowCloseRunsTheCloseQuestions)
{
    TSyntaxMemo* memo = ModifiedTab(S("select 'tab'"));
    FDialogs->Answers.assign({mrCancel});
    // The tab's question is answered Cancel, so close() reports false and the window stays shown.
    // The base editor is unmodified and is not asked about.
    EXPECT_FALSE(FForm->close());
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_EQ(FForm->IndexOfTabMemo(memo), 0);
    FDialogs->Answers.assign({mrNo});
    // No discards the tab's text, and the close goes through.
    EXPECT_TRUE(FForm->close());
}

// ---- keys ---------------------------------------------------------------------------------

TEST_F(QueryTabs, BookmarkKeysSetAndReturnWithoutTypingTheDigit)
{
    TSyntaxMemo* memo = FForm->SyntaxMemo1;
    memo->SetText(S("select 1\nfrom orders\nwhere x = 1"));
    // Caret positions are (line, column) from 0, so this is the fourth character of the second
    // line.
    memo->SetCaretPos(1, 3);
    SendKey(memo, Qt::Key_K, S("\x0b"), Qt::ControlModifier | Qt::ShiftModifier);
    // The digit right after the set key names the bookmark slot, here 3.
    SendKey(memo, Qt::Key_3, S("3"));
    ASSERT_TRUE(memo->Bookmark(3).has_value());
    EXPECT_EQ(*memo->Bookmark(3), (TCaretPos{1, 3}));
    memo->SetCaretPos(2, 0);
    SendKey(memo, Qt::Key_Q, S("\x11"), Qt::ControlModifier | Qt::ShiftModifier);
    // The go-to key followed by the same digit moves the caret back to (1, 3).
    SendKey(memo, Qt::Key_3, S("3"));
    EXPECT_EQ(memo->CaretPos(), (TCaretPos{1, 3}));
    EXPECT_EQ(memo->Text(), S("select 1\nfrom orders\nwhere x = 1")) << "no digit typed";
    // A page change forgets a pending bookmark key.
    SendKey(memo, Qt::Key_K, S("\x0b"), Qt::ControlModifier | Qt::ShiftModifier);
    // Changing the page and back drops the half-typed bookmark key, so the digit below is plain
    // typing.
    FForm->PageControl1->setCurrentWidget(FForm->ResultsTab);
    FForm->PageControl1->setCurrentWidget(FForm->QueryTab);
    SendKey(memo, Qt::Key_5, S("5"));
    EXPECT_FALSE(memo->Bookmark(5).has_value());
    EXPECT_TRUE(memo->Text().contains(u'5'));
}

TEST_F(QueryTabs, StatusPanelsShowCaretModifiedAndInsertMode)
{
    TSyntaxMemo* memo = FForm->SyntaxMemo1;
    SendKey(memo, Qt::Key_A, S("a"));
    SendKey(memo, Qt::Key_B, S("b"));
    // Panel 1 shows "Modified" once the editor is changed by typing.
    EXPECT_EQ(FForm->StatusPanelText(1), S("Modified"));
    SendKey(memo, Qt::Key_Left);
    EXPECT_EQ(FForm->StatusPanelText(0), S("     1:   2"));
    EXPECT_EQ(FForm->StatusPanelText(2), S("INS"));
    // Insert switches panel 2 between INS and OVR, and a second press switches it back.
    SendKey(memo, Qt::Key_Insert);
    EXPECT_EQ(FForm->StatusPanelText(2), S("OVR"));
    SendKey(memo, Qt::Key_Insert);
    EXPECT_EQ(FForm->StatusPanelText(2), S("INS"));

    TSyntaxMemo* added = FForm->FindTabMemo(FForm->NewQueryTab());
    SendKey(added, Qt::Key_X, S("x"));
    SendKey(added, Qt::Key_Return, S("\r"));
    SendKey(added, Qt::Key_Y, S("y"));
    EXPECT_EQ(FForm->StatusPanelText(0), S("     2:   2"));
    EXPECT_EQ(FForm->StatusPanelText(1), S("Modified"));
}

// Typing while neither connected nor off-line: the box for every key, and the key is dropped.
TEST_F(QueryTabs, KeysWithoutConnectionOrOffLineAreDroppedWithTheBox)
{
    // Leaving off-line without a connection.
    FForm->WorkOffLine1->trigger();
    // Both are asserted, so the typing below happens in the state this test is about.
    ASSERT_FALSE(FForm->WorkingOffLine());
    ASSERT_FALSE(FForm->Connected());
    const QString box = S("You must connect to a database before submitting commands.  \r\rFrom the menu bar, select "
                          "Database | Connect... or select Work Off-Line to use editor without database.");
    TSyntaxMemo* added = FForm->FindTabMemo(FForm->NewQueryTab());
    // The base editor and an added one both refuse typed keys here. Each key gives the box once
    // and leaves the editor empty.
    for (TSyntaxMemo* memo : {FForm->SyntaxMemo1, added}) {
        FDialogs->Messages.clear();
        SendKey(memo, Qt::Key_A, S("a"));
        EXPECT_TRUE(memo->Text().isEmpty());
        EXPECT_EQ(FDialogs->Texts(), QStringList{box});
    }
}

// A fresh install types a line break on Enter, so a half-typed delete never runs; ticked, the
// Return key, Shift+Return and the keypad's Enter all run the text and type nothing.
TEST_F(QueryTabs, EnterRunsOnlyWhenAutoRunIsTickedWhicheverEnterKey)
{
    ConnectSqlite("autorun.db");
    // Two rows go in through the window's own connection; a run of the delete would take them out.
    OveltDM1->MainADOConnection->Execute(S("create table orders (id integer)"));
    OveltDM1->MainADOConnection->Execute(S("insert into orders values (1), (2)"));
    // Counted by SQLite's own client, not through the window's connection.
    auto rows = [&] { return SqliteClientRows(Path("autorun.db"), S("select count(*) from orders")).value(0); };
    // A fresh install starts with auto-run off, run mode 1, and the box unticked.
    EXPECT_FALSE(FForm->Options.AutoRunOn);
    EXPECT_EQ(FForm->RunMode(), 1);
    EXPECT_FALSE(FForm->cbAutoRun->isChecked());
    // Three ways of pressing Enter: Return, Shift+Return, and the keypad Enter.
    const struct {
        int Key;
        Qt::KeyboardModifiers Mods;
    } enterKeys[] = {
        {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Return, Qt::ShiftModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
    TSyntaxMemo* added = FForm->FindTabMemo(FForm->NewQueryTab());
    for (TSyntaxMemo* memo : {FForm->SyntaxMemo1, added})
        for (const auto& k : enterKeys) {
            SCOPED_TRACE(testing::Message() << memo->objectName().toStdString() << " key " << k.Key);
            memo->SetText(S("delete from orders"));
            // The caret goes after the last character, column 18 of "delete from orders", so Enter
            // splits nothing off the statement.
            memo->SetCaretPos(0, 18);
            SendKey(memo, k.Key, S("\r"), k.Mods);
            // Waits out any run the key might have started, so the row count is read only after
            // it.
            WaitFor([&] { return !FForm->QueryRunning(); });
            // Still two rows, so the delete never ran.
            EXPECT_EQ(rows(), S("2"));
            EXPECT_EQ(memo->Lines().size(), 2) << "Enter goes on to the next line";
        }

    // Ticking the box sets the option and switches to run mode 0.
    FForm->cbAutoRun->setChecked(true);
    ASSERT_TRUE(FForm->Options.AutoRunOn);
    ASSERT_EQ(FForm->RunMode(), 0);
    for (const auto& k : enterKeys) {
        SCOPED_TRACE(k.Key);
        // Each pass starts from the base query page, whatever page the previous run left current.
        FForm->PageControl1->setCurrentWidget(FForm->QueryTab);
        FForm->SyntaxMemo1->SetText(S("insert into orders values (3)"));
        // Column 29 is the end of "insert into orders values (3)".
        FForm->SyntaxMemo1->SetCaretPos(0, 29);
        const QString before = rows();
        SendKey(FForm->SyntaxMemo1, k.Key, S("\r"), k.Mods);
        WaitFor([&] { return !FForm->QueryRunning(); });
        // Each Enter inserts exactly one row. For example, from 2 rows the first key gives 3.
        EXPECT_EQ(rows().toInt(), before.toInt() + 1);
        EXPECT_EQ(FForm->SyntaxMemo1->Text(), S("insert into orders values (3)")) << "no line break";
    }
}

// Enter in run mode 0: the base editor runs without its "#" lines and types no line break; an
// added editor runs its text as typed, keeps the line break and takes the first line as caption.
TEST_F(QueryTabs, EnterRunsInAutoRunModeAndRetitlesAnAddedTab)
{
    ConnectSqlite("enter.db");
    FForm->cbAutoRun->setChecked(true);

    // The grid shows what the server gave back: a "#" line reaching SQLite would fail.
    auto firstCell = [&] {
        // Reads the first cell of the result model, or an empty string when the result has no
        // rows.
        return FForm->DBResultsModel->rowCount() > 0 ? FForm->DBResultsModel->index(0, 0).data().toString() : QString();
    };
    TSyntaxMemo* memo = FForm->SyntaxMemo1;
    memo->SetText(S("# a note\nselect 'Smith' as name"));
    // Puts the caret on the second line, at a column beyond its length.
    memo->SetCaretPos(1, 200);
    SendKey(memo, Qt::Key_Return, S("\r"));
    EXPECT_EQ(memo->Text(), S("# a note\nselect 'Smith' as name")) << "no line break";
    EXPECT_EQ(firstCell(), S("Smith"));

    QWidget* sheet = FForm->NewQueryTab();
    TSyntaxMemo* added = FForm->FindTabMemo(sheet);
    // The text opens with an empty line, so the caption cannot come from that line.
    added->SetText(S("\nSELECT 'Jones' AS a_rather_long_column_name"));
    added->SetCaretPos(1, 200);
    SendKey(added, Qt::Key_Return, S("\r"));
    // The caption is the first non-empty line, cut to its first 19 characters: "SELECT 'Jones' AS
    // a".
    EXPECT_EQ(TabCaption(sheet), S("SELECT 'Jones' AS a"));
    EXPECT_EQ(firstCell(), S("Jones")) << "the text runs as typed, its letter case kept";
    EXPECT_TRUE(added->Text().endsWith(u'\n')) << "the Enter key still types its line break";
}

// ---- enabling -----------------------------------------------------------------------------

TEST_F(QueryTabs, RunFollowsTheEditorTextAndThePageChangeOnlyOnTheHistoryPage)
{
    ConnectSqlite("run.db");
    // Text of blanks only counts as no statement, so Run is disabled.
    FForm->SyntaxMemo1->SetText(S("   "));
    EXPECT_FALSE(FForm->RunButton->isEnabled());
    FForm->SyntaxMemo1->SetText(S("select 1"));
    EXPECT_TRUE(FForm->RunButton->isEnabled());

    // The History page decides Run by its editor; other pages leave Run as it is.
    FForm->PageControl1->setCurrentWidget(FForm->HistoryTab);
    // The History editor is empty in this test, so the History page disables Run.
    EXPECT_FALSE(FForm->RunButton->isEnabled());
    FForm->PageControl1->setCurrentWidget(FForm->ResultsTab);
    // The Results page leaves Run as the History page set it: disabled.
    EXPECT_FALSE(FForm->RunButton->isEnabled());

    TSyntaxMemo* added = FForm->FindTabMemo(FForm->NewQueryTab());
    added->SetText(S("x"));
    // Run follows whatever text the current added editor holds, even text that is not valid SQL.
    EXPECT_TRUE(FForm->RunButton->isEnabled());
    added->SetText(QString());
    EXPECT_FALSE(FForm->RunButton->isEnabled());
}

TEST_F(QueryTabs, EditMenuItemsFollowThePageAndCloseAllStartsDisabled)
{
    // With no added tab, Close All starts disabled.
    EXPECT_FALSE(FForm->CloseAll1->isEnabled());
    const struct {
        QWidget* page;
        bool enabled;
    } cases[] = {{FForm->QueryTab, true},
                 {FForm->ResultsTab, false},
                 {FForm->HistoryTab, true},
                 {FForm->SettingsTab, false},
                 {FForm->StructureTab, false}};
    for (const auto& c : cases) {
        FForm->PageControl1->setCurrentWidget(c.page);
        // The signal is emitted by hand, so the menu's enabling update runs without opening the
        // menu.
        emit FForm->Edit1->aboutToShow();
        // Only the pages with an editor, Query and History, enable these four items.
        for (QAction* a : {FForm->Copy1, FForm->Paste1, FForm->SelectAll1, FForm->ClearWindow1})
            EXPECT_EQ(a->isEnabled(), c.enabled)
                << c.page->objectName().toStdString() << " " << a->objectName().toStdString();
    }
    FForm->NewQueryTab();
    emit FForm->Edit1->aboutToShow();
    // The new tab is current and has an editor, so Copy is enabled.
    EXPECT_TRUE(FForm->Copy1->isEnabled());
}

// Regression: Ctrl+A on the administration page selected the hidden editor's text and moved the
// keyboard there, so the next keys replaced the editor's text and Enter ran it. On a page without
// the editor Select All works in the control the user is in.
TEST_F(QueryTabs, SelectAllOnAPageWithoutTheEditorSelectsInTheFocusedControl)
{
    FForm->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == FForm; }, 5000)) << "shortcuts need the window";
    TSyntaxMemo* memo = FForm->SyntaxMemo1;
    memo->SetText(S("select 1"));
    // Row counts are set so each grid has cells to select.
    FForm->sgAdminStruct->SetRowCount(3);
    FForm->StringGrid1->SetRowCount(3);
    // Shown as a table's pick shows it.
    FForm->StringGrid1->show();
    FForm->UserNullEdit->setText(S("(null)"));
    const struct {
        QWidget* page;
        QWidget* control;
    } cases[] = {{FForm->MySQLAdminTab, FForm->sgAdminStruct},
                 {FForm->StructureTab, FForm->StringGrid1},
                 {FForm->SettingsTab, FForm->UserNullEdit}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page->objectName().toStdString());
        FForm->PageControl1->setCurrentWidget(c.page);
        c.control->setFocus();
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == c.control; }, 5000));
        // The editor's selection is cleared first, so any selection found after Ctrl+A came from
        // the key.
        memo->Select(0, 0);
        QTest::keyClick(c.control, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(QApplication::focusWidget(), c.control);
        // The editor must not have taken the key: its selection stays empty and focus stays in the
        // control.
        EXPECT_EQ(memo->SelLength(), 0);
        if (auto* line = qobject_cast<QLineEdit*>(c.control)) {
            EXPECT_EQ(line->selectedText(), S("(null)"));
        }
        // X and Return go to the focused control, so the editor's text stays "select 1" and
        // nothing runs it.
        QTest::keyClick(c.control, Qt::Key_X);
        QTest::keyClick(c.control, Qt::Key_Return);
        EXPECT_EQ(memo->Text(), S("select 1"));
    }
    // On the query page it is the editor's, as ever.
    FForm->PageControl1->setCurrentWidget(FForm->QueryTab);
    // Focus is put on another control, to show that on the query page the menu command still
    // selects in the editor.
    FForm->TablesListBox->setFocus();
    FForm->SelectAll1->trigger();
    EXPECT_EQ(memo->SelText(), S("select 1"));
}

TEST_F(QueryTabs, GroupedUndoTakesAWholeRunOfTyping)
{
    TSyntaxMemo* memo = FForm->SyntaxMemo1;
    for (const char* word : {"ab", "cd"}) {
        for (const char* c = word; *c; ++c)
            SendKey(memo, Qt::Key_A, QString(QLatin1Char(*c)));
        // An empty undo group ends the editor's own undo step.
        memo->BeginUndoGroup();
        // Closes each run of typing as one undo step of the editor's own.
        memo->EndUndoGroup();
    }
    QApplication::clipboard()->setText(S("P"));
    memo->SetSelStart(0);
    // The caret is at 0, so the paste puts "P" first and the text becomes "Pabcd".
    memo->PasteFromClipboard();
    ASSERT_EQ(memo->Text().right(4), S("abcd"));
    // With grouped undo on, the next undo takes back the paste alone, and the one after both runs
    // of typing together.
    FForm->GroupedUndo1->trigger();
    ASSERT_TRUE(FForm->GroupedUndo1->isChecked());
    FForm->UndoButton->trigger(); // the paste: one step of its own
    EXPECT_EQ(memo->Text(), S("abcd"));
    FForm->UndoButton->trigger(); // both runs of typing at once
    EXPECT_EQ(memo->Text(), QString());
    // Redo brings back both runs in one step.
    FForm->RedoButton->trigger();
    EXPECT_EQ(memo->Text(), S("abcd"));
}

// ---- appearance -------------------------------------------------------------------------

TEST_F(QueryTabs, PreferencesAreStoredUnderTheirValueNamesAndReadAtStart)
{
    auto old = TSyntaxMemo::RunPreferencesDialog;
    // Swaps in a hook that sets the dialog's values and returns true, as if the dialog were
    // accepted, so no dialog is shown.
    TSyntaxMemo::RunPreferencesDialog = [](TEditorPreferencesDialog& d) {
        d.SetStyleColor(TSqlStyle::Keyword, QColor(0x12, 0x34, 0x56));
        d.SetBackgroundColor(QColor(0xfa, 0xfa, 0xd2));
        return true;
    };
    // Sync is ticked first, so the colours set by the dialog also go to the other editors and the
    // grids.
    FForm->SyncColorsCheck->trigger();
    ASSERT_TRUE(FForm->SyncColors());
    TSyntaxMemo* added = FForm->FindTabMemo(FForm->NewQueryTab());
    FForm->EditorPrefs->trigger();
    // The old hook is restored before any ASSERT can end the test early and leave the fake hook in
    // place.
    TSyntaxMemo::RunPreferencesDialog = old;

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(SettingsKey));
    // The stored values must match the base editor's current style text and key-binding data.
    EXPECT_EQ(reg.ReadString(S("Highlighting - SQL")), FForm->SyntaxMemo1->HighlightStyles());
    // Key assignments are stored as binary data, not as a string.
    EXPECT_EQ(reg.GetDataType(S("Key Assignments - SQL")), rdBinary);
    EXPECT_EQ(reg.ReadBinaryData(S("Key Assignments - SQL")), FForm->SyntaxMemo1->KeyAssignments());
    reg.CloseKey();
    // Synchronised colours reach the added editor, the structure grids and the result grid.
    EXPECT_EQ(added->BackgroundColor(), QColor(0xfa, 0xfa, 0xd2));
    EXPECT_EQ(FForm->StringGrid1->palette().color(QPalette::Base), QColor(0xfa, 0xfa, 0xd2));
    EXPECT_EQ(FForm->DBResultsGrid->palette().color(QPalette::Base), QColor(0xfa, 0xfa, 0xd2));

    // The next window reads them back.
    delete FForm;
    FForm = new TOveltForm({QStringLiteral("tavlo")});
    EXPECT_EQ(FForm->SyntaxMemo1->HighlightColor(TSqlStyle::Keyword), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(FForm->SyntaxMemo1->BackgroundColor(), QColor(0xfa, 0xfa, 0xd2));
}

// The highlighting and the keys of the preferences are every editor's: the tabs open already,
// the tabs added later and the History editor, also as the next start reads them.
TEST_F(QueryTabs, PreferencesReachEveryEditorOldAndNew)
{
    TSyntaxMemo* before = FForm->FindTabMemo(FForm->NewQueryTab());
    // Takes the first command the editor names, so the test does not depend on any one command.
    const QString command = FForm->SyntaxMemo1->CommandNames().value(0);
    // The editor takes keys it can bind (function keys are not among them).
    const QKeySequence key(Qt::CTRL | Qt::ALT | Qt::Key_K);
    const QColor keyword(0x12, 0x34, 0x56);
    // The binding is made on the base editor only. The checks below show that accepting
    // preferences spreads it to the other editors.
    ASSERT_TRUE(FForm->SyntaxMemo1->SetCommandKey(command, key));
    auto old = TSyntaxMemo::RunPreferencesDialog;
    // The hook captures the colour by reference and sets only the keyword colour.
    TSyntaxMemo::RunPreferencesDialog = [&](TEditorPreferencesDialog& d) {
        d.SetStyleColor(TSqlStyle::Keyword, keyword);
        return true;
    };
    FForm->EditorPrefs->trigger();
    TSyntaxMemo::RunPreferencesDialog = old;
    // This tab is made after the preferences were accepted, so it must pick them up when it is
    // created.
    TSyntaxMemo* after = FForm->FindTabMemo(FForm->NewQueryTab());
    for (TSyntaxMemo* memo : {before, after, FForm->HistoryMemo}) {
        SCOPED_TRACE(memo->objectName().toStdString());
        EXPECT_EQ(memo->HighlightColor(TSqlStyle::Keyword), keyword);
        EXPECT_EQ(memo->CommandKey(command), key);
    }
    delete FForm;
    // After a restart, the History editor shows both the colour and the binding, so both were
    // stored.
    FForm = new TOveltForm({QStringLiteral("tavlo")});
    EXPECT_EQ(FForm->HistoryMemo->HighlightColor(TSqlStyle::Keyword), keyword);
    EXPECT_EQ(FForm->HistoryMemo->CommandKey(command), key);
}

// "Insert New Tabs After Main Query Tab": new tabs follow the main one in the order made.
TEST_F(QueryTabs, NewTabsFollowTheMainQueryTabWhenAsked)
{
    // With the option ticked, each new tab goes right after the last one inserted after the main
    // tab: main+1, then main+2.
    FForm->InsertNewTabsCheck->setChecked(true);
    QWidget* first = FForm->NewQueryTab();
    QWidget* second = FForm->NewQueryTab();
    const int main = FForm->PageControl1->indexOf(FForm->QueryTab);
    EXPECT_EQ(FForm->PageControl1->indexOf(first), main + 1);
    EXPECT_EQ(FForm->PageControl1->indexOf(second), main + 2);
    EXPECT_EQ(FForm->PageControl1->currentWidget(), second);
    FForm->InsertNewTabsCheck->setChecked(false);
    // Unticked, new tabs go to the end again.
    QWidget* last = FForm->NewQueryTab();
    EXPECT_EQ(FForm->PageControl1->indexOf(last), FForm->PageControl1->count() - 1);
}

// Every editor highlights the text as the connection's server reads it: on an ODBC source a
// double-quoted name is a name and "#" no comment; on MySQL a \' stays inside its string, a
// double-quoted text is a string and "#" starts a comment.
TEST_F(QueryTabs, HighlightingFollowsTheConnectionsLexicalRules)
{
    TSyntaxMemo* added = FForm->FindTabMemo(FForm->NewQueryTab());
    const std::vector<TSyntaxMemo*> editors{FForm->SyntaxMemo1, added, FForm->HistoryMemo};
    struct Check {
        const char* Piece;
        TSqlStyle Style;
    };
    // Sets the same text in all three editors and reads the style at the first place each piece
    // occurs.
    auto expect = [&](const QString& text, std::initializer_list<Check> checks) {
        for (TSyntaxMemo* memo : editors) {
            memo->SetText(text);
            for (const Check& c : checks)
                EXPECT_EQ(memo->StyleAt(static_cast<int>(text.indexOf(S(c.Piece)))), c.Style)
                    << memo->objectName().toStdString() << ": " << c.Piece;
        }
    };
    ConnectSqlite("lexical.db");
    // On the SQLite source, "order" in double quotes is styled as a quoted name, and "not", after
    // "#", is still styled as a keyword.
    expect(S("select \"order\" from t # not a comment"),
           {{"order", TSqlStyle::QuotedIdentifier}, {"from", TSqlStyle::Keyword}, {"not a", TSqlStyle::Keyword}});

    TZMySqlDatabase* db = OveltDM1->MySQLDatabase1;
    // The SQLite checks above have run already. Without the MariaDB server only the MySQL part is
    // skipped.
    if (!ConnectMySQLTestServer(db))
        GTEST_SKIP() << "the MariaDB test server is not reachable";
    FForm->UseConnection(skMySQL);
    // The C++ text gives 'it\'s'. The first "s'" is the letter after the escaped quote, and its
    // String style shows the string did not end at \'.
    expect(S("select 'it\\'s', \"a b\" from t # a note"), {{"s'", TSqlStyle::String},
                                                           {"a b", TSqlStyle::String},
                                                           {"from", TSqlStyle::Keyword},
                                                           {"a note", TSqlStyle::Comment}});
    // The connection is dropped so the next test starts without it.
    db->Disconnect();
}

TEST_F(QueryTabs, FontAndBackgroundChangeTheBaseEditorOnly)
{
    TSyntaxMemo* added = FForm->FindTabMemo(FForm->NewQueryTab());
    const QColor addedBackground = added->BackgroundColor();
    QFont font(S("DejaVu Sans Mono"));
    font.setPointSize(14);
    // Queues the answers the font and colour dialogs will give when the commands below open them.
    FDialogs->FontAnswers.assign({font});
    FDialogs->ColorAnswers.assign({QColor(Qt::yellow)});
    FForm->Font1->trigger();
    FForm->Background1->trigger();
    EXPECT_EQ(FForm->SyntaxMemo1->Font().pointSize(), 14);
    EXPECT_EQ(FForm->SyntaxMemo1->BackgroundColor(), QColor(Qt::yellow));
    // Sync is off here, so the added editor keeps its own background.
    EXPECT_EQ(added->BackgroundColor(), addedBackground);
    // Unticking only stops the synchronisation.
    FForm->SyncColorsCheck->trigger();
    FForm->SyncColorsCheck->trigger();
    EXPECT_FALSE(FForm->SyncColors());
    EXPECT_EQ(added->BackgroundColor(), QColor(Qt::yellow)) << "ticking applied the colours";
}

TEST_F(QueryTabs, DroppedFilesOpenInTheEditorAndFurtherOnesInNewTabs)
{
    const QString a = FEnv.WriteFile(S("a Grüße.sql"), "select 'a'");
    const QString b = FEnv.WriteFile(S("b.sql"), "select 'b'");
    TSyntaxMemo* memo = FForm->SyntaxMemo1;
    memo->SetText(S("typed"));
    memo->SetModified(true);
    // The base editor is modified, so the drop asks first. No keeps the typed text and opens
    // nothing.
    FDialogs->Answers.assign({mrNo});
    memo->DropFiles({a});
    EXPECT_EQ(memo->Text(), S("typed")) << "the user kept his text";
    FDialogs->Answers.assign({mrYes});
    // Yes loads the first dropped file into this editor, and each further file opens in a new tab.
    memo->DropFiles({a, b});
    EXPECT_EQ(memo->Text(), S("select 'a'"));
    EXPECT_EQ(memo->toolTip(), a);
    ASSERT_EQ(FForm->AddedTabCount(), 1);
    EXPECT_EQ(FForm->TabMemos()[0]->Text(), S("select 'b'"));
    // A file open already is only shown.
    FForm->TabMemos()[0]->DropFiles({a});
    EXPECT_EQ(FForm->PageControl1->currentWidget(), FForm->QueryTab);
    EXPECT_EQ(FForm->TabMemos()[0]->Text(), S("select 'b'"));
}

} // namespace
