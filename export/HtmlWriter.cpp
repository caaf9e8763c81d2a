/*
 * Writes an export as one HTML page. WriteHeader opens the page and writes the title, the optional
 * header text and the table with its caption row. WriteItem adds one table row per item, and
 * WriteFooter closes the table and the page. WriteHeader chooses a colour template of
 * ";"-separated fields, built in or custom, and keeps some of its fields for the rows, so it must
 * run before WriteItem. Cell text goes through HtmlEscape, then HtmlLineBreaks, then AutoLinkText
 * when links are on, and CellOrNbsp last. IsPlainCell lets text that none of these would change
 * skip them.
 */
#include "export/HtmlWriter.h"

#include "export/ExportComponent.h"
#include "export/ExportWriter.h"

const std::array<QString, 9> HTMLTemplateTexts = {
    QStringLiteral("#333399;#69EF7D;#FF00FF;#00FF00;#FFFFFF;Arial,Helvetica;#FF0000;#FFFFFF;#006BCE;#FFFFFF;007AEC"),
    QStringLiteral("#FFFFFF;blue;purple;red;#004080;Arial,Helvetica;#336699;#FFFFFF;#FFFFFF;#000000;#FFFFCF"),
    QStringLiteral("#FFFFFF;blue;purple;red;#000000;;#068FE6;#FFFFFF;#FFFFFF;#000000;#FFFCD9"),
    QStringLiteral("#317676;#FFE760;#CCCC39;#FFFF00;#FFFFFF;Arial,Helvetica;#3A9393;#FFFFFF;#004040;#FFE760;#000000"),
    QStringLiteral("#FFFFFF;blue;purple;red;#000080;Arial,Helvetica;#CEC6B5;#000000;#DEE7DE;#000000;FFFBF0"),
    QStringLiteral(
        "#339966;#0066CC;#923FC1;red;#FFFFFF;Geneva,Arial,Helvetica;#CC0033;#FFFFFF;#FFFFFF;#000000;#FAF100"),
    QStringLiteral("#FFFFFF;blue;purple;red;#000000;Arial,Helvetica;#808080;#FFFFFF;#FFFFFF;#000000;#EEEEEE"),
    QStringLiteral("#FFFFFF;blue;purple;red;#000000;Verdana,Arial,Helvetica;#CFC890;#000000;#FFFFFF;#5F605F;#FFFFCF"),
    QStringLiteral("#FFFFFF;blue;purple;red;#000000;Arial,Helvetica;#000000;#FFFFFF;#FFFFFF;#000000;#F3F3F3"),
};

namespace {

// Ends a word of an automatic link: a blank, a control character or code 255.
bool EndsWord(QChar c)
{
    // Any code below "!" counts, so the space, the tab and the other control codes all end a word.
    return c.unicode() < '!' || c.unicode() == 255;
}

// What a tab in a text becomes.
constexpr QStringView kTabText = u"&nbsp;&nbsp;&nbsp;";
constexpr QStringView kNbsp = u"&nbsp;";

// A tab was a blank before it became entities, so it still ends a link's word on either side.
bool TabEntityAt(QStringView text, qsizetype i)
{
    // A negative position, which AutoLinkText passes when a word starts near the front of the
    // text, is never an entity.
    return i >= 0 && text.mid(i).startsWith(kNbsp);
}

const QLatin1StringView kLinkPrefixes[] = {QLatin1StringView("http://"), QLatin1StringView("https://"),
                                           QLatin1StringView("ftp://"),  QLatin1StringView("news://"),
                                           QLatin1StringView("nntp://"), QLatin1StringView("mailto:"),
                                           QLatin1StringView("@")};

// Every prefix is "@", ends in "://" or is "mailto:"; most cells hold none of them.
bool MayHoldLink(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // One pass looks for what any prefix must contain: an "@", a ":" followed by "//", or a
        // ":" after the six letters of mailto in any case. "MAILTO:x" is caught at i = 6, while
        // "a:b" is not.
        const char16_t c = text[i].unicode();
        if (c == '@')
            return true;
        if (c == ':') {
            if (i + 2 < n && text[i + 1] == QLatin1Char('/') && text[i + 2] == QLatin1Char('/'))
                return true;
            if (i >= 6 && text.mid(i - 6, 6).compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

// A cell that every conversion leaves as it is: no markup or control character, no blank at
// either end, not empty, and with automatic links nothing that could start one.
bool IsPlainCell(QStringView text, bool links)
{
    // A first or last character at or below 32 could be changed by Trim in CellOrNbsp, and an
    // empty cell becomes an entity, so both cases take the full path.
    if (text.isEmpty() || text.front().unicode() <= 32 || text.back().unicode() <= 32)
        return false;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 32 || c == '&' || c == '<' || c == '>' || c == '"')
            return false;
    }
    // Without automatic links a prefix changes nothing, so only markup and control characters
    // matter.
    return !links || !MayHoldLink(text);
}

} // namespace

THTMLExport::THTMLExport(TExportXComponent* source, TExportType type, const QString& fileName)
    : TCustomTextExport(source, type, fileName)
{
}

QString THTMLExport::HtmlEscape(QStringView text)
{
    // Text with nothing to escape is returned as a copy, without being rebuilt character by
    // character.
    bool plain = true;
    for (QChar c : text)
        if (c == QLatin1Char('&') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('"')) {
            plain = false;
            break;
        }
    if (plain)
        return text.toString();
    QString out;
    // Leaves room for a few entities beyond the text's length to cut reallocations.
    out.reserve(text.size() + 16);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

QString THTMLExport::HtmlLineBreaks(QStringView text) const
{
    bool plain = true;
    for (QChar c : text)
        if (c.unicode() < 32) {
            plain = false;
            break;
        }
    if (plain)
        return text.toString();
    // With line breaks ignored, tabs become nothing and breaks become plain line ends in the page
    // source.
    if (Source->HTML_Options().Contains(htIgnoreLineBreaks))
        return ConvertControlChars(text, QStringView(), u"\r\n");
    // Entities with their semicolons: without one a browser takes a ";" after the tab into it.
    return ConvertControlChars(text, kTabText, u"<br>\r\n");
}

QString THTMLExport::AutoLinkText(const QString& text)
{
    // Uses the same prefilter as IsPlainCell, so text that cannot hold a link is returned at once.
    if (!MayHoldLink(text))
        return text;
    QString result;
    QString rest = text;
    for (;;) {
        // Finds the earliest prefix anywhere in what is left; a prefix later in the list wins only
        // if it starts sooner.
        qsizetype p = -1;
        for (QLatin1StringView prefix : kLinkPrefixes) {
            const qsizetype at = rest.indexOf(prefix, 0, Qt::CaseInsensitive);
            if (at >= 0 && (p < 0 || at < p))
                p = at;
        }
        if (p < 0)
            break;
        // Markup ends a word too: the line break the text conversion put right after an address
        // is not part of it.
        qsizetype end = p;
        while (end < rest.size() && !EndsWord(rest[end]) && rest[end] != QLatin1Char('<') && !TabEntityAt(rest, end))
            ++end;
        qsizetype start = p;
        QString address;
        if (rest[p] == QLatin1Char('@')) {
            qsizetype begin = p;
            // For "@", the word is walked back to its start, stopping after a blank or right after
            // a tab entity whose six characters end at begin.
            while (begin > 0 && !EndsWord(rest[begin - 1]) && !TabEntityAt(rest, begin - kNbsp.size()))
                --begin;
            const QString word = rest.mid(begin, end - begin);
            const qsizetype at = word.indexOf(QLatin1Char('@'));
            const QString domain = word.mid(at + 1);
            const bool isAddress = at > 0 && domain.indexOf(QLatin1Char('.'), 1) > 0;
            if (!isAddress) {
                // Not an address: everything up to and including this "@" is copied, and the
                // search goes on after it, so the loop always advances.
                result += rest.left(p + 1);
                rest = rest.mid(p + 1);
                continue;
            }
            start = begin;
            address = QStringLiteral("mailto:") + word;
        } else
            address = rest.mid(p, end - p);
        QString shown = address;
        const qsizetype mailto = shown.indexOf(QLatin1String("mailto:"), 0, Qt::CaseInsensitive);
        if (mailto >= 0)
            shown = shown.mid(mailto + 7);
        result += rest.left(start);
        result += QStringLiteral("<a href=\"") + address + QStringLiteral("\">") + shown + QStringLiteral("</a>");
        // Scanning resumes after the link, so linked text is never scanned twice.
        rest = rest.mid(end);
    }
    result += rest;
    return result;
}

QString THTMLExport::CellOrNbsp(const QString& text)
{
    // A blank or empty cell becomes a non-breaking space, so the cell still holds content.
    QString t = Trim(text);
    return t.isEmpty() ? QStringLiteral("&nbsp;") : t;
}

QString THTMLExport::LinkedText(const QString& text) const
{
    return Source->HTML_Options().Contains(htAutoLink) ? AutoLinkText(text) : text;
}

void THTMLExport::WriteHeader(const TExportColumnList& columns)
{
    TCustomTextExport::WriteHeader(columns);
    const THTML_Options html = Source->HTML_Options();
    // A custom template with text wins over the built-in one, which HTML_Template picks by
    // indexing the nine texts.
    TemplateText = HasText(Source->HTML_CustomTemplate()) ? Source->HTML_CustomTemplate()
                                                          : HTMLTemplateTexts[Source->HTML_Template()];
    // These fields are read once here and reused for every cell in WriteItem.
    FFace = Field(6);
    FTableColor = Field(9);
    FOddColor = Field(11);
    FCellStart = QStringLiteral("<td><font face=\"") + FFace + QStringLiteral("\">");
    // The page declares its encoding, so text in any language survives.
    WriteLn(
        Format(QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                              "<title>%s</title></head>\r\n"
                              "<body bgcolor=\"%s\" link=\"%s\" vlink=\"%s\" text=\"%s\" alink=\"%s\">\r\n"
                              "<font color=\"%s\" face=\"%s\">"),
               {HtmlLineBreaks(Source->Title()), Field(1), Field(2), Field(3), Field(10), Field(4), Field(5), FFace}));
    if (html.Contains(htDisplayTitle))
        WriteLn(QStringLiteral("<h1>") + HtmlLineBreaks(Source->Title()) + QStringLiteral("</h1>"));
    if (Source->Options().Contains(TimeStamp))
        WriteLn(TimeStampText() + QStringLiteral("<br><br>"));
    const QString header = ListText(Source->Header());
    if (HasText(header)) {
        // Line breaks are converted before linking, so the "<br>" they become ends a link's word.
        QString line = LinkedText(HtmlLineBreaks(header));
        if (!html.Contains(htIgnoreLineBreaks))
            line += html.Contains(htHorzRules) ? QStringLiteral("<hr>") : QStringLiteral("<br>");
        WriteLn(line);
    }
    WriteLn(Format(QStringLiteral("<table cellspacing=\"0\" cellpadding=\"4\" border=\"%d\" bgcolor=\"%s\">"),
                   {html.Contains(htShowGridLines) ? 1 : 0, FTableColor}));
    if (Source->Options().Contains(ShowColHeaders)) {
        WriteLn(Format(QStringLiteral("<tr valign=\"top\" bgcolor=\"%s\">"), {Field(7)}));
        const bool bold = html.Contains(htColHeadersBold);
        // The caption cell's opening and closing tags are built once and wrap each escaped
        // caption.
        const QString start = Format(QStringLiteral("<td>%s<font face=\"%s\" color=\"%s\">"),
                                     {bold ? QStringLiteral("<b>") : QString(), FFace, Field(8)});
        const QString end = Format(QStringLiteral("</font>%s</td>"), {bold ? QStringLiteral("</b>") : QString()});
        for (const TExportColumn& c : columns)
            WriteLn(start + CellOrNbsp(HtmlLineBreaks(HtmlEscape(c.Caption))) + end);
        WriteLn(QStringLiteral("</tr>"));
    }
}

void THTMLExport::WriteItem(const TAutoCleanupStringList& values, int itemNumber)
{
    TCustomTextExport::WriteItem(values, itemNumber);
    // Odd item numbers take the odd colour and even ones the table colour, so item 3 gets
    // FOddColor and item 4 gets FTableColor.
    if (Source->HTML_Options().Contains(htOddRowColoring))
        WriteLn(QStringLiteral("<tr valign=\"top\" bgcolor=\"") + (itemNumber % 2 != 0 ? FOddColor : FTableColor) +
                QStringLiteral("\">"));
    else
        WriteLn(u"<tr valign=\"top\">");
    const bool links = Source->HTML_Options().Contains(htAutoLink);
    const QString& cellStart = FCellStart;
    for (int i = 0; i < static_cast<int>(values.size()); ++i) {
        const TExportValue& v = values[static_cast<std::size_t>(i)];
        // The display text from the value's info wins when it has any; otherwise the raw value is
        // written.
        const QString& cell = v.Info && v.Info->HasText ? v.Info->DisplayText : v.Value;
        Write(cellStart);
        // A plain cell goes out unchanged; any other cell is escaped, has its control characters
        // converted, is linked and is then trimmed.
        if (IsPlainCell(cell, links))
            Write(cell);
        else {
            QString text = HtmlLineBreaks(HtmlEscape(cell));
            if (links)
                text = AutoLinkText(text);
            Write(CellOrNbsp(text));
        }
        WriteLn(u"</td>");
    }
    WriteLn(u"</tr>");
}

void THTMLExport::WriteFooter()
{
    TCustomTextExport::WriteFooter();
    const THTML_Options html = Source->HTML_Options();
    Write(u"</table>");
    if (HasText(Source->Footer().join(QStringLiteral("\r\n")))) {
        QString line;
        if (!html.Contains(htIgnoreLineBreaks))
            line = html.Contains(htHorzRules) ? QStringLiteral("<hr>") : QStringLiteral("<br>");
        line += LinkedText(HtmlLineBreaks(ListText(Source->FooterLines)));
        WriteLn(line);
    }
    Write(u"</font></body></html>");
}
