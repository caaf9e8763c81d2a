/*
 * Reports the local ODBC setup: the names of data sources and drivers through the driver manager's
 * enumeration calls, and the key=value settings of one data source read directly from the user's
 * or the system's odbc.ini. It also fills a combo box with those data source names, finds and
 * starts an ODBC administrator program, and splits dotted version text into numbers. GetBDEDLLPath
 * returns empty text, so the BDE administrator is reported unavailable and is not started.
 */
#include "core/OdbcSources.h"

#include "core/OveltCommon.h"
#include "core/kbUtils.h"
#include "platform/Paths.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sql.h>
#include <sqlext.h>

#include <optional>

const QString ODBCAdministratorValue = QStringLiteral("ODBCAdministrator");

namespace {

// Where the driver manager reads the user's and the system's data sources.
QString UserOdbcIni()
{
    // A non-empty ODBCINI names the user file itself; otherwise it is .odbc.ini in the home
    // folder.
    const QByteArray env = qgetenv("ODBCINI");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir::home().filePath(QStringLiteral(".odbc.ini"));
}

QString SystemOdbcIni()
{
    // ODBCSYSINI names the folder that holds odbc.ini, /etc when it is unset or empty.
    const QByteArray env = qgetenv("ODBCSYSINI");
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
    std::optional<QStringList> found;
    bool inSection = false;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Blank lines and lines starting with # or ; are comments.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (found)
                break; // the first section of that name is the one the driver manager uses
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // The name is the text between "[" and "]", or to the line's end with no "]"; e.g. "[
            // Sales ]" has close 8 and gives "Sales", which also matches "sales".
            inSection = line.mid(1, close < 0 ? -1 : close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            if (inSection)
                found = QStringList();
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        // A line without "=" is kept as a key with an empty value; "Trace" becomes "Trace=".
        found->append(name + QLatin1Char('=') + value);
    }
    // A section that exists but holds no settings gives an empty list, not nullopt.
    return found;
}

QString ReadInitializationString(const QString& name)
{
    TRegistry reg;
    // Empty when the settings key cannot be opened.
    if (!reg.OpenKeyReadOnly(SettingsKey + QStringLiteral("\\Initialization")))
        return {};
    return reg.ReadString(name);
}

} // namespace

QStringList OdbcDataSourceNames()
{
    QStringList names;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return names;
    // The ODBC version is set on the environment before any enumeration call.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR dsn[SQL_MAX_DSN_LENGTH * 4 + 1];
    SQLCHAR description[1024];
    SQLSMALLINT dsnLength = 0, descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // FETCH_FIRST starts the enumeration and FETCH_NEXT continues until a call stops succeeding;
    // an environment that cannot be allocated gives an empty list.
    while (SQL_SUCCEEDED(SQLDataSources(env, direction, dsn, SQLSMALLINT(sizeof dsn), &dsnLength, description,
                                        SQLSMALLINT(sizeof description), &descriptionLength))) {
        direction = SQL_FETCH_NEXT;
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(dsn));
        // The driver manager also lists the settings section "[ODBC]" of odbc.ini; that and the
        // index section are no data sources. One defined for user and system is one name.
        if (name.isEmpty() || name.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("ODBC Data Sources"), Qt::CaseInsensitive) == 0)
            continue;
        // Compared in any case, so a name defined for both user and system appears once, at its
        // first position.
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}

QStringList OdbcDriverNames()
{
    QStringList names;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return names;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR driver[512];
    SQLCHAR attributes[2048];
    SQLSMALLINT driverLength = 0, attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDrivers(env, direction, driver, SQLSMALLINT(sizeof driver), &driverLength, attributes,
                                    SQLSMALLINT(sizeof attributes), &attributesLength))) {
        direction = SQL_FETCH_NEXT;
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(driver));
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}

void TOdbcDsn::LoadValues()
{
    if (DSNName.isEmpty())
        return;
    std::optional<QStringList> section;
    // A user-root data source is looked for in the user file, then the system file; any other root
    // reads only the system file. When neither has the section, Values stays as it was.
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
        // The first line whose key matches in any case wins; an absent key gives empty text.
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

TODBCAliasCombo::TODBCAliasCombo(QWidget* parent) : QComboBox(parent)
{
    // Filled on construction; LoadDataSources can be called again to replace the list.
    LoadDataSources();
}

void TODBCAliasCombo::LoadDataSources()
{
    clear();
    addItems(OdbcDataSourceNames());
}

QString ODBCAdministratorCommand()
{
    // A configured command comes first; otherwise the first of these programs found on the PATH,
    // or empty text.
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
    // The command is split with shell-like quoting; the first word is the program and the rest are
    // its arguments.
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
    if (QFileInfo(program).isExecutable())
        Dialogs().StartProgram(program, {});
}

namespace {

int VersionPart(const QString& part)
{
    try {
        return StrToIntIfNumeric(part);
    } catch (const EConvertError&) {
        // A conversion error yields 0 for that part.
        return 0; // too large for a version number
    }
}

// The part before the next "." (empty when there is none); removes it with its ".".
QString TakePart(QString& rest)
{
    // E.g. rest "10.2.3" returns "10" and leaves "2.3"; with no dot it returns empty text and
    // leaves rest unchanged.
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString part = rest.left(dot);
    rest.remove(0, dot + 1);
    return part;
}

} // namespace

TVersionNumbers ParseVersionNumbers(const QString& text)
{
    TVersionNumbers v;
    if (text.isEmpty())
        return v;
    QString rest = text;
    v.Major = VersionPart(TakePart(rest));
    v.Minor = VersionPart(TakePart(rest));
    if (!rest.contains(QLatin1Char('.'))) {
        v.Release = VersionPart(rest.left(16));
    } else {
        v.Release = VersionPart(TakePart(rest));
        v.Build = VersionPart(rest.left(16));
    }
    return v;
}
