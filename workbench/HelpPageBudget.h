// What the Help page's rich view may lay out of one page. Qt's parser and layout hold the window
// for as long as they take, so a page past any of these bounds is shown as plain text instead,
// with a note that says which. Each is counted from the page's text before it is parsed, or from
// a style sheet's size before it is read.
#pragma once

#include <QString>
#include <QtGlobal>

// Tags: the parser makes a node of each, some microseconds apiece (line-break tags aside, which
// are made line breaks before the parse); a line of preformatted text is a block of its own.
inline constexpr qint64 MaxHelpTags = 40000;
// A table is laid out whole, at once, and a table inside a cell is laid out again for each way
// its width is tried: its cells and paragraphs (kHelpTableBlockWork each) and its characters (one
// each) count, twice for each table they are nested in.
inline constexpr qint64 MaxHelpTableWork = 250000;
inline constexpr qint64 kHelpTableBlockWork = 64;
// Every rule of the style sheets is tried on every tag: their bytes are bounded, and so are their
// bytes times the page's tags.
inline constexpr qint64 MaxHelpStyleBytes = 256 * 1024;
inline constexpr qint64 MaxHelpStyleWork = qint64(120) * 1000 * 1000;

class THelpPageBudget {
public:
    // Counts the page against the bounds; false when it passes one, which Note then names.
    bool Measure(const QString& html);
    // The bytes the page's style sheets may still have.
    qint64 StyleBytesLeft() const;
    // A style sheet of the page was read.
    void TakeStyleSheet(qint64 bytes) { FStyleBytes += bytes; }
    // A style sheet of the page was larger than StyleBytesLeft, so it was not read.
    void StyleSheetTooLarge();
    // The page passed a bound: it is to be shown as plain text, with Note.
    bool Passed() const { return !FNote.isEmpty(); }
    QString Note() const { return FNote; }
    qint64 Tags() const { return FTags; }

private:
    qint64 FTags = 0;
    qint64 FStyleBytes = 0;
    QString FNote;
};
