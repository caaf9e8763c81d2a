// The editor's services for the find and replace dialogs and the print preview: batched line
// updates and the page renderer.
#include "platform/ui/SyntaxMemo.h"

#include "platform/SysUtils.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

void TSyntaxMemo::BeginLinesUpdate()
{
    if (FLinesUpdateDepth++ == 0)
        viewport()->setUpdatesEnabled(false);
}

void TSyntaxMemo::EndLinesUpdate()
{
    if (FLinesUpdateDepth == 0)
        return;
    if (--FLinesUpdateDepth == 0) {
        viewport()->setUpdatesEnabled(true);
        viewport()->update();
    }
}

bool TSyntaxMemo::RenderPage(QPainter& painter, const QRect& rect, int page)
{
    if (page < 1 || !painter.isActive() || !rect.isValid())
        return false;
    const long end = SendScintilla(SCI_GETLENGTH);
    QPaintDevice* device = painter.device();
    const QSize dpi(device->logicalDpiX(), device->logicalDpiY());
    // Page starts found for another rectangle or device do not hold here; page 1 always begins anew.
    if (page == 1 || rect != FPageRect || dpi != FPageDpi)
        FPageStarts.assign(1, 0);
    FPageRect = rect;
    FPageDpi = dpi;

    SendScintilla(SCI_SETPRINTWRAPMODE, static_cast<unsigned long>(SC_WRAP_WORD));
    // Measure the pages before the one asked for without drawing them.
    while (static_cast<int>(FPageStarts.size()) < page) {
        const long from = FPageStarts.back();
        if (from >= end)
            return false;
        const long next = SendScintilla(SCI_FORMATRANGE, 0ul, &painter, rect, from, end);
        if (next <= from)
            throw Exception(QStringLiteral("The page is too small to hold a line of the text."));
        FPageStarts.push_back(next);
    }
    const long from = FPageStarts[page - 1];
    if (from >= end && page > 1)
        return false;
    const long next = SendScintilla(SCI_FORMATRANGE, 1ul, &painter, rect, from, end);
    // A page that cannot take even one line would drop the rest of the text.
    if (next <= from && from < end)
        throw Exception(QStringLiteral("The page is too small to hold a line of the text."));
    const long after = std::max(next, from);
    if (static_cast<int>(FPageStarts.size()) == page)
        FPageStarts.push_back(after);
    else
        FPageStarts[page] = after;
    return after < end;
}
