#include "core/session/UserHelp.h"

#include "core/util/JoinPath.h"
#include "core/util/SettingsKey.h"
#include "platform/Registry.h"

#include <QFileInfo>

namespace {

QString UserHelpKey()
{
    return SettingsKey + QStringLiteral("\\UserHelp");
}

// A string value of the open key; empty when it is missing or of another type (a value edited by
// hand into a number reads as missing rather than failing).
QString ReadStringValue(TRegistry& reg, const QString& name, bool& found)
{
    const TRegDataType type = reg.ValueExists(name) ? reg.GetDataType(name) : rdUnknown;
    found = type == rdString || type == rdExpandString;
    return found ? reg.ReadString(name) : QString();
}

bool IsFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

} // namespace

void WriteUserHelpEntry(int Number, const QString& Text)
{
    TRegistry reg;
    reg.OpenKey(UserHelpKey(), true);
    reg.WriteString(QString::number(Number), Text);
    reg.CloseKey();
}

QString ReadUserHelpEntry(int Number)
{
    TRegistry reg;
    bool found = false;
    QString text;
    if (reg.OpenKeyReadOnly(UserHelpKey()))
        text = ReadStringValue(reg, QString::number(Number), found);
    return found ? text : QStringLiteral("Error reading query");
}

QString GetSQLServerHelpFile()
{
    TRegistry reg(HKEY_LOCAL_MACHINE);
    bool found = false;
    QString sqlPath;
    if (reg.OpenKeyReadOnly(QStringLiteral("\\SOFTWARE\\Microsoft\\MSSQLServer\\ClientSetup")))
        sqlPath = ReadStringValue(reg, QStringLiteral("SQLPath"), found);
    // A client that says where it is installed is the only place looked at.
    if (!sqlPath.isEmpty()) {
        const QString file = JoinPath({sqlPath, QStringLiteral("binn"), QStringLiteral("helpsql.hlp")});
        return IsFile(file) ? file : QString();
    }
    for (const QString& file :
         {QStringLiteral("c:\\mssql\\binn\\helpsql.hlp"), QStringLiteral("d:\\mssql\\binn\\helpsql.hlp")})
        if (IsFile(file))
            return file;
    return QString();
}
