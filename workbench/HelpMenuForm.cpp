/*
 * Edits a working copy of HelpItems held in the list widget: each item's text is the caption and
 * its CommandRole data the command line. A program-made show reloads the list through FormShow;
 * selecting an item fills the edits through ListBox1Select; typing writes straight into the
 * selected item unless FLoading is set. Only "Done" copies the list back into HelpItems, so
 * closing the dialog any other way leaves HelpItems as it was. The help file field is never stored
 * in an entry; its one use is to fill an empty command.
 */
#include "workbench/HelpMenuForm.h"

#include "platform/ui/Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

THelpMenuForm* HelpMenuForm = nullptr;

const QString THelpMenuForm::FileFilter = QStringLiteral("Help Files|*.hlp|Executables|*.exe|All Files|*.*");

namespace {

// Each entry of the list carries its command line here; its text is the menu string.
constexpr int CommandRole = Qt::UserRole + 1;

// A picked path as a command line: quoted when it holds blanks, so that splitting the command
// line into program and arguments keeps it whole.
QString CommandOfPath(const QString& path)
{
    // "C:\My Help\a.hlp" becomes "\"C:\My Help\a.hlp\""; a path without blanks is returned
    // unchanged.
    for (const QChar c : path)
        if (c.isSpace())
            return QLatin1Char('"') + path + QLatin1Char('"');
    return path;
}

} // namespace

THelpMenuForm::THelpMenuForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpMenuForm"));
    setWindowTitle(QStringLiteral("Edit Help Menu"));

    auto named = [](QWidget* w, const char* name) { w->setObjectName(QLatin1String(name)); };
    auto label = [&](QLabel*& l, const char* name, const QString& text, QWidget* buddy) {
        l = new QLabel(text, this);
        named(l, name);
        l->setBuddy(buddy);
    };
    auto browse = [&](QToolButton*& b, const char* name) {
        b = new QToolButton(this);
        named(b, name);
        b->setText(QStringLiteral("..."));
    };
    // Disabling auto-default keeps these buttons from becoming the default button when they take
    // focus, so Enter in an edit does not press them.
    auto button = [&](QPushButton*& b, const char* name, const QString& text) {
        b = new QPushButton(text, this);
        named(b, name);
        b->setAutoDefault(false);
    };

    ListBox1 = new QListWidget(this);
    named(ListBox1, "ListBox1");
    label(Label1, "Label1", QStringLiteral("User Help Items:"), ListBox1);
    MenuStrEdit = new QLineEdit(this);
    named(MenuStrEdit, "MenuStrEdit");
    label(Label2, "Label2", QStringLiteral("Menu String:"), MenuStrEdit);
    CommandEdit = new QLineEdit(this);
    named(CommandEdit, "CommandEdit");
    label(Label3, "Label3", QStringLiteral("Command:"), CommandEdit);
    browse(sbCommand, "sbCommand");
    Edit2 = new QLineEdit(this);
    named(Edit2, "Edit2");
    label(Label4, "Label4", QStringLiteral("Help File:"), Edit2);
    browse(sbHelpFile, "sbHelpFile");
    button(AddHelpEntryBtn, "AddHelpEntryBtn", QStringLiteral("Add"));
    button(RemoveHelpEntryBtn, "RemoveHelpEntryBtn", QStringLiteral("Remove"));
    button(EditHelpEntryBtn, "EditHelpEntryBtn", QStringLiteral("Edit"));
    button(ExitHelpConfigBtn, "ExitHelpConfigBtn", QStringLiteral("Done"));

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(Label1);
    left->addWidget(ListBox1, 1);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    auto* fields = new QGridLayout;
    fields->addWidget(Label2, 0, 0, 1, 2);
    fields->addWidget(MenuStrEdit, 1, 0, 1, 2);
    fields->addWidget(Label3, 2, 0, 1, 2);
    fields->addWidget(CommandEdit, 3, 0);
    fields->addWidget(sbCommand, 3, 1);
    fields->addWidget(Label4, 4, 0, 1, 2);
    fields->addWidget(Edit2, 5, 0);
    fields->addWidget(sbHelpFile, 5, 1);
    right->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {AddHelpEntryBtn, RemoveHelpEntryBtn, EditHelpEntryBtn})
        buttons->addWidget(b);
    right->addLayout(buttons);
    right->addStretch(1);
    right->addWidget(ExitHelpConfigBtn, 0, Qt::AlignRight);
    layout->addLayout(right, 2);

    // The help file is only ever filled by its browse button.
    Edit2->setEnabled(false);
    // The editors stay disabled until an entry is selected.
    SetEditorsEnabled(false);

    // With single selection, SelectedEntry's first selected item is the only one.
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &THelpMenuForm::ListBox1Select);
    connect(MenuStrEdit, &QLineEdit::textChanged, this, &THelpMenuForm::MenuStrEditChange);
    connect(CommandEdit, &QLineEdit::textChanged, this, &THelpMenuForm::CommandEditChange);
    connect(sbCommand, &QToolButton::clicked, this, &THelpMenuForm::sbCommandClick);
    connect(sbHelpFile, &QToolButton::clicked, this, &THelpMenuForm::sbHelpFileClick);
    connect(AddHelpEntryBtn, &QPushButton::clicked, this, &THelpMenuForm::AddHelpEntryBtnClick);
    connect(RemoveHelpEntryBtn, &QPushButton::clicked, this, &THelpMenuForm::RemoveHelpEntryBtnClick);
    connect(EditHelpEntryBtn, &QPushButton::clicked, this, &THelpMenuForm::EditHelpEntryBtnClick);
    connect(ExitHelpConfigBtn, &QPushButton::clicked, this, &THelpMenuForm::ExitHelpConfigBtnClick);
}

void THelpMenuForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, such as a restore; only a show made by the
    // program reloads, so a restore keeps the list's unsaved edits.
    if (!e->spontaneous())
        FormShow();
}

QListWidgetItem* THelpMenuForm::SelectedEntry() const
{
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void THelpMenuForm::FormShow()
{
    // FLoading stays set for the whole reload, so selection changes caused by clearing and
    // refilling cannot write into items.
    const QScopedValueRollback loading(FLoading, true);
    ListBox1->clear();
    for (const THelpCommand& entry : HelpItems) {
        auto* item = new QListWidgetItem(entry.MenuString, ListBox1);
        item->setData(CommandRole, entry.Command);
    }
    // With nothing selected the edits are disabled, so the first caption is only shown, and
    // FLoading keeps it from being written anywhere.
    MenuStrEdit->setText(HelpItems.isEmpty() ? QString() : HelpItems.first().MenuString);
    CommandEdit->clear();
    Edit2->clear();
    SetEditorsEnabled(false);
}

void THelpMenuForm::SetEditorsEnabled(bool enabled)
{
    for (QWidget* w : {static_cast<QWidget*>(MenuStrEdit), static_cast<QWidget*>(CommandEdit),
                       static_cast<QWidget*>(sbCommand), static_cast<QWidget*>(sbHelpFile)})
        w->setEnabled(enabled);
}

void THelpMenuForm::ListBox1Select()
{
    QListWidgetItem* item = SelectedEntry();
    {
        // The rollback ends before the editors are enabled; Edit2 is cleared because the help file
        // is not part of an entry.
        const QScopedValueRollback loading(FLoading, true);
        MenuStrEdit->setText(item ? item->text() : QString());
        CommandEdit->setText(item ? item->data(CommandRole).toString() : QString());
        Edit2->clear();
    }
    SetEditorsEnabled(item != nullptr);
}

void THelpMenuForm::MenuStrEditChange(const QString& text)
{
    // Edits apply immediately to the selected item; there is no separate confirm step.
    if (QListWidgetItem* item = SelectedEntry(); item && !FLoading)
        item->setText(text);
}

void THelpMenuForm::CommandEditChange(const QString& text)
{
    if (QListWidgetItem* item = SelectedEntry(); item && !FLoading)
        item->setData(CommandRole, text);
}

void THelpMenuForm::AddHelpEntryBtnClick()
{
    QString caption;
    // False means the query was cancelled.
    if (!Dialogs().InputQuery(QStringLiteral("Enter"), QStringLiteral("Menu Item"), caption))
        return;
    // A menu item without a caption could not be told apart from the others.
    if (caption.trimmed().isEmpty())
        return;
    // Appended at the end; a caption equal to an existing one is accepted.
    auto* item = new QListWidgetItem(caption, ListBox1);
    item->setData(CommandRole, QString());
    // The new entry's command is what is entered next.
    ListBox1->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
}

void THelpMenuForm::RemoveHelpEntryBtnClick()
{
    QListWidgetItem* item = SelectedEntry();
    if (!item)
        return;
    // Whatever the list selects after the deletion, or nothing, ListBox1Select below refills the
    // edits from it.
    delete item;
    // The edits must not go on showing the entry that is gone.
    ListBox1Select();
}

void THelpMenuForm::EditHelpEntryBtnClick()
{
    // Only moves focus to the caption, since the edits already write into the selected entry as
    // they change.
    if (!SelectedEntry())
        return;
    MenuStrEdit->setFocus();
    MenuStrEdit->selectAll();
}

void THelpMenuForm::ExitHelpConfigBtnClick()
{
    // HelpItems is rebuilt in list order from the items as edited, so removed entries drop out and
    // added ones appear.
    HelpItems.clear();
    for (int i = 0; i < ListBox1->count(); ++i) {
        const QListWidgetItem* item = ListBox1->item(i);
        HelpItems.append({item->text(), item->data(CommandRole).toString()});
    }
    accept();
}

QString THelpMenuForm::PickFile()
{
    TFileDialogOptions options;
    options.Filter = FileFilter;
    // Callers treat an empty result as no file picked.
    return Dialogs().OpenFileDialog(options);
}

void THelpMenuForm::sbCommandClick()
{
    // Without a selected entry the command edit is disabled and would write nowhere.
    if (!SelectedEntry())
        return;
    const QString path = PickFile();
    if (!path.isEmpty())
        CommandEdit->setText(CommandOfPath(path));
}

void THelpMenuForm::sbHelpFileClick()
{
    if (!SelectedEntry())
        return;
    const QString path = PickFile();
    if (path.isEmpty())
        return;
    // The help file only becomes the command when the command is still empty, e.g. picking "a.hlp"
    // on a new entry makes its command "a.hlp".
    Edit2->setText(path);
    if (CommandEdit->text().isEmpty())
        CommandEdit->setText(CommandOfPath(path));
}
