// The help menu editor: filling from the entries handed in, clicking, typing, adding, removing,
// picking files, and what "Done" and a close without it leave in HelpItems.
#include "workbench/HelpMenuForm.h"

#include "platform/ui/Dialogs.h"
#include "tests/support/ListClicks.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

// Readable failure output; found by argument-dependent lookup, so beside THelpCommand.
static void PrintTo(const THelpCommand& c, std::ostream* os)
{
    *os << '{' << c.MenuString.toStdString() << " | " << c.Command.toStdString() << '}';
}

namespace {

// Evaluated during static initialisation, so the test application exists before any test in this
// file makes a widget.
const bool registered = UseTestApplication();

// Three entries, the last with an empty command, so the tests cover an entry with nothing to run.
// Tests that close without "Done" expect HelpItems to equal this list exactly.
const QList<THelpCommand> kEntries = {
    {QStringLiteral("Server Manual"), QStringLiteral("xdg-open /opt/manual.pdf")},
    {QStringLiteral("Notes"), QStringLiteral("notepad")},
    {QStringLiteral("Tools"), QString()},
};

// Each test gets a new form and a new scripted dialog service. FScripted is declared before FForm,
// so the scripted dialogs are in place when the form is built and are destroyed after it.
class HelpMenuFormTest : public ::testing::Test {
protected:
    // Shows the form with the entries, as the main window hands them in.
    void Show(const QList<THelpCommand>& entries)
    {
        // The form fills its list when shown, so HelpItems must be set first. Showing a hidden
        // form again refills the list from whatever HelpItems then holds, and the looping tests
        // rely on that.
        FForm.HelpItems = entries;
        FForm.show();
    }

    // A mouse click on an entry of the list.
    void ClickEntry(int row)
    {
        QListWidget* list = FForm.ListBox1;
        QListWidgetItem* item = list->item(row);
        // This ASSERT only returns from the helper. A missing row fails the test, but the caller's
        // later steps still run.
        ASSERT_NE(item, nullptr) << row;
        ClickListItem(list, item);
    }

    // Replaces the edit's text by typing, as the user would.
    static void Type(QLineEdit* edit, const QString& text)
    {
        // Select-all and Delete clear the edit through its own key handling. Each character then
        // goes in as a key event carrying only text. The form sees a user edit, which setText
        // would not report as textEdited.
        edit->selectAll();
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(edit, &del);
        for (const QChar c : text) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &key);
        }
    }

    // The captions in row order; an empty list gives an empty QStringList, as the empty case below
    // expects.
    QStringList ListTexts() const
    {
        QStringList texts;
        for (int i = 0; i < FForm.ListBox1->count(); ++i)
            texts << FForm.ListBox1->item(i)->text();
        return texts;
    }

    // The four editing controls must switch together. A mismatch is recorded by the EXPECTs, but
    // the returned state is read from MenuStrEdit alone.
    bool EditorsEnabled() const
    {
        const bool menu = FForm.MenuStrEdit->isEnabled();
        EXPECT_EQ(FForm.CommandEdit->isEnabled(), menu);
        EXPECT_EQ(FForm.sbCommand->isEnabled(), menu);
        EXPECT_EQ(FForm.sbHelpFile->isEnabled(), menu);
        return menu;
    }

    ScriptedDialogsScope FScripted;
    TScriptedDialogs* FDialogs = FScripted.Dialogs;
    THelpMenuForm FForm;
};

TEST_F(HelpMenuFormTest, ShowFillsTheListAndTheFirstMenuString)
{
    EXPECT_EQ(FForm.windowTitle(), QStringLiteral("Edit Help Menu"));
    const struct {
        QList<THelpCommand> Entries;
        QStringList Texts;
        const char* MenuString;
    } cases[] = {
        {kEntries,
         {QStringLiteral("Server Manual"), QStringLiteral("Notes"), QStringLiteral("Tools")},
         "Server Manual"},
        {{}, {}, ""},
        {{{QStringLiteral("Only"), QStringLiteral("cmd")}}, {QStringLiteral("Only")}, "Only"},
    };
    // One form serves every case; hiding it after each case lets the next Show refill it.
    for (const auto& c : cases) {
        Show(c.Entries);
        EXPECT_EQ(ListTexts(), c.Texts);
        // Only the first entry's menu string is shown. Its command stays empty and the editors
        // stay off, because no entry is selected yet.
        EXPECT_EQ(FForm.MenuStrEdit->text(), QString::fromUtf8(c.MenuString));
        EXPECT_EQ(FForm.CommandEdit->text(), QString());
        EXPECT_FALSE(EditorsEnabled());
        EXPECT_FALSE(FForm.Edit2->isEnabled());
        FForm.hide();
    }
}

TEST_F(HelpMenuFormTest, ClickedEntryIsEditedThroughTheEdits)
{
    Show(kEntries);
    ClickEntry(1);
    EXPECT_TRUE(EditorsEnabled());
    EXPECT_EQ(FForm.MenuStrEdit->text(), QStringLiteral("Notes"));
    EXPECT_EQ(FForm.CommandEdit->text(), QStringLiteral("notepad"));

    // The list row follows the menu string as it is typed, while HelpItems is left alone until
    // "Done".
    Type(FForm.CommandEdit, QStringLiteral("gedit /tmp/notes.txt"));
    Type(FForm.MenuStrEdit, QStringLiteral("My Notes"));
    EXPECT_EQ(ListTexts(),
              (QStringList{QStringLiteral("Server Manual"), QStringLiteral("My Notes"), QStringLiteral("Tools")}));

    // Another entry shows its own texts, and going back shows what was typed.
    const struct {
        int Row;
        const char* MenuString;
        const char* Command;
    } clicks[] = {
        {0, "Server Manual", "xdg-open /opt/manual.pdf"},
        {2, "Tools", ""},
        {1, "My Notes", "gedit /tmp/notes.txt"},
    };
    // Going to rows 0 and 2 and then back to row 1 shows that typed values were stored for their
    // entry, not merely left in the edits.
    for (const auto& c : clicks) {
        ClickEntry(c.Row);
        EXPECT_EQ(FForm.MenuStrEdit->text(), QString::fromUtf8(c.MenuString)) << c.Row;
        EXPECT_EQ(FForm.CommandEdit->text(), QString::fromUtf8(c.Command)) << c.Row;
    }
    // The entries handed in are only replaced by "Done".
    EXPECT_EQ(FForm.HelpItems, kEntries);
    // "Done" accepts the dialog and writes back every entry; only row 1 differs from what was
    // handed in.
    FForm.ExitHelpConfigBtn->click();
    EXPECT_EQ(FForm.result(), QDialog::Accepted);
    EXPECT_EQ(FForm.HelpItems,
              (QList<THelpCommand>{
                  kEntries[0], {QStringLiteral("My Notes"), QStringLiteral("gedit /tmp/notes.txt")}, kEntries[2]}));
}

TEST_F(HelpMenuFormTest, AddAsksForTheMenuItemAndRemoveTakesTheSelectedEntry)
{
    Show(kEntries);
    // The answers are used in click order: a caption, a cancel (nullopt), and a caption of spaces
    // only. The last two add nothing.
    FDialogs->InputAnswers = {QStringLiteral("Web Site"), std::nullopt, QStringLiteral("  ")};
    for (int i = 0; i < 3; ++i)
        FForm.AddHelpEntryBtn->click();
    ASSERT_EQ(FDialogs->Questions.size(), 3u);
    // Every prompt starts empty; it is not prefilled from the selected entry.
    for (const auto& q : FDialogs->Questions) {
        EXPECT_EQ(q.Kind, TScriptedDialogs::TKind::InputQuery);
        EXPECT_EQ(q.Caption, QStringLiteral("Enter"));
        EXPECT_EQ(q.Prompt, QStringLiteral("Menu Item"));
        EXPECT_EQ(q.Value, QString());
    }
    // Cancel and a blank caption add nothing; the new entry is selected for its command.
    EXPECT_EQ(ListTexts(), (QStringList{QStringLiteral("Server Manual"), QStringLiteral("Notes"),
                                        QStringLiteral("Tools"), QStringLiteral("Web Site")}));
    EXPECT_TRUE(EditorsEnabled());
    EXPECT_EQ(FForm.MenuStrEdit->text(), QStringLiteral("Web Site"));
    Type(FForm.CommandEdit, QStringLiteral("xdg-open https://example.org/"));

    // Removing "Notes" moves the later rows up. "Web Site" keeps the command typed for it, as the
    // final HelpItems shows.
    ClickEntry(1);
    FForm.RemoveHelpEntryBtn->click();
    EXPECT_EQ(ListTexts(),
              (QStringList{QStringLiteral("Server Manual"), QStringLiteral("Tools"), QStringLiteral("Web Site")}));
    // Without a selection Remove does nothing, and the edits have nothing to edit.
    FForm.ListBox1->clearSelection();
    EXPECT_FALSE(EditorsEnabled());
    FForm.RemoveHelpEntryBtn->click();
    EXPECT_EQ(FForm.ListBox1->count(), 3);

    // HelpItems comes back in list order, with the removed entry gone.
    FForm.ExitHelpConfigBtn->click();
    EXPECT_EQ(FForm.HelpItems,
              (QList<THelpCommand>{kEntries[0],
                                   kEntries[2],
                                   {QStringLiteral("Web Site"), QStringLiteral("xdg-open https://example.org/")}}));
}

TEST_F(HelpMenuFormTest, RemovingTheLastEntriesLeavesNothingToEdit)
{
    Show({kEntries[0]});
    ClickEntry(0);
    FForm.RemoveHelpEntryBtn->click();
    EXPECT_EQ(FForm.ListBox1->count(), 0);
    EXPECT_FALSE(EditorsEnabled());
    // Remove and Edit on an empty list change nothing, and "Done" then leaves HelpItems empty.
    FForm.RemoveHelpEntryBtn->click();
    FForm.EditHelpEntryBtn->click();
    FForm.ExitHelpConfigBtn->click();
    EXPECT_TRUE(FForm.HelpItems.isEmpty());
}

TEST_F(HelpMenuFormTest, BrowseButtonsPickFilesForTheCommand)
{
    Show(kEntries);
    const struct {
        int Row;
        bool HelpFile; // sbHelpFile, else sbCommand
        const char* Picked;
        const char* Command;
        const char* HelpFileText;
    } cases[] = {
        {1, false, "/usr/bin/viewer", "/usr/bin/viewer", ""},
        {1, false, "", "/usr/bin/viewer", ""}, // cancelled
        {1, false, "/opt/my tools/run.exe", "\"/opt/my tools/run.exe\"", ""},
        // A help file becomes the command only while there is none.
        {1, true, "/opt/help/sql.hlp", "\"/opt/my tools/run.exe\"", "/opt/help/sql.hlp"},
        {2, true, "/opt/help/tools.hlp", "/opt/help/tools.hlp", "/opt/help/tools.hlp"},
        {2, true, "", "/opt/help/tools.hlp", ""},
    };
    // Each click uses the single file answer. Questions is cleared first, so exactly one OpenFile
    // prompt is counted per click. An empty answer stands for a cancel and leaves the command
    // unchanged. A path containing a space is quoted when it becomes the command.
    for (const auto& c : cases) {
        ClickEntry(c.Row);
        FDialogs->FileAnswers = {QString::fromUtf8(c.Picked)};
        FDialogs->Questions.clear();
        (c.HelpFile ? FForm.sbHelpFile : FForm.sbCommand)->click();
        ASSERT_EQ(FDialogs->Questions.size(), 1u) << c.Picked;
        EXPECT_EQ(FDialogs->Questions[0].Kind, TScriptedDialogs::TKind::OpenFile);
        EXPECT_EQ(FDialogs->Questions[0].Filter, QStringLiteral("Help Files|*.hlp|Executables|*.exe|All Files|*.*"));
        EXPECT_EQ(FForm.CommandEdit->text(), QString::fromUtf8(c.Command)) << c.Picked;
        // Edit2 is checked only after a real pick; after a cancel its text is not compared.
        if (*c.Picked) {
            EXPECT_EQ(FForm.Edit2->text(), QString::fromUtf8(c.HelpFileText)) << c.Picked;
        }
    }
    FForm.ExitHelpConfigBtn->click();
    // Row 1 kept the quoted executable because it already had a command. Row 2 (Tools) had none,
    // so its help file became its command.
    EXPECT_EQ(FForm.HelpItems[1].Command, QStringLiteral("\"/opt/my tools/run.exe\""));
    EXPECT_EQ(FForm.HelpItems[2].Command, QStringLiteral("/opt/help/tools.hlp"));
}

TEST_F(HelpMenuFormTest, EditFocusesTheMenuString)
{
    Show(kEntries);
    // Focus only lands in an active window, so the test waits up to 5000 ms for activation before
    // checking focus.
    FForm.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &FForm; }, 5000));
    FForm.EditHelpEntryBtn->click(); // nothing selected: nothing to edit
    EXPECT_FALSE(FForm.MenuStrEdit->hasFocus());
    ClickEntry(2);
    FForm.EditHelpEntryBtn->click();
    // Edit moves the focus to the menu string and selects all of its text.
    EXPECT_TRUE(FForm.MenuStrEdit->hasFocus());
    EXPECT_EQ(FForm.MenuStrEdit->selectedText(), QStringLiteral("Tools"));
}

TEST_F(HelpMenuFormTest, DoneReturnsTheEntriesInOrderFromTheModalDialog)
{
    FForm.HelpItems = kEntries;
    // WhenModal runs the steps once exec has made the form modal, inside exec's own event loop.
    // The "Done" click ends that loop with Accepted.
    WhenModal([&](QWidget*) {
        FDialogs->InputAnswers = {QStringLiteral("Last")};
        FForm.AddHelpEntryBtn->click();
        ClickEntry(0);
        Type(FForm.MenuStrEdit, QStringLiteral("First"));
        FForm.ExitHelpConfigBtn->click();
    });
    EXPECT_EQ(FForm.exec(), QDialog::Accepted);
    // The added entry comes last, and the renamed first entry keeps its original command.
    EXPECT_EQ(FForm.HelpItems, (QList<THelpCommand>{{QStringLiteral("First"), kEntries[0].Command},
                                                    kEntries[1],
                                                    kEntries[2],
                                                    {QStringLiteral("Last"), QString()}}));
}

TEST_F(HelpMenuFormTest, ClosingWithoutDoneKeepsTheEntriesHandedIn)
{
    const struct {
        const char* Label;
        std::function<void(THelpMenuForm&)> Close;
    } cases[] = {
        {"window closed", [](THelpMenuForm& f) { f.close(); }},
        {"Esc",
         [](THelpMenuForm& f) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&f, &esc);
         }},
    };
    for (const auto& c : cases) {
        FForm.HelpItems = kEntries;
        // Each case adds an entry and changes a command, then closes by its own means without
        // "Done".
        WhenModal([&](QWidget*) {
            FDialogs->InputAnswers = {QStringLiteral("Extra")};
            FForm.AddHelpEntryBtn->click();
            ClickEntry(1);
            Type(FForm.CommandEdit, QStringLiteral("changed"));
            c.Close(FForm);
        });
        // Both ways of closing reject the dialog, and HelpItems keeps exactly the entries handed
        // in.
        EXPECT_EQ(FForm.exec(), QDialog::Rejected) << c.Label;
        EXPECT_EQ(FForm.HelpItems, kEntries) << c.Label;
        // Shown again, the dialog starts over from the entries handed in.
        Show(FForm.HelpItems);
        EXPECT_EQ(FForm.ListBox1->count(), 3) << c.Label;
        ClickEntry(1);
        EXPECT_EQ(FForm.CommandEdit->text(), QStringLiteral("notepad")) << c.Label;
        // Hidden again, so the next case's exec starts from a hidden form.
        FForm.hide();
    }
}

} // namespace
