/*
 * Writes the exported rows as a binary BIFF spreadsheet, version 2 or 5, chosen from the user's
 * locale. Records are built in FBuffer through BeginRecord, Word, Byte, Double and Text. The
 * buffer goes to the target file in Flush, whenever a record starts at or past 64 KiB and again at
 * the end. WriteHeader lays down the workbook globals (version 5 only), the sheet's fonts, formats
 * and styles, and the rows above the data. WriteItem and WriteCell add cells; WriteFooter adds
 * footer lines and widths, then rewrites the dimensions record in place. EndOutput reports what
 * the sheet could not hold.
 */
#include "export/ExcelWriter.h"

#include "export/ExportTexts.h"
#include "platform/Registry.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QLocale>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace EC_Strings;

namespace {

// These are the largest row and column indices a sheet takes; cells beyond them are dropped and
// counted.
constexpr int kMaxRow = 65535;
constexpr int kMaxColumn = 255;
constexpr qsizetype kFlushBytes = 1 << 16;

// XF indices of the cell styles.
enum : std::uint8_t { xfDefault, xfText, xfDate, xfTime, xfDateTime, xfMoney, xfTitle, xfFooter, xfCaption };

} // namespace

// Maps the system locale's language and territory to its numeric ID through the table; any pair
// not listed gives 0.
int DesktopLocaleID()
{
    struct Known {
        QLocale::Language Language;
        QLocale::Territory Territory;
        int Id;
    };
    static const Known kKnown[] = {
        {QLocale::Chinese, QLocale::Taiwan, 1028},      {QLocale::English, QLocale::UnitedStates, 1033},
        {QLocale::German, QLocale::Germany, 1031},      {QLocale::English, QLocale::UnitedKingdom, 2057},
        {QLocale::English, QLocale::Australia, 3081},   {QLocale::German, QLocale::Luxembourg, 4103},
        {QLocale::English, QLocale::Canada, 4105},      {QLocale::English, QLocale::NewZealand, 5129},
        {QLocale::French, QLocale::Luxembourg, 5132},   {QLocale::English, QLocale::Ireland, 6153},
        {QLocale::English, QLocale::SouthAfrica, 7177}, {QLocale::English, QLocale::Jamaica, 8201},
        {QLocale::French, QLocale::France, 1036},
    };
    const QLocale locale = QLocale::system();
    for (const Known& k : kKnown)
        if (k.Language == locale.language() && k.Territory == locale.territory())
            return k.Id;
    return 0;
}

std::uint8_t BiffVersionForLocale()
{
    // A "Locale" string in the registry overrides the system locale and is read as hex: "00000409"
    // gives 1033 and so version 2. A value that does not parse sets 0, which gives version 5.
    int id = DesktopLocaleID();
    TRegistry reg(HKEY_CURRENT_USER);
    if (reg.OpenKeyReadOnly(QStringLiteral("\\Control Panel\\International")) &&
        reg.ValueExists(QStringLiteral("Locale")) && reg.GetDataType(QStringLiteral("Locale")) == rdString) {
        bool ok = false;
        const int value = reg.ReadString(QStringLiteral("Locale")).trimmed().toInt(&ok, 16);
        id = ok ? value : 0;
    }
    switch (id) {
    case 1028:
    case 1033:
    case 2057:
    case 3081:
    case 4103:
    case 4105:
    case 5129:
    case 5132:
    case 6153:
    case 7177:
    case 8201:
    case 9225: return 2;
    default: return 5;
    }
}

// BiffVersion is fixed for the writer's lifetime; the record layouts in Dimensions, WriteHeader
// and WriteFooter branch on it.
TBIFFExport::TBIFFExport(TExportXComponent* source, TExportType type, const QString& fileName)
    : TCustomShellViewExport(source, type, fileName), BiffVersion(BiffVersionForLocale())
{
}

TBIFFExport::~TBIFFExport()
{
    // A run that did not end leaves the old file.
    FFile.Abandon();
}

void TBIFFExport::HandleError(const std::exception& e)
{
    Dialogs().MessageDlg(FailureText(rsExportFailed, e), mtError, mbOK);
}

void TBIFFExport::BeginOutput()
{
    OpenTarget(FFile, TargetFile);
    // FBuffer is cleared so no bytes from an earlier run reach the new file.
    FBuffer.clear();
}

void TBIFFExport::EndOutput()
{
    // The buffer is flushed before CommitTarget so the last records are part of the committed
    // file.
    Flush();
    CommitTarget(FFile, TargetFile);
    // What the sheet could not hold, in one warning.
    QStringList warnings;
    if (FDroppedRows > 0 || FDroppedColumns > 0)
        warnings << Format(rsExcelLimits, {FDroppedRows, FDroppedColumns});
    if (const QString cells = AlteredCellsText(rsExcelCellLimits); !cells.isEmpty())
        warnings << cells;
    if (const QString cells = TextCellsText(rsExcelTextCells); !cells.isEmpty())
        warnings << cells;
    ReportLosses(warnings);
}

void TBIFFExport::Flush()
{
    WriteAllBytes(FFile, FBuffer, TargetFile);
    FBuffer.resize(0);
}

void TBIFFExport::BeginRecord(std::uint16_t type, std::uint16_t length)
{
    // Flushing only at the start of a record keeps each record whole inside one write. A single
    // record can take the buffer past 64 KiB before the next check.
    if (FBuffer.size() >= kFlushBytes)
        Flush();
    RecordType = type;
    RecordLength = length;
    // RecordLength is the body size only, without the four bytes of type and length.
    Word(type);
    Word(length);
}

void TBIFFExport::Word(std::uint16_t w)
{
    // Little-endian: 0x1234 goes out as 0x34, then 0x12.
    Byte(static_cast<std::uint8_t>(w & 0xFF));
    Byte(static_cast<std::uint8_t>(w >> 8));
}

void TBIFFExport::Double(double d)
{
    std::uint64_t bits;
    // Copying the bits and shifting them writes the IEEE double low byte first, whatever the
    // host's byte order.
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i)
        Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void TBIFFExport::StringRecord(std::uint16_t type, const QString& text)
{
    // The text is cut to 255 bytes so its length fits the single count byte written before it.
    const QByteArray bytes = ToWindows1252(text, 255);
    BeginRecord(type, static_cast<std::uint16_t>(1 + bytes.size()));
    Byte(static_cast<std::uint8_t>(bytes.size()));
    Text(bytes);
}

void TBIFFExport::Dimensions(std::uint16_t rows, std::uint16_t columns)
{
    // Version 2 has an 8-byte dimensions record; version 5 has a 10-byte one with a trailing zero
    // word.
    if (BiffVersion == 2)
        BeginRecord(0x0000, 8);
    else
        BeginRecord(0x0200, 10);
    Word(0);
    Word(rows);
    Word(0);
    Word(columns);
    if (BiffVersion != 2)
        Word(0);
}

void TBIFFExport::CellHeader(std::uint16_t type, std::uint16_t length, int row, int column, int xf)
{
    // The header takes seven bytes of the record: row, column and three attribute bytes. The
    // lengths passed in count them: a number is 7 + 8 = 15, a boolean 7 + 2 = 9, and a label 7 + 1
    // plus its text bytes.
    BeginRecord(type, length);
    Word(static_cast<std::uint16_t>(row));
    Word(static_cast<std::uint16_t>(column));
    // The style index is added to 0x40: xfMoney (5) gives 0x45.
    Byte(static_cast<std::uint8_t>(0x40 + xf));
    Byte(0);
    Byte(0);
}

namespace {

struct Font {
    std::uint16_t Points, Attributes;
};
// Font indices 0 to 3, then 5 to 8: the format has no font 4.
constexpr Font kFonts[] = {{10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 2}, {12, 1 | 4}, {10, 1}};

struct Style {
    std::uint8_t Font, Format, Borders;
};
// Font 5 is the plain 10-point entry, 6 the 10-point one with attribute 2, 7 the 12-point one with
// attributes 1|4, and 8 the 10-point bold one. So xfTitle uses the 12-point font and xfCaption the
// bold one with borders 0x60. Format indexes the patterns list from WriteHeader: 1 date, 2 time, 3
// date-time, 4 money.
constexpr Style kStyles[] = {{5, 0, 0}, {5, 0, 0}, {5, 1, 0}, {5, 2, 0},   {5, 3, 0},
                             {5, 4, 0}, {7, 0, 0}, {6, 0, 0}, {8, 0, 0x60}};

const QByteArray kFontName("Arial");
const QByteArray kSheetName("Sheet1");

} // namespace

// Writes the version-5 workbook globals into FBuffer. It must run before any flush, since it
// patches the sheet offset into a record it has already buffered.
void TBIFFExport::WorkbookGlobals(const QStringList& patterns)
{
    // Version-5 readers take fonts, number formats and cell styles only from the workbook's
    // globals, in their own record layouts; the sheet that follows keeps the records it always had.
    BeginRecord(0x0809, 8);
    Word(0x0500);
    Word(0x0005);
    Word(0);
    Word(0);
    BeginRecord(0x0042, 2);
    Word(1252);
    for (const Font& f : kFonts) {
        const bool bold = f.Attributes & 1;
        BeginRecord(0x0031, static_cast<std::uint16_t>(15 + kFontName.size()));
        // Heights are in twentieths of a point: 10 points give 200.
        Word(static_cast<std::uint16_t>(f.Points * 20));
        Word(f.Attributes);
        Word(0x7FFF); // the window text colour
        // Weight follows attribute bit 1: 700 when set, else 400.
        Word(bold ? 700 : 400);
        Word(0);
        Byte(f.Attributes & 4 ? 1 : 0);
        Byte(0);
        Byte(0);
        Byte(0);
        Byte(static_cast<std::uint8_t>(kFontName.size()));
        Text(kFontName);
    }
    // "General" keeps its built-in number; the others take the first numbers free for a workbook's own.
    auto formatNumber = [](int i) { return static_cast<std::uint16_t>(i == 0 ? 0 : 163 + i); };
    // Example: patterns[1], the date pattern, is stored as format 164, and patterns[4], money, as
    // 167. The styles' Format fields go through the same mapping.
    for (int i = 0; i < patterns.size(); ++i) {
        const QByteArray bytes = ToWindows1252(patterns[i], 255);
        BeginRecord(0x041E, static_cast<std::uint16_t>(3 + bytes.size()));
        Word(formatNumber(i));
        Byte(static_cast<std::uint8_t>(bytes.size()));
        Text(bytes);
    }
    bool first = true;
    for (const Style& st : kStyles) {
        BeginRecord(0x00E0, 16);
        Word(st.Font);
        Word(formatNumber(st.Format));
        // The first is the style every other one is based on; the others state all their attributes.
        Word(first ? 0xFFF5 : 0x0001);
        Byte(0x20); // bottom-aligned
        Byte(first ? 0 : 0xFC);
        const bool lines = st.Borders != 0;
        constexpr std::uint32_t kPattern = 64 | (65 << 7); // window text on window background, no fill
        constexpr std::uint32_t kThin = 1, kBlack = 8;
        std::uint32_t area = kPattern, tops = 0;
        if (lines) {
            area |= (kThin << 22) | (kBlack << 25);
            tops = kThin | (kBlack << 9);
        }
        Word(static_cast<std::uint16_t>(area & 0xFFFF));
        Word(static_cast<std::uint16_t>(area >> 16));
        Word(static_cast<std::uint16_t>(tops & 0xFFFF));
        Word(static_cast<std::uint16_t>(tops >> 16));
        first = false;
    }
    BeginRecord(0x0085, static_cast<std::uint16_t>(7 + kSheetName.size()));
    // offsetAt marks the four-byte field that will hold the sheet's start offset; it is written as
    // zeros for now.
    const qsizetype offsetAt = FBuffer.size();
    Word(0);
    Word(0);
    Byte(0);
    Byte(0);
    Byte(static_cast<std::uint8_t>(kSheetName.size()));
    Text(kSheetName);
    BeginRecord(0x000A, 0);
    // The sheet starts right after; nothing has left the buffer yet.
    const auto sheet = static_cast<std::uint32_t>(FBuffer.size());
    for (int i = 0; i < 4; ++i)
        FBuffer[offsetAt + i] = static_cast<char>((sheet >> (8 * i)) & 0xFF);
}

void TBIFFExport::WriteHeader(const TExportColumnList& columns)
{
    TCustomShellViewExport::WriteHeader(columns);
    // Columns past index 255 are counted here once: 300 columns give 44 dropped.
    FDroppedColumns = std::max(0, static_cast<int>(columns.size()) - (kMaxColumn + 1));
    const QStringList patterns{QStringLiteral("General"), DatePattern(), TimePattern(), DateTimePattern(),
                               MoneyPattern()};
    if (BiffVersion != 2)
        WorkbookGlobals(patterns);
    if (BiffVersion == 2) {
        BeginRecord(0x0009, 4);
        Word(0);
        Word(0x0010);
    } else {
        BeginRecord(0x0809, 6);
        Word(0);
        Word(0x0010);
        Word(0);
    }
    // Taken as a buffer offset before anything has been flushed, so it also serves as the record's
    // file offset. WriteFooter rewrites the zero counts there.
    DimensionsPos = FBuffer.size();
    Dimensions(0, 0);
    const TXL_Options& xl = Source->XL_Options();
    StringRecord(0x0014, xl.PageHeader);
    StringRecord(0x0015, xl.PageFooter);
    BeginRecord(0x002A, 1);
    Byte(xl.PrintHeadings ? 1 : 0);
    BeginRecord(0x002B, 1);
    Byte(xl.PrintGridlines ? 1 : 0);
    for (const Font& f : kFonts) {
        BeginRecord(0x0031, static_cast<std::uint16_t>(5 + kFontName.size()));
        Word(static_cast<std::uint16_t>(f.Points * 20));
        Word(f.Attributes);
        Byte(static_cast<std::uint8_t>(kFontName.size()));
        Text(kFontName);
    }
    for (const QString& pattern : patterns)
        StringRecord(0x001E, pattern);
    for (const Style& st : kStyles) {
        BeginRecord(0x0043, 4);
        Byte(st.Font);
        Byte(0);
        Byte(static_cast<std::uint8_t>(st.Format + 0x40));
        Byte(st.Borders);
    }

    // The rows above the data.
    TitleRow = StampRow = HeaderRow = FooterRow = -1;
    // Trace: a title, a stamp and two header lines give the title at row 0, the stamp at 1, an
    // empty row 2, header lines at 3 and 4, an empty row 5 and captions at 6.
    int counter = 0;
    const bool title = HasText(Source->Title());
    const bool stamp = Source->Options().Contains(TimeStamp);
    const bool header = HasText(ListText(Source->Header()));
    if (title) {
        TitleRow = 0;
        counter = 1;
    }
    if (stamp)
        StampRow = counter++;
    if (header) {
        if (title || stamp)
            ++counter;
        HeaderRow = counter;
    }
    if (title || stamp || header)
        ++counter;
    // Every row that is present is written, a header standing alone too.
    if (title)
        WriteCell(Source->Title(), TitleRow, 0, std::nullopt, ckText);
    if (stamp)
        WriteCell(TimeStampText(), StampRow, 0, std::nullopt, ckText);
    if (header) {
        const QStringList& lines = Source->Header();
        for (int i = 0; i < lines.size(); ++i) {
            WriteCell(lines[i], HeaderRow + i, 0, std::nullopt, ckText);
            ++counter;
        }
    }
    if (Source->Options().Contains(ShowColHeaders)) {
        CaptionRow = counter;
        FColumnCells = true;
        for (std::size_t i = 0; i < columns.size(); ++i)
            WriteCell(columns[i].Caption, counter, static_cast<int>(i), std::nullopt, ckText);
        FColumnCells = false;
    } else
        --counter;
    CaptionRow = counter;
}

void TBIFFExport::WriteItem(const TAutoCleanupStringList& values, int itemNumber)
{
    TCustomShellViewExport::WriteItem(values, itemNumber);
    // Item n lands at row CaptionRow + n; with CaptionRow 6, the item numbered 1 sits at row 7.
    const int row = CaptionRow + itemNumber;
    // FColumnCells limits the altered-cell and text-cell notes to caption and data cells, leaving
    // the title, stamp, header and footer lines out of the report.
    FColumnCells = true;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const TExportValue& v = values[i];
        WriteCell(v.Value, row, static_cast<int>(i), v.Info, GetCellKind(static_cast<int>(i), v.Value));
    }
    FColumnCells = false;
}

void TBIFFExport::WriteFooter()
{
    TCustomShellViewExport::WriteFooter();
    if (HasText(ListText(Source->FooterLines))) {
        // The footer starts two rows past CaptionRow + ItemsExported, leaving one empty row:
        // CaptionRow 6 and 10 items give row 18.
        FooterRow = Source->ItemsExported + CaptionRow + 2;
        for (int i = 0; i < Source->FooterLines.size(); ++i)
            WriteCell(Source->FooterLines[i], FooterRow + i, 0, std::nullopt, ckText);
    }
    for (std::size_t i = 0; i < ColumnWidths.size() && i <= kMaxColumn; ++i) {
        BeginRecord(0x0024, 4);
        Byte(static_cast<std::uint8_t>(i));
        Byte(static_cast<std::uint8_t>(i));
        // Widths get two characters of margin, are capped at 255 and are multiplied by 256: width
        // 20 gives 22 × 256 = 5632.
        Word(static_cast<std::uint16_t>(std::min(ColumnWidths[i] + 2, 255) * 256));
    }
    // Version-5 readers know column widths only from their own record.
    for (std::size_t i = 0; BiffVersion != 2 && i < ColumnWidths.size() && i <= kMaxColumn; ++i) {
        BeginRecord(0x007D, 12);
        Word(static_cast<std::uint16_t>(i));
        Word(static_cast<std::uint16_t>(i));
        Word(static_cast<std::uint16_t>(std::min(ColumnWidths[i] + 2, 255) * 256));
        Word(xfText);
        Word(0);
        Word(0);
    }
    BeginRecord(0x000A, 0);
    // The dimensions record is still in the buffer unless the sheet outgrew it.
    const auto rows = static_cast<std::uint16_t>(std::min(Source->ItemsExported + 2, 0xFFFF));
    const auto cols = static_cast<std::uint16_t>(std::min<std::size_t>(ColumnCaptions.size() + 1, 0xFFFF));
    if (DimensionsPos < 0 || !FFile.IsOpen())
        return;
    // Everything is flushed first. The record is then built alone in an emptied buffer so its
    // bytes can be written at DimensionsPos, and the old buffer, now empty, is put back.
    Flush();
    QByteArray saved;
    saved.swap(FBuffer);
    Dimensions(rows, cols);
    const QByteArray record = FBuffer;
    FBuffer = std::move(saved);
    if (!FFile.WriteAt(record, DimensionsPos))
        throw Exception(TargetFile + QStringLiteral(": ") + FFile.Error());
}

void TBIFFExport::Dropped(int row)
{
    // Only rows past the limit are counted, each once even when several of its cells arrive in
    // turn: cells 0 to 5 of row 70000 add one. A negative row is ignored here.
    if (row > kMaxRow) {
        if (row != FLastDroppedRow)
            ++FDroppedRows;
        FLastDroppedRow = row;
    }
}

// The caption style also needs ShowColHeaders, because without captions CaptionRow is the row just
// above the items and holds no captions.
int TBIFFExport::StyleOf(int row) const
{
    if (row == TitleRow)
        return xfTitle;
    if (row == StampRow || row == HeaderRow)
        return xfText;
    if (row == FooterRow)
        return xfFooter;
    if (row == CaptionRow && Source->Options().Contains(ShowColHeaders))
        return xfCaption;
    return xfText;
}

void TBIFFExport::WriteCell(const QString& text, int row, int column, const std::optional<TExportItemInfo>& info,
                            int kind)
{
    if (row > kMaxRow || column > kMaxColumn || row < 0) {
        Dropped(row);
        return;
    }
    // A negative kind leaves the choice to GetCellKind, judged on the column and the text.
    if (kind < 0)
        kind = GetCellKind(column, text);
    auto number = [&](double value, int xf) {
        CellHeader(0x0003, 15, row, column, xf);
        Double(value);
    };
    // A date or time the sheet's serial numbers cannot hold (a zero date, a duration) goes as text.
    auto serial = [&](const auto& parse, int xf) {
        try {
            const double value = parse();
            number(value, xf);
            return true;
        } catch (const EConvertError&) {
            return false;
        }
    };
    const bool blank = IsBlank(text);
    double value = 0;
    // written starts true for a blank cell, so a blank number, money or date cell writes no record
    // and returns below.
    bool written = blank;
    switch (kind) {
    case ckNumber:
        written = blank || SpreadsheetHoldsNumber(CellNumberText(text, info), value);
        if (!blank && written)
            number(value, StyleOf(row));
        break;
    case ckMoney:
        written = blank || SpreadsheetHoldsNumber(text, value);
        if (!blank && written)
            number(value, xfMoney);
        break;
    case ckBoolean: {
        // No info, or state 0, writes no cell; state 2 is stored as 1 and every other state as 0.
        const int state = info ? info->BoolState : 0;
        if (state == 0)
            return;
        CellHeader(0x0005, 9, row, column, StyleOf(row));
        Byte(state == 2 ? 1 : 0);
        Byte(0);
        return;
    }
    case ckDate: written = blank || serial([&] { return ParseDate(text); }, xfDate); break;
    // A duration breaks out with written false (unless blank) and so ends up as its text label
    // below.
    case ckTime:
        // A duration has no time of day.
        if (IsTimeBeyondDay(text))
            break;
        [[fallthrough]];
    case ckTimeOnly:
        written = blank || serial(
                               [&] {
                                   const double t = ParseDateTime(text);
                                   return t - std::floor(t);
                               },
                               xfTime);
        break;
    case ckDateTime: written = blank || serial([&] { return ParseDateTime(text); }, xfDateTime); break;
    // A date-only cell drops the time part: 45000.75 becomes 45000.
    case ckDateOnly: written = blank || serial([&] { return std::floor(ParseDateTime(text)); }, xfDate); break;
    default: {
        bool altered = false;
        // Text loses its control characters and is cut to 255 Windows-1252 bytes; such a change is
        // noted only for column cells.
        const QByteArray bytes = ToWindows1252(StripControlChars(text), 255, &altered);
        if (altered && FColumnCells)
            NoteAlteredCell(column);
        Label(bytes, row, column);
        return;
    }
    }
    if (written)
        return;
    // What the grid shows, where the sheet cannot hold the value itself.
    if (FColumnCells)
        NoteTextCell(column);
    // The fallback prefers the grid's display text when info carries one, else the raw value.
    const QString& shown = info && info->HasText ? info->DisplayText : text;
    Label(ToWindows1252(StripControlChars(shown), 255), row, column);
}

// Labels always take StyleOf(row), so plain text and fallback cells share the style of their row.
void TBIFFExport::Label(const QByteArray& bytes, int row, int column)
{
    CellHeader(0x0004, static_cast<std::uint16_t>(8 + bytes.size()), row, column, StyleOf(row));
    Byte(static_cast<std::uint8_t>(bytes.size()));
    Text(bytes);
}
