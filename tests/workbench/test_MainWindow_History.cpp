// The History page: each line deletes exactly the stored value it shows, also after the ring came
// round; a very long statement; Locate and F3; Clear All; the history options.
#include "core/session/QueryHistory.h"
#include "core/util/SettingsKey.h"
#include "platform/Registry.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/ListClicks.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"
#include "workbench/NumberEdit.h"
#include "workbench/SearchDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

class HistoryPage : public WorkbenchWindowTest {
protected:
    HistoryPage() : WorkbenchWindowTest(false) {}

    QStringList Lines() const
    {
        QStringList out;
        for (int i = 0; i < FForm->HistoryListBox->count(); ++i)
            out << FForm->HistoryListBox->item(i)->text();
        return out;
    }
    // The statements of the store, in its order.
    static QStringList Stored()
    {
        QListWidget list;
        LoadQueryHistory(&list);
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.item(i)->text();
        return out;
    }
    void ShowPage() { FForm->PageControl1->setCurrentWidget(FForm->HistoryTab); }
    void Select(int row) { FForm->HistoryListBox->setCurrentRow(row); }
    void Locate(const QString& text)
    {
        FDialogs->InputAnswers.push_back(text);
        FForm->Locate1Click();
    }

    TempEnvironment FEnv;
};

TEST_F(HistoryPage, DeleteRemovesTheValueOfItsLineAfterTheRingCameRound)
{
    UseSQLiteFile(FForm, QDir(FEnv.WorkDir()).filePath(QStringLiteral("h.db")));
    FForm->Options.FQueryHistoryLimit = 3;
    for (const char* s : {"select 'a'", "select 'b'", "select 'c'"})
        FForm->RunQuery(QString::fromLatin1(s));
    ShowPage();
    ASSERT_EQ(Lines(), (QStringList{"select 'a'", "select 'b'", "select 'c'"}));
    // Run on the page: the ring overwrites slots 0 and 1; their lines are appended.
    FForm->RunQuery(QStringLiteral("select 'd'"));
    FForm->RunQuery(QStringLiteral("select 'e'"));
    ASSERT_EQ(Stored(), (QStringList{"select 'd'", "select 'e'", "select 'c'"}));
    ASSERT_EQ(Lines(), (QStringList{"select 'a'", "select 'b'", "select 'c'", "select 'd'", "select 'e'"}));

    // "a" was overwritten by "d": deleting its line leaves "d" alone.
    Select(0);
    FForm->HistoryDelete1Click();
    EXPECT_EQ(Stored(), (QStringList{"select 'd'", "select 'e'", "select 'c'"}));
    // After that delete the positions have moved; each line still deletes its own value.
    Select(3);
    ASSERT_EQ(FForm->HistoryListBox->currentItem()->text(), QStringLiteral("select 'e'"));
    FForm->HistoryDelete1Click();
    EXPECT_EQ(Stored(), (QStringList{"select 'd'", "select 'c'"}));
    Select(1);
    FForm->HistoryDelete1Click();
    EXPECT_EQ(Stored(), (QStringList{"select 'd'"}));
    EXPECT_EQ(Lines(), (QStringList{"select 'b'", "select 'd'"}));
    // A duplicate is stored once; its line still names that value.
    FForm->RunQuery(QStringLiteral("SELECT 'D'"));
    Select(2);
    FForm->HistoryDelete1Click();
    EXPECT_TRUE(Stored().isEmpty());

    // Without a selected line Delete is off.
    FForm->HistoryListBox->clearSelection();
    FForm->HistoryListPopupPopup();
    EXPECT_FALSE(FForm->HistoryDelete1->isEnabled());
    Select(0);
    FForm->HistoryListPopupPopup();
    EXPECT_TRUE(FForm->HistoryDelete1->isEnabled());
}

TEST_F(HistoryPage, AVeryLongStatementIsShortInTheListAndWholeElsewhere)
{
    QString statement = QStringLiteral("select '");
    statement += QString(1024 * 1024, QLatin1Char('x'));
    statement += QStringLiteral("\nneedle'");
    AddToQueryHistory(QStringLiteral("select 1"), 255, false);
    AddToQueryHistory(statement, 255, false);
    ShowPage();
    ASSERT_EQ(FForm->HistoryListBox->count(), 2);
    const QString line = FForm->HistoryListBox->item(1)->text();
    EXPECT_LE(line.size(), 260);
    EXPECT_TRUE(line.startsWith(QStringLiteral("select 'xxx")));
    EXPECT_TRUE(line.endsWith(QStringLiteral("...")));
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));

    Select(1);
    EXPECT_EQ(FForm->HistoryMemo->Text(), statement);
    EXPECT_TRUE(FForm->RunButton->isEnabled());
    // Locate searches the whole statement, not the line.
    Select(0);
    Locate(QStringLiteral("NEEDLE"));
    EXPECT_EQ(FForm->HistoryListBox->currentRow(), 1);
    EXPECT_TRUE(FDialogs->Texts().isEmpty());
}

TEST_F(HistoryPage, LocateSearchesOnFromTheSelectedLineAndTheSelectedOneLast)
{
    for (const char* s : {"select a from t", "update t set b = 1", "select c from u", "delete from t"})
        AddToQueryHistory(QString::fromLatin1(s), 255, false);
    ShowPage();
    struct Case {
        int Selected;
        const char* Text;
        int Found; // -1: not found
    };
    const Case cases[] = {
        {3, "SELECT", 0},  // the last line selected: from the top
        {0, "select", 2},  // the next one after the selection
        {2, "select", 0},  // on to the end, then from the top
        {1, "update", 1},  // only the selected line holds it: found there last
        {-1, "delete", 3}, // nothing selected: from the top
        {0, "insert", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Selected << " " << c.Text);
        FDialogs->Messages.clear();
        if (c.Selected < 0)
            FForm->HistoryListBox->setCurrentRow(-1);
        else
            Select(c.Selected);
        Locate(QString::fromLatin1(c.Text));
        if (c.Found >= 0) {
            EXPECT_EQ(FForm->HistoryListBox->currentRow(), c.Found);
            EXPECT_TRUE(FDialogs->Texts().isEmpty());
        } else {
            EXPECT_EQ(FDialogs->Texts(), QStringList{QStringLiteral("insert not found.")});
        }
    }
    // F3 finds the next one with the same text.
    Select(0);
    Locate(QStringLiteral("select"));
    EXPECT_EQ(FForm->HistoryListBox->currentRow(), 2);
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QApplication::sendEvent(FForm->HistoryListBox, &f3);
    EXPECT_EQ(FForm->HistoryListBox->currentRow(), 0);
    // The box starts with the last text; Cancel searches nothing; a blank text does nothing.
    FDialogs->InputAnswers.push_back(std::nullopt);
    FForm->Locate1Click();
    EXPECT_EQ(FDialogs->Questions.back().Caption, QStringLiteral("Find"));
    EXPECT_EQ(FDialogs->Questions.back().Prompt, QStringLiteral("Find Item"));
    EXPECT_EQ(FDialogs->Questions.back().Value, QStringLiteral("select"));
    EXPECT_EQ(FForm->HistoryListBox->currentRow(), 0);
    FDialogs->Messages.clear();
    Locate(QStringLiteral("   "));
    EXPECT_EQ(FForm->HistoryListBox->currentRow(), 0);
    EXPECT_TRUE(FDialogs->Texts().isEmpty());
}

// The mouse picks a line as the arrow keys do; F3 in the list finds the next Locate hit and does
// not run the editor's Find Again as well.
TEST_F(HistoryPage, AClickPicksItsLineAndF3InTheListOnlyLocates)
{
    const QStringList statements{QStringLiteral("select a from t"), QStringLiteral("update t set b = 1"),
                                 QStringLiteral("select c from u")};
    for (const QString& s : statements)
        AddToQueryHistory(s, 255, false);
    ShowPage();
    for (int row : {2, 0, 1}) {
        SCOPED_TRACE(row);
        ClickListItem(FForm->HistoryListBox, FForm->HistoryListBox->item(row));
        EXPECT_EQ(FForm->HistoryListBox->currentRow(), row);
        EXPECT_EQ(FForm->HistoryMemo->Text(), statements[row]) << "Run takes the line clicked";
    }

    // A last search that Find Again would look for in the History editor, and not find.
    EdFindDlg = new TEdFindDlg;
    ASSERT_NE(FForm->EdPersistent(), nullptr);
    FForm->EdPersistent()->SetSearchText(QStringLiteral("nowhere"));
    Select(0);
    Locate(QStringLiteral("select"));
    ASSERT_EQ(FForm->HistoryListBox->currentRow(), 2);
    FForm->activateWindow();
    FForm->HistoryListBox->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == FForm->HistoryListBox; }, 5000));
    FDialogs->Messages.clear();
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QApplication::sendEvent(FForm->HistoryListBox, &f3);
    EXPECT_EQ(FForm->HistoryListBox->currentRow(), 0);
    EXPECT_EQ(FForm->HistoryMemo->Text(), statements[0]);
    EXPECT_TRUE(FDialogs->Texts().isEmpty()) << FDialogs->Texts().join(u'|').toStdString();
    delete EdFindDlg;
    EdFindDlg = nullptr;
}

TEST_F(HistoryPage, ClearAllAsksFirst)
{
    AddToQueryHistory(QStringLiteral("select 1"), 255, false);
    ShowPage();
    Select(0);
    FDialogs->Answers.push_back(mrNo);
    FForm->Clear1Click();
    EXPECT_EQ(FDialogs->Texts(), QStringList{QStringLiteral("All items in query history will be lost.  Continue?")});
    EXPECT_EQ(Stored(), QStringList{QStringLiteral("select 1")});
    EXPECT_EQ(FForm->HistoryListBox->count(), 1);
    EXPECT_EQ(FForm->HistoryMemo->Text(), QStringLiteral("select 1"));
    FDialogs->Answers.push_back(mrYes);
    FForm->btnClearHistory->click();
    EXPECT_TRUE(Stored().isEmpty());
    EXPECT_EQ(FForm->HistoryListBox->count(), 0);
    EXPECT_TRUE(FForm->HistoryMemo->Text().isEmpty());
}

TEST_F(HistoryPage, OptionsFollowTheirControls)
{
    TOveltForm* f = FForm;
    EXPECT_TRUE(f->KeepQueryHistoryCheck->isChecked());
    EXPECT_FALSE(f->LimitQueryHistoryCheck->isChecked());
    EXPECT_FALSE(f->QueryHistoryLimitEdit->isEnabled());
    EXPECT_EQ(f->QueryHistoryLimitEdit->text(), QStringLiteral("255"));
    EXPECT_FALSE(f->cbAllowDups->isChecked());
    EXPECT_TRUE(f->AutoClearQueryHistory->isChecked());

    f->LimitQueryHistoryCheck->click();
    EXPECT_TRUE(f->QueryHistoryLimitEdit->isEnabled());
    f->QueryHistoryLimitEdit->setText(QStringLiteral("20"));
    f->QueryHistoryLimitEditExit();
    EXPECT_EQ(f->Options.FQueryHistoryLimit, 20);
    // Unticked: the number is disabled, the limit stays in force.
    f->LimitQueryHistoryCheck->click();
    EXPECT_FALSE(f->QueryHistoryLimitEdit->isEnabled());
    EXPECT_EQ(f->Options.FQueryHistoryLimit, 20);
    // Text that is no number keeps the limit.
    f->QueryHistoryLimitEdit->setText(QStringLiteral("lots"));
    f->QueryHistoryLimitEditExit();
    EXPECT_EQ(f->Options.FQueryHistoryLimit, 20);

    f->KeepQueryHistoryCheck->click();
    EXPECT_FALSE(f->Options.KeepQueryHistory);
    f->cbAllowDups->click();
    EXPECT_TRUE(f->Options.AllowHistoryDuplicates);
    f->AutoClearQueryHistory->click();
    EXPECT_FALSE(f->Options.FClearHistoryOnClose);
}

} // namespace
