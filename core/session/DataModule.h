// The data module: the one owner of every database component of tavlo. Other units reach the
// components through OveltDM1 by these names.
#pragma once

#include "core/sql/StatementText.h"
#include "core/catalog/TableAndFieldDefs.h"

#include <QObject>

class QComboBox;
class QListWidget;
class TStringGrid;
class TADOCommand;
class TADOConnection;
class TADODataSet;
class TADOQuery;
class TADOTable;
class TDataSource;
class TZMySqlDatabase;
class TZMySqlQuery;
class TZMySqlTransact;

class TOveltDM1 : public QObject {
    Q_OBJECT

public:
    explicit TOveltDM1(QObject* owner = nullptr);
    ~TOveltDM1() override;

    // In creation order.
    TDataSource* DataSource1;
    TADOQuery* ADOQuery;
    TDataSource* ADODataSource;
    TADOQuery* ADOInfoQuery;
    TADODataSet* ADOExtraDataSet;
    TADOCommand* ADOCommand1;
    TADOConnection* MainADOConnection;
    TADOQuery* MainQuery;
    TADOTable* Table1;
    TADOQuery* InfoQuery;
    TADOQuery* MSSQLQuery;
    TZMySqlDatabase* MySQLDatabase1;
    TZMySqlQuery* MySQLQuery1;
    TZMySqlTransact* ZMySqlTransact1;
    TZMySqlQuery* MySQLInfoQuery;
    TDataSource* MySQLDataSource;
    TZMySqlQuery* MySQLAdminQuery;

    // The user closed the picture viewer; the result grid then does not show it again by itself.
    bool ImageViewClosedByUser = false;
    // The kind of the open connection, kept by the main window; row counts quote names for it.
    TServerKind ServerKind = skUnknown;

    // Closes every ADO query in creation order, then the ADO connection.
    void CloseAllQueries();
    void DataModuleCreate();
    void DataModuleDestroy();
    void DataSource1DataChange();

private:
    QList<TADOQuery*> FADOQueries;
};

extern TOveltDM1* OveltDM1;

// Shows each provider message that the ADO connection holds, one box after the other.
void ShowConnectionErrors();
// The number of rows of a table, -1 when it cannot be counted.
int GetRowCount(const QString& TableName);

// Catalogue lists, filled from the server through the module's component for the kind. The
// table routines empty their list first; the column routines add to the (empty) list they are
// given. Items own their TSimpleTableDef or TSimpleFieldDef. Names go into the statements
// quoted for the kind. Failures pass to the caller.
//   skMSSQL: LoadMSSQLTables, LoadMSSQLColumns, LoadDatabases
//   skMSSQL7: LoadMSSQLTablesADO (columns and databases through the management objects)
//   skMySQL: LoadMySQLTables, LoadMySQLColumns, LoadDatabases
//   skStandard: LoadADOTables and LoadADOColumns (the driver's catalogue); LoadParadoxTables
//     lists the tables of a directory
//   skAccess: LoadADOTables, LoadSchemaColumns
void LoadMySQLTables(QListWidget* ListBox);
void LoadMSSQLTables(QListWidget* ListBox, bool HideSystemTables);
void LoadMSSQLTablesADO(QListWidget* ListBox, bool HideSystemTables);
void LoadParadoxTables(const QString& Directory, QListWidget* ListBox);
void LoadADOTables(QListWidget* ListBox);
void LoadMSSQLColumns(const QString& TableName, QListWidget* ListBox);
void LoadMySQLColumns(const QString& TableName, QListWidget* ListBox);
void LoadADOColumns(const QString& TableName, QListWidget* ListBox);
// Only while the ADO connection is open; the columns in their table order.
void LoadSchemaColumns(const QString& TableName, QListWidget* ListBox);
// Refills the combo box with the server's databases, keeping its text.
void LoadDatabases(TServerKind Kind, QComboBox* ComboBox);
void ChangeDatabase(TServerKind Kind, const QString& DatabaseName);

// Column and index grids of the structure page and the MySQL administration page. ColumnList
// is read for skAccess only: it holds the descriptions LoadSchemaColumns attached.
void ShowColumnGrid(TServerKind Kind, const QString& TableName, TStringGrid* Grid, QListWidget* ColumnList);
void ShowMySQLColumnGrid(const QString& TableName, TStringGrid* Grid);
void ShowIndexGrid(const QString& TableName, TStringGrid* Grid);
void ShowSchemaIndexGrid(const QString& TableName, TStringGrid* Grid);
// The two layouts of the MySQL administration page's column grids.
void SetupColumnGrid(TStringGrid* Grid);
void SetupColumnDetailGrid(TStringGrid* Grid);
// The text with every backslash doubled.
QString EscapeBackslashes(const QString& Text);

// SQL Server's product version number (major version in the high 16 bits: 0x70000 is 7.0).
int GetSQLServerVersionNumber();
// "MSSQL Server Version " followed by the server's version text.
QString GetSQLServerVersionText();
// The server's name.
QString GetServerName();

// Whether a name passes the ";"-separated include masks and no exclude mask of the first
// include mask it matches; raises EMaskException for a mask that is not well formed.
bool MatchesMaskList(const QString& Name, const QString& IncludeMasks, const QString& ExcludeMasks);

// ---- Object lists, texts and table information through the SQL Server management objects ----
// Every management-object failure, also a name a direct fetch does not find, reaches the caller.

class QComboBox;
class QListWidget;
class TStringGrid;

// Replaces the combo box's items with the server's database names; its text is kept.
void LoadDMODatabases(dmo::TSQLServer* Server, QComboBox* ComboBox);
// Adds the columns of the table or view to the (emptied) list box, each item owning its description.
void LoadDMOColumns(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& TableName, bool IsView,
                    QListWidget* ListBox);
// The column grid: "Field", "Type", "Size", "Null", "Key", "Default", one row per column.
void ShowDMOColumnGrid(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& TableName, bool IsView,
                       TStringGrid* Grid);
// The index grid: identifier, "Name", "Type", "Keys", "FileGroup", one row per index.
void ShowDMOIndexGrid(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& TableName,
                      TStringGrid* Grid);
// The stored procedures whose names pass the ";"-separated masks.
void LoadDMOProcedures(dmo::TSQLServer* Server, const QString& DatabaseName, QListWidget* ListBox,
                       QString IncludeMasks, QString ExcludeMasks);
void LoadDMOFunctions(dmo::TSQLServer* Server, const QString& DatabaseName, QListWidget* ListBox);
// Adds the procedure's parameters ("name (output)" for output ones), each item owning its description.
void LoadProcedureParameters(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& ProcedureName,
                             QListWidget* ListBox);
// The texts; a name that matches nothing leaves Text as it was.
void GetProcedureText(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& ProcedureName,
                      QString& Text);
// Writes the procedure's text, without a closing "go", to the file. Without Overwrite a file that
// may not be written raises EFCreateError; a failed write leaves the old file as it was.
void SaveProcedureText(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& ProcedureName,
                       bool Overwrite, const QString& FileName);
void GetFunctionText(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& FunctionName,
                     QString& Text);
void GetViewText(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& ViewName, QString& Text);
// The lines of the table information tree; Text gets them joined, each ended by CR LF.
void GetTableGeneralInfo(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& TableName,
                         QString& Text, QStringList* List);
void ListTableIndexes(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& TableName,
                      QStringList* List);
void ListTableTriggers(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& TableName,
                       QStringList* List);
void ListTableChecks(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& TableName,
                     QStringList* List);
void ListTableKeys(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& TableName,
                   QStringList* List);
void GetViewGeneralInfo(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& ViewName,
                        QStringList* List);
// The names of the index type flags as one comma text, e.g. Clustered,"Primary Key",Unique.
QString IndexTypeText(int TypeFlags);
