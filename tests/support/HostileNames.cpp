/*
 * Supplies table names built to break out of SQL quoting, plus scanners that read SQL text back
 * the way MySQL and SQL Server tokenise it. HostileNames builds names that, if pasted unquoted,
 * would end the statement and drop the victim table; each name is cut to maxLength. ReadMySqlText
 * and ReadTSqlText walk the text left to right, collect quoted identifiers and strings, count
 * comments, and put "?" in Outside for each quoted part, so a test can inspect what was left
 * unquoted; Unclosed flags a quote or block comment that runs to the end. TMariaDbGeneralLog turns
 * on the table general log over an admin connection and reads back what one session sent since the
 * last Mark.
 */
#include "tests/support/HostileNames.h"

#include "platform/data/ZMySql.h"

namespace {

// The text of a quoted part from i (on its opening quote) to its closing quote, which closes
// with `close` and is doubled inside; backslashes escape when `backslash` is set. i ends behind it.
QString ReadQuoted(const QString& s, qsizetype& i, QChar close, bool backslash, bool& unclosed)
{
    QString value;
    // Steps over the opening quote.
    ++i;
    while (i < s.size()) {
        const QChar c = s[i];
        // A backslash escapes only when a character follows it; a trailing backslash is kept as
        // text and the part stays unclosed.
        if (backslash && c == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar e = s[i + 1];
            switch (e.unicode()) {
            case '0': value += QChar(0); break;
            case 'n': value += QLatin1Char('\n'); break;
            case 'r': value += QLatin1Char('\r'); break;
            case 't': value += QLatin1Char('\t'); break;
            case 'b': value += QLatin1Char('\b'); break;
            case 'Z': value += QChar(26); break;
            case '%':
            // Any other escaped character stands for itself, so "\q" gives "q".
            case '_': value += QLatin1Char('\\') + e; break; // kept for LIKE
            default: value += e; break;
            }
            i += 2;
            continue;
        }
        if (c == close) {
            // A doubled closing quote is one literal quote: 'it''s' reads as it's.
            if (i + 1 < s.size() && s[i + 1] == close) {
                value += close;
                i += 2;
                continue;
            }
            ++i;
            return value;
        }
        value += c;
        ++i;
    }
    // The flag is only ever set, never cleared, so it stays set across later parts of the same
    // text.
    unclosed = true;
    return value;
}

void SkipLine(const QString& s, qsizetype& i)
{
    // The line break is not consumed, so it ends up in Outside.
    while (i < s.size() && s[i] != QLatin1Char('\n') && s[i] != QLatin1Char('\r'))
        ++i;
}

} // namespace

QList<THostileName> HostileNames(const QString& victim, int maxLength)
{
    const QString drop = QStringLiteral("drop table ") + victim;
    QList<THostileName> names{
        {"back-tick first", QStringLiteral("`x`;") + drop + QStringLiteral(";#")},
        {"bracket first", QStringLiteral("[x];") + drop + QStringLiteral(";--")},
        {"quote first", QStringLiteral("\"x\";") + drop + QStringLiteral(";--")},
        {"apostrophe", QStringLiteral("x';") + drop + QStringLiteral(";--")},
        {"semicolon", QStringLiteral("x;") + drop},
        {"comment end", QStringLiteral("x*/;") + drop + QStringLiteral(";/*")},
        {"line comment", QStringLiteral("x -- ") + drop},
        {"line breaks", QStringLiteral("x\r\n;") + drop + QStringLiteral(";\n--x")},
        // Carries the victim like the others, so tests running at once on one database never share it.
        {"dot", QStringLiteral("dbo.") + victim},
        {"non-ASCII", QString::fromUtf8("Grüße 名 ✓;") + drop},
    };
    // Every quote character comes first, then the text is padded with 'L' to maxLength, or
    // truncated if the prefix is already longer.
    QString full = QStringLiteral("`]\"';") + drop + QStringLiteral(";-- ");
    while (full.size() < maxLength)
        full += QLatin1Char('L');
    full.truncate(maxLength);
    names.append({"full length", full});
    // With a small maxLength the drop statement itself may be cut off.
    for (THostileName& n : names)
        n.Name.truncate(maxLength);
    return names;
}

TSqlReading ReadMySqlText(const QString& s)
{
    TSqlReading r;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        const QChar next = i + 1 < s.size() ? s[i + 1] : QChar();
        // Back-tick identifiers take no backslash escapes, while strings in either kind of quote
        // do.
        if (c == QLatin1Char('`')) {
            r.Identifiers << ReadQuoted(s, i, c, false, r.Unclosed);
            r.Outside += QLatin1Char('?');
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            r.Strings << ReadQuoted(s, i, c, true, r.Unclosed);
            r.Outside += QLatin1Char('?');
        } else if (c == QLatin1Char('#') ||
                   (c == QLatin1Char('-') && next == QLatin1Char('-') &&
                    (i + 2 >= s.size() || s[i + 2].isSpace() || s[i + 2].category() == QChar::Other_Control))) {
            // Reached for # or for -- followed by whitespace, a control character or the end of
            // the text, so "1--2" stays outside as text.
            SkipLine(s, i);
            ++r.Comments;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            r.Unclosed = r.Unclosed || end < 0;
            // An unclosed block comment consumes the rest of the text.
            i = end < 0 ? s.size() : end + 2;
            ++r.Comments;
        } else {
            r.Outside += c;
            ++i;
        }
    }
    return r;
}

TSqlReading ReadTSqlText(const QString& s)
{
    TSqlReading r;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        const QChar next = i + 1 < s.size() ? s[i + 1] : QChar();
        // A bracketed identifier closes with "]" and doubles it inside, so [a]]b] reads as a]b.
        if (c == QLatin1Char('[')) {
            r.Identifiers << ReadQuoted(s, i, QLatin1Char(']'), false, r.Unclosed);
            r.Outside += QLatin1Char('?');
        } else if (c == QLatin1Char('"')) {
            r.Identifiers << ReadQuoted(s, i, c, false, r.Unclosed);
            r.Outside += QLatin1Char('?');
        } else if (c == QLatin1Char('\'') ||
                   ((c == QLatin1Char('N') || c == QLatin1Char('n')) && next == QLatin1Char('\''))) {
            // The N prefix is skipped, so it is replaced by the "?" together with the string.
            if (c != QLatin1Char('\''))
                ++i;
            // T-SQL strings take no backslash escapes.
            r.Strings << ReadQuoted(s, i, QLatin1Char('\''), false, r.Unclosed);
            r.Outside += QLatin1Char('?');
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // In T-SQL, -- starts a comment whatever follows it.
            SkipLine(s, i);
            ++r.Comments;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            // SQL Server nests block comments.
            int depth = 0;
            while (i < s.size()) {
                if (s.mid(i, 2) == QLatin1String("/*")) {
                    ++depth;
                    i += 2;
                } else if (s.mid(i, 2) == QLatin1String("*/")) {
                    i += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
            // The comment is unclosed if any opener is still unmatched at the end of the text.
            r.Unclosed = r.Unclosed || depth != 0;
            ++r.Comments;
        } else {
            r.Outside += c;
            ++i;
        }
    }
    return r;
}

bool TMariaDbGeneralLog::Start(TZMySqlDatabase* admin)
{
    FAdmin = admin;
    try {
        TZMySqlQuery q;
        q.SetDatabase(admin);
        // Table output is selected before the log is switched on.
        for (const char* sql : {"set global log_output = 'TABLE'", "set global general_log = 1"}) {
            q.SQL() = QStringList{QString::fromLatin1(sql)};
            q.ExecSQL();
        }
    } catch (const Exception&) {
        // On any Exception, Mark is not called and FSince keeps its earlier value.
        return false;
    }
    Mark();
    return true;
}

void TMariaDbGeneralLog::Mark()
{
    TZMySqlQuery q;
    q.SetDatabase(FAdmin);
    // now(6) gives microsecond precision, and its text becomes the lower bound for Received.
    q.SQL() = QStringList{QStringLiteral("select now(6)")};
    q.Open();
    FSince = q.Fields(0)->AsString();
}

QStringList TMariaDbGeneralLog::Received(unsigned long sessionId) const
{
    TZMySqlQuery q;
    q.SetDatabase(FAdmin);
    // Only this session's statements of the three command types are read, from the mark onward;
    // ">=" keeps statements logged at the marked instant.
    q.SQL() = QStringList{QStringLiteral("select convert(argument using utf8mb4) from mysql.general_log where "
                                         "thread_id = %1 and event_time >= '%2' and command_type in "
                                         "('Query', 'Prepare', 'Execute') order by event_time")
                              .arg(sessionId)
                              .arg(FSince)};
    q.Open();
    QStringList statements;
    // One entry per logged statement, in event-time order.
    for (q.First(); !q.Eof(); q.Next())
        statements << q.Fields(0)->AsString();
    return statements;
}
