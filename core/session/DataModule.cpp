/*
 * Creates and wires the data module's components. Five ADO queries, a data set, a table and a
 * command all use MainADOConnection. Three MySQL queries use MySQLDatabase1 through one
 * auto-commit transaction. The free functions below dereference OveltDM1, so it must be set before
 * they are called. Destruction closes the ADO queries before their connection.
 */
#include "core/session/DataModule.h"

#include "core/session/ServerKind.h"
#include "core/sql/Quoting.h"
#include "platform/data/ADODB.h"
#include "platform/data/DB.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Dialogs.h"

TOveltDM1* OveltDM1 = nullptr;

namespace {
template <typename T> T* Make(QObject* owner, const char* name)
{
    auto* c = new T(owner);
    c->setObjectName(QLatin1String(name));
    return c;
}
} // namespace

TOveltDM1::TOveltDM1(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("OveltDM1"));
    // Created in this order; the names are the ones messages carry ("ADOQuery: ...").
    DataSource1 = Make<TDataSource>(this, "DataSource1");
    ADOQuery = Make<TADOQuery>(this, "ADOQuery");
    ADODataSource = Make<TDataSource>(this, "ADODataSource");
    ADOInfoQuery = Make<TADOQuery>(this, "ADOInfoQuery");
    ADOExtraDataSet = Make<TADODataSet>(this, "ADOExtraDataSet");
    ADOCommand1 = Make<TADOCommand>(this, "ADOCommand1");
    MainADOConnection = Make<TADOConnection>(this, "MainADOConnection");
    MainQuery = Make<TADOQuery>(this, "MainQuery");
    Table1 = Make<TADOTable>(this, "Table1");
    InfoQuery = Make<TADOQuery>(this, "InfoQuery");
    MSSQLQuery = Make<TADOQuery>(this, "MSSQLQuery");
    MySQLDatabase1 = Make<TZMySqlDatabase>(this, "MySQLDatabase1");
    MySQLQuery1 = Make<TZMySqlQuery>(this, "MySQLQuery1");
    ZMySqlTransact1 = Make<TZMySqlTransact>(this, "ZMySqlTransact1");
    MySQLInfoQuery = Make<TZMySqlQuery>(this, "MySQLInfoQuery");
    MySQLDataSource = Make<TDataSource>(this, "MySQLDataSource");
    MySQLAdminQuery = Make<TZMySqlQuery>(this, "MySQLAdminQuery");

    // These are the queries CloseAllQueries closes; ADOExtraDataSet, Table1 and the MySQL
    // components are not among them.
    FADOQueries = {ADOQuery, ADOInfoQuery, MainQuery, InfoQuery, MSSQLQuery};

    // With no login prompt, opening the connection never stops for a dialog.
    MainADOConnection->SetLoginPrompt(false);
    for (TADOQuery* q : FADOQueries)
        q->SetConnection(MainADOConnection);
    ADOExtraDataSet->SetConnection(MainADOConnection);
    Table1->SetConnection(MainADOConnection);
    ADOCommand1->SetConnection(MainADOConnection);
    // ExecuteNoRecords means the command returns no rowset, which fits the "use" statements the
    // SQL Server searcher runs through it.
    ADOCommand1->SetExecuteNoRecords(true);

    DataSource1->SetDataSet(MainQuery);
    ADODataSource->SetDataSet(ADOQuery);
    MySQLDataSource->SetDataSet(MySQLQuery1);
    // Any data change either source reports resets ImageViewClosedByUser, whatever the field.
    DataSource1->OnDataChange = [this](TDataSource*, TField*) { DataSource1DataChange(); };
    MySQLDataSource->OnDataChange = [this](TDataSource*, TField*) { DataSource1DataChange(); };

    // Sets the standard MySQL port, given as text, and mysql as the starting database.
    MySQLDatabase1->SetPort(QStringLiteral("3306"));
    MySQLDatabase1->SetDatabase(QStringLiteral("mysql"));
    MySQLDatabase1->SetLoginPrompt(false);
    ZMySqlTransact1->SetDatabase(MySQLDatabase1);
    ZMySqlTransact1->SetAutoCommit(true);
    ZMySqlTransact1->SetTransactSafe(true);
    // The MySQL components run on the GUI thread: the wait cursor says they are working.
    ZMySqlTransact1->SetShowBusyCursor(true);
    for (TZMySqlQuery* q : {MySQLQuery1, MySQLInfoQuery, MySQLAdminQuery}) {
        q->SetDatabase(MySQLDatabase1);
        q->SetTransaction(ZMySqlTransact1);
        q->SetRequestLive(false);
        q->SetShowBusyCursor(true);
    }
    MySQLQuery1->SQL() << QStringLiteral("select * from host");

    DataModuleCreate();
}

TOveltDM1::~TOveltDM1()
{
    DataModuleDestroy();
    // The global is cleared only while it still points here, so a newer module's pointer survives.
    if (OveltDM1 == this)
        OveltDM1 = nullptr;
}

void TOveltDM1::CloseAllQueries()
{
    for (TADOQuery* q : FADOQueries)
        q->Close();
    // The connection is closed last, after every query on it.
    MainADOConnection->Close();
}

void TOveltDM1::DataModuleCreate() {}

void TOveltDM1::DataModuleDestroy()
{
    CloseAllQueries();
}

void TOveltDM1::DataSource1DataChange()
{
    ImageViewClosedByUser = false;
}

void ShowConnectionErrors()
{
    const QList<TADOError> errors = OveltDM1->MainADOConnection->Errors();
    // Shows one message box for each error the main connection holds, in the order it holds them.
    for (const TADOError& e : errors)
        Dialogs().ShowMessage(e.Description);
}

int GetRowCount(const QString& TableName)
{
    const TServerKind kind = OveltDM1->ServerKind;
    try {
        if (kind == skMySQL) {
            TZMySqlQuery* q = OveltDM1->MySQLInfoQuery;
            q->Close();
            q->SQL().clear();
            // MySQL counts through MySQLInfoQuery; every other kind counts through the ADO
            // InfoQuery.
            q->SQL() << QStringLiteral("select count(*) from %1").arg(QuoteIdentifier(TableName, kind));
            q->Open();
            const int n = q->Fields(0)->AsInteger();
            q->Close();
            return n;
        }
        TADOQuery* q = OveltDM1->InfoQuery;
        q->Close();
        q->SQL().clear();
        // The connection knows its source's quote character.
        const QString quote = OveltDM1->MainADOConnection->IdentifierQuote();
        q->SQL() << QStringLiteral("select count(*) from %1").arg(QuoteIdentifier(TableName, kind, quote));
        q->Open();
        const int n = q->Fields(0)->AsInteger();
        q->Close();
        return n;
    } catch (const Exception&) {
        // -1 marks a failed count, a value no table returns. Only Exception and its descendants
        // are caught.
        return -1;
    }
}
