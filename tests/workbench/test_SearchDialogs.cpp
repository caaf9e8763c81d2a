// The find and replace dialogs over a fixed text: options, direction, the selection rule,
// not-found texts, the replace prompt, Replace All with empty matches and its one undo step,
// and the history they store when they close.
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/TestSupport.h"
#include "workbench/SearchDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The call runs during static initialization, so the test application is set up before any test
// body creates a widget.
const bool registered = UseTestApplication();

//                     0         1         2         3         4          5         6
//                     0123456789012345678901234567890123456789012345678 901234567890123456789
const QString kText = QStringLiteral("Select name FROM users; select NAME from orders;\nselection = 'select';");

// Each test gets a scripted dialog service, a history store on a file in a temporary folder, an
// editor holding kText, and a fresh find dialog and replace dialog that share that store and
// editor.
class SearchDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The raw pointer is taken before ownership moves into the service, so tests can still
        // read its Messages and set its Answers.
        auto scripted = std::make_unique<TScriptedDialogs>();
        FDialogs = scripted.get();
        // The service that was installed before is kept and put back in TearDown, so later tests
        // do not see the scripted one.
        FOld = SetDialogService(std::move(scripted));
        // FEnv is the first member declared, so its folder exists before the store opens the file
        // and is destroyed after every other member.
        FStore = std::make_unique<TEdPersistent>(FilePath());
        FMemo = std::make_unique<TSyntaxMemo>();
        FMemo->SetText(kText);
        FFind = std::make_unique<TEdFindDlg>();
        FRepl = std::make_unique<TEdReplDlg>();
    }
    void TearDown() override
    {
        // The dialogs are destroyed while the scripted service is still installed and while the
        // store and editor they point at still exist; the other members are then destroyed in
        // reverse order of declaration.
        FFind.reset();
        FRepl.reset();
        SetDialogService(std::move(FOld));
    }
    QString FilePath() const { return QDir(FEnv.WorkDir()).filePath(QStringLiteral("EdData.dat")); }

    // Shows the find dialog as the Find command does and runs OK with the text.
    void Find(const QString& text, TEdSearchOptions options)
    {
        // The options are applied by Execute, before the text is typed; the OK handler then reads
        // the combo text and the boxes at the moment of the click.
        FFind->Execute(QString(), options, FStore.get(), FMemo.get());
        FFind->FindHistoryBox->setEditText(text);
        FFind->OKButton->click();
    }
    void ShowReplace(const QString& find, const QString& replacement, TEdSearchOptions options, bool prompt)
    {
        // The prompt box is set after Execute, so the value given here overrides whatever Execute
        // put in it.
        FRepl->Execute(QString(), options, FStore.get(), FMemo.get());
        FRepl->FindHistoryBox->setEditText(find);
        FRepl->ReplHistoryBox->setEditText(replacement);
        FRepl->PromptOnReplBox->setChecked(prompt);
    }
    // Start and length are returned as a pair, so EXPECT_EQ compares both in one check and prints
    // both on failure.
    std::pair<int, int> Selection() const { return {FMemo->SelStart(), FMemo->SelLength()}; }

    TempEnvironment FEnv;
    TScriptedDialogs* FDialogs = nullptr;
    std::unique_ptr<TDialogService> FOld;
    std::unique_ptr<TEdPersistent> FStore;
    std::unique_ptr<TSyntaxMemo> FMemo;
    std::unique_ptr<TEdFindDlg> FFind;
    std::unique_ptr<TEdReplDlg> FRepl;
};

struct FindCase {
    const char* Label;
    const char* Text;
    TEdSearchOptions Options;
    // These set the editor's selection before the search; a length of 0 is a bare caret.
    int SelStart, SelLength;     // before
    int FoundStart, FoundLength; // after; -1: not found
    // This is only checked on a miss, where the selection start may stay where it was or move one
    // character on.
    int StartAfterMiss = -1;     // the selection start after a miss
};

TEST_F(SearchDialogs, FindTable)
{
    // Worked examples on kText: with whole words from 30, the "select" inside "selection" at 49 is
    // passed, giving 62. With the selection "Select" at 0 and SELECT searched ignoring case, the
    // selection counts as a match, so the search starts after it and finds 24. Searching backwards
    // from 60 ignoring case first meets the start of "selection" at 49. The regex case starting
    // from 48, the line break, selects all nine letters of "selection" at 49. With the
    // case-sensitive "e" selected at 3, the backwards search goes past it to the "e" at 1.
    const FindCase cases[] = {
        {"ignoring case from the caret", "select", 0, 0, 0, 0, 6},
        {"case sensitive", "select", soMatchCase, 0, 0, 24, 6},
        {"whole words pass 'selection'", "select", soWholeWord, 30, 0, 62, 6},
        {"a selection equal but for case moves on", "SELECT", 0, 0, 6, 24, 6},
        {"a selection equal with case on moves on too", "Select", soMatchCase, 0, 6, -1, 0, 1},
        {"a case-sensitive miss of the selection does not move", "SELECT", soMatchCase, 0, 6, -1, 0, 0},
        {"a pattern selects from match start to end", "sel\\w+", soRegEx, 48, 0, 49, 9},
        {"a pattern moves past the match it has selected", "sel\\w+", soRegEx, 49, 9, 62, 6},
        {"backwards: the last match before the caret", "select", soBackwards, 60, 0, 49, 6},
        {"backwards with whole words", "select", soBackwards | soWholeWord, 60, 0, 24, 6},
        {"backwards passes the selected match", "select", soBackwards, 24, 6, 0, 6},
        {"backwards, one character selected", "e", soBackwards | soMatchCase, 3, 1, 1, 1},
        {"not found", "zzz", 0, 3, 2, -1, 0, 3},
        {"an invalid pattern finds nothing", "(", soRegEx, 3, 0, -1, 0, 3},
    };
    // The editor, dialog and store are shared by every case, so each case sets its own selection
    // and the store is checked after each search.
    for (const FindCase& c : cases) {
        // The message list is cleared so that a case's not-found check sees only its own message.
        FDialogs->Messages.clear();
        FMemo->Select(c.SelStart, c.SelLength);
        Find(QString::fromUtf8(c.Text), c.Options);
        if (c.FoundStart >= 0) {
            EXPECT_EQ(Selection(), std::make_pair(c.FoundStart, c.FoundLength)) << c.Label;
            EXPECT_TRUE(FDialogs->Messages.empty()) << c.Label;
        } else {
            // The message text holds the find text exactly as given, so the invalid pattern "("
            // also shows up in it.
            EXPECT_EQ(FDialogs->Texts(), QStringList{QStringLiteral("\"%1\" not found").arg(c.Text)}) << c.Label;
            EXPECT_EQ(FMemo->SelStart(), c.StartAfterMiss) << c.Label;
        }
        // Every search is remembered with the option 8 added.
        EXPECT_EQ(FStore->SearchText, QString::fromUtf8(c.Text)) << c.Label;
        // The store receives the text and options even on a miss or an invalid pattern.
        EXPECT_EQ(FStore->SearchOptions, c.Options | 8u) << c.Label;
    }
}

// The dialog is shown once and OK is pressed repeatedly, so each press starts from the selection
// the previous press left.
TEST_F(SearchDialogs, RepeatedOkWalksEveryMatchAndEmptyMatchesMoveOn)
{
    FMemo->SetSelStart(0);
    QList<int> found;
    // Whole words passes the "select" inside "selection", so the expected hits are 0, 24 and 62,
    // and a fourth press misses.
    FFind->Execute(QString(), soWholeWord, FStore.get(), FMemo.get());
    FFind->FindHistoryBox->setEditText(QStringLiteral("select"));
    for (int i = 0; i < 4; ++i) {
        FFind->OKButton->click();
        found << FMemo->SelStart();
    }
    EXPECT_EQ(found, (QList<int>{0, 24, 62, 63})); // the last press misses and moves one on
    EXPECT_EQ(FDialogs->Texts(), QStringList{QStringLiteral("\"select\" not found")});

    // A pattern with empty matches moves from line start to line start, both ways.
    FMemo->SetText(QStringLiteral("a\nb\nc"));
    // The boxes are switched while the dialog stays open, which shows that the OK handler reads
    // them on each click.
    FMemo->SetSelStart(0);
    FFind->FindHistoryBox->setEditText(QStringLiteral("^"));
    FFind->RegExBox->setChecked(true);
    FFind->WholeWordBox->setChecked(false);
    found.clear();
    // From the caret at 0, the empty match at 0 is passed, so the two presses land on the line
    // starts at 2 and 4.
    for (int i = 0; i < 2; ++i) {
        FFind->OKButton->click();
        found << FMemo->SelStart();
    }
    // Going back from 4 passes the empty match at the caret and lands on 2, so an empty match at
    // the caret is never found again in either direction.
    FFind->BackDirection->setChecked(true);
    FFind->OKButton->click();
    found << FMemo->SelStart();
    EXPECT_EQ(found, (QList<int>{2, 4, 2}));
}

TEST_F(SearchDialogs, ShowingFillsTheCombosAndOptionsAndGuardsOk)
{
    // Entries are saved in the order they will be listed, with alpha first.
    FStore->SaveFindHistory({QStringLiteral("alpha"), QStringLiteral("Beta")});
    // A start text in the history (but for case) selects that entry.
    FFind->Execute(QStringLiteral("beta"), soMatchCase | soBackwards | 8, FStore.get(), FMemo.get());
    // The start text matches "Beta" except for case, so no third entry is added and the stored
    // spelling is shown.
    EXPECT_EQ(FFind->FindHistoryBox->count(), 2);
    EXPECT_EQ(FFind->FindHistoryBox->currentText(), QStringLiteral("Beta"));
    EXPECT_TRUE(FFind->UseCaseBox->isChecked());
    EXPECT_FALSE(FFind->WholeWordBox->isChecked());
    EXPECT_TRUE(FFind->BackDirection->isChecked());
    // The editor shows its selection only while the dialog is open; closing the dialog hides it
    // again.
    EXPECT_FALSE(FMemo->HideSelection());
    FFind->close();
    EXPECT_TRUE(FMemo->HideSelection());

    // A new start text goes at the end, also an empty one, which keeps OK off until typing.
    FFind->Execute(QString(), 0, FStore.get(), FMemo.get());
    // The empty start text is appended after the two stored entries and becomes current at index
    // 2.
    EXPECT_EQ(FFind->FindHistoryBox->count(), 3);
    EXPECT_EQ(FFind->FindHistoryBox->currentIndex(), 2);
    EXPECT_FALSE(FFind->OKButton->isEnabled());
    EXPECT_TRUE(FFind->FwdDirection->isChecked());
    FFind->FindHistoryBox->setEditText(QStringLiteral("x"));
    EXPECT_TRUE(FFind->OKButton->isEnabled());
    FFind->FindHistoryBox->setEditText(QString());
    FFind->close();
    // The empty entry is not stored.
    EXPECT_EQ(ReadFileBytes(FilePath()), QByteArray("[FindHistory]\r\nalpha\r\nBeta\r\n\r\n"));

    // The replace dialog takes only a non-empty start text; both buttons follow the find text.
    FRepl->Execute(QString(), 0, FStore.get(), FMemo.get());
    // The count stays at 2 because the empty start text is not added here, unlike in the find
    // dialog.
    EXPECT_EQ(FRepl->FindHistoryBox->count(), 2);
    FRepl->FindHistoryBox->setEditText(QString());
    EXPECT_FALSE(FRepl->OKButton->isEnabled());
    EXPECT_FALSE(FRepl->ReplaceAllButton->isEnabled());
    FRepl->FindHistoryBox->setEditText(QStringLiteral("n"));
    EXPECT_TRUE(FRepl->ReplaceAllButton->isEnabled());
}

// Here the replace dialog opens with empty fields unless a start text is given; what was typed
// during one run carries over into the next.
TEST_F(SearchDialogs, ReplaceOpensWithTheSelectionOrEmpty)
{
    FStore->SaveFindHistory({QStringLiteral("alpha")});
    FStore->SaveReplaceHistory({QStringLiteral("omega")});
    // The stored texts are offered in the lists, not filled in.
    FRepl->Execute(QString(), 0, FStore.get(), FMemo.get());
    EXPECT_EQ(FRepl->FindHistoryBox->count(), 1);
    EXPECT_EQ(FRepl->ReplHistoryBox->count(), 1);
    EXPECT_EQ(FRepl->FindHistoryBox->currentText(), QString());
    EXPECT_EQ(FRepl->ReplHistoryBox->currentText(), QString());
    EXPECT_FALSE(FRepl->OKButton->isEnabled());
    // What was typed in this run stays; a start text takes the find box.
    FRepl->FindHistoryBox->setEditText(QStringLiteral("beta"));
    FRepl->ReplHistoryBox->setEditText(QStringLiteral("gamma"));
    FRepl->close();
    FRepl->Execute(QString(), 0, FStore.get(), FMemo.get());
    EXPECT_EQ(FRepl->FindHistoryBox->currentText(), QStringLiteral("beta"));
    EXPECT_EQ(FRepl->ReplHistoryBox->currentText(), QStringLiteral("gamma"));
    FRepl->close();
    // A start text replaces only the find text; the replacement typed earlier stays.
    FRepl->Execute(QStringLiteral("name"), 0, FStore.get(), FMemo.get());
    EXPECT_EQ(FRepl->FindHistoryBox->currentText(), QStringLiteral("name"));
    EXPECT_EQ(FRepl->ReplHistoryBox->currentText(), QStringLiteral("gamma"));
    EXPECT_TRUE(FRepl->OKButton->isEnabled());
}

// History is capped at 20 and kept newest first: of text1 to text25, text25 down to text6 are
// written.
TEST_F(SearchDialogs, TwentyFiveSearchesLeaveTheNewestTwentyInTheFile)
{
    FFind->Execute(QString(), 0, FStore.get(), FMemo.get());
    for (int i = 1; i <= 25; ++i) {
        FFind->FindHistoryBox->setEditText(QStringLiteral("text%1").arg(i));
        FFind->OKButton->click();
    }
    FFind->close();
    QByteArray expected = "[FindHistory]\r\n";
    for (int i = 25; i >= 6; --i)
        expected += "text" + QByteArray::number(i) + "\r\n";
    expected += "\r\n";
    EXPECT_EQ(ReadFileBytes(FilePath()), expected);

    // Closing the replace dialog stores both lists, find first.
    ShowReplace(QStringLiteral("name"), QStringLiteral("title"), 0, false);
    // OK is pressed so that "name" goes to the top of the find list; the oldest entry, text6, then
    // drops out of the 20.
    FRepl->OKButton->click();
    FRepl->close();
    const QByteArray file = ReadFileBytes(FilePath());
    // The check is on the end of the file because the rewritten find section moves to the end, and
    // the replace section is written after it.
    EXPECT_TRUE(file.endsWith("[FindHistory]\r\nname\r\ntext25\r\n"
                              "text24\r\ntext23\r\ntext22\r\ntext21\r\ntext20\r\ntext19\r\ntext18\r\ntext17\r\n"
                              "text16\r\ntext15\r\ntext14\r\ntext13\r\ntext12\r\ntext11\r\ntext10\r\ntext9\r\n"
                              "text8\r\ntext7\r\n\r\n[ReplaceHistory]\r\ntitle\r\n\r\n"))
        << file.toStdString();
}

// Here Replace once changes a single match per OK press and never stores its find text as the last
// search.
TEST_F(SearchDialogs, ReplaceOnceFindsThenReplacesWithoutTouchingTheLastSearch)
{
    FMemo->SetText(QStringLiteral("a b a"));
    FMemo->SetSelStart(0);
    // The earlier search text is set so the check at the end can show that replacing left it
    // alone.
    FStore->SetSearchText(QStringLiteral("earlier"));
    ShowReplace(QStringLiteral("a"), QStringLiteral("x"), 0, false);
    // No match is selected at the caret, so this press finds the first "a" and replaces it in the
    // same step.
    FRepl->OKButton->click();
    EXPECT_EQ(FMemo->Text(), QStringLiteral("x b a"));
    FRepl->OKButton->click();
    EXPECT_EQ(FMemo->Text(), QStringLiteral("x b x"));
    FRepl->OKButton->click();
    EXPECT_EQ(FDialogs->Texts(), QStringList{QStringLiteral("\"a\" not found")});
    EXPECT_EQ(FStore->SearchText, QStringLiteral("earlier"));

    // With the prompt, No leaves the match selected and the next OK goes on to the next one, a
    // pattern's match included.
    FDialogs->Messages.clear();
    FMemo->SetText(QStringLiteral("k1 k2 k3"));
    FMemo->SetSelStart(0);
    // "\0" in the replacement stands for the whole match, as the expected "<k2>" shows.
    ShowReplace(QStringLiteral("k\\d"), QStringLiteral("<\\0>"), soRegEx, true);
    // The scripted service answers the three prompts in this order: No for k1, Yes for k2 and
    // Cancel for k3.
    FDialogs->Answers = {mrNo, mrYes, mrCancel};
    FRepl->OKButton->click();
    // After No, k1 at 0 with length 2 is still selected, and the next press moves on to k2.
    EXPECT_EQ(Selection(), std::make_pair(0, 2));
    FRepl->OKButton->click();
    FRepl->OKButton->click();
    EXPECT_EQ(FMemo->Text(), QStringLiteral("k1 <k2> k3"));
    ASSERT_EQ(FDialogs->Messages.size(), 3u);
    // The prompt quotes the find text and the replacement as typed, not the matched text.
    EXPECT_EQ(FDialogs->Messages[0].Text, QStringLiteral("Replace this instance of \"k\\d\" with \"<\\0>\" ?"));
    EXPECT_EQ(FDialogs->Messages[0].Buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel));
}

struct ReplaceAllCase {
    const char* Label;
    const char* Before;
    const char* Find;
    const char* Replacement;
    TEdSearchOptions Options;
    // The prompt box is ticked only when this list is not empty; each answer is used by one
    // prompt, in order.
    std::deque<int> Answers; // empty: no prompt
    const char* After;
    // This is how many prompts the run is expected to show, which is the number of messages
    // recorded.
    int Questions;
};

TEST_F(SearchDialogs, ReplaceAllTable)
{
    // Worked examples: "x*" on "abc" matches empty at 0, 1, 2 and 3, giving "-a-b-c-". "(?<=a)b"
    // on "abbb" matches only the b at 1, because matching runs over the text as it was before
    // replacing, so the result is "aabb". In the last case, "x*" on "ab" matches empty at 0, 1 and
    // 2; the answers No, Yes and No insert "-" only at 1, giving "a-b".
    const ReplaceAllCase cases[] = {
        {"every match", "a b a ba", "a", "xy", 0, {}, "xy b xy bxy", 0},
        {"whole words and case", "Id id ID idx", "id", "key", soWholeWord | soMatchCase, {}, "Id key ID idx", 0},
        {"groups of a pattern", "a@b c@d", "(\\w)@(\\w)", "\\2.\\1", soRegEx, {}, "b.a d.c", 0},
        {"an empty match at every place", "abc", "x*", "-", soRegEx, {}, "-a-b-c-", 0},
        // No line start after the text's last line break (the pattern dialect's rule).
        {"line starts", "l1\nl2\n", "^", "> ", soRegEx, {}, "> l1\n> l2\n", 0},
        {"a replacement holding the text", "aa", "a", "aa", 0, {}, "aaaa", 0},
        // The matches are those of the text as it was, not of the text as replaced so far.
        {"one pass over the text as it was", "abbb", "(?<=a)b", "a", soRegEx, {}, "aabb", 0},
        {"the direction does not matter", "a a", "a", "b", soBackwards, {}, "b b", 0},
        {"prompt: Yes, No, Yes", "a a a", "a", "x", 0, {mrYes, mrNo, mrYes}, "x a x", 3},
        {"prompt: No for every match", "a a a", "a", "x", 0, {mrNo, mrNo, mrNo}, "a a a", 3},
        {"prompt: Cancel ends", "a a a", "a", "x", 0, {mrYes, mrCancel}, "x a a", 2},
        {"prompt over empty matches", "ab", "x*", "-", soRegEx, {mrNo, mrYes, mrNo}, "a-b", 3},
    };
    for (const ReplaceAllCase& c : cases) {
        FDialogs->Messages.clear();
        FMemo->SetText(QString::fromUtf8(c.Before));
        // The undo history is cleared so that the single Undo below must take the text back to
        // Before by itself; steps left over from earlier cases would hide a run split into several
        // steps.
        FMemo->ClearUndo();
        ShowReplace(QString::fromUtf8(c.Find), QString::fromUtf8(c.Replacement), c.Options, !c.Answers.empty());
        FDialogs->Answers = c.Answers;
        FRepl->ReplaceAllButton->click();
        EXPECT_EQ(FMemo->Text(), QString::fromUtf8(c.After)) << c.Label;
        EXPECT_EQ(static_cast<int>(FDialogs->Messages.size()), c.Questions) << c.Label;
        // The prompt box is enabled once the run is over, whether the prompt was used or not.
        EXPECT_TRUE(FRepl->PromptOnReplBox->isEnabled()) << c.Label;
        // Replace All stores its find text as the last search, whereas a single replace does not.
        EXPECT_EQ(FStore->SearchText, QString::fromUtf8(c.Find)) << c.Label;
        // The whole run is one undo step.
        FMemo->Undo();
        EXPECT_EQ(FMemo->Text(), QString::fromUtf8(c.Before)) << c.Label;
    }
}

// The fixture's find dialog has not been shown at this point, so FindAgain has no text of its own
// to use.
TEST_F(SearchDialogs, FindAgainUsesTheDialogsTextOrTheLastSearchWhenItHasNone)
{
    // Only a Replace All ran: the find dialog was never shown.
    FStore->SetSearchText(QStringLiteral("orders"));
    // The options carry the extra 8, in the form the find dialog itself stores them.
    FStore->SetSearchOptions(soWholeWord | 8);
    // The store is set directly because Execute, which would otherwise set it, never runs here.
    FFind->Store = FStore.get();
    FMemo->SetSelStart(0);
    // Searching from 0 with whole words, "orders" is found at 41 with length 6, and the whole-word
    // box is ticked from the stored options without showing the dialog.
    FFind->FindAgain(FMemo.get());
    EXPECT_EQ(Selection(), std::make_pair(41, 6));
    EXPECT_TRUE(FFind->WholeWordBox->isChecked());
    EXPECT_FALSE(FFind->isVisible());

    // The dialog's own text and boxes win over the store's.
    FFind->FindHistoryBox->setEditText(QStringLiteral("name"));
    FMemo->SetSelStart(0);
    FFind->FindAgain(FMemo.get());
    // The case is ignored, so from 0 the "name" at 7 comes before the "NAME" at 31.
    EXPECT_EQ(Selection(), std::make_pair(7, 4));
    // With no editor there is nothing to search, so the previous selection is left as it was.
    FFind->FindAgain(nullptr); // nothing to search
    EXPECT_EQ(Selection(), std::make_pair(7, 4));
}

TEST_F(SearchDialogs, AnEditorThatGoesAwayIsNotSearched)
{
    // The editor is destroyed while the dialog is still open with it; OK must then search nothing,
    // and Editor() must read null.
    FFind->Execute(QStringLiteral("name"), 0, FStore.get(), FMemo.get());
    FMemo.reset();
    FFind->OKButton->click();
    FFind->close();
    EXPECT_EQ(FFind->Editor(), nullptr);
}

} // namespace
