/*
 * Reads data-source settings from the driver manager's odbc.ini files, and finds and starts an
 * ODBC administrator program. TOdbcDsn::LoadValues picks the user file or the system file through
 * IniSection, which returns the lines of the first section with the data source's name; Value then
 * searches those lines. The administrator command comes from the Initialization settings value
 * when it is set, else from a search of PATH. GetBDEDLLPath is always empty, so
 * RunBDEAdministrator starts nothing.
 */
#include "core/connect/OdbcDataSources.h"

#include "core/util/SettingsKey.h"
#include "platform/Paths.h"
#include "platform/data/OdbcEnvironment.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <optional>

const QString ODBCAdministratorValue = QStringLiteral("ODBCAdministrator");

namespace {

// Where the driver manager reads the user's and the system's data sources.
QString UserOdbcIni()
{
    // A non-empty ODBCINI replaces ~/.odbc.ini entirely; an empty one counts as unset.
    const QByteArray env = qgetenv("ODBCINI");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir::home().filePath(QStringLiteral(".odbc.ini"));
}

QString SystemOdbcIni()
{
    const QByteArray env = qgetenv("ODBCSYSINI");
    // ODBCSYSINI names a directory, not the file: ODBCSYSINI=/opt/odbc gives /opt/odbc/odbc.ini.
    const QString dir = env.isEmpty() ? QStringLiteral("/etc") : QString::fromLocal8Bit(env);
    return QDir(dir).filePath(QStringLiteral("odbc.ini"));
}

// The "key=value" lines of one section of an odbc.ini file, keys and values trimmed as the
// driver manager does; nullopt when the file has no such section.
std::optional<QStringList> IniSection(const QString& fileName, const QString& section)
{
    // Only a regular file of sane size: a FIFO or a device in its place would hang or fill memory.
    QByteArray bytes;
    if (ReadRegularFile(fileName, bytes) != TFileReadOutcome::Ok)
        return std::nullopt;
    // Stays nullopt until the section's header is seen, so a section with no lines still returns
    // an empty list rather than nullopt.
    std::optional<QStringList> found;
    bool inSection = false;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (found)
                break; // the first section of that name is the one the driver manager uses
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // With no closing bracket the rest of the line is the name, so "[Sales" matches
            // "sales" just as "[Sales]" does.
            inSection = line.mid(1, close < 0 ? -1 : close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            if (inSection)
                found = QStringList();
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=" keeps its whole text as the name and an empty value, so "Trace" is
        // stored as "Trace=".
        const QString name = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        found->append(name + QLatin1Char('=') + value);
    }
    return found;
}

QString ReadInitializationString(const QString& name)
{
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(InitializationKey()))
        return {};
    return reg.ReadString(name);
}

} // namespace

void TOdbcDsn::LoadValues()
{
    if (DSNName.isEmpty())
        return;
    std::optional<QStringList> section;
    // Only a user root looks in the user file; when that file has no such section, or for any
    // other root, the system file is read.
    if (RootKey == HKEY_CURRENT_USER)
        section = IniSection(UserOdbcIni(), DSNName);
    if (!section)
        section = IniSection(SystemOdbcIni(), DSNName);
    if (section)
        Values = *section;
}

QString TOdbcDsn::Value(const QString& name) const
{
    for (const QString& line : Values) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Names were trimmed when read, so no trimming is needed here: "Server" finds "SERVER=db1"
        // and returns "db1".
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

TODBCAliasCombo::TODBCAliasCombo(QWidget* parent) : QComboBox(parent)
{
    LoadDataSources();
}

void TODBCAliasCombo::LoadDataSources()
{
    clear();
    addItems(OdbcDataSourceNames());
}

QString ODBCAdministratorCommand()
{
    // A configured command wins even when its program does not exist. Blank text is trimmed to
    // empty and falls through to the PATH search.
    const QString configured = ReadInitializationString(ODBCAdministratorValue).trimmed();
    if (!configured.isEmpty())
        return configured;
    // The administrators unixODBC's GUI packages install.
    static const char* const known[] = {"ODBCManageDataSourcesQ5", "ODBCManageDataSourcesQ4", "odbc-config-gui",
                                        "gODBCConfig"};
    for (const char* program : known) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

void RunODBCAdministrator()
{
    // splitCommand honours quotes: "\"/opt/my admin\" -v" gives the program "/opt/my admin" and
    // the argument "-v".
    QStringList command = QProcess::splitCommand(ODBCAdministratorCommand());
    if (command.isEmpty()) {
        Dialogs().MessageDlg(
            QStringLiteral("Could not find ODBC Administrator program.\n(Checked Windows and System directories)"),
            mtInformation, TMsgDlgButtons(mbOK));
        return;
    }
    const QString program = command.takeFirst();
    Dialogs().StartProgram(program, command);
}

QString GetBDEDLLPath()
{
    return {};
}

bool BDEAdministratorAvailable()
{
    return !GetBDEDLLPath().isEmpty();
}

void RunBDEAdministrator()
{
    const QString dir = GetBDEDLLPath();
    if (dir.isEmpty())
        return;
    const QString program = QDir(dir).filePath(QStringLiteral("bdeadmin"));
    // Starts the program only when it has execute permission; a missing file fails this test too.
    if (QFileInfo(program).isExecutable())
        Dialogs().StartProgram(program, {});
}
