// Compile-then-match: the element string keeps matching free of pattern parsing, so a pattern
// compiled once scans thousands of lines cheaply.
#include "core/sql/PatternMatcher.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Element codes of the compiled string.
constexpr char16_t Literal = u'@';
constexpr char16_t AnyChar = u'.';
constexpr char16_t LineStart = u'^';
constexpr char16_t LineEnd = u'$';
constexpr char16_t CharClass = u'[';
constexpr char16_t NegatedClass = u'!';
constexpr char16_t Closure = u'*';

// A class count is one code unit of the element string.
constexpr qsizetype MaxClassSize = 0xFFFF;

[[noreturn]] void NeverHappens()
{
    throw Exception(QStringLiteral("should never happen!"));
}

inline char16_t UpCaseChar(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

inline bool CharsMatch(char16_t a, char16_t b, bool caseSensitive)
{
    return a == b || (!caseSensitive && UpCaseChar(a) == UpCaseChar(b));
}

inline bool IsAlnumChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

qsizetype ElementSize(const QString& compiled, qsizetype j)
{
    switch (compiled.at(j).unicode()) {
    case Literal: return 2;
    case AnyChar:
    case LineStart:
    case LineEnd:
    case Closure: return 1;
    case CharClass:
    case NegatedClass: return qsizetype(compiled.at(j + 1).unicode()) + 2;
    default: return 0;
    }
}

// The character an escape stands for; pos is at the "\" and moves past what it consumed.
QChar EscapeChar(const QString& pattern, qsizetype& pos)
{
    if (pattern.at(pos) != u'\\' || pos + 1 >= pattern.size())
        return pattern.at(pos++);
    const QChar c = pattern.at(pos + 1);
    pos += 2;
    return c == u't' ? QChar(u'\t') : c;
}

// The class characters from pos (just behind "[" or "[^") up to the closing "]", which pos then
// passes. False when the pattern ends before the "]".
bool FillCharSet(const QString& pattern, qsizetype& pos, QString& set)
{
    const qsizetype len = pattern.size();
    QChar rangeStart; // the last plain character collected, which a "-" may extend
    bool haveRangeStart = false;
    while (pos < len && pattern.at(pos) != u']') {
        const QChar c = pattern.at(pos);
        if (c == u'-' && haveRangeStart && pos + 1 < len && IsAlnumChar(pattern.at(pos + 1)) &&
            IsAlnumChar(rangeStart) && rangeStart <= pattern.at(pos + 1)) {
            for (char16_t u = char16_t(rangeStart.unicode() + 1); u <= pattern.at(pos + 1).unicode(); ++u)
                set += QChar(u);
            pos += 2;
            haveRangeStart = false;
            continue;
        }
        const bool escaped = c == u'\\';
        set += EscapeChar(pattern, pos);
        rangeStart = set.back();
        haveRangeStart = !escaped;
    }
    if (pos >= len)
        return false;
    ++pos; // the "]"
    return true;
}

inline bool LocateInClass(char16_t c, const char16_t* set, qsizetype count, bool caseSensitive)
{
    for (qsizetype k = 0; k < count; ++k)
        if (CharsMatch(c, set[k], caseSensitive))
            return true;
    return false;
}

// Matches the element at j against line position p (from 0); consumed is 0 or 1.
inline bool MatchOne(QStringView line, qsizetype p, const char16_t* e, bool caseSensitive, qsizetype& consumed)
{
    const qsizetype n = line.size();
    consumed = 0;
    if (p >= n)
        return *e == LineEnd;
    const char16_t c = line[p].unicode();
    switch (*e) {
    case Literal: consumed = 1; return CharsMatch(c, e[1], caseSensitive);
    case AnyChar: consumed = 1; return true;
    case LineStart: return p == 0;
    case LineEnd: return p == n - 1;
    case CharClass: consumed = 1; return LocateInClass(c, e + 2, e[1], caseSensitive);
    case NegatedClass: consumed = 1; return p < n - 1 && !LocateInClass(c, e + 2, e[1], caseSensitive);
    default: NeverHappens();
    }
}

// The end (from 0, exclusive) of a match at p of an element string without closures, -1 when none.
qsizetype MatchAt(QStringView line, qsizetype p, const QString& compiled, bool caseSensitive)
{
    const char16_t* e = reinterpret_cast<const char16_t*>(compiled.constData());
    const qsizetype size = compiled.size();
    qsizetype consumed = 0;
    for (qsizetype j = 0; j < size;) {
        const qsizetype step = ElementSize(compiled, j);
        if (step == 0 || e[j] == Closure)
            NeverHappens();
        if (!MatchOne(line, p, e + j, caseSensitive, consumed))
            return -1;
        p += consumed;
        j += step;
    }
    return p;
}

// A unit of the element string: one element, or a closure with the element it repeats.
struct TUnit {
    bool Closure;
    qsizetype Element;
};

std::vector<TUnit> Units(const QString& compiled)
{
    std::vector<TUnit> units;
    for (qsizetype j = 0; j < compiled.size();) {
        const bool closure = compiled.at(j) == QChar(Closure);
        const qsizetype element = closure ? j + 1 : j;
        if (element >= compiled.size())
            NeverHappens();
        const qsizetype step = ElementSize(compiled, element);
        if (step == 0)
            NeverHappens();
        units.push_back({closure, element});
        j = element + step;
    }
    return units;
}

// The end of the match at every position of the line (-1: none), found from the last unit back
// in time proportional to line length times pattern length. A closure at p takes the longest run
// of its element that leaves a match of the rest, as greedy backtracking would; backtracking
// itself is exponential with several closures ("a*a*a*a*x" over a long run of "a"), while the
// ends of the rest at every position, known beforehand, give the same answer in one sweep.
// For an element that takes one character (all but the line's start and end): whether it
// matches at each position of the line, in one tight pass per element.
bool OneCharHits(QStringView line, const char16_t* element, bool caseSensitive, char* hit)
{
    const qsizetype n = line.size();
    const char16_t* text = reinterpret_cast<const char16_t*>(line.data());
    switch (*element) {
    case Literal: {
        const char16_t c = element[1];
        const char16_t upper = UpCaseChar(c);
        const bool letter = !caseSensitive && upper >= u'A' && upper <= u'Z';
        const char16_t lower = letter ? char16_t(upper + (u'a' - u'A')) : c;
        const char16_t other = letter ? upper : c;
        for (qsizetype p = 0; p < n; ++p)
            hit[p] = text[p] == lower || text[p] == other;
        return true;
    }
    case AnyChar: std::fill(hit, hit + n, char(1)); return true;
    case CharClass:
    case NegatedClass: {
        const bool negated = *element == NegatedClass;
        for (qsizetype p = 0; p < n; ++p)
            hit[p] = negated ? p < n - 1 && !LocateInClass(text[p], element + 2, element[1], caseSensitive)
                             : LocateInClass(text[p], element + 2, element[1], caseSensitive);
        return true;
    }
    default: return false;
    }
}

// Ends are held in 32 bits (a line's positions are ints to the callers) and the buffers are not
// cleared first: every sweep writes every position.
using TEnds = std::unique_ptr<std::int32_t[]>;

TEnds MatchEnds(QStringView line, const QString& compiled, bool caseSensitive)
{
    const char16_t* e = reinterpret_cast<const char16_t*>(compiled.constData());
    const qsizetype n = line.size();
    TEnds next = std::make_unique_for_overwrite<std::int32_t[]>(static_cast<std::size_t>(n + 1));
    TEnds cur = std::make_unique_for_overwrite<std::int32_t[]>(static_cast<std::size_t>(n + 1));
    for (qsizetype p = 0; p <= n; ++p)
        next[p] = static_cast<std::int32_t>(p); // nothing left to match: the match ends where it is
    const std::vector<TUnit> units = Units(compiled);
    qsizetype consumed = 0;
    const auto hit = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(std::max<qsizetype>(n, 1)));
    for (auto u = units.rbegin(); u != units.rend(); ++u) {
        const char16_t* element = e + u->Element;
        if (OneCharHits(line, element, caseSensitive, hit.get())) {
            // The same sweeps as below, with the element's answers looked up.
            if (!u->Closure) {
                for (qsizetype p = 0; p < n; ++p)
                    cur[p] = hit[p] ? next[p + 1] : -1;
                cur[n] = -1;
            } else {
                qsizetype best = next[n] >= 0 ? n : -1;
                cur[n] = best >= 0 ? next[best] : -1;
                for (qsizetype p = n - 1; p >= 0; --p) {
                    if (!hit[p])
                        best = next[p] >= 0 ? p : -1;
                    else if (best < 0 && next[p] >= 0)
                        best = p;
                    cur[p] = best >= 0 ? next[best] : -1;
                }
            }
        } else if (!u->Closure) {
            for (qsizetype p = 0; p <= n; ++p)
                cur[p] = MatchOne(line, p, element, caseSensitive, consumed) ? next[p + consumed] : -1;
        } else {
            // best: the last k from p on, within the run of the element starting at p, where the
            // rest matches.
            qsizetype best = -1;
            for (qsizetype p = n; p >= 0; --p) {
                const bool repeated = p < n && MatchOne(line, p, element, caseSensitive, consumed) && consumed > 0;
                if (!repeated)
                    best = next[p] >= 0 ? p : -1;
                else if (best < 0 && next[p] >= 0)
                    best = p;
                cur[p] = best >= 0 ? next[best] : -1;
            }
        }
        std::swap(cur, next);
    }
    return next;
}

bool HasClosure(const QString& compiled)
{
    for (qsizetype j = 0; j < compiled.size(); j += ElementSize(compiled, j)) {
        if (compiled.at(j) == QChar(Closure))
            return true;
        if (ElementSize(compiled, j) == 0)
            NeverHappens();
    }
    return false;
}

} // namespace

QString CompileRegExp(const QString& Pattern, int Start)
{
    const qsizetype len = Pattern.size();
    const qsizetype first = qMax(Start, 1) - 1;
    QString out;
    qsizetype last = -1; // where the last element written begins
    qsizetype pos = first;
    while (pos < len) {
        const QChar c = Pattern.at(pos);
        if (c == u'.') {
            last = out.size();
            out += QChar(AnyChar);
            ++pos;
        } else if (c == u'^' && pos == first) {
            last = out.size();
            out += QChar(LineStart);
            ++pos;
        } else if (c == u'$' && pos == len - 1) {
            last = out.size();
            out += QChar(LineEnd);
            ++pos;
        } else if (c == u'[') {
            qsizetype p = pos + 1;
            const bool negated = p < len && Pattern.at(p) == u'^';
            if (negated)
                ++p;
            QString set;
            if (!FillCharSet(Pattern, p, set))
                break; // an open class ends the pattern
            if (set.size() > MaxClassSize)
                throw EPatternError(QStringLiteral("The pattern \"%1\" holds a character class of more than %2 "
                                                   "characters.")
                                        .arg(Pattern)
                                        .arg(MaxClassSize));
            last = out.size();
            out += QChar(negated ? NegatedClass : CharClass);
            out += QChar(char16_t(set.size()));
            out += set;
            pos = p;
        } else if (c == u'*' && pos > first) {
            const char16_t repeated = out.at(last).unicode();
            if (repeated == LineStart || repeated == LineEnd)
                throw EPatternError(
                    QStringLiteral("The pattern \"%1\" repeats the %2 of the line with \"*\"; only characters and "
                                   "classes can be repeated.")
                        .arg(Pattern, repeated == LineStart ? QStringLiteral("start") : QStringLiteral("end")));
            if (repeated == Closure)
                throw EPatternError(
                    QStringLiteral("The pattern \"%1\" repeats an element that is already repeated (\"**\"); write "
                                   "\"\\*\" for a literal \"*\".")
                        .arg(Pattern));
            out.insert(last, QChar(Closure));
            ++pos;
        } else {
            last = out.size();
            out += QChar(Literal);
            out += EscapeChar(Pattern, pos);
        }
    }
    if (out.isEmpty())
        throw EPatternError(QStringLiteral("The pattern \"%1\" has nothing to match.").arg(Pattern));
    return out;
}

int FindRegExp(QStringView Line, int Start, const QString& Compiled, bool CaseSensitive, int& MatchLength)
{
    MatchLength = 0;
    const qsizetype n = Line.size();
    if (n == 0 || Compiled.isEmpty())
        return 0;
    const char16_t* e = reinterpret_cast<const char16_t*>(Compiled.constData());
    qsizetype i = qMax(Start, 1) - 1;
    // A pattern anchored at the start of the line can only match there.
    const qsizetype lastStart = e[0] == LineStart ? qMin<qsizetype>(i, 0) : n - 1;
    // A leading literal picks the candidate positions without entering the matcher.
    const bool leadingLiteral = e[0] == Literal;
    const char16_t upper = leadingLiteral ? UpCaseChar(e[1]) : 0;
    const char16_t lower = leadingLiteral && upper >= u'A' && upper <= u'Z' ? char16_t(upper + (u'a' - u'A')) : upper;
    if (HasClosure(Compiled)) {
        const TEnds ends = MatchEnds(Line, Compiled, CaseSensitive);
        for (; i <= lastStart; ++i)
            if (ends[i] >= 0) {
                MatchLength = int(ends[i] - i);
                return int(i + 1);
            }
        return 0;
    }
    const char16_t* text = reinterpret_cast<const char16_t*>(Line.data());
    for (; i <= lastStart; ++i) {
        if (leadingLiteral) {
            if (CaseSensitive) {
                while (i <= lastStart && text[i] != e[1])
                    ++i;
            } else {
                while (i <= lastStart && text[i] != upper && text[i] != lower)
                    ++i;
            }
            if (i > lastStart)
                break;
        }
        const qsizetype m = MatchAt(Line, i, Compiled, CaseSensitive);
        if (m >= 0) {
            MatchLength = int(m - i);
            return int(i + 1);
        }
    }
    return 0;
}
