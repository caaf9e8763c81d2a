/*
 * Writes rows as DIF and as SYLK, two plain-text spreadsheet interchange formats. DIF states its
 * row count in the header before the rows. TDIFExport therefore writes the header and all tuples
 * to a scratch file in Windows-1252, then in WriteFooter copies it into the target and inserts the
 * count after the seventh line. TSYLKExport writes straight to the target: picture formats in
 * WriteHeader, one or two records per cell as items arrive, and column widths and the end record
 * in WriteFooter. Both writers note cells they had to alter or write as text.
 */
#include "export/DifSylkWriter.h"

#include "export/ExportTexts.h"

#include <QFile>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A date-time number with up to 15 significant digits.
QString SerialText(double value)
{
    // Precision 15 in 'g' form drops trailing zeros: 45000.5 becomes "45000.5" and 45000 becomes
    // "45000".
    return QString::number(value, 'g', 15);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// DIF

TDIFExport::TDIFExport(TExportXComponent* source, TExportType type, const QString& fileName)
    : TCustomTextExport(source, type, fileName)
{
    // Spreadsheet programs read DIF in the Windows code page only.
    AnsiText = true;
    AlteredCellsPattern = EC_Strings::rsDifCellLimits;
    TextCellsPattern = EC_Strings::rsDifTextCells;
}

TDIFExport::~TDIFExport()
{
    // A failed run leaves the scratch file; it goes with the other temporary files at exit.
    if (FScratch >= 0)
        ::close(FScratch);
}

// Lines collect in FScratchText and go to the scratch file once 65,536 characters are held, which
// bounds memory on long exports.
void TDIFExport::ScratchLine(QStringView text)
{
    FScratchText += text;
    FScratchText += kCrLf;
    if (FScratchText.size() >= (1 << 16))
        FlushScratch();
}

// FScratchBytes is emptied and refilled on each flush. The text is converted to Windows-1252 here,
// so the scratch file already holds the bytes the target will receive.
void TDIFExport::FlushScratch()
{
    FScratchBytes.resize(0);
    AppendWindows1252(FScratchBytes, FScratchText);
    FScratchText.resize(0);
    WriteAllBytes(FScratch, FScratchBytes, ScratchName);
}

void TDIFExport::WriteTuple(const TAutoCleanupStringList& values)
{
    QString& out = FScratchText;
    // Each tuple opens with the "-1,0" and "BOT" lines; each cell then takes two lines, a
    // type-and-number line and a value line.
    out += QLatin1String("-1,0\r\nBOT\r\n");
    for (std::size_t i = 0; i < values.size(); ++i) {
        const TExportValue& v = values[i];
        const QString& text = WithoutControlChars(v.Value, FCell);
        if (!FitsWindows1252(text))
            NoteAlteredCell(static_cast<int>(i));
        const int kind = GetCellKind(static_cast<int>(i), text);
        bool numeric = kind == ckNumber || kind == ckMoney;
        const QString number = numeric ? CellNumberText(text, v.Info) : QString();
        double value = 0;
        // A number the file cannot hold (NaN, more digits than it keeps) goes as its text.
        if (!number.isEmpty() && !SpreadsheetHoldsNumber(number, value)) {
            NoteTextCell(static_cast<int>(i));
            numeric = false;
        } else if (!number.isEmpty()) {
            // A numeric cell is the "0," line carrying the number through AppendDotDecimal, then a
            // line holding V.
            out += QLatin1String("0,");
            AppendDotDecimal(out, number);
            out += QLatin1String("\r\nV\r\n");
            continue;
        }
        // A missing number stays empty rather than becoming 0.
        out += QLatin1String("1,0\r\n");
        // Here numeric is true only when the number text came back empty, so an empty quoted
        // string is written instead of the cell's text.
        AppendDoubleQuoted(out, numeric ? QStringView() : QStringView(text));
        out += kCrLf;
    }
    if (out.size() >= (1 << 16))
        FlushScratch();
}

void TDIFExport::WriteHeader(const TExportColumnList& columns)
{
    TCustomTextExport::WriteHeader(columns);
    ScratchName = MakeTempFileName(QStringLiteral("z93"));
    FScratch = ::open(QFile::encodeName(ScratchName).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (FScratch < 0)
        WriteFailed(ScratchName);
    // Seven lines end with "TUPLES". WriteFooter inserts the "0,<rows>" line right after them,
    // ahead of the "\"\"" below, so this order and line count must stay in step with that loop.
    ScratchLine(u"TABLE");
    ScratchLine(u"0,1");
    ScratchLine(DoubleQuoted(Source->Title()));
    ScratchLine(u"VECTORS");
    ScratchLine(QStringLiteral("0,") + QString::number(columns.size()));
    ScratchLine(u"\"\"");
    ScratchLine(u"TUPLES");
    ScratchLine(u"\"\"");
    ScratchLine(u"DATA");
    ScratchLine(u"0,0");
    ScratchLine(u"\"\"");
    if (Source->Options().Contains(ShowColHeaders))
        WriteTuple(CaptionValues(columns));
}

void TDIFExport::WriteItem(const TAutoCleanupStringList& values, int itemNumber)
{
    TCustomTextExport::WriteItem(values, itemNumber);
    WriteTuple(values);
}

void TDIFExport::WriteFooter()
{
    TCustomTextExport::WriteFooter();
    ScratchLine(u"-1,0");
    ScratchLine(u"EOD");
    // Flushing, closing and reopening read-only lets the scratch file be copied from its start.
    FlushScratch();
    ::close(FScratch);
    FScratch = ::open(QFile::encodeName(ScratchName).constData(), O_RDONLY | O_CLOEXEC);
    if (FScratch < 0)
        WriteFailed(ScratchName);
    // The first seven lines are ASCII of known length; the count goes after them.
    const int rows = LastItemNumber + (Source->Options().Contains(ShowColHeaders) ? 1 : 0);
    QByteArray block(1 << 16, Qt::Uninitialized);
    int lines = 0;
    bool inserted = false;
    for (;;) {
        const ssize_t n = ::read(FScratch, block.data(), static_cast<size_t>(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            WriteFailed(ScratchName);
        if (n == 0)
            break;
        qsizetype from = 0;
        if (!inserted) {
            for (qsizetype i = 0; i < n && !inserted; ++i)
                if (block[i] == '\n' && ++lines == 7) {
                    WriteBytes(QByteArrayView(block.constData(), i + 1));
                    WriteLn(QStringLiteral("0,") + QString::number(rows));
                    from = i + 1;
                    inserted = true;
                }
            if (!inserted)
                from = 0;
        }
        // from is non-zero only in the block where the count was inserted; later blocks start at 0
        // and are copied whole.
        if (inserted)
            WriteBytes(QByteArrayView(block.constData() + from, n - from));
        else
            WriteBytes(QByteArrayView(block.constData(), n));
    }
    ::close(FScratch);
    // The scratch file is removed only after a full copy, and FScratch = -1 keeps the destructor
    // from closing it a second time.
    FScratch = -1;
    ::unlink(QFile::encodeName(ScratchName).constData());
}

// ---------------------------------------------------------------------------------------------
// SYLK

TSYLKExport::TSYLKExport(TExportXComponent* source, TExportType type, const QString& fileName)
    : TCustomTextExport(source, type, fileName)
{
    AlteredCellsPattern = EC_Strings::rsSylkCellLimits;
    TextCellsPattern = EC_Strings::rsSylkTextCells;
}

void TSYLKExport::WriteHeader(const TExportColumnList& columns)
{
    TCustomTextExport::WriteHeader(columns);
    WriteLn(u"ID;PTEXPORTX");
    // These four P;P lines are picture formats numbered 0 to 3 in this order; WriteCells refers to
    // them as date 0, time 1, date-time 2 and money 3.
    WriteLn(QStringLiteral("P;P") + DatePattern());
    WriteLn(QStringLiteral("P;P") + TimePattern());
    WriteLn(QStringLiteral("P;P") + DateTimePattern());
    WriteLn(QStringLiteral("P;P") + InsertBeforeChar(MoneyPattern(), u';', u';'));
    if (Source->Options().Contains(ShowColHeaders))
        WriteCells(CaptionValues(columns));
}

void TSYLKExport::WriteItem(const TAutoCleanupStringList& values, int itemNumber)
{
    TCustomTextExport::WriteItem(values, itemNumber);
    WriteCells(values);
}

void TSYLKExport::WriteCells(const TAutoCleanupStringList& values)
{
    // Row numbers come from LastItemNumber, plus one when column headers are shown, which keeps
    // item rows below the caption row.
    const int y = LastItemNumber + (Source->Options().Contains(ShowColHeaders) ? 1 : 0);
    const QString at = QStringLiteral(";Y") + QString::number(y);
    QString& out = Pending();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const QString& text = WithoutControlChars(values[i].Value, FCell);
        // Column names are built once and cached; the third column, i = 2, gets "X3".
        while (FColumnNames.size() <= i)
            FColumnNames.push_back(QStringLiteral("X") + QString::number(FColumnNames.size() + 1));
        const QString& x = FColumnNames[i];
        auto cell = [&] {
            out += QLatin1String("C;");
            out += x;
            out += at;
            out += QLatin1String(";K");
        };
        // A formatted cell is an F record that picks picture format P<format> for this cell,
        // followed by the C record that holds the value.
        auto formatted = [&](int format, const QString& number) {
            out += QLatin1String("F;P");
            out += QLatin1Char(static_cast<char>('0' + format));
            out += QLatin1String(";FG0G;");
            out += x;
            out += at;
            out += kCrLf;
            cell();
            out += number;
            out += kCrLf;
        };
        // A blank cell skips the checks below and keeps its kind. It therefore writes nothing for
        // number, money and date kinds, since serial stays empty.
        const bool blank = IsBlank(text);
        int kind = GetCellKind(static_cast<int>(i), text);
        // What a cell cannot hold as a number or a serial date (NaN, more digits than it keeps, a
        // zero date, a duration) goes as its text.
        double value = 0;
        std::optional<double> serial;
        auto parsed = [&](const auto& parse) {
            try {
                serial = parse();
            } catch (const EConvertError&) {
            }
            return serial.has_value();
        };
        bool held = true;
        switch (blank ? ckText : kind) {
        case ckNumber: held = SpreadsheetHoldsNumber(CellNumberText(text, values[i].Info), value); break;
        case ckMoney: held = SpreadsheetHoldsNumber(text, value); break;
        case ckDate: held = parsed([&] { return ParseDate(text); }); break;
        case ckTime:
            // A time keeps only the fraction of its date-time: 45000.75 gives 0.75.
            held = !IsTimeBeyondDay(text) && parsed([&] {
                const double t = ParseDateTime(text);
                return t - std::floor(t);
            });
            break;
        case ckDateTime: held = parsed([&] { return ParseDateTime(text); }); break;
        default: break;
        }
        if (!held) {
            NoteTextCell(static_cast<int>(i));
            kind = ckText;
        }
        switch (kind) {
        case ckNumber:
            if (!blank) {
                cell();
                AppendDotDecimal(out, CellNumberText(text, values[i].Info));
                out += kCrLf;
            }
            break;
        case ckMoney:
            if (!blank)
                formatted(3, DotDecimal(text));
            break;
        case ckDate:
        case ckTime:
        case ckDateTime:
            if (serial)
                formatted(kind == ckDate ? 0 : kind == ckTime ? 1 : 2, SerialText(*serial));
            break;
        default:
            // Text is cut to its first 255 characters, counted before AppendInsertBeforeChar adds
            // any, and such a cut is noted as an altered cell.
            if (text.size() > 255)
                NoteAlteredCell(static_cast<int>(i));
            cell();
            out += QLatin1Char('"');
            AppendInsertBeforeChar(out, QStringView(text).left(255), u';', u';');
            out += QLatin1Char('"');
            out += kCrLf;
        }
    }
    PendingAdded();
}

void TSYLKExport::WriteFooter()
{
    TCustomTextExport::WriteFooter();
    // Each column gets an F;W record with its 1-based number twice and a width capped at 255:
    // column 0 at width 300 gives "F;W1 1 255".
    for (std::size_t i = 0; i < ColumnWidths.size(); ++i)
        WriteLn(QStringLiteral("F;W%1 %1 %2").arg(i + 1).arg(std::min(ColumnWidths[i], 255)));
    WriteLn(u"E");
}
