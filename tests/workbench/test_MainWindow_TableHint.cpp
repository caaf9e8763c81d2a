// The quick view of the main window on a SQLite database: the boxes of the settings page that
// govern it, placement by the mouse, the user's own place, hiding when the mouse leaves the
// picked table, disconnecting; and the object browser's keyboard picks and Ctrl+Tab.
#include "core/catalog/CatalogLists.h"
#include "core/search/FindObjectDialog.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/SyntaxMemo.h"
#include "platform/ui/UiScale.h"
#include "tests/support/ListClicks.h"
#include "tests/workbench/WorkbenchTestSupport.h"
#include "workbench/HintForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

class TableHint : public WorkbenchWindowTest {
protected:
    void SetUp() override
    {
        WorkbenchWindowTest::SetUp();
        const QString db = FDataDir.path() + S("/hint.db");
        UseSQLiteFile(FForm, db);
        OveltDM1->MainADOConnection->Execute(S("create table alpha (id integer primary key, name varchar(20))"));
        OveltDM1->MainADOConnection->Execute(S("insert into alpha values (1, 'a'), (2, 'b'), (3, 'c')"));
        OveltDM1->MainADOConnection->Execute(S("create table beta (note text)"));
        LoadADOTables(FForm->TablesListBox);
        ASSERT_EQ(FForm->TablesListBox->count(), 2);
        // As the user sets it up on the settings page.
        FForm->cbxShowTableHints->click();
        FForm->cbxShowTableHintCount->click();
    }

    void Pick(int row)
    {
        FForm->TablesListBox->setCurrentRow(row);
        FForm->TablesListBoxClick();
    }
    // A mouse move over the tables list, as the window system sends it, at the middle of a row.
    void MoveOverRow(int row, int x = 10)
    {
        const QRect rect = FForm->TablesListBox->visualItemRect(FForm->TablesListBox->item(row));
        const QPoint at(x, rect.center().y());
        QMouseEvent move(QEvent::MouseMove, at, FForm->TablesListBox->viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(FForm->TablesListBox->viewport(), &move);
    }
};

TEST_F(TableHint, APickShowsTheQuickViewByTheMouse)
{
    EXPECT_TRUE(FForm->TableHintOptionsGroup->isEnabled());
    Pick(0);
    THintForm* hint = FForm->HintForm();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->Title(), S("alpha"));
    EXPECT_FALSE(hint->Grid->isHidden());
    EXPECT_EQ(hint->Grid->Cells(0, 0), S("Rows"));
    EXPECT_EQ(hint->Grid->Cells(1, 0), S("3"));
    EXPECT_EQ(hint->Grid2->Cells(1, 2), FForm->StringGrid1->Cells(1, 2));
    EXPECT_EQ(hint->width(), hint->NeededWidth());

    // The boxes of the settings page shape the next pick.
    FForm->cbxShowTableHintName->click();
    FForm->cbxShowTableHintStructure->click();
    Pick(1);
    EXPECT_TRUE(hint->TitlePanel->isHidden());
    EXPECT_TRUE(hint->Grid2->isHidden());
    // "Show Table Hints" off hides it and the options with it.
    FForm->cbxShowTableHints->click();
    EXPECT_FALSE(hint->isVisible());
    EXPECT_FALSE(FForm->TableHintOptionsGroup->isEnabled());
    Pick(0);
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(TableHint, WithNoTablePickedTheHintNamesNone)
{
    Pick(0);
    THintForm* hint = FForm->HintForm();
    ASSERT_NE(hint, nullptr);
    ASSERT_EQ(hint->Title(), S("alpha"));
    FForm->TablesListBox->setCurrentRow(-1);
    FForm->TablesListBoxClick();
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->Title(), QString());
    EXPECT_EQ(hint->Grid->Cells(0, 0), QString());
}

TEST_F(TableHint, TheUsersPlaceIsKeptUntilAutoPositionIsSwitchedOff)
{
    Pick(0);
    THintForm* hint = FForm->HintForm();
    ASSERT_NE(hint, nullptr);
    const QPoint dragged = hint->pos() + QPoint(37, 23);
    hint->move(dragged);
    QApplication::processEvents();
    ASSERT_TRUE(hint->UserMoved);
    Pick(1);
    EXPECT_EQ(hint->pos(), dragged);

    // The two placement boxes exclude each other.
    FForm->cbxAutoPositionHint->click();
    EXPECT_FALSE(FForm->cbxLeaveHintFocus->isChecked());
    FForm->cbxLeaveHintFocus->click();
    EXPECT_FALSE(FForm->cbxAutoPositionHint->isChecked());
    // Auto-position switched off forgets the user's place.
    EXPECT_FALSE(hint->UserMoved);
    FForm->ShowTableHint(QPoint(200, 150));
    EXPECT_EQ(hint->pos(), QPoint(200, 150));
}

TEST_F(TableHint, AutoHideFollowsTheMouseOverThePickedTable)
{
    FForm->cbxAutoHideTableHint->click();
    Pick(0);
    THintForm* hint = FForm->HintForm();
    ASSERT_TRUE(hint && hint->isVisible());
    MoveOverRow(1);
    EXPECT_FALSE(hint->isVisible());
    FForm->CursorPosTimerTimer();
    MoveOverRow(0);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->pos(), FForm->LastCursorPos() + QPoint(Scaled(25), Scaled(25)));
    // The strip of the scroll bar counts as leaving the table.
    MoveOverRow(0, FForm->TablesListBox->width() - Scaled(5));
    EXPECT_FALSE(hint->isVisible());

    // Disconnecting hides and empties it.
    MoveOverRow(0);
    ASSERT_TRUE(hint->isVisible());
    FForm->DisconnectFromDatabase();
    EXPECT_FALSE(hint->isVisible());
    EXPECT_TRUE(hint->Title().isEmpty());
    EXPECT_EQ(hint->Grid->RowCount(), 1);
}

TEST_F(TableHint, KeyboardPicksLoadLikeAClickAndCtrlTabSkipsHiddenPages)
{
    FForm->TablesListBox->setFocus();
    FForm->TablesListBox->setCurrentRow(0);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(FForm->TablesListBox, &down);
    ASSERT_EQ(FForm->TablesListBox->currentRow(), 1);
    ASSERT_EQ(FForm->FieldsListBox->count(), 1);
    EXPECT_EQ(FForm->FieldsListBox->item(0)->text(), S("note"));

    // The fields list too: a column picked with the keys shows its type as a click does.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(FForm->TablesListBox, &up);
    ASSERT_EQ(FForm->FieldsListBox->count(), 2);
    FForm->FieldsListBox->setFocus();
    FForm->FieldsListBox->setCurrentRow(0);
    FForm->FieldsListBox->setToolTip(QString());
    QApplication::sendEvent(FForm->FieldsListBox, &down);
    ASSERT_EQ(FForm->FieldsListBox->currentRow(), 1);
    const QString picked = FForm->FieldsListBox->toolTip();
    EXPECT_TRUE(picked.endsWith(S(" 20"))) << picked.toStdString() << ": the varchar(20) column's type and size";
    FForm->FieldsListBox->setToolTip(QString());
    FForm->FieldsListBoxClick();
    EXPECT_EQ(FForm->FieldsListBox->toolTip(), picked) << "as a click shows it";

    // Only the tables page is shown on this connection: Ctrl+Tab stays there.
    ASSERT_FALSE(FForm->PageControl2->isTabVisible(FForm->PageControl2->indexOf(FForm->ProcsTab)));
    for (Qt::KeyboardModifiers mods :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, mods);
        QApplication::sendEvent(FForm->TablesListBox, &tab);
        EXPECT_EQ(FForm->PageControl2->currentWidget(), FForm->TablesTab);
    }
    // With the procedures page shown it steps there and back.
    FForm->PageControl2->setTabVisible(FForm->PageControl2->indexOf(FForm->ProcsTab), true);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
    QApplication::sendEvent(FForm->TablesListBox, &tab);
    EXPECT_EQ(FForm->PageControl2->currentWidget(), FForm->ProcsTab);
    QApplication::sendEvent(FForm->StoredProcsListBox, &tab);
    EXPECT_EQ(FForm->PageControl2->currentWidget(), FForm->TablesTab);
}

// A right-click picks the table under the mouse as a left click does: the columns list, the
// templates of the pop-up menu and the hint all follow it, not the table picked before.
TEST_F(TableHint, RightClickPicksTheTableTheMenuActsOn)
{
    ClickListItem(FForm->TablesListBox, FForm->TablesListBox->item(0));
    ASSERT_EQ(FForm->FieldsListBox->count(), 2);
    RightClickListItem(FForm->TablesListBox, FForm->TablesListBox->item(1));
    ASSERT_TRUE(WaitFor([&] { return FForm->TablesPopUp->isVisible(); }, 5000));
    FForm->TablesPopUp->hide();
    EXPECT_EQ(FForm->TablesListBox->currentRow(), 1);
    ASSERT_EQ(FForm->FieldsListBox->count(), 1);
    EXPECT_EQ(FForm->FieldsListBox->item(0)->text(), S("note"));
    EXPECT_EQ(FForm->HintForm()->Grid->Cells(1, 0), S("0"));
    FForm->InsertInto1->trigger();
    const QString text = FForm->ActiveMemo()->Text();
    EXPECT_TRUE(text.startsWith(S("insert into \"beta\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("/* note */"))) << text.toStdString();
    EXPECT_FALSE(text.contains(S("/* name */"))) << text.toStdString();

    // In the columns list a right-click inside a selection keeps it, outside it picks the column.
    ClickListItem(FForm->TablesListBox, FForm->TablesListBox->item(0));
    QListWidget* fields = FForm->FieldsListBox;
    fields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fields->item(0)->setSelected(true);
    fields->item(1)->setSelected(true);
    RightClickListItem(fields, fields->item(1));
    ASSERT_TRUE(WaitFor([&] { return FForm->FieldsPopUp->isVisible(); }, 5000));
    FForm->FieldsPopUp->hide();
    EXPECT_EQ(fields->selectedItems().size(), 2);
}

// The hint floats above the main window but never over a modal dialog: it goes when one opens and
// does not come back while one is open.
TEST_F(TableHint, AModalDialogHidesTheHint)
{
    Pick(0);
    THintForm* hint = FForm->HintForm();
    ASSERT_TRUE(hint && hint->isVisible());
    FindObjectForm = new TFindObjectForm;
    bool asked = false;
    WhenModal([&](QWidget* w) {
        asked = true;
        EXPECT_EQ(w, FindObjectForm);
        EXPECT_FALSE(hint->isVisible());
        FForm->ShowTableHint(QPoint(100, 100));
        EXPECT_FALSE(hint->isVisible());
        FindObjectForm->reject();
    });
    FForm->FindColumn1->trigger();
    EXPECT_TRUE(asked);
    delete FindObjectForm;
    FindObjectForm = nullptr;
}

} // namespace
