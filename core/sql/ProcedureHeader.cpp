#include "core/sql/ProcedureHeader.h"

namespace {

// Compares the characters from pos with a lower-case word; characters past the end never match.
// Each character is lowered on its own, so positions stay those of the text.
bool MatchesAt(const QString& text, qsizetype pos, QLatin1StringView word)
{
    if (pos + word.size() > text.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i)
        if (text[pos + i].toLower() != QLatin1Char(word[i]))
            return false;
    return true;
}

} // namespace

int FindCreateProc(const QString& Text, int& StartPos)
{
    static constexpr QLatin1StringView kProc("create proc");
    static constexpr QLatin1StringView kProcedure("create procedure");
    StartPos = 0;
    const qsizetype n = Text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Text[i];
        const QChar next = i + 1 < n ? Text[i + 1] : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            const qsizetype lf = Text.indexOf(QLatin1Char('\n'), i + 2);
            i = lf < 0 ? n : lf + 1;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = Text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('-') || c == QLatin1Char('/')) {
            i += 2;
        } else if (MatchesAt(Text, i, kProc)) {
            StartPos = static_cast<int>(i) + 1;
            return StartPos + static_cast<int>(MatchesAt(Text, i, kProcedure) ? kProcedure.size() : kProc.size());
        } else {
            ++i;
        }
    }
    return 0;
}
