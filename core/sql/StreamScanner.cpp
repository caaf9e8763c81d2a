/*
 * Turns the text's line breaks into CR LF once, in the constructor; Scan then takes it line by
 * line through ReadLine, which advances FPosition, and records where each line's first match
 * stands. Since Scan goes on from FPosition, a second call on the same object adds nothing and
 * returns false.
 */
#include "core/sql/StreamScanner.h"

#include "core/sql/PatternMatcher.h"

namespace {

constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';

QString WithCrLfBreaks(const QString& text)
{
    // Lone LFs are counted first, so a text without any comes back as it is, uncopied; "a\nb"
    // becomes "a\r\nb".
    qsizetype lone = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == LF && (i == 0 || text[i - 1] != CR))
            ++lone;
    if (lone == 0)
        return text;
    QString out;
    out.reserve(text.size() + lone);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == LF && (i == 0 || text[i - 1] != CR))
            out += QChar(CR);
        out += text[i];
    }
    return out;
}

} // namespace

TStreamScanner::TStreamScanner(const QString& Text, int ChunkSize, QStringList* ResultList, const QString& Pattern)
    : FStream(WithCrLfBreaks(Text)), ResultList(ResultList), Pattern(Pattern), ChunkSize(qMax(ChunkSize, 1))
{
}

QStringView TStreamScanner::ReadLine()
{
    const qsizetype size = FStream.size();
    const char16_t* data = reinterpret_cast<const char16_t*>(FStream.constData());
    const qsizetype begin = FPosition;
    qsizetype read = begin;   // end of the characters accumulated so far
    qsizetype search = begin; // where the search for the CR LF goes on
    while (read < size) {
        read = qMin(size, read + ChunkSize);
        // A CR at the end of the last chunk pairs with an LF at the start of this one.
        for (; search + 1 < read; ++search) {
            if (data[search] == CR && data[search + 1] == LF) {
                FPosition = search + 2;
                return QStringView(FStream).mid(begin, FPosition - begin);
            }
        }
    }
    FPosition = size;
    return QStringView(FStream).mid(begin, size - begin);
}

bool TStreamScanner::Scan()
{
    const QString compiled = CompileRegExp(Pattern, 1);
    bool found = false;
    int lineNumber = 1;
    while (FPosition < FStream.size()) {
        const QStringView line = ReadLine();
        int length = 0;
        const int column = FindRegExp(line, 1, compiled, false, length);
        if (column > 0) {
            // FPosition - line.size() is the line's 0-based start, so adding the 1-based column
            // gives the 1-based position in the text: "d" in "ab\r\ncd" is at 4 + 2 = 6.
            const qsizetype position = FPosition - line.size() + column;
            ResultList->append(QStringLiteral("%1:%2:%3").arg(lineNumber).arg(column).arg(position));
            found = true;
        }
        ++lineNumber;
    }
    return found;
}
