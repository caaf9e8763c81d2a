/*
 * Reads the server's version and name and the session's database by running a statement on one of
 * the data module's queries and reading one field of the result. The version text and the database
 * name close their query after reading it.
 */
#include "core/catalog/ServerVersion.h"

#include "core/catalog/CatalogQuery.h"
#include "core/session/DataModule.h"
#include "platform/data/ADODB.h"

int GetSQLServerVersionNumber()
{
    TADOQuery* q = OveltDM1->InfoQuery;
    OpenStatement(q, QStringLiteral("master.dbo.xp_msver productversion"));
    return q->FieldByName(QStringLiteral("Internal_Value"))->AsInteger();
}

QString GetSQLServerVersionText()
{
    TADOQuery* q = OveltDM1->ADOInfoQuery;
    OpenStatement(q, QStringLiteral("master.dbo.xp_msver productversion"));
    const QString text =
        QStringLiteral("MSSQL Server Version ") + q->FieldByName(QStringLiteral("Character_Value"))->AsString();
    q->Close();
    return text;
}

QString GetServerName()
{
    TADOQuery* q = OveltDM1->InfoQuery;
    OpenStatement(q, QStringLiteral("select @@servername"));
    return q->Fields(0)->AsString();
}

QString GetSessionDatabaseName()
{
    TADOQuery* q = OveltDM1->InfoQuery;
    OpenStatement(q, QStringLiteral("select db_name()"));
    // An empty result gives an empty name instead of reading a field from a row that is not there.
    const QString name = q->IsEmpty() ? QString() : q->Fields(0)->AsString().trimmed();
    q->Close();
    return name;
}
