// The Excel worksheet writer: its records byte for byte, and both versions opened by LibreOffice.
#include "export/ExcelWriter.h"

#include "export/ExportComponent.h"
#include "tests/export/ExportTestSupport.h"

#include <cstring>
#include <map>

using namespace exporttest;

namespace {

const bool registered = UseTestApplication();

struct Record {
    int Type;
    QByteArray Data;
    int Word(int at) const { return static_cast<quint8>(Data[at]) | (static_cast<quint8>(Data[at + 1]) << 8); }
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
    return QString::fromLatin1(r.Data.mid(8, static_cast<quint8>(r.Data[7])));
}

class ExcelExport : public WriterTest {};

TEST_P(ExcelExport, RecordsAreThoseOfTheFormat)
{
    Env.SetInternational({{"Locale", "00000409"}});
    QByteArray v2 = ReadBytes(Run(xMicrosoft_Excel, QStringLiteral("v2.xls")));
    EXPECT_EQ(v2.left(8), QByteArray::fromHex("0900040000001000"));
    EXPECT_EQ(v2.mid(8, 2), QByteArray::fromHex("0000"));
    Env.SetInternational({{"Locale", "00000407"}});
    TXL_Options xl;
    xl.PageHeader = QString(300, QLatin1Char('h'));
    Export.SetXL_Options(xl);
    const QByteArray v5 = ReadBytes(Run(xMicrosoft_Excel, QStringLiteral("v5.xls")));
    EXPECT_EQ(v5.left(10), QByteArray::fromHex("09080600000010000000"));
    EXPECT_EQ(v5.mid(10, 2), QByteArray::fromHex("0002"));

    const std::vector<Record> records = Records(v5);
    ASSERT_GT(records.size(), 30u);
    // The final dimensions: items + 2 rows, columns + 1.
    EXPECT_EQ(records[1].Data, QByteArray::fromHex("0000060000000a000000"));
    const Record& header = records[2];
    EXPECT_EQ(header.Type, 0x14);
    EXPECT_EQ(header.Data.size(), 256);
    EXPECT_EQ(static_cast<quint8>(header.Data[0]), 255);
    EXPECT_EQ(records.back().Type, 0x0A);
    // Captions in row 0 in the caption style, data from row 1.
    ASSERT_EQ(CellsAt(records, 0, 1).size(), 1u);
    EXPECT_EQ(Label(CellsAt(records, 0, 1)[0]), QStringLiteral("name"));
    EXPECT_EQ(CellsAt(records, 0, 1)[0].Data.mid(4, 3), QByteArray::fromHex("480000"));
    // A NULL Boolean and a NULL number give no cell; an empty text gives an empty label.
    EXPECT_TRUE(CellsAt(records, 3, 7).empty());
    if (GetParam() == BackendKind::MariaDb) {
        EXPECT_TRUE(CellsAt(records, 2, 2).empty());
    }
    ASSERT_EQ(CellsAt(records, 3, 1).size(), 1u);
    EXPECT_EQ(CellsAt(records, 3, 1)[0].Data.size(), 8);
    // Booleans, numbers, money, dates and times.
    EXPECT_EQ(CellsAt(records, 1, 7)[0].Type, 5);
    EXPECT_EQ(CellsAt(records, 1, 7)[0].Data.mid(7), QByteArray::fromHex("0100"));
    EXPECT_EQ(CellsAt(records, 2, 7)[0].Data.mid(7), QByteArray::fromHex("0000"));
    EXPECT_EQ(CellsAt(records, 2, 3)[0].Number(), -0.5);
    EXPECT_EQ(CellsAt(records, 1, 4)[0].Number(), 45351.0);
    EXPECT_EQ(CellsAt(records, 1, 4)[0].Data.mid(4, 1), QByteArray::fromHex("42"));
    EXPECT_NEAR(CellsAt(records, 1, 5)[0].Number(), 45351.0 + (13 * 3600 + 45 * 60 + 30) / 86400.0, 1e-9);
    EXPECT_NEAR(CellsAt(records, 1, 6)[0].Number(), (13 * 3600 + 45 * 60 + 30) / 86400.0, 1e-9);
    // Texts in Windows-1252, a character it cannot hold as "?".
    const Record name = CellsAt(records, 1, 1)[0];
    EXPECT_EQ(name.Data.mid(8), QByteArray("Gr\xfc\xdf"
                                           "e ? \xff"));
    // The long note: its label cut to 255 bytes, its column 255 characters wide.
    EXPECT_EQ(CellsAt(records, 3, 8)[0].Data.size(), 8 + 255);
    EXPECT_EQ(records[records.size() - 2].Data, QByteArray::fromHex("0808"
                                                                    "00ff"));
}

TEST_P(ExcelExport, EveryRowAboveTheDataIsWritten)
{
    Export.SetHeader({QStringLiteral("Only a header"), QStringLiteral("of two lines")});
    const std::vector<Record> alone = Records(ReadBytes(Run(xMicrosoft_Excel, QStringLiteral("h.xls"))));
    ASSERT_EQ(CellsAt(alone, 0, 0).size(), 1u);
    EXPECT_EQ(Label(CellsAt(alone, 0, 0)[0]), QStringLiteral("Only a header"));
    EXPECT_EQ(Label(CellsAt(alone, 1, 0)[0]), QStringLiteral("of two lines"));
    EXPECT_EQ(Label(CellsAt(alone, 3, 0)[0]), QStringLiteral("id"));

    Export.SetTitle(QStringLiteral("Title"));
    Export.SetFooter({QStringLiteral("Rows: %.0n"), QStringLiteral("end")});
    Export.SetOptions({ShowColHeaders, TimeStamp});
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
    EXPECT_EQ(CellsAt(all, 13, 0)[0].Data.mid(4, 1), QByteArray::fromHex("41"));
}

INSTANTIATE_TEST_SUITE_P(Backends, ExcelExport, ::testing::Values(BackendKind::MariaDb, BackendKind::Sqlite),
                         BackendName);

using ExcelReadBack = ReadBackTest;

TEST_F(ExcelReadBack, BothVersionsOpenInLibreOfficeWithTheSourceValues)
{
    auto sources = OpenSources();
    ASSERT_FALSE(sources.empty());
    QStringList files;
    std::map<QString, std::vector<QStringList>> expected;
    for (auto& [name, source] : sources)
        for (const char* locale : {"00000409", "00000407"}) {
            Env.SetInternational({{"Locale", locale}});
            const QString file = source->Run(
                xMicrosoft_Excel, Env.Env.WorkDir() + QStringLiteral("/%1-%2.xls").arg(name, QLatin1String(locale)));
            files << file;
            expected[file] = source->SourceRows();
        }
    const Converted converted = ConvertWithLibreOffice(
        files, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("csv"), Env.Env.WorkDir());
    if (!converted.Error.isEmpty())
        GTEST_SKIP() << converted.Error.toStdString();
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const std::vector<QStringList>& source = expected[file];
        ASSERT_TRUE(converted.Texts.contains(file));
        const auto rows = ReadCsvText(converted.Texts[file], Env.Env.WorkDir());
        ASSERT_EQ(rows.size(), source.size());
        EXPECT_EQ(rows[0], source[0]);
        for (std::size_t r = 1; r < rows.size(); ++r) {
            SCOPED_TRACE(r);
            const QStringList& got = rows[r];
            const QStringList& want = source[r];
            ASSERT_EQ(got.size(), 9);
            EXPECT_EQ(got[0], want[0]);
            // What Windows-1252 keeps of the text.
            EXPECT_EQ(got[1], QString::fromLatin1(ToWindows1252(want[1]))
                                  .replace(QChar(0x80), QChar(0x20AC))
                                  .replace(QChar(0x96), QChar(0x2013))
                                  .replace(QChar(0x93), QChar(0x201C))
                                  .replace(QChar(0x94), QChar(0x201D)));
            for (int c : {2, 3})
                EXPECT_DOUBLE_EQ(got[c].toDouble(), want[c].toDouble()) << c;
            // Version 2 shows dates and times in their formats; LibreOffice reads the styles of
            // version 5 differently and shows the day numbers.
            const bool formatted = file.endsWith(QLatin1String("409.xls"));
            const QDate epoch(1899, 12, 30);
            if (!want[4].isEmpty()) {
                EXPECT_EQ(formatted ? QDate::fromString(got[4], QStringLiteral("M/d/yyyy"))
                                    : epoch.addDays(got[4].toLongLong()),
                          QDate::fromString(want[4], Qt::ISODate));
            }
            if (!want[5].isEmpty() && formatted) {
                EXPECT_EQ(QDateTime::fromString(got[5], QStringLiteral("M/d/yyyy h:mm AP")),
                          QDateTime::fromString(want[5].left(16), QStringLiteral("yyyy-MM-dd HH:mm")));
            }
            if (!want[5].isEmpty() && !formatted) {
                EXPECT_NEAR(got[5].toDouble(),
                            epoch.daysTo(QDate::fromString(want[5].left(10), Qt::ISODate)) +
                                QTime(0, 0).secsTo(QTime::fromString(want[5].mid(11), Qt::ISODate)) / 86400.0,
                            1e-6);
            }
            if (!want[6].isEmpty() && formatted) {
                EXPECT_EQ(QTime::fromString(got[6], QStringLiteral("h:mm AP")),
                          QTime::fromString(want[6].left(5), QStringLiteral("HH:mm")));
            }
            EXPECT_EQ(got[7], want[7].isEmpty() ? QString() : want[7] == QLatin1String("True") ? "1" : "0");
            EXPECT_EQ(got[8], NoControls(want[8]).left(255));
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
    EXPECT_EQ(CellsAt(records, 65535, 0)[0].Number(), 65535.0);
}

} // namespace
