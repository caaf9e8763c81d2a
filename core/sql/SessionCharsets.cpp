#include "core/sql/SessionCharsets.h"

#include <QStringList>

namespace {

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'@' || c == u'.';
}

// The words, names and operators of a SET statement in order, in lower case and without
// comments: a quoted name or literal as its text behind its quote character, "," "(" ")" "="
// each alone. Reading stops at a first token that is not "set".
QStringList SetStatementTokens(QStringView text, const TLexicalRules& rules)
{
    QStringList tokens;
    QString word;
    auto endWord = [&] {
        if (!word.isEmpty())
            tokens << word.toLower();
        word.clear();
    };
    auto isSet = [&] { return tokens.isEmpty() || tokens[0] == QLatin1String("set"); };
    TLexicalScanner scan(text, rules);
    bool skipped = false; // inside an executable comment for a version the server does not run
    while (isSet() && scan.Next()) {
        const QStringView piece = scan.Text();
        if (scan.Piece() == TLexicalScanner::ExecutableOpen)
            skipped = LexicalOpenerAt(text, scan.Start(), rules).Kind == loSkippedExecutable;
        if (skipped) {
            skipped = scan.Piece() != TLexicalScanner::ExecutableClose;
            continue;
        }
        if (scan.Piece() != TLexicalScanner::Code) {
            endWord();
            if (scan.Piece() == TLexicalScanner::Quoted && piece.size() >= 2)
                tokens << piece[0] + piece.mid(1, piece.size() - 2).toString().toLower();
            continue;
        }
        const QChar c = piece[0];
        if (IsWordChar(c)) {
            word += c;
            continue;
        }
        endWord();
        if (c == u':' && scan.End() < text.size() && text[scan.End()] == u'=')
            continue; // ":=" reads as "="
        if (!c.isSpace())
            tokens << QString(c);
    }
    endWord();
    return tokens;
}

// A value that names a character set: a word or a quoted text, not a variable nor DEFAULT.
QString CharsetName(const QString& token)
{
    if (token.isEmpty() || token.startsWith(u'@') || token == QLatin1String("default"))
        return {};
    if (token[0] == u'\'' || token[0] == u'"' || token[0] == u'`')
        return token.mid(1);
    return token[0].isLetterOrNumber() ? token : QString();
}

// A session variable's name without "@@", "@@session." or "session." (and LOCAL's); empty for
// a global one, which the session does not read.
QString SessionVariable(QString name)
{
    if (name.startsWith(u'`'))
        name.remove(0, 1);
    if (name.startsWith(QLatin1String("@@")))
        name.remove(0, 2);
    for (const char* scope : {"session.", "local."})
        if (name.startsWith(QLatin1String(scope)))
            name.remove(0, static_cast<qsizetype>(qstrlen(scope)));
    return name.startsWith(QLatin1String("global.")) ? QString() : name;
}

} // namespace

TSessionCharsets SessionCharsetsSetBy(QStringView statement, const TLexicalRules& rules)
{
    TSessionCharsets set;
    const QStringList t = SetStatementTokens(statement, rules);
    if (t.isEmpty() || t[0] != QLatin1String("set"))
        return set;
    qsizetype i = 1;
    if (i < t.size() && t[i] == QLatin1String("statement"))
        ++i; // SET STATEMENT assignments FOR statement: the assignments hold while it runs
    auto at = [&](qsizetype k, const char* word) { return k < t.size() && t[k] == QLatin1String(word); };
    while (i < t.size()) {
        bool global = false;
        if (at(i, "session") || at(i, "local")) {
            ++i;
        } else if (at(i, "global")) {
            global = true;
            ++i;
        }
        if (at(i, "names") || at(i, "charset") || (at(i, "character") && at(i + 1, "set"))) {
            i += at(i, "character") ? 2 : 1;
            const QString name = i < t.size() ? CharsetName(t[i]) : QString();
            if (!name.isEmpty())
                set.Client = set.Results = name;
        } else if (i + 2 < t.size() && t[i + 1] == QLatin1String("=")) {
            const QString variable = global ? QString() : SessionVariable(t[i]);
            const QString name = CharsetName(t[i + 2]);
            if (!name.isEmpty() && variable == QLatin1String("character_set_client"))
                set.Client = name;
            else if (!name.isEmpty() && variable == QLatin1String("character_set_results"))
                set.Results = name;
        }
        // On to the next assignment: behind the next "," outside parentheses.
        int depth = 0;
        for (; i < t.size(); ++i) {
            if (t[i] == QLatin1String("("))
                ++depth;
            else if (t[i] == QLatin1String(")"))
                --depth;
            else if (depth == 0 && (t[i] == QLatin1String(",") || t[i] == QLatin1String("for")))
                break;
        }
        if (at(i, "for"))
            break;
        ++i;
    }
    return set;
}
