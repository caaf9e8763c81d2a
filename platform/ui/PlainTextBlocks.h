// A plain text laid out for QPlainTextEdit so that it shows quickly, and the line breaks it
// stood on. The editor lays out only the blocks in sight, but one block is laid out whole, in
// time that grows with the square of its length, and every block costs some microseconds. So a
// line longer than MaxTextBlock characters is cut into blocks of that length, and where lines
// are many they are packed, each a line separator (U+2028) inside a block, a block ending at
// the first line break after MaxTextBlock characters.
#pragma once

#include <QString>

#include <vector>

inline constexpr qsizetype MaxTextBlock = 4096;

// What a break of the laid-out text stands for: a line break of the text (each of the kinds
// the editor makes a line of) or a cut inside a long line, which stands for nothing.
// CrBeforeLf is a lone CR that an edit put right before an LF: it is written CR LF, as the two
// would read back as one CR LF, and is a lone CR again once something else follows it.
enum class TTextBreak : quint8 {
    Cut,
    CrLf,
    Cr,
    Lf,
    LineSeparator,
    ParagraphSeparator,
    FrameStart,
    FrameEnd,
    CrBeforeLf
};

// The characters a break stands for.
QString TextBreakChars(TTextBreak kind);
// The length of the line break at i of text (CR LF is one), 0 when none is there; *kind its kind.
qsizetype TextBreakAt(const QString& text, qsizetype i, TTextBreak* kind = nullptr);

enum class TTextBlockLayout {
    Packed,      // lines packed into blocks
    LinePerBlock // a block for each line (U+2028 breaks inside one), long lines cut
};

// The text for QPlainTextEdit::setPlainText or QTextCursor::insertText: '\n' between blocks,
// U+2028 between lines inside a block. breaks, when given, receives one entry for each '\n'
// and U+2028, in order.
QString PlainTextBlocks(const QString& text, TTextBlockLayout layout = TTextBlockLayout::Packed,
                        std::vector<TTextBreak>* breaks = nullptr);
