/*
 * Loads the command and query keyword lists from an INI file, frees them again, and cleans and
 * classifies statement text with them and the server's lexical rules. The comment strippers, the
 * export-directive search and the executable-comment opener read the text as TLexicalScanner
 * pieces, so literals, quoted names and comments are recognised alike in each;
 * SkipWhiteAndComments and GetUseDatabaseName step through characters with LexicalOpenerAt.
 * GetQueryType chains the others: executable comments opened, block comments dropped, leading
 * white space and comments skipped, then the first word looked up. Until InitOveltCommon fills the
 * lists, only "select" is classified as a query.
 */
#include "core/sql/StatementText.h"

#include "core/session/SessionState.h"
#include "core/sql/LexicalScanner.h"
#include "core/sql/StatementScan_p.h"
#include "core/util/JoinPath.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFileInfo>

QString KeywordIniFileName;
QStringList CommandKeywords;
QStringList QueryKeywords;
std::unique_ptr<TIniFile> KeywordIniFile;

void InitOveltCommon()
{
    // The bare name gives way to the full path only when such a file exists in the working
    // directory; otherwise TIniFile gets the bare name.
    KeywordIniFileName = QStringLiteral("tavlocq.ini");
    const QString local = JoinPath({QDir::currentPath(), KeywordIniFileName});
    if (QFileInfo(local).isFile())
        KeywordIniFileName = local;
    KeywordIniFile = std::make_unique<TIniFile>(KeywordIniFileName);
    CommandKeywords.clear();
    QueryKeywords.clear();
    KeywordIniFile->ReadSection(QStringLiteral("Commands"), CommandKeywords);
    KeywordIniFile->ReadSection(QStringLiteral("Queries"), QueryKeywords);
}

QString KeywordFileProblem()
{
    if (!KeywordIniFile)
        return {};
    if (const QString error = KeywordIniFile->ReadError(); !error.isEmpty())
        return error;
    // A file that is there but gives neither list is damaged: without it every statement
    // but "select" would be classified as unknown, unexplained.
    if (QFileInfo::exists(KeywordIniFile->FileName()) && CommandKeywords.isEmpty() && QueryKeywords.isEmpty())
        return QStringLiteral("%1 is damaged: it lists neither \"Commands\" nor \"Queries\"")
            .arg(KeywordIniFile->FileName());
    return {};
}

// Besides the keyword state it empties CurrentDatabase and InstallDir, declared in the session
// state.
void DoneOveltCommon()
{
    CommandKeywords.clear();
    QueryKeywords.clear();
    KeywordIniFile.reset();
    KeywordIniFileName.clear();
    CurrentDatabase.clear();
    InstallDir.clear();
}

bool IsWhite(QChar c)
{
    return IsBlankOrControl(c) || c.isSpace();
}

bool At(QStringView t, qsizetype i, char a, char b)
{
    return i + 1 < t.size() && t[i] == QLatin1Char(a) && t[i + 1] == QLatin1Char(b);
}

void StripBlockComments(QString& text, const TLexicalRules& rules, bool keepExecutable)
{
    if (text.isEmpty())
        return;
    const QStringView t(text);
    QString out;
    out.reserve(t.size());
    bool unclosed = false;
    TLexicalScanner scan(t, rules);
    while (scan.Next()) {
        if (scan.Piece() == TLexicalScanner::BlockComment) {
            if (scan.Unclosed()) {
                // Left to the server to report, as written from its "/*".
                out += scan.Text();
                // The flag skips the ';' step below: the rest of the text, any ';' in it included,
                // belongs to the open comment.
                unclosed = true;
                break;
            }
            // Hints are statement text to MySQL and comments to MariaDB: kept with the
            // executable comments, and so is a comment inside one, which is the server's to read.
            if (!(keepExecutable && (scan.InExecutable() || At(t, scan.Start() + 1, '*', '+'))))
                continue;
        } else if (!keepExecutable && scan.Piece() == TLexicalScanner::ExecutableOpen) {
            // Its text goes with it, up to the "*/" that closes it.
            while (scan.Next() && scan.Piece() != TLexicalScanner::ExecutableClose) {
            }
            // The inner loop consumed the close piece too, so nothing of the executable comment is
            // written; at the text's end that loop just runs out.
            continue;
        }
        out += scan.Text();
    }
    text = std::move(out);
    if (unclosed || text.isEmpty())
        return;
    // The ';' test looks past trailing blanks, but the removal only steps back over CR and LF, so
    // in "select 1; " the ';' stays.
    const QString trimmed = TrimRight(text);
    if (trimmed.isEmpty() || !trimmed.endsWith(QLatin1Char(';')))
        return;
    // For "select 1;\r\n" (11 characters) k steps from the LF at 10 over the CR at 9 to the ';' at
    // 8, which is removed, leaving "select 1\r\n".
    qsizetype k = text.size() - 1;
    while (k > 0 && (text[k] == QLatin1Char('\r') || text[k] == QLatin1Char('\n')))
        --k;
    if (text[k] == QLatin1Char(';'))
        text.remove(k, 1);
}

namespace {

// The lines without "#" comments (outside literals and executable comments, which are left as
// written, "#" and all), each kept line followed by its entry of breaks, or by CR LF without
// breaks. A line that begins with "#" goes with its break; behind a "\#" its line stays whole.
QString JoinWithoutHashComments(const QStringList& lines, const QStringList* breaks, const TLexicalRules& rules)
{
    QString text;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        text += lines[l];
        // QStringList::value gives an empty string past the end, so with breaks the last line,
        // which has no entry, gets nothing; without breaks it also gets CR LF, which the final
        // Trim takes off.
        text += breaks ? breaks->value(l) : QStringLiteral("\r\n");
    }
    const QStringView t(text);
    QString joined;
    joined.reserve(text.size());
    bool whole = false; // behind a "\#" on this line
    TLexicalScanner scan(t, rules);
    while (scan.Next()) {
        const QChar first = t[scan.Start()];
        if (scan.Piece() == TLexicalScanner::Code) {
            // A Code piece starting with a line break ends the line that a "\#" made whole; a "#"
            // right behind a backslash is code here, and it keeps every later "#" comment on its
            // line.
            if (first == QLatin1Char('\r') || first == QLatin1Char('\n'))
                whole = false;
            else if (first == QLatin1Char('#') && scan.Start() > 0 && t[scan.Start() - 1] == QLatin1Char('\\'))
                whole = true;
        } else if (scan.Piece() == TLexicalScanner::LineComment && first == QLatin1Char('#') && !whole &&
                   !scan.InExecutable()) {
            const qsizetype s = scan.Start();
            // A comment that starts its line goes with one break (CR LF, CR or LF); after code,
            // only the comment goes and the break stays. For "# note\r\nselect 1", e moves from 6
            // over the CR and the LF to 8, and joined gets "select 1".
            if (s == 0 || t[s - 1] == QLatin1Char('\r') || t[s - 1] == QLatin1Char('\n')) {
                // The whole line goes, with its break.
                qsizetype e = scan.End();
                if (e < t.size() && t[e] == QLatin1Char('\r'))
                    ++e;
                if (e < t.size() && t[e] == QLatin1Char('\n') && (e == scan.End() || t[e - 1] == QLatin1Char('\r')))
                    ++e;
                while (scan.End() < e && scan.Next()) {
                }
            }
            continue;
        }
        joined += scan.Text();
    }
    return Trim(joined);
}

} // namespace

void StripHashComments(const QStringList& lines, QString& text, const TLexicalRules& rules)
{
    text = JoinWithoutHashComments(lines, nullptr, rules);
}

// Cuts the text at each CR LF, CR or LF and keeps each break in breaks, so the join puts it back
// as it was. For "a\nb\r\nc" the lines are a, b, c and the breaks "\n" and "\r\n".
QString StripHashCommentsKeepingBreaks(const QString& text, const TLexicalRules& rules)
{
    QStringList lines, breaks;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        const qsizetype len = c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n') ? 2 : 1;
        lines << text.mid(start, i - start);
        breaks << text.mid(i, len);
        i += len - 1;
        start = i + 1;
    }
    // The rest after the last break is one more line, empty when the text ends with a break, so
    // lines has one entry more than breaks.
    lines << text.mid(start);
    return JoinWithoutHashComments(lines, &breaks, rules);
}

QString StripTrailingGo(const QString& text)
{
    const QString t = Trim(text);
    if (t.size() < 2 || t.right(2).compare(QLatin1String("go"), Qt::CaseInsensitive) != 0)
        return text;
    // For "select 1\r\n  go " the trim gives "select 1\r\n  go"; i starts at the "g", steps back
    // over both blanks to the LF, and "select 1\r\n  " is returned. In "logo" the "o" before "go"
    // returns the text untouched.
    qsizetype i = t.size() - 2;
    while (i > 0 && (t[i - 1] == QLatin1Char(' ') || t[i - 1] == QLatin1Char('\t')))
        --i;
    // An i of 0 means "go" opens the trimmed text, so "go" alone gives an empty string.
    if (i > 0 && t[i - 1] != QLatin1Char('\r') && t[i - 1] != QLatin1Char('\n'))
        return text;
    return t.left(t.size() - 2);
}

// Index of the first character that is neither white space nor part of a comment. An
// executable comment is passed whole, to its first "*/".
qsizetype SkipWhiteAndComments(QStringView t, qsizetype i, const TLexicalRules& rules)
{
    const qsizetype n = t.size();
    while (i < n) {
        if (IsWhite(t[i])) {
            ++i;
            continue;
        }
        const TLexicalOpening kind = LexicalOpenerAt(t, i, rules).Kind;
        if (kind == loLineComment) {
            i = LineEndAt(t, i);
        } else if (kind == loBlockComment || kind == loExecutable || kind == loSkippedExecutable) {
            const qsizetype close = BlockCommentEnd(t, i, rules);
            // An unclosed block comment runs to the end of the text.
            i = close < 0 ? n : close;
        } else {
            break;
        }
    }
    return i;
}

QString GetUseDatabaseName(const QString& statement, const TLexicalRules& rules)
{
    const QStringView t(statement);
    const qsizetype n = t.size();
    qsizetype i = SkipWhiteAndComments(t, 0, rules);
    if (i + 3 > n || t.mid(i, 3).compare(QLatin1String("use"), Qt::CaseInsensitive) != 0)
        return {};
    i += 3;
    const qsizetype afterUse = i;
    i = SkipWhiteAndComments(t, i, rules);
    const bool quoted = LexicalOpenerAt(t, i, rules).Kind == loQuoted;
    if (i == afterUse && i < n && !quoted)
        return {}; // "user", "useful": not a "use" statement
    if (i >= n)
        return {};

    QString name;
    if (quoted) {
        const QChar close = t[i] == QLatin1Char('[') ? QLatin1Char(']') : t[i];
        for (++i; i < n; ++i) {
            if (t[i] == close) {
                // For "[a]]b]" the doubled "]" gives "a]b"; an unclosed name runs to the end of
                // the statement.
                if (i + 1 < n && t[i + 1] == close)
                    ++i; // a doubled closing character stands for itself
                else
                    break;
            }
            name += t[i];
        }
        return name;
    }
    const qsizetype start = i;
    auto opensComment = [&](qsizetype at) {
        const TLexicalOpening kind = LexicalOpenerAt(t, at, rules).Kind;
        return kind != loNone && kind != loQuoted;
    };
    while (i < n && !IsWhite(t[i]) && t[i] != QLatin1Char(';') && !opensComment(i))
        ++i;
    return t.mid(start, i - start).toString();
}

qsizetype ExportDirectiveAt(QStringView t, const TLexicalRules& rules)
{
    // The leading blank is part of the match, so "a :>>" holds the directive and "a:>>" does not;
    // it is tested only where a Code piece begins.
    static const QString directive = QStringLiteral(" :>>");
    TLexicalScanner scan(t, rules);
    while (scan.Next()) {
        if (scan.Piece() == TLexicalScanner::ExecutableOpen) {
            // Statement text to the server, but no place for the directive.
            while (scan.Next() && scan.Piece() != TLexicalScanner::ExecutableClose) {
            }
        } else if (scan.Piece() == TLexicalScanner::Code && t.mid(scan.Start()).startsWith(directive)) {
            return scan.Start();
        }
    }
    return -1;
}

QString WithExecutableCommentsOpened(const QString& text, const TLexicalRules& rules)
{
    if (!rules.ExecutableComments)
        return text;
    QString out;
    out.reserve(text.size());
    TLexicalScanner scan(text, rules);
    while (scan.Next()) {
        if (scan.Piece() == TLexicalScanner::ExecutableOpen) {
            // A comment the rules mark as skipped loses its text and its close: all of it becomes
            // the one blank below.
            if (LexicalOpenerAt(text, scan.Start(), rules).Kind == loSkippedExecutable)
                while (scan.Next() && scan.Piece() != TLexicalScanner::ExecutableClose) {
                }
            out += QLatin1Char(' ');
        } else if (scan.Piece() == TLexicalScanner::ExecutableClose) {
            out += QLatin1Char(' ');
        } else {
            out += scan.Text();
        }
    }
    // One left open is read by the server to the end of the text, which it refuses: as it stands.
    return scan.InExecutable() ? text : out;
}

TQueryType GetQueryType(const QString& statement, const TLexicalRules& rules)
{
    // Executable comments are opened first, so their text is classified as statement text; the
    // block-comment pass then drops the remaining comments.
    QString s = WithExecutableCommentsOpened(statement, rules);
    StripBlockComments(s, rules, false);
    // Line comments in front say nothing of the kind: "-- note" then a select is a query.
    s = Trim(s.mid(SkipWhiteAndComments(s, 0, rules)));

    qsizetype ws = -1;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (IsWhite(s[i])) {
            ws = i;
            break;
        }
    if (ws < 0) {
        static const char* const commands[] = {"exit",    "close", "connect", "disconnect", "version",
                                               "refresh", "help",  "clear",   "cls",        "about"};
        const QString word = s.toLower();
        for (const char* c : commands)
            if (word == QLatin1String(c))
                return qtVarnholtCommand;
        return word.startsWith(QLatin1String("http:")) ? qtVarnholtCommand : qtUnknown;
    }

    // Checked before the keyword lists, so a statement with the directive is qtExportQuery
    // whatever its first word.
    if (ExportDirectiveAt(s, rules) >= 0)
        return qtExportQuery;
    if (s.contains(QLatin1String("generatequeryhash:"), Qt::CaseInsensitive))
        return qtVarnholtCommand;

    // first is lower case and compared with ==, so only lower-case list entries can match.
    const QString first = s.left(ws).toLower();
    for (const QString& k : std::as_const(CommandKeywords))
        if (first == k)
            return first == QLatin1String("use") ? qtChangingDatabase : qtCommand;
    // With fewer than two query keywords the list is ignored and only "select" is a query: a list
    // holding just "with" leaves "with ..." unknown.
    if (QueryKeywords.size() < 2)
        return first == QLatin1String("select") ? qtQuery : qtUnknown;
    for (const QString& k : std::as_const(QueryKeywords))
        if (first == k)
            return qtQuery;
    return qtUnknown;
}

QString QueryTypeName(TQueryType type)
{
    switch (type) {
    case qtQuery: return QStringLiteral("qtQuery");
    case qtCommand: return QStringLiteral("qtCommand");
    case qtUnknown: return QStringLiteral("qtUnknown");
    case qtChangingDatabase: return QStringLiteral("qtChangingDatabase");
    case qtVarnholtCommand: return QStringLiteral("qtVarnholtCommand");
    case qtExportQuery: break;
    }
    return {};
}
