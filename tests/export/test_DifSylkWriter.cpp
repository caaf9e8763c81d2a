// The DIF and SYLK writers: their lines, and every file opened by LibreOffice Calc.
#include "export/DifSylkWriter.h"

#include "export/ExportComponent.h"
#include "tests/export/ExportTestSupport.h"

#include <map>

using namespace exporttest;

namespace {

const bool registered = UseTestApplication();

using DifSylkExport = WriterTest;

QStringList Lines(const QString& path, bool ansi = false)
{
    const QByteArray bytes = ReadBytes(path);
    return (ansi ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes)).split(QStringLiteral("\r\n"));
}

TEST_P(DifSylkExport, DifHasTheCountsInItsHeaderAndOneTuplePerRow)
{
    // A title with quotes checks that the header's string value has its inner quotes doubled.
    Export.SetTitle(QStringLiteral("Say \"x\""));
    // DIF is read as Latin-1 so that each byte stays one character; the file ends in CRLF, so the
    // split leaves an empty last element, which the checks at the end expect.
    const QStringList lines = Lines(Run(xDIF, QStringLiteral("a.dif")), true);
    // The header gives VECTORS 0,9 for the nine columns and TUPLES 0,5 for the caption tuple plus
    // four data rows. Each tuple then opens with -1,0 and BOT, and a string cell is 1,0 followed
    // by its quoted value.
    EXPECT_EQ(
        lines.mid(0, 15),
        (QStringList{QStringLiteral("TABLE"), QStringLiteral("0,1"), QStringLiteral("\"Say \"\"x\"\"\""),
                     QStringLiteral("VECTORS"), QStringLiteral("0,9"), QStringLiteral("\"\""), QStringLiteral("TUPLES"),
                     QStringLiteral("0,5"), QStringLiteral("\"\""), QStringLiteral("DATA"), QStringLiteral("0,0"),
                     QStringLiteral("\"\""), QStringLiteral("-1,0"), QStringLiteral("BOT"), QStringLiteral("1,0")}));
    EXPECT_EQ(lines[15], QStringLiteral("\"id\""));
    // Five BOT markers: one for the captions and one for each of the four rows.
    EXPECT_EQ(lines.count(QStringLiteral("BOT")), 5);
    // Row 2: a number, a text with its quotes doubled, a missing number as an empty string.
    const qsizetype row2 = lines.indexOf(QStringLiteral("\"say \"\"hi\"\"; a,b\""));
    ASSERT_GT(row2, 0);
    // Three lines before the text sit the id cell's type and value, 0,2 and then V, so this tuple
    // is row 2.
    EXPECT_EQ(lines.mid(row2 - 3, 2), (QStringList{QStringLiteral("0,2"), QStringLiteral("V")}));
    // The two cells after the text are checked only for the MariaDb backend.
    if (GetParam() == BackendKind::MariaDb) {
        EXPECT_EQ(lines.mid(row2 + 1, 4), (QStringList{QStringLiteral("1,0"), QStringLiteral("\"\""),
                                                       QStringLiteral("0,-0.5"), QStringLiteral("V")}));
    }
    // The last tuple is followed by -1,0, EOD and the empty element after the final CRLF.
    EXPECT_EQ(lines.mid(lines.size() - 3), (QStringList{QStringLiteral("-1,0"), QStringLiteral("EOD"), QString()}));
    // Written in the Windows code page.
    EXPECT_TRUE(lines.contains(QStringLiteral("\"Gr\u00fc\u00dfe ? \u00ff\"")));

    // The user's decimal separator becomes a point; no captions and no rows give no tuple.
    Env.SetInternational({{"sDecimal", ","}, {"sThousand", "."}});
    Export.SetOptions({});
    const QStringList comma = Lines(Run(xDIF, QStringLiteral("b.dif")), true);
    // The comma here is DIF's separator between the type and the value; the number itself keeps a
    // point despite the comma decimal setting.
    EXPECT_TRUE(comma.contains(QStringLiteral("0,-0.5")));
    EXPECT_EQ(comma[7], QStringLiteral("0,4"));
}

TEST_P(DifSylkExport, SylkCellsHaveTheirRowsColumnsAndFormats)
{
    // SYLK is read back as UTF-8.
    const QStringList lines = Lines(Run(xSYLK, QStringLiteral("a.slk")));
    // The four P records are the number formats in order, referred to below by position: P0 is the
    // date and P2 the date-time.
    EXPECT_EQ(lines.mid(0, 6),
              (QStringList{QStringLiteral("ID;PTEXPORTX"), QStringLiteral("P;Pm/d/yyyy"),
                           QStringLiteral("P;Ph:mm\\ AM/PM"), QStringLiteral("P;Pm/d/yyyy h:mm\\ AM/PM"),
                           QStringLiteral("P;P\"$\"#,##0.00_);;[Red]\\(\"$\"#,##0.00\\)"),
                           QStringLiteral("C;X1;Y1;K\"id\"")}));
    EXPECT_TRUE(lines.contains(QStringLiteral("C;X1;Y2;K1")));
    // Inside a SYLK string the quotes stay single and each semicolon is doubled.
    EXPECT_TRUE(lines.contains(QStringLiteral("C;X2;Y3;K\"say \"hi\";; a,b\"")));
    EXPECT_TRUE(lines.contains(QStringLiteral("C;X4;Y3;K-0.5")));
    EXPECT_TRUE(lines.contains(QStringLiteral("F;P0;FG0G;X5;Y2")));
    EXPECT_TRUE(lines.contains(QStringLiteral("C;X5;Y2;K45351")));
    EXPECT_TRUE(lines.contains(QStringLiteral("F;P2;FG0G;X6;Y2")));
    // The fraction is 13:45:30 as part of a day: 49530 / 86400 = 0.5732638889.
    EXPECT_TRUE(lines.contains(QStringLiteral("C;X6;Y2;K45351.5732638889")));
    // A missing date writes nothing; a missing text an empty one.
    EXPECT_TRUE(lines.filter(QStringLiteral(";X5;Y3")).isEmpty());
    EXPECT_TRUE(lines.contains(QStringLiteral("C;X2;Y4;K\"\"")));
    // Column 9 (X9, the long note) gets the width of 255 characters.
    EXPECT_TRUE(lines.contains(QStringLiteral("F;W9 9 255")));
    // E closes the file, and an empty element follows the final CRLF.
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{QStringLiteral("E"), QString()}));

    Export.SetOptions({});
    // Without captions, the first cell after the ID and the four P records is the id of the first
    // row, now at Y1.
    EXPECT_EQ(Lines(Run(xSYLK, QStringLiteral("b.slk")))[5], QStringLiteral("C;X1;Y1;K1"));
}

INSTANTIATE_TEST_SUITE_P(Backends, DifSylkExport, ::testing::Values(BackendKind::MariaDb, BackendKind::Sqlite),
                         BackendName);

using DifSylkReadBack = ReadBackTest;

TEST_F(DifSylkReadBack, CalcReadsBothFormatsAsTheSourceRows)
{
    auto sources = OpenSources();
    ASSERT_FALSE(sources.empty());
    QStringList files;
    std::map<QString, std::vector<QStringList>> expected;
    for (auto& [name, source] : sources)
        for (TExportType type : {xDIF, xSYLK}) {
            // Each file is named "<source>-<ext>.<ext>", so the DIF and SYLK files of one source
            // never collide.
            const QString file = source->Run(
                type, Env.Env.WorkDir() + QStringLiteral("/%1-%2.%2").arg(name, ExportTypeExtensions[type]));
            files << file;
            // The source rows include the caption row, so row 0 is compared as text and data
            // starts at r = 1.
            expected[file] = source->SourceRows();
        }
    const Converted converted = ConvertWithLibreOffice(
        files, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("csv"), Env.Env.WorkDir());
    // The test is skipped rather than failed when LibreOffice cannot convert.
    if (!converted.Error.isEmpty())
        GTEST_SKIP() << converted.Error.toStdString();
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(converted.Texts.contains(file));
        const auto rows = ReadCsvText(converted.Texts[file], Env.Env.WorkDir());
        const std::vector<QStringList>& source = expected[file];
        ASSERT_EQ(rows.size(), source.size());
        const bool dif = file.endsWith(QLatin1String(".dif"));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            SCOPED_TRACE(r);
            ASSERT_EQ(rows[r].size(), 9);
            for (int c = 0; c < 9; ++c) {
                const QString want = NoControls(source[r][c]);
                const QString& got = rows[r][c];
                bool number = false;
                const double value = want.toDouble(&number);
                // Any want that parses as a number is compared as a double, so differences such as
                // "-0.5" against "-0.50" do not fail. Row 0 (captions) is always compared as text.
                if (number && r > 0)
                    EXPECT_DOUBLE_EQ(got.toDouble(), value) << c;
                else if (r > 0 && !dif && (c == 4 || c == 5) && !want.isEmpty())
                    // SYLK dates come back in their formats.
                    EXPECT_EQ(QDateTime::fromString(got, c == 4 ? QStringLiteral("M/d/yyyy")
                                                                : QStringLiteral("M/d/yyyy h:mm AP")),
                              QDateTime::fromString(want.left(c == 4 ? 10 : 16),
                                                    c == 4 ? QStringLiteral("yyyy-MM-dd")
                                                           : QStringLiteral("yyyy-MM-dd HH:mm")));
                else if (r > 0 && !dif && c == 6 && !want.isEmpty())
                    EXPECT_EQ(QTime::fromString(got, QStringLiteral("h:mm AP")),
                              QTime::fromString(want.left(5), QStringLiteral("HH:mm")));
                else if (dif)
                    // DIF is read in the Windows code page.
                    EXPECT_EQ(got, QString::fromLatin1(ToWindows1252(want))
                                       .replace(QChar(0x80), QChar(0x20AC))
                                       .replace(QChar(0x96), QChar(0x2013))
                                       .replace(QChar(0x93), QChar(0x201C))
                                       .replace(QChar(0x94), QChar(0x201D)))
                        << c;
                else
                    EXPECT_EQ(got, want.left(255)) << c;
            }
        }
    }
}

} // namespace
