// The main window's road from a Run command to a result: splitting, single statements on the
// worker or in the GUI thread, scripts, the worker's callbacks, cancel and the result texts.
#include "core/session/DataModule.h"
#include "core/session/QueryHistory.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "core/session/StatementRunners.h"
#include "core/session/StatementWorker.h"
#include "core/sql/StatementSplitter.h"
#include "core/sql/StatementText.h"
#include "core/util/Clock.h"
#include "core/util/ElapsedTime.h"
#include "core/util/MessageDigests.h"
#include "core/util/ScreenCursor.h"
#include "platform/data/ADODB.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"
#include "workbench/MainWindow.h"
#include "workbench/TimerLabel.h"

#include <QAction>
#include <QRegularExpression>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>

#include <optional>

namespace {

// Removes one trailing ";" (after trimming).
QString WithoutTrailingSemicolon(const QString& text)
{
    QString s = text.trimmed();
    if (s.endsWith(QLatin1Char(';')))
        s.chop(1);
    return s.trimmed();
}

// Clears the statement list however the script ends.
struct TClearOnExit {
    QStringList& List;
    ~TClearOnExit() { List.clear(); }
};

} // namespace

QString TOveltForm::QueryHash(const QString& text)
{
    return ::QueryHash(text);
}

void TOveltForm::QueryParserComp1StatementDelimiter(TQueryParserComp* Sender, QString SQLStatement)
{
    Q_UNUSED(Sender);
    // The server must never see the batch separator: a statement loses its closing "GO" line as
    // well as one ";", and one that was only a separator is dropped. So is a piece that holds only
    // comments (the comment behind a script's last ";"): it is no statement, and run as one it
    // would replace the last result with nothing or fail as an empty query.
    const QString statement = WithoutTrailingSemicolon(StripTrailingGo(SQLStatement.trimmed()));
    if (!statement.isEmpty() && !HoldsOnlyComments(statement, FLexicalRules))
        FStatements << statement;
}

void TOveltForm::SetUpQueryParserForConnection()
{
    // Read as the server behind the connection reads it, its version included.
    FLexicalRules = ConnectionLexicalRules(FServerKind);
    SetUpQueryParser(*QueryParserComp1, FLexicalRules);
    std::vector<TSyntaxMemo*> editors = FTabMemos;
    editors.insert(editors.end(), {SyntaxMemo1, HistoryMemo});
    for (TSyntaxMemo* memo : editors)
        ApplyLexicalRules(memo);
}

void TOveltForm::ApplyLexicalRules(TSyntaxMemo* memo)
{
    // The editors highlight the text as the splitter reads it.
    memo->SetLexicalRules(FLexicalRules.BackslashEscapes, FLexicalRules.HashComments, FLexicalRules.DoubleQuotedNames);
}

void TOveltForm::RunQuery(const QString& text)
{
    // One request runs once: none while a worker runs, and none of those that reached the window
    // while a statement kept the GUI thread busy (a double click on Run).
    if (FQueryRunning || FDroppingRunRequests)
        return;
    FRanInGuiThread = false;
    try {
        RunQueryText(text);
    } catch (...) {
        DropQueuedRunRequests();
        throw;
    }
    DropQueuedRunRequests();
}

void TOveltForm::DropQueuedRunRequests()
{
    // Only a statement run here blocks the event loop; behind a worker nothing queues up.
    if (!FRanInGuiThread)
        return;
    FRanInGuiThread = false;
    // The clicks and keys that came in meanwhile are handled now, so they do what they would
    // have done while the statement ran: a Run among them finds the run still going.
    QPointer<TOveltForm> self(this);
    FDroppingRunRequests = true;
    QCoreApplication::processEvents();
    if (self)
        FDroppingRunRequests = false;
}

void TOveltForm::RunQueryText(const QString& text)
{
    LogMessage(QStringLiteral("Running query: ") + text, 4);
    FQueryHash.clear();
    FRouter.SetLastPage(FQueryPage);
    ClearMessages(false);
    OveltDM1->MainADOConnection->SetCommandTimeout(Options.CommandTimeout);
    OveltDM1->ADOQuery->SetCommandTimeout(Options.CommandTimeout);

    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || RefuseRawBytes(text))
        return;
    FStatements.clear();
    QueryParserComp1->SetTextToParse(trimmed);
    QueryParserComp1->First();
    while (!QueryParserComp1->Eof())
        QueryParserComp1->Next();
    if (RefuseCharsetChange(trimmed)) {
        FStatements.clear();
        return;
    }

    if (FStatements.size() >= 2) {
        if (!FConnected) {
            // Off-line a script has nowhere to go: say so once rather than fail every statement.
            FStatements.clear();
            Dialogs().MessageDlg(QStringLiteral("You must connect to a database before submitting commands."),
                                 mtInformation, mbOK);
            return;
        }
        RunScript(text);
        return;
    }
    // Only separators and comments: nothing to run.
    if (FStatements.isEmpty())
        return;
    const QString statement = FStatements.takeFirst();
    LogMessage(QStringLiteral("Examining query type..."), 4);
    const TQueryType kind = GetQueryType(statement, FLexicalRules);
    LogMessage(QStringLiteral("Query type: ") + QueryTypeName(kind), 4);
    if (kind == qtVarnholtCommand) {
        RunUtilityCommand(statement);
        return;
    }
    if (!FConnected)
        return;

    if (!EndResultEdits())
        return;
    FQueryHash = QueryHash(statement.toLower());
    AddToHistory(statement);
    FEscapePending = false;
    PrepareResultsForStatement();
    QWidget* active = PageControl1->currentWidget();
    FQueryPage = active == ResultsTab || !active ? static_cast<QWidget*>(QueryTab) : active;
    FRouter.SetLastPage(FQueryPage);
    FQueryMemo = FActiveMemo ? FActiveMemo : SyntaxMemo1;
    LogSessionQuery(statement, false, false);
    FQueryStart = ClockNow();

    if ((FServerKind == skMSSQL7 || FServerKind == skAccess) && kind != qtExportQuery) {
        PrepareADOQuery(statement);
        SetQueryRunning(true);
        FThreadQueryType = kind;
        QPointer<TOveltForm> self(this);
        auto call = [self](void (TOveltForm::*handler)(TSimpleQueryThread*)) {
            return [self, handler](TSimpleQueryThread* sender) {
                if (self)
                    self->Guarded([&] { (self->*handler)(sender); });
            };
        };
        auto* worker = new TSimpleQueryThread(OveltDM1->ADOQuery, call(&TOveltForm::ThreadedQueryDone),
                                              call(&TOveltForm::ThreadedQueryCancelled),
                                              call(&TOveltForm::ThreadedQueryFailed), kind, true);
        FQueryThread = worker;
        FQueryThreadTag = worker->Tag;
        worker->Resume();
        return;
    }

    TQueryResultCode result;
    try {
        result = RunStatement(statement, kind);
    } catch (const EConnectionLost& e) {
        throw LostLinkAt(e, statement, 0, 0, 0, false);
    }
    if (FServerKind == skMSSQL7 && (result == rcRowsReturned || result == rcOther))
        ShowExtraResultSets();
    FQueryEnd = ClockNow();
    ++FSessionQueryCount;
    UpdateQueryStatistics();
    AppendLastQueryTime();
    // The grid's columns and navigator follow here.
    if (result != rcQueryErrorShown)
        ShowRowsAffected(kind);
    if (FServerKind == skMSSQL7)
        ShowProviderMessages();
    if (result == rcQueryErrorShown || result == rcCommandErrorShown)
        return;
    // The lists are read after the statement's own counts and messages: their queries would
    // replace them.
    ReadListsAfter(statement, 0, 0, 0, [&] {
        if (result == rcCommandExecuted)
            RefreshObjectLists(QString());
        if (kind == qtChangingDatabase)
            RebindCurrentDatabase();
    });
    if (kind == qtCommand || kind == qtChangingDatabase || result == rcNoResultSet) {
        if (!Options.SuppressInfoMessages)
            AddMessage(QStringLiteral("This command did not return any rows."));
    } else if (kind != qtExportQuery) {
        ShowPage(ResultsTab);
        AutoRestoreGridLayout();
    }
}

QString TOveltForm::SentOverOdbc(const QString& statement) const
{
    // The MariaDB ODBC driver reads executable comments itself and gets them wrong (a "*/;" in a
    // literal of one cuts the statement, and the rows of a query inside one are left unread,
    // which breaks the connection): it is sent what the server would read. A SET stays in its
    // comment, where the driver lets a dump's "SET NAMES utf8mb4" pass (another character set
    // is refused before the script runs).
    if (!FLexicalRules.ExecutableComments || FLexicalRules.ServerVersion <= 0)
        return statement;
    const QString opened = WithExecutableCommentsOpened(statement, FLexicalRules);
    static const QRegularExpression set(QStringLiteral("^\\s*set\\s"), QRegularExpression::CaseInsensitiveOption);
    return set.match(opened).hasMatch() ? statement : opened;
}

TQueryResultCode TOveltForm::RunStatement(const QString& statement, TQueryType kind)
{
    FRanInGuiThread = true;
    if (kind == qtExportQuery && !FQueryRunning)
        return RunExportStatement(statement);
    switch (FServerKind) {
    case skMSSQL7:
    case skAccess: return ExecuteADOQuery(statement, kind);
    case skMySQL: return ExecuteMySQLQuery(statement, kind);
    default: {
        const TQueryResultCode result = ExecuteMainQuery(SentOverOdbc(statement), kind);
        ShowFetchWarnings();
        return result;
    }
    }
}

void TOveltForm::AddToHistory(const QString& statement)
{
    if (!Options.KeepQueryHistory)
        return;
    THistoryEntry entry;
    try {
        entry = AddToQueryHistory(statement, Options.FQueryHistoryLimit, Options.AllowHistoryDuplicates);
        FHistoryFailureShown = false;
    } catch (const Exception& e) {
        // A read-only or full settings folder: the entry stays in this session's list and the
        // store keeps it pending for a later write.
        if (!FHistoryFailureShown) {
            FHistoryFailureShown = true;
            Dialogs().MessageDlg(QStringLiteral("The statement history could not be saved: %1").arg(e.Message()),
                                 mtWarning, TMsgDlgButtons(mbOK));
        }
    }
    AddHistoryLine(HistoryListBox, entry, statement);
}

void TOveltForm::RunScript(const QString& text)
{
    // A failure a runner passes on ends the script at that statement and reaches the caller's
    // error box; the statements after it do not run. So does a lost link, on every runner: the
    // rest of the script must not run on the new session, outside the transaction it was in.
    const QStringList statements = FStatements;
    TClearOnExit clear{FStatements};
    if (!EndResultEdits())
        return;
    PrepareResultsForStatement();
    qsizetype searchFrom = 0;
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const QString& statement = statements[i];
        const int line = LineOfStatement(text, statement, searchFrom);
        const TQueryType kind = GetQueryType(statement, FLexicalRules);
        FQueryStart = ClockNow();
        // In-editor commands are not interpreted in a script: the runners report rcOther.
        TQueryResultCode result;
        try {
            result = RunStatement(statement, kind);
        } catch (const EConnectionLost& e) {
            throw LostLinkAt(e, statement, static_cast<int>(i) + 1, line, static_cast<int>(statements.size()), false);
        }
        FQueryEnd = ClockNow();
        FQueryHash = QueryHash(statement.toLower());
        AddToHistory(statement);
        ++FSessionQueryCount;
        UpdateQueryStatistics();
        LogSessionQuery(statement, false, false);
        ReadListsAfter(statement, static_cast<int>(i) + 1, line, static_cast<int>(statements.size()), [&] {
            if (result == rcCommandExecuted)
                RefreshObjectLists(CurrentDatabase);
            if (kind == qtChangingDatabase)
                RebindCurrentDatabase();
        });
    }
    if (!statements.isEmpty() && statements.last().left(8).toLower().contains(QLatin1String("select")))
        ShowPage(ResultsTab);
}

// ---------------------------------------------------------------------------------------------
// The worker's callbacks

bool TOveltForm::IsCurrentWorker(TSimpleQueryThread* Sender) const
{
    return Sender && FQueryThread == Sender && Sender->Tag == FQueryThreadTag;
}

void TOveltForm::ThreadedQueryDone(TSimpleQueryThread* Sender)
{
    // A late callback of an older statement must not finish the one now running.
    if (Sender && !IsCurrentWorker(Sender))
        return;
    if (FQueryCancelling && Sender && Sender->Succeeded)
        AddMessage(QStringLiteral("The statement completed before it could be cancelled."));
    CompleteThreadedQuery(Sender);
}

void TOveltForm::CompleteThreadedQuery(TSimpleQueryThread* Sender)
{
    SaveAndSetCursor(Qt::WaitCursor);
    struct TRestore {
        ~TRestore() { RestoreDefaultCursor(); }
    } restore;

    const bool success = Sender && Sender->Succeeded;
    const TQueryType kind = Sender ? Sender->QueryType : FThreadQueryType;
    const QString text = Sender ? Sender->SQLText : QString();

    if (Sender)
        Sender->requestInterruption();
    ThreadedQueryTimer->stop();
    SetQueryRunning(false);

    if (success && FServerKind == skMSSQL7)
        ShowExtraResultSets();
    FQueryEnd = ClockNow();
    ++FSessionQueryCount;
    UpdateQueryStatistics();
    AppendLastQueryTime();
    // The grid's columns follow here.
    if (success)
        ShowRowsAffected(kind);
    else
        StatusPanels[5]->clear(); // the count shown is the statement before's
    ShowProviderMessages();
    ReadListsAfter(text, 0, 0, 0, [&] {
        if (success && kind == qtCommand)
            RefreshObjectLists(QString());
        // A failed "use" leaves the database as it was.
        if (kind == qtChangingDatabase && success) {
            CurrentDatabase = GetUseDatabaseName(text, FLexicalRules).trimmed();
            RebindCurrentDatabase();
        }
    });
    const bool cancelled = Sender && Sender->Cancelled;
    if (kind == qtCommand || kind == qtChangingDatabase) {
        // A cancelled command was stopped, which says nothing about the rows it would have given.
        if (!Options.SuppressInfoMessages && !cancelled)
            AddMessage(QStringLiteral("This command did not return any rows."));
    } else if (success) {
        ShowPage(ResultsTab);
        AutoRestoreGridLayout();
    }
}

void TOveltForm::ThreadedQueryCancelled(TSimpleQueryThread* Sender)
{
    if (Sender && !IsCurrentWorker(Sender))
        return;
    // The cancel is on its way, not done: the window stays busy until the statement's own last
    // callback, which says whether it was cancelled or completed first.
}

void TOveltForm::ThreadedQueryFailed(TSimpleQueryThread* Sender)
{
    if (Sender && !IsCurrentWorker(Sender))
        return;
    if (Sender && !Sender->StatementEnded) {
        // The provider refused the cancel; the statement goes on to its own end.
        if (Sender->LastError)
            AddMessage(Sender->LastError->Message());
        FQueryCancelling = false;
        CancelButton->setText(QStringLiteral("Cancel"));
        // Still running: it may be cancelled again, and the progress goes on until it ends.
        CancelButton->setEnabled(FQueryRunning);
        if (FQueryRunning)
            ThreadedQueryTimer->start();
        return;
    }
    std::optional<EConnectionLost> lost;
    if (Sender && Sender->LinkLost)
        lost = LostLinkAt(*Sender->LinkLost, Sender->SQLText, 0, 0, 0, false);
    if (Sender && Sender->Cancelled)
        AddMessage(QStringLiteral("Query cancelled by user."));
    else if (lost)
        AddMessage(lost->Message());
    else if (Sender && Sender->LastError)
        AddMessage(Sender->LastError->Message());
    CompleteThreadedQuery(Sender);
    if (lost) {
        // Said where the user looks, as a statement run in this thread says it.
        ShowLostLinkOnThisPage();
        ReportException(*lost);
    }
}

void TOveltForm::SetQueryRunning(bool running)
{
    if (running) {
        ProgressBar1->setValue(0);
        TimerLabel1->Reset();
        TimerLabel1->Start();
    } else {
        TimerLabel1->Stop();
        // A bar left part-way would say a statement is still on its way.
        ProgressBar1->setValue(0);
    }
    FQueryRunning = running;
    FQueryCancelling = false;
    // The worker opens the grid's data set: the grid leaves it alone meanwhile.
    DBResultsModel->SetDataSetBusy(running);
    CancelButton->setText(QStringLiteral("Cancel"));
    // Switching the database would need the connection the worker holds.
    dbcombobox->setEnabled(!running);
    RunButton->setEnabled(!running);
    CancelButton->setEnabled(running);
    if (running)
        ThreadedQueryTimer->start();
    else
        ThreadedQueryTimer->stop();
    FQueryThread = nullptr;
    FQueryThreadTag = 0;
}

void TOveltForm::ThreadedQueryTimerTimer()
{
    const int next = ProgressBar1->value() + 10;
    ProgressBar1->setValue(next > ProgressBar1->maximum() ? 0 : next);
}

// ---------------------------------------------------------------------------------------------
// Result texts

QString TOveltForm::RowsText(qint64 n, const char* one, const char* many)
{
    return QString::number(n) + QLatin1String(n == 1 ? one : many);
}

void TOveltForm::ShowRowsAffected(TQueryType kind)
{
    if (kind == qtExportQuery || !OveltDM1)
        return;
    int n = 0;
    QString status, message;
    const bool ado = FServerKind == skMSSQL7 || FServerKind == skAccess;
    if (FServerKind == skMySQL) {
        if (!OveltDM1->MySQLDatabase1->Connected())
            return;
        n = OveltDM1->MySQLQuery1->RowsAffected();
        status = message = RowsText(n, " row affected", " rows affected");
    } else {
        if (!OveltDM1->MainADOConnection->Connected())
            return;
        TADOQuery* q = ado ? OveltDM1->ADOQuery : OveltDM1->MainQuery;
        if (kind == qtQuery) {
            n = q->Active() ? q->RecordCount() : 0;
            status = RowsText(n, " row", " rows");
            message = ado ? RowsText(n, " row affected.", " rows affected.") : status;
        } else {
            n = q->RowsAffected();
            status = message = RowsText(n, " row affected", " rows affected");
        }
    }
    StatusPanels[5]->setText(status);
    AddMessage(message);
}

void TOveltForm::ShowProviderMessages()
{
    if (!FQueryPage || !OveltDM1 || !OveltDM1->MainADOConnection->Connected())
        return;
    FRouter.SetLastPage(FQueryPage);
    for (const TADOError& e : OveltDM1->MainADOConnection->Errors()) {
        AddMessage(TrimRight(e.Source));
        AddMessage(TrimRight(e.Description));
    }
    ShowMessagesWindow();
}

void TOveltForm::ShowFetchWarnings()
{
    if (!FQueryPage || !OveltDM1)
        return;
    bool any = false;
    for (const TADOError& e : OveltDM1->MainADOConnection->Errors())
        if (e.Own) {
            AddMessage(e.Description);
            any = true;
        }
    if (any)
        ShowMessagesWindow();
}

// ---------------------------------------------------------------------------------------------
// The messages window of the last statement's page

void TOveltForm::AddMessage(const QString& text)
{
    FRouter.SetLastPage(FQueryPage);
    FRouter.AddMessage(text);
}

void TOveltForm::ClearMessages(bool searchResults)
{
    FRouter.SetLastPage(FQueryPage);
    FRouter.ClearMessages(searchResults);
}

void TOveltForm::ShowMessagesWindow(const QString& title)
{
    FRouter.SetLastPage(FQueryPage);
    FRouter.ShowMessagesWindow(title);
}

void TOveltForm::ShowMessagesWindow1Click()
{
    ShowMessagesWindow();
}

TMessagesForm* TOveltForm::MessagesWindowOf(QWidget* page) const
{
    if (page == HistoryTab)
        return HistoryMessagesPanel->MessagesWindow();
    if (page == QueryTab)
        return MessagesPanel->MessagesWindow();
    return nullptr;
}
