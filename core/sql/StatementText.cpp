#include "core/sql/StatementText.h"

#include "core/session/SessionState.h"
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

bool IsQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`');
}

// Index just behind the literal whose opening quote is at i. A doubled quote or, in a string, a
// quote behind a backslash stays inside (a back-ticked name holds a backslash as it is); a
// literal without its closing quote runs to the end.
qsizetype SkipLiteral(QStringView t, qsizetype i)
{
    const QChar q = t[i];
    const bool escapes = q != QLatin1Char('`');
    const qsizetype n = t.size();
    for (++i; i < n; ++i) {
        if (escapes && t[i] == QLatin1Char('\\')) {
            ++i;
        } else if (t[i] == q) {
            if (i + 1 < n && t[i + 1] == q)
                ++i;
            else
                return i + 1;
        }
    }
    return n;
}

qsizetype LineEnd(QStringView t, qsizetype i)
{
    while (i < t.size() && t[i] != QLatin1Char('\r') && t[i] != QLatin1Char('\n'))
        ++i;
    return i;
}

bool At(QStringView t, qsizetype i, char a, char b)
{
    return i + 1 < t.size() && t[i] == QLatin1Char(a) && t[i + 1] == QLatin1Char(b);
}

qsizetype ExecutableCommentOpenerAt(QStringView t, qsizetype i)
{
    if (!At(t, i, '/', '*') || i + 2 >= t.size())
        return 0;
    const QChar c = t[i + 2];
    if (c == QLatin1Char('!') || c == QLatin1Char('+'))
        return 3;
    if (c == QLatin1Char('M') && i + 3 < t.size() && t[i + 3] == QLatin1Char('!'))
        return 4;
    return 0;
}

void StripBlockComments(QString& text, bool keepExecutable)
{
    if (text.isEmpty())
        return;
    const QStringView t(text);
    const qsizetype n = t.size();
    QString out;
    out.reserve(n);
    bool unclosed = false;
    // A kept executable comment is left as written up to the "*/" that closes it, outside its
    // literals (the server reads them as literals).
    bool inExecutable = false;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = t[i];
        qsizetype j;
        if (IsQuote(c)) {
            j = SkipLiteral(t, i);
        } else if (inExecutable) {
            if (At(t, i, '*', '/'))
                inExecutable = false;
            j = i + (inExecutable ? 1 : 2);
        } else if (At(t, i, '-', '-')) {
            // A "/*" inside a line comment opens nothing.
            j = LineEnd(t, i);
        } else if (const qsizetype opener = keepExecutable ? ExecutableCommentOpenerAt(t, i) : 0) {
            inExecutable = true;
            j = i + opener;
        } else if (At(t, i, '/', '*')) {
            const qsizetype close = t.indexOf(u"*/", i + 2);
            if (close < 0) {
                out += t.mid(i);
                unclosed = true;
                break;
            }
            i = close + 2;
            continue;
        } else {
            out += c;
            ++i;
            continue;
        }
        out += t.mid(i, j - i);
        i = j;
    }
    text = std::move(out);
    if (unclosed || text.isEmpty())
        return;
    const QString trimmed = TrimRight(text);
    if (trimmed.isEmpty() || !trimmed.endsWith(QLatin1Char(';')))
        return;
    qsizetype k = text.size() - 1;
    while (k > 0 && (text[k] == QLatin1Char('\r') || text[k] == QLatin1Char('\n')))
        --k;
    if (text[k] == QLatin1Char(';'))
        text.remove(k, 1);
}

namespace {

// The lines without MySQL "#" comments, each kept line followed by its entry of breaks, or by
// CR LF without breaks.
QString JoinWithoutHashComments(const QStringList& lines, const QStringList* breaks)
{
    // Literals and block comments may span lines, so their state carries from line to line. An
    // executable comment is statement text to the server, so its literals are literals (a "*/"
    // in them closes nothing), but it is left as written, "#" and all.
    enum { Code, Literal, Block, Executable } state = Code;
    bool inExecutable = false;
    QChar quote;
    QString joined;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const QString& line = lines[l];
        const qsizetype n = line.size();
        qsizetype cut = -1;
        bool whole = false;
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = line[i];
            if (state == Literal) {
                if (c == QLatin1Char('\\') && quote != QLatin1Char('`'))
                    ++i;
                else if (c == quote) {
                    if (i + 1 < n && line[i + 1] == quote)
                        ++i;
                    else
                        state = inExecutable ? Executable : Code;
                }
            } else if (state == Block) {
                if (At(line, i, '*', '/')) {
                    state = Code;
                    ++i;
                }
            } else if (IsQuote(c)) {
                state = Literal;
                quote = c;
            } else if (state == Executable) {
                if (At(line, i, '*', '/')) {
                    state = Code;
                    inExecutable = false;
                    ++i;
                }
            } else if (const qsizetype opener = ExecutableCommentOpenerAt(line, i)) {
                state = Executable;
                inExecutable = true;
                i += opener - 1;
            } else if (At(line, i, '/', '*')) {
                state = Block;
                ++i;
            } else if (At(line, i, '-', '-') && (i + 2 >= n || IsWhite(line[i + 2]))) {
                break; // the rest of the line is a comment of its own kind
            } else if (c == QLatin1Char('#') && !whole) {
                if (i > 0 && line[i - 1] == QLatin1Char('\\')) {
                    whole = true;
                } else {
                    cut = i;
                    break;
                }
            }
        }
        if (cut == 0)
            continue;
        joined += cut < 0 ? line : line.left(cut);
        if (breaks)
            joined += breaks->value(l);
        else
            joined += QLatin1String("\r\n");
    }
    return Trim(joined);
}

} // namespace

void StripHashComments(const QStringList& lines, QString& text)
{
    text = JoinWithoutHashComments(lines, nullptr);
}

QString StripHashCommentsKeepingBreaks(const QString& text)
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
    lines << text.mid(start);
    return JoinWithoutHashComments(lines, &breaks);
}

QString StripTrailingGo(const QString& text)
{
    const QString t = Trim(text);
    if (t.size() < 2 || t.right(2).compare(QLatin1String("go"), Qt::CaseInsensitive) != 0)
        return text;
    qsizetype i = t.size() - 2;
    while (i > 0 && (t[i - 1] == QLatin1Char(' ') || t[i - 1] == QLatin1Char('\t')))
        --i;
    if (i > 0 && t[i - 1] != QLatin1Char('\r') && t[i - 1] != QLatin1Char('\n'))
        return text;
    return t.left(t.size() - 2);
}

// Index of the first character that is neither white space nor part of a comment.
qsizetype SkipWhiteAndComments(QStringView t, qsizetype i)
{
    const qsizetype n = t.size();
    while (i < n) {
        if (IsWhite(t[i]))
            ++i;
        else if (At(t, i, '-', '-') || t[i] == QLatin1Char('#'))
            i = LineEnd(t, i);
        else if (At(t, i, '/', '*')) {
            const qsizetype close = t.indexOf(u"*/", i + 2);
            i = close < 0 ? n : close + 2;
        } else
            break;
    }
    return i;
}

QString GetUseDatabaseName(const QString& statement)
{
    const QStringView t(statement);
    const qsizetype n = t.size();
    qsizetype i = SkipWhiteAndComments(t, 0);
    if (i + 3 > n || t.mid(i, 3).compare(QLatin1String("use"), Qt::CaseInsensitive) != 0)
        return {};
    i += 3;
    const qsizetype afterUse = i;
    i = SkipWhiteAndComments(t, i);
    if (i == afterUse && i < n && !IsQuote(t[i]) && t[i] != QLatin1Char('['))
        return {}; // "user", "useful": not a "use" statement
    if (i >= n)
        return {};

    QChar close;
    if (t[i] == QLatin1Char('['))
        close = QLatin1Char(']');
    else if (IsQuote(t[i]))
        close = t[i];
    QString name;
    if (!close.isNull()) {
        for (++i; i < n; ++i) {
            if (t[i] == close) {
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
    while (i < n && !IsWhite(t[i]) && t[i] != QLatin1Char(';') && !At(t, i, '-', '-') && !At(t, i, '/', '*') &&
           t[i] != QLatin1Char('#'))
        ++i;
    return t.mid(start, i - start).toString();
}

qsizetype ExportDirectiveAt(QStringView t)
{
    static const QString directive = QStringLiteral(" :>>");
    const qsizetype n = t.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = t[i];
        if (IsQuote(c)) {
            i = SkipLiteral(t, i);
        } else if (c == QLatin1Char('[')) {
            // A bracketed name ends at its "]"; "]]" stands for one inside it.
            for (++i; i < n; ++i)
                if (t[i] == QLatin1Char(']')) {
                    if (i + 1 < n && t[i + 1] == QLatin1Char(']'))
                        ++i;
                    else
                        break;
                }
            ++i;
        } else if (At(t, i, '-', '-')) {
            i = LineEnd(t, i);
        } else if (At(t, i, '/', '*')) {
            const qsizetype close = t.indexOf(u"*/", i + 2);
            i = close < 0 ? n : close + 2;
        } else if (t.mid(i).startsWith(directive)) {
            return i;
        } else {
            ++i;
        }
    }
    return -1;
}

TQueryType GetQueryType(const QString& statement)
{
    QString s = statement;
    StripBlockComments(s);
    // Line comments in front say nothing of the kind: "-- note" then a select is a query.
    s = Trim(s.mid(SkipWhiteAndComments(s, 0)));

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

    if (ExportDirectiveAt(s) >= 0)
        return qtExportQuery;
    if (s.contains(QLatin1String("generatequeryhash:"), Qt::CaseInsensitive))
        return qtVarnholtCommand;

    const QString first = s.left(ws).toLower();
    for (const QString& k : std::as_const(CommandKeywords))
        if (first == k)
            return first == QLatin1String("use") ? qtChangingDatabase : qtCommand;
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
