// The main window of tavlo: the query pages, the run road of the user's SQL, the result grid and
// the window shell (menus, keys, status bar, start-up and orderly end).
#pragma once

#include "core/catalog/MySqlColumnType.h"
#include "core/session/ServerKind.h"
#include "core/session/StatementRunners.h"
#include "core/session/StatementWorker.h"
#include "core/sql/StatementSplitter.h"
#include "core/sql/StatementText.h"
#include "core/util/VersionNumbers.h"
#include "export/PreviewPrinter.h"
#include "platform/SysUtils.h"
#include "platform/TextEncoding.h"
#include "platform/dmo/SQLDMO.h"
#include "platform/scc/CodeControl.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "workbench/MessagesPanel.h"
#include "workbench/SearchHistory.h"
#include "workbench/WorkbenchOptions.h"

#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QIcon>
#include <QMainWindow>
#include <QMarginsF>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DataSetModel;
class EConnectionLost;
class QCheckBox;
class QLineEdit;
class QStatusBar;
class TDBNavigator;
class TExportDBGrid;
class TSQLConnectForm;
class TExportXComponent;
class QAbstractItemDelegate;
class QAction;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QGroupBox;
class QSplitter;
class QTreeWidget;
class TStringGrid;
class TTreeView;
class QLabel;
class QListWidget;
class QMenu;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class TRecordStore;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QTabWidget;
class QTableView;
class QTextEdit;
class QPlainTextEdit;
class QTextBrowser;
class QTimer;
class QTreeWidgetItem;
class QMouseEvent;
class TFindMemo;
struct TBasicColumnInfo;
struct TProcSearchInfo;
class THintForm;
class TNumberEdit;
class TRadioGroup;
class TTimerLabel;
class QToolBar;
class QToolButton;
class TQueryParserComp;
class TSyntaxMemo;

class TOveltForm : public QMainWindow {
    Q_OBJECT

public:
    // arguments: the program's command line, the program name first (as QCoreApplication gives it).
    explicit TOveltForm(const QStringList& arguments, QWidget* parent = nullptr);
    ~TOveltForm() override;

    // Pages of PageControl1, in tab order.
    QTabWidget* PageControl1;
    TQueryPage* QueryTab;
    QWidget* ResultsTab;
    QWidget* StructureTab;
    TQueryPage* HistoryTab;
    QWidget* SettingsTab;
    QWidget* HelpTab;
    QWidget* MySQLAdminTab;
    QWidget* IncidentTab;
    QWidget* StatsTab;

    // Query page and its toolbar.
    QToolBar* ToolBar1;
    QToolBar* ToolPanel;
    QToolBar* dbToolBar;
    QAction* RunButton;
    QAction* CancelButton;
    QAction* BackButton;
    QAction* ResultsButton;
    TTimerLabel* TimerLabel1;
    QProgressBar* ProgressBar1;
    TSyntaxMemo* SyntaxMemo1;
    TMessageWindowPanel* MessagesPanel;
    TMessagesForm* MessagesForm = nullptr;

    // Results page: the grid of the last statement on "Main Results", further result sets on
    // tabs of their own, the navigator and the results status bar.
    // Added query tabs, files, editing and printing of the query editors.
    static constexpr int MaxAddedTabs = 12;
    QMenu* Edit1;
    QMenu* PageControlPopUp;
    QAction* NewTab1;
    QAction* OpenTab1;
    QAction* Open1;
    QAction* OpenScriptBtn;
    QAction* OpeninNewTab1;
    QAction* Clear2;
    QAction* ClearWindow1;
    QAction* Print1;
    QAction* PrintButton;
    QAction* PrintPreview1;
    QAction* PreviewButton;
    QAction* Save1;
    QAction* SpeedButton1;
    QAction* SaveAs1;
    QAction* SaveAll1;
    QAction* Close1;
    QAction* CloseTab1;
    QAction* CloseAll1;
    QAction* Copy1;
    QAction* Paste1;
    QAction* SelectAll1;
    QAction* CutButton;
    QAction* CopyButton;
    QAction* PasteButton;
    QAction* UndoButton;
    QAction* RedoButton;
    QAction* GroupedUndo1;
    QAction* IndentButton;
    QAction* UndentButton;
    QAction* Font1;
    QAction* Background1;
    QAction* EditorPrefs;
    QAction* EditorSettingsButton;
    QAction* SyncColorsCheck;
    // A new added tab, active; null (after the error box) when twelve exist already.
    TQueryPage* NewQueryTab();
    // Closes an added tab without asking; a base page gets the error box.
    void CloseQueryTab(QWidget* Sheet);
    // Offers each modified editor for saving, closes the added tabs and empties the base editor;
    // false when the user cancelled (or a save he asked for did not happen).
    bool CloseAllQueryTabs();
    TSyntaxMemo* FindTabMemo(QWidget* Sheet) const;
    int IndexOfTabMemo(TSyntaxMemo* Memo) const;
    bool ContainsSyntaxMemo(QWidget* Control) const;
    bool ActivePageHasMemo() const;
    void OpenSQLFile();
    void OpenFileInNewTab();
    // True when a query editor holds the file already; its page is made active.
    bool OpenFileInTab(const QString& FileName);
    void FindFileTab(TSyntaxMemo* Memo);
    // Both true when the editor was written; false when cancelled or the write failed (said why).
    bool SaveMemoToFile(TSyntaxMemo* Memo);
    bool SaveMemoAs(TSyntaxMemo* Memo);
    bool ConfirmDiscardChanges(const QString& Action);
    void ClearQueryMemo(TSyntaxMemo* Memo);
    void ApplyEditorColors();
    // Makes the preview printer and takes the default printer's page set-up.
    void PageSetup();
    void OpenTab1Click();
    void Open1Click();
    void OpenScriptBtnClick();
    void OpeninNewTab1Click();
    void ClearWindow1Click();
    void PrintButtonClick();
    void PreviewButtonClick();
    void Save1Click();
    void SaveAs1Click();
    void SaveAll1Click();
    void CloseTab1Click();
    void CloseAll1Click();
    void Copy1Click();
    void Paste1Click();
    void SelectAll1Click();
    // Select All in the control that has the keyboard.
    void SelectAllInFocus();
    void CutButtonClick();
    void CopyButtonClick();
    void PasteButtonClick();
    void UndoButtonClick();
    void RedoButtonClick();
    void GroupedUndo1Click();
    void IndentButtonClick();
    void UndentButtonClick();
    void Font1Click();
    void Background1Click();
    void EditorPrefsClick();
    void SyncColorsCheckClick();
    void Edit1Click();
    // Key handlers of the query editors: true drops the key.
    bool SyntaxMemo1KeyDown(QKeyEvent& Key);
    bool SyntaxMemo1KeyPress(const QString& Key);
    void SyntaxMemo1Change();
    bool QueryMemoKeyDown(TSyntaxMemo* Sender, QKeyEvent& Key);
    bool QueryMemoKeyPress(TSyntaxMemo* Sender, const QString& Key);
    void QueryMemoChange(TSyntaxMemo* Sender);
    int AddedTabCount() const { return FAddedTabCount; }
    const std::vector<TSyntaxMemo*>& TabMemos() const { return FTabMemos; }
    bool SyncColors() const { return FSyncColors; }

    // Results page.
    QTabWidget* ResultsPageControl;
    QWidget* MainResultsTab;
    TDBGrid* DBResultsGrid;
    DataSetModel* DBResultsModel;
    TDBNavigator* DBNavigator1;
    QStatusBar* DBResultsStatusBar;
    QLabel* DBResultsStatusPanels[2];
    QMenu* ResultsGridPopUp;
    QAction* ViewBLOB1;
    QAction* ViewMemo1;
    QAction* SetColumnWidth1;
    QMenu* AutoSizeColumns1;
    QAction* SelectedColumn1;
    QAction* AllColumns1;
    QAction* SaveGridLayout1;
    QMenu* RestoreGridLayout1;
    QAction* Select1;
    QAction* ResetGrid1;
    TExportDBGrid* ExportDBGrid1;
    // The settings page's null-text controls.
    QCheckBox* cbxFilterNulls = nullptr;
    QLineEdit* UserNullEdit = nullptr;
    void DBResultsGridCellClick(TDBGrid* Sender, int Column);
    void DBResultsGridColEnter();
    void DBResultsGridTitleClick(int Column);
    // A NULL cell of any result grid drawn as the settings' null text; row -1 is the record
    // being inserted. An edited record shows what its post will write.
    void PaintNullCell(QPainter* painter, const QStyleOptionViewItem& option, const DataSetModel& model, int row,
                       const TField& field) const;
    void DBResultsGridDrawColumnCell(QPainter* painter, const QStyleOptionViewItem& option, int row, int Column,
                                     bool selected);
    void ResultsGridPopUpPopup();
    void ViewMemo1Click();
    void ViewBLOB1Click();
    void SetColumnWidth1Click();
    void SelectedColumn1Click();
    void AutoSizeColumns1Click();
    void AutoSizeGridColumns(TDBGrid* Grid, int ColumnIndex);
    void ShowExtraResultSets();
    // The status bar counts the rows of the further result on show; the main one's count
    // comes back with its tab.
    void ShowFurtherResultsCount(TDBGrid* grid);
    // "1 row" or "n rows", with the words given.
    static QString RowsText(qint64 n, const char* one, const char* many);
    void Export1Click();
    void ExportDBGrid1BeginExport(TExportXComponent* Sender);
    // The in-query exporter's events, with what they read of the exporter.
    void ExportQueryParsed(int ExporterTag, const QString& UsageText);
    void ExportCompleted(int ExporterTag, const QString& OutFile);
    void RecordExported(const QString& RowText, int Count);
    void cbxFilterNullsClick();
    // Leaving the Results page hides the viewers.
    void PageControl1Changing();
    // The viewers of a connection, made anew at each connect and freed at close.
    void CreateResultViewers();
    void FreeResultViewers();
    // Before a statement runs: the memo viewer lets go of its field and the extra result tabs go.
    void PrepareResultsForStatement();
    // Before the results are replaced or closed: each result's open cell editor puts its value
    // into the record and each edited or new row is posted. A value or post refused is shown
    // and the user is asked whether the edit goes; false when it stays and nothing may go on.
    bool EndResultEdits();
    // The saved grid layouts' commands.
    void SaveGridLayout1Click();
    void RestoreGridLayout1Click();
    void btnSavedGridsClick();
    void ResetGrid1Click();
    void RestoreGrid1Execute(QAction* Sender);
    // After a statement that returned rows: its saved layout when "Auto-Restore Grids" is ticked.
    void AutoRestoreGridLayout();
    // The column last clicked, entered or whose title was clicked, and its grid; -1 for none.
    int SelectedColumn() const { return FSelectedGrid ? FSelectedColumn : -1; }
    TDBGrid* SelectedColumnGrid() const { return FSelectedGrid; }
    bool MemoViewerWasVisible() const { return FMemoViewerWasVisible; }

    // Object browser at the left of the pages: tables, procedures and functions over the fields.
    QSplitter* MainSplitter;
    QGroupBox* GroupBox1; // "Tables/Columns"
    QTabWidget* PageControl2;
    QWidget* TablesTab;
    QWidget* ProcsTab;
    QWidget* UDFTab;
    QListWidget* TablesListBox;
    QListWidget* StoredProcsListBox;
    QListWidget* UDFListBox;
    QListWidget* FieldsListBox;
    QMenu* TablesPopUp;
    QMenu* ProcsPopUp;
    QMenu* FieldsPopUp;

    // The database box of the DB Tools bar.
    QLabel* Label4; // "Databases:"
    QComboBox* dbcombobox;

    // Structure page: the column grid over the index panel, the information tree at the right.
    QSplitter* TableInfoSplitter;
    QSplitter* StructureSplitter;
    TStringGrid* StringGrid1;
    QWidget* IndexPanel;
    TStringGrid* StringGrid2;
    QTreeWidget* TableInfoTree;
    QMenu* StructureStringGridPopUp;

    // MySQL administration page: the tree of databases, tables, columns and keys with its
    // commands, and the structure editor over sgAdminStruct. The databases the tree loads are
    // chosen on the settings page's "MySQL" tab.
    QSplitter* AdminSplitter; // AdminPanelLeft beside the right-hand panels
    QWidget* AdminPanelLeft;
    QSplitter* AdminVertSplitter; // AdminPanelTopRight over AdminPanelUsers
    QWidget* AdminPanelTopRight;
    TTreeView* DBTreeView;
    QMenu* AdminTreePopUp;
    QAction* NewDatabase1;
    QAction* DropDatabase1;
    QAction* NewTable1;
    QAction* OpenTable1;
    QAction* TruncateTable1;
    QAction* DropTable1;
    QAction* NewColumn1;
    QAction* DropColumn1;
    TStringGrid* sgAdminStruct;
    QWidget* IndexInfoPanel;
    QListWidget* lbIndexFields;
    QCheckBox* cbxIsUniqueIndex;
    QPushButton* btnEditStructure;
    QPushButton* btnCommitAlter;
    QPushButton* btnCancelEditStruct;
    QCheckBox* cbxAlterQuery;
    QWidget* AdminPanelUsers;
    QTreeWidget* DatabaseView;
    QTreeWidget* HostView;
    QComboBox* TypeComboBox;
    QComboBox* ExtraComboBox;
    QComboBox* NullComboBox;
    QStatusBar* AdminStatusBar;
    QLabel* AdminStatusPanel;
    QListWidget* lbAdminDatabases;
    QListWidget* lbAvailableDatabases;
    QPushButton* spAddAdminDB;
    QPushButton* sbRemoveAdminDB;
    void spAddAdminDBClick();
    void sbRemoveAdminDBClick();
    // The tree's levels: the root, databases, "Tables", tables, "Columns"/"Indexes", columns and keys.
    static int AdminNodeLevel(const QTreeWidgetItem* node);
    void BuildDatabaseTree();
    void btnBuildTreeClick();
    // False keeps the selection where it is.
    bool DBTreeViewChanging(QTreeWidgetItem* node);
    void DBTreeViewChange(QTreeWidgetItem* node);
    void DBTreeViewDblClick(QTreeWidgetItem* node);
    void AdminTreePopUpPopup();
    void NewDatabase1Click();
    void DropDatabase1Click();
    void NewTable1Click();
    void OpenTable1Click();
    void TruncateTable1Click();
    void DropTable1Click();
    void NewColumn1Click();
    void DropColumn1Click();
    void ServerStatus1Click();
    void MySQLVariables1Click();
    void HostViewClick() {}
    // The structure editor's states.
    enum TAdminEditState : int {
        aeReadOnly = 100,
        aeEditingTable = 101,
        aeEditingColumn = 102,
        aeAddingColumn = 103,
        aeNewTable = 104,
    };
    void SetAdminEditState(int State);
    void btnEditStructureClick();
    void btnCommitAlterClick();
    void btnCancelEditStructClick();
    // CanSelect false keeps the current cell.
    void sgAdminStructSelectCell(int Col, int Row, bool& CanSelect);
    // An edited cell's text as the user left it; the value may be corrected.
    void sgAdminStructSetEditText(int Col, int Row, QString& Value);
    // The column detail's cells are drawn here; false leaves a cell of the table grid to the grid.
    bool sgAdminStructDrawCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void TypeComboBoxChange();
    // Empties or suggests the size of the column detail for the type chosen or typed.
    void ApplyTypeSizeRule(const QString& Type);
    void TypeComboBoxExit();
    void NullComboBoxChange();
    void NullComboBoxExit();
    void ExtraComboBoxChange();
    void ExtraComboBoxExit();
    int AdminEditState() const { return FAdminEditState; }
    QTreeWidgetItem* AdminNode() const { return FAdminNode; }
    bool AdminItemSelected() const { return FAdminItemSelected; }
    QString AdminTablePath() const { return FAdminTablePath; }
    QString AdminItemName() const { return FAdminItemName; }
    QString AdminDatabase() const { return FAdminDatabase; }

    // The object browser's searches and the opening of their hits.
    QAction* FindProcedure1;
    QAction* FindinProcedures1;
    void FindColumn1Click();
    void FindProcedure1Click();
    void FindinProcedures1Click();
    void SearchColumns(const QString& Text, bool IncludeTypeInfo, bool ExcludeSystemObjects, bool SearchAllDatabases);
    void SearchProcedureNames(const QString& Text, bool IncludeTypeInfo, bool ExcludeSystemObjects,
                              bool SearchAllDatabases);
    void SearchProcedureText(const QString& Text, bool IncludeTypeInfo, bool ExcludeSystemObjects,
                             bool SearchAllDatabases);
    void MessagesFindMemoDoubleClick(TFindMemo* Sender);

    // The quick view of the picked table.
    QTimer* CursorPosTimer;
    void ShowTableHint(QPoint Point);
    void HideTableHint(bool Clear);
    // The right and bottom edges of the work area of the screen at the point.
    void GetDesktopWorkArea(int& Right, int& Bottom, QPoint at) const;
    void CursorPosTimerTimer();
    void TablesListBoxMouseMove(int X, int Y);
    void FormMouseMove();
    void cbxShowTableHintsClick();
    void cbxAutoPositionHintClick();
    void cbxLeaveHintFocusClick();
    THintForm* HintForm() const { return FHintForm; }
    QPoint LastCursorPos() const { return FLastCursorPos; }
    // The next or previous visible page of the object browser (Ctrl+Tab, Ctrl+Shift+Tab).
    void StepBrowserPage(int step);

    // The settings page and the options read and written with the settings store.
    QTabWidget* SettingsPageControl;
    QWidget* MainSettingsTab;
    QWidget* TabSheet3;   // "MySQL"
    QWidget* TabSheet4;   // "Help"
    QCheckBox* cbAutoRun; // on the editing bar
    QCheckBox* cbxAutoRunKey;
    QComboBox* AutoRunKeyCombo;
    QAction* HotKeyExecute1;
    QLineEdit* QuoteCharEdit;
    QCheckBox* cbxSuppressInfoMsg;
    QCheckBox* cbxEscapeSeq;
    QCheckBox* cbxAutoConnect;
    QCheckBox* cbxAutoConnectEx;
    QCheckBox* FilterMSSQLSysTablesCheck;
    QLineEdit* spIncludeEdit;
    QLineEdit* spExcludeEdit;
    QCheckBox* cbxAutoShowMemo;
    QCheckBox* cbxAutoShowBlob;
    QCheckBox* cbxAutoRestoreGrids;
    QPushButton* btnSavedGrids;
    QCheckBox* cbxShowTableHints;
    QGroupBox* TableHintOptionsGroup;
    QCheckBox* cbxShowTableHintName;
    QCheckBox* cbxShowTableHintCount;
    QCheckBox* cbxShowTableHintStructure;
    QCheckBox* cbxAutoPositionHint;
    QCheckBox* cbxAutoHideTableHint;
    QCheckBox* cbxLeaveHintFocus;
    QListWidget* FiltersListBox;
    QLineEdit* FileFilterEdit;
    QPushButton* AddFileFilterBtn;
    QPushButton* RemoveFileFilterBtn;
    QPushButton* EditFileFilterBtn;
    QPushButton* SaveFiltersBtn;
    TRadioGroup* TabPosRadioGroup;
    TRadioGroup* SettingsPosRadioGroup;
    TRadioGroup* TablesPosRadioGroup;
    QCheckBox* InsertNewTabsCheck;
    QComboBox* DefaultTabCombo;
    QCheckBox* DefaultBlankTabsCheck;
    QComboBox* DefaultBlankTabsCombo;
    QCheckBox* cbxShowMessagesWindows;
    QToolButton* OutputParamColorPanel;
    QLineEdit* HelpIndexEdit;
    QToolButton* SpeedButton2;
    // Reads every option from the settings store and applies it to the window; a value that
    // does not convert takes its default.
    void LoadSettings();
    // Writes every option, the statistics and the editor's lists back.
    void SaveSettings();
    void cbAutoRunClick();
    void TabPosRadioGroupClick(TRadioGroup* Sender);
    void AddFileFilterBtnClick();
    void RemoveFileFilterBtnClick();
    void EditFileFilterBtnClick();
    void SaveFiltersBtnClick();
    void FilterMSSQLSysTablesCheckClick();
    void HotKeyExecute1Click();
    void SpeedButton2Click();
    // The file-filter list from the stored filters, when it is empty.
    void FillFiltersList();
    TVersionNumbers LastVersionRun() const { return FLastVersionRun; }
    QString CodeTemplatesFile() const { return FCodeTemplatesFile; }
    QString AutoReplaceFile() const { return FAutoReplaceFile; }

    // History page: the list's panel is the splitter's first pane, whose width is kept.
    QWidget* HistoryListPanel;
    QListWidget* HistoryListBox;
    TSyntaxMemo* HistoryMemo;
    TMessageWindowPanel* HistoryMessagesPanel;
    QMenu* HistoryListPopup;
    QAction* HistoryDelete1;
    QAction* Locate1;
    QAction* Clear1;
    // The number edits of the settings page: the command time-out (seconds) and the rows that
    // auto-size examines.
    TNumberEdit* TimeoutEdit;
    TNumberEdit* AutoSizeMaxEdit;
    // The history options of the settings page.
    QCheckBox* KeepQueryHistoryCheck;
    QCheckBox* LimitQueryHistoryCheck;
    TNumberEdit* QueryHistoryLimitEdit;
    QCheckBox* cbAllowDups;
    QCheckBox* AutoClearQueryHistory;
    QPushButton* btnClearHistory;
    void KeepQueryHistoryCheckClick();
    void LimitQueryHistoryCheckClick();
    void QueryHistoryLimitEditExit();
    void cbAllowDupsClick();
    void AutoClearQueryHistoryClick();
    void btnClearHistoryClick();
    void HistoryListBoxClick();
    // F3 finds the next line again; true when the key was taken.
    bool HistoryListBoxKeyDown(const QKeyEvent* Key);
    void HistoryMemoChange();
    void HistoryListPopupPopup();
    void HistoryDelete1Click();
    void Locate1Click();
    void Clear1Click();
    // Finds the next line holding FLocateText (F3 and "Locate").
    void LocateHistoryItem();
    QString LocateText() const { return FLocateText; }

    QLabel* StatusPanels[6];

    // Menus.
    QAction* Exit1;
    QAction* About1;
    // The about box, modally (the one made at start-up).
    void About1Click();

    // Help page: a small browser over the help pages, whose action links run workbench commands,
    // and the Help menu with the user's own items.
    QMenu* Help1;
    QToolBar* ToolBar2;
    QAction* BackAction;
    QAction* ForwardAction;
    QAction* StopAction;
    QIcon StopBusyImage;   // a page is loading
    QIcon StopNormalImage; // none is
    QAction* RefreshAction;
    QComboBox* AddressCombo;
    QComboBox* URLs; // hidden: the current address and the addresses typed
    QTextBrowser* WebBrowser1;
    // Plain-text pages show here instead: it lays out only the lines in sight, so a page of any
    // size or line length shows at once.
    QPlainTextEdit* HelpTextView;
    QAction* ScriptEditorHelp1;
    QAction* TransactSQLHelp1;
    QAction* UserHelpSeparator;
    QAction* ConfigureHelp1;
    // Opens an address (a help file, a page on the web or an action link) in the help browser.
    void HelpNavigate(const QString& URL);
    // True cancels the navigation (an action link runs instead).
    bool WebBrowser1BeforeNavigate2(QString& URL);
    void WebBrowser1NavigateComplete2(const QString& URL);
    void ExecuteWebAction(const QString& URL);
    void NavigateToURL();
    void BackBtnClick();
    void ForwardBtnClick();
    void StopBtnClick();
    void RefreshBtnClick();
    void BackActionUpdate();
    void ForwardActionUpdate();
    void ScriptEditorHelp1Click();
    void TransactSQLHelp1Click();
    void ConfigureHelp1Click();
    void AddHelpMenuItem(const QString& Caption, const QString& Command);
    void ClearHelpMenuItems();
    void HelpMenuItemClick(QAction* Sender);
    const QStringList& HelpHistory() const { return FHelpHistory; }
    int HelpHistoryIndex() const { return FHelpHistoryIndex; }
    bool HelpPageLoaded() const { return FHelpPageLoaded; }
    // The page shown came from the web: its action links are not followed.
    bool HelpPageRemote() const { return FHelpPageRemote; }
    QString HelpPageAddress() const { return FHelpPageAddress; }
    // How long a web page may stay silent before its fetch ends.
    void SetHelpTimeout(int msecs);

    // Incident report page.
    QLineEdit* UserEmailAddr;
    QComboBox* ComboBox1; // "Severity:"
    QComboBox* ComboBox2; // "Priority:"
    QCheckBox* cbxIncludeStats;
    QCheckBox* cbxIncludeLog;
    QCheckBox* cbxCopyDebugLocal;
    QPushButton* btnSendIncident;
    QPushButton* SaveDebugInfoBtn;
    class QPlainTextEdit* reMessage;
    QTextEdit* reIncident;
    // Fills reIncident with the program information; run each time the page becomes active.
    void GatherDebugInfo();
    void LoadIncidentSettings();
    void SaveIncidentSettings();
    void AddStatisticsReport(QStringList& Lines) const;
    void AddLogTail(QStringList& Lines) const;
    // Asks where to save the lines and writes them with CR LF ends; Cancel or No writes nothing.
    void SaveIncidentCopy(const QStringList& Lines);
    // Checks the form and the configured server and posts the report; the answer is handled when
    // it arrives, so the window stays usable meanwhile.
    void btnSendIncidentClick();
    void SaveDebugInfoBtnClick();
    void IdHTTP1Status(const QString& StatusText);
    void IdHTTP1Connected();
    // The bound of one request in milliseconds, from the post to the end of the answer.
    int IncidentTimeout() const { return FIncidentTimeout; }
    void SetIncidentTimeout(int msecs) { FIncidentTimeout = msecs; }
    // From the post until its answer, failure or time-out.
    bool IncidentSending() const { return FIncidentSending; }

private:
    void CreateIncidentControls();
    void IncidentRequestFinished(class QNetworkReply* Reply);
    class QNetworkAccessManager* FIncidentNetwork = nullptr;
    int FIncidentTimeout = 30000;
    bool FIncidentSending = false;
    bool FIncidentTimedOut = false;

public:
    QAction* MainSQL1;
    QAction* Editing1;
    QAction* DBTools1;
    QAction* Connect1;
    QAction* WorkOffLine1;
    QAction* Disconnect1;
    QAction* Export1;
    QAction* FindColumn1;
    QAction* BuildScripts1;
    QAction* BuildScriptsMySQL1;
    QAction* BuildScriptAs1; // the submenu's own item
    QMenu* BuildScriptAsMenu;
    QAction* MySQL1;
    QAction* MSAccess1;
    QAction* MicrosoftSQL1;
    QAction* ServerStatus1;
    QAction* MySQLVariables1;
    QAction* ODBCAdministrator1;
    QAction* BDEAdministrator1;
    QMenu* sql1;
    QAction* Execute1;
    QAction* GotoQueryTab;
    QAction* GotoResultsTab;
    QAction* GotoStructureTab;
    QAction* GotoHistoryTab;
    QAction* GottoSettingsTab;
    QAction* GotoHelpTab;
    QAction* GotoSubmitTab;
    QAction* GotoStatsTab1;

    // Search menu: find and replace on the active editor, with their remembered texts.
    QMenu* Search1;
    QAction* Find1;
    QAction* FindAgain1;
    QAction* Replace1;
    void Search1Click();
    void Find1Click();
    void FindAgain1Click();
    void Replace1Click();
    TEdPersistent* EdPersistent() const { return FEdPersistent.get(); }

    // Print preview of a query editor, on the preview printer made at its first use.
    void ShowPrintPreview(TSyntaxMemo* memo);
    // The page set-up's margins in thousandths of an inch; zero until the first preview.
    TPreviewPrinter* PreviewPrinter() const { return FPreviewPrinter.get(); }
    const TPageSetupRecord& PageSetupMargins() const { return FPageSetup; }

    TQueryParserComp* QueryParserComp1;
    QTimer* ThreadedQueryTimer;

    // Window life.
    void FormCreate(const QStringList& arguments);
    void FormActivate();
    // True when the window may close; asks to save a modified editor.
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    // Sees every key of the window first; true when the key was consumed.
    bool FormKeyDown(QKeyEvent& key);
    // Brings the window to the front, before and after a dialog or a search that must be seen.
    void ForceForegroundWindow();
    void FormResize();
    void PageControl1Change();
    void ReadCommandLine(const QStringList& arguments);
    void ApplicationException(const Exception& e);

    // Takes over a connection that the caller opened on the data module outside the connect
    // dialog: the connection state, and the grid bound to the data source of the kind.
    void UseConnection(TServerKind kind);
    // Gives the editor the highlighting rules of the connection's server.
    void ApplyLexicalRules(TSyntaxMemo* memo);
    // The caption's server name of a connection made from the command line.
    void SetCommandLineConnectionName(const QString& serverName);
    // The file of the active page's editor; empty without one.
    QString ActiveEditorFile() const;
    // The developer switches "--connect <OLE DB string>" and "--mysql host:port:user:database",
    // which open a connection instead of the connect dialog, with the password given. The
    // connection gets the session the dialog's would: it is opened by the dialog's routines and
    // taken over as after its OK.
    void ConnectFromCommandLine(const QStringList& arguments, const QString& password);

    // Connecting and disconnecting.
    // Shows the connect dialog and takes over the connection it opened; off-line on cancel.
    void ConnectToDatabase();
    void DisconnectFromDatabase();
    void Connect1Click();
    // The saved-connections file the connect dialog lists: "tavlodb.conf" in the data folder
    // when it exists, else in the working directory.
    QString SavedConnectionsFile() const;
    void Disconnect1Click();
    void WorkOffLine1Click();
    // Offers to connect to a server of the named kind; an empty name does nothing.
    void PromptToConnect(const QString& serverKindName);
    TServerKind DetectMSSQLVersion();
    TServerKind DetectMySQLVersion();
    // The binding of the connection kind: the lists of databaseName, the databases box filled
    // when asked; an Access connection is bound again only when asked.
    void BindForKind(const QString& databaseName, bool loadDatabases, bool rebindAccess);
    // The controls each kind's binding shows or hides; buildScriptAs -1 leaves that one as it is,
    // and the database box is only ever shown here.
    void ShowKindControls(bool databaseBox, bool buildScripts, bool buildScriptsMySQL, int buildScriptAs,
                          bool mysqlAdmin, bool indexPanel);
    // The result grid and the object lists for the kind; an empty name means CurrentDatabase.
    void BindMSSQLConnection();
    void BindMSSQL7Connection(const QString& databaseName, bool loadDatabases);
    void BindMySQLConnection(const QString& databaseName, bool loadDatabases);
    void BindStandardConnection();
    void BindAccessConnection();
    // The object lists after a command (databaseName for the SQL Server 7 and MySQL kinds, which
    // also reload the databases) and after a "use" statement (the new CurrentDatabase).
    void RefreshObjectLists(const QString& databaseName);
    void RebindCurrentDatabase();
    void DBComboBoxChange();
    // Enter and Tab switch to the combo's text; any other key marks it as typed. True when the
    // key was swallowed.
    bool dbcomboboxKeyPress(const QKeyEvent& key);
    void UpdateCaption(const QString& fileName);
    // A MySQL version text as numbers, each part up to its first non-digit; the parts end at the
    // first one that holds more than digits ("10.11.6-MariaDB-0+deb12u1" is 10.11.6).
    static TVersionNumbers MySQLVersionNumbers(const QString& versionText);
    // Back-ticks quote names from MySQL 3.23.6 on.
    static bool BacktickQuotesFor(const TVersionNumbers& version);
    QString ServerVersionText() const { return FServerVersion; }
    TVersionNumbers MySQLVersion() const { return FMySQLVersion; }
    QString ServerName() const { return FServerName; }
    QString ConnectionAlias() const { return FConnectionAlias; }
    int ConnectWay() const { return FConnectWay; }
    bool DatabaseTyped() const { return FDatabaseTyped; }
    const dmo::TSQLServerPtr& DMOServer() const { return FDMOServer; }
    const std::vector<bool>& CheckedOutProcs() const { return FCheckedOutProcs; }
    bool Busy() const { return FBusy; }

    // Session log and statistics (the Stats/Log page). The raw log's lines in order, each with
    // its level and its text without the time stamp.
    struct TSessionLogLine {
        int Level = 0;
        QString Text;
    };
    QTabWidget* SessionPageControl;
    QTextEdit* SessionRichEdit; // "Session Log (Raw)"
    QTreeWidget* SessionTree;   // "Session Log Tree"
    QMenu* SessionTreePopUp;
    QAction* CopyToClipboard1;
    QAction* SaveSessiontoFile1;
    TStringGrid* StatGrid;
    QLabel* Image1 = nullptr; // the program's picture on the Stats/Log page
    // On the settings page, which is made after the Stats/Log page.
    QComboBox* LogLevelCombo = nullptr;
    // Typed keys are refused, so the level is only chosen from the list; true when refused.
    bool LogLevelComboKeyPress(const QKeyEvent* Key) const;
    QCheckBox* cbxKeepSessionLog = nullptr;
    QTimer* Timer1;
    // A raw line at the level (0 "Minimal" to 4 "Debug"), written when the chosen level allows it.
    void LogMessage(const QString& text, int level);
    // Tree nodes, kept while "Keep Session Log" is ticked.
    void LogSessionEvent(const QString& text, int image = 6);
    void LogSessionQuery(const QString& statement, bool altered, bool commandImage);
    void LogSessionError(const QString& text);
    // Counts and times the last statement (FQueryStart to FQueryEnd).
    void UpdateQueryStatistics();
    // After a statement: its time appended to its tree node.
    void AppendLastQueryTime();
    void Timer1Timer();
    void SessionTreePopUpPopup();
    void CopyToClipboard1Click();
    void SaveSessiontoFile1Click();
    // A text file chosen in the save dialog (from and to FLastSaveDir) that may be written: an
    // existing one only after "File exists.  Overwrite?" answered Yes. Empty when not.
    QString AskSaveTextFile();
    // The totals of all sessions in the settings store's "stats" section.
    void LoadStatistics();
    void SaveStatistics();
    // Read back from the raw pane, which holds the only copy (a long line shortened as shown).
    std::vector<TSessionLogLine> SessionLog() const;
    struct TQueryStatistics {
        qint64 SessionQueryCount = 0, LoggedQueryCount = 0, TotalQueryCount = 0;
        double SessionShortest = 0, SessionLongest = 0, SessionQueryTime = 0;
        double TotalShortest = 0, TotalLongest = 0, TotalQueryTime = 0, LastQueryTime = 0;
        bool SessionShortestSet = false;
        qint64 SessionSeconds = 0, ElapsedSeconds = 0;
    };
    TQueryStatistics QueryStatistics() const;

    // Page navigation and shell commands.
    void BackButtonClick();
    void ResultsButtonClick();

    // The run road.
    void RunButtonClick();
    void Execute1Click();
    void RunQuery(const QString& text);
    // Runs FStatements, split from text (which gives the line of each).
    void RunScript(const QString& text);
    void QueryParserComp1StatementDelimiter(TQueryParserComp* Sender, QString SQLStatement);
    void ThreadedQueryDone(TSimpleQueryThread* Sender);
    void ThreadedQueryCancelled(TSimpleQueryThread* Sender);
    void ThreadedQueryFailed(TSimpleQueryThread* Sender);
    void CancelButtonClick();
    void SetQueryRunning(bool running);
    void ThreadedQueryTimerTimer();
    void ShowRowsAffected(TQueryType kind);
    void ShowProviderMessages();
    // The data layer's own warnings of the last statement's fetch, on the kinds whose runner shows
    // no provider messages.
    void ShowFetchWarnings();
    static QString QueryHash(const QString& text);
    // The workbench's own one-word commands typed in the editor ("exit", "version", ...).
    void RunUtilityCommand(const QString& text);

    // The messages window of the page of the last statement.
    void AddMessage(const QString& text);
    void ClearMessages(bool searchResults);
    void ShowMessagesWindow(const QString& title = QString());
    // The page pop-up menu's "Show Messages Window".
    QMenu* PagePopUp;
    QAction* ShowMessagesWindow1;
    void ShowMessagesWindow1Click();
    TMessagesForm* MessagesWindowOf(QWidget* page) const;

    // State for the callers and the tests.
    QString StartupFile() const { return FStartupFile; }
    bool ShowSourceControl() const { return FShowSourceControl; }
    bool FirstActivation() const { return FFirstActivation; }
    bool MessagesDocked() const { return FMessagesDocked; }
    bool Connected() const { return FConnected; }
    bool WorkingOffLine() const { return FWorkOffLine; }
    int RunMode() const { return FRunMode; }
    TServerKind ServerKind() const { return FServerKind; }
    bool QueryRunning() const { return FQueryRunning; }
    // True from a cancel until the cancelled worker's last callback.
    bool QueryCancelling() const { return FQueryCancelling; }
    TSimpleQueryThread* QueryThread() const { return FQueryThread; }
    bool EscapePending() const { return FEscapePending; }
    QString LastQueryHash() const { return FQueryHash; }
    QWidget* QueryPage() const { return FQueryPage; }
    TSyntaxMemo* ActiveMemo() const { return FActiveMemo; }
    const QStringList& Statements() const { return FStatements; }
    int SessionQueryCount() const { return FSessionQueryCount; }
    QString StatusPanelText(int panel) const;
    void SetStatusPanelText(int panel, const QString& text);

    // Object browser and structure page.
    QAction* ShowViewSource1;    // "Show View Source"
    QAction* SelectedTableOnly1; // "Copy to Clipboard..." / "Selected Table Only"
    QAction* AsList1;            // "All Tables as List"
    QAction* AsCommaList1;       // "All Tables as Comma List"
    QAction* Alter1;             // "Alter Procedure"
    QAction* ShowSource1;        // "Show Source"
    QAction* ToClipboard1;       // "Copy to Clipboard..." / "As List"
    QAction* AsCommaList;        // "As Comma List"
    QAction* PrintStructure1;    // "Print Structure"
    QAction* PrinttoFile1;       // "Print to File"
    // The SQL templates of the three menus; the fields list's double click is "Add To Select/Where".
    QAction* SelectFromTable1 = nullptr;        // "Select * from [Table]"
    QAction* SelectFromTableWHERE1 = nullptr;   // "Select * From [Table] WHERE"
    QAction* InsertInto1 = nullptr;             // "Insert Into values()"
    QAction* UpdateTableWhere1 = nullptr;       // "Update [Table] WHERE"
    QAction* OpenTable2 = nullptr;              // "Open Table"
    QAction* CountTableRows1 = nullptr;         // "Count Table Rows"
    QAction* Insertatcursor1 = nullptr;         // "Insert at cursor"
    QAction* SelectFieldFromTable1 = nullptr;   // "Select [Field] From [Table]"
    QAction* AddToSelectWhere1 = nullptr;       // "Add To Select/Where"
    QAction* UpdateTableSetField1 = nullptr;    // "Update [Table] Set [Field]"
    QAction* InsertintocolcolValues1 = nullptr; // "Insert into (col,col) Values"
    QAction* CreateProcedure1 = nullptr;        // "Create New Procedure"
    QAction* Execute2 = nullptr;                // "Execute"
    void SelectFromTable1Click();
    void SelectFromTableWHERE1Click();
    void InsertInto1Click();
    void UpdateTableWhere1Click();
    void OpenTable2Click();
    void CountTableRows1Click();
    void Insertatcursor1Click();
    void SelectFieldFromTable1Click();
    void AddToSelectWhere1Click();
    void UpdateTableSetField1Click();
    void InsertintocolcolValues1Click();
    void CreateProcedure1Click();
    void Execute2Click();
    void TablesListBoxClick();
    // The entry under a right-click becomes the picked one before its list's menu opens.
    void PickForPopUp(QListWidget* List, const QPoint& Pos);
    void FieldsListBoxClick();
    void FieldsListBoxDrawItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void StoredProcsListBoxClick();
    void UDFListBoxClick();
    void TablesPopUpPopup();
    void ProcsPopUpPopup();
    void FieldsPopUpPopup();
    void ShowViewSource1Click();
    void ShowSource1Click();
    void Alter1Click();
    // The selected procedure's source into the active editor; asAlter turns its header into
    // "alter procedure".
    void ShowProcedureSource(bool asAlter);
    void OutputParamColorPanelClick();
    void ToClipboard1Click();
    void AsCommaListClick();
    void SelectedTableOnly1Click();
    void AsList1Click();
    void AsCommaList1Click();
    // Items own their objects, so clearing or refilling a list frees them; this stays for the
    // callers that free before they clear and does nothing more.
    void FreeListBoxObjects(QListWidget* ListBox);
    void ClearActiveMemo();
    // Fills the information tree for a table; HintInfo gets the General lines as comma text.
    void BuildTableInfoTree(dmo::TSQLServer* Server, const QString& Database, QString& HintInfo, const QString& Table);
    void AddTableInfoNodes(dmo::TSQLServer* Server, const QString& Database, const QString& View);
    void StringGrid1DrawCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void StringGrid2DrawCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void PrintStructure1Click();
    void PrinttoFile1Click();
    void PrintTableStructure(TServerKind ServerKind);
    void SaveTableStructureToFile(TServerKind ServerKind);
    // The printed and saved form of the column grid, line by line.
    QStringList TableStructureText(TServerKind ServerKind) const;
    // The facts the table hint window shows for the last table picked; empty for none.
    QString TableHintInfo() const { return FTableHintInfo; }
    QString LastSaveDir() const { return FLastSaveDir; }
    // The SQL Server management object of a SQL Server 7 or later connection.
    void SetDMOServer(dmo::TSQLServerPtr server) { FDMOServer = std::move(server); }
    // The server name the connect dialog reported.
    void SetServerName(const QString& name) { FServerName = name; }
    // The MySQL server version the version-dependent commands go by.
    void SetMySQLVersion(const TVersionNumbers& version) { FMySQLVersion = version; }

    // The options with their stored defaults; the settings store fills them.
    TWorkbenchOptions Options;

    // Source-code control of stored procedures: the "Source Control" menu of the procedure list.
    QAction* SourceControlSeparator = nullptr;
    QMenu* SourceControl1 = nullptr;
    QAction *Add1 = nullptr, *Get1 = nullptr, *Checkout1 = nullptr, *Checkin1 = nullptr, *ShowDifferences1 = nullptr,
            *Run1 = nullptr;
    QList<QPixmap> sccIcons;
    void CreateSourceControlCommands();
    void ConnectSourceControl();
    void OpenSourceControlProject();
    void AddSccMapEntry(const QString& Key, const QString& Project);
    void FindSccMapEntry(const QString& Key, QString& Project, QString& LocalPath);
    bool IsProcCheckedOut(int Index) const;
    void Add1Click();
    void Get1Click();
    void Checkout1Click();
    void Checkin1Click();
    void ShowDifferences1Click();
    void Run1Click();
    void StoredProcsListBoxDrawItem(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const;
    TCodeControl* CodeControl() const { return FCodeControl.get(); }
    // The map file of the current server in the data directory.
    QString SccMapFile() const;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The connect command's first step, for the dialog and the command line alike.
    void BeginConnect();
    // Opens a connection through the dialog's routines without showing it; off-line when nothing
    // was opened.
    void ConnectWithoutDialog(const std::function<bool(TSQLConnectForm*)>& open);
    // What follows the dialog's OK: the dialog's findings become the window's session (version,
    // management login, pages, caption, lists); connectWay is the radio item the user chose.
    void TakeOverConnection(TSQLConnectForm* dialog, int connectWay);
    void CreateControls();
    void CreateMenus();
    void CreateStatusBar();
    void CreateBrowserControls();
    void CreateStructureControls();
    void CreateResultsControls();
    void WireResultsGrid(TDBGrid* grid);
    // The null text and the viewers' automatic showing, after the grid drew the current cell.
    void AutoShowViewers(TDBGrid* grid, int column);
    // A viewer the user closed stays closed while the cell it showed stays current; true while
    // it must stay closed (closedByUser is then kept), false once another cell is current.
    bool ViewerStaysClosed(bool& closedByUser, QString& closedAt, TDBGrid* grid, int column);
    // Search menu and the find/replace history store.
    void CreateSearchMenu();
    void CreateSearchHistory();
    void FreeSearchHistory();
    void CloseSearchDialogs();
    QWidget* NewPage(const QString& name);
    void ShowPage(QWidget* page);
    void WorkOffLine();
    // The worker's callback belongs to the statement now running.
    bool IsCurrentWorker(TSimpleQueryThread* Sender) const;
    void CompleteThreadedQuery(TSimpleQueryThread* Sender);
    // A lost link: said as found by the statement (number 0: a single statement; count: the
    // script's statements) or, afterIt, by the object lists read after it had run; the lists
    // read after a statement (`read`), a lost link said so; the 1-based line of a script's
    // statement, searched from `from`, which moves behind it; the database box and
    // CurrentDatabase set from where the reopened session really is (FollowLostLink: when e is
    // a lost link that reopened it); the page of the statement's messages shown.
    static EConnectionLost LostLinkAt(const EConnectionLost& e, const QString& statement, int number, int line,
                                      int count, bool afterIt);
    void ReadListsAfter(const QString& statement, int number, int line, int count, const std::function<void()>& read);
    static int LineOfStatement(const QString& script, const QString& statement, qsizetype& from);
    // A statement as one short line for a message, and where it stands ("statement 3 of the
    // script (line 7)"; number 0: "the statement").
    static QString StatementPreview(const QString& statement);
    static QString StatementPlace(int number, int line);
    void FollowLostLink(const Exception& e);
    void FollowReopenedSession();
    void ShowLostLinkOnThisPage();
    // The statements of a text as a run splits them, without the workbench's own commands.
    QStringList StatementsOf(const QString& text);
    // What the program ran on the session when it opened it, for a reopened session to run again.
    void KeepSessionSetUp(const QString& command);
    // RunQuery's road for one text, behind its guard against requests made while it runs.
    void RunQueryText(const QString& text);
    TQueryResultCode RunStatement(const QString& statement, TQueryType kind);
    // A statement as the ODBC route sends it to a MySQL-family server.
    QString SentOverOdbc(const QString& statement) const;
    // The runners' export hooks lead to this window's handlers while it lives.
    void SetQueryExportHooks(bool set);
    // An export lets the window handle its events: meanwhile it counts as a running statement.
    TQueryResultCode RunExportStatement(const QString& statement);
    // Handles what queued up while a statement ran in the GUI thread, dropping its run requests.
    void DropQueuedRunRequests();
    // The splitter follows the lexical rules of the connection's server.
    void SetUpQueryParserForConnection();
    // A history that cannot be written never stops the statement; the user hears it once.
    void AddToHistory(const QString& statement);
    // Runs a handler and shows what it raised in the application's error box.
    template <typename F> void Guarded(F&& f)
    {
        try {
            f();
        } catch (const Exception& e) {
            ReportException(e);
        } catch (const std::exception& e) {
            ReportException(Exception(QString::fromUtf8(e.what())));
        }
    }
    void ReportException(const Exception& e);

    QString FStartupFile;
    bool FShowSourceControl = false;
    bool FFirstActivation = false;
    bool FBusy = false;
    bool FEscapePending = false;
    bool FHistoryFailureShown = false;
    bool FMessagesDocked = false;
    bool FConnected = false;
    bool FWorkOffLine = false;
    // 0: Enter runs the editor's text ("&Auto Run Queries" ticked); 1: Enter is typed.
    int FRunMode = 1;
    TServerKind FServerKind = skUnknown;

    // The open connection as the connect dialog reported it.
    dmo::TSQLServerPtr FDMOServer;
    QString FServerVersion;
    TVersionNumbers FMySQLVersion;
    QString FServerName;
    QString FConnectionAlias;
    int FConnectWay = -1;
    bool FDatabaseTyped = false;
    std::vector<bool> FCheckedOutProcs;

    // Session log and statistics.
    void CreateStatsControls();
    void WriteStatGridTimes();
    int FLogLevel = 4;
    int FSessionNodeCount = 0;
    QTreeWidgetItem* FLastQueryNode = nullptr;
    // The tree's images, made once: each node shares its kind's icon and pixmaps.
    QHash<int, QIcon> FNodeIcons;
    qint64 FTotalQueryCount = 0;
    qint64 FSessionLoggedCount = 0;
    bool FSessionShortestSet = false;
    double FSessionShortest = 0, FSessionLongest = 0, FSessionQueryTime = 0;
    double FTotalShortest = 0, FTotalLongest = 0, FTotalQueryTime = 0;
    double FLastQueryTime = 0;
    qint64 FSessionSeconds = 0, FElapsedSeconds = 0;
    // The part of this session's counts already added to the store by an earlier save.
    qint64 FSavedSessionSeconds = 0, FSavedLoggedCount = 0;
    double FSavedQueryTime = 0;

    TSyntaxMemo* FActiveMemo = nullptr;

    // Query tabs and files.
    void CreateQueryTabCommands();
    void BindQueryMemo(TSyntaxMemo* memo);
    // The name of the "Save changes to" question: the file title, else the tab's caption.
    QString MemoDisplayName(TSyntaxMemo* memo) const;
    // Asks "Save changes to" name with the given buttons.
    int AskSaveChanges(TSyntaxMemo* memo, TMsgDlgButtons buttons);
    // Writes an editor in the format its file was read in; a character that format cannot hold is
    // named and the file written as UTF-8 only when the user agrees. False when nothing was written.
    bool WriteMemo(TSyntaxMemo* memo, const QString& path);
    // An editor that only shows its file (its bytes would not come back): says so; true when refused.
    bool RefuseShownOnlyFile(TSyntaxMemo* memo);
    // Tells the messages window of the editor's page how a file that is not plain UTF-8 was read.
    void ReportFileRead(TSyntaxMemo* memo, const QString& path, const TDecodedFileText& read);
    // A text with raw bytes on a connection that would change them: says so; true when refused.
    bool RefuseRawBytes(const QString& text);
    // A script that sets the session's character set to one the connection does not send in
    // (FStatements, split from text): says so; true when refused.
    bool RefuseCharsetChange(const QString& text);
    void SetFileCaption(const QString& path);
    // Loads a file into an editor (asking first when the editor is modified), or into a new tab.
    // False when the file was not loaded (the user kept the modified text).
    bool LoadFileIntoMemo(TSyntaxMemo* memo, const QString& path);
    void LoadFileInNewTab(const QString& path);
    void OpenDroppedFiles(TSyntaxMemo* memo, const QStringList& paths);
    // The page that holds an editor directly (or through one of its containers).
    QWidget* PageOfMemo(TSyntaxMemo* memo) const;
    void SyncResultGridColors();
    // The active added tab's caption becomes the first non-empty line of its editor, cut to 19.
    void RetitleAddedTab();
    // The highlighting styles and key assignments of the settings store.
    void LoadEditorPreferences();
    // Gives every other editor the main editor's highlighting styles and key assignments.
    void ShareEditorPreferences();
    // Captions compare without their "&"; a page given a caption another tab has gets " (2)" etc.
    bool TabCaptionInUse(const QString& caption, const QWidget* except) const;
    void SetTabCaption(QWidget* page, const QString& caption);
    void StoreEditorPreferences();
    int FAddedTabCount = 0;
    std::vector<TSyntaxMemo*> FTabMemos;
    bool FSetBookmarkPending = false;
    bool FGotoBookmarkPending = false;
    bool FSwallowKey = false;
    bool FSyncColors = false;
    QPointer<QWidget> FQueryPage;
    TSyntaxMemo* FQueryMemo = nullptr;
    QPointer<TMessagesForm> FHistoryMessagesForm;
    TMessagesRouter FRouter;
    std::unique_ptr<TEdPersistent> FEdPersistent;
    // The preview printer and the page set-up (margins in thousandths of an inch, zero until
    // the first preview).
    std::unique_ptr<TPreviewPrinter> FPreviewPrinter;
    TPageSetupRecord FPageSetup;
    QString FCodeTemplatesFile;
    QString FAutoReplaceFile;

    QStringList FStatements;
    // How the server of the connection reads the text, as the splitter was set up for it.
    TLexicalRules FLexicalRules = LexicalRulesOf(skUnknown);
    bool FQueryRunning = false;
    bool FRanInGuiThread = false;
    bool FDroppingRunRequests = false;
    bool FQueryCancelling = false;
    QPointer<TSimpleQueryThread> FQueryThread;
    quint64 FQueryThreadTag = 0;
    TQueryType FThreadQueryType = qtUnknown;
    QString FQueryHash;
    QDateTime FQueryStart, FQueryEnd;
    int FSessionQueryCount = 0;

    // Results page.
    QPointer<TDBGrid> FSelectedGrid;
    int FSelectedColumn = -1;
    bool FMemoViewerWasVisible = false;
    bool FAutoShowPending = false;
    // The status bar's count of the main result while a further result's count stands there.
    std::optional<QString> FMainResultsCount;
    // The cells the image and memo viewers were closed on (grid, record, column), empty when none.
    QString FImageClosedAt, FMemoClosedAt;
    QPointer<QWidget> FPageBeforeChange;

    // Object browser and structure page.
    void WireBrowserControls();
    void WireStructureControls();
    void WireTemplateCommands();
    static QAbstractItemDelegate*
    NewDrawDelegate(QObject* parent,
                    std::function<void(QPainter*, const QStyleOptionViewItem&, const QModelIndex&)> draw);
    void DrawStructureCell(const TStringGrid* grid, QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const;
    QString FTableHintInfo;
    QString FLastSaveDir;

    // History page.
    void WireHistoryControls();
    QGroupBox* CreateHistoryOptionControls(QWidget* parent);
    QString FLocateText;

    // Settings page and store.
    void CreateSettingsPage();
    // A control bound to its option: the option follows every change of the control.
    QCheckBox* NewOptionCheck(QWidget* parent, const char* name, const QString& caption, bool& option,
                              std::function<void()> clicked = {});
    QLineEdit* NewOptionEdit(QWidget* parent, const char* name, QString& option);
    TNumberEdit* NewNumberOption(QWidget* parent, const char* name, int& option);
    // A choice of a fixed list refuses typed keys (by default every printable one).
    static void RefuseTypedKeys(QComboBox* combo, std::function<bool(const QKeyEvent*)> refused = {});
    void ApplyWindowPlacement();
    // The default tab's list of page captions, and the page it names made active.
    void ShowDefaultTab();
    // The window's sizes and the messages windows' looks into Options, before they are written.
    void CollectOptions();
    // The browser's width, the history list's width and the index panel's height, from the
    // splitters that are laid out.
    void CollectPanelSizes();
    void LoadEditorLists();
    void SaveEditorLists();
    void UpdateAutoRunKey();
    void ShowMessagesPanels(bool visible);
    void ShowOutputParamColor();
    TVersionNumbers FLastVersionRun;

    // Searches.
    void CreateSearchCommands();
    // The table scripts of the tables list's pop-up menu and the scripting dialog.
    void CreateScriptCommands();
    void BuildScriptsMySQL1Click();
    void MySQL1Click();
    void MSAccess1Click();
    // The scripting dialog for the tables of the list; the one-file script in a new tab when asked.
    void BuildScripts1Click();
    // The selected table's script in the connection's own dialect; false for a kind without one.
    bool NativeTableScript(const QString& table, QStringList& lines);
    // The whole text of the active editor becomes the lines, one undoable step.
    void ReplaceActiveMemoText(const QStringList& lines);
    // The double click on a window's hits opens them.
    void WireSearchHits(TMessagesForm* window);
    // Asks in the find dialog; false unless confirmed.
    bool AskFindObject(int kind, QString& text, bool& includeTypeInfo, bool& excludeSystem, bool& allDatabases);
    void RunObjectSearch(int search, const QString& Text, bool IncludeTypeInfo, bool ExcludeSystemObjects,
                         bool SearchAllDatabases);
    void OpenProcedureHit(const TProcSearchInfo& hit);
    void OpenColumnHit(const TBasicColumnInfo& hit);

    // The help page and the Help menu.
    void CreateHelpControls();
    void CreateHelpMenu(QMenu* help);
    void ShowHelpPageFirstTime();
    // Shows a page's text as the page at the address; IsPage false: Text is a message (HTML)
    // standing in for the page, so an anchor of it is no anchor of that page.
    void ShowHelpPage(const QString& URL, const QString& Text, bool Remote, bool IsPage = true);
    QStringList FHelpHistory;
    int FHelpHistoryIndex = -1;
    bool FHelpPageLoaded = false;
    bool FTypedNavigation = false;
    bool FHelpPageRemote = false;
    QString FHelpPageAddress;
    int FUserHelpCount = 0;
    QList<QAction*> FUserHelpItems;
    class THelpPageReader* FHelpReader = nullptr;
    // The address whose page the browser holds (empty while it shows a message instead).
    QString FHelpShownPage;
    bool FHelpRefresh = false;

    // The MySQL administration page and its structure editor.
    void CreateMySQLAdminControls();
    void CreateStructureEditorControls();
    // The page's tree is changed by our own code: no question, no refill.
    bool FAdminTreeUpdating = false;
    // The grid shows the detail of one column (two columns of labels and values).
    bool AdminDetailShown() const;
    // Lays a combo box over the grid's current cell with the cell's text and gives it the focus.
    void ShowCellCombo(QComboBox* Combo, int Col, int Row);
    // The grid's current cell takes the combo box's text; the combo goes and the grid has the focus.
    void TakeCellCombo(QComboBox* Combo);
    // The field the detail grid's value column describes; the order cell is read (and must hold
    // an integer) only when asked.
    TMysqlField AdminDetailField(bool ReadOrder);
    // The statement in the session log (and the main editor when asked) and on the server; false
    // with the server's message shown.
    bool RunAlterStatement(const QString& Statement);
    QTreeWidgetItem* AdminTablesNode(const QString& Database) const;
    void ClearAdminTree();
    int FAdminEditState = aeReadOnly;
    QTreeWidgetItem* FAdminNode = nullptr;
    bool FAdminItemSelected = false;
    QString FAdminTablePath;
    QString FAdminItemName;
    QString FAdminDatabase;
    QString FNewTableName;
    QString FNewTableDatabase;
    bool FShowAlterQueries = false;
    bool FTakingCombo = false;

    // The quick view: made at the first pick that shows it, freed with the window.
    void CreateTableHintControls();
    void FillTableHint(const QString& table);
    void FreeTableHint();
    void TableHintMouseMove(QObject* watched, QMouseEvent* e);
    THintForm* FHintForm = nullptr;
    QPoint FLastCursorPos;
    // Editor list files that would not read: never overwritten at close.
    QSet<QString> FEditorListUnread;
    // The options as the store gave them at start (or at the last save): closing writes only
    // what differs, so another window's changes meanwhile are not undone.
    TWorkbenchOptions FOptionsAsRead;

    // Source-code control state.
    struct TSccProcedure {
        int Index = -1;
        // Name and schema as the server has them; Qualified names its map line and working file.
        QString Name, Owner, Qualified, Key, LocalPath;
        // The key maps had before schema names, for a procedure of another schema than dbo that
        // is the only one of its name; empty otherwise.
        QString BareKey;
    };
    // The selected procedure; false when none is selected.
    bool SelectedSccProcedure(TSccProcedure& Proc) const;
    // Connects on first use; false while the provider is not ready.
    bool SourceControlReady();
    // Opens the procedure's mapped project, or lets the provider choose one; false ends the command.
    bool OpenProcedureProject(TSccProcedure& Proc);
    // The procedure's file in the project's folder; empty (with the reason logged) when there is none.
    QString SccWorkingFile(const QString& Folder, const QString& Procedure);
    // The procedure's working file in the folder: the one under its bare name where that was
    // written before schema names and no file of the qualified name is there.
    QString SccProcedureFile(const TSccProcedure& Proc, const QString& Folder);
    void CloseSccProject();
    void LogSccError(SccResult Code);
    // The frame of a command on the selected procedure: connect, open its project, do the work,
    // close the project; a provider error ends it in the session log.
    void RunSccProcedureCommand(const std::function<void(const TSccProcedure&)>& Work);
    void SetProcCheckedOut(int Index, bool CheckedOut);
    // Writes the server's text of the procedure to its working file, but over a file checked out
    // in this run only when the user says so; editors showing the file follow.
    void WriteSccWorkingFile(const TSccProcedure& Proc, const QString& File, bool Overwrite);
    void ReloadEditorsOfFile(const QString& File);
    std::unique_ptr<TCodeControl> FCodeControl;
};

extern TOveltForm* OveltForm;
