// Object lists, texts and table information through the SQL Server management objects.
#pragma once

#include "platform/dmo/SQLDMO.h"

#include <QListWidgetItem>
#include <QSet>
#include <QString>
#include <QStringList>

class QComboBox;
class QListWidget;
class TStringGrid;

// Every management-object failure, also a name a direct fetch does not find, reaches the caller.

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
// A procedures list item's schema (owner), as LoadDMOProcedures keeps it beside the bare name.
inline constexpr int ProcedureOwnerRole = Qt::UserRole + 1;
QString ProcedureOwnerOf(const QListWidgetItem* Item);
// What the list and the search hits call a procedure: its bare name, or "schema.name" where
// another schema of the database holds a procedure of the same name, so the two read apart. The
// item's text stays the bare name, which the commands on the list read.
inline constexpr int ProcedureLabelRole = Qt::UserRole + 2;
QString ProcedureLabelOf(const QListWidgetItem* Item);
QString ProcedureLabel(const QString& Owner, const QString& Name, const QSet<QString>& SharedNames);
// The names, lower-cased, that procedures of more than one schema of the collection bear.
QSet<QString> SharedProcedureNames(dmo::TDMOCollection<dmo::TStoredProcedure>& Procedures);
// The schemas of the database that hold a procedure of that name, without regard to case.
QStringList ProcedureOwners(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& ProcedureName);

// The stored procedures whose names pass the ";"-separated masks; each item keeps its schema.
void LoadDMOProcedures(dmo::TSQLServer* Server, const QString& DatabaseName, QListWidget* ListBox, QString IncludeMasks,
                       QString ExcludeMasks);
void LoadDMOFunctions(dmo::TSQLServer* Server, const QString& DatabaseName, QListWidget* ListBox);
// A procedure is named by its name and, where given, its schema: two procedures of one name in
// two schemas are two procedures. Without a schema the first of that name is meant.
// Adds the procedure's parameters ("name (output)" for output ones), each item owning its description.
void LoadProcedureParameters(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& ProcedureName,
                             QListWidget* ListBox, const QString& Owner = QString());
// The texts; a name that matches nothing leaves Text as it was.
void GetProcedureText(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& ProcedureName, QString& Text,
                      const QString& Owner = QString());
// Writes the procedure's text, without a closing "go", to the file. Without Overwrite a file that
// may not be written raises EFCreateError; a failed write leaves the old file as it was.
void SaveProcedureText(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& ProcedureName,
                       bool Overwrite, const QString& FileName, const QString& Owner = QString());
void GetFunctionText(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& FunctionName, QString& Text);
void GetViewText(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& ViewName, QString& Text);
// The lines of the table information tree; Text gets them joined, each ended by CR LF.
void GetTableGeneralInfo(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& TableName, QString& Text,
                         QStringList* List);
void ListTableIndexes(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& TableName,
                      QStringList* List);
void ListTableTriggers(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& TableName,
                       QStringList* List);
void ListTableChecks(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& TableName, QStringList* List);
void ListTableKeys(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& TableName, QStringList* List);
void GetViewGeneralInfo(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& ViewName,
                        QStringList* List);
// The names of the index type flags as one comma text, e.g. Clustered,"Primary Key",Unique.
QString IndexTypeText(int TypeFlags);
