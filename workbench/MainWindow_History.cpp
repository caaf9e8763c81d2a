// The main window's History page: the list of stored statements with its pop-up menu (delete,
// locate, clear all), the editor that runs one again, and the history options of the settings page.
#include "core/session/QueryHistory.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"
#include "platform/ui/UiScale.h"
#include "workbench/MainWindow.h"
#include "workbench/NumberEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The whole statement of a line, which shows only the start of a long one.
QString LineStatement(const QListWidgetItem* item)
{
    // A line stored without a statement role is loaded and searched by the text it shows.
    const QVariant statement = item->data(HistoryStatementRole);
    return statement.isValid() ? statement.toString() : item->text();
}

// The list's key-down handler sees every key pressed in it.
class THistoryListKeys : public QObject {
public:
    // keyDown answers true when it has handled the key.
    THistoryListKeys(QObject* parent, std::function<bool(const QKeyEvent*)> keyDown)
        : QObject(parent), FKeyDown(std::move(keyDown))
    {
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Only key presses reach the handler, and a true answer swallows the press so the list
        // does not also act on it; every other event goes on to the list unchanged.
        if (e->type() == QEvent::KeyPress && FKeyDown(static_cast<QKeyEvent*>(e)))
            return true;
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<bool(const QKeyEvent*)> FKeyDown;
};

} // namespace

// Builds the list's pop-up menu and links the list, its keys and the history editor to their
// handlers; the menu actions and the F3 search run inside Guarded, while the selection and editor
// handlers are called directly.
void TOveltForm::WireHistoryControls()
{
    // Every row has one height, so the list need not measure each line of a long history.
    HistoryListBox->setUniformItemSizes(true);
    HistoryListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    HistoryListPopup = new QMenu(HistoryListBox);
    HistoryListPopup->setObjectName(QStringLiteral("HistoryListPopup"));
    HistoryDelete1 = HistoryListPopup->addAction(QStringLiteral("&Delete"));
    HistoryDelete1->setObjectName(QStringLiteral("HistoryDelete1"));
    Locate1 = HistoryListPopup->addAction(QStringLiteral("Locate"));
    Locate1->setObjectName(QStringLiteral("Locate1"));
    HistoryListPopup->addSeparator();
    Clear1 = HistoryListPopup->addAction(QStringLiteral("&Clear All"));
    Clear1->setObjectName(QStringLiteral("Clear1"));
    // Delete's state is worked out afresh each time the menu opens, from the line selected at that
    // moment.
    connect(HistoryListPopup, &QMenu::aboutToShow, this, [this] { HistoryListPopupPopup(); });
    connect(HistoryDelete1, &QAction::triggered, this, [this] { Guarded([this] { HistoryDelete1Click(); }); });
    connect(Locate1, &QAction::triggered, this, [this] { Guarded([this] { Locate1Click(); }); });
    connect(Clear1, &QAction::triggered, this, [this] { Guarded([this] { Clear1Click(); }); });
    // The request gives its point in the viewport's coordinates, so the viewport maps it to the
    // screen.
    connect(HistoryListBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { HistoryListPopup->popup(HistoryListBox->viewport()->mapToGlobal(at)); });
    // A mouse click makes the row current before it selects it: only the selection's change sees
    // the line picked, by the mouse, the keys or Locate alike.
    connect(HistoryListBox, &QListWidget::itemSelectionChanged, this, [this] { HistoryListBoxClick(); });
    // The filter is a child of the list and goes away with it.
    HistoryListBox->installEventFilter(
        new THistoryListKeys(HistoryListBox, [this](const QKeyEvent* key) { return HistoryListBoxKeyDown(key); }));
    HistoryMemo->OnChange = [this] { HistoryMemoChange(); };
}

QGroupBox* TOveltForm::CreateHistoryOptionControls(QWidget* parent)
{
    auto* group = new QGroupBox(QStringLiteral(" Query History "), parent);
    group->setObjectName(QStringLiteral("HistoryOptionsGroup"));
    auto* grid = new QGridLayout(group);
    KeepQueryHistoryCheck = new QCheckBox(QStringLiteral("Keep Session Query History"), group);
    KeepQueryHistoryCheck->setObjectName(QStringLiteral("KeepQueryHistoryCheck"));
    LimitQueryHistoryCheck = new QCheckBox(QStringLiteral("Limit Query History to             Queries"), group);
    LimitQueryHistoryCheck->setObjectName(QStringLiteral("LimitQueryHistoryCheck"));
    QueryHistoryLimitEdit = new TNumberEdit(group);
    QueryHistoryLimitEdit->setObjectName(QStringLiteral("QueryHistoryLimitEdit"));
    QueryHistoryLimitEdit->setMaximumWidth(Scaled(50));
    cbAllowDups = new QCheckBox(QStringLiteral("Allow Duplicates in History"), group);
    cbAllowDups->setObjectName(QStringLiteral("cbAllowDups"));
    AutoClearQueryHistory = new QCheckBox(QStringLiteral("Clear Query History on Exit"), group);
    AutoClearQueryHistory->setObjectName(QStringLiteral("AutoClearQueryHistory"));
    btnClearHistory = new QPushButton(QStringLiteral("Clear History"), group);
    btnClearHistory->setObjectName(QStringLiteral("btnClearHistory"));
    grid->addWidget(KeepQueryHistoryCheck, 0, 0, 1, 2);
    grid->addWidget(LimitQueryHistoryCheck, 1, 0);
    grid->addWidget(QueryHistoryLimitEdit, 1, 1);
    grid->addWidget(cbAllowDups, 2, 0, 1, 2);
    grid->addWidget(AutoClearQueryHistory, 3, 0, 1, 2);
    grid->addWidget(btnClearHistory, 4, 0, Qt::AlignLeft);
    // The number stands right after the box's caption, not at the group's far edge.
    grid->setColumnStretch(2, 1);

    // The controls take their state from Options before any signal is connected, so setting them
    // here writes nothing back.
    KeepQueryHistoryCheck->setChecked(Options.KeepQueryHistory);
    LimitQueryHistoryCheck->setChecked(Options.LimitQueryHistory);
    QueryHistoryLimitEdit->SetValue(Options.FQueryHistoryLimit);
    // The number can be edited only while the limit is on.
    QueryHistoryLimitEdit->setEnabled(Options.LimitQueryHistory);
    cbAllowDups->setChecked(Options.AllowHistoryDuplicates);
    AutoClearQueryHistory->setChecked(Options.FClearHistoryOnClose);
    connect(KeepQueryHistoryCheck, &QCheckBox::toggled, this, [this] { KeepQueryHistoryCheckClick(); });
    connect(LimitQueryHistoryCheck, &QCheckBox::toggled, this, [this] { LimitQueryHistoryCheckClick(); });
    // The limit is stored only when the edit is left or Return is pressed, not on each keystroke.
    connect(QueryHistoryLimitEdit, &QLineEdit::editingFinished, this, [this] { QueryHistoryLimitEditExit(); });
    connect(cbAllowDups, &QCheckBox::toggled, this, [this] { cbAllowDupsClick(); });
    connect(AutoClearQueryHistory, &QCheckBox::toggled, this, [this] { AutoClearQueryHistoryClick(); });
    connect(btnClearHistory, &QPushButton::clicked, this, [this] { Guarded([this] { btnClearHistoryClick(); }); });
    return group;
}

// ---------------------------------------------------------------------------------------------
// Options

void TOveltForm::KeepQueryHistoryCheckClick()
{
    Options.KeepQueryHistory = KeepQueryHistoryCheck->isChecked();
}

void TOveltForm::LimitQueryHistoryCheckClick()
{
    // The limit in force stays what the edit held when it was last left.
    Options.LimitQueryHistory = LimitQueryHistoryCheck->isChecked();
    QueryHistoryLimitEdit->setEnabled(Options.LimitQueryHistory);
    // Focus moves to the number only while the window is shown.
    if (Options.LimitQueryHistory && isVisible())
        QueryHistoryLimitEdit->setFocus();
}

void TOveltForm::QueryHistoryLimitEditExit()
{
    // Text that is no number keeps the last limit.
    Options.FQueryHistoryLimit = QueryHistoryLimitEdit->Value();
}

void TOveltForm::cbAllowDupsClick()
{
    Options.AllowHistoryDuplicates = cbAllowDups->isChecked();
}

void TOveltForm::AutoClearQueryHistoryClick()
{
    Options.FClearHistoryOnClose = AutoClearQueryHistory->isChecked();
}

void TOveltForm::btnClearHistoryClick()
{
    // Any answer but Yes leaves the stored history, the list and the editor as they were.
    if (Dialogs().MessageDlg(QStringLiteral("All items in query history will be lost.  Continue?"), mtConfirmation,
                             mbYes | mbNo) != mrYes)
        return;
    // The stored history goes first; then the list and the editor are emptied, so neither shows a
    // statement that no longer exists.
    ClearQueryHistory();
    HistoryListBox->clear();
    HistoryMemo->Clear();
}

// ---------------------------------------------------------------------------------------------
// The list and its editor

void TOveltForm::HistoryListBoxClick()
{
    const QListWidgetItem* item = HistoryListBox->currentItem();
    // This runs on every change of selection, including one that clears it; a current row that is
    // not selected loads nothing.
    if (!item || !item->isSelected())
        return;
    HistoryMemo->SetText(LineStatement(item));
    // While a query runs, the Run button is left as it is.
    if (!FQueryRunning)
        RunButton->setEnabled(!HistoryMemo->Text().isEmpty());
}

void TOveltForm::HistoryMemoChange()
{
    // Edits change the Run button only while the History page is in front and no query runs.
    if (PageControl1->currentWidget() == HistoryTab && !FQueryRunning)
        RunButton->setEnabled(!HistoryMemo->Text().isEmpty());
}

void TOveltForm::HistoryListPopupPopup()
{
    const QListWidgetItem* item = HistoryListBox->currentItem();
    // Delete needs a selected current line; Locate and Clear All are always enabled.
    HistoryDelete1->setEnabled(item && item->isSelected());
}

void TOveltForm::HistoryDelete1Click()
{
    QListWidgetItem* item = HistoryListBox->currentItem();
    if (!item || !item->isSelected())
        return;
    // The line knows the value it was made from: after deletes and once the ring has come round,
    // a line's position no longer names its slot.
    DeleteQueryHistoryValue({item->data(HistoryNameRole).toString(), item->data(HistoryValueRole).toString()});
    // Deleting the item also takes it out of the list; the stored value was removed just before.
    delete item;
}

void TOveltForm::Clear1Click()
{
    // Clear All asks the same question as the settings page's button.
    btnClearHistoryClick();
}

void TOveltForm::Locate1Click()
{
    // The dialog opens with the last search text; Cancel keeps that text and searches nothing.
    QString text = FLocateText;
    if (!Dialogs().InputQuery(QStringLiteral("Find"), QStringLiteral("Find Item"), text))
        return;
    FLocateText = text;
    LocateHistoryItem();
}

bool TOveltForm::HistoryListBoxKeyDown(const QKeyEvent* Key)
{
    // F3 repeats the last search without the dialog; every other key goes on to the list.
    if (Key->key() != Qt::Key_F3)
        return false;
    Guarded([this] { LocateHistoryItem(); });
    return true;
}

void TOveltForm::LocateHistoryItem()
{
    // The search text is kept lower-cased; text of blanks only searches nothing.
    FLocateText = FLocateText.toLower();
    if (FLocateText.trimmed().isEmpty())
        return;
    const int count = HistoryListBox->count();
    const QListWidgetItem* current = HistoryListBox->currentItem();
    // The search starts after the selected line and wraps round. With 5 lines and row 2 selected,
    // it tries rows 3 and 4, then 0, 1 and 2, so a line that is the only match is found again.
    // With row 4 selected, start becomes 5, which is past the end, so the search begins at row 0.
    int start = current && current->isSelected() ? HistoryListBox->currentRow() + 1 : 0;
    if (start >= count)
        start = 0;
    // The whole stored statement is searched, not only what its line shows.
    auto hit = [&](int row) {
        if (!LineStatement(HistoryListBox->item(row)).contains(FLocateText, Qt::CaseInsensitive))
            return false;
        // Making the row current also selects it, so the selection handler loads its statement
        // into the editor.
        HistoryListBox->setCurrentRow(row);
        return true;
    };
    for (int row = start; row < count; ++row)
        if (hit(row))
            return;
    for (int row = 0; row < start; ++row)
        if (hit(row))
            return;
    // The message shows the lower-cased form of the text that was searched for.
    Dialogs().MessageDlg(FLocateText + QStringLiteral(" not found."), mtInformation, mbOK);
}
