/*
 * Dialog for creating or editing one named connection entry: a name, a connection type, an
 * optional connection string and a two-column grid of property keys and values. Each showing
 * resets it, reloading saved names from ConfFile and types from the sections of DriversFile.
 * Choosing a saved name fills the fields from its section, and choosing a type lays that type's
 * keys into the grid. With masking on, password cells show one "#" per character while FHolders
 * keeps the real text by row, and the grid's event filter edits that text directly. Saving writes
 * the name, driver, string and grid pairs back to ConfFile as one section.
 */
#include "core/NewConnectionUnit.h"

#include "core/DataLinkUnit.h"
#include "core/TavloAliasCombo.h"
#include "core/TavloDrivers.h"
#include "core/kbUtils.h"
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
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TNewConnectionForm* NewConnectionForm = nullptr;

// Always added as the last type item; choosing that last index blanks the type and resets the
// grid.
const QString TNewConnectionForm::ClearTypeItem = QStringLiteral("None/ADO (Clear)");

namespace {

// Masked cells show one "#" per character of the real text.
QString MaskOf(const QString& text)
{
    // For example "abc" becomes "###", so only the password's length stays visible.
    return QString(text.size(), QLatin1Char('#'));
}

bool IsReservedKey(const QString& key)
{
    // These two keys are stored as separate lines of a connection section (the string and the
    // type), so they never become property rows.
    return key.compare(QLatin1String("conn-str"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("driver"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Builds the widgets and layout, fills the grid header and type list once, then wires the
// handlers. The grid gets this dialog as its event filter so Enter and typed characters can be
// caught before the grid acts on them.
TNewConnectionForm::TNewConnectionForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewConnectionForm"));
    setWindowTitle(QStringLiteral("New Connection Properties"));
    InstallDataLinkDialog();

    ConnectionCombo = new TTavloAliasCombo(this);
    ConnectionTypeCombo = new QComboBox(this);
    // Editable so that a type read from a saved connection can show as plain text with no matching
    // item; NoInsert keeps typed text out of the item list.
    ConnectionTypeCombo->setEditable(true);
    ConnectionTypeCombo->setInsertPolicy(QComboBox::NoInsert);
    ADOConnStrButton = new QPushButton(QStringLiteral("ADO Connection String"), this);
    ADOConnStrButton->setAutoDefault(false);
    ConnStrEdit = new QLineEdit(this);
    ConnectionPropsGrid = new TStringGrid(this);
    ConnectionPropsGrid->SetColCount(2);
    ConnectionPropsGrid->setTabKeyNavigation(true);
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
    // Only index changes react here; code that sets the type text directly blocks this signal so a
    // loaded type does not overwrite the grid.
    connect(ConnectionTypeCombo, &QComboBox::currentIndexChanged, this, [this](int) { ConnectionTypeComboChange(); });
    connect(ADOConnStrButton, &QPushButton::clicked, this, [this] { ADOConnStrButtonClick(); });
    connect(cbxMaskPassword, &QCheckBox::clicked, this, [this] { cbxMaskPasswordClick(); });
    connect(SaveButton, &QPushButton::clicked, this, [this] { SaveButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Moving onto the key column hops to the value column of the same row, so only values become
    // current. The nested setCurrentCell fires this handler again with column 1, which then sets
    // the edit triggers.
    connect(ConnectionPropsGrid, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        if (!ConnectionPropsGridSelectCell(col, row) && col == 0 && ConnectionPropsGrid->ColCount() > 1)
            ConnectionPropsGrid->setCurrentCell(row, 1);
    });
    connect(ConnectionPropsGrid, &QTableWidget::cellChanged, this,
            [this](int row, int col) { ConnectionPropsGridDrawCell(col, row); });
    ConnectionPropsGrid->installEventFilter(this);
}

TNewConnectionForm::~TNewConnectionForm() = default;

// Null when the row keeps no hidden password; callers then use the cell text as the value.
TSimpleStringClass* TNewConnectionForm::Holder(int row) const
{
    const auto it = FHolders.find(row);
    return it == FHolders.end() ? nullptr : it->second.get();
}

// Each showing starts from a reset dialog, so an earlier edit or cancel leaves nothing behind.
void TNewConnectionForm::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

bool TNewConnectionForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ConnectionPropsGrid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A handled key returns true and is swallowed, so the grid neither moves nor edits on its
        // own. Enter is tried first; only single-character text goes on to the masking handler.
        if (ConnectionPropsGridKeyDown(key->key(), key->modifiers()))
            return true;
        const QString text = key->text();
        if (text.size() == 1 && ConnectionPropsGridKeyPress(text.at(0)))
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
    // Holders are keyed by row number, so they go whenever the rows do. Signals are blocked so
    // clearing does not run the cellChanged handler for each cell.
    FHolders.clear();
    const QSignalBlocker quiet(ConnectionPropsGrid);
    ClearStringGrid(ConnectionPropsGrid, 0, 0, false);
}

void TNewConnectionForm::ResetDialog()
{
    {
        // Both combos are changed with signals blocked, so their change handlers do not reload the
        // grid halfway through the reset.
        const QSignalBlocker quiet(ConnectionTypeCombo);
        ConnectionTypeCombo->clear();
    }
    {
        const QSignalBlocker quiet(ConnectionCombo);
        ConnectionCombo->ConfFile = ConfFile;
        ConnectionCombo->setCurrentIndex(-1);
        ConnectionCombo->setEditText(QString());
        ConnectionCombo->RefreshItems();
        // Blanked again after RefreshItems so the name field starts empty whatever the refresh
        // selected.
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
    // Two rows: the fixed header row 0 and one empty property row 1, which is why property rows
    // count from 1 throughout. Cells take the column first, then the row.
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
    // Without a DriversFile, or when the file does not exist, the list holds only the clear item.
    // Each other section becomes an item whose data is its key list; the sections drivers and
    // global.all are skipped in any letter case.
    if (!DriversFile.isEmpty()) {
        TIniFile ini(DriversFile);
        if (QFileInfo::exists(ini.FileName())) {
            QStringList sections;
            ini.ReadSections(sections);
            for (const QString& section : sections) {
                const QString lower = section.toLower();
                if (lower == QLatin1String("drivers") || lower == QLatin1String("global.all"))
                    continue;
                QStringList keys;
                ini.ReadSection(section, keys);
                ConnectionTypeCombo->addItem(section, keys);
            }
        }
    }
    ConnectionTypeCombo->addItem(ClearTypeItem);
    // Index -1 with blank text means no type is chosen after loading.
    ConnectionTypeCombo->setCurrentIndex(-1);
    ConnectionTypeCombo->setEditText(QString());
}

bool TNewConnectionForm::IsPasswordRow(int row) const
{
    // A row counts as a password by the key in column 0, so that key decides how its value is
    // masked and saved.
    return IsPasswordKey(ConnectionPropsGrid->Cells(0, row));
}

void TNewConnectionForm::ConnectionComboChange()
{
    // Always starts from an empty grid and string, so a name with no saved section leaves a blank
    // form.
    BlankGrid();
    InitPropertyGrid();
    ConnStrEdit->clear();
    const int index = ConnectionCombo->currentIndex();
    if (index < 0)
        return;
    const QString name = ConnectionCombo->itemText(index);
    if (name.trimmed().isEmpty() || ConfFile.isEmpty())
        return;
    TIniFile ini(ConfFile);
    if (!QFileInfo::exists(ini.FileName()) || !ini.SectionExists(name))
        return;
    QStringList lines;
    ini.ReadSectionValues(name, lines);
    const QSignalBlocker quiet(ConnectionPropsGrid);
    int counter = 0;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (key.compare(QLatin1String("conn-str"), Qt::CaseInsensitive) == 0) {
            // Protected passwords inside the stored string are shown here in clear.
            ConnStrEdit->setText(UnprotectConnectionStringPasswords(value));
        } else if (key.compare(QLatin1String("driver"), Qt::CaseInsensitive) == 0) {
            const QSignalBlocker quietType(ConnectionTypeCombo);
            // Set with signals blocked and index -1, so the type's key list does not replace the
            // properties being loaded.
            ConnectionTypeCombo->setCurrentIndex(-1);
            ConnectionTypeCombo->setEditText(value);
        } else {
            // Row 1 already exists from InitPropertyGrid, so the grid grows only from the second
            // property on; counter skips the conn-str and driver lines.
            if (counter > 0)
                ConnectionPropsGrid->SetRowCount(ConnectionPropsGrid->RowCount() + 1);
            const int row = counter + 1;
            ConnectionPropsGrid->SetCells(0, row, key);
            if (IsPasswordKey(key)) {
                const QString password = UnprotectPassword(value);
                // With masking on, the real password lives only in this row's holder; unmasked, it
                // sits in the cell as plain text.
                if (cbxMaskPassword->isChecked()) {
                    ConnectionPropsGrid->SetCells(1, row, MaskOf(password));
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
    // The name combo's request for a new entry is refused, since this dialog is already making
    // one.
    Dialogs().ShowMessage(QStringLiteral("Already adding new connection."));
}

void TNewConnectionForm::ConnectionTypeComboChange()
{
    const int index = ConnectionTypeCombo->currentIndex();
    if (index < 0)
        return;
    // The last item is ClearTypeItem: choosing it blanks the type text, so the test below sees
    // empty text and resets the grid.
    if (index == ConnectionTypeCombo->count() - 1) {
        const QSignalBlocker quiet(ConnectionTypeCombo);
        ConnectionTypeCombo->setCurrentIndex(-1);
        ConnectionTypeCombo->setEditText(QString());
    }
    if (!ConnectionTypeCombo->currentText().trimmed().isEmpty()) {
        const QStringList names = ConnectionTypeCombo->itemData(index).toStringList();
        const QSignalBlocker quiet(ConnectionPropsGrid);
        // One row per key plus the header; e.g. keys server, database and driver give four rows. A
        // reserved key gets no name, leaving a row that saving skips.
        ConnectionPropsGrid->SetRowCount(int(names.size()) + 1);
        for (int i = 0; i < int(names.size()); ++i)
            if (!IsReservedKey(names[i]))
                ConnectionPropsGrid->SetCells(0, i + 1, names[i]);
    } else {
        BlankGrid();
        InitPropertyGrid();
    }
}

void TNewConnectionForm::ADOConnStrButtonClick()
{
    QString connStr = Dialogs().PromptDataLink(this, QString());
    if (!connStr.isEmpty()) {
        QString provider;
        try {
            provider = ConnectionStringValue(connStr, QStringLiteral("provider"));
        } catch (const Exception&) {
            // A string the parser rejects counts as having no provider, so nothing is appended to
            // it.
            provider.clear(); // a string the parser refuses names no provider
        }
        // For a provider whose name contains sqloledb, an application name is appended to the
        // chosen string.
        if (provider.toLower().contains(QLatin1String("sqloledb")))
            connStr += QStringLiteral(";Application Name=tavlo");
    }
    ConnStrEdit->setText(connStr);
    // The string replaces the field's text, and the type is blanked unless it is exactly odbc.
    if (ConnectionTypeCombo->currentText().trimmed() != QLatin1String("odbc")) {
        const QSignalBlocker quiet(ConnectionTypeCombo);
        ConnectionTypeCombo->setCurrentIndex(-1);
        ConnectionTypeCombo->setEditText(QString());
    }
}

void TNewConnectionForm::UpdateEditing(int col, int row)
{
    // A masked cell takes its characters through the key handler, never through an editor.
    const bool masked = cbxMaskPassword->isChecked() && IsPasswordRow(row);
    // Editors open only in the value column of unmasked rows; masked password rows are edited only
    // by ConnectionPropsGridKeyPress, so the cell never holds the real text.
    ConnectionPropsGrid->setEditTriggers(col == 1 && !masked ? QAbstractItemView::AllEditTriggers
                                                             : QAbstractItemView::NoEditTriggers);
}

bool TNewConnectionForm::ConnectionPropsGridSelectCell(int col, int row)
{
    UpdateEditing(col, row);
    // Tells the constructor's handler whether the cell may stay current; false for the key column
    // makes it move to column 1.
    return col == 1;
}

void TNewConnectionForm::ConnectionPropsGridDrawCell(int col, int row)
{
    // Runs on cellChanged, which fires only for unblocked changes. When a masked password cell
    // becomes empty its holder is removed, so saving takes the empty cell instead of the old
    // password.
    if (col != 1 || row < 1 || !cbxMaskPassword->isChecked() || !IsPasswordRow(row))
        return;
    if (ConnectionPropsGrid->Cells(1, row).isEmpty())
        FHolders.erase(row);
}

bool TNewConnectionForm::ConnectionPropsGridKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Return and Enter move between value rows instead of opening an editor. Forward wraps from
    // the last row to 1, Shift goes back and wraps from 1 to the last; e.g. with rows 1 to 3,
    // Enter on row 3 goes to row 1. Other keys go to the grid.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    const int last = ConnectionPropsGrid->RowCount() - 1;
    // With only the header row there is nowhere to move, but the key is still swallowed.
    if (last < 1)
        return true;
    // Clamped to 1, so a header or absent current cell starts from the first value cell.
    const int row = std::max(1, ConnectionPropsGrid->currentRow());
    const int col = std::max(1, ConnectionPropsGrid->currentColumn());
    int next;
    if (modifiers & Qt::ShiftModifier)
        next = row <= 1 ? last : row - 1;
    else
        next = row >= last ? 1 : row + 1;
    ConnectionPropsGrid->setCurrentCell(next, col);
    return true;
}

bool TNewConnectionForm::ConnectionPropsGridKeyPress(QChar key)
{
    const int row = ConnectionPropsGrid->currentRow();
    const int col = ConnectionPropsGrid->currentColumn();
    // Only keys typed into the value cell of a password row while masking is on are taken; all
    // others go on to the grid.
    if (!cbxMaskPassword->isChecked() || col != 1 || row < 1 || !IsPasswordRow(row))
        return false;
    const ushort code = key.unicode();
    // Control characters other than Backspace are no part of a password typed here.
    if (code != 8 && (code < 32 || code == 127))
        return true;
    auto& holder = FHolders[row];
    if (!holder)
        holder = std::make_unique<TSimpleStringClass>();
    // An empty cell means the value was cleared elsewhere, so the holder starts over. Typing "c"
    // after "ab" gives "abc" and the cell shows "###"; Backspace, code 8, drops the last
    // character.
    if (ConnectionPropsGrid->Cells(1, row).isEmpty())
        holder->Text.clear();
    if (code == 8)
        holder->Text.chop(1);
    else
        holder->Text += key;
    // Signals are blocked so writing the mask does not reach ConnectionPropsGridDrawCell.
    const QSignalBlocker quiet(ConnectionPropsGrid);
    ConnectionPropsGrid->SetCells(1, row, MaskOf(holder->Text));
    return true;
}

void TNewConnectionForm::cbxMaskPasswordClick()
{
    const QSignalBlocker quiet(ConnectionPropsGrid);
    for (int row = 1; row < ConnectionPropsGrid->RowCount(); ++row) {
        if (!IsPasswordRow(row))
            continue;
        // Checking moves each password row's visible text into a holder and masks the cell;
        // unchecking writes the holder's text back and drops it. A password row with no holder
        // keeps its cell as it is on unchecking.
        if (cbxMaskPassword->isChecked()) {
            const QString text = ConnectionPropsGrid->Cells(1, row);
            FHolders[row] = std::make_unique<TSimpleStringClass>(TSimpleStringClass{text});
            ConnectionPropsGrid->SetCells(1, row, MaskOf(text));
        } else if (TSimpleStringClass* holder = Holder(row)) {
            ConnectionPropsGrid->SetCells(1, row, holder->Text);
            FHolders.erase(row);
        }
    }
    // The current cell may have switched between masked and unmasked, so its edit triggers are set
    // again.
    UpdateEditing(ConnectionPropsGrid->currentColumn(), ConnectionPropsGrid->currentRow());
}

void TNewConnectionForm::SaveButtonClick()
{
    const QString type = ConnectionTypeCombo->currentText().trimmed();
    // A type other than odbc/ado together with a non-empty string asks first, and No keeps the
    // dialog open; it closes only when saving reports success.
    if (!type.isEmpty() && type != QLatin1String("odbc/ado") && !ConnStrEdit->text().trimmed().isEmpty()) {
        const int answer = Dialogs().MessageDlg(
            QStringLiteral("This connection specifies both a Connection Type and a Connection String.  The Connection "
                           "String will override all other settings.  Do you want to continue?"),
            mtConfirmation, mbYes | mbNo);
        if (answer == mrNo)
            return;
    }
    if (SaveConnection())
        accept();
}

bool TNewConnectionForm::SaveConnection()
{
    QString name = ConnectionCombo->currentText().trimmed();
    if (name.isEmpty()) {
        Dialogs().MessageDlg(QStringLiteral("You must specify a name for this connection."), mtError, mbOK);
        return false;
    }
    // Saved names always begin with "="; e.g. "Prod" is stored and shown as "=Prod".
    if (!name.startsWith(QLatin1Char('='))) {
        name.prepend(QLatin1Char('='));
        const QSignalBlocker quiet(ConnectionCombo);
        ConnectionCombo->setEditText(name);
    }
    const QString connStr = ConnStrEdit->text();
    // A non-empty connection string makes the driver odbc/ado, whatever type was chosen.
    const QString driver =
        connStr.trimmed().isEmpty() ? ConnectionTypeCombo->currentText() : QStringLiteral("odbc/ado");
    QList<QPair<QString, QString>> properties;
    for (int row = 1; row < ConnectionPropsGrid->RowCount(); ++row) {
        const QString key = ConnectionPropsGrid->Cells(0, row);
        if (key.trimmed().isEmpty())
            continue;
        // Rows with a blank key are left out. A password row takes its holder's real text when it
        // has one, so a masked cell saves its password rather than the "#" mask.
        const TSimpleStringClass* holder = IsPasswordRow(row) ? Holder(row) : nullptr;
        properties.append({key, holder ? holder->Text : ConnectionPropsGrid->Cells(1, row)});
    }
    // The writer adds the blank line before a section that is new to the file and replaces the
    // file in one write, so a failure leaves the saved connections as they were.
    SaveConnectionSection(ConfFile, name, driver, connStr, properties);
    // Returns true whenever the name check passed.
    return true;
}
