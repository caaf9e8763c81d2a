// The workbench's options with their stored defaults: one place that every page reads, and that
// the settings store fills at start and writes back at close. The members named F... are the
// main window's fields of those names, kept here beside the values they are stored as.
#pragma once

#include "platform/ui/Colors.h"

#include <QString>

struct TWorkbenchOptions {
    // The version that ran last, as stored.
    QString LastVersionRun;

    // The main window.
    int WindowPos = 100; // left; -1 centres the window
    int WindowTop = 100;
    int WindowWidth = 620;
    int WindowHeight = 480;
    QString BaseFont = QStringLiteral("\"Courier\", 9, [], [clWindowText]"); // the main editor's font text

    // Running statements.
    // "Auto Run On": Enter runs the statement. Off on a fresh install, so Enter after a half-typed
    // "delete from t" starts a new line instead of deleting every row.
    bool AutoRunOn = false;
    bool AutoRunKeyOn = true;
    QString AutoRunKey = QStringLiteral("F5");
    int CommandTimeout = 30;           // seconds, the settings page's time-out edit
    bool SuppressInfoMessages = false; // "Suppress Informational Messages"
    QString QuoteChar = QStringLiteral("'");

    // Statement history.
    bool KeepQueryHistory = true; // "Keep Session Query History"
    bool LimitQueryHistory = false;
    int FQueryHistoryLimit = 255;
    bool AllowHistoryDuplicates = false;
    bool FClearHistoryOnClose = true; // "Clear Query History on Exit"
    int HistoryListWidth = 175;

    // Tabs and editors.
    bool SynchColours = false;        // "Synch Colours"
    bool InsertTabPreference = false; // "Insert Tab Preference"
    int DefaultTabLocation = 0;       // "Default Tab Location": 0 top, 1 bottom, 2 right, 3 left
    int DefaultSettingsTabPos = 3;    // "Default Settings Tab Pos"
    int DefaultTablesTabPos = 0;      // "Default Tables Tab Pos"
    QString FFileFilters = QStringLiteral("SQL (*.sql)|*.sql|Text (*.txt)|*.txt|All Files (*.*)|*.*|");
    QString DefaultTab = QStringLiteral("QueryTab");
    bool BlankTabsonStart = false;
    int NBlankTabs = 0;                 // "N Blank Tabs"
    bool EscapeClearsActiveMemo = true; // "Escape Key x2 Clears Active Memo"

    // Connecting and the object browser.
    bool AutoConnectDialog = true;          // "Display Connection Dialog at Startup"
    bool NoConnectDialogOnFileOpen = false; // "Do not Display Connect Dialog on File Open"
    bool FFilterSystemTables = true;         // "Filter System Tables (MSSQL/Oracle)"
    QString ProcIncludeMasks = QStringLiteral("*");
    QString ProcExcludeMasks;
    TColor OutputParamColor = clBlue; // the "(output)" panel's font colour
    int TablesListWidth = -1;         // -1: the window width x 0.18
    int AdminTreeWidth = 140;
    int AdminVertHeight = 288;
    int IndexPanelHeight = 80;
    bool ShowAlterQueries = false;

    // The table hint.
    bool ShowTableHints = false;
    bool ShowTableHintName = true;
    bool ShowTableHintCount = false; // the row count of the hint
    bool ShowTableHintStructure = true;
    bool AutoHideTableHints = false;
    bool AutoPositionTableHints = false;
    bool LeaveHintFocus = false; // "Main Window on Top"

    // The result grid and its viewers.
    bool FilterNullColumns = true;                    // "Display NULL Columns as: "
    QString DiplayNullsAs = QStringLiteral("(null)"); // the stored value's own spelling
    int AutoSizeMax = 5000;                           // rows examined by auto-size
    bool AutoShowMemos = false;
    bool AutoShowBlobs = false;
    bool AutoRestoreGrids = false;

    // Messages windows and the session log.
    QString MessagesWindowFont;             // empty: the main editor's font
    TColor MessagesWindowColor = clDefault; // clDefault: the editor's default background
    TColor MessagesWindowSelectColor = clHighlight;
    int MsgPanelHeight = 50;
    bool ShowMessagesWindows = true;
    bool KeepSessionLog = true;
    int LogLevel = 4; // 0 "Minimal" to 4 "Debug"

    // Help.
    QString HelpIndexPage; // empty: the shipped help page
};
