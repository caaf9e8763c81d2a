// The Settings page: its pages of option controls, each control bound to the option it edits.
// What the options do is with the features that read them; reading and writing them is in
// MainWindow_Settings.cpp.
#include "platform/ui/RadioGroup.h"
#include "platform/ui/UiScale.h"
#include "workbench/MainWindow.h"
#include "workbench/NumberEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A typed key would pick an item of a fixed list by its first letter.
bool IsTypedKey(const QKeyEvent* key)
{
    // A key counts as typed when it yields text whose first character is printable. Pressing E
    // gives the text "E" and is refused. Arrow keys, F-keys and Enter give empty text or a control
    // character, so they still reach the combo box and can change its item.
    return !key->text().isEmpty() && key->text().at(0).isPrint();
}

// Event filter that swallows the key presses its predicate refuses. It is created with the combo
// box as its QObject parent, so it is destroyed along with the box it filters.
class TRefuseTypedKeys : public QObject {
public:
    TRefuseTypedKeys(QObject* parent, std::function<bool(const QKeyEvent*)> refused)
        : QObject(parent), FRefused(std::move(refused))
    {
    }
    // Only KeyPress events are tested, so the static_cast to QKeyEvent is applied only to key
    // events. Returning true stops a refused key before the watched widget sees it. All other
    // events fall through to the base filter.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && FRefused(static_cast<QKeyEvent*>(e)))
            return true;
        return QObject::eventFilter(watched, e);
    }

private:
    // Called on every key press, so it must hold a target. RefuseTypedKeys substitutes IsTypedKey
    // when it is given an empty function.
    std::function<bool(const QKeyEvent*)> FRefused;
};

// Sets the object name and returns the same pointer with its concrete type (a QCheckBox* stays a
// QCheckBox*). This lets construction, naming and the member assignment fit in one expression. The
// name is read as Latin-1.
template <typename W> W* Named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A page of SettingsPageControl: its groups stacked in a scroll area, so a small window still
// reaches every control.
QVBoxLayout* AddSettingsPage(QTabWidget* pages, QWidget*& page, const char* name, const QString& caption)
{
    // The scroll area is the tab itself, and the returned page widget sits inside it. With
    // setWidgetResizable(true) the page follows the scroll area's size, so scroll bars appear only
    // once the groups no longer fit. The page widget is handed back through the reference so
    // callers can parent their groups to it.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    page = Named(new QWidget, name);
    scroll->setWidget(page);
    pages->addTab(scroll, caption);
    auto* layout = new QVBoxLayout(page);
    // The trailing stretch keeps the groups packed at the top of the page. AddGroup relies on it
    // remaining the last item of the layout.
    layout->addStretch(1);
    return layout;
}

void AddGroup(QVBoxLayout* page, QWidget* group)
{
    // Inserts just before the final stretch, so groups appear in the order they are added. On an
    // empty page count() is 1 and the group goes to index 0. With two groups already present
    // count() is 3 and the new group goes to index 2, still ahead of the stretch.
    page->insertWidget(page->count() - 1, group);
}

} // namespace

// An empty predicate falls back to IsTypedKey. The filter is parented to the combo box and
// installed on it, so each call adds one more filter that lives exactly as long as that box.
void TOveltForm::RefuseTypedKeys(QComboBox* combo, std::function<bool(const QKeyEvent*)> refused)
{
    combo->installEventFilter(new TRefuseTypedKeys(combo, refused ? std::move(refused) : IsTypedKey));
}

// Predicate used for the log level box. It currently refuses exactly the keys IsTypedKey refuses.
bool TOveltForm::LogLevelComboKeyPress(const QKeyEvent* Key) const
{
    return IsTypedKey(Key);
}

// The option is captured by reference, so the bool must outlive the check box; here every option
// is a member of Options. setChecked runs before the connection is made, so building the box
// neither writes the option nor runs clicked. Any later toggle, from a click or from code, first
// stores the new state and only then runs clicked. A callback can therefore read the option and
// see the new value.
QCheckBox* TOveltForm::NewOptionCheck(QWidget* parent, const char* name, const QString& caption, bool& option,
                                      std::function<void()> clicked)
{
    auto* check = Named(new QCheckBox(caption, parent), name);
    check->setChecked(option);
    // The option follows the box however its state changes: a click, or the settings being read.
    connect(check, &QCheckBox::toggled, this, [this, &option, clicked = std::move(clicked)](bool on) {
        option = on;
        if (clicked)
            Guarded(clicked);
    });
    return check;
}

QLineEdit* TOveltForm::NewOptionEdit(QWidget* parent, const char* name, QString& option)
{
    // The starting text is passed to the constructor before the connection exists, so it is not
    // written back. After that, every change to the text replaces the option, whether it is typed
    // or set by code.
    auto* edit = Named(new QLineEdit(option, parent), name);
    connect(edit, &QLineEdit::textChanged, this, [&option](const QString& text) { option = text; });
    return edit;
}

// Width is capped at Scaled(60), which suits short numbers. SetValue runs before the connection,
// so the starting value does not write back to the option.
TNumberEdit* TOveltForm::NewNumberOption(QWidget* parent, const char* name, int& option)
{
    auto* edit = Named(new TNumberEdit(parent), name);
    edit->setMaximumWidth(Scaled(60));
    edit->SetValue(option);
    // The option follows every number typed, so a run started before the edit is left uses it.
    connect(edit, &QLineEdit::textChanged, this, [&option](const QString& text) {
        bool ok = false;
        const int n = text.toInt(&ok);
        // Only non-negative whole numbers without a leading plus sign are stored. Anything else
        // leaves the option at its last accepted value: empty text, "-3", "+5", letters, or a
        // number too large for toInt. For example, typing "12" stores 1 and then 12. Deleting back
        // to "1" stores 1, and deleting to an empty box stores nothing, so the option stays 1.
        if (ok && n >= 0 && !text.startsWith(QLatin1Char('+')))
            option = n;
    });
    return edit;
}

// Controls take their starting values from Options as they are built, so Options must be filled
// first. SettingsTab, ToolPanel, HistoryListPanel and the splitters are used here and must already
// exist. qobject_cast gives null when the history panel's parent is not a splitter, and any null
// splitter is skipped, so no moved signal is connected for it. Each tab page is added in the order
// it is created here.
void TOveltForm::CreateSettingsPage()
{
    SettingsPageControl = Named(new QTabWidget(SettingsTab), "SettingsPageControl");
    auto* outer = new QVBoxLayout(SettingsTab);
    // Zero margins let the tab widget fill the Settings tab edge to edge.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(SettingsPageControl);

    // ---- Main
    QVBoxLayout* main =
        AddSettingsPage(SettingsPageControl, MainSettingsTab, "MainSettingsTab", QStringLiteral("Main"));
    {
        auto* group = Named(new QGroupBox(QStringLiteral(" Queries "), MainSettingsTab), "QueryOptionsGroup");
        auto* form = new QFormLayout(group);
        TimeoutEdit = NewNumberOption(group, "TimeoutEdit", Options.CommandTimeout);
        form->addRow(QStringLiteral("Query Timeout (seconds):"), TimeoutEdit);
        auto* keyRow = new QHBoxLayout;
        // Toggling the box stores AutoRunKeyOn and then calls UpdateAutoRunKey, which sees the new
        // value.
        cbxAutoRunKey = NewOptionCheck(group, "cbxAutoRunKey", QStringLiteral("Auto-Run Key"), Options.AutoRunKeyOn,
                                       [this] { UpdateAutoRunKey(); });
        AutoRunKeyCombo = Named(new QComboBox(group), "AutoRunKeyCombo");
        AutoRunKeyCombo->addItems({QStringLiteral("F2"), QStringLiteral("F5"), QStringLiteral("F6"),
                                   QStringLiteral("F7"), QStringLiteral("F8"), QStringLiteral("F9")});
        // findText returns -1 when the stored key is not one of F2 to F9, and that index leaves
        // the box with no current item. This happens before the change handler is connected, so it
        // does not overwrite Options.AutoRunKey.
        AutoRunKeyCombo->setCurrentIndex(AutoRunKeyCombo->findText(Options.AutoRunKey));
        // With typed keys refused, the key can change only by mouse or arrow keys, not by typing a
        // letter that jumps to an item.
        RefuseTypedKeys(AutoRunKeyCombo);
        connect(AutoRunKeyCombo, &QComboBox::currentIndexChanged, this, [this] {
            // The key is stored by its text, for example "F5", not by its position in the list, so
            // the saved value matches what findText looks up above.
            Options.AutoRunKey = AutoRunKeyCombo->currentText();
            UpdateAutoRunKey();
        });
        keyRow->addWidget(cbxAutoRunKey);
        keyRow->addWidget(AutoRunKeyCombo);
        keyRow->addStretch(1);
        form->addRow(keyRow);
        QuoteCharEdit = NewOptionEdit(group, "QuoteCharEdit", Options.QuoteChar);
        // A maximum length of 1 keeps QuoteChar to one character, or to none when the box is
        // cleared.
        QuoteCharEdit->setMaxLength(1);
        QuoteCharEdit->setMaximumWidth(Scaled(30));
        form->addRow(QStringLiteral("Quote Character:"), QuoteCharEdit);
        cbxSuppressInfoMsg =
            NewOptionCheck(group, "cbxSuppressInfoMsg", QStringLiteral("Suppress Informational Messages"),
                           Options.SuppressInfoMessages);
        form->addRow(cbxSuppressInfoMsg);
        cbxEscapeSeq = NewOptionCheck(group, "cbxEscapeSeq", QStringLiteral("Escape Key x2 Clears Active Memo"),
                                      Options.EscapeClearsActiveMemo);
        form->addRow(cbxEscapeSeq);
        AddGroup(main, group);
    }
    {
        auto* group = Named(new QGroupBox(QStringLiteral(" Connecting "), MainSettingsTab), "ConnectOptionsGroup");
        auto* form = new QFormLayout(group);
        cbxAutoConnect = NewOptionCheck(group, "cbxAutoConnect", QStringLiteral("Display Connection Dialog at Startup"),
                                        Options.AutoConnectDialog);
        form->addRow(cbxAutoConnect);
        cbxAutoConnectEx =
            NewOptionCheck(group, "cbxAutoConnectEx", QStringLiteral("Do not Display Connect Dialog on File Open"),
                           Options.NoConnectDialogOnFileOpen);
        form->addRow(cbxAutoConnectEx);
        FilterMSSQLSysTablesCheck =
            NewOptionCheck(group, "FilterMSSQLSysTablesCheck", QStringLiteral("Filter System Tables (MSSQL/Oracle)"),
                           Options.FFilterSystemTables, [this] { FilterMSSQLSysTablesCheckClick(); });
        form->addRow(FilterMSSQLSysTablesCheck);
        spIncludeEdit = NewOptionEdit(group, "spIncludeEdit", Options.ProcIncludeMasks);
        form->addRow(QStringLiteral("Include Procedures:"), spIncludeEdit);
        spExcludeEdit = NewOptionEdit(group, "spExcludeEdit", Options.ProcExcludeMasks);
        form->addRow(QStringLiteral("Exclude Procedures:"), spExcludeEdit);
        AddGroup(main, group);
    }
    // The history group is built elsewhere. Calling AddGroup here places it between Connecting and
    // Session Log, because the order of AddGroup calls is the order on the page.
    AddGroup(main, CreateHistoryOptionControls(MainSettingsTab));
    {
        auto* group = Named(new QGroupBox(QStringLiteral(" Session Log "), MainSettingsTab), "SessionLogOptionsGroup");
        auto* form = new QFormLayout(group);
        LogLevelCombo = Named(new QComboBox(group), "LogLevelCombo");
        // The level is stored as the item's position: Minimal is 0, Errors 1, Informational 2,
        // More 3 and Debug 4. Reordering these items changes the meaning of saved levels.
        LogLevelCombo->addItems({QStringLiteral("Minimal"), QStringLiteral("Errors"), QStringLiteral("Informational"),
                                 QStringLiteral("More"), QStringLiteral("Debug")});
        // Set before the handler is connected, so loading the level does not write it back.
        LogLevelCombo->setCurrentIndex(Options.LogLevel);
        RefuseTypedKeys(LogLevelCombo, [this](const QKeyEvent* key) { return LogLevelComboKeyPress(key); });
        connect(LogLevelCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
            // An index of -1 means the box has no current item. The guard keeps LogLevel from
            // being set to -1.
            if (index >= 0)
                Options.LogLevel = index;
        });
        form->addRow(QStringLiteral("Log Level:"), LogLevelCombo);
        cbxKeepSessionLog =
            NewOptionCheck(group, "cbxKeepSessionLog", QStringLiteral("Keep Session Log"), Options.KeepSessionLog);
        form->addRow(cbxKeepSessionLog);
        AddGroup(main, group);
    }

    // ---- Results
    QWidget* resultsPage = nullptr;
    QVBoxLayout* results =
        AddSettingsPage(SettingsPageControl, resultsPage, "ResultsSettingsTab", QStringLiteral("Results"));
    {
        auto* group = Named(new QGroupBox(QStringLiteral(" Result Grid "), resultsPage), "GridOptionsGroup");
        auto* grid = new QGridLayout(group);
        cbxFilterNulls = NewOptionCheck(group, "cbxFilterNulls", QStringLiteral("Display NULL Columns as: "),
                                        Options.FilterNullColumns, [this] { cbxFilterNullsClick(); });
        UserNullEdit = NewOptionEdit(group, "UserNullEdit", Options.DiplayNullsAs);
        // The null text edit is enabled from the option only here, at creation. Later toggles go
        // through cbxFilterNullsClick.
        UserNullEdit->setEnabled(Options.FilterNullColumns);
        grid->addWidget(cbxFilterNulls, 0, 0);
        grid->addWidget(UserNullEdit, 0, 1);
        cbxAutoShowMemo =
            NewOptionCheck(group, "cbxAutoShowMemo", QStringLiteral("Auto-Show Memo Fields"), Options.AutoShowMemos);
        // Rows 1 to 3 span both columns, because their check boxes have no partner control on the
        // right.
        grid->addWidget(cbxAutoShowMemo, 1, 0, 1, 2);
        cbxAutoShowBlob = NewOptionCheck(group, "cbxAutoShowBlob", QStringLiteral("Auto-Show BLOB/Graphic Fields"),
                                         Options.AutoShowBlobs);
        grid->addWidget(cbxAutoShowBlob, 2, 0, 1, 2);
        cbxAutoRestoreGrids = NewOptionCheck(group, "cbxAutoRestoreGrids", QStringLiteral("Auto-Restore Grids"),
                                             Options.AutoRestoreGrids);
        grid->addWidget(cbxAutoRestoreGrids, 3, 0, 1, 2);
        AutoSizeMaxEdit = NewNumberOption(group, "AutoSizeMaxEdit", Options.AutoSizeMax);
        grid->addWidget(new QLabel(QStringLiteral("Auto-Size Rows:"), group), 4, 0);
        // Left-aligned so the narrow number box does not stretch across column 1.
        grid->addWidget(AutoSizeMaxEdit, 4, 1, Qt::AlignLeft);
        btnSavedGrids = Named(new QPushButton(QStringLiteral("Saved Grids"), group), "btnSavedGrids");
        connect(btnSavedGrids, &QPushButton::clicked, this, [this] { Guarded([this] { btnSavedGridsClick(); }); });
        grid->addWidget(btnSavedGrids, 5, 0, Qt::AlignLeft);
        AddGroup(results, group);
    }
    {
        auto* group = Named(new QGroupBox(QStringLiteral(" Table Hints "), resultsPage), "TableHintsGroup");
        auto* layout = new QVBoxLayout(group);
        cbxShowTableHints = NewOptionCheck(group, "cbxShowTableHints", QStringLiteral("Show Table Hints"),
                                           Options.ShowTableHints, [this] { cbxShowTableHintsClick(); });
        layout->addWidget(cbxShowTableHints);
        TableHintOptionsGroup =
            Named(new QGroupBox(QStringLiteral(" Table Hint Options "), group), "TableHintOptionsGroup");
        auto* options = new QVBoxLayout(TableHintOptionsGroup);
        // Creates a check box on the inner options group, stores it in the member passed by
        // reference, and adds it to the inner layout. It captures the local layout by reference,
        // so it is used only inside this block.
        auto hint = [&](QCheckBox*& box, const char* name, const QString& caption, bool& option,
                        std::function<void()> clicked) {
            box = NewOptionCheck(TableHintOptionsGroup, name, caption, option, std::move(clicked));
            options->addWidget(box);
        };
        // An empty function means no callback, because NewOptionCheck runs clicked only when it
        // holds a target.
        hint(cbxShowTableHintName, "cbxShowTableHintName", QStringLiteral("Show Name"), Options.ShowTableHintName, {});
        hint(cbxShowTableHintCount, "cbxShowTableHintCount", QStringLiteral("Show Row Count"),
             Options.ShowTableHintCount, {});
        hint(cbxShowTableHintStructure, "cbxShowTableHintStructure", QStringLiteral("Show Structure"),
             Options.ShowTableHintStructure, {});
        hint(cbxAutoPositionHint, "cbxAutoPositionHint", QStringLiteral("Auto-Position Hints"),
             Options.AutoPositionTableHints, [this] { cbxAutoPositionHintClick(); });
        hint(cbxAutoHideTableHint, "cbxAutoHideTableHint", QStringLiteral("Auto-Hide Table Hints"),
             Options.AutoHideTableHints, {});
        hint(cbxLeaveHintFocus, "cbxLeaveHintFocus", QStringLiteral("Main Window on Top"), Options.LeaveHintFocus,
             [this] { cbxLeaveHintFocusClick(); });
        // Disabling the inner group also disables every hint check box inside it. It starts
        // disabled when hints are off, and later changes go through cbxShowTableHintsClick.
        TableHintOptionsGroup->setEnabled(Options.ShowTableHints);
        layout->addWidget(TableHintOptionsGroup);
        AddGroup(results, group);
    }

    // ---- File
    QWidget* filePage = nullptr;
    QVBoxLayout* file = AddSettingsPage(SettingsPageControl, filePage, "FileSettingsTab", QStringLiteral("File"));
    {
        auto* group = Named(new QGroupBox(QStringLiteral(" File Filters "), filePage), "FileFiltersGroup");
        auto* grid = new QGridLayout(group);
        FiltersListBox = Named(new QListWidget(group), "FiltersListBox");
        FileFilterEdit = Named(new QLineEdit(group), "FileFilterEdit");
        AddFileFilterBtn = Named(new QPushButton(QStringLiteral("Add"), group), "AddFileFilterBtn");
        RemoveFileFilterBtn = Named(new QPushButton(QStringLiteral("Remove"), group), "RemoveFileFilterBtn");
        EditFileFilterBtn = Named(new QPushButton(QStringLiteral("Edit"), group), "EditFileFilterBtn");
        SaveFiltersBtn = Named(new QPushButton(QStringLiteral("Save"), group), "SaveFiltersBtn");
        // The filter list spans rows 0 to 3 beside the four buttons. The entry edit takes row 4
        // across both columns.
        grid->addWidget(FiltersListBox, 0, 0, 4, 1);
        grid->addWidget(AddFileFilterBtn, 0, 1);
        grid->addWidget(RemoveFileFilterBtn, 1, 1);
        grid->addWidget(EditFileFilterBtn, 2, 1);
        grid->addWidget(SaveFiltersBtn, 3, 1, Qt::AlignTop);
        // FileFilterEdit is not bound to any option. The filter list and the edit are read and
        // changed only through the button handlers connected below.
        grid->addWidget(FileFilterEdit, 4, 0, 1, 2);
        connect(AddFileFilterBtn, &QPushButton::clicked, this, [this] { AddFileFilterBtnClick(); });
        connect(RemoveFileFilterBtn, &QPushButton::clicked, this, [this] { RemoveFileFilterBtnClick(); });
        connect(EditFileFilterBtn, &QPushButton::clicked, this, [this] { EditFileFilterBtnClick(); });
        connect(SaveFiltersBtn, &QPushButton::clicked, this, [this] { SaveFiltersBtnClick(); });
        AddGroup(file, group);
    }

    // ---- Look
    QWidget* lookPage = nullptr;
    QVBoxLayout* look = AddSettingsPage(SettingsPageControl, lookPage, "LookSettingsTab", QStringLiteral("Look"));
    {
        // The three radio groups sit side by side in a plain widget rather than a group box. Its
        // zero margins line it up with the group boxes below.
        auto* positions = new QWidget(lookPage);
        auto* row = new QHBoxLayout(positions);
        row->setContentsMargins(0, 0, 0, 0);
        const QStringList sides = {QStringLiteral("Top"), QStringLiteral("Bottom"), QStringLiteral("Right"),
                                   QStringLiteral("Left")};
        // Each radio group offers the same choices in the order Top, Bottom, Right, Left, so a
        // choice's index means the same side in all three. All three share TabPosRadioGroupClick,
        // which gets the clicked group as sender to tell them apart.
        auto radio = [&](TRadioGroup*& group, const char* name, const QString& caption) {
            group = new TRadioGroup(caption, sides, positions);
            group->setObjectName(QLatin1String(name));
            group->OnClick = [this](TRadioGroup* sender) { Guarded([&] { TabPosRadioGroupClick(sender); }); };
            row->addWidget(group);
        };
        radio(TabPosRadioGroup, "TabPosRadioGroup", QStringLiteral(" Main Tab Position "));
        radio(SettingsPosRadioGroup, "SettingsPosRadioGroup", QStringLiteral(" Settings Tab Position "));
        radio(TablesPosRadioGroup, "TablesPosRadioGroup", QStringLiteral("Tables Tab Position "));
        row->addStretch(1);
        AddGroup(look, positions);
    }
    {
        auto* group = Named(new QGroupBox(QStringLiteral(" Query Tabs "), lookPage), "TabOptionsGroup");
        auto* grid = new QGridLayout(group);
        InsertNewTabsCheck =
            NewOptionCheck(group, "InsertNewTabsCheck", QStringLiteral("Insert New Tabs After Main Query Tab"),
                           Options.InsertTabPreference);
        grid->addWidget(InsertNewTabsCheck, 0, 0, 1, 2);
        DefaultTabCombo = Named(new QComboBox(group), "DefaultTabCombo");
        // The box is editable, but NoInsert keeps typed text from being added to its list. Every
        // text change, including each typed character, is stored in DefaultTab, even when the text
        // matches no item.
        DefaultTabCombo->setEditable(true);
        DefaultTabCombo->setInsertPolicy(QComboBox::NoInsert);
        connect(DefaultTabCombo, &QComboBox::currentTextChanged, this,
                [this](const QString& text) { Options.DefaultTab = text; });
        grid->addWidget(new QLabel(QStringLiteral("Default Tab:"), group), 1, 0);
        grid->addWidget(DefaultTabCombo, 1, 1);
        DefaultBlankTabsCheck = NewOptionCheck(group, "DefaultBlankTabsCheck", QStringLiteral("Blank Tabs at Startup:"),
                                               Options.BlankTabsonStart);
        DefaultBlankTabsCombo = Named(new QComboBox(group), "DefaultBlankTabsCombo");
        // Items "0" to "5" are added so that each index equals the number it shows. Index 3
        // displays "3", and NBlankTabs is stored as that index.
        for (int n = 0; n <= 5; ++n)
            DefaultBlankTabsCombo->addItem(QString::number(n));
        DefaultBlankTabsCombo->setCurrentIndex(Options.NBlankTabs);
        RefuseTypedKeys(DefaultBlankTabsCombo);
        connect(DefaultBlankTabsCombo, &QComboBox::currentIndexChanged, this,
                [this](int index) { Options.NBlankTabs = index; });
        grid->addWidget(DefaultBlankTabsCheck, 2, 0);
        grid->addWidget(DefaultBlankTabsCombo, 2, 1, Qt::AlignLeft);
        AddGroup(look, group);
    }
    {
        auto* group = Named(new QGroupBox(QStringLiteral(" Messages and Lists "), lookPage), "LookOptionsGroup");
        auto* grid = new QGridLayout(group);
        cbxShowMessagesWindows =
            NewOptionCheck(group, "cbxShowMessagesWindows", QStringLiteral("Show Messages Window(s)"),
                           Options.ShowMessagesWindows, [this] { ShowMessagesPanels(Options.ShowMessagesWindows); });
        grid->addWidget(cbxShowMessagesWindows, 0, 0, 1, 2);
        OutputParamColorPanel = Named(new QToolButton(group), "OutputParamColorPanel");
        OutputParamColorPanel->setText(QStringLiteral("(output)"));
        // With auto-raise off, the button keeps its frame at all times instead of showing it only
        // on hover.
        OutputParamColorPanel->setAutoRaise(false);
        connect(OutputParamColorPanel, &QToolButton::clicked, this,
                [this] { Guarded([this] { OutputParamColorPanelClick(); }); });
        grid->addWidget(new QLabel(QStringLiteral("Color Output Parameters:"), group), 1, 0);
        grid->addWidget(OutputParamColorPanel, 1, 1, Qt::AlignLeft);
        AddGroup(look, group);
    }

    // ---- MySQL: the databases the administration tree loads.
    QVBoxLayout* mysql = AddSettingsPage(SettingsPageControl, TabSheet3, "TabSheet3", QStringLiteral("MySQL"));
    {
        auto* group = Named(new QGroupBox(QStringLiteral(" Administration "), TabSheet3), "AdminDatabasesGroup");
        auto* grid = new QGridLayout(group);
        // Load Databases is in column 0 and Available DBs in column 2, with the two arrow buttons
        // between them. Each arrow points toward the list that the selected database moves into.
        lbAdminDatabases = Named(new QListWidget(group), "lbAdminDatabases");
        lbAvailableDatabases = Named(new QListWidget(group), "lbAvailableDatabases");
        spAddAdminDB = Named(new QPushButton(QStringLiteral("<"), group), "spAddAdminDB");
        sbRemoveAdminDB = Named(new QPushButton(QStringLiteral(">"), group), "sbRemoveAdminDB");
        for (QPushButton* b : {spAddAdminDB, sbRemoveAdminDB})
            b->setMaximumWidth(Scaled(30));
        grid->addWidget(new QLabel(QStringLiteral("Load Databases:"), group), 0, 0);
        grid->addWidget(new QLabel(QStringLiteral("Available DBs:"), group), 0, 2);
        grid->addWidget(lbAdminDatabases, 1, 0, 2, 1);
        // Both lists span rows 1 and 2. The add button is aligned to the bottom of row 1 and the
        // remove button to the top of row 2, so the pair meets in the middle.
        grid->addWidget(spAddAdminDB, 1, 1, Qt::AlignBottom);
        grid->addWidget(sbRemoveAdminDB, 2, 1, Qt::AlignTop);
        grid->addWidget(lbAvailableDatabases, 1, 2, 2, 1);
        connect(spAddAdminDB, &QPushButton::clicked, this, [this] { spAddAdminDBClick(); });
        connect(sbRemoveAdminDB, &QPushButton::clicked, this, [this] { sbRemoveAdminDBClick(); });
        // Double-clicking an item does the same as the button pointing away from its list: an
        // available database is added, and a loaded one is removed.
        connect(lbAvailableDatabases, &QListWidget::itemDoubleClicked, this, [this] { spAddAdminDBClick(); });
        connect(lbAdminDatabases, &QListWidget::itemDoubleClicked, this, [this] { sbRemoveAdminDBClick(); });
        AddGroup(mysql, group);
    }

    // ---- Help
    QVBoxLayout* help = AddSettingsPage(SettingsPageControl, TabSheet4, "TabSheet4", QStringLiteral("Help"));
    {
        auto* group = Named(new QGroupBox(QStringLiteral(" Help "), TabSheet4), "HelpOptionsGroup");
        auto* row = new QHBoxLayout(group);
        HelpIndexEdit = NewOptionEdit(group, "HelpIndexEdit", Options.HelpIndexPage);
        SpeedButton2 = Named(new QToolButton(group), "SpeedButton2");
        SpeedButton2->setText(QStringLiteral("..."));
        connect(SpeedButton2, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton2Click(); }); });
        row->addWidget(new QLabel(QStringLiteral("Help Index:"), group));
        // Stretch factor 1 gives the help path all spare width, leaving the label and the "..."
        // button at their natural size.
        row->addWidget(HelpIndexEdit, 1);
        row->addWidget(SpeedButton2);
        AddGroup(help, group);
    }

    // A panel dragged on a page that is hidden at close is still written as dragged.
    for (QSplitter* split : {MainSplitter, StructureSplitter, qobject_cast<QSplitter*>(HistoryListPanel->parentWidget()),
                             AdminSplitter, AdminVertSplitter})
        if (split)
            connect(split, &QSplitter::splitterMoved, this, [this] { CollectPanelSizes(); });

    // The run mode's box sits on the editing bar, where it is at hand while typing.
    cbAutoRun = NewOptionCheck(ToolPanel, "cbAutoRun", QStringLiteral("&Auto Run Queries"), Options.AutoRunOn,
                               [this] { cbAutoRunClick(); });
    // The run-mode box was created with ToolPanel as its parent and is added after a separator,
    // which sets it apart from the tools already on the bar.
    ToolPanel->addSeparator();
    ToolPanel->addWidget(cbAutoRun);
}
