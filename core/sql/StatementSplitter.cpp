#include "core/sql/StatementSplitter.h"

#include "core/session/ServerKind.h"
#include "core/sql/StatementText.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace {

enum : std::uint8_t {
    kSeparator = 1,
    kSpecial = 2,
    kQuote = 4,
    kSemicolon = 8,
    kCommentChar = 16, // "/" or "-", which may open a comment
    kHash = 32,        // "#", with hash comments on
    kNameQuote = 64,   // "[" and "$", with bracketed names and dollar quotes on
    kStar = 128,       // "*", which may close an executable comment
};

constexpr char16_t kSeparators[] = {u'\t', u'\n', u'\r', u' ', u','};

bool IsSeparator(QChar c)
{
    for (char16_t s : kSeparators)
        if (c.unicode() == s)
            return true;
    return false;
}

const char* const kNoText = "You must set the TextToParse property first.";

// A delimiter made of letters and digits ("GO") is a word that cuts only on a line of its own.
bool IsWordDelimiter(const QString& d)
{
    if (d.isEmpty())
        return false;
    for (QChar c : d)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            return false;
    return true;
}

} // namespace

TQueryParserComp::TQueryParserComp(QObject* owner)
    : QObject(owner), FStatementDelimiters{QStringLiteral("GO"), QStringLiteral(";")}
{
    RebuildClassTable();
}

TQueryParserComp::~TQueryParserComp() = default;

void TQueryParserComp::SetTextToParse(const QString& text)
{
    if (text.isEmpty())
        return;
    FText = text;
    FHasText = true;
    Reset();
}

void TQueryParserComp::SetStatementDelimiters(const QStringList& delimiters)
{
    FStatementDelimiters = delimiters;
}

void TQueryParserComp::SetStringDelimiters(const QString& delimiters)
{
    for (QChar c : delimiters) {
        bool clash = IsSeparator(c) || FSpecialCharacters.contains(c);
        for (const QString& d : FStatementDelimiters)
            clash = clash || d.contains(c, Qt::CaseInsensitive); // delimiters match in any case
        if (clash)
            throw Exception(QStringLiteral("Illegal string delimiter."));
    }
    FStringDelimiters = delimiters;
    RebuildClassTable();
}

void TQueryParserComp::SetSpecialCharacters(const QString& characters)
{
    for (QChar c : characters) {
        bool clash = IsSeparator(c) || FStringDelimiters.contains(c);
        for (const QString& d : FStatementDelimiters)
            clash = clash || d.contains(c, Qt::CaseInsensitive); // delimiters match in any case
        if (clash)
            throw Exception(QStringLiteral("Illegal special character."));
    }
    FSpecialCharacters = characters;
    RebuildClassTable();
}

void TQueryParserComp::SetLexicalRules(const TLexicalRules& rules)
{
    FRules = rules;
    RebuildClassTable();
}

void TQueryParserComp::SetHashComments(bool value)
{
    FRules.HashComments = value;
    RebuildClassTable();
}

void TQueryParserComp::SetBracketIdentifiers(bool value)
{
    FRules.BracketNames = value;
    RebuildClassTable();
}

void TQueryParserComp::RebuildClassTable()
{
    std::fill(std::begin(FClass), std::end(FClass), 0);
    for (char16_t s : kSeparators)
        FClass[s] |= kSeparator;
    FClass[u';'] |= kSemicolon;
    FClass[u'/'] |= kCommentChar;
    FClass[u'-'] |= kCommentChar;
    FClass[u'*'] |= kStar;
    if (FRules.HashComments)
        FClass[u'#'] |= kHash;
    if (FRules.BracketNames)
        FClass[u'['] |= kNameQuote;
    if (FRules.DollarQuotes)
        FClass[u'$'] |= kNameQuote;
    // Characters beyond ASCII are looked up in the setting strings themselves.
    for (QChar c : FSpecialCharacters)
        if (c.unicode() < 128)
            FClass[c.unicode()] |= kSpecial;
    for (QChar c : FStringDelimiters)
        if (c.unicode() < 128)
            FClass[c.unicode()] |= kQuote;
}

void TQueryParserComp::Reset()
{
    FPos = 0;
    FTokenStart = 0;
    FTokenLength = 0;
    FTokenType = ptString;
    FEof = false;
    FWordCount = 0;
    FInComment = false;
    FLineComment = false;
    FCommentClose = 0;
    FExecutable = {};
    FStatementStart = 0;
}

void TQueryParserComp::First()
{
    if (!FHasText)
        throw Exception(QString::fromLatin1(kNoText));
    Reset();
    Next();
}

QString TQueryParserComp::Token() const
{
    QString t = FText.mid(FTokenStart, FTokenLength);
    if (FTokenType == ptString && FRemoveStrDelimiter)
        for (QChar d : FStringDelimiters)
            t.remove(d);
    return t;
}

void TQueryParserComp::Next()
{
    if (FEof)
        return;
    if (!FHasText)
        throw Exception(QString::fromLatin1(kNoText));

    ScanToken();
    if (FTokenType == ptWord)
        ++FWordCount;
    TestDelimiter();

    if (FPos >= FText.size())
        FEof = true;
    if (FEof) {
        FInComment = false;
        if (FIsEOFStmtDelimiter)
            DoStatementDelimiter();
    }
}

bool TQueryParserComp::IsOpenerAt(qsizetype i) const
{
    if (i + 1 >= FText.size())
        return false;
    // "//" is a comment to the splitter alone; the rest as the server reads them.
    if (FText.at(i) == QLatin1Char('/') && FText.at(i + 1) == QLatin1Char('/'))
        return true;
    const TLexicalOpening kind = LexicalOpenerAt(FText, i, FRules).Kind;
    return kind == loLineComment || kind == loBlockComment;
}

bool TQueryParserComp::IsHashCommentAt(qsizetype i) const
{
    return LexicalOpenerAt(FText, i, FRules).Kind == loLineComment;
}

void TQueryParserComp::ScanToken()
{
    const qsizetype n = FText.size();
    FTokenStart = FPos;
    FTokenLength = 0;
    if (FPos >= n)
        return;
    if (FInComment) {
        ScanComment();
        return;
    }
    const QChar c = FText.at(FPos);
    const std::uint8_t cls = c.unicode() < 128 ? FClass[c.unicode()] : 0;
    if (cls & kSeparator) {
        FTokenLength = 1;
        FTokenType = ptSeparator;
        ++FPos;
        return;
    }
    const bool special = (cls & kSpecial) || (c.unicode() >= 128 && FSpecialCharacters.contains(c));
    if (special) {
        FTokenLength = 1;
        FTokenType = ptSpecial;
        ++FPos;
        return;
    }
    if ((cls & kCommentChar) && IsOpenerAt(FPos)) {
        FInComment = true;
        FLineComment = !(FText.at(FPos + 1) == QLatin1Char('*'));
        if (!FLineComment) {
            // Where the rules nest comments, the "*/" that closes this one is not the first.
            const qsizetype end = BlockCommentEnd(FText, FPos, FRules);
            FCommentClose = end < 0 ? n : end - 2;
        }
        FTokenLength = 2;
        FTokenType = ptCommentMark;
        FPos += 2;
        return;
    }
    if ((cls & kHash) && IsHashCommentAt(FPos)) {
        FInComment = true;
        FLineComment = true;
        FTokenLength = 1;
        FTokenType = ptCommentMark;
        ++FPos;
        return;
    }
    if (cls & kSemicolon) {
        FTokenLength = 1;
        FTokenType = ptDelimiter;
        ++FPos;
        return;
    }
    ScanWordOrString();
}

void TQueryParserComp::ScanComment()
{
    const qsizetype n = FText.size();
    const QChar* d = FText.constData();
    qsizetype i = FPos;
    if (FLineComment) {
        while (i < n && d[i] != QLatin1Char('\r') && d[i] != QLatin1Char('\n'))
            ++i;
        FInComment = false; // the line break that ends it is read as a separator
        FTokenType = ptComment;
    } else if (i >= FCommentClose && i + 1 < n) {
        FInComment = false;
        FTokenType = ptCommentMark;
        i += 2;
    } else {
        i = std::min(FCommentClose, n);
        FTokenType = ptComment;
    }
    FTokenLength = i - FPos;
    FPos = i;
}

void TQueryParserComp::ScanWordOrString()
{
    const qsizetype n = FText.size();
    const QChar* d = FText.constData();
    qsizetype i = FPos;
    FTokenType = ptWord;
    while (i < n) {
        const char16_t c = d[i].unicode();
        std::uint8_t cls;
        if (c < 128)
            cls = FClass[c];
        else
            cls = (FSpecialCharacters.contains(QChar(c)) ? kSpecial : 0) |
                  (FStringDelimiters.contains(QChar(c)) ? kQuote : 0);
        if (cls == 0) {
            ++i;
            continue;
        }
        if ((cls & kStar) && FExecutable.ClosesAt(FText, i)) {
            FExecutable.Inside = false;
            i += 2;
            continue;
        }
        if (cls & kSeparator)
            break;
        if (cls & kSpecial)
            break;
        if ((cls & kCommentChar) && IsOpenerAt(i))
            break;
        if ((cls & kCommentChar) && !FExecutable.Inside) {
            // An executable comment is statement text; its "*/" and, for a version the server
            // skips, the literals that cross that "*/" are read as the server reads them.
            const TLexicalOpener opener = LexicalOpenerAt(FText, i, FRules);
            if (opener.Kind == loExecutable || opener.Kind == loSkippedExecutable) {
                i = FExecutable.Enter(FText, i, opener);
                continue;
            }
        }
        if ((cls & kHash) && IsHashCommentAt(i))
            break;
        if ((cls & kSemicolon) && i > FPos && d[i - 1] == QLatin1Char('\\')) {
            // "\;" is the export directive's own semicolon, which ends no statement.
            ++i;
            continue;
        }
        if (cls & kSemicolon) {
            // The characters before it stay in the statement; the token is the delimiter alone.
            FTokenStart = i;
            FTokenLength = 1;
            FTokenType = ptDelimiter;
            FPos = i + 1;
            return;
        }
        if (cls & kQuote) {
            // A literal runs to its closing quote, across lines; a doubled quote stays inside.
            const qsizetype end = QuotedEnd(FText, i, FRules, FExecutable.Inside ? FExecutable.SkipLimit : -1);
            if (end < 0 && FExecutable.Inside && FExecutable.SkipLimit >= 0) {
                ++i; // a quote that does not close inside a skipped comment is none to the server
                continue;
            }
            FTokenType = ptString;
            i = end < 0 ? n : end;
            break; // a closed string completes the token
        }
        if ((cls & kNameQuote) && LexicalOpenerAt(FText, i, FRules).Kind == loQuoted) {
            // A bracketed name runs to its "]" and a dollar quote to its delimiter, across lines;
            // the word goes on.
            const qsizetype end = QuotedEnd(FText, i, FRules);
            i = end < 0 ? n : end;
            continue;
        }
        ++i;
    }
    FTokenLength = i - FTokenStart;
    FPos = i;
}

bool TQueryParserComp::AloneOnLine(qsizetype start, qsizetype end) const
{
    const QChar* d = FText.constData();
    const qsizetype n = FText.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    auto lineEnd = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    qsizetype b = start;
    while (b > 0 && blank(d[b - 1]))
        --b;
    if (b > 0 && !lineEnd(d[b - 1]))
        return false;
    qsizetype e = end;
    while (e < n && blank(d[e]))
        ++e;
    return e >= n || lineEnd(d[e]);
}

void TQueryParserComp::TestDelimiter()
{
    // Strings and comments never cut, whatever their text.
    if (FTokenType != ptWord && FTokenType != ptDelimiter)
        return;
    const QStringView token = QStringView(FText).mid(FTokenStart, FTokenLength);
    for (const QString& d : FStatementDelimiters) {
        if (d.size() != token.size() || token.compare(d, Qt::CaseInsensitive) != 0)
            continue;
        if (FTokenType == ptWord && IsWordDelimiter(d) && !AloneOnLine(FTokenStart, FTokenStart + FTokenLength))
            return;
        if (FCountFromStatement)
            FWordCount = 0;
        DoStatementDelimiter();
        FTokenType = ptDelimiter;
        return;
    }
}

void TQueryParserComp::DoStatementDelimiter()
{
    if (!OnStatementDelimiter)
        return;
    // The statement keeps its delimiter; the next one begins directly behind it.
    const qsizetype p = FPos;
    QString statement = Trim(QStringView(FText).mid(FStatementStart, p - FStatementStart));
    FStatementStart = p;
    if (p >= FText.size())
        FEof = true;
    if (FCountFromStatement)
        FWordCount = 0;
    OnStatementDelimiter(this, std::move(statement));
}

bool HoldsOnlyComments(QStringView piece, const TLexicalRules& rules)
{
    TLexicalScanner scan(piece, rules);
    while (scan.Next()) {
        switch (scan.Piece()) {
        case TLexicalScanner::Code:
            if (!IsBlankOrControl(piece[scan.Start()]))
                return false;
            break;
        case TLexicalScanner::LineComment: break;
        case TLexicalScanner::BlockComment:
            if (scan.Unclosed())
                return false;
            break;
        default: return false;
        }
    }
    return true;
}

TLexicalRules SetUpQueryParser(TQueryParserComp& parser, TServerKind kind, const QString& dbmsName)
{
    const TLexicalRules rules = LexicalRulesOf(kind, dbmsName);
    SetUpQueryParser(parser, rules);
    return rules;
}

void SetUpQueryParser(TQueryParserComp& parser, const TLexicalRules& rules)
{
    parser.SetStatementDelimiters({QStringLiteral("GO"), QStringLiteral(";")});
    // Cleared first: the setters check each new value against the others.
    parser.SetSpecialCharacters(QString());
    // MySQL and SQLite quote names in back-ticks, which may hold ";" or a quote as well.
    parser.SetStringDelimiters(rules.BacktickNames ? QStringLiteral("'\"`") : QStringLiteral("'\""));
    parser.SetSpecialCharacters(QStringLiteral(":=(.)"));
    parser.SetRemoveStrDelimiter(false);
    parser.SetCountFromStatement(true);
    // The last statement of a text needs no delimiter of its own.
    parser.SetIsEOFStmtDelimiter(true);
    parser.SetLexicalRules(rules);
}
