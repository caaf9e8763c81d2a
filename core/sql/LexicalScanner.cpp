#include "core/sql/LexicalScanner.h"

#include "core/session/ServerKind.h"
#include "core/util/MySQLServerVersion.h"

namespace {

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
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
    TLexicalRules rules;
    rules.BacktickNames = mysql;
    rules.BackslashEscapes = mysql;
    rules.HashComments = mysql;
    rules.DashCommentNeedsSpace = mysql;
    rules.BracketNames = kind == skMSSQL || kind == skMSSQL7 || kind == skAccess ||
                         (standard && (dbmsName == QLatin1String("MSSQL") || dbmsName == QLatin1String("MDBTOOLS")));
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

qsizetype BlockCommentEnd(QStringView t, qsizetype i)
{
    const qsizetype close = t.indexOf(u"*/", i + 2);
    return close < 0 ? -1 : close + 2;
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
    const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
    // Only MySQL strings take a backslash escape; its names never do.
    const bool escapes =
        rules.BackslashEscapes && (open == QLatin1Char('\'') || (open == QLatin1Char('"') && !rules.DoubleQuotedNames));
    for (++i; i < n; ++i) {
        const QChar c = t[i];
        if (escapes && c == QLatin1Char('\\')) {
            ++i;
        } else if (c == close) {
            if (i + 1 < n && t[i + 1] == close)
                ++i;
            else
                return i + 1;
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
            const qsizetype end = BlockCommentEnd(FText, i);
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
