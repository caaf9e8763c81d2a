// The main window after a statement found the connection's link gone: what the user is told
// (the statement, what the session lost), where the session is now, and what the program sends
// again on the reopened session.
#include "core/session/DataModule.h"
#include "core/session/SessionState.h"
#include "core/session/StatementWorker.h"
#include "core/sql/StatementSplitter.h"
#include "core/sql/StatementText.h"
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"
#include "workbench/MainWindow.h"

#include <QComboBox>
#include <QTabWidget>

#include <functional>

QString TOveltForm::StatementPreview(const QString& statement)
{
    constexpr qsizetype kLongest = 100;
    QString line = statement.simplified();
    if (line.size() > kLongest)
        line = line.left(kLongest - 3) + QStringLiteral("...");
    return line;
}

QString TOveltForm::StatementPlace(int number, int line)
{
    return number <= 0 ? QStringLiteral("the statement")
           : line > 0  ? QStringLiteral("statement %1 of the script (line %2)").arg(number).arg(line)
                       : QStringLiteral("statement %1 of the script").arg(number);
}

EConnectionLost TOveltForm::LostLinkAt(const EConnectionLost& e, const QString& statement, int number, int line,
                                       int count, bool afterIt)
{
    const QString place = StatementPlace(number, line);
    const bool rest = number > 0 && number < count;
    if (afterIt)
        return e.Reported(QStringLiteral("after %1 had run, while the object lists were read: %2")
                              .arg(place, StatementPreview(statement)),
                          rest ? QStringLiteral("The script stopped there: the statements after it were not run.")
                               : QString());
    return e.Reported(QStringLiteral("at %1: %2").arg(place, StatementPreview(statement)),
                      rest ? QStringLiteral("The statement may not have run, and the statements after it were not run.")
                           : QStringLiteral("The statement may not have run."));
}

void TOveltForm::ReadListsAfter(const QString& statement, int number, int line, int count,
                                const std::function<void()>& read)
{
    try {
        read();
    } catch (const EConnectionLost& e) {
        throw LostLinkAt(e, statement, number, line, count, true);
    }
}

void TOveltForm::FollowLostLink(const Exception& e)
{
    if (const auto* lost = dynamic_cast<const EConnectionLost*>(&e); lost && lost->Reopened())
        FollowReopenedSession();
}

int TOveltForm::LineOfStatement(const QString& script, const QString& statement, qsizetype& from)
{
    // The statements are pieces of the script in order, each trimmed and without its closing
    // separator: each is found behind the one before.
    const qsizetype at = script.indexOf(statement, from);
    if (at < 0)
        return 0;
    from = at + statement.size();
    return static_cast<int>(QStringView(script).left(at).count(QLatin1Char('\n'))) + 1;
}

void TOveltForm::FollowReopenedSession()
{
    if (!FConnected || !OveltDM1)
        return;
    // The database the server has the session in: the one it came back to, or the one it stayed
    // in when a switch was what found the link gone.
    QString now;
    try {
        if (FServerKind == skMySQL) {
            if (!OveltDM1->MySQLDatabase1->Connected())
                return;
            TZMySqlQuery* q = OveltDM1->MySQLInfoQuery;
            q->Close();
            q->SQL() = QStringList{QStringLiteral("select database()")};
            q->Open();
            now = q->Fields(0)->AsString();
            q->Close();
        } else {
            if (!OveltDM1->MainADOConnection->Connected())
                return;
            now = OveltDM1->MainADOConnection->CurrentDatabase();
        }
    } catch (const Exception&) {
        return; // gone again: the message already says it could not be kept
    }
    if (now.isEmpty())
        return;
    const bool moved = now != CurrentDatabase;
    CurrentDatabase = now;
    if (moved)
        RebindCurrentDatabase();
    dbcombobox->setEditText(now);
}

void TOveltForm::ShowLostLinkOnThisPage()
{
    // From the Results page the grid only goes blank: the message is on the page the statement
    // came from.
    if (FQueryPage && PageControl1->currentWidget() != FQueryPage && PageControl1->indexOf(FQueryPage) >= 0)
        ShowPage(FQueryPage);
    ShowMessagesWindow();
}

QStringList TOveltForm::StatementsOf(const QString& text)
{
    const QStringList running = std::exchange(FStatements, QStringList());
    QueryParserComp1->SetTextToParse(text.trimmed());
    QueryParserComp1->First();
    while (!QueryParserComp1->Eof())
        QueryParserComp1->Next();
    QStringList out = std::exchange(FStatements, running);
    // The workbench's own commands are the window's, never the server's.
    out.removeIf([this](const QString& s) { return GetQueryType(s, FLexicalRules) == qtVarnholtCommand; });
    return out;
}

void TOveltForm::KeepSessionSetUp(const QString& command)
{
    const QStringList statements = command.trimmed().isEmpty() ? QStringList() : StatementsOf(command);
    OveltDM1->MainADOConnection->SetSessionSetUp(FServerKind == skMySQL ? QStringList() : statements);
    OveltDM1->MySQLDatabase1->SetSessionSetUp(FServerKind == skMySQL ? statements : QStringList());
}
