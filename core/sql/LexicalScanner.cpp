#include "core/sql/LexicalScanner.h"

#include "core/session/ServerKind.h"
#include "core/util/MySQLServerVersion.h"

namespace {

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// A character of a PostgreSQL name or keyword (every character past ASCII is one): a quote
// behind "E" after such a character opens no E'...' string, and a "$" after one no dollar quote.
bool IsPgWordChar(QChar c)
{
    return c.unicode() >= 0x80 || IsAsciiLetter(c) || IsDigit(c) || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Length of the dollar-quote delimiter ("$$", "$tag$") at i, 0 when none stands there.
qsizetype DollarTagLength(QStringView t, qsizetype i)
{
    const qsizetype n = t.size();
    qsizetype j = i + 1;
    if (j < n && (IsAsciiLetter(t[j]) || t[j] == QLatin1Char('_') || t[j].unicode() >= 0x80))
        while (j < n && IsPgWordChar(t[j]) && t[j] != QLatin1Char('$'))
            ++j;
    return j < n && t[j] == QLatin1Char('$') ? j + 1 - i : 0;
}

// Whether the quote at i opens a PostgreSQL E'...' string.
bool OpensEscapeString(QStringView t, qsizetype i, const TLexicalRules& rules)
{
    return rules.EscapeStrings && t[i] == QLatin1Char('\'') && i > 0 &&
           (t[i - 1] == QLatin1Char('E') || t[i - 1] == QLatin1Char('e')) && (i < 2 || !IsPgWordChar(t[i - 2]));
}

// PostgreSQL continues a string on the next line: behind its closing quote come blanks, a line
// break, any white space and "--" comments, and a quote. The index of that quote, or -1.
qsizetype ContinuingQuote(QStringView t, qsizetype i, qsizetype n)
{
    const auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\f') || c == QLatin1Char('\v');
    };
    const auto lineBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
    while (i < n && blank(t[i]))
        ++i;
    if (i >= n || !lineBreak(t[i]))
        return -1;
    while (i < n) {
        if (blank(t[i]) || lineBreak(t[i]))
            ++i;
        else if (i + 1 < n && t[i] == QLatin1Char('-') && t[i + 1] == QLatin1Char('-'))
            i = LineEndAt(t, i);
        else
            break;
    }
    return i < n && t[i] == QLatin1Char('\'') ? i : -1;
}

// Whether the server runs an executable comment of this version; mariaDbOnly for "/*M!".
bool RunsVersion(const TLexicalRules& rules, bool mariaDbOnly, int digits, int version)
{
    if (rules.ServerVersion <= 0)
        return true; // not known: read as statement text, as the server most likely does
    if (mariaDbOnly && !rules.MariaDB)
        return false;
    // MariaDB leaves the five-digit versions of MySQL 5.7 and later to MySQL.
    if (rules.MariaDB && !mariaDbOnly && digits == 5 && version >= 50700)
        return false;
    return digits == 0 || version <= rules.ServerVersion;
}

} // namespace

TLexicalRules LexicalRulesOf(TServerKind kind, const QString& dbmsName, const QString& serverVersion)
{
    const bool standard = kind == skStandard;
    const bool mysql = kind == skMySQL || (standard && dbmsName == QLatin1String("MYSQL"));
    const bool sqlServer = kind == skMSSQL || kind == skMSSQL7 || (standard && dbmsName == QLatin1String("MSSQL"));
    const bool access = kind == skAccess || (standard && dbmsName == QLatin1String("MDBTOOLS"));
    const bool postgreSql = standard && dbmsName == QLatin1String("POSTGRESQL");
    const bool sqlite = standard && dbmsName == QLatin1String("SQLITE");
    TLexicalRules rules;
    rules.BacktickNames = mysql || sqlite;
    rules.BackslashEscapes = mysql;
    rules.EscapeStrings = postgreSql;
    rules.DollarQuotes = postgreSql;
    rules.HashComments = mysql;
    rules.DashCommentNeedsSpace = mysql;
    rules.NestedComments = postgreSql || sqlServer;
    rules.BracketNames = sqlServer || access || sqlite;
    rules.BracketEndsAtFirst = sqlite;
    rules.DoubleQuotedNames = !mysql;
    rules.ExecutableComments = mysql;
    if (mysql && !serverVersion.isEmpty()) {
        const TVersionNumbers v = MySQLVersionNumbers(serverVersion);
        rules.ServerVersion = v.Major * 10000 + v.Minor * 100 + v.Release;
        // MySQL's versions stop short of 10; the ODBC driver's version text does not name MariaDB.
        rules.MariaDB = serverVersion.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive) || v.Major >= 10;
    }
    return rules;
}

qsizetype LineEndAt(QStringView t, qsizetype i)
{
    while (i < t.size() && t[i] != QLatin1Char('\r') && t[i] != QLatin1Char('\n'))
        ++i;
    return i;
}

qsizetype BlockCommentEnd(QStringView t, qsizetype i, const TLexicalRules& rules)
{
    if (!rules.NestedComments) {
        const qsizetype close = t.indexOf(u"*/", i + 2);
        return close < 0 ? -1 : close + 2;
    }
    // Quotes inside mean nothing to the server: only the markers count.
    int depth = 1;
    for (qsizetype j = i + 2; j + 1 < t.size();) {
        if (t[j] == QLatin1Char('/') && t[j + 1] == QLatin1Char('*')) {
            ++depth;
            j += 2;
        } else if (t[j] == QLatin1Char('*') && t[j + 1] == QLatin1Char('/')) {
            if (--depth == 0)
                return j + 2;
            j += 2;
        } else {
            ++j;
        }
    }
    return -1;
}

TLexicalOpener LexicalOpenerAt(QStringView t, qsizetype i, const TLexicalRules& rules)
{
    const qsizetype n = t.size();
    if (i >= n)
        return {};
    const char16_t c = t[i].unicode();
    const char16_t next = i + 1 < n ? t[i + 1].unicode() : 0;
    switch (c) {
    case u'\'':
    case u'"': return {loQuoted, 1};
    case u'`': return rules.BacktickNames ? TLexicalOpener{loQuoted, 1} : TLexicalOpener{};
    case u'[': return rules.BracketNames ? TLexicalOpener{loQuoted, 1} : TLexicalOpener{};
    case u'$': {
        if (!rules.DollarQuotes || (i > 0 && IsPgWordChar(t[i - 1])))
            return {};
        const qsizetype tag = DollarTagLength(t, i);
        return tag > 0 ? TLexicalOpener{loQuoted, tag} : TLexicalOpener{};
    }
    case u'-':
        if (next == u'-' && (!rules.DashCommentNeedsSpace || i + 2 >= n || t[i + 2].unicode() <= u' '))
            return {loLineComment, 2};
        return {};
    case u'#':
        // "\#" is no comment, as the "#" stripping of the MySQL runner reads it.
        if (rules.HashComments && (i == 0 || t[i - 1] != QLatin1Char('\\')))
            return {loLineComment, 1};
        return {};
    case u'/': {
        if (next != u'*')
            return {};
        if (rules.ExecutableComments && i + 2 < n) {
            qsizetype j = i + 2;
            const bool mariaDbOnly = t[j] == QLatin1Char('M') && j + 1 < n && t[j + 1] == QLatin1Char('!');
            if (mariaDbOnly || t[j] == QLatin1Char('!')) {
                j += mariaDbOnly ? 2 : 1;
                // A version is five or six digits; fewer are statement text.
                qsizetype d = j;
                while (d < n && d - j < 6 && IsDigit(t[d]))
                    ++d;
                int digits = int(d - j);
                if (digits < 5)
                    digits = 0;
                const int version = digits ? t.mid(j, digits).toInt() : 0;
                const bool runs = RunsVersion(rules, mariaDbOnly, digits, version);
                return {runs ? loExecutable : loSkippedExecutable, j + digits - i};
            }
        }
        return {loBlockComment, 2};
    }
    default: return {};
    }
}

qsizetype QuotedEnd(QStringView t, qsizetype i, const TLexicalRules& rules, qsizetype limit)
{
    const qsizetype n = limit < 0 ? t.size() : limit;
    const QChar open = t[i];
    if (open == QLatin1Char('$') && rules.DollarQuotes) {
        // The body runs to the same delimiter, whatever it holds.
        const qsizetype tag = DollarTagLength(t, i);
        const qsizetype close = tag > 0 ? t.first(n).indexOf(t.mid(i, tag), i + tag) : -1;
        return close < 0 ? -1 : close + tag;
    }
    const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
    // Only MySQL strings and PostgreSQL's E'...' strings take a backslash escape; names never do.
    const bool escapeString = OpensEscapeString(t, i, rules);
    const bool escapes =
        escapeString || (rules.BackslashEscapes &&
                         (open == QLatin1Char('\'') || (open == QLatin1Char('"') && !rules.DoubleQuotedNames)));
    const bool doubles = !(open == QLatin1Char('[') && rules.BracketEndsAtFirst);
    for (++i; i < n; ++i) {
        const QChar c = t[i];
        if (escapes && c == QLatin1Char('\\')) {
            ++i;
        } else if (c == close) {
            if (doubles && i + 1 < n && t[i + 1] == close) {
                ++i;
            } else {
                // The continuation of an E'...' string on a later line is one too.
                const qsizetype next = escapeString ? ContinuingQuote(t, i + 1, n) : -1;
                if (next < 0)
                    return i + 1;
                i = next;
            }
        }
    }
    return -1;
}

qsizetype TExecutableState::Enter(QStringView t, qsizetype i, const TLexicalOpener& opener)
{
    Inside = true;
    SkipLimit = -1;
    if (opener.Kind == loSkippedExecutable) {
        // The server skips to the first "*/" whatever stands before it.
        const qsizetype close = t.indexOf(u"*/", i + opener.Length);
        SkipLimit = close < 0 ? t.size() : close;
    }
    return i + opener.Length;
}

bool TExecutableState::ClosesAt(QStringView t, qsizetype i) const
{
    if (!Inside || i + 1 >= t.size() || t[i] != QLatin1Char('*') || t[i + 1] != QLatin1Char('/'))
        return false;
    // A line comment in a skipped comment may run past the server's "*/": the next one closes.
    return SkipLimit < 0 || i >= SkipLimit;
}

bool TLexicalScanner::Next()
{
    const qsizetype n = FText.size();
    if (FPos >= n)
        return false;
    const qsizetype i = FPos;
    FStart = i;
    FUnclosed = false;
    TExecutableState state{FInExecutable, FSkipLimit};
    if (state.ClosesAt(FText, i)) {
        FInExecutable = false;
        FSkipLimit = -1;
        FPiece = ExecutableClose;
        FEnd = i + 2;
    } else {
        const TLexicalOpener opener = LexicalOpenerAt(FText, i, FRules);
        switch (opener.Kind) {
        case loQuoted: {
            // Inside a skipped comment a quote opens a literal only when it closes there too:
            // the server never reads it, and the client's cut at a ";" behind it stands.
            const qsizetype end = QuotedEnd(FText, i, FRules, FSkipLimit);
            if (end < 0 && FSkipLimit >= 0) {
                FPiece = Code;
                FEnd = i + 1;
            } else {
                FPiece = Quoted;
                FUnclosed = end < 0;
                FEnd = end < 0 ? n : end;
            }
            break;
        }
        case loLineComment:
            FPiece = LineComment;
            FEnd = LineEndAt(FText, i);
            break;
        case loBlockComment: {
            const qsizetype end = BlockCommentEnd(FText, i, FRules);
            FPiece = BlockComment;
            FUnclosed = end < 0;
            FEnd = end < 0 ? n : end;
            break;
        }
        case loExecutable:
        case loSkippedExecutable:
            if (FInExecutable) {
                // No nesting: the opener's characters are statement text.
                FPiece = Code;
                FEnd = i + 1;
                break;
            }
            FEnd = state.Enter(FText, i, opener);
            FInExecutable = true;
            FSkipLimit = state.SkipLimit;
            FPiece = ExecutableOpen;
            break;
        case loNone:
            FPiece = Code;
            FEnd = i + 1;
            break;
        }
    }
    FPos = FEnd;
    return true;
}
