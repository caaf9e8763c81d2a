/*
 * Parses connection strings in two forms and translates them for the ODBC driver manager. The OLE
 * DB form has quoted values and the last duplicate key wins. The ODBC form has braced values and
 * the first duplicate wins. ParseConnectionString picks the form and splits the string into
 * segments; Translate sends OLE DB strings by provider to a builder for SQL Server (FreeTDS),
 * MSDASQL (a data source or driver) or Jet (MDB Tools). Each builder quotes values by the rules of
 * the target driver and records the password so messages can hide it. Masked and SqlServerAddress
 * use the same parser for logs and for finding the server.
 */
#include "platform/data/OdbcConnectionString.h"

#include "platform/data/DB.h"
#include "platform/data/OdbcEnvironment_p.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

namespace odbc {

namespace {

// Every caller passes fixed text or a key cut to 40 characters, so no value, and so no password,
// appears in the message.
[[noreturn]] void Malformed(const QString& why)
{
    throw EDatabaseError(QStringLiteral("The connection string is not valid: %1.").arg(why));
}

// Keys arrive lowered and trimmed by ParseSegments, so "PWD" and " Password " both match here.
bool IsPasswordKey(const QString& key)
{
    return key == QLatin1String("password") || key == QLatin1String("pwd") ||
           key == QLatin1String("jet oledb:database password");
}

// Accepts the forms that Integrated Security and Trusted_Connection take, "SSPI" among them;
// anything else, the empty string included, counts as false.
bool IsTrue(const QString& value)
{
    const QString v = value.trimmed().toLower();
    return v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("sspi") ||
           v == QLatin1String("1");
}

} // namespace

// Each pass skips separators, reads a key up to "=", then reads either a quoted value or a bare
// one up to the next ";". For example, OLE DB text Password="a""b" gives the value a"b, and ODBC
// text PWD={a}}b} gives a}b.
TConnectionParts ParseSegments(const QString& text, bool oleDb)
{
    TConnectionParts parts;
    parts.OleDb = oleDb;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // Empty segments such as ";;" or a trailing ";" are skipped here, so they never reach
        // Segments.
        while (i < n && (text[i] == QLatin1Char(';') || text[i].isSpace()))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        // A ";" that comes before any "=" ends the key, and the check below rejects it: "abc;x=1"
        // fails on "abc".
        while (i < n && text[i] != QLatin1Char('=') && text[i] != QLatin1Char(';'))
            ++i;
        const QString key = text.mid(start, i - start).trimmed().toLower();
        if (i >= n || text[i] != QLatin1Char('='))
            Malformed(QStringLiteral("\"%1\" has no value").arg(key.left(40)));
        ++i; // '='
        // Blanks between "=" and the value are skipped, so an opening quote after them still
        // counts as a quote.
        while (i < n && text[i] != QLatin1Char(';') && text[i].isSpace() && text[i] != QLatin1Char('\n'))
            ++i;
        QString value;
        const QChar open = i < n ? text[i] : QChar();
        // OLE DB accepts either quote character, and the same character must close the value; ODBC
        // knows only braces.
        const bool quoted = oleDb ? (open == QLatin1Char('"') || open == QLatin1Char('\'')) : open == QLatin1Char('{');
        if (quoted) {
            const QChar close = oleDb ? open : QLatin1Char('}');
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == close) {
                    // A doubled closing character stands for one literal character; a single one
                    // ends the value.
                    if (i + 1 < n && text[i + 1] == close) {
                        value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                Malformed(QStringLiteral("the value of \"%1\" has a quote that is not closed").arg(key.left(40)));
            // After the closing quote, only blanks may come before ";" or the end of the text:
            // {x}y is refused rather than y being dropped.
            while (i < n && text[i].isSpace())
                ++i;
            if (i < n && text[i] != QLatin1Char(';'))
                Malformed(QStringLiteral("text follows the quoted value of \"%1\"").arg(key.left(40)));
        } else {
            const qsizetype vs = i;
            while (i < n && text[i] != QLatin1Char(';'))
                ++i;
            // Bare values are trimmed, so blanks at the ends of a value survive only inside
            // quotes.
            value = text.mid(vs, i - vs).trimmed();
        }
        // A segment such as "=x" reaches this point with an empty key once its value has been
        // read.
        if (key.isEmpty())
            Malformed(QStringLiteral("a value has no name"));
        // Raw keeps the segment as written, quotes included, and Masked and CompleteMariaDb
        // rebuild strings from it.
        parts.Segments.push_back({key, value, text.mid(start, i - start).trimmed()});
    }
    return parts;
}

TConnectionParts ParseConnectionString(const QString& text)
{
    // The brace form is read first only to see whether a provider is named.
    static const QRegularExpression provider(QStringLiteral("(^|;)\\s*provider\\s*="),
                                             QRegularExpression::CaseInsensitiveOption);
    return ParseSegments(text, provider.match(text).hasMatch());
}

// OLE DB keeps overwriting so the last match wins, while ODBC returns the first. A missing key
// gives an empty string, the same as an empty value, so use Has to tell them apart.
QString TConnectionParts::Value(const QString& key) const
{
    QString found;
    for (const TSegment& s : Segments)
        if (s.Key == key) {
            if (!OleDb)
                return s.Value;
            found = s.Value;
        }
    return found;
}

bool TConnectionParts::Has(const QString& key) const
{
    for (const TSegment& s : Segments)
        if (s.Key == key)
            return true;
    return false;
}

// A password keeps its key as written and gets "***" as its value. Extended Properties is parsed
// as an ODBC string and masked in turn, since a PWD can sit inside it; if it does not parse, the
// whole value is hidden.
QString TConnectionParts::Masked() const
{
    QStringList out;
    for (const TSegment& s : Segments) {
        if (IsPasswordKey(s.Key)) {
            out << s.Raw.left(s.Raw.indexOf(QLatin1Char('='))).trimmed() + QStringLiteral("=***");
        } else if (s.Key == QLatin1String("extended properties")) {
            TConnectionParts inner;
            try {
                inner = ParseSegments(s.Value, false);
            } catch (const EDatabaseError&) {
                out << QStringLiteral("Extended Properties=***");
                continue;
            }
            QString masked = inner.Masked();
            // The masked inner string is put in double quotes with its own quotes doubled, so the
            // result still parses in the OLE DB form.
            masked.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            out << s.Raw.left(s.Raw.indexOf(QLatin1Char('='))).trimmed() + QStringLiteral("=\"") + masked +
                       QLatin1Char('"');
        } else {
            out << s.Raw;
        }
    }
    // Segments are joined with a bare ";", so blanks around separators in the original are not
    // kept.
    return out.join(QLatin1Char(';'));
}

// Example: "a}b" becomes "{a}}b}", which ParseSegments in ODBC form reads back as a}b.
QString Brace(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

namespace {

// Drivers disagree on quoting: MariaDB and the ODBC rule double "}" inside braces (MariaDB also
// trims blanks inside them); FreeTDS ends a braced value at the first "};" and keeps "}}" as two
// characters; SQLite3 and MDB Tools read every value up to the next ";" and know no braces at all.
// Others may know braces for some keys only (PostgreSQL's reads "{name}" as the data source's and
// the user's name, braces and all), so their values are braced only where bare ones would break.
enum class TQuoting : std::uint8_t { Standard, MariaDb, FreeTds, Bare };

// Matches a substring of the driver's name or library path, ignoring case; an unknown or empty
// name, such as that of a data source not found, gets Standard.
TQuoting QuotingFor(const QString& driver)
{
    const QString d = driver.toLower();
    if (d.contains(QLatin1String("freetds")) || d.contains(QLatin1String("tdsodbc")))
        return TQuoting::FreeTds;
    if (d.contains(QLatin1String("mariadb")) || d.contains(QLatin1String("maodbc")))
        return TQuoting::MariaDb;
    if (d.contains(QLatin1String("sqlite")) || d.contains(QLatin1String("mdbtools")) ||
        d.contains(QLatin1String("mdbodbc")))
        return TQuoting::Bare;
    return TQuoting::Standard;
}

// Three cases where a bare value would be misread: a ";" would end it, a leading "{" would open
// braces, and blanks at its ends would be trimmed.
bool NeedsBraces(const QString& v)
{
    return v.contains(QLatin1Char(';')) || v.startsWith(QLatin1Char('{')) || v != v.trimmed();
}

// MariaDB's driver would log in with a trimmed password or user and report a wrong login.
void RefuseEdgeBlanks(const QString& value, const char* what)
{
    if (value != value.trimmed())
        throw EDatabaseError(
            QStringLiteral("The %1 begins or ends with a blank, which the MariaDB ODBC driver cannot accept.")
                .arg(QLatin1String(what)));
}

// what names the value in error messages; the value itself is never shown.
QString Quote(const QString& value, TQuoting quoting, const char* what)
{
    switch (quoting) {
    // Braces only where a bare value would break, so drivers that keep braces as text for some
    // keys see plain values.
    case TQuoting::Standard: return NeedsBraces(value) ? Brace(value) : value;
    case TQuoting::MariaDb: RefuseEdgeBlanks(value, what); return Brace(value);
    case TQuoting::FreeTds:
        // FreeTDS ends a braced value at the first "};" and keeps "}}" as two characters, so the
        // value is braced without doubling, and a "};" inside it cannot be written.
        if (value.contains(QLatin1String("};")))
            throw EDatabaseError(QStringLiteral("The %1 contains \"};\", which the FreeTDS driver cannot accept.")
                                     .arg(QLatin1String(what)));
        return QLatin1Char('{') + value + QLatin1Char('}');
    // No quoting exists here, so a value that would be misread is refused rather than sent.
    case TQuoting::Bare:
        if (NeedsBraces(value))
            throw EDatabaseError(
                QStringLiteral("The %1 contains a \";\" or blanks at its ends, which this ODBC driver cannot accept.")
                    .arg(QLatin1String(what)));
        return value;
    }
    return value;
}

// The driver a data source name is set up with, from the driver manager's list.
QString DriverOfDsn(const QString& dsn)
{
    // Without an environment nothing can be looked up: the empty result makes QuotingFor choose
    // Standard.
    const SQLHENV env = EnvironmentOrNull();
    if (env == SQL_NULL_HENV)
        return {};
    QString driver;
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[512];
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    // The description that SQLDataSources gives is the driver of the data source. The walk starts
    // with SQL_FETCH_FIRST, goes on until a call fails, and compares names ignoring case.
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST; SQL_SUCCEEDED(SQLDataSources(
             env, direction, name, sizeof name, &nameLength, description, sizeof description, &descriptionLength));
         direction = SQL_FETCH_NEXT) {
        if (QString::fromUtf8(reinterpret_cast<const char*>(name)).compare(dsn, Qt::CaseInsensitive) == 0) {
            driver = QString::fromUtf8(reinterpret_cast<const char*>(description));
            break;
        }
    }
    return driver;
}

// A path MDB Tools can read although it cannot be quoted: a link in a private folder.
QString UnquotablePathLink(const QString& path)
{
    // One folder per user ID under the temporary folder, with permissions set each time to the
    // owner alone.
    const QString dir = QDir::tempPath() + QStringLiteral("/tavlo-odbc-%1").arg(::getuid());
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The name is the SHA-1 hex of the path plus the original suffix, so one path always maps to
    // the same link and the driver still sees the file's extension.
    const QString link =
        dir + QLatin1Char('/') +
        QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex()) +
        QLatin1Char('.') + QFileInfo(path).suffix();
    // A link that already points at this path is reused; any other file at that name is replaced.
    if (QFileInfo(link).symLinkTarget() != path) {
        QFile::remove(link);
        if (!QFile::link(path, link))
            throw EDatabaseError(
                QStringLiteral("The path of the database file cannot be passed to the MDB Tools driver."));
    }
    return link;
}

// The first key with a non-empty value wins, so an empty "Initial Catalog=" falls through to
// "Database".
QString FirstOf(const TConnectionParts& p, std::initializer_list<const char*> keys)
{
    for (const char* k : keys) {
        const QString v = p.Value(QLatin1String(k));
        if (!v.isEmpty())
            return v;
    }
    return {};
}

// An empty value adds no segment at all, so an empty password sends no PWD.
void Add(QStringList& out, const char* key, const QString& value, TQuoting quoting, const char* what)
{
    if (!value.isEmpty())
        out << QLatin1String(key) + QLatin1Char('=') + Quote(value, quoting, what);
}

// The values of a string passed on as it is written, held to the same rule as those we quote.
void CheckWrittenValues(const TConnectionParts& p, TQuoting quoting)
{
    // Only MariaDB's rule applies to values already written: their quoting is the writer's own,
    // but that driver would still trim blanks at their ends.
    if (quoting != TQuoting::MariaDb)
        return;
    static const struct {
        const char* Key;
        const char* What;
    } values[] = {{"pwd", "password"},   {"password", "password"},      {"uid", "user name"},
                  {"user", "user name"}, {"database", "database name"}, {"db", "database name"}};
    // Every occurrence of a key is checked, not only the one that Value would return.
    for (const TSegment& s : p.Segments)
        for (const auto& v : values)
            if (s.Key == QLatin1String(v.Key))
                RefuseEdgeBlanks(s.Value, v.What);
}

// The OPTION value a data source of odbc.ini sets up (OPTIONS or OPTION), empty when none.
QString DsnOption(const QString& dsn)
{
    // Looks in the data source's section of odbc.ini, where OPTIONS is tried before OPTION and the
    // first non-empty one wins.
    const QByteArray name = dsn.toUtf8();
    for (const char* key : {"OPTIONS", "OPTION"}) {
        char value[64] = {};
        if (SQLGetPrivateProfileString(name.constData(), key, "", value, sizeof value, "odbc.ini") > 0 && value[0])
            return QString::fromLatin1(value).trimmed();
    }
    return {};
}

// MariaDB's driver gets the client character set asked for and its multi-statement flag
// (67108864) taken out of whatever OPTION the string or the data source sets: with one statement
// per call a name or value that escaped its quotes cannot start a second one. Further results
// are not affected, so CALL still returns every result.
QString CompleteMariaDb(const QString& odbc)
{
    // Parsed in ODBC form: both callers pass an ODBC string.
    const TConnectionParts p = ParseSegments(odbc, false);
    // A Driver key takes precedence; otherwise the driver comes from the data source's
    // registration.
    const QString driver = p.Has(QStringLiteral("driver")) ? p.Value(QStringLiteral("driver"))
                                                           : DriverOfDsn(p.Value(QStringLiteral("dsn")));
    const QString lower = driver.toLower();
    // Named as registered, or by the path of the driver library.
    const bool mariaDb = lower.contains(QLatin1String("mariadb")) || lower.contains(QLatin1String("mysql")) ||
                         lower.contains(QLatin1String("maodbc")) || lower.contains(QLatin1String("myodbc"));
    if (!mariaDb)
        return odbc;
    constexpr quint32 multiStatements = 67108864;
    // OPTIONS takes precedence over OPTION in the string, and the data source's setting counts
    // only when the string gives neither.
    QString option =
        p.Has(QStringLiteral("options")) ? p.Value(QStringLiteral("options")) : p.Value(QStringLiteral("option"));
    if (option.isEmpty() && p.Has(QStringLiteral("dsn")))
        option = DsnOption(p.Value(QStringLiteral("dsn")));
    // Text that is not a number gives 0. Example: Option=67108867 becomes 3, and an empty option
    // becomes 0.
    const quint32 flags = option.toUInt() & ~multiStatements;
    QStringList out;
    // Every OPTION and OPTIONS segment is dropped and a single Option is appended at the end, so
    // no earlier copy can win under the ODBC first-wins rule.
    for (const TSegment& s : p.Segments)
        if (s.Key != QLatin1String("option") && s.Key != QLatin1String("options"))
            out << s.Raw;
    // A charset is added only when the string names none.
    if (!p.Has(QStringLiteral("charset")))
        out << QStringLiteral("CHARSET=utf8mb4");
    out << QStringLiteral("Option=%1").arg(flags);
    return out.join(QLatin1Char(';'));
}

// A value that is missing, not a number or negative gives -1; zero is kept.
int TimeoutOf(const TConnectionParts& p)
{
    bool ok = false;
    const int t = FirstOf(p, {"connect timeout", "connection timeout"}).toInt(&ok);
    return ok && t >= 0 ? t : -1;
}

// The provider's name without its version ("sqloledb" of "SQLOLEDB.1"), in lower case.
QString ProviderBase(const TConnectionParts& p)
{
    // Example: "SQLOLEDB.1" becomes "sqloledb"; only the last numeric part is removed.
    QString base = p.Value(QStringLiteral("provider")).trimmed().toLower();
    static const QRegularExpression version(QStringLiteral("\\.\\d+$"));
    return base.remove(version);
}

bool IsSqlServerProvider(const QString& base)
{
    return base == QLatin1String("sqloledb") || base.startsWith(QLatin1String("sqlncli")) ||
           base.startsWith(QLatin1String("msoledbsql"));
}

// The server a SQL Server provider's string names, as its Data Source gives it.
QString SqlServerDataSource(const TConnectionParts& p)
{
    // The first non-empty synonym wins, and a "tcp:" prefix is removed whatever its case.
    QString server = FirstOf(p, {"data source", "server", "address", "addr", "network address"}).trimmed();
    if (server.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        server.remove(0, 4);
    return server;
}

// Builds a FreeTDS string from the Data Source. Examples: ".\SQLEXPRESS" gives
// Server=localhost\SQLEXPRESS with no Port; "db1,1500" gives Server=db1 and Port=1500; "db1" gives
// Port=1433.
TTranslation FromSqlOleDb(const TConnectionParts& p)
{
    TTranslation t;
    QString server = SqlServerDataSource(p);
    QString port;
    const qsizetype comma = server.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        port = server.mid(comma + 1).trimmed();
        server = server.left(comma).trimmed();
        bool ok = false;
        const int n = port.toInt(&ok);
        // The port must be a whole number from 1 to 65535.
        if (!ok || n <= 0 || n > 65535)
            throw EDatabaseError(QStringLiteral(
                "The port given in the Data Source of the connection string is not a valid port number."));
    }
    QString host = server, instance;
    const qsizetype slash = server.indexOf(QLatin1Char('\\'));
    if (slash >= 0) {
        host = server.left(slash);
        instance = server.mid(slash + 1);
    }
    // An empty host, ".", or "(local)" all mean this machine.
    if (host.isEmpty() || host == QLatin1String(".") ||
        host.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
        host = QStringLiteral("localhost");
    // When both an instance and a port are given, the port wins and the instance is dropped.
    if (!instance.isEmpty() && port.isEmpty())
        server = host + QLatin1Char('\\') + instance; // FreeTDS asks the browser service for the port
    else
        server = host;
    if (port.isEmpty() && instance.isEmpty())
        port = QStringLiteral("1433");

    const bool trusted =
        IsTrue(p.Value(QStringLiteral("integrated security"))) || IsTrue(p.Value(QStringLiteral("trusted_connection")));
    // Every value is quoted in the FreeTDS way: braced without doubling, with "};" refused.
    constexpr TQuoting q = TQuoting::FreeTds;
    QStringList out{QStringLiteral("Driver={FreeTDS}")};
    Add(out, "Server", server, q, "server name");
    Add(out, "Port", port, q, "port");
    Add(out, "Database", FirstOf(p, {"initial catalog", "database"}), q, "database name");
    if (trusted) {
        out << QStringLiteral("Trusted_Connection=Yes"); // Kerberos through FreeTDS's GSSAPI
    } else {
        Add(out, "UID", FirstOf(p, {"user id", "uid", "user"}), q, "user name");
        // The password is recorded for hiding only on this path; a trusted connection sends none.
        t.Password = FirstOf(p, {"password", "pwd"});
        Add(out, "PWD", t.Password, q, "password");
    }
    out << QStringLiteral("TDS_Version=7.4") << QStringLiteral("ClientCharset=UTF-8")
        << QStringLiteral("Encryption=off");
    Add(out, "APP", p.Value(QStringLiteral("application name")), q, "application name");
    Add(out, "WSID", p.Value(QStringLiteral("workstation id")), q, "workstation name");
    t.Odbc = out.join(QLatin1Char(';'));
    // FreeTDS ends a braced value only at "};": a last one without its ";" would keep the "}".
    if (t.Odbc.endsWith(QLatin1Char('}')))
        t.Odbc += QLatin1Char(';');
    // The target names FreeTDS for messages about a missing driver.
    t.Target = QStringLiteral("Driver=FreeTDS");
    t.ConnectTimeout = TimeoutOf(p);
    t.Wide = true;
    return t;
}

// Any one of these keys names where to connect.
bool NamesTarget(const TConnectionParts& p)
{
    return p.Has(QStringLiteral("dsn")) || p.Has(QStringLiteral("driver")) || p.Has(QStringLiteral("filedsn"));
}

// Driver takes precedence, then DSN, then FileDSN; the caller checks NamesTarget first.
QString TargetOf(const TConnectionParts& p)
{
    if (p.Has(QStringLiteral("driver")))
        return QStringLiteral("Driver=") + p.Value(QStringLiteral("driver"));
    if (p.Has(QStringLiteral("dsn")))
        return QStringLiteral("DSN=") + p.Value(QStringLiteral("dsn"));
    return QStringLiteral("FileDSN=") + p.Value(QStringLiteral("filedsn"));
}

// With MSDASQL, Data Source or DSN names a data source and Extended Properties holds an ODBC
// string. The outer user, password and database are appended after the inner segments that are
// kept.
TTranslation FromMsdaSql(const TConnectionParts& p)
{
    TTranslation t;
    const QString dsn = FirstOf(p, {"data source", "dsn"});
    const QString user = FirstOf(p, {"user id", "uid"});
    const QString password = FirstOf(p, {"password", "pwd"});
    const QString database = FirstOf(p, {"initial catalog", "database"});
    const QString extended = p.Value(QStringLiteral("extended properties")).trimmed();
    QStringList out;
    TConnectionParts inner;
    TQuoting q = TQuoting::Standard;
    if (!extended.isEmpty()) {
        inner = ParseSegments(extended, false);
        // When the inner string names no target, the outer data source is put first and its driver
        // decides the quoting.
        if (!NamesTarget(inner)) {
            if (dsn.isEmpty())
                throw EDatabaseError(QStringLiteral("The connection string names no ODBC data source or driver."));
            q = QuotingFor(DriverOfDsn(dsn));
            Add(out, "DSN", dsn, q, "data source name"); // drivers without braces would look up "{name}"
        } else {
            q = QuotingFor(inner.Has(QStringLiteral("driver")) ? inner.Value(QStringLiteral("driver"))
                                                               : DriverOfDsn(inner.Value(QStringLiteral("dsn"))));
        }
        // Our values replace the same keys of the ODBC string rather than compete with them.
        TConnectionParts kept;
        for (const TSegment& s : inner.Segments) {
            // Only the exact keys uid, pwd and database are dropped, and only when the outer
            // string gives a value for them; synonyms such as "user" stay.
            if ((!user.isEmpty() && s.Key == QLatin1String("uid")) ||
                (!password.isEmpty() && s.Key == QLatin1String("pwd")) ||
                (!database.isEmpty() && s.Key == QLatin1String("database")))
                continue;
            kept.Segments.push_back(s);
            out << s.Raw;
        }
        // Only the segments actually sent are checked; the replaced ones are not.
        CheckWrittenValues(kept, q);
        // The password to hide is the outer one, or else the inner PWD.
        t.Password = password.isEmpty() ? inner.Value(QStringLiteral("pwd")) : password;
        t.Target = NamesTarget(inner) ? TargetOf(inner) : QStringLiteral("DSN=") + dsn;
    } else {
        if (dsn.isEmpty())
            throw EDatabaseError(QStringLiteral("The connection string names no ODBC data source."));
        q = QuotingFor(DriverOfDsn(dsn));
        Add(out, "DSN", dsn, q, "data source name");
        t.Password = password;
        t.Target = QStringLiteral("DSN=") + dsn;
    }
    Add(out, "UID", user, q, "user name");
    Add(out, "PWD", password, q, "password");
    Add(out, "DATABASE", database, q, "database name");
    // CompleteMariaDb parses the joined string again and may rewrite its OPTION and charset.
    t.Odbc = CompleteMariaDb(out.join(QLatin1Char(';')));
    // As for SQLOLEDB: FreeTDS would keep the "}" of a braced last value without its ";".
    if (q == TQuoting::FreeTds && t.Odbc.endsWith(QLatin1Char('}')))
        t.Odbc += QLatin1Char(';');
    t.ConnectTimeout = TimeoutOf(p);
    t.Wide = q == TQuoting::FreeTds;
    return t;
}

TTranslation FromJet(const TConnectionParts& p)
{
    static const QString paradox = QStringLiteral("Paradox tables are not supported on this platform.");
    const QString extended = p.Value(QStringLiteral("extended properties"));
    if (extended.contains(QLatin1String("paradox"), Qt::CaseInsensitive))
        throw EDatabaseError(paradox);
    const QString file = p.Value(QStringLiteral("data source")).trimmed();
    if (file.isEmpty())
        throw EDatabaseError(QStringLiteral("The connection string names no database file."));
    const QFileInfo info(file);
    if (info.isDir() || info.suffix().compare(QLatin1String("db"), Qt::CaseInsensitive) == 0)
        throw EDatabaseError(paradox);
    if (!extended.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Only Access databases can be opened through Jet on this platform."));
    if (!info.isFile())
        throw EDatabaseError(QStringLiteral("Could not find file '%1'.").arg(QDir::toNativeSeparators(file)));
    TTranslation t;
    const QString path = info.absoluteFilePath();
    // MDB Tools has no quoting, so a path with ";", a leading "{" or blanks at its ends is passed
    // as a symbolic link in a private folder.
    t.Odbc = QStringLiteral("Driver={MDBTools};DBQ=") + (NeedsBraces(path) ? UnquotablePathLink(path) : path);
    t.Target = QStringLiteral("Access database ") + QDir::toNativeSeparators(path);
    return t;
}

} // namespace

// For a SQL Server provider, returns the Data Source as written, minus "tcp:". For MSDASQL, reads
// the Extended Properties; for other providers, returns empty. Parse errors raise.
QString SqlServerAddress(const QString& connectionString)
{
    const TConnectionParts p = ParseConnectionString(connectionString);
    TConnectionParts odbc = p;
    if (p.OleDb) {
        const QString base = ProviderBase(p);
        if (IsSqlServerProvider(base))
            return SqlServerDataSource(p);
        if (base != QLatin1String("msdasql"))
            return {};
        odbc = ParseSegments(p.Value(QStringLiteral("extended properties")), false);
    }
    // A driver's own string: its host and port (a data source's settings are not read here).
    const QString server = odbc.Value(QStringLiteral("server")).trimmed();
    const QString port = odbc.Value(QStringLiteral("port")).trimmed();
    // "Server=db1,1500" already carries its port and is returned as it is; "Server=db1;Port=1500"
    // gives "db1,1500".
    if (server.isEmpty() || port.isEmpty() || server.contains(QLatin1Char(',')))
        return server;
    return server + QLatin1Char(',') + port;
}

TTranslation Translate(const QString& connectionString)
{
    // The ODBC form passes through trimmed; only CompleteMariaDb may rewrite it, after the
    // driver's quoting rule has been checked against the written values.
    const TConnectionParts p = ParseConnectionString(connectionString);
    if (!p.OleDb) {
        if (!NamesTarget(p))
            throw EDatabaseError(QStringLiteral("The connection string names no provider."));
        const TQuoting q = QuotingFor(p.Has(QStringLiteral("driver")) ? p.Value(QStringLiteral("driver"))
                                                                      : DriverOfDsn(p.Value(QStringLiteral("dsn"))));
        CheckWrittenValues(p, q);
        TTranslation t;
        t.Wide = q == TQuoting::FreeTds;
        t.Odbc = CompleteMariaDb(connectionString.trimmed());
        // The first PWD value is the one hidden in messages.
        t.Password = p.Value(QStringLiteral("pwd"));
        t.Target = TargetOf(p);
        return t;
    }
    const QString base = ProviderBase(p);
    if (base.isEmpty())
        throw EDatabaseError(QStringLiteral("The connection string names no provider."));
    if (IsSqlServerProvider(base))
        return FromSqlOleDb(p);
    if (base == QLatin1String("msdasql"))
        return FromMsdaSql(p);
    // Prefixes are matched because ProviderBase removes only the last number:
    // "Microsoft.Jet.OLEDB.4.0" becomes "microsoft.jet.oledb.4".
    if (base.startsWith(QLatin1String("microsoft.jet.oledb")) || base.startsWith(QLatin1String("microsoft.ace.oledb")))
        return FromJet(p);
    // The provider's name is cut to 60 characters for the message.
    throw EDatabaseError(QStringLiteral("Provider \"%1\" is not supported on this platform.")
                             .arg(p.Value(QStringLiteral("provider")).trimmed().left(60)));
}

} // namespace odbc
