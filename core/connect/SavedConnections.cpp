/*
 * Reads and writes saved connections in an INI-style file and reads the connection-types file that
 * goes with it. Passwords go through ProtectPassword and UnprotectPassword, which add or strip a
 * tag over base64 of the scrambled UTF-8 bytes. Inside connection strings, MapPasswordAttributes
 * finds each Password= or Pwd= value, takes off its quoting, maps it and quotes it again where
 * needed. SaveConnectionSection rewrites one section with protected values, and
 * TGenericDriverInfo::Load with its MSSQL override reads a section back and unprotects it.
 * CreateDriverInfo must run Init before Load so that ConfFile, DriversFile and SectionName are
 * set.
 */
#include "core/connect/SavedConnections.h"

#include "core/connect/StoredLogins.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <sys/stat.h>

namespace {

// Kept lower-case because ReadConnectionTypes compares lower-cased section names against it.
const QString kDriversSection = QStringLiteral("drivers");

// A bare file name lies where TIniFile looks for it.
QString ResolveIniPath(const QString& fileName)
{
    // Any slash counts as a path, even a relative one: "tavlodb.conf" becomes SystemDir() +
    // "/tavlodb.conf", while "conf/x.conf" is used unchanged.
    return fileName.contains(QLatin1Char('/')) ? fileName : SystemDir() + QLatin1Char('/') + fileName;
}

// "Password=" or "Pwd=" at the start of an attribute (also inside a quoted Extended Properties
// value); the value is braced, quoted with doubled quotes inside, or runs to the next ";" or quote.
const QRegularExpression& PasswordAttribute()
{
    // Group 1 is the character before the key, group 2 the key with its "=" and blanks, and group
    // 3 the value, which is the only part MapPasswordAttributes replaces. In "Uid=a;Pwd={x;y}",
    // group 1 is ";" and group 3 is "{x;y}". A braced value ends at the first "}", and "Pwd=;"
    // gives an empty value.
    static const QRegularExpression re(
        QStringLiteral(R"((^|[;"'])(\s*(?:password|pwd)\s*=\s*)(\{[^}]*\}|"(?:[^"]|"")*"|'(?:[^']|'')*'|[^;"']*))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Whether a position lies inside a double-quoted value (an Extended Properties string).
bool InsideQuotes(const QString& text, qsizetype pos)
{
    // Counts the double quotes before pos, toggling on each one. A doubled quote met while inside
    // is an escaped quote and is stepped over without toggling. Single quotes are ignored.
    bool inside = false;
    for (qsizetype i = 0; i < pos; ++i)
        if (text.at(i) == QLatin1Char('"')) {
            if (inside && i + 1 < pos && text.at(i + 1) == QLatin1Char('"'))
                ++i;
            else
                inside = !inside;
        }
    return inside;
}

// A clear password written back into a connection string, quoted when it needs it: with
// doubled double quotes at the top level, braced inside an ODBC string.
QString QuoteIfNeeded(const QString& value, bool odbc)
{
    // Quoting is needed for any of ; " ' { } or for a blank at either end; for example, a;b
    // becomes "a;b" at the top level and {a;b} in ODBC form.
    static const QRegularExpression special(QStringLiteral(R"([;"'{}]|^\s|\s$)"));
    if (!value.contains(special))
        return value;
    if (odbc)
        return QLatin1Char('{') + value + QLatin1Char('}');
    // Example: ab"c becomes "ab""c".
    return QLatin1Char('"') + QString(value).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Builds the result by copying the text between matches verbatim and replacing only each value
// with map applied to its unquoted content. The order of the branches decides how a value is read:
// braced first, then quoted, then a bare tagged value, then a plain value.
template <class F> QString MapPasswordAttributes(const QString& connStr, F map)
{
    QString out;
    qsizetype last = 0;
    auto it = PasswordAttribute().globalMatch(connStr);
    while (it.hasNext()) {
        const auto m = it.next();
        const qsizetype valueStart = m.capturedStart(3);
        // Copies everything from the end of the previous value up to this value, including the key
        // and its separator.
        out += QStringView(connStr).mid(last, valueStart - last);
        QString value = m.captured(3);
        // An empty value gives a null q, so the quoted branch cannot be taken for it.
        const QChar q = value.isEmpty() ? QChar() : value.front();
        // A braced value keeps its braces, and the mapped content goes between them unquoted.
        if (value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}')))
            out += QLatin1Char('{') + map(value.mid(1, value.size() - 2)) + QLatin1Char('}');
        else if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && value.size() >= 2 && value.endsWith(q)) {
            // The stored form needs no quotes; the clear form gets them back when it needs them.
            const QString inner = value.mid(1, value.size() - 2).replace(QString(2, q), QString(q));
            const QString mapped = map(inner);
            // A tagged result is written bare; the tag and the base64 alphabet hold none of the
            // characters that need quoting.
            out += mapped.startsWith(QLatin1String(ProtectedPasswordTag)) ? mapped : QuoteIfNeeded(mapped, false);
        } else if (value.startsWith(QLatin1String(ProtectedPasswordTag))) {
            // On unprotecting, the clear password gets quotes back when it needs them. Inside a
            // double-quoted Extended Properties value it is braced, because doubled quotes would
            // clash with the outer quoting.
            out += QuoteIfNeeded(map(value), InsideQuotes(connStr, valueStart));
        } else {
            // Blanks after the value are not part of the password.
            qsizetype end = value.size();
            // Leading blanks have already gone into group 2, so only trailing ones are split off.
            // For "Pwd=abc  ;", "abc" is mapped and the two blanks are appended after it.
            while (end > 0 && value.at(end - 1).isSpace())
                --end;
            out += map(value.left(end)) + value.mid(end);
        }
        // Moves past the value so that the next copy starts right after it.
        last = m.capturedEnd(3);
    }
    // Copies the tail after the last match; with no match at all, the output equals the input.
    out += QStringView(connStr).mid(last);
    return out;
}

} // namespace

TDriverKind DriverKindOfName(const QString& driverName)
{
    static const struct {
        const char* Name;
        TDriverKind Kind;
    } kinds[] = {
        {"odbc", dkODBC},     {"mysql", dkMySQL},     {"mssql", dkMSSQL},         {"postgresql", dkPostgreSQL},
        {"access", dkAccess}, {"paradox", dkParadox}, {"interbase", dkInterbase},
    };
    // Exact comparison after lower-casing: "ODBC" gives dkODBC, but "odbc32" gives dkOther.
    const QString name = driverName.toLower();
    for (const auto& k : kinds)
        if (name == QLatin1String(k.Name))
            return k.Kind;
    return dkOther;
}

TDriverKind LookUpDriverKind(const QString& driverName, const QString& driversFile)
{
    TIniFile ini(driversFile);
    QStringList lines;
    ini.ReadSectionValues(kDriversSection, lines);
    const QString name = driverName.toLower();
    // This is a substring test against lines that are not lower-cased. A line holding "MySQL" does
    // not match "mysql", and driver "sql" matches a "mysql" line but still maps to dkOther.
    for (const QString& line : lines)
        if (line.contains(name))
            return DriverKindOfName(driverName);
    return dkOther;
}

QString ProtectPassword(const QString& password)
{
    if (password.isEmpty())
        return {};
    return QLatin1String(ProtectedPasswordTag) +
           QString::fromLatin1(EncryptPasswordBytes(password.toUtf8()).toBase64());
}

QString UnprotectPassword(const QString& stored)
{
    const QLatin1String tag(ProtectedPasswordTag);
    if (!stored.startsWith(tag))
        return stored;
    // AbortOnBase64DecodingErrors makes malformed base64 fail, so "enc1:!!" comes back unchanged
    // from the next check.
    const auto decoded =
        QByteArray::fromBase64Encoding(stored.mid(tag.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return stored; // not something we wrote: take it as it is
    // Bytes that are not valid UTF-8 turn into replacement characters.
    return QString::fromUtf8(DecryptPasswordBytes(*decoded));
}

QString ProtectConnectionStringPasswords(const QString& connStr)
{
    return MapPasswordAttributes(connStr, [](const QString& v) {
        // Values that are already tagged are kept, so protecting a string twice does not scramble
        // it twice. A bare tagged value also survives QuoteIfNeeded unchanged.
        return v.startsWith(QLatin1String(ProtectedPasswordTag)) ? v : ProtectPassword(v);
    });
}

QString UnprotectConnectionStringPasswords(const QString& connStr)
{
    // Untagged values come back as they are, so plain strings from older files pass through
    // untouched.
    return MapPasswordAttributes(connStr, [](const QString& v) { return UnprotectPassword(v); });
}

bool IsPasswordKey(const QString& key)
{
    // Blanks around the key are ignored, so " Password " counts as a password key.
    const QString k = key.trimmed().toLower();
    return k == QLatin1String("pass") || k == QLatin1String("passw") || k == QLatin1String("password");
}

void SaveConnectionSection(const QString& confFile, const QString& sectionName, const QString& driver,
                           const QString& connStr, const QList<QPair<QString, QString>>& properties)
{
    // Private like the settings store: the file holds the (scrambled) passwords.
    UpdateIniFile(
        ResolveIniPath(confFile),
        [&](IniDocument& doc) {
            if (!doc.HasSection(sectionName)) {
                IniLine blank;
                blank.What = IniLine::Kind::Other;
                blank.Text = QStringLiteral(" ");
                // Raw follows the document's line-ending style; with CrLf the carriage return is
                // part of Raw.
                blank.Raw = doc.CrLf ? QByteArray(" \r") : QByteArray(" ");
                doc.Lines.append(blank);
                // Make the document re-index its lines.
                doc = ParseIni(SerializeIni(doc));
            }
            // Every existing key is deleted first, so keys not given this time, such as an old
            // conn-str, do not survive.
            for (const QString& key : doc.Keys(sectionName))
                doc.DeleteKey(sectionName, key);
            doc.SetValue(sectionName, QStringLiteral("driver"), driver);
            if (!connStr.trimmed().isEmpty())
                doc.SetValue(sectionName, QStringLiteral("conn-str"), ProtectConnectionStringPasswords(connStr));
            for (const auto& [key, value] : properties) {
                // A key that is blank after trimming would have no name, so it is skipped.
                if (key.trimmed().isEmpty())
                    continue;
                doc.SetValue(sectionName, key, IsPasswordKey(key) ? ProtectPassword(value) : value);
            }
            return true;
        },
        0600);
}

QString DriversFileFor(const QString& confFile)
{
    // Examples: "tavlodb.conf" gives "tavlodrv.conf". For "/home/u/.tavlo/tavlodb.conf", the
    // result is the file beside it when that exists, else SystemDir() + "/tavlodrv.conf" when that
    // exists, else the path beside it.
    const QString name = QStringLiteral("tavlodrv.conf");
    const qsizetype slash = confFile.lastIndexOf(QLatin1Char('/'));
    // A bare name stays bare, so both files resolve to the same folder.
    if (slash < 0)
        return name;
    const QString beside = confFile.left(slash + 1) + name;
    // QFileInfo::exists is false for a dangling symlink, so isSymLink lets such a link beside the
    // file still win.
    if (QFileInfo::exists(beside) || QFileInfo(beside).isSymLink())
        return beside;
    const QString shipped = SystemDir() + QLatin1Char('/') + name;
    return QFileInfo::exists(shipped) ? shipped : beside;
}

TConnectionTypes ReadConnectionTypes(const QString& driversFile)
{
    TConnectionTypes out;
    TIniFile ini(driversFile);
    // A missing file gives empty Types and an empty Problem.
    if (!QFileInfo::exists(ini.FileName()))
        return out;
    QStringList sections;
    ini.ReadSections(sections);
    for (const QString& section : sections) {
        const QString lower = section.toLower();
        // Lower-cased, so "Drivers" and "GLOBAL.ALL" are skipped too.
        if (lower == kDriversSection || lower == QLatin1String("global.all"))
            continue;
        QStringList keys;
        ini.ReadSection(section, keys);
        out.Types.append({section, keys});
    }
    // A read error from TIniFile comes first; the "damaged" text is used only when there is none.
    out.Problem = ini.ReadError();
    // An empty list of types needs its reason, or the user cannot tell what went wrong.
    if (out.Problem.isEmpty() && out.Types.isEmpty())
        out.Problem = QStringLiteral("%1 is damaged: it lists no connection types").arg(ini.FileName());
    return out;
}

void TGenericDriverInfo::Init(const QString& sectionName, const QString& confFile)
{
    ConfFile = confFile;
    // DriversFile is fixed here once, from confFile, so Load does not compute it again.
    DriversFile = DriversFileFor(confFile);
    SectionName = sectionName;
}

TGenericDriverInfo* TGenericDriverInfo::Create(const QString& sectionName, const QString& confFile)
{
    return CreateDriverInfo<TGenericDriverInfo>(sectionName, confFile);
}

void TGenericDriverInfo::Load()
{
    TIniFile ini(ConfFile);
    Driver = ini.ReadString(SectionName, QStringLiteral("Driver"), QString());
    // Without a driver every other field keeps its default, and Kind stays dkODBC.
    if (Driver.trimmed().isEmpty())
        return;
    Kind = LookUpDriverKind(Driver, DriversFile);
    Host = ini.ReadString(SectionName, QStringLiteral("host"), QString());
    // A plain "pass" value from an older file comes back unchanged.
    Password = UnprotectPassword(ini.ReadString(SectionName, QStringLiteral("pass"), QString()));
    ConnectionString =
        UnprotectConnectionStringPasswords(ini.ReadString(SectionName, QStringLiteral("conn-str"), QString()));
    UserName = ini.ReadString(SectionName, QStringLiteral("user"), QString());
    Port = ini.ReadString(SectionName, QStringLiteral("port"), QString());
    Catalog = ini.ReadString(SectionName, QStringLiteral("catalog"), QString());
    DSN = ini.ReadString(SectionName, QStringLiteral("dsn"), QString());
    Command = ini.ReadString(SectionName, QStringLiteral("command"), QString());
}

TMSSQLDriverInfo* TMSSQLDriverInfo::Create(const QString& sectionName, const QString& confFile)
{
    return CreateDriverInfo<TMSSQLDriverInfo>(sectionName, confFile);
}

void TMSSQLDriverInfo::Load()
{
    TGenericDriverInfo::Load();
    TIniFile ini(ConfFile);
    // Repeats the base class's driver check, because the base Load's early return does not stop
    // this method.
    if (ini.ReadString(SectionName, QStringLiteral("Driver"), QString()).trimmed().isEmpty())
        return;
    // Any nonzero number sets NTAuth; otherwise the value is matched as text below.
    if (ini.ReadInteger(SectionName, QStringLiteral("NTAuth"), 0) != 0) {
        NTAuth = true;
        return;
    }
    static const QStringList truths = {QStringLiteral("t"),   QStringLiteral("true"), QStringLiteral("y"),
                                       QStringLiteral("ye"),  QStringLiteral("yes"),  QStringLiteral("uh-huh"),
                                       QStringLiteral("sure")};
    // The default "false" is not among the truths, so a missing key leaves NTAuth false; " Yes "
    // reads as "yes" and counts as true.
    const QString text =
        ini.ReadString(SectionName, QStringLiteral("NTAuth"), QStringLiteral("false")).toLower().trimmed();
    NTAuth = truths.contains(text);
}
