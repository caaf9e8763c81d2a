/*
 * Maps each break kind to its characters, finds the break at a position, and rewrites a text as
 * '\n'-separated blocks of U+2028-separated lines. The kind of each break goes into breaks in
 * order, so TextBreakChars can turn every output break back into the characters it replaced.
 */
#include "platform/ui/PlainTextBlocks.h"

QString TextBreakChars(TTextBreak kind)
{
    switch (kind) {
    // A cut stands for no characters, so it falls through to the empty string.
    case TTextBreak::Cut: break;
    case TTextBreak::CrLf:
    case TTextBreak::CrBeforeLf: return QStringLiteral("\r\n");
    case TTextBreak::Cr: return QStringLiteral("\r");
    case TTextBreak::Lf: return QStringLiteral("\n");
    case TTextBreak::LineSeparator: return QString(QChar::LineSeparator);
    case TTextBreak::ParagraphSeparator: return QString(QChar::ParagraphSeparator);
    case TTextBreak::FrameStart: return QString(QChar(0xfdd0));
    case TTextBreak::FrameEnd: return QString(QChar(0xfdd1));
    }
    return QString();
}

qsizetype TextBreakAt(const QString& text, qsizetype i, TTextBreak* kind)
{
    TTextBreak k;
    qsizetype n = 1;
    switch (text.at(i).unicode()) {
    case u'\r':
        // CR followed by LF is one break of two characters; a CR at the very end of the text or
        // before any other character is a lone CR.
        n = i + 1 < text.size() && text.at(i + 1) == u'\n' ? 2 : 1;
        k = n == 2 ? TTextBreak::CrLf : TTextBreak::Cr;
        break;
    case u'\n': k = TTextBreak::Lf; break;
    case QChar::LineSeparator: k = TTextBreak::LineSeparator; break;
    case QChar::ParagraphSeparator: k = TTextBreak::ParagraphSeparator; break;
    case 0xfdd0: k = TTextBreak::FrameStart; break;
    case 0xfdd1: k = TTextBreak::FrameEnd; break;
    // Any other character is text: 0 tells the caller no break starts here, and *kind is left
    // untouched.
    default: return 0;
    }
    if (kind)
        *kind = k;
    return n;
}

QString PlainTextBlocks(const QString& text, TTextBlockLayout layout, std::vector<TTextBreak>* breaks)
{
    QString out;
    // Room for the text plus at most one inserted cut for every MaxTextBlock characters.
    out.reserve(text.size() + text.size() / MaxTextBlock + 1);
    const bool linePerBlock = layout == TTextBlockLayout::LinePerBlock;
    qsizetype inBlock = 0;
    qsizetype inLine = 0;
    for (qsizetype i = 0; i < text.size();) {
        TTextBreak kind;
        if (const qsizetype n = TextBreakAt(text, i, &kind)) {
            // Where a block is full, its end breaks the line.
            const bool blockEnd = inBlock >= MaxTextBlock || (linePerBlock && kind != TTextBreak::LineSeparator);
            // Example, packed, lines of 100 characters: each line and its separator add 101, so
            // the block reaches 4096 during the 41st line and the break after that line is the
            // first '\n'.
            out += blockEnd ? QChar(u'\n') : QChar(QChar::LineSeparator);
            // The U+2028 counts as one character of its block; a '\n' starts the next block at 0.
            inBlock = blockEnd ? 0 : inBlock + 1;
            inLine = 0;
            if (breaks)
                breaks->push_back(kind);
            // A CR LF is consumed whole, so it yields one output break and one entry in breaks.
            i += n;
            continue;
        }
        // Only a line longer than a block is cut, so a block holds less than two; a cut never
        // parts the halves of a character outside the basic plane.
        if (inLine >= MaxTextBlock && !text.at(i).isLowSurrogate()) {
            // Example: a 10000-character line with no breaks becomes blocks of 4096, 4096 and 1808
            // characters, and breaks gets a Cut for each of the two inserted '\n'.
            out += QLatin1Char('\n');
            inBlock = 0;
            inLine = 0;
            if (breaks)
                breaks->push_back(TTextBreak::Cut);
        }
        out += text.at(i);
        ++inBlock;
        ++inLine;
        ++i;
    }
    return out;
}
