// The statement runners: each runs one classified statement on the data module's component for
// the connection kind and reports the outcome as a result code.
#pragma once

#include "core/session/QueryExporter.h"
#include "core/session/ServerKind.h"
#include "core/sql/LexicalScanner.h"
#include "core/sql/StatementText.h"

#include <QString>

#include <cstdint>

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

// How the server behind the data module's connection of this kind reads a text: the connection
// kind's rules with the server's version.
TLexicalRules ConnectionLexicalRules(TServerKind kind);

// Removes the word "live" that directly follows a leading "select" (outside literals and
// comments, as the rules read them), the request for an editable result; says whether it was there.
QString RemoveSelectLive(const QString& text, const TLexicalRules& rules, bool* found = nullptr);

// The statement runners: run one classified statement on the data module's component for the
// connection kind. ExecuteADOQuery serves SQL Server 7 and Access (ADOQuery), ExecuteMySQLQuery
// MySQL (MySQLQuery1), ExecuteMainQuery every other kind (MainQuery).
TQueryResultCode ExecuteMainQuery(const QString& SQLText, TQueryType QueryType);
TQueryResultCode ExecuteADOQuery(const QString& SQLText, TQueryType QueryType);
TQueryResultCode ExecuteMySQLQuery(const QString& SQLText, TQueryType QueryType);
// Readies ADOQuery for the statement worker; runs nothing.
void PrepareADOQuery(const QString& SQLText);

// The main window's handlers of the export directive's events, set when the window is made and
// bound to every exporter the runners make.
extern TExporterNotifyEvent ExportQueryParsedEvent;
extern TExporterNotifyEvent ExportCompletedEvent;
extern TRecordExportedEvent RecordExportedEvent;
// Runs a statement with the export directive: on MySQLQuery1 for MySQL, on ADOQuery for every
// other kind. Failures pass to the caller.
void ExportQueryResult(TServerKind Kind, const QString& SQLText);
// The statement with every "\;" behind the directive's " :>>" (as the rules find it) made a ";".
QString UnescapeDirectiveSemicolons(const QString& SQLText, const TLexicalRules& rules);
