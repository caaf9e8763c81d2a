/*
 * Edits one section of the saved-connections file. Choosing a saved name loads its lines: conn-str
 * goes to the edit, driver to the type combo, everything else to grid rows. Choosing a type
 * renames the grid rows to that type's property names, and Save writes the name, driver,
 * connection string and rows back. While masking is on, a password row keeps its real text in
 * FHolders, keyed by row, and the cell shows one "#" per character; the delegate routes edits of
 * such cells through MaskedText and SetMaskedText. Signals are blocked around every change the
 * code itself makes, so the handlers run only for choices the user makes.
 */
#include "core/connect/SavedConnectionEditor.h"

#include "core/catalog/GridRoutines.h"
#include "core/connect/ConnectionStringDialog.h"
#include "core/connect/SavedConnectionCombo.h"
#include "core/connect/SavedConnections.h"
#include "platform/IniFile.h"
#include "platform/data/ADODB.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/UiScale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

TNewConnectionForm* NewConnectionForm = nullptr;

// Added last by LoadConnectionTypes, so ConnectionTypeComboChange recognises it by its index,
// count() - 1.
const QString TNewConnectionForm::ClearTypeItem = QStringLiteral("None/ADO (Clear)");

namespace {

// Masked cells show one "#" per character of the real text.
QString MaskOf(const QString& text)
{
    // Counts UTF-16 units: "abc" gives "###", and a character outside the Basic Multilingual Plane
    // gives two "#".
    return QString(text.size(), QLatin1Char('#'));
}

bool IsReservedKey(const QString& key)
{
    // Lines with these keys go to the connection-string edit and the type combo, not to the grid,
    // so a type that lists either gets no row name for it.
    return key.compare(QLatin1String("conn-str"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("driver"), Qt::CaseInsensitive) == 0;
}

QString WithoutControlCharacters(const QString& text)
{
    // Drops tabs, line breaks and every other Cc character: "ab\ncd" gives "abcd".
    QString out;
    for (QChar c : text)
        if (c.category() != QChar::Other_Control)
            out += c;
    return out;
}

// A section name that the file could not hold, or that would end its section line early.
bool IsStorableName(const QString& name)
{
    // "a]b" or a name holding a tab is refused; an empty name passes here and is refused by
    // SaveConnection before this test.
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == QLatin1Char('[') || c == QLatin1Char(']') || c.category() == QChar::Other_Control;
    });
}

// Takes control characters out of what is typed or pasted into a cell: a value cannot hold
// them (the file has no room for a line break) and a password typed here has none.
class TNoControlCharacters : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override
    {
        const QString clean = WithoutControlCharacters(input);
        if (clean.size() != input.size()) {
            // Moves the caret back by the characters removed before it: for "a\tb" + "c" with pos
            // 3, left(3) cleans to "ab", so pos becomes 2.
            pos = int(WithoutControlCharacters(input.left(pos)).size());
            input = clean;
        }
        // Always Acceptable, because the offending characters were already taken out in place.
        return Acceptable;
    }
};

// The password editor shows every character as "#", like the masked cells, and never the last
// one typed.
class THashPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '#';
        // A zero delay stops the editor from briefly showing the last typed character in clear.
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The editors of the property grid: none for the property names; for a masked cell a password
// editor over the real text (caret, selection, paste), whatever way the editor was opened.
class TPropertyCellDelegate : public QStyledItemDelegate {
public:
    explicit TPropertyCellDelegate(TNewConnectionForm* form) : QStyledItemDelegate(form), FForm(form) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Column 0 gets no editor, so property names cannot be typed over.
        if (index.column() != 1)
            return nullptr;
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setValidator(new TNoControlCharacters(editor));
        // Masking is decided when the editor opens, and the echo mode fixes it for the editor's
        // life.
        if (FForm->IsMaskedRow(index.row())) {
            auto* style = new THashPasswordStyle;
            // The style is parented to the editor so it is destroyed with it, because setStyle
            // does not take ownership.
            style->setParent(editor);
            editor->setStyle(style);
            editor->setEchoMode(QLineEdit::Password);
        }
        Q_UNUSED(option);
        return editor;
    }

    void setEditorData(QWidget* widget, const QModelIndex& index) const override
    {
        auto* editor = static_cast<QLineEdit*>(widget);
        // A password editor starts from the real text, not from the "#" mask the cell shows.
        editor->setText(IsPasswordEditor(editor) ? FForm->MaskedText(index.row()) : index.data().toString());
    }

    void setModelData(QWidget* widget, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* editor = static_cast<QLineEdit*>(widget);
        if (IsPasswordEditor(editor))
            FForm->SetMaskedText(index.row(), editor->text());
        else
            model->setData(index, editor->text());
    }

private:
    static bool IsPasswordEditor(const QLineEdit* editor) { return editor->echoMode() == QLineEdit::Password; }

    TNewConnectionForm* FForm;
};

} // namespace

TNewConnectionForm::TNewConnectionForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewConnectionForm"));
    setWindowTitle(QStringLiteral("New Connection Properties"));
    InstallDataLinkDialog();

    // The widgets are created before the layout is built, and the grid and type list are filled
    // before the signals are connected.
    ConnectionCombo = new TTavloAliasCombo(this);
    ConnectionTypeCombo = new QComboBox(this);
    ConnectionTypeCombo->setEditable(true);
    ConnectionTypeCombo->setInsertPolicy(QComboBox::NoInsert);
    ADOConnStrButton = new QPushButton(QStringLiteral("ADO Connection String"), this);
    ADOConnStrButton->setAutoDefault(false);
    ConnStrEdit = new QLineEdit(this);
    ConnectionPropsGrid = new TStringGrid(this);
    ConnectionPropsGrid->SetColCount(2);
    ConnectionPropsGrid->setTabKeyNavigation(true);
    // The delegate's parent is the form, and it calls back into the form for masking.
    ConnectionPropsGrid->setItemDelegate(new TPropertyCellDelegate(this));
    cbxMaskPassword = new QCheckBox(QStringLiteral("Mask Password"), this);
    cbxMaskPassword->setChecked(true);
    SaveButton = new QPushButton(QStringLiteral("Save"), this);
    SaveButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setAutoDefault(false);

    auto* top = new QGridLayout;
    auto* nameLabel = new QLabel(QStringLiteral("Connection Name:"), this);
    nameLabel->setBuddy(ConnectionCombo);
    auto* typeLabel = new QLabel(QStringLiteral("Connection Type:"), this);
    typeLabel->setBuddy(ConnectionTypeCombo);
    auto* connStrLabel = new QLabel(QStringLiteral("Connection String:"), this);
    connStrLabel->setBuddy(ConnStrEdit);
    top->addWidget(nameLabel, 0, 0);
    top->addWidget(ConnectionCombo, 0, 1);
    top->addWidget(typeLabel, 1, 0);
    top->addWidget(ConnectionTypeCombo, 1, 1);
    top->addWidget(ADOConnStrButton, 1, 2);
    top->addWidget(connStrLabel, 2, 0);
    top->addWidget(ConnStrEdit, 2, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbxMaskPassword);
    buttons->addStretch();
    buttons->addWidget(SaveButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ConnectionPropsGrid);
    layout->addLayout(buttons);

    InitPropertyGrid();
    LoadConnectionTypes();

    ConnectionCombo->OnChange = [this](QObject*) { ConnectionComboChange(); };
    ConnectionCombo->OnNew = [this](QObject*) { ConnectionComboNew(); };
    connect(ConnectionTypeCombo, &QComboBox::currentIndexChanged, this, [this](int) { ConnectionTypeComboChange(); });
    connect(ADOConnStrButton, &QPushButton::clicked, this, [this] { ADOConnStrButtonClick(); });
    connect(cbxMaskPassword, &QCheckBox::clicked, this, [this] { cbxMaskPasswordClick(); });
    connect(SaveButton, &QPushButton::clicked, this, [this] { SaveButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Column 0 cannot hold the current cell: selecting it moves the current cell to column 1 of
    // the same row. Note the handler's (col, row) argument order.
    connect(ConnectionPropsGrid, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        if (!ConnectionPropsGridSelectCell(col, row) && col == 0 && ConnectionPropsGrid->ColCount() > 1)
            ConnectionPropsGrid->setCurrentCell(row, 1);
    });
    // Each user change of a cell goes to ConnectionPropsGridDrawCell, which drops the holder of a
    // masked cell that was emptied.
    connect(ConnectionPropsGrid, &QTableWidget::cellChanged, this,
            [this](int row, int col) { ConnectionPropsGridDrawCell(col, row); });
    // Lets Enter and Shift+Enter move between rows before the grid handles them.
    ConnectionPropsGrid->installEventFilter(this);
}

TNewConnectionForm::~TNewConnectionForm() = default;

TSimpleStringClass* TNewConnectionForm::Holder(int row) const
{
    const auto it = FHolders.find(row);
    return it == FHolders.end() ? nullptr : it->second.get();
}

void TNewConnectionForm::showEvent(QShowEvent* event)
{
    // Each showing starts from scratch, because ConfFile and DriversFile may have changed since
    // the last one.
    FormShow();
    QDialog::showEvent(event);
}

bool TNewConnectionForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses that reach the grid itself are looked at; the grid's own handling runs when
    // ConnectionPropsGridKeyDown does not use the key.
    if (watched == ConnectionPropsGrid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (ConnectionPropsGridKeyDown(key->key(), key->modifiers()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TNewConnectionForm::FormShow()
{
    ResetDialog();
}

void TNewConnectionForm::BlankGrid()
{
    // Closes an open editor without its text, so nothing is committed into a grid that has just
    // been cleared.
    FinishEditing(false);
    FHolders.clear();
    const QSignalBlocker quiet(ConnectionPropsGrid);
    ClearStringGrid(ConnectionPropsGrid, 0, 0, false);
}

void TNewConnectionForm::ResetDialog()
{
    {
        // Blocked so emptying the list does not run the type handler.
        const QSignalBlocker quiet(ConnectionTypeCombo);
        ConnectionTypeCombo->clear();
    }
    {
        const QSignalBlocker quiet(ConnectionCombo);
        // ConfFile must reach the combo before RefreshItems reads it. The text is emptied on both
        // sides of the refresh, which keeps whatever text it finds, so no saved name stays shown.
        // The blocker keeps ConnectionComboChange from running.
        ConnectionCombo->ConfFile = ConfFile;
        ConnectionCombo->setCurrentIndex(-1);
        ConnectionCombo->setEditText(QString());
        ConnectionCombo->RefreshItems();
        ConnectionCombo->setEditText(QString());
    }
    ConnStrEdit->clear();
    BlankGrid();
    InitPropertyGrid();
    LoadConnectionTypes();
    ConnectionCombo->setFocus();
}

void TNewConnectionForm::InitPropertyGrid()
{
    const QSignalBlocker quiet(ConnectionPropsGrid);
    // Row 0 is the fixed header; row 1 is one blank property row. SetCells and Cells take the
    // column first.
    ConnectionPropsGrid->SetRowCount(2);
    ConnectionPropsGrid->SetFixedRows(1);
    ConnectionPropsGrid->SetColWidths(0, Scaled(100));
    ConnectionPropsGrid->SetColWidths(1, Scaled(185));
    ConnectionPropsGrid->SetCells(0, 0, QStringLiteral("Connection Property"));
    ConnectionPropsGrid->SetCells(1, 0, QStringLiteral("Value"));
}

void TNewConnectionForm::LoadConnectionTypes()
{
    const QSignalBlocker quiet(ConnectionTypeCombo);
    ConnectionTypeCombo->clear();
    if (!DriversFile.isEmpty()) {
        const TConnectionTypes types = ReadConnectionTypes(DriversFile);
        // Each type's property names ride along as the item's data, read back by
        // ConnectionTypeComboChange.
        for (const auto& [section, keys] : types.Types)
            ConnectionTypeCombo->addItem(section, keys);
        // A problem is reported after the types that could be read are listed.
        if (!types.Problem.isEmpty())
            Dialogs().MessageDlg(types.Problem, mtError, mbOK);
    }
    // Added even when there is no drivers file or it had a problem.
    ConnectionTypeCombo->addItem(ClearTypeItem);
    // No type is chosen until the user picks one.
    ConnectionTypeCombo->setCurrentIndex(-1);
    ConnectionTypeCombo->setEditText(QString());
}

bool TNewConnectionForm::IsPasswordRow(int row) const
{
    return IsPasswordKey(ConnectionPropsGrid->Cells(0, row));
}

bool TNewConnectionForm::IsMaskedRow(int row) const
{
    // Row 0 is the header and is never masked.
    return row >= 1 && cbxMaskPassword->isChecked() && IsPasswordRow(row);
}

QString TNewConnectionForm::MaskedText(int row) const
{
    if (const TSimpleStringClass* holder = Holder(row))
        return holder->Text;
    // Falls back to the cell, which holds the real text when the row has no holder yet.
    return ConnectionPropsGrid->Cells(1, row); // not masked yet: the cell holds the real text
}

void TNewConnectionForm::SetMaskedText(int row, const QString& text)
{
    const QString real = WithoutControlCharacters(text);
    // Clearing a password removes its holder, so Save writes the empty cell.
    if (real.isEmpty())
        FHolders.erase(row);
    else
        FHolders[row] = std::make_unique<TSimpleStringClass>(TSimpleStringClass{real});
    // Blocked so writing the mask does not reach ConnectionPropsGridDrawCell.
    const QSignalBlocker quiet(ConnectionPropsGrid);
    ConnectionPropsGrid->SetCells(1, row, MaskOf(real));
}

void TNewConnectionForm::SyncMasking()
{
    const int rows = ConnectionPropsGrid->RowCount();
    const QSignalBlocker quiet(ConnectionPropsGrid);
    for (auto it = FHolders.begin(); it != FHolders.end();) {
        const int row = it->first;
        // A holder is kept only when its row still exists, is masked and shows a mask; every other
        // holder is dropped.
        if (row < rows && IsMaskedRow(row) && !ConnectionPropsGrid->Cells(1, row).isEmpty()) {
            ++it;
            continue;
        }
        // A password whose row now names another property is neither shown nor saved as its value.
        if (row < rows && !IsPasswordRow(row))
            ConnectionPropsGrid->SetCells(1, row, QString());
        it = FHolders.erase(it);
    }
    // Masks password rows that still hold plain text. Example: row 3 held "xyz" and is now named
    // "Password", so it gets the holder "xyz" and the cell "###". Row 2 held a password behind
    // "###" and is now "Database", so the loop above blanked it.
    for (int row = 1; row < rows; ++row)
        if (IsMaskedRow(row) && !Holder(row) && !ConnectionPropsGrid->Cells(1, row).isEmpty())
            SetMaskedText(row, ConnectionPropsGrid->Cells(1, row));
}

void TNewConnectionForm::ConnectionComboChange()
{
    // Cleared first, so a typed name, a blank name or a name not in the file leaves an empty grid
    // and edit.
    BlankGrid();
    InitPropertyGrid();
    ConnStrEdit->clear();
    const int index = ConnectionCombo->currentIndex();
    // -1 while a name is typed rather than picked.
    if (index < 0)
        return;
    const QString name = ConnectionCombo->itemText(index);
    if (name.trimmed().isEmpty() || ConfFile.isEmpty())
        return;
    TIniFile ini(ConfFile);
    // Choosing "<new...>" also lands here, and returns with the grid blank when the file has no
    // section of that name.
    if (!QFileInfo::exists(ini.FileName()) || !ini.SectionExists(name))
        return;
    QStringList lines;
    ini.ReadSectionValues(name, lines);
    const QSignalBlocker quiet(ConnectionPropsGrid);
    // The first property reuses row 1 from InitPropertyGrid and each later one adds a row. For
    // "driver=x", "User=a", "Password=p": the type text becomes x, row 1 is User and row 2 is
    // Password.
    int counter = 0;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (key.compare(QLatin1String("conn-str"), Qt::CaseInsensitive) == 0) {
            // The connection string is shown protected while masking is on and unprotected while
            // it is off.
            ConnStrEdit->setText(cbxMaskPassword->isChecked() ? ProtectConnectionStringPasswords(value)
                                                              : UnprotectConnectionStringPasswords(value));
        } else if (key.compare(QLatin1String("driver"), Qt::CaseInsensitive) == 0) {
            // Blocked so setting the driver text does not run the type handler, which would rename
            // the rows just loaded.
            const QSignalBlocker quietType(ConnectionTypeCombo);
            ConnectionTypeCombo->setCurrentIndex(-1);
            ConnectionTypeCombo->setEditText(value);
        } else {
            if (counter > 0)
                ConnectionPropsGrid->SetRowCount(ConnectionPropsGrid->RowCount() + 1);
            const int row = counter + 1;
            ConnectionPropsGrid->SetCells(0, row, key);
            if (IsPasswordKey(key)) {
                // The file holds the password protected; the grid works with the unprotected text.
                const QString password = UnprotectPassword(value);
                if (cbxMaskPassword->isChecked()) {
                    ConnectionPropsGrid->SetCells(1, row, MaskOf(password));
                    // The cell shows only the mask, and the holder keeps the real text for editing
                    // and saving.
                    FHolders[row] = std::make_unique<TSimpleStringClass>(TSimpleStringClass{password});
                } else {
                    ConnectionPropsGrid->SetCells(1, row, password);
                }
            } else {
                ConnectionPropsGrid->SetCells(1, row, value);
            }
            ++counter;
        }
    }
}

void TNewConnectionForm::ConnectionComboNew()
{
    // This dialog already edits a new connection, so choosing "<new...>" only says so.
    Dialogs().ShowMessage(QStringLiteral("Already adding new connection."));
}

void TNewConnectionForm::ConnectionTypeComboChange()
{
    const int index = ConnectionTypeCombo->currentIndex();
    // -1 while a type is typed, and after the combo is cleared.
    if (index < 0)
        return;
    // An open editor's text is committed first, under the row name it was typed against.
    FinishEditing(true);
    // Picking the clear item empties the combo text, so the else branch below blanks the grid.
    if (index == ConnectionTypeCombo->count() - 1) {
        const QSignalBlocker quiet(ConnectionTypeCombo);
        ConnectionTypeCombo->setCurrentIndex(-1);
        ConnectionTypeCombo->setEditText(QString());
    }
    if (!ConnectionTypeCombo->currentText().trimmed().isEmpty()) {
        const QStringList names = ConnectionTypeCombo->itemData(index).toStringList();
        {
            const QSignalBlocker quiet(ConnectionPropsGrid);
            // Three names give rows 0..3, and rows past the last name are cut. A reserved name
            // leaves that row's name cell as it was.
            ConnectionPropsGrid->SetRowCount(int(names.size()) + 1);
            for (int i = 0; i < int(names.size()); ++i)
                if (!IsReservedKey(names[i]))
                    ConnectionPropsGrid->SetCells(0, i + 1, names[i]);
        }
        // The values stay where they were, under the new names: a value now in a password row is
        // masked, a password now under another name goes.
        SyncMasking();
    } else {
        BlankGrid();
        InitPropertyGrid();
    }
}

void TNewConnectionForm::ADOConnStrButtonClick()
{
    // An empty result empties the connection-string edit below.
    QString connStr = Dialogs().PromptDataLink(this, QString());
    if (!connStr.isEmpty()) {
        QString provider;
        try {
            provider = ConnectionStringValue(connStr, QStringLiteral("provider"));
        } catch (const Exception&) {
            provider.clear(); // a string the parser refuses names no provider
        }
        // The provider test ignores case: "SQLOLEDB.1" matches.
        if (provider.toLower().contains(QLatin1String("sqloledb")))
            connStr += QStringLiteral(";Application Name=tavlo");
        if (cbxMaskPassword->isChecked())
            connStr = ProtectConnectionStringPasswords(connStr);
    }
    ConnStrEdit->setText(connStr);
    // A connection string and a type are kept together only when the type reads exactly "odbc".
    if (ConnectionTypeCombo->currentText().trimmed() != QLatin1String("odbc")) {
        const QSignalBlocker quiet(ConnectionTypeCombo);
        ConnectionTypeCombo->setCurrentIndex(-1);
        ConnectionTypeCombo->setEditText(QString());
    }
}

void TNewConnectionForm::UpdateEditing(int col, int row)
{
    Q_UNUSED(row);
    // Editing starts by typing, F2 or a click, as in a spreadsheet; the delegate gives a masked
    // cell its password editor.
    ConnectionPropsGrid->setEditTriggers(col == 1
                                             ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                                   QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                             : QAbstractItemView::NoEditTriggers);
}

bool TNewConnectionForm::ConnectionPropsGridSelectCell(int col, int row)
{
    UpdateEditing(col, row);
    // False for column 0, which makes the constructor's handler move the current cell to column 1.
    return col == 1;
}

void TNewConnectionForm::ConnectionPropsGridDrawCell(int col, int row)
{
    // Only a masked password value cell is handled.
    if (col != 1 || row < 1 || !cbxMaskPassword->isChecked() || !IsPasswordRow(row))
        return;
    if (ConnectionPropsGrid->Cells(1, row).isEmpty())
        FHolders.erase(row);
}

bool TNewConnectionForm::ConnectionPropsGridKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    const int last = ConnectionPropsGrid->RowCount() - 1;
    // With only the header row the key is used up and nothing moves.
    if (last < 1)
        return true;
    // With no current cell, row -1 is taken as row 1 and column -1 as column 1.
    const int row = std::max(1, ConnectionPropsGrid->currentRow());
    const int col = std::max(1, ConnectionPropsGrid->currentColumn());
    int next;
    // Moves wrap around: with last = 3, Enter on row 3 goes to row 1, and Shift+Enter on row 1
    // goes to row 3.
    if (modifiers & Qt::ShiftModifier)
        next = row <= 1 ? last : row - 1;
    else
        next = row >= last ? 1 : row + 1;
    ConnectionPropsGrid->setCurrentCell(next, col);
    return true;
}

void TNewConnectionForm::cbxMaskPasswordClick()
{
    // An open editor belongs to the old state: its text goes in first, as it was typed.
    FinishEditing(true);
    const bool mask = cbxMaskPassword->isChecked();
    const QSignalBlocker quiet(ConnectionPropsGrid);
    for (int row = 1; row < ConnectionPropsGrid->RowCount(); ++row) {
        if (!IsPasswordRow(row))
            continue;
        if (mask) {
            // Turns the plain text into a holder and a mask; an empty cell gets no holder.
            SetMaskedText(row, ConnectionPropsGrid->Cells(1, row));
        } else if (TSimpleStringClass* holder = Holder(row)) {
            // The real text goes back into the cell and the holder goes, since unmasked rows keep
            // none.
            ConnectionPropsGrid->SetCells(1, row, holder->Text);
            FHolders.erase(row);
        }
    }
    // The connection string's passwords follow the same choice: shown in their stored form.
    ConnStrEdit->setText(mask ? ProtectConnectionStringPasswords(ConnStrEdit->text())
                              : UnprotectConnectionStringPasswords(ConnStrEdit->text()));
    // Re-applies the edit triggers for the current cell.
    UpdateEditing(ConnectionPropsGrid->currentColumn(), ConnectionPropsGrid->currentRow());
}

void TNewConnectionForm::FinishEditing(bool commit)
{
    // Only the current cell can have an open editor here; with none there is nothing to end.
    QWidget* editor = ConnectionPropsGrid->indexWidget(ConnectionPropsGrid->currentIndex());
    if (!editor)
        return;
    QAbstractItemDelegate* delegate = ConnectionPropsGrid->itemDelegate();
    // commitData makes the view call setModelData, which goes through SetMaskedText for a password
    // editor. It must come before closeEditor, which discards the editor.
    if (commit)
        emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TNewConnectionForm::SaveButtonClick()
{
    // An open editor's text is committed first, so what is being typed is saved.
    FinishEditing(true);
    const QString type = ConnectionTypeCombo->currentText().trimmed();
    if (!type.isEmpty() && type != QLatin1String("odbc/ado") && !ConnStrEdit->text().trimmed().isEmpty()) {
        const int answer = Dialogs().MessageDlg(
            QStringLiteral("This connection specifies both a Connection Type and a Connection String.  The Connection "
                           "String will override all other settings.  Do you want to continue?"),
            mtConfirmation, mbYes | mbNo);
        // Answering No keeps the dialog open with nothing saved.
        if (answer == mrNo)
            return;
    }
    // The dialog closes only when SaveConnection succeeds.
    if (SaveConnection())
        accept();
}

bool TNewConnectionForm::SaveConnection()
{
    const QString name = ConnectionCombo->currentText().trimmed();
    if (name.isEmpty()) {
        Dialogs().MessageDlg(QStringLiteral("You must specify a name for this connection."), mtError, mbOK);
        return false;
    }
    if (!IsStorableName(name)) {
        Dialogs().MessageDlg(
            QStringLiteral("A connection name cannot contain \"[\", \"]\", line breaks or other control characters."),
            mtError, mbOK);
        return false;
    }
    // Saved under the trimmed name as typed, nothing put in front: every list shows the section
    // name as it stands.
    {
        const QSignalBlocker quiet(ConnectionCombo);
        // Blocked so showing the trimmed name does not reload the grid through
        // ConnectionComboChange.
        ConnectionCombo->setEditText(name);
    }
    const QString connStr = ConnStrEdit->text();
    // A non-blank connection string saves the driver "odbc/ado", whatever type is chosen.
    const QString driver =
        connStr.trimmed().isEmpty() ? ConnectionTypeCombo->currentText() : QStringLiteral("odbc/ado");
    QList<QPair<QString, QString>> properties;
    for (int row = 1; row < ConnectionPropsGrid->RowCount(); ++row) {
        const QString key = ConnectionPropsGrid->Cells(0, row);
        // Rows without a property name are not saved.
        if (key.trimmed().isEmpty())
            continue;
        // A password row with a holder saves the real text rather than the "#" mask; other rows
        // save the cell as shown.
        const TSimpleStringClass* holder = IsPasswordRow(row) ? Holder(row) : nullptr;
        properties.append({key, holder ? holder->Text : ConnectionPropsGrid->Cells(1, row)});
    }
    // The writer adds the blank line before a section that is new to the file and replaces the
    // file in one write, so a failure leaves the saved connections as they were.
    SaveConnectionSection(ConfFile, name, driver, connStr, properties);
    return true;
}
