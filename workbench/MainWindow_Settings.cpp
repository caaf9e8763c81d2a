// The options of the main window: read from the settings store while the window is created,
// applied to the window and its controls, collected and written back when it closes, and the
// handlers of the settings page that act at once (run mode, tab positions, filters, the auto-run
// key).
#include "core/session/SessionState.h"
#include "core/util/JoinPath.h"
#include "core/util/ProgramVersion.h"
#include "core/util/SettingsKey.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RadioGroup.h"
#include "platform/ui/SyntaxMemo.h"
#include "platform/ui/UiScale.h"
#include "workbench/FontText.h"
#include "workbench/ImageViewer.h"
#include "workbench/MainWindow.h"
#include "workbench/MessagesWindow.h"
#include "workbench/NumberEdit.h"
#include "workbench/SettingsStore.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>

namespace {

QTabWidget::TabPosition TabPositionOf(int item)
{
    switch (item) {
    case 1: return QTabWidget::South;
    case 2: return QTabWidget::East;
    case 3: return QTabWidget::West;
    default: return QTabWidget::North;
    }
}

// An enumerated option outside its items reads as its default.
void KeepInRange(int& value, int first, int last, int fallback)
{
    if (value < first || value > last)
        value = fallback;
}

void SetPaletteColor(QWidget* w, QPalette::ColorRole role, const QColor& color)
{
    QPalette p = w->palette();
    p.setColor(role, color);
    w->setPalette(p);
}

// The colour to store for what a control shows now: the stored one (a system colour keeps its
// name) while the control still shows it, else the plain colour shown.
TColor ColorToKeep(TColor stored, const QColor& shown)
{
    const QColor storedShown = ColorToQColor(stored);
    return storedShown.isValid() && storedShown.rgb() == shown.rgb() ? stored : QColorToColor(shown);
}

// Likewise for a font: its stored text while the control shows that font.
QString FontToKeep(const QString& stored, const QFont& shown)
{
    TFontSpec spec;
    if (StringToFont(stored, spec) && spec == TFontSpec::FromQFont(shown, spec.Color))
        return stored;
    return FontToString(TFontSpec::FromQFont(shown, StringToFont(stored, spec) ? spec.Color : clWindowText));
}

// The editors and messages windows show code: a family that is not installed here (the stored
// default is "Courier") falls back to a fixed-pitch one.
QFont CodeFont(const TFontSpec& spec)
{
    QFont font = spec.ToQFont();
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// The user's copy of the shipped help index, in the data folder.
QString DefaultHelpIndexPage()
{
    return JoinPath({InstallDir, QStringLiteral("help/index.html")});
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading

void TOveltForm::LoadSettings()
{
    TWorkbenchOptions read;
    bool haveInstallDir = false;
    QString installDir;
    try {
        TRegistry reg;
        if (reg.OpenKeyReadOnly(InitializationKey())) {
            ReadOptions(reg, read);
            const QString name = QStringLiteral("InstallDir");
            const TRegDataType type = reg.GetDataType(name);
            if (type == rdString || type == rdExpandString) {
                installDir = reg.ReadString(name).trimmed();
                haveInstallDir = !installDir.isEmpty();
            }
        } else {
            // Nothing stored: the built-in defaults, their sizes in the UI font.
            TRegistry none;
            ReadOptions(none, read);
        }
    } catch (const Exception& e) {
        // A store that cannot be read starts with the defaults; the user hears why.
        read = TWorkbenchOptions();
        TRegistry none;
        ReadOptions(none, read);
        ReportException(e);
    }
    // What closing compares with, so it writes only what this window changed.
    FOptionsAsRead = read;
    KeepInRange(read.DefaultTabLocation, 0, 3, TWorkbenchOptions().DefaultTabLocation);
    KeepInRange(read.DefaultSettingsTabPos, 0, 3, TWorkbenchOptions().DefaultSettingsTabPos);
    KeepInRange(read.DefaultTablesTabPos, 0, 3, TWorkbenchOptions().DefaultTablesTabPos);
    KeepInRange(read.NBlankTabs, 0, 5, TWorkbenchOptions().NBlankTabs);
    KeepInRange(read.LogLevel, 0, 4, TWorkbenchOptions().LogLevel);
    if (read.FQueryHistoryLimit < 0)
        read.FQueryHistoryLimit = TWorkbenchOptions().FQueryHistoryLimit;
    if (read.CommandTimeout < 0)
        read.CommandTimeout = TWorkbenchOptions().CommandTimeout;
    if (read.AutoSizeMax < 0)
        read.AutoSizeMax = TWorkbenchOptions().AutoSizeMax;

    // 1. Version, editor font, window placement.
    FLastVersionRun = ParseVersionNumbers(read.LastVersionRun);
    Options.LastVersionRun = read.LastVersionRun;
    Options.BaseFont = read.BaseFont;
    TFontSpec baseFont;
    if (StringToFont(Options.BaseFont, baseFont))
        SyntaxMemo1->SetFont(CodeFont(baseFont));
    Options.WindowPos = read.WindowPos;
    Options.WindowTop = read.WindowTop;
    Options.WindowWidth = read.WindowWidth;
    Options.WindowHeight = read.WindowHeight;
    ApplyWindowPlacement();

    // 2. Run mode, history, tabs, filters, table hints; each box runs its handler on a change.
    cbAutoRun->setChecked(read.AutoRunOn);
    LimitQueryHistoryCheck->setChecked(read.LimitQueryHistory);
    QueryHistoryLimitEdit->SetValue(read.FQueryHistoryLimit);
    QueryHistoryLimitEditExit();
    AutoClearQueryHistory->setChecked(read.FClearHistoryOnClose);
    Options.SynchColours = read.SynchColours;
    SyncColorsCheck->setChecked(read.SynchColours);
    SyncColorsCheckClick();
    KeepQueryHistoryCheck->setChecked(read.KeepQueryHistory);
    InsertNewTabsCheck->setChecked(read.InsertTabPreference);
    Options.DefaultTabLocation = read.DefaultTabLocation;
    Options.DefaultSettingsTabPos = read.DefaultSettingsTabPos;
    Options.DefaultTablesTabPos = read.DefaultTablesTabPos;
    TabPosRadioGroup->SetItemIndex(read.DefaultTabLocation);
    SettingsPosRadioGroup->SetItemIndex(read.DefaultSettingsTabPos);
    TablesPosRadioGroup->SetItemIndex(read.DefaultTablesTabPos);
    Options.FFileFilters = read.FFileFilters;
    DefaultTabCombo->setEditText(read.DefaultTab);
    Options.DefaultTab = read.DefaultTab;
    DefaultBlankTabsCheck->setChecked(read.BlankTabsonStart);
    DefaultBlankTabsCombo->setCurrentIndex(read.NBlankTabs);
    cbxShowTableHints->setChecked(read.ShowTableHints);
    cbxShowTableHintName->setChecked(read.ShowTableHintName);
    cbxShowTableHintCount->setChecked(read.ShowTableHintCount);
    cbxShowTableHintStructure->setChecked(read.ShowTableHintStructure);
    cbxAutoHideTableHint->setChecked(read.AutoHideTableHints);
    cbxAutoPositionHint->setChecked(read.AutoPositionTableHints);
    cbxLeaveHintFocus->setChecked(read.LeaveHintFocus);

    // 3. Blank tabs at start.
    if (Options.BlankTabsonStart)
        for (int i = 0; i < Options.NBlankTabs; ++i)
            NewQueryTab();

    // 4. Widths, connecting and the Esc key.
    Options.HistoryListWidth = std::max(1, read.HistoryListWidth);
    if (auto* split = qobject_cast<QSplitter*>(HistoryListPanel->parentWidget()))
        split->setSizes({Options.HistoryListWidth, std::max(1, split->width() - Options.HistoryListWidth)});
    FilterMSSQLSysTablesCheck->setChecked(read.FFilterSystemTables);
    cbxSuppressInfoMsg->setChecked(read.SuppressInfoMessages);
    cbxEscapeSeq->setChecked(read.EscapeClearsActiveMemo);
    cbxAutoConnect->setChecked(read.AutoConnectDialog);
    cbxAutoConnectEx->setChecked(read.NoConnectDialogOnFileOpen);
    // The default follows the window's own width (halves round to even); a stored width is the
    // user's.
    Options.TablesListWidth =
        std::max(1, read.TablesListWidth >= 0 ? read.TablesListWidth
                                              : static_cast<int>(std::nearbyint(Options.WindowWidth * 0.18)));
    MainSplitter->setSizes({Options.TablesListWidth, std::max(1, width() - Options.TablesListWidth)});
    Options.AdminTreeWidth = std::max(1, read.AdminTreeWidth);
    Options.AdminVertHeight = std::max(1, read.AdminVertHeight);
    AdminSplitter->setSizes({Options.AdminTreeWidth, std::max(1, width() - Options.AdminTreeWidth)});
    AdminVertSplitter->setSizes({Options.AdminVertHeight, std::max(1, height() - Options.AdminVertHeight)});

    // 5. Data folder, help index, viewers, run key, quoting, nulls, log, numbers, masks, colour.
    if (haveInstallDir)
        InstallDir = installDir;
    FCodeTemplatesFile = JoinPath({InstallDir, QStringLiteral("codetmp.dat")});
    FAutoReplaceFile = JoinPath({InstallDir, QStringLiteral("autorep.dat")});
    HelpIndexEdit->setText(read.HelpIndexPage.isEmpty() ? DefaultHelpIndexPage() : read.HelpIndexPage);
    cbxAutoShowMemo->setChecked(read.AutoShowMemos);
    cbxAutoShowBlob->setChecked(read.AutoShowBlobs);
    cbxAutoRestoreGrids->setChecked(read.AutoRestoreGrids);
    cbxAutoRunKey->setChecked(read.AutoRunKeyOn);
    AutoRunKeyCombo->setCurrentIndex(AutoRunKeyCombo->findText(read.AutoRunKey));
    Options.AutoRunKey = AutoRunKeyCombo->currentText();
    UpdateAutoRunKey();
    QuoteCharEdit->setText(read.QuoteChar.left(1));
    cbxFilterNulls->setChecked(read.FilterNullColumns);
    UserNullEdit->setText(read.DiplayNullsAs);
    UserNullEdit->setEnabled(read.FilterNullColumns);
    cbxKeepSessionLog->setChecked(read.KeepSessionLog);
    TimeoutEdit->SetValue(read.CommandTimeout);
    AutoSizeMaxEdit->SetValue(read.AutoSizeMax);
    spIncludeEdit->setText(read.ProcIncludeMasks);
    spExcludeEdit->setText(read.ProcExcludeMasks);
    Options.OutputParamColor = read.OutputParamColor;
    ShowOutputParamColor();

    // 6. The messages windows' font and colours; the defaults are the editor's.
    Options.MessagesWindowFont = read.MessagesWindowFont.isEmpty()
                                     ? FontToString(TFontSpec::FromQFont(SyntaxMemo1->Font(), baseFont.Color))
                                     : read.MessagesWindowFont;
    Options.MessagesWindowColor = read.MessagesWindowColor == clDefault ? QColorToColor(SyntaxMemo1->BackgroundColor())
                                                                        : read.MessagesWindowColor;
    Options.MessagesWindowSelectColor = read.MessagesWindowSelectColor;
    TFontSpec messagesFont;
    StringToFont(Options.MessagesWindowFont, messagesFont);
    for (TMessagesForm* window : {MessagesForm, FHistoryMessagesForm.data()}) {
        if (!window)
            continue;
        window->SetMemoFont(CodeFont(messagesFont));
        const QColor background = ColorToQColor(Options.MessagesWindowColor);
        if (background.isValid()) {
            SetPaletteColor(window->Memo1, QPalette::Base, background);
            SetPaletteColor(window->FindMemo, QPalette::Base, background);
        }
    }
    const QColor selection = ColorToQColor(Options.MessagesWindowSelectColor);
    if (MessagesForm && selection.isValid())
        SetPaletteColor(MessagesForm->FindMemo, QPalette::Highlight, selection);

    // 7. Structure and messages panels, log level.
    Options.ShowAlterQueries = read.ShowAlterQueries;
    FShowAlterQueries = read.ShowAlterQueries;
    Options.IndexPanelHeight = read.IndexPanelHeight;
    if (StructureSplitter->count() > 1)
        StructureSplitter->setSizes(
            {std::max(1, StructureSplitter->height() - Options.IndexPanelHeight), Options.IndexPanelHeight});
    Options.MsgPanelHeight = read.MsgPanelHeight;
    MessagesPanel->SetMessagesPanelHeight(Options.MsgPanelHeight);
    HistoryMessagesPanel->SetMessagesPanelHeight(Options.MsgPanelHeight);
    cbxShowMessagesWindows->setChecked(read.ShowMessagesWindows);
    ShowMessagesPanels(Options.ShowMessagesWindows);
    LogLevelCombo->setCurrentIndex(read.LogLevel);

    // 8. The statistics of two early versions were wrong: they start afresh once.
    const TVersionNumbers v88{1, 0, 1, 88}, v89{1, 0, 1, 89};
    if (FLastVersionRun == v88 || FLastVersionRun == v89) {
        try {
            TRegistry reg;
            const QString stats = StatsKey();
            if (reg.KeyExists(stats)) {
                reg.DeleteKey(stats);
                reg.CloseKey();
            }
        } catch (const Exception& e) {
            ReportException(e);
        }
    }

    // 9. Statistics.
    LoadStatistics();

    // 10. The editor's lists.
    LoadEditorLists();
}

void TOveltForm::LoadEditorLists()
{
    auto load = [this](const QString& path, void (TSyntaxMemo::*loader)(const QString&)) {
        if (!QFileInfo::exists(path))
            return;
        try {
            (SyntaxMemo1->*loader)(path);
        } catch (const Exception& e) {
            // The file stays as it is; closing writes over it only once it was read. The user
            // is told (the session log too), or the missing templates would go unexplained.
            FEditorListUnread.insert(path);
            ReportException(e);
        }
    };
    FEditorListUnread.clear();
    load(FCodeTemplatesFile, &TSyntaxMemo::LoadCodeTemplates);
    load(FAutoReplaceFile, &TSyntaxMemo::LoadAutoReplaceList);
}

void TOveltForm::ShowDefaultTab()
{
    // Filling the list must not replace the stored choice shown in the box.
    const QString chosen = DefaultTabCombo->currentText();
    const QSignalBlocker quiet(DefaultTabCombo);
    DefaultTabCombo->clear();
    for (int i = 0; i < PageControl1->count(); ++i)
        if (PageControl1->isTabVisible(i))
            DefaultTabCombo->addItem(QString(PageControl1->tabText(i)).remove(QLatin1Char('&')));
    DefaultTabCombo->setEditText(chosen);
    PageControl1->setCurrentWidget(QueryTab);
    SettingsPageControl->setCurrentIndex(0);
    for (int i = 0; i < PageControl1->count(); ++i)
        if (QString(PageControl1->tabText(i)).remove(QLatin1Char('&')) == chosen) {
            PageControl1->setCurrentIndex(i);
            break;
        }
}

void TOveltForm::ApplyWindowPlacement()
{
    resize(std::max(1, Options.WindowWidth), std::max(1, Options.WindowHeight));
    FormResize();
    QScreen* screen = QGuiApplication::primaryScreen();
    bool centre = Options.WindowPos == -1 || Options.WindowTop == -1;
    // A place on a screen that is gone would open the window out of reach.
    if (!centre && !QGuiApplication::screenAt(QPoint(Options.WindowPos, Options.WindowTop) + QPoint(8, 8)))
        centre = true;
    if (centre) {
        if (screen)
            move(screen->availableGeometry().center() - rect().center());
    } else {
        move(Options.WindowPos, Options.WindowTop);
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

void TOveltForm::CollectOptions()
{
    const QRect placed = isMaximized() || isFullScreen() ? normalGeometry() : QRect(pos(), size());
    Options.WindowPos = placed.x();
    Options.WindowTop = placed.y();
    Options.WindowWidth = placed.width();
    Options.WindowHeight = placed.height();
    Options.LastVersionRun = ProgramVersionText();
    Options.BaseFont = FontToKeep(Options.BaseFont, SyntaxMemo1->Font());
    Options.SynchColours = FSyncColors;
    Options.DefaultTab = DefaultTabCombo->currentText();
    Options.FQueryHistoryLimit = QueryHistoryLimitEdit->Value();
    Options.CommandTimeout = TimeoutEdit->Value();
    Options.AutoSizeMax = AutoSizeMaxEdit->Value();
    Options.HelpIndexPage = HelpIndexEdit->text();
    CollectPanelSizes();
    // A panel that collapsed to nothing would never be seen again; without a docked window it
    // gets a usable height.
    int panelHeight = MessagesPanel->SettingHeight();
    if (!MessagesPanel->WindowDocked())
        panelHeight = Scaled(75);
    Options.MsgPanelHeight = std::max(4, panelHeight);
    if (MessagesForm) {
        Options.MessagesWindowFont = FontToKeep(Options.MessagesWindowFont, MessagesForm->Memo1->font());
        Options.MessagesWindowColor =
            ColorToKeep(Options.MessagesWindowColor, MessagesForm->Memo1->palette().color(QPalette::Base));
        Options.MessagesWindowSelectColor = ColorToKeep(Options.MessagesWindowSelectColor,
                                                        MessagesForm->FindMemo->palette().color(QPalette::Highlight));
    }
}

void TOveltForm::CollectPanelSizes()
{
    // A splitter that was never laid out reports sizes of its own; its panel keeps the size
    // last applied or dragged.
    auto take = [](QSplitter* split, int index, int& option) {
        if (split && split->isVisible() && split->count() > index && split->widget(index)->isVisible())
            option = std::max(1, split->sizes().value(index));
    };
    take(qobject_cast<QSplitter*>(HistoryListPanel->parentWidget()), 0, Options.HistoryListWidth);
    take(MainSplitter, 0, Options.TablesListWidth);
    take(StructureSplitter, 1, Options.IndexPanelHeight);
    take(AdminSplitter, 0, Options.AdminTreeWidth);
    // The users' panel under the grid is never shown: the grid's height is kept as it was read.
    if (AdminPanelUsers->isVisible())
        take(AdminVertSplitter, 0, Options.AdminVertHeight);
}

void TOveltForm::SaveSettings()
{
    CollectOptions();
    TRegistry reg;
    if (!OpenInitializationForWriting(reg))
        throw Exception(QStringLiteral("The settings could not be saved."));
    WriteOptions(reg, Options, &FOptionsAsRead);
    if (DBImageFrm) {
        const QRect bounds = DBImageFrm->geometry();
        reg.WriteString(QStringLiteral("DBImageLeft"), QString::number(bounds.x()));
        reg.WriteString(QStringLiteral("DBImageTop"), QString::number(bounds.y()));
        reg.WriteString(QStringLiteral("DBImageWidth"), QString::number(bounds.width()));
        reg.WriteString(QStringLiteral("DBImageHeight"), QString::number(bounds.height()));
    }
    reg.WriteString(QStringLiteral("EncryptVer"), QStringLiteral("1"));
    reg.CloseKey();
    FOptionsAsRead = Options;
    SaveStatistics();
    SaveEditorLists();
}

void TOveltForm::SaveEditorLists()
{
    QStringList failures;
    auto save = [&](const QString& path, void (TSyntaxMemo::*saver)(const QString&) const,
                    const std::vector<TSyntaxMemo::TTextPair>& list) {
        // A list file that could not be read is not replaced by what is (not) in memory; an
        // empty list is not written where there is no file.
        if (FEditorListUnread.contains(path) || (list.empty() && !QFileInfo::exists(path)))
            return;
        try {
            (SyntaxMemo1->*saver)(path);
        } catch (const Exception& e) {
            failures << e.Message();
        }
    };
    save(FCodeTemplatesFile, &TSyntaxMemo::SaveCodeTemplates, SyntaxMemo1->CodeTemplates);
    save(FAutoReplaceFile, &TSyntaxMemo::SaveAutoReplaceList, SyntaxMemo1->AutoReplaceList);
    if (!failures.isEmpty())
        throw Exception(failures.join(QLatin1Char('\n')));
}

// ---------------------------------------------------------------------------------------------
// Handlers of the settings page

void TOveltForm::cbAutoRunClick()
{
    // Ticked, Enter runs the statement; else Enter is typed.
    FRunMode = cbAutoRun->isChecked() ? 0 : 1;
    QWidget* page = PageControl1->currentWidget();
    if (page == SettingsTab || page == HelpTab || page == StructureTab || page == ResultsTab || page == MySQLAdminTab ||
        page == IncidentTab || FBusy)
        return;
    if (FActiveMemo)
        FActiveMemo->setFocus();
}

void TOveltForm::TabPosRadioGroupClick(TRadioGroup* Sender)
{
    const int item = Sender->ItemIndex();
    if (item < 0)
        return;
    const QString name = Sender->objectName();
    if (name == QLatin1String("TabPosRadioGroup")) {
        Options.DefaultTabLocation = item;
        PageControl1->setTabPosition(TabPositionOf(item));
    } else if (name == QLatin1String("SettingsPosRadioGroup")) {
        Options.DefaultSettingsTabPos = item;
        SettingsPageControl->setTabPosition(TabPositionOf(item));
    } else if (name == QLatin1String("TablesPosRadioGroup")) {
        Options.DefaultTablesTabPos = item;
        PageControl2->setTabPosition(TabPositionOf(item));
    }
}

void TOveltForm::FillFiltersList()
{
    if (FiltersListBox->count() > 0)
        return;
    if (Options.FFileFilters.isEmpty())
        Options.FFileFilters = TWorkbenchOptions().FFileFilters;
    QStringList items;
    SplitFilterPairs(Options.FFileFilters, items);
    FiltersListBox->addItems(items);
}

void TOveltForm::AddFileFilterBtnClick()
{
    FiltersListBox->addItem(FileFilterEdit->text());
}

void TOveltForm::RemoveFileFilterBtnClick()
{
    delete FiltersListBox->currentItem();
}

void TOveltForm::EditFileFilterBtnClick()
{
    if (QListWidgetItem* item = FiltersListBox->currentItem())
        FileFilterEdit->setText(item->text());
}

void TOveltForm::SaveFiltersBtnClick()
{
    QString filters;
    for (int i = 0; i < FiltersListBox->count(); ++i)
        filters += FiltersListBox->item(i)->text() + QLatin1Char('|');
    Options.FFileFilters = filters;
}

void TOveltForm::FilterMSSQLSysTablesCheckClick()
{
    // Read at the next listing of tables.
    Options.FFilterSystemTables = FilterMSSQLSysTablesCheck->isChecked();
}

void TOveltForm::UpdateAutoRunKey()
{
    const QString key = Options.AutoRunKeyOn ? AutoRunKeyCombo->currentText() : QString();
    HotKeyExecute1->setShortcut(key.isEmpty() ? QKeySequence() : QKeySequence(key));
}

void TOveltForm::HotKeyExecute1Click()
{
    Execute1Click();
}

void TOveltForm::ShowMessagesPanels(bool visible)
{
    for (int i = 0; i < PageControl1->count(); ++i)
        if (auto* page = qobject_cast<TQueryPage*>(PageControl1->widget(i)))
            page->MessagesPanel()->SetVisible(visible);
}

void TOveltForm::ShowOutputParamColor()
{
    QPalette palette = OutputParamColorPanel->palette();
    palette.setColor(QPalette::ButtonText, ColorToQColor(Options.OutputParamColor));
    OutputParamColorPanel->setPalette(palette);
    FieldsListBox->viewport()->update();
}

namespace {

// Moves the chosen database of one list to the other, where it stands at most once.
void MoveChosenDatabase(QListWidget* from, QListWidget* to)
{
    QListWidgetItem* item = from->currentItem();
    if (!item)
        return;
    if (to->findItems(item->text(), Qt::MatchExactly).isEmpty())
        to->addItem(item->text());
    delete item;
}

} // namespace

void TOveltForm::spAddAdminDBClick()
{
    MoveChosenDatabase(lbAvailableDatabases, lbAdminDatabases);
}

void TOveltForm::sbRemoveAdminDBClick()
{
    MoveChosenDatabase(lbAdminDatabases, lbAvailableDatabases);
}

void TOveltForm::SpeedButton2Click()
{
    TFileDialogOptions options;
    options.Filter = Options.FFileFilters;
    const QString path = Dialogs().OpenFileDialog(options);
    if (!path.isEmpty())
        HelpIndexEdit->setText(path);
}
