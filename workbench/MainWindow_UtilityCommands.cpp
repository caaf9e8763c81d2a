// The one-word commands of the workbench itself that the query editor accepts besides SQL.
#include "core/util/ProgramVersion.h"
#include "platform/ui/SyntaxMemo.h"
#include "workbench/LaunchURL.h"
#include "workbench/MainWindow.h"

#include <QTabWidget>

namespace {

// Adds lines after the editor's last line.
void AddLines(TSyntaxMemo* memo, const QStringList& lines)
{
    if (!memo)
        return;
    const QString text = memo->Text();
    const bool breakFirst = !text.isEmpty() && !text.endsWith(QLatin1Char('\n')) && !text.endsWith(QLatin1Char('\r'));
    memo->append((breakFirst ? QStringLiteral("\n") : QString()) + lines.join(QLatin1Char('\n')));
}

QString VersionAndDate()
{
    return ProgramVersionCaption() + QStringLiteral(" (") + ProgramBuildDateCaption() + QLatin1Char(')');
}

} // namespace

void TOveltForm::RunUtilityCommand(const QString& text)
{
    QString command = text.trimmed();
    if (command.endsWith(QLatin1Char(';')))
        command.chop(1);
    const QString lower = command.toLower();

    if (lower == QLatin1String("exit") || lower == QLatin1String("close"))
        close();
    if (lower == QLatin1String("disconnect") && EndResultEdits())
        DisconnectFromDatabase();
    if (lower == QLatin1String("connect") && !FConnected)
        ConnectToDatabase();
    if (lower == QLatin1String("version"))
        AddLines(FActiveMemo,
                 {QString(), QStringLiteral("/* Tavlo Utility ") + VersionAndDate() + QStringLiteral(" */")});
    if (lower == QLatin1String("about"))
        AddLines(FActiveMemo,
                 {QString(), QStringLiteral("/*"),
                  QStringLiteral("  Tavlo Utility ") + VersionAndDate() + QLatin1Char(' '), QStringLiteral("*/")});
    if (lower.left(5) == QLatin1String("http:"))
        LaunchURL(command);
    if (lower == QLatin1String("help"))
        ShowPage(HelpTab);
    // Off-line there are no object lists to refresh.
    if (lower == QLatin1String("refresh") && FConnected)
        RefreshObjectLists(QString());
    if ((lower == QLatin1String("clear") || lower == QLatin1String("cls")) && FActiveMemo)
        FActiveMemo->Clear();
    if (lower.left(17) == QLatin1String("generatequeryhash")) {
        const QString hash = QueryHash(lower.mid(18, 1024));
        // The hash is hexadecimal digits only, so it cannot change the statement it is put in.
        if (FServerKind != skAccess)
            RunQuery(QStringLiteral("select '") + hash + QLatin1Char('\''));
        AddMessage(hash);
    }
    LogSessionQuery(command, false, true);
}
