// The editor's preferences dialog: its five pages show the editor's state and apply only on OK.
#include "platform/ui/EditorPreferencesDialog.h"

#include "platform/ui/SyntaxMemo.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QKeySequence>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// Calling UseTestApplication in a namespace-scope initialiser runs it before any test here; the
// value is not read.
const bool registered = UseTestApplication();

TEST(EditorPreferencesDialog, PagesShowTheEditorAndApplyOnlyWhenConfirmed)
{
    TestApplication();
    TSyntaxMemo memo;
    // Starts from the query editor settings, whose tab width of 4 the hook checks before changing
    // it.
    memo.UseQueryEditorSettings();
    memo.AutoReplaceList = {{QStringLiteral("teh"), QStringLiteral("the")}};
    memo.CodeTemplates = {{QStringLiteral("sf"), QStringLiteral("select * from |")}};
    // The hook edits row 0 of the key grid, and the memo is then asked for this command's key, so
    // row 0 must hold the first command.
    const QString command = memo.CommandNames().first();

    bool shown = false;
    // The hook is static, so it is saved here and put back at the end; a lambda left in it would
    // refer to this test's locals.
    auto old = TSyntaxMemo::RunPreferencesDialog;
    // Stands in for running the dialog: it gets the filled dialog, edits it as a user would, and
    // returns true for OK or false for Cancel.
    TSyntaxMemo::RunPreferencesDialog = [&](TEditorPreferencesDialog& d) {
        shown = true;
        QStringList pages;
        for (int i = 0; i < d.Pages->count(); ++i)
            pages << d.Pages->tabText(i);
        EXPECT_EQ(pages, (QStringList{QStringLiteral("Options"), QStringLiteral("Highlighting"), QStringLiteral("Keys"),
                                      QStringLiteral("Auto-correction"), QStringLiteral("Templates")}));
        EXPECT_EQ(d.TabWidthEdit->value(), 4);
        EXPECT_EQ(d.AutoReplaceGrid->rowCount(), 1);
        EXPECT_EQ(d.TemplatesGrid->item(0, 1)->text(), QStringLiteral("select * from |"));
        d.TabWidthEdit->setValue(6);
        d.LineNumbersCheck->setChecked(false);
        d.SetStyleColor(TSqlStyle::Keyword, QColor(0x12, 0x34, 0x56));
        d.SetStyleBold(TSqlStyle::Keyword, true);
        d.SetBackgroundColor(QColor(0xfa, 0xfa, 0xd2));
        d.KeyGrid->item(0, 1)->setText(QStringLiteral("Ctrl+Alt+Y"));
        TEditorPreferencesDialog::AddPair(d.AutoReplaceGrid, QStringLiteral("slect"), QStringLiteral("select"));
        // A row without a name is no entry.
        TEditorPreferencesDialog::AddPair(d.TemplatesGrid, QString(), QStringLiteral("ignored"));
        return true;
    };
    EXPECT_TRUE(memo.ShowPreferences());
    EXPECT_TRUE(shown);
    EXPECT_EQ(memo.Settings().TabWidth, 6);
    EXPECT_FALSE(memo.Settings().LineNumbers);
    EXPECT_EQ(memo.HighlightColor(TSqlStyle::Keyword), QColor(0x12, 0x34, 0x56));
    EXPECT_TRUE(memo.HighlightBold(TSqlStyle::Keyword));
    EXPECT_EQ(memo.BackgroundColor(), QColor(0xfa, 0xfa, 0xd2));
    EXPECT_EQ(memo.CommandKey(command), QKeySequence(QStringLiteral("Ctrl+Alt+Y")));
    // The one starting entry plus the added "slect" row.
    EXPECT_EQ(memo.AutoReplaceList.size(), 2u);
    // The nameless template row was dropped.
    EXPECT_EQ(memo.CodeTemplates.size(), 1u);

    // Cancel changes nothing.
    TSyntaxMemo::RunPreferencesDialog = [](TEditorPreferencesDialog& d) {
        d.TabWidthEdit->setValue(9);
        return false;
    };
    EXPECT_FALSE(memo.ShowPreferences());
    // Cancel keeps the 6 from the confirmed run, not the 9 typed into the dialog.
    EXPECT_EQ(memo.Settings().TabWidth, 6);
    TSyntaxMemo::RunPreferencesDialog = old;
}

} // namespace
