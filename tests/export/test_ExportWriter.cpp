// The writer base's cell values, patterns and temporary files under fixed regional settings.
#include "export/ExportWriter.h"

#include "export/ExportComponent.h"
#include "export/ExportWriterFactory.h"
#include "export/HtmlWriter.h"
#include "tests/export/ExportTestSupport.h"

#include <sys/stat.h>

using namespace exporttest;

namespace {

// As in the dialog tests, this forces UseTestApplication to run before any test here.
const bool registered = UseTestApplication();

// A writer over a small SQLite result, to ask the cell operations.
class WriterBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test as soon as Open returns a non-empty error text, so no
        // test body runs without the result set.
        ASSERT_TRUE(Db.Open(Env.Env.WorkDir(), QStringLiteral("select id, name from %1 order by id")).isEmpty());
        Grid = std::make_unique<ResultGrid>(Db.DataSet());
        Export.SetDBGrid(&Grid->View);
        // The writer is made last, from the component that is already attached to the grid view.
        Writer = CreateExportWriter(&Export, xHTML, Env.Env.WorkDir() + QStringLiteral("/w.htm"));
    }
    // Only the two separators change; the other regional settings stay as the fixture created
    // them.
    void Settings(QChar decimal, QChar thousand)
    {
        Writer->Settings.DecimalSeparator = decimal;
        Writer->Settings.ThousandSeparator = thousand;
    }

    ExportEnvironment Env;
    SqliteBackend Db;
    std::unique_ptr<ResultGrid> Grid;
    TExportDBGrid Export;
    std::unique_ptr<TCustomExport> Writer;
};

TEST_F(WriterBase, RegionalSettingsComeFromTheOverrides)
{
    EXPECT_EQ(Writer->Settings.ShortDateFormat, QStringLiteral("M/d/yyyy"));
    // The pattern lower-cases the month letters: "M/d/yyyy" becomes "m/d/yyyy".
    EXPECT_EQ(Writer->DatePattern(), QStringLiteral("m/d/yyyy"));
    EXPECT_EQ(Writer->MoneyPattern(), QStringLiteral("\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)"));
    EXPECT_EQ(Export.CaptionPadding, 1);
}

TEST_F(WriterBase, NumbersAreCleanedAndRecognisedByTheSettings)
{
    struct Case {
        QChar Decimal, Thousand;
        const char* Text;
        const char* Clean; // with fallback "F"
        bool Number;
    };
    // With '.' as decimal and ',' as thousands, "1,234.50" cleans to "1234.50" but is not a number
    // as typed. With the separators swapped, "1.5" cleans to "15" because the dot is then a
    // thousands mark. Exponent forms such as "1e5" count as numbers, yet cleaning gives the
    // fallback for them. A lone "-" is kept by cleaning but is no number.
    const Case cases[] = {
        {'.', ',', "1,234.50", "1234.50", false},
        {'.', ',', "$1,234.50", "F", false},
        {'.', ',', "-5", "-5", true},
        {'.', ',', "", "F", false},
        {'.', ',', "  12 ", "12", true},
        {'.', ',', "1.5", "1.5", true},
        {',', '.', "1.5", "15", false},
        {',', '.', "1,5", "1,5", true},
        {',', '.', "1.234,5", "1234,5", false},
        {'.', ',', "1e5", "F", true},
        {'.', ',', "+.5", "F", true},
        {'.', ',', "1e", "F", false},
        {'.', ',', "-", "-", false},
        {'.', ',', "12a", "F", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Settings(c.Decimal, c.Thousand);
        // The fallback "F" appears in the expected texts wherever cleaning gives up, so it is easy
        // to tell apart from a cleaned value.
        EXPECT_EQ(Writer->CleanNumberText(QString::fromUtf8(c.Text), QStringLiteral("F")), QString::fromUtf8(c.Clean));
        EXPECT_EQ(Writer->IsNumberText(QString::fromUtf8(c.Text)), c.Number);
    }
    Settings(',', '.');
    // Only the first comma becomes a dot: "1,5,6" gives "1.5,6".
    EXPECT_EQ(Writer->DotDecimal(QStringLiteral("1,5,6")), QStringLiteral("1.5,6"));
}

TEST_F(WriterBase, SpreadsheetPatternsFollowOptionsAndSettings)
{
    struct TimeCase {
        TExportOptions Options;
        const char* Am;
        const char* Pattern;
    };
    // Without Time24HourFormat a non-empty AM string adds " AM/PM", while an empty AM string gives
    // a 24-hour pattern even though the option is not set.
    const TimeCase times[] = {
        {{TimeDisplaySeconds, Time24HourFormat}, "AM", "h:mm:ss"},
        {{}, "AM", "h:mm\\ AM/PM"},
        {{TimeDisplaySeconds}, "", "h:mm:ss"},
        {{Time24HourFormat}, "AM", "h:mm"},
    };
    for (const TimeCase& c : times) {
        // The options are set on the component, and the writer reads them from there when it
        // builds the pattern.
        Export.SetOptions(c.Options);
        Writer->Settings.TimeAMString = QString::fromLatin1(c.Am);
        EXPECT_EQ(Writer->TimePattern(), QString::fromLatin1(c.Pattern));
    }
    Export.SetOptions({Time24HourFormat});
    Writer->Settings.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    Writer->Settings.DateSeparator = QLatin1Char('.');
    // The date pattern with lower-case month letters, a space and the time pattern: "dd.MM.yyyy"
    // plus "h:mm" gives "dd.mm.yyyy h:mm".
    EXPECT_EQ(Writer->DateTimePattern(), QStringLiteral("dd.mm.yyyy h:mm"));

    struct MoneyCase {
        int Positive, Negative, Digits;
        const char* Currency;
        const char* Pattern;
    };
    // Digits sets the decimal part: 0 leaves "#,##0." with a bare dot and 3 gives ".000". A
    // negative format of 16 leaves nothing after "[Red]".
    const MoneyCase money[] = {
        {0, 0, 2, "$", "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)"},
        {3, 8, 2, "€", "#,##0.00\" €\"_);[Red]\\-#,##0.00\" €\""},
        {1, 5, 0, "kr", "#,##0.\"kr\"_);[Red]\\-#,##0.\"kr\""},
        {2, 12, 3, "Fr.", "\"Fr. \"#,##0.000_);[Red]\"Fr. -\"#,##0.000"},
        {0, 16, 2, "$", "\"$\"#,##0.00_);[Red]"},
    };
    for (const MoneyCase& c : money) {
        Writer->Settings.CurrencyFormat = c.Positive;
        Writer->Settings.NegCurrFormat = c.Negative;
        Writer->Settings.CurrencyDecimals = c.Digits;
        Writer->Settings.CurrencyString = QString::fromUtf8(c.Currency);
        EXPECT_EQ(Writer->MoneyPattern(), QString::fromUtf8(c.Pattern));
    }
}

TEST_F(WriterBase, CellKindsAndTexts)
{
    // With NumberRows set, column 0 holds the row number and has no column info of its own.
    Export.SetOptions({ShowColHeaders, NumberRows});
    Export.Columns = {{QStringLiteral("Item"), std::nullopt},
                      {QStringLiteral("id"), TExportColumnInfo{ckNumber}},
                      {QStringLiteral("x"), TExportColumnInfo{ckOther}}};
    EXPECT_EQ(Writer->GetCellKind(1, QStringLiteral("abc")), ckText); // the caption row
    Writer->LastItemNumber = 1;
    // Once a data row is current, the row-number column is a number cell, and a column declared
    // ckNumber stays ckNumber even for "abc".
    EXPECT_EQ(Writer->GetCellKind(0, QStringLiteral("1")), ckNumber);
    EXPECT_EQ(Writer->GetCellKind(1, QStringLiteral("abc")), ckNumber);
    // A ckOther column becomes a number cell only when its text reads as a number: "2.5" does,
    // "2.5x" does not.
    EXPECT_EQ(Writer->GetCellKind(2, QStringLiteral("2.5")), ckNumber);
    EXPECT_EQ(Writer->GetCellKind(2, QStringLiteral("2.5x")), ckOther);

    TAutoCleanupStringList values;
    values.push_back({QStringLiteral("v"), TExportItemInfo{true, QStringLiteral("shown"), 0}});
    values.push_back({QStringLiteral("memo"), TExportItemInfo{false, QStringLiteral("(MEMO)"), 0}});
    values.push_back({QStringLiteral("plain"), std::nullopt});
    // An entry whose flag is true gives its display text; a false flag gives the raw string, not
    // "(MEMO)"; an entry with no info gives its string.
    EXPECT_EQ(TCustomExport::CellText(values, 0), QStringLiteral("shown"));
    EXPECT_EQ(TCustomExport::CellText(values, 1), QStringLiteral("memo"));
    EXPECT_EQ(TCustomExport::CellText(values, 2), QStringLiteral("plain"));

    // A tab becomes the first replacement and CR LF becomes a single line replacement, while
    // another control character such as 0x01 is dropped.
    EXPECT_EQ(TCustomExport::ConvertControlChars(u"a\tb\r\nc\x01", u"<T>", u"<L>"), QStringLiteral("a<T>b<L>c"));
    EXPECT_EQ(TCustomExport::KeepChars(u"1a/2b 3", u"0123456789/ "), QStringLiteral("1/2 3"));
    EXPECT_EQ(InsertBeforeChar(u"say \"hi\"", QLatin1Char('"'), QLatin1Char('"')), QStringLiteral("say \"\"hi\"\""));
    EXPECT_EQ(DashLine(3), QStringLiteral("---"));
    // Only the file name's extension is replaced; the dot in the folder "a.b" is left alone, and a
    // name without an extension gets one added.
    EXPECT_EQ(ChangeFileExtension(QStringLiteral("/t/a.b/expAB.TMP"), QStringLiteral("htm")),
              QStringLiteral("/t/a.b/expAB.htm"));
    EXPECT_EQ(ChangeFileExtension(QStringLiteral("/t/a.b/name"), QStringLiteral("htm")),
              QStringLiteral("/t/a.b/name.htm"));
    // Tokens are counted from 1 and split at semicolons, so the empty text between ";;" is token
    // 2; index 0 and index 4 are both outside "a;;c" and throw.
    EXPECT_EQ(GetToken(QStringLiteral("a;;c"), 2), QString());
    EXPECT_EQ(GetToken(QStringLiteral("a;;c"), 3), QStringLiteral("c"));
    for (int n : {0, 4}) {
        QString error;
        try {
            GetToken(QStringLiteral("a;;c"), n);
        } catch (const Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, QStringLiteral("There is no Token \"%1\" in the String \"a;;c\"").arg(n));
    }
}

TEST_F(WriterBase, DatesAreReadInTheUsersOrder)
{
    struct Case {
        const char* Format;
        QChar Separator;
        const char* Text;
        int Year, Month, Day;
    };
    const Case cases[] = {
        {"M/d/yyyy", '/', "2/29/2024", 2024, 2, 29},
        {"dd.MM.yyyy", '.', "31.12.1999 (Fri)", 1999, 12, 31},
        {"yyyy-MM-dd", '-', "2000-01-02", 2000, 1, 2},
    };
    for (const Case& c : cases) {
        Writer->Settings.ShortDateFormat = QString::fromLatin1(c.Format);
        Writer->Settings.DateSeparator = c.Separator;
        // The fields are taken in the order of ShortDateFormat, split at DateSeparator, and text
        // after the date such as " (Fri)" is ignored.
        EXPECT_EQ(Writer->ParseDate(QString::fromLatin1(c.Text)), EncodeDate(c.Year, c.Month, c.Day)) << c.Text;
    }
    Writer->Settings.ShortDateFormat = QStringLiteral("M/d/yyyy");
    Writer->Settings.DateSeparator = QLatin1Char('/');
    // The PM marker moves 1:30:15 to 13:30:15.
    EXPECT_DOUBLE_EQ(Writer->ParseDateTime(QStringLiteral("1/2/2003 1:30:15 PM")),
                     EncodeDate(2003, 1, 2) + EncodeTime(13, 30, 15, 0));
    EXPECT_THROW(Writer->ParseDate(QStringLiteral("no date")), EConvertError);
}

TEST_F(WriterBase, InvariantDateTimesAndDurationsAreReadAsTheFieldsGiveThem)
{
    struct Stamp {
        const char* Text;
        int Year, Month, Day, Hour, Minute, Second, Ms; // Year 0: a time alone
    };
    const Stamp stamps[] = {
        {"2024-02-29", 2024, 2, 29, 0, 0, 0, 0},
        {"  2024-02-29 13:45:30  ", 2024, 2, 29, 13, 45, 30, 0},
        {"2024-02-29T13:45", 2024, 2, 29, 13, 45, 0, 0},
        {"1999-12-31 23:59:59.5", 1999, 12, 31, 23, 59, 59, 500},
        {"1999-12-31 00:00:00.123456789", 1999, 12, 31, 0, 0, 0, 123},
        {"7:05", 0, 0, 0, 7, 5, 0, 0},
        {"T08:00:01", 0, 0, 0, 8, 0, 1, 0},
        {"23:59:59.04", 0, 0, 0, 23, 59, 59, 40},
    };
    for (const Stamp& c : stamps) {
        SCOPED_TRACE(c.Text);
        // A time with no date has 0 as its date part, so its expected value is the time alone.
        const TDateTime date = c.Year ? EncodeDate(c.Year, c.Month, c.Day) : 0;
        // Surrounding spaces are trimmed and 'T' may stand in for the space. The fraction is read
        // as milliseconds: ".5" gives 500 and ".04" gives 40, and digits past the third are cut,
        // so nine digits give 123.
        EXPECT_DOUBLE_EQ(Writer->ParseDateTime(QString::fromLatin1(c.Text)),
                         date + EncodeTime(c.Hour, c.Minute, c.Second, c.Ms));
        if (c.Year) {
            // On a text that also carries a time, ParseDate keeps only the date part.
            EXPECT_DOUBLE_EQ(Writer->ParseDate(QString::fromLatin1(c.Text)), date);
        }
    }
    // Not the invariant form, so read in the user's order, where they are no dates either.
    for (const char* text : {"2024-02-30", "2024-02-29 24:00", "2024-02-29 12:60", "12:00:00.1234567890",
                             "2024-02-29x", "123:00"})
        EXPECT_THROW(Writer->ParseDateTime(QString::fromLatin1(text)), EConvertError) << text;

    struct Duration {
        const char* Text;
        bool BeyondDay;
    };
    // A duration passes only with two-digit minutes and seconds and nothing but whitespace around
    // it. Thus "25:0" and "25:000" fail, while a trailing dot in "25:00:00." is accepted. A sign
    // separated from the hours by a space, eleven hour digits, a text with no colon, or a leading
    // date all fail. "-00:00:01" passes because it is negative, even though it is shorter than a
    // day.
    const Duration durations[] = {
        {"23:59:59", false},  {"24:00:00", true},       {"-00:00:01", true},     {" 838:59:59 ", true},
        {"100:00", true},     {"12:00:00.250", false},  {"25:00:00.", true},     {"\t25:00\n", true},
        {"25:0", false},      {"25:000", false},        {"25:00:0", false},      {"- 25:00", false},
        {"", false},          {"25", false},            {"99999999999:00", false}, {"2024-02-29 25:00", false},
    };
    for (const Duration& d : durations)
        EXPECT_EQ(TCustomExport::IsTimeBeyondDay(QString::fromLatin1(d.Text)), d.BeyondDay) << d.Text;
}

TEST_F(WriterBase, FooterPatternsUseTheThousandSeparator)
{
    TFormatSettings fs;
    // With default settings "%.0n" groups the thousands, giving "1,234".
    EXPECT_EQ(FormatFooterText(QStringLiteral("Rows: %.0n"), 1234, fs), QStringLiteral("Rows: 1,234"));
    fs.ThousandSeparator = QLatin1Char('.');
    fs.DecimalSeparator = QLatin1Char(',');
    // "%.0n" groups with the thousand separator, while "%.1f" uses only the decimal separator:
    // 1234 gives "1.234" and "1234,0".
    EXPECT_EQ(FormatFooterText(QStringLiteral("Rows: %.0n / %.1f"), 1234, fs), QStringLiteral("Rows: 1.234 / 1234,0"));
}

TEST_F(WriterBase, TemporaryFilesAreNewPrivateAndRemovedAtTheEnd)
{
    const QString a = TCustomExport::MakeTempFileName(QStringLiteral("htm"));
    const QString b = TCustomExport::MakeTempFileName(QStringLiteral("htm"));
    EXPECT_NE(a, b);
    for (const QString& name : {a, b}) {
        EXPECT_TRUE(name.startsWith(Env.TempDir + QStringLiteral("/exp"))) << name.toStdString();
        EXPECT_TRUE(name.endsWith(QLatin1String(".htm")));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
        // Mode 0600 gives the file to its owner alone, and size 0 shows the name was created
        // empty, not merely chosen.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_TRUE(ExportTempFiles().contains(name));
    }
    // A file someone else put there is neither written through nor removed.
    const QString foreign = Env.TempDir + QStringLiteral("/expforeign.htm");
    ASSERT_TRUE(QFile(foreign).open(QIODevice::WriteOnly));
    DeleteExportTempFiles();
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_TRUE(QFile::exists(foreign));
    // Deleting also empties the list, so a second DeleteExportTempFiles has nothing left to
    // remove.
    EXPECT_TRUE(ExportTempFiles().isEmpty());
}

} // namespace

namespace {

// A small SQLite result in a grid with its export component, saving to files.
class GridExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Open(env.Env.WorkDir(), QStringLiteral("select id, name from %1 order by id")).isEmpty());
        grid = std::make_unique<ResultGrid>(db.DataSet());
        exporter.SetDBGrid(&grid->View);
        // ViewOnly is turned off for every test that uses this fixture.
        exporter.SetViewOnly(false);
    }
    ExportEnvironment env;
    SqliteBackend db;
    std::unique_ptr<ResultGrid> grid;
    TExportDBGrid exporter;
};
// Both suites share the fixture unchanged; the separate names only group their tests.
class WriterProgress : public GridExport {};
class WriterTarget : public GridExport {};

// The progress window a run is given, as the export dialogs install it.
TEST_F(WriterProgress, ARunShowsStepsAndFreesItsProgressWindow)
{
    exporter.SetExportType(xText_Comma_Delimited);
    QStringList events;
    struct Recorder : TExportProgress {
        QStringList* Events;
        explicit Recorder(QStringList* events) : Events(events) {}
        ~Recorder() override { *Events << QStringLiteral("freed"); }
        void Show() override { *Events << QStringLiteral("show"); }
        void StepProgress(int n) override { *Events << QStringLiteral("step %1").arg(n); }
        void Hide() override { *Events << QStringLiteral("hide"); }
    };
    // The factory receives the caption, the panel text, the summary format and the item count, and
    // records them as a single "create" event.
    SetExportProgressFactory([&](const QString& caption, const QString& panel, const QString& format, int count) {
        events << QStringLiteral("create %1|%2|%3|%4").arg(caption, panel, format).arg(count);
        return std::make_unique<Recorder>(&events);
    });
    exporter.SetExportFile(env.Env.WorkDir() + QStringLiteral("/a.csv"));
    // A file export logs show, four steps and the release, with no "hide" before the window is
    // freed.
    EXPECT_TRUE(exporter.RunExport());
    // The count is the source's item count (unknown, -1, for this ODBC result).
    EXPECT_EQ(
        events,
        (QStringList{
            QStringLiteral("create Exporting...||%d Items Exported in %.2f Seconds.|%1").arg(exporter.GetItemCount()),
            QStringLiteral("show"), QStringLiteral("step 1"), QStringLiteral("step 2"), QStringLiteral("step 3"),
            QStringLiteral("step 4"), QStringLiteral("freed")}));

    // The clipboard hides it before its message; without ShowProgress there is none.
    events.clear();
    exporter.SetExportType(xClipboard);
    EXPECT_TRUE(exporter.RunExport());
    // Only the last two events are compared, so the clipboard run's earlier steps are left out.
    EXPECT_EQ(events.mid(events.size() - 2), (QStringList{QStringLiteral("hide"), QStringLiteral("freed")}));
    EXPECT_EQ(env.Dialogs->Texts(), QStringList{QStringLiteral("Successfully Exported to Clipboard")});
    events.clear();
    // With ShowProgress removed the factory is never called, so not even a "create" event appears.
    exporter.SetOptions(exporter.Options() - TExportOptions{ShowProgress});
    EXPECT_TRUE(exporter.RunExport());
    EXPECT_TRUE(events.isEmpty());
    // The installed lambda captures the local events list by reference, so it is cleared before
    // that list goes out of scope.
    SetExportProgressFactory({});
}

// Regression: a target the user named was truncated first and written in place, so a full disk
// left a short file instead of the old one; the failure message named no cause.
TEST_F(WriterTarget, AFailedExportOnAReadOnlyOrFullFolderKeepsTheOldFileAndSaysWhy)
{
    // No progress window is made in these runs, so the only dialog texts are the export's own
    // messages.
    exporter.SetOptions(exporter.Options() - TExportOptions{ShowProgress});
    const std::pair<TExportType, const char*> types[] = {
        {xText_Comma_Delimited, "out.csv"}, {xText, "out.txt"},     {xHTML, "out.htm"},
        {xMicrosoft_Excel, "out.xls"},      {xRichText, "out.rtf"}, {xSYLK, "out.slk"},
    };
    for (const auto& [type, name] : types) {
        SCOPED_TRACE(name);
        ExpectFailedSavesKeepTheOldFile(QString::fromLatin1(name), [&](const QString& path) {
            // The messages are cleared for each attempt, so the text returned belongs to that
            // attempt alone.
            env.Dialogs->Messages.clear();
            exporter.SetExportType(type);
            exporter.SetExportFile(path);
            EXPECT_FALSE(exporter.RunExport());
            // The helper receives every message of the attempt, joined by line breaks.
            return env.Dialogs->Texts().join(u'\n');
        });
    }
}

} // namespace

namespace {

// Cells a format cannot hold as they are are reported once, after the run, with their number and
// columns; what the reader gets is checked against the same cells.
using AlteredCells = WriterTest;

TEST_P(AlteredCells, EachWriterNamesTheCellsItCutOrChanged)
{
    struct Case {
        TExportType Type;
        const char* Locale;
        const char* File;
        QString Warning;
    };
    // Both Excel cases expect the same text, whichever locale is set.
    const QString excel =
        QStringLiteral("An Excel worksheet cell holds at most 255 characters, all of the Windows-1252 code page. "
                       "Cells cut, or with characters shown as \"?\": 3, in the columns \"name\", \"note\".");
    const Case cases[] = {
        {xMicrosoft_Excel, "00000409", "v2.xls", excel},
        {xMicrosoft_Excel, "00000407", "v5.xls", excel},
        {xSYLK, "00000409", "a.slk",
         QStringLiteral("A SYLK cell holds at most 255 characters. Cells cut: 1, in the columns \"note\".")},
        {xDIF, "00000409", "a.dif",
         QStringLiteral("A DIF file holds only characters of the Windows-1252 code page. Cells with characters shown "
                        "as \"?\": 2, in the columns \"name\".")},
        // Plain text holds every character.
        {xText_Comma_Delimited, "00000409", "a.csv", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        Env.Dialogs->Messages.clear();
        // The locale is set before each run, so each writer starts with that case's regional
        // settings.
        Env.SetInternational({{"Locale", c.Locale}});
        Run(c.Type, QString::fromLatin1(c.File));
        // An empty expected warning means the run must show no message at all.
        if (c.Warning.isEmpty()) {
            EXPECT_TRUE(Env.Dialogs->Messages.empty());
            continue;
        }
        // The cells are counted across the whole run and reported in a single message, so exactly
        // one text is expected.
        ASSERT_EQ(Env.Dialogs->Texts(), QStringList{c.Warning});
        EXPECT_EQ(Env.Dialogs->Messages.front().Type, mtWarning);
    }
    // Nothing to report: no warning at all.
    Export.SetOptions({ShowColHeaders});
    Source.Db->DataSet()->Fields(1)->SetVisible(false);
    Source.Db->DataSet()->Fields(8)->SetVisible(false);
    Env.Dialogs->Messages.clear();
    Run(xMicrosoft_Excel, QStringLiteral("clean.xls"));
    Run(xSYLK, QStringLiteral("clean.slk"));
    Run(xDIF, QStringLiteral("clean.dif"));
    // The messages of all three runs are checked together, and any text that appears is printed
    // with the failure.
    EXPECT_TRUE(Env.Dialogs->Messages.empty()) << Env.Dialogs->Texts().join(QLatin1Char('|')).toStdString();
}

// Each test runs once on each backend, and BackendName supplies the instance names.
INSTANTIATE_TEST_SUITE_P(Backends, AlteredCells, ::testing::Values(BackendKind::MariaDb, BackendKind::Sqlite),
                         BackendName);

} // namespace
