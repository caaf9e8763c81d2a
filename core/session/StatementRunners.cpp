// The statement runners: each runs one classified statement on the data module's
// component for the connection kind and reports the outcome as a result code.
#include "core/session/StatementRunners.h"

#include "core/session/DataModule.h"
#include "core/session/SessionState.h"
#include "core/sql/Quoting.h"
#include "core/sql/StatementScan_p.h"
#include "core/sql/StatementText.h"
#include "core/util/FileVersion.h"
#include "platform/SysUtils.h"
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// True when the word at i is `word` (any case) and ends there.
bool WordAt(QStringView t, qsizetype i, QLatin1StringView word)
{
    const qsizetype n = word.size();
    return i + n <= t.size() && t.mid(i, n).compare(word, Qt::CaseInsensitive) == 0 &&
           (i + n == t.size() || !IsWordChar(t[i + n]));
}

// Called in a handler only. A lost link is no failure of the statement alone: it passes to the
// caller, which stops a script there and says what the session lost.
void ShowError(const Exception& e)
{
    if (dynamic_cast<const EConnectionLost*>(&e))
        throw;
    Dialogs().MessageDlg(e.Message(), mtError, mbOK);
}

// The MySQL runner's text: without block comments and "#" comments, its line breaks as written
// (joining the lines with CR LF would change the text of a literal that spans them). The
// executable comments stay: they are statement text to the server.
QString StripForMySQL(const QString& text)
{
    const TLexicalRules rules = ConnectionLexicalRules(skMySQL);
    QString s = text;
    StripBlockComments(s, rules, true);
    return StripHashCommentsKeepingBreaks(s, rules);
}

// The SQLite driver takes a ";" in a leading line comment for a second statement and refuses
// the text ("only one SQL statement allowed"); other servers keep such comments, and SQL Server
// stores a procedure's header comment with its text.
bool RefusesLeadingComments(const TADOConnection* connection)
{
    return connection->NormalizedDbmsName() == QLatin1String("SQLITE");
}

QString WithoutLeadingComments(const QString& text, const TLexicalRules& rules)
{
    TLexicalScanner scan(text, rules);
    qsizetype start = 0;
    while (scan.Next()) {
        const bool skip =
            (scan.Piece() == TLexicalScanner::Code && IsWhite(text[scan.Start()])) ||
            scan.Piece() == TLexicalScanner::LineComment ||
            (scan.Piece() == TLexicalScanner::BlockComment && !scan.Unclosed()); // else the server reports it
        if (!skip)
            break;
        start = scan.End();
    }
    return text.mid(start);
}

} // namespace

TLexicalRules ConnectionLexicalRules(TServerKind kind)
{
    if (!OveltDM1)
        return LexicalRulesOf(kind);
    if (kind == skMySQL)
        return LexicalRulesOf(kind, QString(), OveltDM1->MySQLDatabase1->ServerVersion());
    const TADOConnection* connection = OveltDM1->MainADOConnection;
    if (!connection->Connected())
        return LexicalRulesOf(kind, connection->NormalizedDbmsName());
    return LexicalRulesOf(kind, connection->NormalizedDbmsName(), connection->DbmsVersion());
}

QString RemoveSelectLive(const QString& text, const TLexicalRules& rules, bool* found)
{
    if (found)
        *found = false;
    const QStringView t(text);
    const qsizetype s = SkipWhiteAndComments(t, 0, rules);
    if (!WordAt(t, s, QLatin1StringView("select")))
        return text;
    const qsizetype l = SkipWhiteAndComments(t, s + 6, rules);
    if (l == s + 6 || !WordAt(t, l, QLatin1StringView("live")))
        return text;
    if (found)
        *found = true;
    QString result = text;
    result.remove(l, 4);
    return result;
}

// ---------------------------------------------------------------------------------------------

TExporterNotifyEvent ExportQueryParsedEvent;
TExporterNotifyEvent ExportCompletedEvent;
TRecordExportedEvent RecordExportedEvent;

QString UnescapeDirectiveSemicolons(const QString& SQLText, const TLexicalRules& rules)
{
    // Only the options' "\;" are the directive's; one in the query (a literal's) stays as written.
    QString text = SQLText;
    const qsizetype directive = ExportDirectiveAt(text, rules);
    if (directive < 0)
        return text;
    qsizetype at = directive;
    while ((at = text.indexOf(QLatin1String("\\;"), at)) >= 0)
        text.remove(at++, 1);
    return text;
}

void ExportQueryResult(TServerKind Kind, const QString& SQLText)
{
    // The main query's kind is its ODBC source's.
    const TLexicalRules rules = ConnectionLexicalRules(Kind == skUnknown ? skStandard : Kind);
    TQueryExporter exporter(UnescapeDirectiveSemicolons(SQLText, rules));
    exporter.LexicalRules = rules;
    exporter.OnQueryParsed = ExportQueryParsedEvent;
    exporter.OnExportCompleted = ExportCompletedEvent;
    exporter.OnRecordExported = RecordExportedEvent;
    const QString version =
        QCoreApplication::instance() ? GetFileVersionText(QCoreApplication::applicationFilePath()) : QString();
    exporter.UserVariables << QStringLiteral("$version=Tavlo Version ") + version << QStringLiteral("$ver=") + version;
    exporter.ParseQuery();
    if (Kind == skMySQL)
        exporter.SetMySQLQuery(OveltDM1->MySQLQuery1);
    else
        exporter.SetADOQuery(OveltDM1->ADOQuery);
    exporter.Execute();
}

void PrepareADOQuery(const QString& SQLText)
{
    TADOQuery* q = OveltDM1->ADOQuery;
    q->Close();
    q->SQL().clear();
    q->SQL() << RemoveSelectLive(SQLText, ConnectionLexicalRules(skMSSQL7));
}

TQueryResultCode ExecuteADOQuery(const QString& SQLText, TQueryType QueryType)
{
    PrepareADOQuery(SQLText);
    TADOQuery* q = OveltDM1->ADOQuery;
    switch (QueryType) {
    case qtQuery:
        try {
            q->Open();
            return rcRowsReturned;
        } catch (const Exception& e) {
            ShowError(e);
            return rcQueryErrorShown;
        }
    case qtCommand:
        try {
            q->ExecSQL();
            return rcCommandExecuted;
        } catch (const Exception& e) {
            ShowError(e);
            return rcCommandErrorShown;
        }
    case qtUnknown:
        try {
            q->Open();
            return rcOther;
        } catch (const ENoResultSet&) {
            return rcNoResultSet;
        } catch (const Exception& e) {
            // A failed statement must not pass for one that merely returned no rows.
            ShowError(e);
            return rcCommandErrorShown;
        }
    case qtChangingDatabase:
        try {
            q->ExecSQL();
            CurrentDatabase = GetUseDatabaseName(q->SQLText(), ConnectionLexicalRules(skMSSQL7));
            return rcDatabaseChanged;
        } catch (const Exception& e) {
            ShowError(e);
            return rcCommandErrorShown;
        }
    case qtExportQuery: ExportQueryResult(skMSSQL7, SQLText); return rcOther;
    default: return rcOther;
    }
}

namespace {

// The road of the two runners that let failures pass to the caller: the MySQL query and the
// main ADO query behave alike once the text is prepared.
template <typename TQuery>
TQueryResultCode RunPassingFailures(TQuery* q, const QString& text, TQueryType QueryType, const TLexicalRules& rules)
{
    q->SQL().clear();
    q->SQL() << Trim(text);
    switch (QueryType) {
    case qtQuery: try { q->Open();
        } catch (const ENoResultSet&) {
            return rcOther;
        }
        return rcRowsReturned;
    case qtCommand: q->ExecSQL(); return rcCommandExecuted;
    case qtUnknown: try { q->Open();
        } catch (const ENoResultSet&) {
            // It ran and simply returned no rows.
            return rcNoResultSet;
        }
        return rcOther;
    case qtChangingDatabase:
        q->ExecSQL();
        CurrentDatabase = GetUseDatabaseName(q->SQLText(), rules);
        return rcDatabaseChanged;
    default: return rcOther;
    }
}

} // namespace

TQueryResultCode ExecuteMainQuery(const QString& SQLText, TQueryType QueryType)
{
    // The directive's options are no SQL: they reach the exporter as written.
    if (QueryType == qtExportQuery) {
        ExportQueryResult(skUnknown, SQLText);
        return rcOther;
    }
    QString text = SQLText;
    // Every kind this runner serves reads as its ODBC source says; a MySQL or MariaDB source
    // runs its executable comments as the native runner does.
    const TLexicalRules rules = ConnectionLexicalRules(skStandard);
    StripBlockComments(text, rules, rules.ExecutableComments);
    TADOQuery* q = OveltDM1->MainQuery;
    if (RefusesLeadingComments(OveltDM1->MainADOConnection))
        text = WithoutLeadingComments(text, rules);
    q->Close();
    return RunPassingFailures(q, RemoveSelectLive(text, rules), QueryType, rules);
}

TQueryResultCode ExecuteMySQLQuery(const QString& SQLText, TQueryType QueryType)
{
    if (QueryType == qtExportQuery) {
        ExportQueryResult(skMySQL, SQLText);
        return rcOther;
    }
    QString text = StripForMySQL(SQLText);
    TZMySqlQuery* q = OveltDM1->MySQLQuery1;
    q->Close();
    bool live = false;
    const TLexicalRules rules = ConnectionLexicalRules(skMySQL);
    text = RemoveSelectLive(text, rules, &live);
    q->SetRequestLive(live);
    return RunPassingFailures(q, text, QueryType, rules);
}
