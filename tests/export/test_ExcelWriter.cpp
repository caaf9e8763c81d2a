// The Excel worksheet writer: its records byte for byte, and both versions opened by LibreOffice.
#include "export/ExcelWriter.h"

#include "export/ExportComponent.h"
#include "tests/export/ExportTestSupport.h"

#include <algorithm>
#include <cstring>
#include <map>

using namespace exporttest;

namespace {

// Runs during static initialization so that the call happens before any test; the value itself is
// not read.
const bool registered = UseTestApplication();

// One record as a type word and its payload; Word reads a little-endian 16-bit value at a payload
// offset.
struct Record {
    int Type;
    QByteArray Data;
    int Word(int at) const { return static_cast<quint8>(Data[at]) | (static_cast<quint8>(Data[at + 1]) << 8); }
    // The cell's double starts at payload offset 7, after the row and column words and three
    // attribute bytes. It is copied with memcpy because that offset is unaligned.
    double Number() const
    {
        double d;
        std::memcpy(&d, Data.constData() + 7, 8);
        return d;
    }
};

// Every record of the file; a record that runs past the end fails the test.
std::vector<Record> Records(const QByteArray& bytes)
{
    std::vector<Record> out;
    qsizetype at = 0;
    // Each record has a 4-byte header (type word, length word) and then its payload. Fewer than 4
    // trailing bytes end the loop and are caught by the final check, which needs the last record
    // to end exactly at the file's end.
    while (at + 4 <= bytes.size()) {
        const int type = static_cast<quint8>(bytes[at]) | (static_cast<quint8>(bytes[at + 1]) << 8);
        const int length = static_cast<quint8>(bytes[at + 2]) | (static_cast<quint8>(bytes[at + 3]) << 8);
        EXPECT_LE(at + 4 + length, bytes.size());
        out.push_back({type, bytes.mid(at + 4, length)});
        at += 4 + length;
    }
    EXPECT_EQ(at, bytes.size());
    return out;
}

// The sheet's own records: the whole file in version 2; in version 5 what follows the workbook
// globals, which must name the sheet's position in their sheet record.
std::vector<Record> SheetRecords(const QByteArray& bytes)
{
    const std::vector<Record> all = Records(bytes);
    // A file that does not open with the 0x0809 BOF, such as version 2 with 0x0009, is taken whole
    // as the sheet.
    if (all.empty() || all[0].Type != 0x0809)
        return all;
    EXPECT_EQ(all[0].Data, QByteArray::fromHex("0005050000000000"));
    qsizetype at = 0;
    quint32 sheetAt = 0;
    std::size_t i = 0;
    // The offsets of the records up to and including the globals' first 0x000A EOF are summed. The
    // first four bytes of the 0x0085 sheet record must equal that sum, which is where the sheet's
    // BOF starts.
    for (; i < all.size(); ++i) {
        at += 4 + all[i].Data.size();
        if (all[i].Type == 0x0085)
            std::memcpy(&sheetAt, all[i].Data.constData(), 4);
        if (all[i].Type == 0x000A)
            break;
    }
    EXPECT_EQ(static_cast<qsizetype>(sheetAt), at);
    // The min makes the result empty rather than out of range when no EOF is found.
    return std::vector<Record>(all.begin() + static_cast<std::ptrdiff_t>(std::min(i + 1, all.size())), all.end());
}

// The cell records at (row, column).
std::vector<Record> CellsAt(const std::vector<Record>& records, int row, int column)
{
    std::vector<Record> out;
    for (const Record& r : records)
        if ((r.Type == 3 || r.Type == 4 || r.Type == 5) && r.Word(0) == row && r.Word(2) == column)
            out.push_back(r);
    return out;
}

QString Label(const Record& r)
{
    // Byte 7 holds the label's length in bytes, and the text follows from byte 8.
    return QString::fromLatin1(r.Data.mid(8, static_cast<quint8>(r.Data[7])));
}

class ExcelExport : public WriterTest {};

TEST_P(ExcelExport, RecordsAreThoseOfTheFormat)
{
    // Locale 0409 yields version 2 (0x0009 BOF, then a record of type 0), and locale 0407 below
    // yields version 5.
    Env.SetInternational({{"Locale", "00000409"}});
    QByteArray v2 = ReadBytes(Run(xMicrosoft_Excel, QStringLiteral("v2.xls")));
    EXPECT_EQ(v2.left(8), QByteArray::fromHex("0900040000001000"));
    EXPECT_EQ(v2.mid(8, 2), QByteArray::fromHex("0000"));
    Env.SetInternational({{"Locale", "00000407"}});
    TXL_Options xl;
    // A 300-character page header checks that the header is cut.
    xl.PageHeader = QString(300, QLatin1Char('h'));
    Export.SetXL_Options(xl);
    const QByteArray v5 = ReadBytes(Run(xMicrosoft_Excel, QStringLiteral("v5.xls")));

    const std::vector<Record> records = SheetRecords(v5);
    ASSERT_GT(records.size(), 30u);
    EXPECT_EQ(records[0].Type, 0x0809);
    EXPECT_EQ(records[0].Data, QByteArray::fromHex("000010000000"));
    EXPECT_EQ(records[1].Type, 0x0200);
    // The final dimensions: items + 2 rows, columns + 1.
    EXPECT_EQ(records[1].Data, QByteArray::fromHex("0000060000000a000000"));
    const Record& header = records[2];
    EXPECT_EQ(header.Type, 0x14);
    // One length byte of 255 plus 255 characters gives 256.
    EXPECT_EQ(header.Data.size(), 256);
    EXPECT_EQ(static_cast<quint8>(header.Data[0]), 255);
    EXPECT_EQ(records.back().Type, 0x0A);
    // Captions in row 0 in the caption style, data from row 1.
    ASSERT_EQ(CellsAt(records, 0, 1).size(), 1u);
    EXPECT_EQ(Label(CellsAt(records, 0, 1)[0]), QStringLiteral("name"));
    // The first attribute byte is 0x40 plus the style, so 0x48 is style 8, the caption style.
    EXPECT_EQ(CellsAt(records, 0, 1)[0].Data.mid(4, 3), QByteArray::fromHex("480000"));
    // A NULL Boolean and a NULL number give no cell; an empty text gives an empty label.
    EXPECT_TRUE(CellsAt(records, 3, 7).empty());
    if (GetParam() == BackendKind::MariaDb) {
        EXPECT_TRUE(CellsAt(records, 2, 2).empty());
    }
    ASSERT_EQ(CellsAt(records, 3, 1).size(), 1u);
    // Seven header bytes plus a zero length byte: an empty label.
    EXPECT_EQ(CellsAt(records, 3, 1)[0].Data.size(), 8);
    // Booleans, numbers, money, dates and times.
    EXPECT_EQ(CellsAt(records, 1, 7)[0].Type, 5);
    // The Boolean's value byte follows the attribute bytes, and then a 0 flag.
    EXPECT_EQ(CellsAt(records, 1, 7)[0].Data.mid(7), QByteArray::fromHex("0100"));
    EXPECT_EQ(CellsAt(records, 2, 7)[0].Data.mid(7), QByteArray::fromHex("0000"));
    EXPECT_EQ(CellsAt(records, 2, 3)[0].Number(), -0.5);
    EXPECT_EQ(CellsAt(records, 1, 4)[0].Number(), 45351.0);
    EXPECT_EQ(CellsAt(records, 1, 4)[0].Data.mid(4, 1), QByteArray::fromHex("42"));
    // 13:45:30 is 49530 seconds, so the date-time is 45351 + 49530 / 86400.
    EXPECT_NEAR(CellsAt(records, 1, 5)[0].Number(), 45351.0 + (13 * 3600 + 45 * 60 + 30) / 86400.0, 1e-9);
    EXPECT_NEAR(CellsAt(records, 1, 6)[0].Number(), (13 * 3600 + 45 * 60 + 30) / 86400.0, 1e-9);
    // Texts in Windows-1252, a character it cannot hold as "?".
    const Record name = CellsAt(records, 1, 1)[0];
    EXPECT_EQ(name.Data.mid(8), QByteArray("Gr\xfc\xdf"
                                           "e ? \xff"));
    // The long note: its label cut to 255 bytes, its column 255 characters wide.
    EXPECT_EQ(CellsAt(records, 3, 8)[0].Data.size(), 8 + 255);
    const auto width = std::find_if(records.begin(), records.end(), [](const Record& r) {
        return r.Type == 0x0024 && r.Data.startsWith(QByteArray::fromHex("0808"));
    });
    ASSERT_NE(width, records.end());
    // Column 8 to 8 with width word 0xFF00, counted in 1/256 of a character, which is 255
    // characters.
    EXPECT_EQ(width->Data, QByteArray::fromHex("080800ff"));
    // Version-5 readers take the width from their own column record.
    const auto info = std::find_if(records.begin(), records.end(), [](const Record& r) {
        return r.Type == 0x007D && r.Data.startsWith(QByteArray::fromHex("08000800"));
    });
    ASSERT_NE(info, records.end());
    // The same column in the version-5 layout: first and last column words, the 0xFF00 width, then
    // the style word 1.
    EXPECT_EQ(info->Data, QByteArray::fromHex("0800080000ff010000000000"));
}

// The records of fixed layout, byte for byte as their tables give them, in both versions.
TEST_P(ExcelExport, FixedRecordsAreThoseOfTheTablesInBothVersions)
{
    // word gives two little-endian bytes; counted gives a one-byte length and then the text, so it
    // holds texts of at most 255 bytes.
    auto word = [](int w) { return QByteArray(1, static_cast<char>(w & 0xFF)) + static_cast<char>(w >> 8); };
    auto record = [&](int type, const QByteArray& data) { return Record{type, data}; };
    auto counted = [](const QByteArray& text) { return QByteArray(1, static_cast<char>(text.size())) + text; };
    TXL_Options xl;
    xl.PageHeader = QStringLiteral("Top &D");
    xl.PageFooter = QStringLiteral("Page &P of &N");
    xl.PrintHeadings = true;
    xl.PrintGridlines = false;
    Export.SetXL_Options(xl);
    Source.Db->DataSet()->Fields(2)->SetCurrency(true);

    // These expected records follow the BOF and dimensions, so they are compared from sheet index
    // 2 on. 0x2A holds 1 for printed headings and 0x2B holds 0 for no gridlines.
    std::vector<Record> want = {
        record(0x0014, counted("Top &D")),
        record(0x0015, counted("Page &P of &N")),
        record(0x002A, QByteArray::fromHex("01")),
        record(0x002B, QByteArray::fromHex("00")),
    };
    // Fonts 0 to 3, 5 to 8: four plain, plain, italic, 12 points bold and underlined, bold.
    for (const auto& [twips, attributes] :
         {std::pair{200, 0}, {200, 0}, {200, 0}, {200, 0}, {200, 0}, {200, 2}, {240, 5}, {200, 1}})
        want.push_back(record(0x0031, word(twips) + word(attributes) + counted("Arial")));
    // FORMAT records are numbered from 0 in this order, so General is format 0 and the money
    // pattern is format 4.
    for (const char* pattern :
         {"General", "m/d/yyyy", "h:mm\\ AM/PM", "m/d/yyyy h:mm\\ AM/PM", "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)"})
        want.push_back(record(0x001E, counted(pattern)));
    // The first byte is the font and the third is 0x40 plus the format. Styles 2 to 5 thus use
    // formats 1 to 4. Style 6 uses font 7, the title's 12-point bold underline; style 7 uses the
    // italic font 6 of the footer; style 8 uses the bold font 8 of the captions.
    for (const char* xf :
         {"05004000", "05004000", "05004100", "05004200", "05004300", "05004400", "07004000", "06004000", "08004060"})
        want.push_back(record(0x0043, QByteArray::fromHex(xf)));

    // The same expected list must match in both versions.
    for (const char* locale : {"00000409", "00000407"}) {
        SCOPED_TRACE(locale);
        Env.SetInternational({{"Locale", locale}});
        const std::vector<Record> sheet =
            SheetRecords(ReadBytes(Run(xMicrosoft_Excel, QStringLiteral("r%1.xls").arg(QLatin1String(locale)))));
        ASSERT_GT(sheet.size(), 2 + want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(sheet[2 + i].Type, want[i].Type) << i;
            EXPECT_EQ(sheet[2 + i].Data.toHex().toStdString(), want[i].Data.toHex().toStdString()) << i;
        }
        // Money cells: NUMBER in style 5; dates, times and date-times in styles 2 to 4; the cell
        // header carries the style alone.
        auto cell = [&](int row, int column) {
            const std::vector<Record> at = CellsAt(sheet, row, column);
            // A type of -1 makes later checks fail plainly when a cell is missing or duplicated,
            // instead of indexing out of range.
            return at.size() == 1 ? at[0] : Record{-1, {}};
        };
        auto number = [&](int row, int column, int xf, double value) {
            // This builds the expected NUMBER payload: row and column words, the attribute byte
            // 0x40 + style, two zero bytes, and the double at offset 7.
            QByteArray data = word(row) + word(column) + QByteArray(1, static_cast<char>(0x40 + xf)) +
                              QByteArray(2, '\0') + QByteArray(8, '\0');
            std::memcpy(data.data() + 7, &value, 8);
            return record(0x0003, data);
        };
        // SQLite has no money: its decimals are text.
        const bool money = GetParam() == BackendKind::MariaDb;
        for (const auto& [row, value] : {std::pair{1, 12.5}, {3, 1234567.89}, {4, 0.0}}) {
            // Without money the loop ends at once, so nothing is checked for the Sqlite backend.
            if (!money)
                break;
            const Record got = cell(row, 2);
            EXPECT_EQ(got.Type, 3) << row;
            EXPECT_EQ(got.Data.toHex().toStdString(), number(row, 2, 5, value).Data.toHex().toStdString()) << row;
        }
        EXPECT_EQ(cell(1, 4).Data.mid(4, 3), QByteArray::fromHex("420000"));
        EXPECT_EQ(cell(1, 5).Data.mid(4, 3), QByteArray::fromHex("440000"));
        EXPECT_EQ(cell(1, 6).Data.mid(4, 3), QByteArray::fromHex("430000"));
    }
}

TEST_P(ExcelExport, EveryRowAboveTheDataIsWritten)
{
    // The default options still write captions: the two header lines fill rows 0 and 1, row 2 is
    // left empty, and the captions are in row 3.
    Export.SetHeader({QStringLiteral("Only a header"), QStringLiteral("of two lines")});
    const std::vector<Record> alone = Records(ReadBytes(Run(xMicrosoft_Excel, QStringLiteral("h.xls"))));
    ASSERT_EQ(CellsAt(alone, 0, 0).size(), 1u);
    EXPECT_EQ(Label(CellsAt(alone, 0, 0)[0]), QStringLiteral("Only a header"));
    EXPECT_EQ(Label(CellsAt(alone, 1, 0)[0]), QStringLiteral("of two lines"));
    EXPECT_EQ(Label(CellsAt(alone, 3, 0)[0]), QStringLiteral("id"));

    Export.SetTitle(QStringLiteral("Title"));
    Export.SetFooter({QStringLiteral("Rows: %.0n"), QStringLiteral("end")});
    Export.SetOptions({ShowColHeaders, TimeStamp});
    // Rows are stacked as follows: title in 0 (style 6, 0x46), timestamp in 1, empty row 2, header
    // in 3 and 4, empty row 5, captions in 6, the four data rows in 7 to 10, empty row 11, footer
    // from row 12.
    const std::vector<Record> all = Records(ReadBytes(Run(xMicrosoft_Excel, QStringLiteral("a.xls"))));
    EXPECT_EQ(Label(CellsAt(all, 0, 0)[0]), QStringLiteral("Title"));
    EXPECT_EQ(CellsAt(all, 0, 0)[0].Data.mid(4, 1), QByteArray::fromHex("46"));
    EXPECT_TRUE(Label(CellsAt(all, 1, 0)[0]).startsWith(QStringLiteral("Created: ")));
    EXPECT_TRUE(CellsAt(all, 2, 0).empty());
    EXPECT_EQ(Label(CellsAt(all, 3, 0)[0]), QStringLiteral("Only a header"));
    EXPECT_EQ(Label(CellsAt(all, 6, 0)[0]), QStringLiteral("id"));
    EXPECT_EQ(Label(CellsAt(all, 7, 8)[0]), QStringLiteral("plain"));
    // Footer after one empty row; only its first line in the footer style.
    EXPECT_EQ(Label(CellsAt(all, 12, 0)[0]), QStringLiteral("Rows: 4"));
    EXPECT_EQ(CellsAt(all, 12, 0)[0].Data.mid(4, 1), QByteArray::fromHex("47"));
    // 0x41 is style 1 for the footer's second line.
    EXPECT_EQ(CellsAt(all, 13, 0)[0].Data.mid(4, 1), QByteArray::fromHex("41"));
}

INSTANTIATE_TEST_SUITE_P(Backends, ExcelExport, ::testing::Values(BackendKind::MariaDb, BackendKind::Sqlite),
                         BackendName);

using ExcelReadBack = ReadBackTest;

// What Windows-1252 keeps of a text, as a reader shows it.
QString Windows1252Kept(const QString& text)
{
    // Latin-1 decoding maps each byte to the same code point. Only the four bytes below are
    // remapped to the characters Windows-1252 gives them, so the other bytes from 0x80 to 0x9F
    // stay as control codes.
    return QString::fromLatin1(ToWindows1252(text))
        .replace(QChar(0x80), QChar(0x20AC))
        .replace(QChar(0x96), QChar(0x2013))
        .replace(QChar(0x93), QChar(0x201C))
        .replace(QChar(0x94), QChar(0x201D));
}

// The text the result grid shows in every cell, the captions first.
std::vector<QStringList> GridTexts(const ResultGrid& grid)
{
    // Row 0 holds the header captions and the model's rows follow in display form.
    std::vector<QStringList> rows;
    QStringList captions;
    for (int c = 0; c < grid.Model.columnCount(); ++c)
        captions << grid.Model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    rows.push_back(captions);
    for (int r = 0; r < grid.Model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.Model.columnCount(); ++c)
            cells << grid.Model.data(grid.Model.index(r, c), Qt::DisplayRole).toString();
        rows.push_back(cells);
    }
    return rows;
}

// Both versions show dates, times, date-times and money in their formats: what LibreOffice
// shows is what the grid shows.
TEST_F(ExcelReadBack, BothVersionsShowWhatTheGridShows)
{
    auto sources = OpenSources();
    ASSERT_FALSE(sources.empty());
    QStringList files;
    std::map<QString, std::vector<QStringList>> expected;
    for (auto& [name, source] : sources) {
        source->Db->DataSet()->Fields(2)->SetCurrency(true);
        // Seconds are shown so that the date-time and time columns below compare with ":ss".
        source->Export.SetOptions({ShowColHeaders, TimeDisplaySeconds});
        for (const char* locale : {"00000409", "00000407"}) {
            Env.SetInternational({{"Locale", locale}});
            const QString file = source->Run(
                xMicrosoft_Excel, Env.Env.WorkDir() + QStringLiteral("/%1-%2.xls").arg(name, QLatin1String(locale)));
            files << file;
            expected[file] = GridTexts(*source->Grid);
            // The grid shows a memo as "(MEMO)"; the sheet holds its text.
            const std::vector<QStringList> values = source->SourceRows();
            // Row 0 is captions, so only data rows take their memo column from the source.
            for (std::size_t r = 1; r < values.size(); ++r)
                expected[file][r][8] = values[r][8];
        }
    }
    const Converted converted = ConvertWithLibreOffice(
        files, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("csv"), Env.Env.WorkDir());
    if (!converted.Error.isEmpty())
        GTEST_SKIP() << converted.Error.toStdString();
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const std::vector<QStringList>& grid = expected[file];
        ASSERT_TRUE(converted.Texts.contains(file));
        const auto rows = ReadCsvText(converted.Texts[file], Env.Env.WorkDir());
        ASSERT_EQ(rows.size(), grid.size());
        EXPECT_EQ(rows[0], grid[0]);
        for (std::size_t r = 1; r < rows.size(); ++r) {
            SCOPED_TRACE(r);
            const QStringList& got = rows[r];
            const QStringList& want = grid[r];
            ASSERT_EQ(got.size(), 9);
            // The id and number columns are compared numerically.
            for (int c : {0, 3})
                EXPECT_DOUBLE_EQ(got[c].toDouble(), want[c].toDouble()) << c;
            EXPECT_EQ(got[1], Windows1252Kept(want[1]));
            // Money in the currency format (its closing blank aside), where the backend has money.
            if (want[2].startsWith(QLatin1Char('$')) || want[2].isEmpty()) {
                EXPECT_EQ(got[2].trimmed(), want[2]);
            }
            // The grid shows the invariant forms; the sheet the user's.
            EXPECT_EQ(QDate::fromString(got[4], QStringLiteral("M/d/yyyy")), QDate::fromString(want[4], Qt::ISODate))
                << got[4].toStdString();
            EXPECT_EQ(QDateTime::fromString(got[5], QStringLiteral("M/d/yyyy h:mm:ss AP")),
                      QDateTime::fromString(want[5], QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                << got[5].toStdString();
            EXPECT_EQ(QTime::fromString(got[6], QStringLiteral("h:mm:ss AP")),
                      QTime::fromString(want[6], QStringLiteral("HH:mm:ss")))
                << got[6].toStdString();
            // Booleans read back as 1 or 0, and NULL as an empty cell.
            EXPECT_EQ(got[7], want[7].isEmpty() ? QString() : want[7] == QLatin1String("True") ? "1" : "0");
            EXPECT_EQ(got[8], Windows1252Kept(NoControls(want[8])).left(255));
        }
    }
}

// A MySQL TIME is a duration: one that is no time of day is written as its text, in both
// worksheet versions and in SYLK, and named in the warning; the fixed-width text holds it whole.
TEST(ExcelDurations, TimesBeyondADayAreWrittenAsTheGridShowsThem)
{
    ExportEnvironment env;
    MariaDbBackend db;
    db.Create = [](const QString& table) {
        return QStringList{QStringLiteral("create table %1 (id int, at time)").arg(table),
                           QStringLiteral("insert into %1 values (1, '-12:30:00'), (2, '838:59:59'), (3, '13:45:30'), "
                                          "(4, '-838:59:59'), (5, null), (6, '24:00:00')")
                               .arg(table)};
    };
    // Open returns an empty string on success and otherwise the reason, which skips the test.
    const QString why = db.Open(env.Env.WorkDir(), QStringLiteral("select id, at from %1 order by id"));
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ResultGrid grid(db.DataSet());
    const std::vector<QStringList> shown = GridTexts(grid);
    // The captions plus the six inserted rows.
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(shown[1][1], QStringLiteral("-12:30:00"));
    TExportDBGrid exporter;
    exporter.SetDBGrid(&grid.View);
    exporter.SetViewOnly(false);
    exporter.SetOptions({ShowColHeaders, TimeDisplaySeconds, Time24HourFormat});
    QStringList files;
    auto run = [&](TExportType type, const QString& name) {
        const QString target = env.Env.WorkDir() + QLatin1Char('/') + name;
        exporter.SetExportType(type);
        exporter.SetExportFile(target);
        // Messages are cleared for each run so that each export's warning is checked alone. The
        // text export must raise none.
        env.Dialogs->Messages.clear();
        EXPECT_TRUE(exporter.RunExport()) << name.toStdString();
        const QString sheet = type == xMicrosoft_Excel ? QStringLiteral("An Excel worksheet cell")
                              : type == xSYLK          ? QStringLiteral("A SYLK cell")
                                                       : QString();
        EXPECT_EQ(env.Dialogs->Texts(),
                  sheet.isEmpty() ? QStringList()
                                  : QStringList{sheet + QStringLiteral(" holds only dates of the calendar, times of a "
                                                                       "day and finite numbers of at most 15 digits. "
                                                                       "Cells written as their text instead: 4, in "
                                                                       "the columns \"at\".")});
        return target;
    };
    env.SetInternational({{"Locale", "00000409"}});
    files << run(xMicrosoft_Excel, QStringLiteral("t2.xls"));
    env.SetInternational({{"Locale", "00000407"}});
    files << run(xMicrosoft_Excel, QStringLiteral("t5.xls"));
    files << run(xSYLK, QStringLiteral("t.slk"));

    // Fixed width: the column holds the longest duration.
    const QStringList lines =
        QString::fromUtf8(ReadBytes(run(xText, QStringLiteral("t.txt")))).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 8);
    // Data starts two lines below the caption line. Each cell is cut out from the position where
    // "at" stands in the caption line.
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ(lines[r + 1].mid(lines[0].indexOf(QStringLiteral("at"))).trimmed(), shown[r][1]) << r;

    const Converted converted = ConvertWithLibreOffice(
        files, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("csv"), env.Env.WorkDir());
    if (!converted.Error.isEmpty())
        GTEST_SKIP() << converted.Error.toStdString();
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(converted.Texts.contains(file));
        const auto rows = ReadCsvText(converted.Texts[file], env.Env.WorkDir());
        ASSERT_EQ(rows.size(), shown.size());
        for (std::size_t r = 1; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r].size(), 2) << r;
            // The time of day in its 24-hour format, the others as their text.
            if (r == 3)
                EXPECT_EQ(rows[r][1], QStringLiteral("13:45:30"));
            else
                EXPECT_EQ(rows[r][1], shown[r][1]) << r;
        }
    }
}

// Rows beyond the sheet's last row are left out with a warning, not cut silently.
TEST(ExcelLimits, RowsBeyondTheSheetAreNamedInAWarning)
{
    ExportEnvironment env;
    SqliteBackend db;
    db.Create = [](const QString& table) {
        return QStringList{QStringLiteral("create table %1 (n int)").arg(table),
                           QStringLiteral("insert into %1 with recursive c(n) as (select 1 union all select n + 1 "
                                          "from c where n < 65540) select n from c")
                               .arg(table)};
    };
    // 65540 rows plus the caption row make 65541; the sheet holds 65536, so 5 are left out.
    ASSERT_TRUE(db.Open(env.Env.WorkDir(), QStringLiteral("select n from %1 order by n")).isEmpty());
    ResultGrid grid(db.DataSet());
    TExportDBGrid exporter;
    exporter.SetDBGrid(&grid.View);
    exporter.SetViewOnly(false);
    exporter.SetOptions({ShowColHeaders});
    exporter.SetExportType(xMicrosoft_Excel);
    const QString target = env.Env.WorkDir() + QStringLiteral("/big.xls");
    exporter.SetExportFile(target);
    ASSERT_TRUE(exporter.RunExport());
    EXPECT_EQ(env.Dialogs->Texts(),
              QStringList{QStringLiteral("An Excel worksheet holds at most 65536 rows and 256 columns: 5 rows and 0 "
                                         "columns were left out.")});
    const std::vector<Record> records = Records(ReadBytes(target));
    ASSERT_EQ(CellsAt(records, 65535, 0).size(), 1u);
    // The caption row is row 0, so sheet row 65535 holds n = 65535, the last row kept.
    EXPECT_EQ(CellsAt(records, 65535, 0)[0].Number(), 65535.0);
}

} // namespace
