// The data module: the one owner of every database component of tavlo. Other units reach the
// components through OveltDM1 by these names.
#pragma once

#include "core/session/ServerKind.h"

#include <QObject>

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
