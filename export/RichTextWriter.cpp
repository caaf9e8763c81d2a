/*
 * Writes an export as an RTF document. WriteHeader emits a fixed prolog with the page margins,
 * then the title, time stamp, header lines and an optional caption row. WriteItem emits one table
 * row per item, choosing the row definition from the item's position: first, middle or last.
 * WriteFooter closes the last row and appends the footer lines. Text is escaped by AppendRtfText,
 * and WriteRowDefinition writes the cumulative right edge of each cell.
 */
#include "export/RichTextWriter.h"

namespace {

const char* const kProlog[] = {
    "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\\deflang1033\\deflangfe1033{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2{\\*"
    "\\panose 02020603050405020304}Times New Roman;}{\\f1\\fswiss\\fcharset0\\fprq2{\\*\\panose "
    "020b0604020202020204}Arial;}}{\\colortbl;\\red0\\green0\\blue0;",
    "\\red0\\green0\\blue255;\\red0\\green255\\blue255;\\red0\\green255\\blue0;\\red255\\green0\\blue255;\\red255"
    "\\green0\\blue0;\\red255\\green255\\blue0;\\red255\\green255\\blue255;\\red0\\green0\\blue128;\\red0\\green128"
    "\\blue128;\\red0\\green128\\blue0;\\red128\\green0\\blue128;",
    "\\red128\\green0\\blue0;\\red128\\green128\\blue0;\\red128\\green128\\blue128;\\red192\\green192\\blue192;}{"
    "\\stylesheet{\\nowidctlpar\\widctlpar\\adjustright\\fs20\\cgrid\\snext0 Normal;}{\\s1\\keepn\\nowidctlpar"
    "\\widctlpar\\outlinelevel0\\adjustright\\b\\f1\\fs28\\cgrid",
    "\\sbasedon0\\snext0 heading 1;}{\\*\\cs10\\additive Default Paragraph Font;}}{\\info{\\nofcharsws0}{\\vern71}}"
    "\\widowctrl\\ftnbj\\aenddoc\\hyphcaps0\\formshade\\viewkind4\\viewscale109\\viewzk2\\pgbrdrhead\\pgbrdrfoot"
    "\\fet0\\sectd\\linex0\\endnhere\\sectdefaultcl ",
    "\\margl%d\\margr%d\\margt%d\\margb%d",
    "{\\*\\pnseclvl1\\pnucrm\\pnstart1\\pnindent720\\pnhang",
    "{\\pntxta .}}{\\*\\pnseclvl2\\pnucltr\\pnstart1\\pnindent720\\pnhang{\\pntxta .}}{\\*\\pnseclvl3\\pndec"
    "\\pnstart1\\pnindent720\\pnhang{\\pntxta .}}{\\*\\pnseclvl4\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxta )}}"
    "{\\*\\pnseclvl5\\pndec\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}",
    "{\\pntxta )}}{\\*\\pnseclvl6\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}{\\*\\pnseclvl7"
    "\\pnlcrm\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}{\\*\\pnseclvl8\\pnlcltr\\pnstart1\\pnindent720"
    "\\pnhang{\\pntxtb (}{\\pntxta )}}{\\*\\pnseclvl9",
    "\\pnlcrm\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}\\pard",
};

const char* const kCaptionCell =
    "\\brdrs\\brdrw30\\brdrcf1\\clbrdrb\\brdrs\\brdrw15\\brdrcf1\\cltxlrtb\\cellx%d\\clvertalt\\clbrdrt";
const char* const kCaptionRowStart = "}\\trowd\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw30\\brdrcf1\\trbrdrb\\brdrs"
                                     "\\brdrw30\\brdrcf1\\clvertalt\\clbrdrt";
const char* const kCaptionRowEnd = "\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright{\\b\\f1\\fs16";
const char* const kFirstRowCell = "\\clvertalt\\cltxlrtb\\cellx%d";
const char* const kFirstRowStart =
    "}\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright {\\i\\f1\\fs16\\row}\\trowd\\trgaph108\\trleft-108\\trbrdrt"
    "\\brdrs\\brdrw30\\brdrcf1\\trbrdrb\\brdrs\\brdrw30\\brdrcf1";
const char* const kFirstRowEnd = "\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright {\\f1\\fs16";
const char* const kNextRow = "}\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright{\\f1\\fs16\\row}\\pard\\nowidctlpar"
                             "\\widctlpar\\intbl\\adjustright{\\f1\\fs16";
const char* const kLastRowEdgeCell = "\\brdrs\\brdrw30\\brdrcf1\\cltxlrtb\\cellx%d";
const char* const kLastRowStart =
    "}\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright{\\f1\\fs16\\row}\\trowd\\trgaph108\\trleft-108\\trbrdrt"
    "\\brdrs\\brdrw30\\brdrcf1\\trbrdrb\\brdrs\\brdrw30\\brdrcf1\\clvertalt\\clbrdrb";
const char* const kLastRowMiddleCell = "\\brdrs\\brdrw30\\brdrcf1\\cltxlrtb\\cellx%d\\clvertalt\\clbrdrb";
const char* const kLastRowEnd = "\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright{\\f1\\fs16";

QString Latin(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

TRichTextExport::TRichTextExport(TExportXComponent* source, TExportType type, const QString& fileName)
    : TCustomTextExport(source, type, fileName)
{
    // Sets the source's caption padding when the writer is constructed, before any output is
    // written.
    source->CaptionPadding = 5;
}

QString TRichTextExport::RtfText(QStringView text)
{
    QString out;
    out.reserve(text.size() + 8);
    AppendRtfText(out, text);
    return out;
}

void TRichTextExport::AppendRtfText(QString& out, QStringView text)
{
    static const char kHex[] = "0123456789abcdef";
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A run of characters that stand for themselves goes in one piece.
        qsizetype end = i;
        // Only printable ASCII other than backslash and braces is copied unchanged.
        while (end < n && s[end] >= 32 && s[end] < 128 && s[end] != '\\' && s[end] != '{' && s[end] != '}')
            ++end;
        if (end > i) {
            out.append(QStringView(s + i, end - i));
            i = end - 1;
            continue;
        }
        const QChar c(s[i]);
        const char16_t u = s[i];
        // Backslash and braces are RTF syntax, so each gets a leading backslash.
        if (u == '\\' || u == '{' || u == '}') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u >= 128) {
            // A character with a code page 1252 byte is written as a \' hex escape. For example,
            // byte 233 becomes \'e9.
            const int code = Windows1252Code(c);
            if (code >= 0) {
                out += QLatin1String("\\'");
                out += QLatin1Char(kHex[code >> 4]);
                out += QLatin1Char(kHex[code & 15]);
            } else {
                // The prolog's \uc1 lets a reader skip the one "?" that follows.
                out += QStringLiteral("\\u%1?").arg(static_cast<qint16>(u));
            }
        } else if (u >= 32)
            out += c;
        else if (u == '\t')
            out += QLatin1String("\\tab ");
        else if (u == '\n')
            out += QLatin1String("\\par\r\n");
    }
}

// Writes one line per column. The start text goes before the first cell and the end text after the
// last, and a single column gets both.
void TRichTextExport::WriteRowDefinition(const char* edgeCell, const char* start, const char* middleCell,
                                         const char* end)
{
    const int n = static_cast<int>(ColumnCaptions.size());
    const bool numbered = Source->Options().Contains(NumberRows);
    int x = 0;
    for (int i = 0; i < n; ++i) {
        QString text;
        if (n == 1)
            text = Latin(start) + Latin(edgeCell) + Latin(end);
        else if (i == 0)
            text = Latin(start) + Latin(edgeCell);
        else if (i == n - 1)
            text = Latin(edgeCell) + Latin(end);
        else
            text = Latin(middleCell);
        // The numbered column is 6 wide and every other column is its text width plus 3. The
        // positions are cumulative: widths 10 then 20 give 13 × 90 = 1170, then 1170 + 23 × 90 =
        // 3240.
        const int w = numbered && i == 0 ? 6 : ColumnTextWidth(i) + 3;
        x += w * 90;
        WriteLn(Format(text, {x}));
    }
}

void TRichTextExport::WriteHeader(const TExportColumnList& columns)
{
    TCustomTextExport::WriteHeader(columns);
    const TRTF_Options& m = Source->Word_RTF_Options();
    QString prolog;
    // Nine prolog parts are joined with CRLF. Only part 4 has placeholders, and it takes the
    // margins in the order left, right, top, bottom.
    for (int i = 0; i < 9; ++i) {
        if (i > 0)
            prolog += QLatin1String("\r\n");
        prolog += i == 4 ? Format(Latin(kProlog[i]), {m.LeftMargin, m.RightMargin, m.TopMargin, m.BottomMargin})
                         : Latin(kProlog[i]);
    }
    WriteLn(prolog);
    if (HasText(Source->Title()))
        WriteLn(QStringLiteral("\\plain\\s1\\keepn\\nowidctlpar\\widctlpar\\outlinelevel0\\adjustright\\b\\f1\\fs28"
                               "\\cgrid {") +
                RtfText(Source->Title()) + QStringLiteral("}\\fs16\\par\\par"));
    WriteLn(u"\\pard\\plain\\nowidctlpar\\widctlpar\\adjustright\\fs20\\cgrid {\\f1\\fs16");
    if (Source->Options().Contains(TimeStamp))
        WriteLn(TimeStampText() + QStringLiteral("\\par\\par"));
    const QString header = ListText(Source->Header());
    if (HasText(header))
        WriteLn(RtfText(header) + QStringLiteral("\\par"));
    if (Source->Options().Contains(ShowColHeaders)) {
        // The caption row uses the same cell definition for its first, middle and last cells.
        WriteRowDefinition(kCaptionCell, kCaptionRowStart, kCaptionCell, kCaptionRowEnd);
        for (const TExportColumn& c : columns)
            WriteLn(RtfText(c.Caption) + QStringLiteral("\\cell "));
    }
}

void TRichTextExport::WriteItem(const TAutoCleanupStringList& values, int itemNumber)
{
    TCustomTextExport::WriteItem(values, itemNumber);
    // The first item always gets the first-row definition, even if it is also the last item. Later
    // items use the last-row definition once the source reports no more items.
    if (itemNumber == 1)
        WriteRowDefinition(kFirstRowCell, kFirstRowStart, kFirstRowCell, kFirstRowEnd);
    else if (Source->HasMoreItems())
        WriteLn(QString(QLatin1StringView(kNextRow)));
    else
        WriteRowDefinition(kLastRowEdgeCell, kLastRowStart, kLastRowMiddleCell, kLastRowEnd);
    QString& out = Pending();
    // The cells are appended straight to the pending output, then PendingAdded is called once for
    // the whole row.
    for (int i = 0; i < static_cast<int>(values.size()); ++i) {
        AppendRtfText(out, CellText(values, i));
        out += QLatin1String("\\cell \r\n");
    }
    // An item with fewer values than there are columns is padded with empty cells, so every row
    // has the same cell count.
    for (auto i = values.size(); i < static_cast<std::size_t>(ColumnCaptions.size()); ++i)
        out += QLatin1String("\\cell \r\n");
    PendingAdded();
}

void TRichTextExport::WriteFooter()
{
    TCustomTextExport::WriteFooter();
    // Closes the last open row with \row, writes the footer lines as plain paragraph text, and
    // closes the remaining groups.
    WriteLn(QStringLiteral("}\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright{\\f1\\fs16\\row}\\pard\\nowidctlpar"
                           "\\widctlpar\\adjustright{\\f1\\fs16\\par ") +
            RtfText(ListText(Source->FooterLines)) + QStringLiteral("}}"));
}
