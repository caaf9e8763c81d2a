#include "core/catalog/ServerVersion.h"

#include "core/session/DataModule.h"
#include "platform/data/ADODB.h"

namespace {
// Runs a statement on one of the module's queries and leaves the query open on its first row.
void OpenOn(TADOQuery* q, const QString& sql)
{
    q->Close();
    q->SQL().clear();
    q->SQL() << sql;
    q->Open();
    q->First();
}
} // namespace

int GetSQLServerVersionNumber()
{
    TADOQuery* q = OveltDM1->InfoQuery;
    OpenOn(q, QStringLiteral("master.dbo.xp_msver productversion"));
    return q->FieldByName(QStringLiteral("Internal_Value"))->AsInteger();
}

QString GetSQLServerVersionText()
{
    TADOQuery* q = OveltDM1->ADOInfoQuery;
    OpenOn(q, QStringLiteral("master.dbo.xp_msver productversion"));
    const QString text =
        QStringLiteral("MSSQL Server Version ") + q->FieldByName(QStringLiteral("Character_Value"))->AsString();
    q->Close();
    return text;
}

QString GetServerName()
{
    TADOQuery* q = OveltDM1->InfoQuery;
    OpenOn(q, QStringLiteral("select @@servername"));
    return q->Fields(0)->AsString();
}
