// The main window's Search menu on a real window: which pages enable it, what Find and Replace
// hand their dialogs, F3 on the pages that have it, and the history file in the data folder.
#include "workbench/MainWindow.h"

#include "core/session/SessionState.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/workbench/WorkbenchTestSupport.h"
#include "workbench/SearchDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

class MainWindowSearch : public WorkbenchWindowTest {
protected:
    void SetUp() override
    {
        WorkbenchWindowTest::SetUp();
        EdFindDlg = new TEdFindDlg;
        EdReplDlg = new TEdReplDlg;
        FForm->SyntaxMemo1->SetText(QStringLiteral("select a from t;\nselect b from t;"));
    }
    void TearDown() override
    {
        delete EdFindDlg;
        delete EdReplDlg;
        EdFindDlg = nullptr;
        EdReplDlg = nullptr;
        WorkbenchWindowTest::TearDown();
    }
    void F3()
    {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
        FForm->FormKeyDown(e);
    }
    QString HistoryFile() const { return QDir(InstallDir).filePath(QStringLiteral("EdData.dat")); }
};

TEST_F(MainWindowSearch, TheMenuServesThePagesWithAnEditor)
{
    struct {
        QWidget* Page;
        bool Enabled;
    } const cases[] = {{FForm->QueryTab, true},      {FForm->ResultsTab, false}, {FForm->HistoryTab, true},
                       {FForm->StructureTab, false}, {FForm->HelpTab, false},    {FForm->QueryTab, true}};
    for (const auto& c : cases) {
        FForm->PageControl1->setCurrentWidget(c.Page);
        emit FForm->Search1->aboutToShow();
        EXPECT_EQ(FForm->Find1->isEnabled(), c.Enabled) << c.Page->objectName().toStdString();
        EXPECT_EQ(FForm->FindAgain1->isEnabled(), c.Enabled);
        EXPECT_EQ(FForm->Replace1->isEnabled(), c.Enabled);
    }
    EXPECT_EQ(FForm->Find1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(FForm->Replace1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
}

TEST_F(MainWindowSearch, FindTakesTheSelectionOrTheLastSearchAndF3FindsAgain)
{
    TSyntaxMemo* memo = FForm->SyntaxMemo1;
    memo->Select(7, 1); // "a"
    FForm->Find1->trigger();
    ASSERT_TRUE(EdFindDlg->isVisible());
    EXPECT_EQ(EdFindDlg->Editor(), memo);
    EXPECT_EQ(EdFindDlg->FindHistoryBox->currentText(), QStringLiteral("a"));
    EdFindDlg->FindHistoryBox->setEditText(QStringLiteral("select"));
    EdFindDlg->UseCaseBox->setChecked(true);
    memo->SetSelStart(0);
    EdFindDlg->OKButton->click();
    EXPECT_EQ(memo->SelStart(), 0);
    EdFindDlg->close();

    // F3 goes on with the dialog's text on the query page and does nothing on the Results page.
    F3();
    EXPECT_EQ(memo->SelStart(), 17);
    FForm->PageControl1->setCurrentWidget(FForm->ResultsTab);
    memo->SetSelStart(0);
    F3();
    EXPECT_EQ(memo->SelLength(), 0);

    // Nothing selected: the last search and its options start the dialog.
    FForm->PageControl1->setCurrentWidget(FForm->QueryTab);
    FForm->Find1->trigger();
    EXPECT_EQ(EdFindDlg->FindHistoryBox->currentText(), QStringLiteral("select"));
    EXPECT_TRUE(EdFindDlg->UseCaseBox->isChecked());
    EdFindDlg->close();

    // Both dialogs write the history file in the data folder.
    FForm->Replace1->trigger();
    ASSERT_TRUE(EdReplDlg->isVisible());
    EdReplDlg->ReplHistoryBox->setEditText(QStringLiteral("SELECT"));
    EdReplDlg->ReplaceAllButton->click();
    EXPECT_EQ(memo->Text(), QStringLiteral("SELECT a from t;\nSELECT b from t;"));
    EdReplDlg->close();
    EXPECT_EQ(ReadFileBytes(HistoryFile()),
              QByteArray("[FindHistory]\r\nselect\r\na\r\n\r\n[ReplaceHistory]\r\nSELECT\r\n\r\n"));
}

TEST_F(MainWindowSearch, FindAgainWithoutAnEarlierSearchDoesNothing)
{
    FForm->SyntaxMemo1->SetSelStart(3);
    F3();
    FForm->FindAgain1->trigger();
    EXPECT_EQ(FForm->SyntaxMemo1->SelStart(), 3);
    EXPECT_TRUE(FDialogs->Messages.empty());
}

// Closing the window closes the dialogs it opened, so nothing keeps the program running, and
// their texts reach the history file.
TEST_F(MainWindowSearch, ClosingTheWindowClosesTheDialogsAndStoresTheirTexts)
{
    FForm->Find1->trigger();
    EdFindDlg->FindHistoryBox->setEditText(QStringLiteral("from"));
    EdFindDlg->OKButton->click();
    FForm->Replace1->trigger();
    EdReplDlg->FindHistoryBox->setEditText(QStringLiteral("select"));
    EdReplDlg->ReplHistoryBox->setEditText(QStringLiteral("SELECT"));
    EdReplDlg->OKButton->click();
    ASSERT_TRUE(EdFindDlg->isVisible() && EdReplDlg->isVisible());
    FForm->SyntaxMemo1->SetModified(false);
    ASSERT_TRUE(FForm->close());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString() << " stays open";
    const QByteArray file = ReadFileBytes(HistoryFile());
    EXPECT_TRUE(file.contains("[FindHistory]\r\nselect\r\nfrom\r\n")) << file.constData();
    EXPECT_TRUE(file.contains("[ReplaceHistory]\r\nSELECT\r\n")) << file.constData();
}

// Find or Replace again while the dialog is open keeps what was searched since it opened; the
// next close stores it.
TEST_F(MainWindowSearch, ShowingAnOpenDialogAgainKeepsTheTextsSearchedSinceItOpened)
{
    const struct {
        TEdSearchDialog* Dialog;
        QAction* Command;
        const char* First;
        const char* Second;
        QByteArray Stored;
    } cases[] = {{EdFindDlg, FForm->Find1, "a from", "b from", "[FindHistory]\r\nb from\r\na from\r\n"},
                 {EdReplDlg, FForm->Replace1, "t;", "from t", "[FindHistory]\r\nfrom t\r\nt;\r\nb from\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Dialog->objectName().toStdString());
        c.Command->trigger();
        for (const char* text : {c.First, c.Second}) {
            c.Dialog->FindHistoryBox->setEditText(QString::fromLatin1(text));
            c.Dialog->OKButton->click();
        }
        FForm->SyntaxMemo1->Select(0, 6); // "select"
        c.Command->trigger();
        EXPECT_EQ(c.Dialog->FindHistoryBox->currentText(), QStringLiteral("select"));
        EXPECT_GE(c.Dialog->FindHistoryBox->findText(QString::fromLatin1(c.First)), 0);
        EXPECT_GE(c.Dialog->FindHistoryBox->findText(QString::fromLatin1(c.Second)), 0);
        c.Dialog->close();
        const QByteArray file = ReadFileBytes(HistoryFile());
        EXPECT_TRUE(file.contains(c.Stored)) << file.constData();
    }
}

// Tab goes from the find text to the replacement, then the options and the buttons: what is
// typed after one Tab is what Replace All puts in.
TEST_F(MainWindowSearch, TabInTheReplaceDialogGoesOnToTheReplacement)
{
    FForm->Replace1->trigger();
    ASSERT_TRUE(WaitFor([] { return QApplication::activeWindow() == EdReplDlg; }, 5000));
    // With a text to find, so the buttons it enables are in the chain.
    EdReplDlg->FindHistoryBox->setEditText(QStringLiteral("from"));
    EdReplDlg->FindHistoryBox->setFocus();
    const QWidget* expected[] = {EdReplDlg->ReplHistoryBox, EdReplDlg->UseCaseBox,       EdReplDlg->WholeWordBox,
                                 EdReplDlg->RegExBox,       EdReplDlg->PromptOnReplBox,  EdReplDlg->FwdDirection,
                                 EdReplDlg->OKButton,       EdReplDlg->ReplaceAllButton, EdReplDlg->CancelButton};
    auto focused = [] {
        QWidget* w = QApplication::focusWidget();
        // An editable combo's line edit has the focus for its combo.
        return w && qobject_cast<QComboBox*>(w->parentWidget()) ? w->parentWidget() : w;
    };
    ASSERT_EQ(focused(), EdReplDlg->FindHistoryBox);
    for (const QWidget* next : expected) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        EXPECT_EQ(focused(), next) << next->objectName().toStdString();
    }
    EdReplDlg->FindHistoryBox->setEditText(QStringLiteral("from"));
    EdReplDlg->FindHistoryBox->setFocus();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &tab);
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_I, Qt::NoModifier, QStringLiteral("in"));
    QApplication::sendEvent(QApplication::focusWidget(), &typed);
    EdReplDlg->ReplaceAllButton->click();
    EXPECT_EQ(FForm->SyntaxMemo1->Text(), QStringLiteral("select a in t;\nselect b in t;"));
    EdReplDlg->close();
}

// A data folder where the history cannot be written: the window starts all the same and says so.
TEST(MainWindowSearchStart, AHistoryThatCannotBeWrittenIsReportedAndStartUpGoesOn)
{
    TempEnvironment env;
    SpoiledFolder folder(SpoiledFolder::ReadOnly);
    if (!folder.Spoil())
        GTEST_SKIP() << folder.Problem().toStdString();
    auto scripted = std::make_unique<TScriptedDialogs>();
    TScriptedDialogs* dialogs = scripted.get();
    auto old = SetDialogService(std::move(scripted));
    const QString oldDir = InstallDir;
    InstallDir = folder.Path();
    OveltDM1 = new TOveltDM1();
    auto* form = new TOveltForm({QStringLiteral("tavlo")});
    ASSERT_EQ(dialogs->Texts().size(), 1);
    EXPECT_TRUE(dialogs->Texts().first().startsWith(QStringLiteral("Cannot write file")))
        << dialogs->Texts().first().toStdString();
    // Find, Find Again and the session's history work in memory.
    ASSERT_NE(form->EdPersistent(), nullptr);
    EdFindDlg = new TEdFindDlg;
    form->SyntaxMemo1->SetText(QStringLiteral("abc abc abc"));
    form->Find1Click();
    EdFindDlg->FindHistoryBox->setEditText(QStringLiteral("abc"));
    EdFindDlg->OKButton->click();
    EXPECT_EQ(form->SyntaxMemo1->SelLength(), 3);
    dialogs->Messages.clear();
    EdFindDlg->close();
    EXPECT_EQ(dialogs->Texts().size(), 1) << "the failed write is reported";
    form->FindAgain1Click();
    EXPECT_EQ(form->SyntaxMemo1->SelStart(), 4);
    form->SyntaxMemo1->SetSelStart(0);
    form->Find1Click();
    EXPECT_EQ(EdFindDlg->FindHistoryBox->findText(QStringLiteral("abc")), 0) << "the session's texts are kept";
    EdFindDlg->close();
    delete EdFindDlg;
    EdFindDlg = nullptr;
    delete form;
    delete OveltDM1;
    OveltDM1 = nullptr;
    InstallDir = oldDir;
    SetDialogService(std::move(old));
}

} // namespace
