/*
 * Lays export rows out as plain text, either as fixed-width columns with a rule under the captions
 * or as one "Caption: value" line per value with an empty line after each row. TFixedWidthText
 * builds all of this text, and its header step must run first: it records the column widths, the
 * rule length and the detailed labels that the row and footer steps reuse. The file writers send
 * the text to their output, with rows going into the writer's pending buffer. The clipboard
 * writers collect it in ClipboardText and put it on the system clipboard from the destructor once
 * a run has completed.
 */
#include "export/TextWriter.h"

#include "export/ExportTexts.h"
#include "platform/ui/Dialogs.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace EC_Strings;

namespace {
// Every line the text writers produce ends with CR LF, whatever the platform.
const QString kCrLf = QStringLiteral("\r\n");
}

QString TFixedWidthText::FormatFixedCell(QStringView text, int width, bool numberAlign) const
{
    QString out;
    AppendFixedCell(out, text, width, numberAlign);
    return out;
}

void TFixedWidthText::AppendFixedCell(QString& out, QStringView text, int width, bool numberAlign) const
{
    // The text without control characters: read in place when it has none.
    QStringView s = text;
    // FScratch is reused by every call, so s may point into it only until the next cell is
    // formatted; text without control characters is not copied at all.
    for (QChar c : text)
        if (c.unicode() < 32) {
            FScratch.resize(0);
            AppendStripped(FScratch, text);
            s = FScratch;
            break;
        }
    const QString& symbol = FWriter.Source->TruncateSymbol();
    // A negative width counts as zero, which leaves the cell empty.
    width = std::max(width, 0);
    // Too long, with a truncation symbol narrower than the cell: keep width minus symbol length
    // characters, then the symbol; with a one-character symbol, width 5 and a 9-character text, 4
    // characters plus the symbol fill the cell.
    if (s.size() > width && symbol.size() < width) {
        out.append(s.left(width - symbol.size()));
        out.append(symbol);
        return;
    }
    // A symbol as wide as the cell or wider is not used; the text is simply cut to width.
    if (s.size() >= width) {
        out.append(s.left(width));
        return;
    }
    // Shorter text is padded with spaces, after it or, when number alignment is asked for and the
    // writer takes the text as a number, before it, so numbers line up on the right.
    const qsizetype blanks = width - s.size();
    if (numberAlign && FWriter.IsNumberText(s)) {
        out.resize(out.size() + blanks, QLatin1Char(' '));
        out.append(s);
    } else {
        out.append(s);
        out.resize(out.size() + blanks, QLatin1Char(' '));
    }
}

QString TFixedWidthText::TitleAndStamp() const
{
    TExportXComponent* source = FWriter.Source;
    QString out;
    // The dash line is exactly as long as the title, so it underlines it.
    if (HasText(source->Title()))
        out += source->Title() + kCrLf + DashLine(static_cast<int>(source->Title().size())) + kCrLf + kCrLf;
    if (source->Options().Contains(TimeStamp))
        out += FWriter.TimeStampText() + kCrLf + kCrLf;
    return out;
}

QString TFixedWidthText::BuildTextHeader(const TExportColumnList& columns)
{
    TExportXComponent* source = FWriter.Source;
    // Widths are measured once per run here and reused by every row; calling the header again
    // starts the list afresh.
    FWidths.clear();
    for (std::size_t i = 0; i < columns.size(); ++i)
        FWidths.push_back(FWriter.ColumnTextWidth(static_cast<int>(i)));
    QString out = TitleAndStamp();
    const QString header = ListText(source->Header());
    if (HasText(header))
        out += TCustomExport::ConvertControlChars(header, u"\t", kCrLf) + kCrLf;
    // Captions are padded like data cells, so a caption that reads as a number is right-aligned
    // too; cells are joined by one space, so widths 3 and 5 give a 9-character line and a 9-dash
    // rule.
    if (source->Options().Contains(ShowColHeaders)) {
        QString line;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                line += QLatin1Char(' ');
            line += FormatFixedCell(columns[i].Caption, FWidths[i], true);
        }
        // RuleLength is set only when captions are shown, and the footer draws its rule from it
        // only under the same option.
        FWriter.RuleLength = static_cast<int>(line.size());
        out += line + kCrLf + DashLine(FWriter.RuleLength) + kCrLf;
    }
    return out;
}

QString TFixedWidthText::BuildTextRow(const TAutoCleanupStringList& values) const
{
    QString out;
    AppendTextRow(out, values);
    return out;
}

void TFixedWidthText::AppendTextRow(QString& out, const TAutoCleanupStringList& values) const
{
    const bool numbered = FWriter.Source->Options().Contains(NumberRows);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(' ');
        const int column = static_cast<int>(i);
        const QString& text = TCustomExport::CellText(values, column);
        // A row with more values than the header had columns measures each extra column on every
        // call.
        int width = i < FWidths.size() ? FWidths[i] : FWriter.ColumnTextWidth(column);
        // A row number is never cut, however many rows were counted beforehand.
        if (numbered && i == 0)
            width = std::max(width, static_cast<int>(text.size()));
        AppendFixedCell(out, text, width, true);
    }
    out += kCrLf;
}

QString TFixedWidthText::BuildTextFooter() const
{
    const QString footer = ListText(FWriter.Source->FooterLines);
    // A blank footer writes nothing at all, not even the closing rule.
    if (IsBlank(footer))
        return {};
    QString out;
    if (FWriter.Source->Options().Contains(ShowColHeaders))
        out += DashLine(FWriter.RuleLength) + kCrLf + kCrLf;
    return out + TCustomExport::ConvertControlChars(footer, u"\t", kCrLf) + kCrLf;
}

QString TFixedWidthText::DetailedLabel(int i) const
{
    // No label when captions are hidden, the column has no caption or the caption is blank, so the
    // value starts the line.
    if (!FWriter.Source->Options().Contains(ShowColHeaders) || i >= FWriter.ColumnCaptions.size() ||
        IsBlank(FWriter.ColumnCaptions[i]))
        return {};
    // Captions are left-aligned and padded to the writer's CaptionWidth, so every colon of an item
    // falls in the same column.
    return FormatFixedCell(FWriter.ColumnCaptions[i], FWriter.CaptionWidth, false) + QStringLiteral(": ");
}

QString TFixedWidthText::BuildDetailedHeader()
{
    TExportXComponent* source = FWriter.Source;
    // The captions are measured before any label is built, because DetailedLabel pads to that
    // measure.
    FWriter.MaxCaptionLength();
    // The labels do not change during the run.
    FLabels.clear();
    for (int i = 0; i < static_cast<int>(FWriter.ColumnCaptions.size()); ++i)
        FLabels.push_back(DetailedLabel(i));
    QString out = TitleAndStamp();
    const QString header = ListText(source->Header());
    // Unlike the fixed-width header, this header text goes out without its control characters
    // being converted.
    if (HasText(header))
        out += header + kCrLf + kCrLf;
    return out;
}

QString TFixedWidthText::BuildDetailedItem(const TAutoCleanupStringList& values) const
{
    QString out;
    AppendDetailedItem(out, values);
    return out;
}

void TFixedWidthText::AppendDetailedItem(QString& out, const TAutoCleanupStringList& values) const
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Labels are prebuilt for the run's captioned columns; any further value gets its label
        // built on the spot.
        if (i < FLabels.size())
            out += FLabels[i];
        else
            out += DetailedLabel(static_cast<int>(i));
        // Control characters are stripped from the value, so one value never spans lines.
        AppendStripped(out, values[i].Value);
        out += kCrLf;
    }
    out += kCrLf;
}

// ---------------------------------------------------------------------------------------------

TTextExport::TTextExport(TExportXComponent* source, TExportType type, const QString& fileName)
    : TCustomTextExport(source, type, fileName)
{
}

void TTextExport::WriteHeader(const TExportColumnList& columns)
{
    TCustomTextExport::WriteHeader(columns);
    Write(FText.BuildTextHeader(columns));
}

void TTextExport::WriteItem(const TAutoCleanupStringList& values, int itemNumber)
{
    TCustomTextExport::WriteItem(values, itemNumber);
    // Rows go straight into the writer's pending buffer instead of a temporary string, and
    // PendingAdded follows each one.
    FText.AppendTextRow(Pending(), values);
    PendingAdded();
}

void TTextExport::WriteFooter()
{
    TCustomTextExport::WriteFooter();
    Write(FText.BuildTextFooter());
}

TDetailedTextExport::TDetailedTextExport(TExportXComponent* source, TExportType type, const QString& fileName)
    : TCustomTextExport(source, type, fileName)
{
}

void TDetailedTextExport::WriteHeader(const TExportColumnList& columns)
{
    TCustomTextExport::WriteHeader(columns);
    Write(FText.BuildDetailedHeader());
}

void TDetailedTextExport::WriteItem(const TAutoCleanupStringList& values, int itemNumber)
{
    TCustomTextExport::WriteItem(values, itemNumber);
    FText.AppendDetailedItem(Pending(), values);
    PendingAdded();
}

void TDetailedTextExport::WriteFooter()
{
    TCustomTextExport::WriteFooter();
    // The detailed file footer has no rule; the footer text is written as it is, when not blank.
    const QString footer = ListText(Source->FooterLines);
    if (HasText(footer))
        WriteLn(footer);
}

// ---------------------------------------------------------------------------------------------

TCustomClipboardExport::TCustomClipboardExport(TExportXComponent* source, TExportType type, const QString& fileName)
    : TCustomExport(source, type, fileName)
{
}

TCustomClipboardExport::~TCustomClipboardExport()
{
    // Nothing reaches the clipboard unless construction finished and the run completed, so an
    // unfinished export leaves the clipboard as it was.
    if (!Constructed || !Completed)
        return;
    // Everything is caught, because an exception leaving a destructor would end the program.
    try {
        // The clipboard needs a GUI application; without one the text is dropped, but the message
        // and the loss report still follow.
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            app->clipboard()->setText(ClipboardText);
        if (Source->Options().Contains(ShowClipboardMsg)) {
            if (ProgressForm)
                ProgressForm->Hide();
            Dialogs().MessageDlg(rsClipboardDone, mtInformation, mbOK);
        }
        ReportLosses({});
    } catch (...) {
    }
}

void TClipboardExport::WriteHeader(const TExportColumnList& columns)
{
    TCustomClipboardExport::WriteHeader(columns);
    // Assigning rather than appending clears any text left from an earlier run.
    ClipboardText = FText.BuildTextHeader(columns);
}

void TClipboardExport::WriteItem(const TAutoCleanupStringList& values, int itemNumber)
{
    TCustomClipboardExport::WriteItem(values, itemNumber);
    FText.AppendTextRow(ClipboardText, values);
}

void TClipboardExport::WriteFooter()
{
    TCustomClipboardExport::WriteFooter();
    ClipboardText += FText.BuildTextFooter();
}

void TDetailedClipboardExport::WriteHeader(const TExportColumnList& columns)
{
    TCustomClipboardExport::WriteHeader(columns);
    ClipboardText = FText.BuildDetailedHeader();
}

void TDetailedClipboardExport::WriteItem(const TAutoCleanupStringList& values, int itemNumber)
{
    TCustomClipboardExport::WriteItem(values, itemNumber);
    FText.AppendDetailedItem(ClipboardText, values);
}

void TDetailedClipboardExport::WriteFooter()
{
    TCustomClipboardExport::WriteFooter();
    const QString footer = ListText(Source->FooterLines);
    if (IsBlank(footer))
        return;
    // With row numbers the first caption is the number column and does not count, so three
    // captions with NumberRows give two data columns.
    const int dataColumns = static_cast<int>(ColumnCaptions.size()) - (Source->Options().Contains(NumberRows) ? 1 : 0);
    // A single data column gets an extra line break before the footer; the footer itself is added
    // with no final break.
    if (dataColumns == 1)
        ClipboardText += kCrLf;
    ClipboardText += footer;
}
