/*
 * Builds a mask into a token list once: literals and set bounds are upper-cased there, and names
 * are upper-cased the same way before matching, so letters match in any case. Matches walks the
 * name and the tokens together and falls back to the last star when they disagree. MatchesMaskList
 * splits both ";"-separated lists, builds a fresh TMask for every mask on every call, and checks
 * the exclude masks only once some include mask has matched.
 */
#include "core/sql/NameMask.h"

#include "core/util/TextRoutines.h"

namespace {

[[noreturn]] void Invalid(const QString& mask, qsizetype position)
{
    throw EMaskException(QStringLiteral("'%1' is an invalid mask at (%2)").arg(mask).arg(position));
}

QChar Upper(QChar c)
{
    return c.toUpper();
}

} // namespace

TMask::TMask(const QString& mask)
{
    const qsizetype n = mask.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = mask[i];
        Token t;
        if (c == QLatin1Char('*')) {
            // Runs of stars mean the same as one.
            if (!FTokens.empty() && FTokens.back().What == Token::AnyRun)
                continue;
            t.What = Token::AnyRun;
        } else if (c == QLatin1Char('?')) {
            t.What = Token::AnyChar;
        } else if (c == QLatin1Char('[')) {
            t.What = Token::Set;
            // j starts just behind "["; a "!" right there negates the set, so "[!]" is an empty
            // negated set and is rejected below.
            qsizetype j = i + 1;
            if (j < n && mask[j] == QLatin1Char('!')) {
                t.Negated = true;
                ++j;
            }
            while (j < n && mask[j] != QLatin1Char(']')) {
                const QChar low = Upper(mask[j]);
                // A character followed by "-" starts a range. In "[a-]" the bracket at index 3
                // closes it early, so Invalid reports position 4, which is that "]" counted from
                // 1.
                if (j + 1 < n && mask[j + 1] == QLatin1Char('-')) {
                    // Positions count from 1 and name the character where the mask goes wrong.
                    if (j + 2 >= n || mask[j + 2] == QLatin1Char(']'))
                        Invalid(mask, j + 3);
                    const QChar high = Upper(mask[j + 2]);
                    if (high < low)
                        Invalid(mask, j + 3);
                    t.Ranges.emplace_back(low, high);
                    j += 3;
                } else {
                    t.Ranges.emplace_back(low, low);
                    ++j;
                }
            }
            // The mask ran out before any "]". For "[ab" (n = 3) the reported position is 4, one
            // past the last character.
            if (j >= n)
                Invalid(mask, n + 1);
            // "[]" and "[!]" end here with j on the "]", reported as j + 1.
            if (t.Ranges.empty())
                Invalid(mask, j + 1);
            // Leaves i on the "]" so that the loop's ++i moves past it.
            i = j;
        } else {
            t.What = Token::Literal;
            t.Char = Upper(c);
        }
        FTokens.push_back(std::move(t));
    }
}

bool TMask::Matches(const QString& name) const
{
    auto matchOne = [](const Token& t, QChar c) {
        switch (t.What) {
        case Token::Literal: return t.Char == c;
        case Token::AnyChar: return true;
        case Token::Set: {
            bool in = false;
            for (const auto& [low, high] : t.Ranges)
                if (c >= low && c <= high) {
                    in = true;
                    break;
                }
            return in != t.Negated;
        }
        case Token::AnyRun: break;
        }
        return false;
    };
    // Character by character, as the mask was: a full mapping would turn one letter into two.
    QString s = name;
    for (QChar& c : s)
        c = Upper(c);
    const std::size_t tokens = FTokens.size();
    const qsizetype n = s.size();
    // Greedy matching with one backtrack point: the last star and where its run ended.
    std::size_t ti = 0;
    qsizetype si = 0;
    std::size_t starToken = tokens;
    qsizetype starEnd = 0;
    while (si < n) {
        if (ti < tokens && FTokens[ti].What == Token::AnyRun) {
            starToken = ti++;
            starEnd = si;
        } else if (ti < tokens && matchOne(FTokens[ti], s[si])) {
            ++ti;
            ++si;
        } else if (starToken < tokens) {
            ti = starToken + 1;
            si = ++starEnd;
        } else {
            return false;
        }
    }
    // Stars left over at the end match an empty run, so "ab*" matches "AB".
    while (ti < tokens && FTokens[ti].What == Token::AnyRun)
        ++ti;
    return ti == tokens;
}

bool MatchesMask(const QString& name, const QString& mask)
{
    return TMask(mask).Matches(name);
}

bool MatchesMaskList(const QString& Name, const QString& IncludeMasks, const QString& ExcludeMasks)
{
    QStringList include, exclude;
    SplitToList(QLatin1Char(';'), IncludeMasks, &include);
    SplitToList(QLatin1Char(';'), ExcludeMasks, &exclude);
    // Include masks are tried in order, and the first one that matches decides the result.
    for (const QString& mask : include) {
        if (!MatchesMask(Name, mask))
            continue;
        for (const QString& ex : exclude)
            if (MatchesMask(Name, ex))
                return false;
        return true;
    }
    return false;
}
