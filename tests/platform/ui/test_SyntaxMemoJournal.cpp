// The journal of edit kinds: one entry per undo step, and grouped undo and redo over runs of
// typing or deleting by key.
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

const bool registered = UseTestApplication();

void SendKey(QWidget* w, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

void Type(TSyntaxMemo& memo, const QString& text)
{
    for (QChar c : text)
        SendKey(&memo, Qt::Key_A, QString(c));
}

// An empty undo group closes the editor's current undo step.
void EndStep(TSyntaxMemo& memo)
{
    memo.BeginUndoGroup();
    memo.EndUndoGroup();
}

TEST(SyntaxMemoJournal, KindsFollowTypingDeletingPastingAndProgramChanges)
{
    TestApplication();
    TSyntaxMemo memo;
    EXPECT_EQ(memo.UndoKind(), -1);
    // A program's change; setting the whole text forgets the undo steps.
    memo.SetSelText(QStringLiteral("x"));
    EXPECT_EQ(memo.UndoKind(), TSyntaxMemo::ekOther);
    memo.SetText(QStringLiteral("x"));
    EXPECT_EQ(memo.UndoKind(), -1);
    memo.SetSelStart(1);
    Type(memo, QStringLiteral("ab"));
    EXPECT_EQ(memo.UndoKind(), TSyntaxMemo::ekTyping);
    EndStep(memo);
    SendKey(&memo, Qt::Key_Backspace);
    EXPECT_EQ(memo.UndoKind(), TSyntaxMemo::ekKeyDelete);
    QApplication::clipboard()->setText(QStringLiteral("Grüße"));
    memo.PasteFromClipboard();
    EXPECT_EQ(memo.UndoKind(), TSyntaxMemo::ekInsert);
    memo.SelectAll();
    memo.CutToClipboard();
    EXPECT_EQ(memo.UndoKind(), TSyntaxMemo::ekDelete);

    // Undo moves each kind to the redo side, redo back.
    memo.Undo();
    EXPECT_EQ(memo.RedoKind(), TSyntaxMemo::ekDelete);
    EXPECT_EQ(memo.UndoKind(), TSyntaxMemo::ekInsert);
    memo.Redo();
    EXPECT_EQ(memo.UndoKind(), TSyntaxMemo::ekDelete);
    EXPECT_EQ(memo.RedoKind(), -1);

    memo.ClearUndo();
    EXPECT_EQ(memo.UndoKind(), -1);
}

TEST(SyntaxMemoJournal, GroupedUndoTakesTheRunOfLikeStepsAndOtherKindsOneByOne)
{
    TestApplication();
    TSyntaxMemo memo;
    memo.SetSelText(QStringLiteral("start "));
    for (const char* word : {"one ", "two ", "three"}) {
        Type(memo, QString::fromLatin1(word));
        EndStep(memo);
    }
    SendKey(&memo, Qt::Key_Backspace);
    EndStep(memo);
    SendKey(&memo, Qt::Key_Backspace);
    ASSERT_EQ(memo.Text(), QStringLiteral("start one two thr"));

    memo.GroupUndo(); // both deletions
    EXPECT_EQ(memo.Text(), QStringLiteral("start one two three"));
    memo.GroupUndo(); // the three typed words
    EXPECT_EQ(memo.Text(), QStringLiteral("start "));
    memo.GroupUndo(); // the program's text: one step
    EXPECT_EQ(memo.Text(), QString());
    memo.GroupUndo(); // nothing left: nothing happens
    EXPECT_EQ(memo.Text(), QString());

    memo.GroupRedo();
    EXPECT_EQ(memo.Text(), QStringLiteral("start "));
    memo.GroupRedo();
    EXPECT_EQ(memo.Text(), QStringLiteral("start one two three"));
    memo.GroupRedo();
    EXPECT_EQ(memo.Text(), QStringLiteral("start one two thr"));
    // Typing after an undo starts afresh: nothing left to redo.
    memo.GroupUndo();
    Type(memo, QStringLiteral("!"));
    EXPECT_EQ(memo.RedoKind(), -1);
}

} // namespace
