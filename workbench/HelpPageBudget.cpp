/*
 * Measures a help page's raw HTML in one hand-written pass, counting tags, weighted table work and
 * style-sheet bytes, and stops as soon as a bound is passed. Measure resets all counts first, so
 * one object can measure page after page. FNote doubles as the verdict: any non-empty note means a
 * bound was passed. After Measure, StyleBytesLeft, TakeStyleSheet and StyleSheetTooLarge go on
 * counting style sheets read later. The scan is no parser: a tag is "<" or "</" then an ASCII
 * letter, its name runs over letters and digits, and it ends at the next ">".
 */
#include "workbench/HelpPageBudget.h"

#include <QStringView>

#include <algorithm>
#include <iterator>

namespace {

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsTag(QStringView name, const char* tag)
{
    return name.compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
}

// The elements Qt lays out as blocks of their own; a table cell is one too.
bool IsBlockTag(QStringView name)
{
    static const char* const blocks[] = {"address", "blockquote", "caption", "center", "dd", "div", "dl", "dt",
                                         "h1",      "h2",         "h3",      "h4",     "h5", "h6",  "hr", "li",
                                         "ol",      "p",          "pre",     "td",     "th", "ul"};
    // Names are compared case-insensitively, so "TD" counts as "td".
    return std::any_of(std::begin(blocks), std::end(blocks), [&](const char* b) { return IsTag(name, b); });
}

QString SizeText(qint64 bytes)
{
    // Below 10 KB the count is in bytes, else in whole kilobytes rounded down: 5000 gives "5000
    // bytes", 262144 gives "256 KB".
    return bytes < 10 * 1024 ? QStringLiteral("%1 bytes").arg(bytes) : QStringLiteral("%1 KB").arg(bytes / 1024);
}

} // namespace

bool THelpPageBudget::Measure(const QString& html)
{
    FTags = 0;
    FStyleBytes = 0;
    FNote.clear();
    qint64 tableWork = 0;
    int tableDepth = 0;
    int preDepth = 0;
    // Blanks in a row are laid out as one.
    bool blank = true;
    const qsizetype n = html.size();
    const QChar* s = html.constData();
    // A table inside a table is laid out again for each width tried.
    const auto weight = [&] { return qint64(1) << std::clamp(tableDepth - 1, 0, 30); };
    // The table bound is tested first, so its note wins when both bounds are passed.
    const auto passed = [&] {
        if (tableWork > MaxHelpTableWork)
            FNote = QStringLiteral("This page's tables are too large to lay out at once: it is shown as plain text.");
        else if (FTags > MaxHelpTags)
            FNote = QStringLiteral("This page has more than %1 tags: it is shown as plain text.").arg(MaxHelpTags);
        return !FNote.isEmpty();
    };
    for (qsizetype i = 0; i < n;) {
        // A page far past a bound is not read to its end.
        if (passed())
            return false;
        const QChar c = s[i];
        const bool closing = c == u'<' && i + 1 < n && s[i + 1] == u'/';
        const qsizetype at = i + (closing ? 2 : 1);
        // A "<" not followed by a letter, as in "a < b", is counted as text.
        if (c != u'<' || at >= n || !IsAsciiLetter(s[at])) {
            if (c == u'<' && QStringView(html).mid(i, 4) == QLatin1String("<!--")) {
                const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
                // A comment is skipped whole; one left open runs to the end of the page.
                i = end < 0 ? n : end + 3;
                continue;
            }
            if (preDepth > 0 && c == u'\n')
                ++FTags;
            if (tableDepth > 0) {
                const bool isBlank = c.isSpace();
                // Runs of blanks count once: "a   b" inside a top-level table adds 3, and leading
                // blanks add nothing since blank starts true.
                if (!(isBlank && blank))
                    tableWork += weight();
                blank = isBlank;
            }
            ++i;
            continue;
        }
        qsizetype end = at;
        while (end < n && (IsAsciiLetter(s[end]) || (s[end] >= u'0' && s[end] <= u'9')))
            ++end;
        const QStringView name(s + at, end - at);
        const qsizetype close = html.indexOf(QLatin1Char('>'), end);
        // A tag without ">" takes the rest of the page.
        const qsizetype next = close < 0 ? n : close + 1;
        if (closing) {
            if (IsTag(name, "table"))
                tableDepth = std::max(0, tableDepth - 1);
            else if (IsTag(name, "pre"))
                preDepth = std::max(0, preDepth - 1);
            i = next;
            continue;
        }
        if (IsTag(name, "style")) {
            // Its text is a style sheet of the page, up to the tag that ends it.
            const qsizetype stop = html.indexOf(QLatin1String("</style"), next, Qt::CaseInsensitive);
            FStyleBytes += (stop < 0 ? n : stop) - next;
            // Stopping at "</style" lets the next turn read it as a closing tag; an unclosed style
            // sheet runs to the end.
            i = stop < 0 ? n : stop;
            continue;
        }
        // Line-break tags are made line breaks before the parse.
        if (!IsTag(name, "br"))
            ++FTags;
        if (tableDepth > 0 && IsBlockTag(name))
            tableWork += kHelpTableBlockWork * weight();
        if (IsTag(name, "table"))
            ++tableDepth;
        else if (IsTag(name, "pre"))
            ++preDepth;
        i = next;
    }
    // Catches a bound passed by the last step of the scan.
    if (passed())
        return false;
    // The style bound waits for the scan's end because it depends on the total of tags.
    if (StyleBytesLeft() < 0) {
        StyleSheetTooLarge();
        return false;
    }
    return true;
}

qint64 THelpPageBudget::StyleBytesLeft() const
{
    // With 1000 tags the limit is 120000 bytes; with 100 tags 1200000 is capped to 262144; no tags
    // count as one. A negative result means the limit is passed.
    return std::min(MaxHelpStyleBytes, MaxHelpStyleWork / std::max<qint64>(1, FTags)) - FStyleBytes;
}

void THelpPageBudget::StyleSheetTooLarge()
{
    // Keeps the first note, so an earlier bound stays the one named.
    if (!FNote.isEmpty())
        return;
    FNote = QStringLiteral("This page's style sheets are larger than %1, the most for a page of %2 tags: it is "
                           "shown as plain text.")
                .arg(SizeText(std::min(MaxHelpStyleBytes, MaxHelpStyleWork / std::max<qint64>(1, FTags))))
                .arg(FTags);
}
