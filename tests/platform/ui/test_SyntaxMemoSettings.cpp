// The editor's settings, key assignments, auto-correction and templates, dropped files.
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>

#include <gtest/gtest.h>

namespace {

const bool registered = UseTestApplication();

void SendKey(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
}

TEST(SyntaxMemoSettings, QueryEditorSettingsAndTheirRoundTrip)
{
    TestApplication();
    TSyntaxMemo memo;
    memo.UseQueryEditorSettings();
    const TSyntaxMemo::TEditorSettings s = memo.Settings();
    EXPECT_EQ(s.TabWidth, 4);
    EXPECT_EQ(s.IndentWidth, 1);
    EXPECT_EQ(s.RightMargin, 80);
    EXPECT_TRUE(s.RightMarginShown);
    EXPECT_TRUE(s.LineNumbers);
    EXPECT_TRUE(s.AutoIndent);
    EXPECT_TRUE(s.KeepTabs);
    EXPECT_EQ(memo.Font().pointSize(), 10);
    EXPECT_EQ(memo.edgeColumn(), 80);
    EXPECT_EQ(memo.edgeMode(), QsciScintilla::EdgeLine);

    TSyntaxMemo::TEditorSettings other;
    other.TabWidth = 2;
    other.IndentWidth = 3;
    other.RightMargin = 120;
    other.LineNumbers = false;
    other.WrapGlyph = true;
    memo.SetSettings(other);
    EXPECT_EQ(memo.Settings(), other);
    // Hidden line numbers stay hidden as lines are added.
    memo.SetText(QString(200, QLatin1Char('\n')));
    EXPECT_EQ(memo.marginWidth(0), 0);
}

TEST(SyntaxMemoSettings, KeyAssignmentsRoundTripAndBadBytesAreHarmless)
{
    TestApplication();
    TSyntaxMemo memo;
    const QStringList commands = memo.CommandNames();
    ASSERT_FALSE(commands.isEmpty());
    const QString command = commands.first();
    EXPECT_TRUE(memo.SetCommandKey(command, QKeySequence(QStringLiteral("Ctrl+Alt+U"))));
    const QByteArray bytes = memo.KeyAssignments();
    EXPECT_EQ(bytes.size() % 12, 0);

    TSyntaxMemo other;
    EXPECT_NE(other.CommandKey(command), QKeySequence(QStringLiteral("Ctrl+Alt+U")));
    EXPECT_TRUE(other.SetKeyAssignments(bytes));
    EXPECT_EQ(other.CommandKey(command), QKeySequence(QStringLiteral("Ctrl+Alt+U")));

    for (const QByteArray& bad : {QByteArray("garbage"), QByteArray(12, '\xff')})
        EXPECT_FALSE(other.SetKeyAssignments(bad));
    EXPECT_EQ(other.CommandKey(command), QKeySequence(QStringLiteral("Ctrl+Alt+U")));
    EXPECT_FALSE(other.SetCommandKey(QStringLiteral("no such command"), QKeySequence()));
}

TEST(SyntaxMemoSettings, AutoCorrectionAndTemplates)
{
    TestApplication();
    TSyntaxMemo memo;
    memo.AutoReplaceList = {{QStringLiteral("slect"), QStringLiteral("select")}};
    memo.CodeTemplates = {{QStringLiteral("sf"), QStringLiteral("select | from ")}};
    for (const char* c : {"s", "l", "e", "c", "t"})
        SendKey(&memo, Qt::Key_A, QString::fromLatin1(c));
    SendKey(&memo, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(memo.Text(), QStringLiteral("select "));
    // A word not in the list stays.
    for (const char* c : {"x", "y"})
        SendKey(&memo, Qt::Key_A, QString::fromLatin1(c));
    SendKey(&memo, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(memo.Text().startsWith(QStringLiteral("select xy")));

    memo.SetText(QStringLiteral("-- Grüße\nsf"));
    memo.SetSelStart(memo.TextLength());
    SendKey(&memo, Qt::Key_J, QStringLiteral("\n"), Qt::ControlModifier);
    EXPECT_EQ(memo.Text(), QStringLiteral("-- Grüße\nselect  from "));
    EXPECT_EQ(memo.CaretPos(), (TCaretPos{1, 7}));
    // Without a template name before the caret nothing happens.
    memo.SetText(QStringLiteral("x "));
    memo.SetSelStart(2);
    EXPECT_FALSE(memo.ExpandTemplate());
}

TEST(SyntaxMemoSettings, DroppedFilesGoToTheHandlerOrLoadTheFirst)
{
    TestApplication();
    TempEnvironment env;
    const QString a = env.WriteFile(QStringLiteral("a Grüße.sql"), "select 'a'");
    const QString b = env.WriteFile(QStringLiteral("b.sql"), "select 'b'");
    TSyntaxMemo memo;
    // What a drop of local files hands on (the drop event itself needs a real drag).
    auto drop = [&](const QStringList& paths) { memo.DropFiles(paths); };
    drop({a, b});
    EXPECT_EQ(memo.Text(), QStringLiteral("select 'a'"));
    EXPECT_EQ(memo.FileTitle(), QStringLiteral("a Grüße.sql"));

    QStringList got;
    memo.OnDropFiles = [&](const QStringList& paths) { got = paths; };
    drop({b, a});
    EXPECT_EQ(got, (QStringList{b, a}));
}

TEST(SyntaxMemoSettings, ALongLineReplacedByAShortOneHidesNothingAtTheLeft)
{
    TestApplication();
    TSyntaxMemo memo;
    memo.resize(200, 100);
    memo.show();
    for (int step = 0; step < 2; ++step) {
        memo.SetText(QString(2000, QLatin1Char('x')));
        memo.SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 5000ul);
        ASSERT_GT(memo.SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0);
        if (step == 0)
            memo.SetText(QStringLiteral("short"));
        else
            memo.Clear();
        EXPECT_EQ(memo.SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0) << step;
    }
}

} // namespace
