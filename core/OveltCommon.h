// Shared state of the database core and the statement clean-up and classification routines.
#pragma once

#include "platform/dmo/SQLDMO.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QListWidget;
class TIniFile;
class TStringGrid;

// The kind of the open connection.
enum TServerKind : std::uint8_t {
    skMSSQL = 0,    // SQL Server before 7.0
    skMSSQL7 = 1,   // SQL Server 7.0 or later, with the management layer
    skMySQL = 2,    // MySQL or MariaDB through the native client
    skStandard = 3, // any other ODBC source
    skAccess = 6,   // Access database file
    skUnknown = 8,  // not decided yet
};

// The kind of a statement.
enum TQueryType : std::uint8_t {
    qtQuery = 0,            // returns rows
    qtCommand = 1,          // changes something, returns no rows
    qtUnknown = 2,          // anything not recognised
    qtChangingDatabase = 3, // a "use" statement
    qtVarnholtCommand = 4,  // a command of the workbench itself
    qtExportQuery = 5,      // a statement with the export directive
};

// The outcome of a statement runner.
enum TQueryResultCode : std::uint16_t {
    rcCommandExecuted = 1001,
    rcRowsReturned = 1002,
    rcQueryErrorShown = 1003,
    rcDatabaseChanged = 1004,
    rcCommandErrorShown = 1005,
    rcNoResultSet = 1006,
    rcOther = 1010,
};

// The data directory and the current database of the open connection.
extern QString InstallDir;
// Sets InstallDir at start-up: the value InstallDir of "Initialization" when the settings hold
// one, else the user's data folder (UserDataDir()), which receives a copy of each shipped file
// the user changes (the sample database, then the saved connections naming it by absolute path)
// that it lacks. The shipped folder is only read. Returns what could not be done, one text each.
QStringList PrepareInstallDir();
extern QString CurrentDatabase;
// MySQL names are quoted with back-ticks.
extern bool UseBacktickQuotes;

// The keyword file and the first words of commands and of row-returning statements.
extern QString KeywordIniFileName;
extern QStringList CommandKeywords;
extern QStringList QueryKeywords;
extern std::unique_ptr<TIniFile> KeywordIniFile;

// Module start-up: reads the keyword lists of "tavlocq.ini" (the working directory first, else
// the system folder). Module shut-down frees them and clears the module's text state.
void InitOveltCommon();
void DoneOveltCommon();

TQueryType GetQueryType(const QString& statement);
QString QueryTypeName(TQueryType type);
QString ServerKindName(TServerKind kind);

// Removes block comments outside string literals, then one trailing ";" (followed only by line
// breaks). An unclosed block comment leaves the rest of the text, and its ";", as they are.
void StripBlockComments(QString& text);
// Joins the lines, each ended by CR LF, without MySQL "#" comments (outside literals), trimmed.
void StripHashComments(const QStringList& lines, QString& text);
// The text without a closing "go" that stands alone on the text's last line.
QString StripTrailingGo(const QString& text);
// The database named by a "use" statement, without quotes, brackets, ";" or blanks.
QString GetUseDatabaseName(const QString& statement);

// Quotes an identifier for SQL of the connection kind: [name] with "]]" for SQL Server and
// Access, `name` with doubled back-ticks for MySQL, the source's own quote character (doubled
// inside; the connection's IdentifierQuote) for other ODBC sources. Every name our code puts into
// SQL goes through here whole, whatever it begins with.
QString QuoteIdentifier(const QString& name, TServerKind kind, const QString& odbcQuote = QStringLiteral("\""));
// A text as an SQL string literal: in apostrophes, each apostrophe inside doubled.
QString QuoteStringLiteral(const QString& text);
// The same for the connection kind: SQL Server's literals are Unicode (N'…'), so that a name
// outside the server's code page still matches.
QString QuoteStringLiteral(const QString& text, TServerKind kind);
// A table name for the SQL templates: unchanged when it is a regular identifier (letters,
// digits, "_", "@", "#", "$", not beginning with a digit), else QuoteIdentifier's SQL Server form.
QString QuoteObjectName(const QString& Name);

// Sets every cell of the grid to the empty text.
void ClearGridCells(TStringGrid* Grid);
// Empties the cells from FirstCol to the last column in the rows from FirstRow to the last.
void ClearGridFrom(TStringGrid* Grid, int FirstCol, int FirstRow);

// Removes the word "live" that directly follows a leading "select" (outside literals and
// comments), the request for an editable result; says whether it was there.
QString RemoveSelectLive(const QString& text, bool* found = nullptr);

// The statement runners: run one classified statement on the data module's component for the
// connection kind. ExecuteADOQuery serves SQL Server 7 and Access (ADOQuery), ExecuteMySQLQuery
// MySQL (MySQLQuery1), ExecuteMainQuery every other kind (MainQuery).
TQueryResultCode ExecuteMainQuery(const QString& SQLText, TQueryType QueryType);
TQueryResultCode ExecuteADOQuery(const QString& SQLText, TQueryType QueryType);
TQueryResultCode ExecuteMySQLQuery(const QString& SQLText, TQueryType QueryType);
// Readies ADOQuery for the statement worker; runs nothing.
void PrepareADOQuery(const QString& SQLText);

// The settings key of tavlo under HKEY_CURRENT_USER.
extern const QString SettingsKey;

// The ring of run statements kept in the settings store ("Query History"), at most 255 slots.
void AddToQueryHistory(const QString& Statement, int Limit, bool AllowDuplicates);
bool FindInQueryHistory(const QString& Statement);
void LoadQueryHistory(QListWidget* ListBox);
void ClearQueryHistory();
QString ReadOverwriteFlag();
void WriteOverwriteFlag(const QString& Flag);
// The generation digit before the first ":" ("0" without one) and the statement behind it.
QString GetHistoryGeneration(const QString& Value);
QString GetHistoryStatement(const QString& Value);

// ---- The SQL Server management objects of an skMSSQL7 connection --------------------------

// Creating or logging in the server object failed; the message says which and why.
class EvhMSSQLError : public Exception {
public:
    using Exception::Exception;
};

// Creates the server object into Server at once (it stays there, unconnected, when the connect
// fails) and logs it in: integrated security for an empty login. True when logged in.
bool ConnectDMOServer(dmo::TSQLServerPtr& Server, const QString& ServerName, const QString& Login,
                      const QString& Password);
// The default database of the login in use; empty when no login of the server matches.
QString GetLoginDefaultDatabase(dmo::TSQLServer* Server);
// Appends the table's script as one entry (empty when the table's name matches none exactly);
// the script also goes to "dmoscript.txt" in the working directory.
void ScriptDMOTable(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& TableName,
                    const QString& Owner, QStringList* Lines);
// The same with the caller's script flags and no file.
void ScriptDMOObject(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& TableName,
                     const QString& Owner, QStringList* Lines, int ScriptType, int Script2Type);
QString BoolToText(bool Value);
// The server object, or EDMOError when there is none (no SQL Server connection is open).
dmo::TSQLServer& RequireDMOServer(dmo::TSQLServer* Server);
