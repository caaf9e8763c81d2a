/*
 * Chooses by search first and then by server kind, and hands each searcher the data module's
 * components it reads through. A management-object searcher is made only when SQLServer is given.
 */
#include "core/search/SearcherForKind.h"

#include "core/search/DMOSearchers.h"
#include "core/search/MSSQLDBSearcher.h"
#include "core/search/MySQLDBSearcher.h"
#include "core/session/DataModule.h"

std::unique_ptr<TGenericDBSearcher> CreateSearcher(TObjectSearch Search, TServerKind Kind, const QString& SearchText,
                                                   const QString& DatabaseName, dmo::TSQLServer* SQLServer)
{
    // The text is trimmed once here, so "  id " searches for "id" in every searcher.
    const QString text = SearchText.trimmed();
    if (Search == osColumns) {
        if (Kind == skMSSQL) {
            auto s = std::make_unique<TMSSQLDBSearcher>(text, DatabaseName);
            s->Query = OveltDM1->ADOQuery;
            s->Connection = OveltDM1->MainADOConnection;
            s->SchemaDataSet = OveltDM1->ADOExtraDataSet;
            s->Command = OveltDM1->ADOCommand1;
            return s;
        }
        // skMSSQL gets the ADO searcher above even without a server; skMSSQL7 needs SQLServer.
        if (Kind == skMSSQL7 && SQLServer) {
            auto s = std::make_unique<TMSSQLDMOColumnSearcher>(text, DatabaseName);
            s->SQLServer = SQLServer;
            return s;
        }
        if (Kind == skMySQL) {
            auto s = std::make_unique<TMySQLDBSearcher>(text, DatabaseName);
            s->Query = OveltDM1->MySQLInfoQuery;
            return s;
        }
        return nullptr;
    }
    if ((Kind == skMSSQL || Kind == skMSSQL7) && SQLServer) {
        auto s = std::make_unique<TMSSQLDMOProcSearcher>(text, DatabaseName);
        s->SQLServer = SQLServer;
        // osProcedureNames leaves this false, so only procedure names are matched.
        s->SearchProcedureText = Search == osProcedureText;
        return s;
    }
    return nullptr;
}
