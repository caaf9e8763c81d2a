// The added query tabs with their close questions, the key handling of the query editors, the
// status panels they write, the Edit menu and the editing and appearance commands. The file
// commands and printing are in MainWindow_Files.cpp.
#include "core/sql/StatementText.h"
#include "core/util/SettingsKey.h"
#include "platform/Registry.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/SyntaxMemo.h"
#include "workbench/MainWindow.h"
#include "workbench/MemoViewer.h"
#include "workbench/MessagesWindow.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTime>
#include <QToolBar>

namespace {

QString CaretPanelText(const TCaretPos& caret)
{
    return QString::asprintf("%6d:%4d", caret.Line + 1, caret.Column + 1);
}

// Both the main Return key and the keypad Enter key count, so either one runs a query.
bool IsEnterKey(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// The digit "0" to "9" of a key, -1 for any other key.
int DigitOf(const QKeyEvent& key)
{
    // Qt gives the keys 0 to 9 consecutive codes, so the digit is the key's distance from Key_0.
    // For example, Key_7 gives 7.
    return key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9 ? key.key() - Qt::Key_0 : -1;
}

// The names of the stored values under SettingsKey. LoadEditorPreferences reads them and
// StoreEditorPreferences writes them.
const QString kHighlightingValue = QStringLiteral("Highlighting - SQL");
const QString kKeyAssignmentsValue = QStringLiteral("Key Assignments - SQL");

// Shown by both key-press handlers when a key is typed while the window is neither off-line nor
// connected.
const QString kMustConnect =
    QStringLiteral("You must connect to a database before submitting commands.  \r\rFrom the menu bar, select "
                   "Database | Connect... or select Work Off-Line to use editor without database.");

} // namespace

// ---------------------------------------------------------------------------------------------
// Commands

void TOveltForm::CreateQueryTabCommands()
{
    // Supplies the standard icons of the editing bar's buttons.
    QStyle* st = style();
    // Connects an action's trigger to a member handler. Each handler is run inside Guarded.
    auto on = [this](QAction* action, void (TOveltForm::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    // Gives the action an object name and returns it, so it can be named as it is created.
    auto named = [](QAction* action, const char* name) {
        action->setObjectName(QLatin1String(name));
        return action;
    };

    // The File menu: the tab and file commands above "Exit".
    auto* file = qobject_cast<QMenu*>(Exit1->associatedObjects().value(0));
    // Each item is inserted just before Exit1, so the items end up above "Exit" in the order they
    // are created.
    auto fileItem = [&](const char* name, const QString& caption) {
        auto* a = named(new QAction(caption, this), name);
        file->insertAction(Exit1, a);
        return a;
    };
    NewTab1 = fileItem("NewTab1", QStringLiteral("&New Tab"));
    Open1 = fileItem("Open1", QStringLiteral("&Open in Query Tab"));
    OpeninNewTab1 = fileItem("OpeninNewTab1", QStringLiteral("Open in &New Tab"));
    // Separators also go in just before Exit1, so each one lands between the groups created before
    // and after it.
    file->insertSeparator(Exit1);
    Save1 = fileItem("Save1", QStringLiteral("&Save"));
    Save1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveAs1 = fileItem("SaveAs1", QStringLiteral("Save &As..."));
    SaveAll1 = fileItem("SaveAll1", QStringLiteral("Save &All"));
    file->insertSeparator(Exit1);
    Close1 = fileItem("Close1", QStringLiteral("&Close"));
    CloseAll1 = fileItem("CloseAll1", QStringLiteral("Close All"));
    // Close All starts off. NewQueryTab turns it on, and it goes off again once no added tab is
    // left.
    CloseAll1->setEnabled(false);
    file->insertSeparator(Exit1);
    Print1 = fileItem("Print1", QStringLiteral("&Print"));
    PrintPreview1 = fileItem("PrintPreview1", QStringLiteral("Print Pre&view"));
    file->insertSeparator(Exit1);

    // The Edit menu, after the File menu.
    Edit1 = new QMenu(QStringLiteral("&Edit"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The Edit menu is inserted before the menu bar's second entry, so it follows the first one.
    // When the bar has fewer entries, value(1) is null and Qt appends the menu instead.
    menuBar()->insertMenu(menuBar()->actions().value(1), Edit1);
    // Adds each item to the end of the Edit menu, in creation order.
    auto editItem = [&](const char* name, const QString& caption) { return named(Edit1->addAction(caption), name); };
    Copy1 = editItem("Copy1", QStringLiteral("&Copy"));
    Paste1 = editItem("Paste1", QStringLiteral("&Paste"));
    SelectAll1 = editItem("SelectAll1", QStringLiteral("Select &All"));
    SelectAll1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    ClearWindow1 = editItem("ClearWindow1", QStringLiteral("&Clear Window"));
    Edit1->addSeparator();
    GroupedUndo1 = editItem("GroupedUndo1", QStringLiteral("Grouped Undo"));
    // Only the check mark matters. Undo and Redo read it each time to choose between grouped and
    // single steps.
    GroupedUndo1->setCheckable(true);
    Edit1->addSeparator();
    Font1 = editItem("Font1", QStringLiteral("&Font..."));
    Background1 = editItem("Background1", QStringLiteral("&Background..."));
    EditorPrefs = editItem("EditorPrefs", QStringLiteral("&Preferences..."));
    SyncColorsCheck = editItem("SyncColorsCheck", QStringLiteral("Synchronize Colors"));
    SyncColorsCheck->setCheckable(true);
    // "Synch Colours" of the settings: the tick and the flag start from the stored option.
    FSyncColors = Options.SynchColours;
    // FSyncColors is the flag the preference and colour commands test. The tick only mirrors it.
    SyncColorsCheck->setChecked(FSyncColors);
    // Each time the menu opens, Edit1Click turns the clipboard items on or off, depending on
    // whether the current page holds an editor.
    connect(Edit1, &QMenu::aboutToShow, this, [this] { Guarded([&] { Edit1Click(); }); });

    // The editing bar.
    auto button = [&](const char* name, const QString& caption, QStyle::StandardPixmap icon) {
        // The tooltip repeats the caption because the bar may show only the icon.
        QAction* a = named(ToolPanel->addAction(st->standardIcon(icon), caption), name);
        a->setToolTip(caption);
        return a;
    };
    OpenScriptBtn = button("OpenScriptBtn", QStringLiteral("Open Script"), QStyle::SP_DialogOpenButton);
    SpeedButton1 = button("SpeedButton1", QStringLiteral("Save current file"), QStyle::SP_DialogSaveButton);
    ToolPanel->addSeparator();
    PrintButton = button("PrintButton", QStringLiteral("Print"), QStyle::SP_FileIcon);
    PreviewButton = button("PreviewButton", QStringLiteral("Print Preview"), QStyle::SP_FileDialogContentsView);
    ToolPanel->addSeparator();
    UndoButton = button("UndoButton", QStringLiteral("Undo last action"), QStyle::SP_ArrowLeft);
    RedoButton = button("RedoButton", QStringLiteral("Redo last action"), QStyle::SP_ArrowRight);
    ToolPanel->addSeparator();
    // These buttons and the indent buttons get no standard icon, only their text.
    CutButton = named(ToolPanel->addAction(QStringLiteral("Cut")), "CutButton");
    CopyButton = named(ToolPanel->addAction(QStringLiteral("Copy")), "CopyButton");
    PasteButton = named(ToolPanel->addAction(QStringLiteral("Paste")), "PasteButton");
    ToolPanel->addSeparator();
    IndentButton = named(ToolPanel->addAction(QStringLiteral("Indent")), "IndentButton");
    IndentButton->setToolTip(QStringLiteral("Indent selected lines"));
    UndentButton = named(ToolPanel->addAction(QStringLiteral("Unindent")), "UndentButton");
    UndentButton->setToolTip(QStringLiteral("Un-indent selected lines"));
    ToolPanel->addSeparator();
    EditorSettingsButton =
        button("EditorSettingsButton", QStringLiteral("Editor Preferences"), QStyle::SP_FileDialogListView);

    // The pop-up menu of the tab strip.
    PageControlPopUp = new QMenu(PageControl1);
    PageControlPopUp->setObjectName(QStringLiteral("PageControlPopUp"));
    OpenTab1 = named(PageControlPopUp->addAction(QStringLiteral("Open New Query Tab")), "OpenTab1");
    CloseTab1 = named(PageControlPopUp->addAction(QStringLiteral("Close Tab")), "CloseTab1");
    Clear2 = named(PageControlPopUp->addAction(QStringLiteral("&Clear")), "Clear2");
    // With a custom policy, the tab bar reports right-clicks through customContextMenuRequested,
    // giving the position in its own coordinates. The position is mapped to global coordinates
    // before the pop-up opens.
    PageControl1->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PageControl1->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The pop-up acts on the page whose tab was clicked.
        const int index = PageControl1->tabBar()->tabAt(pos);
        // tabAt gives -1 over the empty part of the strip. The current page then stays, and the
        // pop-up still opens.
        if (index >= 0)
            PageControl1->setCurrentIndex(index);
        PageControlPopUp->popup(PageControl1->tabBar()->mapToGlobal(pos));
    });

    // A menu item and its toolbar or pop-up twin share one handler, so they always act the same
    // way.
    for (QAction* a : {NewTab1, OpenTab1})
        on(a, &TOveltForm::OpenTab1Click);
    on(Open1, &TOveltForm::Open1Click);
    on(OpenScriptBtn, &TOveltForm::OpenScriptBtnClick);
    on(OpeninNewTab1, &TOveltForm::OpeninNewTab1Click);
    for (QAction* a : {Clear2, ClearWindow1})
        on(a, &TOveltForm::ClearWindow1Click);
    for (QAction* a : {Print1, PrintButton})
        on(a, &TOveltForm::PrintButtonClick);
    for (QAction* a : {PrintPreview1, PreviewButton})
        on(a, &TOveltForm::PreviewButtonClick);
    for (QAction* a : {Save1, SpeedButton1})
        on(a, &TOveltForm::Save1Click);
    on(SaveAs1, &TOveltForm::SaveAs1Click);
    on(SaveAll1, &TOveltForm::SaveAll1Click);
    for (QAction* a : {Close1, CloseTab1})
        on(a, &TOveltForm::CloseTab1Click);
    on(CloseAll1, &TOveltForm::CloseAll1Click);
    on(Copy1, &TOveltForm::Copy1Click);
    on(Paste1, &TOveltForm::Paste1Click);
    on(SelectAll1, &TOveltForm::SelectAll1Click);
    on(CutButton, &TOveltForm::CutButtonClick);
    on(CopyButton, &TOveltForm::CopyButtonClick);
    on(PasteButton, &TOveltForm::PasteButtonClick);
    on(UndoButton, &TOveltForm::UndoButtonClick);
    on(RedoButton, &TOveltForm::RedoButtonClick);
    on(GroupedUndo1, &TOveltForm::GroupedUndo1Click);
    on(IndentButton, &TOveltForm::IndentButtonClick);
    on(UndentButton, &TOveltForm::UndentButtonClick);
    on(Font1, &TOveltForm::Font1Click);
    on(Background1, &TOveltForm::Background1Click);
    for (QAction* a : {EditorPrefs, EditorSettingsButton})
        on(a, &TOveltForm::EditorPrefsClick);
    on(SyncColorsCheck, &TOveltForm::SyncColorsCheckClick);

    // Both base editors get the query-editor set-up and the drop and file-read hooks. Each hook
    // captures its own editor, so the handler knows which one raised it.
    for (TSyntaxMemo* memo : {SyntaxMemo1, HistoryMemo}) {
        memo->UseQueryEditorSettings();
        memo->OnDropFiles = [this, memo](const QStringList& paths) { Guarded([&] { OpenDroppedFiles(memo, paths); }); };
        memo->OnFileRead = [this, memo](const QString& path, const TDecodedFileText& read) {
            ReportFileRead(memo, path, read);
        };
    }
    // The hook returns whether the editor drops the key. drop stays false unless the handler
    // itself sets it.
    SyntaxMemo1->OnKeyDown = [this](QKeyEvent& key) {
        bool drop = false;
        Guarded([&] { drop = SyntaxMemo1KeyDown(key); });
        return drop;
    };
    SyntaxMemo1->OnKeyPress = [this](const QString& key) {
        bool drop = false;
        Guarded([&] { drop = SyntaxMemo1KeyPress(key); });
        return drop;
    };
}

// ---------------------------------------------------------------------------------------------
// Added tabs

TQueryPage* TOveltForm::NewQueryTab()
{
    // FAddedTabCount counts the added tabs that are open. NewQueryTab raises it and CloseQueryTab
    // lowers it, so the limit applies to open tabs, not to tabs ever made.
    if (FAddedTabCount == MaxAddedTabs) {
        Dialogs().MessageDlg(QString::asprintf("You can only open %d new tabs or files.", MaxAddedTabs), mtError, mbOK);
        return nullptr;
    }
    ++FAddedTabCount;
    // After closing a middle tab the count names a tab that is still there: the next free number.
    int number = FAddedTabCount;
    // For example, with "Query 1" to "Query 3" open, closing "Query 1" makes the count 2. The next
    // tab raises the count to 3, finds "Query 3" in use and is captioned "Query 4".
    while (TabCaptionInUse(QStringLiteral("Query %1").arg(number), nullptr))
        ++number;
    const QString caption = QStringLiteral("Query %1").arg(number);
    // The number is followed by the time of day, so closing and adding never repeats a name.
    int stamp = QTime::currentTime().msecsSinceStartOfDay();
    QString name;
    // If a widget with that name already exists under the page control, the stamp is raised by one
    // and the name built again, until it is free.
    do
        name = QStringLiteral("QueryTab%1%2").arg(FAddedTabCount).arg(stamp++);
    while (PageControl1->findChild<QWidget*>(name));

    // The editor's object name and its Tag property come from the page name and the count at
    // creation.
    auto* memo = new TSyntaxMemo;
    memo->setObjectName(name + QStringLiteral("Mgs"));
    memo->Clear();
    memo->setProperty("Tag", FAddedTabCount);
    // The editors share one set-up: the highlighting and the keys of the preferences.
    memo->SetHighlightStyles(SyntaxMemo1->HighlightStyles());
    memo->SetKeyAssignments(SyntaxMemo1->KeyAssignments());
    // ApplyLexicalRules runs after the styles are copied, on the new editor only.
    ApplyLexicalRules(memo);
    auto* sheet = new TQueryPage(memo, name, name + QStringLiteral("Panel"));
    // For example, with pages [Query, Query 1, Query 2, Results] and QueryTab at 0, at starts at
    // 1. It passes both added tabs, whose editors are in FTabMemos, and the new tab goes in at 3,
    // before Results.
    if (Options.InsertTabPreference) {
        // After the main query tab and the added tabs that already follow it, in their order.
        int at = PageControl1->indexOf(QueryTab) + 1;
        while (at < PageControl1->count() && IndexOfTabMemo(FindTabMemo(PageControl1->widget(at))) >= 0)
            ++at;
        PageControl1->insertTab(at, sheet, caption);
    } else {
        PageControl1->addTab(sheet, caption);
    }
    PageControl1->setCurrentWidget(sheet);
    // The hooks are bound before the editor joins FTabMemos, so IndexOfTabMemo is -1 for it until
    // the push_back below.
    BindQueryMemo(memo);
    FTabMemos.push_back(memo);

    // Each added tab has its own messages window, wired to the search hits and set in the main
    // editor's font.
    auto* messages = new TMessagesForm(sheet, name + QStringLiteral("Messages"));
    WireSearchHits(messages);
    messages->SetMemoFont(SyntaxMemo1->Font());
    TMessageWindowPanel* panel = sheet->MessagesPanel();
    panel->SetMessagesWindow(messages);
    // As high as the query page's panel was last made.
    panel->SetMessagesPanelHeight(MessagesPanel->MessagesPanelHeight());
    // The panel is docked first and then shown or hidden according to the option, so a hidden
    // panel is already in place when it is turned on.
    panel->DockWindow();
    panel->SetVisible(Options.ShowMessagesWindows);

    // From here on, the editing buttons and the caret panel act on the new editor.
    FActiveMemo = memo;
    PageControl1->setCurrentWidget(sheet);
    CloseAll1->setEnabled(true);
    return sheet;
}

void TOveltForm::BindQueryMemo(TSyntaxMemo* memo)
{
    // The added editors route their keys to the QueryMemo handlers, not to the SyntaxMemo1 ones.
    // They therefore have no bookmark keys, and Enter is not dropped in them.
    memo->OnKeyDown = [this, memo](QKeyEvent& key) {
        bool drop = false;
        Guarded([&] { drop = QueryMemoKeyDown(memo, key); });
        return drop;
    };
    memo->OnKeyPress = [this, memo](const QString& key) {
        bool drop = false;
        Guarded([&] { drop = QueryMemoKeyPress(memo, key); });
        return drop;
    };
    memo->OnChange = [this, memo] { Guarded([&] { QueryMemoChange(memo); }); };
    memo->OnDropFiles = [this, memo](const QStringList& paths) { Guarded([&] { OpenDroppedFiles(memo, paths); }); };
    memo->OnFileRead = [this, memo](const QString& path, const TDecodedFileText& read) {
        ReportFileRead(memo, path, read);
    };
    // Only the active editor writes the caret panel, so an editor in the background cannot
    // overwrite it.
    memo->OnCaretMove = [this, memo](int line, int column) {
        if (FActiveMemo == memo)
            StatusPanels[0]->setText(CaretPanelText({line, column}));
    };
}

void TOveltForm::CloseQueryTab(QWidget* Sheet)
{
    if (!Sheet)
        return;
    // Only pages whose editor is in FTabMemos can close. The base pages, and pages with no editor
    // as a direct child, get the error instead.
    TSyntaxMemo* memo = FindTabMemo(Sheet);
    const auto found = std::find(FTabMemos.begin(), FTabMemos.end(), memo);
    if (!memo || found == FTabMemos.end()) {
        Dialogs().MessageDlg(QStringLiteral("The base tabs cannot be closed."), mtError, mbOK);
        return;
    }
    // All hooks are emptied before the page goes, so the editor calls none of this window's
    // handlers from here on.
    memo->OnKeyDown = nullptr;
    memo->OnKeyPress = nullptr;
    memo->OnChange = nullptr;
    memo->OnCaretMove = nullptr;
    memo->OnDropFiles = nullptr;
    memo->OnFileRead = nullptr;
    --FAddedTabCount;
    FTabMemos.erase(found);
    // The page change below names the editor of the page that follows, when it has one.
    if (FActiveMemo == memo)
        FActiveMemo = SyntaxMemo1;
    if (FQueryMemo == memo)
        FQueryMemo = SyntaxMemo1;
    PageControl1->removeTab(PageControl1->indexOf(Sheet));
    // Deleting the page also deletes its child widgets, the editor and messages window among them.
    delete Sheet;
    // After the removal, the tab whose caption, without '&', equals Options.DefaultTab is
    // selected. If no tab matches, Qt's choice of current page stays.
    for (int i = 0; i < PageControl1->count(); ++i)
        if (QString(PageControl1->tabText(i)).remove(QLatin1Char('&')) == Options.DefaultTab) {
            PageControl1->setCurrentIndex(i);
            break;
        }
    if (FTabMemos.empty())
        CloseAll1->setEnabled(false);
}

TSyntaxMemo* TOveltForm::FindTabMemo(QWidget* Sheet) const
{
    // Only a direct child of the page counts, and the first one found is returned. A null page
    // gives null.
    return Sheet ? Sheet->findChild<TSyntaxMemo*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

int TOveltForm::IndexOfTabMemo(TSyntaxMemo* Memo) const
{
    const auto found = std::find(FTabMemos.begin(), FTabMemos.end(), Memo);
    // Gives the editor's position among the added editors. It is -1 for the base editors and for
    // null.
    return found == FTabMemos.end() ? -1 : static_cast<int>(found - FTabMemos.begin());
}

bool TOveltForm::ContainsSyntaxMemo(QWidget* Control) const
{
    // True only when the control has an editor as a direct child.
    return FindTabMemo(Control) != nullptr;
}

// Looks at the page and at each of its direct children, so it finds an editor at most two levels
// below the page.
bool TOveltForm::ActivePageHasMemo() const
{
    QWidget* page = PageControl1->currentWidget();
    if (!page)
        return false;
    if (ContainsSyntaxMemo(page))
        return true;
    for (QWidget* child : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (ContainsSyntaxMemo(child))
            return true;
    return false;
}

// Finds the page that has the editor anywhere below it. It returns null for a null editor or for
// one that is on no page.
QWidget* TOveltForm::PageOfMemo(TSyntaxMemo* memo) const
{
    for (int i = 0; i < PageControl1->count(); ++i) {
        QWidget* page = PageControl1->widget(i);
        if (memo && page->isAncestorOf(memo))
            return page;
    }
    return nullptr;
}

QString TOveltForm::MemoDisplayName(TSyntaxMemo* memo) const
{
    // A file's title wins over the tab caption.
    if (!memo->FileTitle().isEmpty())
        return memo->FileTitle();
    // The caption is used without the '&' accelerator marks. For an editor on no page, indexOf
    // gives -1 and tabText gives an empty name.
    return QString(PageControl1->tabText(PageControl1->indexOf(PageOfMemo(memo)))).remove(QLatin1Char('&'));
}

int TOveltForm::AskSaveChanges(TSyntaxMemo* memo, TMsgDlgButtons buttons)
{
    // Returns the dialog's result, such as mrYes or mrCancel. The caller chooses which buttons are
    // offered.
    return Dialogs().MessageDlg(QStringLiteral("Save changes to ") + MemoDisplayName(memo) + QStringLiteral("?"),
                                mtConfirmation, buttons);
}

void TOveltForm::CloseTab1Click()
{
    // The question is about FActiveMemo, while the page closed below is the current page.
    if (FActiveMemo && FActiveMemo->Modified()) {
        const int answer = AskSaveChanges(FActiveMemo, mbYes | mbNo | mbCancel);
        if (answer == mrCancel)
            return;
        // A save that did not happen must not cost the text.
        if (answer == mrYes && !SaveMemoToFile(FActiveMemo))
            return;
    }
    QWidget* page = PageControl1->currentWidget();
    // The main query tab is never closed: its editor is cleared instead.
    if (page == QueryTab) {
        ClearQueryMemo(SyntaxMemo1);
        return;
    }
    CloseQueryTab(page);
    // After an added tab closes, the main query tab is shown and PageControl1Change runs for the
    // new page.
    PageControl1->setCurrentWidget(QueryTab);
    PageControl1Change();
}

bool TOveltForm::CloseAllQueryTabs()
{
    bool yesToAll = false;
    bool noToAll = false;
    // The loop walks backwards because CloseQueryTab erases the editor from FTabMemos. Going
    // backwards, each erase shifts only entries that have already been visited.
    for (auto i = static_cast<qsizetype>(FTabMemos.size()) - 1; i >= 0; --i) {
        TSyntaxMemo* memo = FTabMemos[i];
        QWidget* sheet = PageOfMemo(memo);
        // An unmodified tab closes without a question.
        if (!memo->Modified()) {
            CloseQueryTab(sheet);
            continue;
        }
        // No to All closes the remaining tabs without saving them, as the answer says.
        if (noToAll) {
            CloseQueryTab(sheet);
            continue;
        }
        // After Yes to All, each later modified tab is saved without asking.
        int answer = mrYesToAll;
        if (!yesToAll)
            answer = AskSaveChanges(memo, mbYes | mbNo | mbCancel | mbYesToAll | mbNoToAll);
        if (answer == mrCancel)
            return false;
        // Yes with a cancelled Save As or a failed write counts as Cancel: the text stays.
        if ((answer == mrYes || answer == mrYesToAll) && !SaveMemoToFile(memo))
            return false;
        // For example, with three modified tabs, answering Yes to All on the last one saves it and
        // sets yesToAll. The other two are then saved and closed without questions.
        yesToAll = yesToAll || answer == mrYesToAll;
        // Only a No to All answer sets the flag. Any other answer leaves it false, and the flag is
        // tested before any further question.
        noToAll = answer == mrNoToAll;
        CloseQueryTab(sheet);
    }
    // The main editor is never closed, only cleared. An unmodified one is cleared without asking.
    if (!SyntaxMemo1->Modified()) {
        ClearQueryMemo(SyntaxMemo1);
        return true;
    }
    // After No to All, the main editor keeps its modified text; it is neither saved nor cleared.
    if (noToAll)
        return true;
    int answer = mrYes;
    if (!yesToAll)
        answer = AskSaveChanges(SyntaxMemo1, mbYes | mbNo | mbCancel);
    if (answer == mrCancel)
        return false;
    // Answering No returns true but leaves the main editor's text in place. Only a successful save
    // clears it.
    if (answer == mrYes) {
        if (!SaveMemoToFile(SyntaxMemo1))
            return false;
        ClearQueryMemo(SyntaxMemo1);
    }
    return true;
}

void TOveltForm::CloseAll1Click()
{
    // The result is not used: the enabled state of Close All is worked out from the tabs that
    // remain.
    CloseAllQueryTabs();
    // A cancelled Close All leaves tabs behind, which Close All must still reach.
    CloseAll1->setEnabled(!FTabMemos.empty());
    PageControl1->setCurrentWidget(QueryTab);
    PageControl1Change();
}

void TOveltForm::OpenTab1Click()
{
    NewQueryTab();
}

// ---------------------------------------------------------------------------------------------
// Keys and changes of the editors

bool TOveltForm::SyntaxMemo1KeyDown(QKeyEvent& Key)
{
    // Ctrl+Shift+K followed by a digit sets that bookmark at the caret. Ctrl+Shift+Q followed by a
    // digit jumps to it.
    const int digit = DigitOf(Key);
    if (FSetBookmarkPending && digit >= 0) {
        // The digit's key-down passes, but FSwallowKey makes SyntaxMemo1KeyPress drop the
        // character it would type.
        FSwallowKey = true;
        const TCaretPos caret = SyntaxMemo1->CaretPos();
        SyntaxMemo1->SetBookmark(digit, caret.Line, caret.Column);
        FSetBookmarkPending = false;
        return false;
    }
    if (FGotoBookmarkPending && digit >= 0) {
        FSwallowKey = true;
        SyntaxMemo1->GotoBookmark(digit);
        FGotoBookmarkPending = false;
        return false;
    }
    const Qt::KeyboardModifiers mods = Key.modifiers();
    bool drop = false;
    // Any other Ctrl+Shift key clears both pending flags, which ends an unfinished bookmark
    // command.
    if (mods.testFlag(Qt::ShiftModifier) && mods.testFlag(Qt::ControlModifier)) {
        FSetBookmarkPending = Key.key() == Qt::Key_K;
        FGotoBookmarkPending = Key.key() == Qt::Key_Q;
        // The first key of a bookmark command is the command's, not the editor's.
        drop = FSetBookmarkPending || FGotoBookmarkPending;
    }
    // In run mode 0, when on-line, Enter runs the whole editor text, not only the current
    // statement.
    if (!FWorkOffLine && IsEnterKey(Key) && FRunMode == 0) {
        QString text;
        // "#" lines go on every connection; literals read as the connection's server reads them.
        TLexicalRules rules = FLexicalRules;
        rules.HashComments = true;
        StripHashComments(SyntaxMemo1->Lines(), text, rules);
        RunQuery(text);
        // Dropped here, not by its text: keypad Enter and Shift+Enter must not type a line break either.
        drop = true;
    }
    // The caret is read before the editor handles the key, so the panel shows the position before
    // this key takes effect.
    StatusPanels[0]->setText(CaretPanelText(SyntaxMemo1->CaretPos()));
    // The Insert key switches the mode once the editor has the key.
    bool insert = SyntaxMemo1->InsertMode();
    // For example, in insert mode a plain Insert key shows "OVR" ahead of the editor's own switch.
    // Shift+Insert and other combinations leave the mode shown as it was.
    if (Key.key() == Qt::Key_Insert && mods == Qt::NoModifier)
        insert = !insert;
    StatusPanels[2]->setText(insert ? QStringLiteral("INS") : QStringLiteral("OVR"));
    return drop;
}

bool TOveltForm::SyntaxMemo1KeyPress(const QString& Key)
{
    // The swallowed character also clears both pending flags, so a bookmark command never outlives
    // its digit.
    if (FSwallowKey) {
        FSwallowKey = false;
        FSetBookmarkPending = false;
        FGotoBookmarkPending = false;
        return true;
    }
    // Key-down has already run the query for Enter, so its carriage return is not typed.
    if (!FWorkOffLine && Key == QLatin1String("\r") && FRunMode == 0)
        return true;
    // Every typed key is refused, with the message, while the window is on-line but not connected.
    if (!FWorkOffLine && !FConnected) {
        Dialogs().MessageDlg(kMustConnect, mtError, mbOK);
        return true;
    }
    return false;
}

void TOveltForm::SyntaxMemo1Change()
{
    // This editor reports changes of its text only, never a caret move, so no change
    // notification has to be passed over after an arrow key.
    if (!FWorkOffLine && !FQueryRunning)
        RunButton->setEnabled(!SyntaxMemo1->Text().trimmed().isEmpty());
    // Panel 1 shows "Modified" and goes blank once the editor is unmodified.
    StatusPanels[1]->setText(SyntaxMemo1->Modified() ? QStringLiteral("Modified") : QString());
}

bool TOveltForm::QueryMemoKeyDown(TSyntaxMemo* Sender, QKeyEvent& Key)
{
    // Only Enter while on-line does anything. The key is never dropped, so the editor still types
    // the line break.
    if (!IsEnterKey(Key) || FWorkOffLine)
        return false;
    // Retitling acts on FActiveMemo, not on the sender.
    if (Sender != SyntaxMemo1)
        RetitleAddedTab();
    // In any other run mode, Enter only retitles the tab.
    if (FRunMode == 0)
        RunQuery(Sender->Text());
    return false;
}

void TOveltForm::RetitleAddedTab()
{
    // A tab that holds a file keeps the file's name.
    if (!FActiveMemo || IndexOfTabMemo(FActiveMemo) < 0 || !FActiveMemo->toolTip().isEmpty())
        return;
    // For example, the first non-empty line "select * from customers" becomes the caption "select
    // * from custo", and SetTabCaption may add a number.
    for (const QString& line : FActiveMemo->Lines())
        if (!line.isEmpty()) {
            SetTabCaption(PageOfMemo(FActiveMemo), line.left(19));
            return;
        }
}

bool TOveltForm::TabCaptionInUse(const QString& caption, const QWidget* except) const
{
    // Captions are compared without '&' on both sides. Passing a null except checks every tab.
    for (int i = 0; i < PageControl1->count(); ++i)
        if (PageControl1->widget(i) != except &&
            QString(PageControl1->tabText(i)).remove(QLatin1Char('&')) == QString(caption).remove(QLatin1Char('&')))
            return true;
    return false;
}

void TOveltForm::SetTabCaption(QWidget* page, const QString& caption)
{
    const int index = PageControl1->indexOf(page);
    if (index < 0)
        return;
    // Two tabs of one caption (two files of one name in different folders) could not be told apart.
    QString unique = caption;
    // For example, if "a.sql" is taken on another tab, the captions "a.sql (2)", "a.sql (3)" and
    // so on are tried. Each is built from the original caption, never from an earlier attempt.
    for (int n = 2; TabCaptionInUse(unique, page); ++n)
        unique = QStringLiteral("%1 (%2)").arg(caption).arg(n);
    PageControl1->setTabText(index, unique);
}

bool TOveltForm::QueryMemoKeyPress(TSyntaxMemo* Sender, const QString& Key)
{
    Q_UNUSED(Sender);
    Q_UNUSED(Key);
    // Same rule as in SyntaxMemo1KeyPress: while on-line and unconnected, every typed key is
    // refused with the message.
    if (!FWorkOffLine && !FConnected) {
        Dialogs().MessageDlg(kMustConnect, mtError, mbOK);
        return true;
    }
    return false;
}

void TOveltForm::QueryMemoChange(TSyntaxMemo* Sender)
{
    StatusPanels[0]->setText(CaretPanelText(Sender->CaretPos()));
    StatusPanels[1]->setText(Sender->Modified() ? QStringLiteral("Modified") : QString());
    // Here any text at all, even blanks only, turns Run on. The main editor instead requires text
    // that is not all whitespace.
    if (!FWorkOffLine && !FQueryRunning)
        RunButton->setEnabled(!Sender->Text().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Edit menu and editing commands

void TOveltForm::Edit1Click()
{
    // The four items are enabled only when the current page or one of its direct children holds an
    // editor.
    const bool memo = ActivePageHasMemo();
    for (QAction* a : {Copy1, Paste1, SelectAll1, ClearWindow1})
        a->setEnabled(memo);
}

// On the Results page the showing memo viewer takes the clipboard commands, and the focus.
static QPlainTextEdit* ShownMemoViewer(const QTabWidget* pages, const QWidget* resultsTab)
{
    // Returns null unless the Results page is current and the memo viewer exists and is visible.
    // As a side effect, it moves the focus into the viewer.
    if (pages->currentWidget() != resultsTab || !DBMemoFrm || !DBMemoFrm->isVisible())
        return nullptr;
    DBMemoFrm->DBMemo1->setFocus();
    return DBMemoFrm->DBMemo1;
}

void TOveltForm::Copy1Click()
{
    if (QPlainTextEdit* viewer = ShownMemoViewer(PageControl1, ResultsTab))
        viewer->copy();
    else if (TSyntaxMemo* memo = FActiveMemo ? FActiveMemo : SyntaxMemo1)
        memo->CopyToClipboard();
}

void TOveltForm::Paste1Click()
{
    if (QPlainTextEdit* viewer = ShownMemoViewer(PageControl1, ResultsTab))
        viewer->paste();
    else if (TSyntaxMemo* memo = FActiveMemo ? FActiveMemo : SyntaxMemo1)
        memo->PasteFromClipboard();
}

void TOveltForm::SelectAll1Click()
{
    if (QPlainTextEdit* viewer = ShownMemoViewer(PageControl1, ResultsTab)) {
        viewer->selectAll();
        return;
    }
    // On a page without the editor the keys belong to the control the user is in: selecting the
    // hidden editor's text and moving the keyboard there let the next keys replace it unseen.
    if (!FActiveMemo || PageOfMemo(FActiveMemo) != PageControl1->currentWidget()) {
        SelectAllInFocus();
        return;
    }
    FActiveMemo->SelectAll();
    FActiveMemo->setFocus();
}

void TOveltForm::SelectAllInFocus()
{
    QWidget* focus = QApplication::focusWidget();
    // Focus that lies in another window is left alone.
    if (!focus || focus->window() != this)
        return;
    // The combo box is checked first. Only an editable combo has a line edit to select in, so a
    // non-editable combo ends the chain with nothing selected, as do controls of unlisted types.
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    else if (auto* line = qobject_cast<QLineEdit*>(focus))
        line->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus))
        spin->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        plain->selectAll();
    else if (auto* rich = qobject_cast<QTextEdit*>(focus))
        rich->selectAll();
    else if (auto* view = qobject_cast<QAbstractItemView*>(focus))
        view->selectAll();
}

void TOveltForm::CutButtonClick()
{
    // Unlike the Edit menu, the toolbar buttons act only on FActiveMemo, with no main-editor
    // fallback.
    if (FActiveMemo)
        FActiveMemo->CutToClipboard();
}

void TOveltForm::CopyButtonClick()
{
    if (FActiveMemo)
        FActiveMemo->CopyToClipboard();
}

void TOveltForm::PasteButtonClick()
{
    if (FActiveMemo)
        FActiveMemo->PasteFromClipboard();
}

void TOveltForm::UndoButtonClick()
{
    if (FActiveMemo)
        (FActiveMemo->*(GroupedUndo1->isChecked() ? &TSyntaxMemo::GroupUndo : &TSyntaxMemo::Undo))();
}

void TOveltForm::RedoButtonClick()
{
    if (FActiveMemo)
        (FActiveMemo->*(GroupedUndo1->isChecked() ? &TSyntaxMemo::GroupRedo : &TSyntaxMemo::Redo))();
}

void TOveltForm::GroupedUndo1Click()
{
    // The item is checkable: its check mark has toggled already.
}

void TOveltForm::IndentButtonClick()
{
    if (FActiveMemo)
        FActiveMemo->BlockIndent();
}

void TOveltForm::UndentButtonClick()
{
    if (FActiveMemo)
        FActiveMemo->BlockUnindent();
}

// ---------------------------------------------------------------------------------------------
// Appearance

void TOveltForm::Font1Click()
{
    // Only the main editor's font changes. A cancelled dialog keeps the old font.
    QFont font = SyntaxMemo1->Font();
    if (Dialogs().FontDialog(font))
        SyntaxMemo1->SetFont(font);
}

void TOveltForm::Background1Click()
{
    QColor color = SyntaxMemo1->BackgroundColor();
    if (Dialogs().ColorDialog(color))
        SyntaxMemo1->SetBackgroundColor(color);
}

void TOveltForm::EditorPrefsClick()
{
    // If the preferences dialog reports false, nothing is shared, stored or recoloured.
    if (!SyntaxMemo1->ShowPreferences(this))
        return;
    // The other editors are updated before the store runs, so they have the new settings even if
    // storing throws.
    ShareEditorPreferences();
    StoreEditorPreferences();
    if (FSyncColors) {
        SyncResultGridColors();
        ApplyEditorColors();
    }
}

void TOveltForm::SyncColorsCheckClick()
{
    // Turning the option on recolours at once. Turning it off leaves the current colours as they
    // are.
    FSyncColors = SyncColorsCheck->isChecked();
    if (!FSyncColors)
        return;
    SyncResultGridColors();
    ApplyEditorColors();
}

void TOveltForm::SyncResultGridColors()
{
    QPalette palette = DBResultsGrid->palette();
    palette.setColor(QPalette::Base, SyntaxMemo1->BackgroundColor());
    // Base and AlternateBase are set to the same colour, so alternating rows match the editor
    // background.
    palette.setColor(QPalette::AlternateBase, SyntaxMemo1->BackgroundColor());
    palette.setColor(QPalette::Text, SyntaxMemo1->TextColor());
    DBResultsGrid->setPalette(palette);
}

void TOveltForm::LoadEditorPreferences()
{
    // Stored styles or keys that do not read are left out; the designed ones stay.
    TRegistry reg;
    // When the key cannot be opened, the function returns before the margin colour and the sharing
    // below.
    if (!reg.OpenKeyReadOnly(SettingsKey))
        return;
    if (reg.ValueExists(kHighlightingValue))
        SyntaxMemo1->SetHighlightStyles(reg.ReadString(kHighlightingValue));
    if (reg.ValueExists(kKeyAssignmentsValue))
        SyntaxMemo1->SetKeyAssignments(reg.ReadBinaryData(kKeyAssignmentsValue));
    // The margin takes the editor's background colour, so the two look like one surface.
    SyntaxMemo1->SetMarginColor(SyntaxMemo1->BackgroundColor());
    ShareEditorPreferences();
}

void TOveltForm::ShareEditorPreferences()
{
    const QString styles = SyntaxMemo1->HighlightStyles();
    const QByteArray keys = SyntaxMemo1->KeyAssignments();
    // The main editor is the source. The added editors and the history editor take its styles and
    // keys.
    std::vector<TSyntaxMemo*> editors = FTabMemos;
    editors.push_back(HistoryMemo);
    for (TSyntaxMemo* memo : editors) {
        memo->SetHighlightStyles(styles);
        memo->SetKeyAssignments(keys);
    }
}

void TOveltForm::StoreEditorPreferences()
{
    TRegistry reg;
    // OpenKey may create the key. If it cannot be opened, the exception reaches the caller and
    // nothing is written.
    if (!reg.OpenKey(SettingsKey, true))
        throw Exception(QStringLiteral("The editor preferences could not be stored."));
    reg.WriteString(kHighlightingValue, SyntaxMemo1->HighlightStyles());
    reg.WriteBinaryData(kKeyAssignmentsValue, SyntaxMemo1->KeyAssignments());
    reg.CloseKey();
}

void TOveltForm::ApplyEditorColors()
{
    const QColor background = SyntaxMemo1->BackgroundColor();
    const QColor text = SyntaxMemo1->TextColor();
    for (int i = 0; i < PageControl1->count(); ++i) {
        TSyntaxMemo* memo = FindTabMemo(PageControl1->widget(i));
        // Pages with no editor as a direct child, and the main editor itself, are skipped, because
        // the main editor is the source of the colours.
        if (!memo || memo == SyntaxMemo1)
            continue;
        memo->SetBackgroundColor(background);
        memo->SetTextColor(text);
    }
    // Only Base and Text are set on these grids. Unlike the results grid, their AlternateBase
    // keeps its colour.
    for (TStringGrid* grid : {StringGrid1, StringGrid2}) {
        QPalette palette = grid->palette();
        palette.setColor(QPalette::Base, background);
        palette.setColor(QPalette::Text, text);
        grid->setPalette(palette);
    }
}
