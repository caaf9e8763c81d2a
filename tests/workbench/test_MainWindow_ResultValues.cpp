// What the Results grid and an export show of values a driver's types do not describe: MariaDB
// times beyond a day and zero dates through its ODBC driver, SQLite values of no declared type,
// of another kind than declared or of several kinds in one column through the SQLite3 driver.
// Each is compared with the server's own client. What the fetch says of values it could not read
// whole reaches the messages window. Every writer takes every value the grid shows.
#include "workbench/MainWindow.h"

#include "platform/data/DataSetModel.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/workbench/ExportRoadSupport.h"
#include "tests/workbench/ResultsTestSupport.h"
#include "workbench/MessagesWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const bool registered = UseWorkbenchTestApplication();

class ResultValues : public ResultsWindowTest {
protected:
    // The cells of the grid's first columns, each row as the clients print it: tab between the cells.
    QStringList GridRows(int columns) const
    {
        const DataSetModel* m = FForm->DBResultsModel;
        QStringList rows;
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < std::min(columns, m->columnCount()); ++c)
                cells << m->index(r, c).data().toString();
            rows << cells.join(u'\t');
        }
        return rows;
    }

    // Over the SQLite file made by setup: the grid of sql and its CSV export as read by Python show
    // what the sqlite3 client shows of clientSql.
    void ExpectSqliteGridAndCsvAsTheClient(const QString& setup, const QString& sql, const QString& clientSql,
                                           int columns)
    {
        SqliteClientRows(SqliteFile(), setup);
        ConnectSQLite();
        const QStringList client = SqliteClientRows(SqliteFile(), clientSql);
        ASSERT_FALSE(client.isEmpty());
        Run(sql);
        EXPECT_EQ(GridRows(columns), client);

        const QString out = QDir(FEnv.WorkDir()).filePath(QStringLiteral("values.csv"));
        Run(sql + QStringLiteral(" :>> @outfile=%1").arg(out));
        EXPECT_EQ(CsvRowsAsPythonReadsThem(out), client);
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    }
};

TEST_F(ResultValues, EveryRowOfTheMariaDbOdbcDriverIsInTheGridAsTheClientShowsIt)
{
    if (!ConnectWindowToMariaDb(FForm, QStringLiteral("tavlo_test"), true))
        GTEST_SKIP() << "the MariaDB test server is not running on 127.0.0.1:" << MySqlTestPort().toStdString();
    TADOConnection* c = OveltDM1->MainADOConnection;
    c->Execute(QStringLiteral("drop table if exists grid_times"));
    c->Execute(QStringLiteral("create table grid_times (id int primary key, wake time, exact time(3), day date, "
                              "notes longtext)"));
    c->Execute(
        QStringLiteral("insert into grid_times values (1, '08:30:00', '23:59:59.5', '2024-02-29', 'a'), "
                       "(2, '25:00:00', '838:59:59.999', '1999-12-31', 'b'), "
                       "(3, '-838:59:59', null, '2000-01-01', null), (4, null, '-00:00:00.001', null, 'd'), "
                       "(5, '838:59:59', '100:00:00.250', '1000-01-01', 'e'), (6, '-00:00:01', null, null, 'f')"));
    // In blocks, and a row at a time (the long text, which the grid shows as a memo).
    for (const char* sql : {"select id, wake, exact, day from grid_times order by id",
                            "select id, wake, exact, day, notes from grid_times order by id"}) {
        SCOPED_TRACE(sql);
        const QString text = QString::fromLatin1(sql);
        Run(text);
        QStringList client =
            MariaDbClientRows(QStringLiteral("select id, wake, exact, day from grid_times order by id"));
        ASSERT_EQ(client.size(), 6);
        for (QString& row : client) { // the grid shows NULL as an empty cell
            QStringList cells = row.split(u'\t');
            for (QString& cell : cells)
                if (cell == QLatin1String("NULL"))
                    cell.clear();
            row = cells.join(u'\t');
        }
        EXPECT_EQ(GridRows(4), client);
    }
    c->Execute(QStringLiteral("drop table grid_times"));
}

// Regression: the MariaDB ODBC driver handed zero dates and datetimes over as NULL, so the grid
// and the exports showed empty cells where the server holds 0000-00-00.
TEST_F(ResultValues, ZeroDatesOfTheMariaDbOdbcDriverShowInTheGridAndTheCsvExportAsTheClientShowsThem)
{
    if (!ConnectWindowToMariaDb(FForm, QStringLiteral("tavlo_test"), true))
        GTEST_SKIP() << "the MariaDB test server is not running on 127.0.0.1:" << MySqlTestPort().toStdString();
    TADOConnection* c = OveltDM1->MainADOConnection;
    c->Execute(QStringLiteral("drop table if exists grid_dates"));
    c->Execute(
        QStringLiteral("create table grid_dates (id int primary key, day date, at datetime, due date not null)"));
    c->Execute(QStringLiteral("set session sql_mode = 'ALLOW_INVALID_DATES'"));
    c->Execute(QStringLiteral("insert into grid_dates values (1, '0000-00-00', '0000-00-00 00:00:00', '0000-00-00'), "
                              "(2, '2024-02-30', '2024-02-31 10:00:00', '2024-00-00'), "
                              "(3, '2024-02-29', '2024-02-29 23:59:59', '1999-12-31')"));
    const QString sql = QStringLiteral("select id, day, at, due from grid_dates order by id");
    const QStringList client = MariaDbClientRows(sql);
    ASSERT_EQ(client.size(), 3);
    Run(sql);
    EXPECT_EQ(GridRows(4), client);

    const QString out = QDir(FEnv.WorkDir()).filePath(QStringLiteral("dates.csv"));
    Run(sql + QStringLiteral(" :>> @outfile=%1").arg(out));
    QStringList rows = CsvRowsAsPythonReadsThem(out);
    if (!rows.isEmpty() && rows.first().startsWith(QLatin1String("id\t")))
        rows.removeFirst(); // the header line
    EXPECT_EQ(rows, client);
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    c->Execute(QStringLiteral("drop table grid_dates"));
}

// Regression: what the fetch says of the values it got (here PostgreSQL's driver, which gives an
// unbounded varchar 255 characters and cuts a longer value) stayed in the connection, shown on
// SQL Server and Access only. It reaches the messages window once per statement.
TEST_F(ResultValues, TheFetchsWarningsReachTheMessagesWindowOnAStandardConnection)
{
    if (const QString why = PostgreSqlTestServerProblem(); !why.isEmpty()) {
        if (PostgreSqlTestServerStarted())
            FAIL() << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    TADOConnection* c = OveltDM1->MainADOConnection;
    c->SetConnectionString(PostgreSqlOdbcConnectionString());
    c->Open();
    FForm->UseConnection(skStandard);
    c->Execute(QStringLiteral("drop table if exists grid_long_names"));
    c->Execute(QStringLiteral("create table grid_long_names (id int, name varchar)"));
    c->Execute(QStringLiteral("insert into grid_long_names values (1, repeat('x', 2000)), (2, 'short')"));
    Run(QStringLiteral("select id, name from grid_long_names order by id"));
    const QString text = FForm->MessagesWindowOf(FForm->QueryTab)->MessagesText();
    const QString warning = QStringLiteral("Data of column \"name\" was truncated by the driver.");
    EXPECT_EQ(text.count(warning), 1) << text.toStdString();
    // A statement whose values all arrive says nothing of the kind.
    Run(QStringLiteral("select id from grid_long_names order by id"));
    EXPECT_FALSE(FForm->MessagesWindowOf(FForm->QueryTab)->MessagesText().contains(warning));
    c->Execute(QStringLiteral("drop table grid_long_names"));
}

TEST_F(ResultValues, SqliteValuesOfNoDeclaredTypeShowInTheGridAndTheCsvExportAsTheClientShowsThem)
{
    // The client's reading: a blob as quote() writes it; a text holding NUL goes up to the NUL
    // there as through the driver.
    ExpectSqliteGridAndCsvAsTheClient(
        QStringLiteral("create table items (id integer primary key, price numeric, u, n numeric, label text);"
                       "insert into items values (1, 5, 7, 3, 'one');"
                       "insert into items values (2, 12.99, 'x', 'abc', 'two');"
                       "insert into items values (3, null, 11.5, 0.1, 'three');"
                       "insert into items values (4, 0.1, x'00ff', 12, 'four');"
                       "insert into items values (5, 2, 'x' || char(0) || 'y', 1e300, 'five');"),
        QStringLiteral("select id, coalesce(price, 0) as price, u, n from items order by id"),
        QStringLiteral("select id, coalesce(price, 0), case typeof(u) when 'blob' then quote(u) else u end, n "
                       "from items order by id"),
        4);
}

// Regression: a text reading like a blob literal in a BLOB column showed as the bytes it spells,
// a text '3.0' among numbers as 3, and an integer past 2^53 among reals rounded to a double's
// digits. Each value shows as it is, whatever else its column holds.
TEST_F(ResultValues, SqliteValuesOfSeveralKindsInOneColumnShowInTheGridAndTheCsvExportAsTheClientShowsThem)
{
    ExpectSqliteGridAndCsvAsTheClient(
        QStringLiteral("create table kinds (id integer primary key, b blob, m, x);"
                       "insert into kinds values (1, x'42', 3, 0.5);"
                       "insert into kinds values (2, 'X''42''', '3.0', 9007199254740993);"
                       "insert into kinds values (3, x'00ff', 2.5, -9007199254740993);"
                       "insert into kinds values (4, x'', 3.0, 2);"),
        QStringLiteral("select id, b, coalesce(m, 0) as m, coalesce(x, 0) as x from kinds order by id"),
        QStringLiteral("select id, case typeof(b) when 'blob' then quote(b) else b end, m, x from kinds order by id"),
        4);
}

} // namespace

namespace {

// The values no writer may fail on or change, each as the server holds it: MariaDB's zero and
// invalid dates, durations, BIT(64) and unsigned bigint at their top, numbers of more digits than
// a double holds, empty text and a binary column (left out, and said so); PostgreSQL's NaN and
// infinities. Every writer of the window's grid, read back by a reader of its own, shows each cell
// as the grid does.
class HostileValues : public ExportRoad, public ::testing::WithParamInterface<bool> {
protected:
    bool PostgreSql() const { return GetParam(); }

    // The grid as the user sees it: the captions, then each row's cells.
    std::vector<QStringList> GridTable(const QString& leftOut) const
    {
        const DataSetModel* m = FForm->DBResultsModel;
        std::vector<QStringList> rows(1);
        std::vector<int> shown;
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() != leftOut) {
                shown.push_back(c);
                rows[0] << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            }
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c : shown)
                cells << m->index(r, c).data().toString();
            rows.push_back(cells);
        }
        return rows;
    }
};

// The rows of a fixed-width text (the text writer's and the clipboard's) split at blanks, as the
// grid's cells split the same way: a changed, cut or missing value shows.
std::vector<QStringList> Words(const std::vector<QStringList>& rows)
{
    std::vector<QStringList> out;
    for (const QStringList& row : rows)
        out.push_back(row.join(u' ').split(u' ', Qt::SkipEmptyParts));
    return out;
}
std::vector<QStringList> FixedWidthWords(const QString& text)
{
    std::vector<QStringList> out;
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1String("--")))
            out.push_back(line.split(u' ', Qt::SkipEmptyParts));
    return out;
}

// Regression: the Excel export of MariaDB's zero dates failed as a whole ("Export Failed.
// '00000000' is not a valid date") and wrote nothing, as did SYLK's, and PostgreSQL's infinities;
// BIT(64) with its top bit set was -1 in every export; integers past 15 digits came back rounded
// from the spreadsheets.
TEST_P(HostileValues, EveryWriterWritesThemAsTheGridShowsThem)
{
    QString sql;
    if (PostgreSql()) {
        if (const QString why = PostgreSqlTestServerProblem(); !why.isEmpty()) {
            if (PostgreSqlTestServerStarted())
                FAIL() << why.toStdString();
            GTEST_SKIP() << why.toStdString();
        }
        Psql(QStringLiteral("drop table if exists grid_hostile;"
                            "create table grid_hostile (id int, f float8, r real, n numeric, big numeric(30,0), "
                            "e varchar(5), bin bytea);"
                            "insert into grid_hostile values (1, 'NaN', 'Infinity', 'NaN', "
                            "123456789012345678901234567890, '', '\\x41ff'),"
                            "(2, '-Infinity', '-Infinity', 12345678901234567890.5, -9007199254740993, 'x', null),"
                            "(3, 1.5, 0.25, -0.5, 0, null, null)"));
        TADOConnection* c = OveltDM1->MainADOConnection;
        c->SetConnectionString(PostgreSqlOdbcConnectionString());
        c->Open();
        FForm->UseConnection(skStandard);
        sql = QStringLiteral("select * from grid_hostile order by id");
    } else {
        MariaDbClientRows(QStringLiteral(
            "set session sql_mode = 'ALLOW_INVALID_DATES'; drop table if exists grid_hostile;"
            "create table grid_hostile (id int, d date, dt datetime, t time, b64 bit(64), u bigint unsigned, "
            "big decimal(30,0), e varchar(5), bin varbinary(4));"
            "insert into grid_hostile values (1, '0000-00-00', '0000-00-00 00:00:00', '838:59:59', "
            "x'FFFFFFFFFFFFFFFF', 18446744073709551615, 123456789012345678901234567890, '', 0x41FF),"
            "(2, '2024-02-30', '2024-02-31 10:00:00', '-00:00:01', x'8000000000000000', 9007199254740993, "
            "-99999999999999999999, 'x', null),"
            "(3, '2024-00-00', '2024-00-00 00:00:00', '-838:59:59', b'0', 0, 0, null, null)"));
        sql = QStringLiteral("select * from grid_hostile order by id");
    }
    Run(sql);
    ASSERT_EQ(FForm->DBResultsModel->rowCount(), 3);
    const std::vector<QStringList> grid = GridTable(QStringLiteral("bin"));
    // The grid shows what the server's own client shows (a BIT as its number: b64+0), NULL empty.
    const QChar separator = PostgreSql() ? u'|' : u'\t';
    QStringList client =
        PostgreSql()
            ? Psql(QStringLiteral("select id, f, r, n, big, e from grid_hostile order by id"))
            : MariaDbClientRows(QStringLiteral("select id, d, dt, t, b64+0, u, big, e from grid_hostile order by id"));
    for (QString& row : client)
        row.replace(QRegularExpression(QStringLiteral("(^|\t)NULL(?=\t|$)")), QStringLiteral("\\1"));
    QStringList shown;
    for (std::size_t r = 1; r < grid.size(); ++r)
        shown << grid[r].join(separator);
    EXPECT_EQ(shown, client);

    struct Case {
        TExportType Type;
        const char* File; // none: the clipboard
    };
    const Case cases[] = {
        {xHTML, "hostile.htm"},
        {xMicrosoft_Word, "hostile.doc"},
        {xMicrosoft_Excel, "hostile.xls"},
        {xText, "hostile.txt"},
        {xRichText, "hostile.rtf"},
        {xText_Comma_Delimited, "hostile.csv"},
        {xText_Tab_Delimited, "hostile.tab"},
        {xDIF, "hostile.dif"},
        {xSYLK, "hostile.slk"},
        {xClipboard, nullptr},
    };
    QMap<TExportType, QString> files;
    QMap<TExportType, QStringList> warnings;
    for (const Case& c : cases) {
        SCOPED_TRACE(ExportTypeNames[c.Type].toStdString());
        FDialogs->Messages.clear();
        const QString file = c.File ? QDir(FEnv.WorkDir()).filePath(QLatin1String(c.File)) : QString();
        if (c.File)
            FDialogs->FileAnswers.push_back(file);
        if (c.Type == xDIF || c.Type == xSYLK) {
            // Not offered by the window's choice dialog: its component runs them as configured.
            TExportDBGrid* exporter = FForm->ExportDBGrid1;
            exporter->SetExportType(c.Type);
            exporter->SetViewOnly(false);
            WhenModal([](QWidget* w) {
                if (auto* options = qobject_cast<TExportOptionsForm*>(w))
                    options->ExportBtn->click();
            });
            EXPECT_TRUE(exporter->RunExport());
        } else {
            EXPECT_TRUE(Export(c.Type, !c.File, QString()));
        }
        for (const auto& m : FDialogs->Messages) {
            EXPECT_NE(m.Type, mtError) << m.Text.toStdString();
            if (m.Type == mtWarning)
                warnings[c.Type] << m.Text;
        }
        files[c.Type] = file;
    }
    const QString binary = QStringLiteral(" holds no binary values: the columns \"bin\" were left out.");
    for (const Case& c : cases)
        EXPECT_TRUE(warnings[c.Type].value(0).startsWith(ExportTypeNames[c.Type] + binary))
            << warnings[c.Type].join(u'|').toStdString();
    // The spreadsheets name the cells they hold as text, with their columns (DIF holds every date
    // as text).
    const QString numbers =
        PostgreSql() ? QStringLiteral("\"f\", \"r\", \"n\", \"big\"") : QStringLiteral("\"b64\", \"u\", \"big\"");
    const QString dates = PostgreSql() ? numbers : QStringLiteral("\"d\", \"dt\", \"t\", ") + numbers;
    for (TExportType type : {xMicrosoft_Excel, xSYLK, xDIF})
        EXPECT_TRUE(warnings[type].value(0).contains(QStringLiteral("their text instead: %1, in the columns %2.")
                                                         .arg(PostgreSql()   ? 8
                                                              : type == xDIF ? 6
                                                                             : 15)
                                                         .arg(type == xDIF ? numbers : dates)))
            << ExportTypeNames[type].toStdString() << ": " << warnings[type].join(u'|').toStdString();

    using namespace exporttest;
    EXPECT_EQ(ReadCsv(files[xText_Comma_Delimited], QStringLiteral(",")), grid);
    // The tab-delimited captions end with a tab; an HTML cell is never empty.
    std::vector<QStringList> tab = grid, page = grid;
    tab[0] << QString();
    for (QStringList& row : page)
        for (QString& cell : row)
            cell = ParsedCell(cell);
    EXPECT_EQ(ReadCsv(files[xText_Tab_Delimited], QStringLiteral("\t")), tab);
    EXPECT_EQ(ParseHtml(files[xHTML]).Rows, page);
    for (TExportType type : {xText, xClipboard}) {
        QString text =
            type == xClipboard ? QGuiApplication::clipboard()->text() : QString::fromUtf8(ReadBytes(files[type]));
        EXPECT_EQ(FixedWidthWords(text), Words(grid)) << ExportTypeNames[type].toStdString();
    }
    // The documents and the spreadsheets as LibreOffice opens them.
    const Converted sheets = ConvertWithLibreOffice({files[xMicrosoft_Excel], files[xDIF], files[xSYLK]},
                                                    QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                                                    QStringLiteral("csv"), FEnv.WorkDir());
    if (!sheets.Error.isEmpty())
        GTEST_SKIP() << sheets.Error.toStdString();
    for (TExportType type : {xMicrosoft_Excel, xDIF, xSYLK})
        EXPECT_EQ(ReadCsvText(sheets.Texts.value(files[type]), FEnv.WorkDir()), grid)
            << ExportTypeNames[type].toStdString();
    const Converted documents =
        ConvertWithLibreOffice({files[xMicrosoft_Word], files[xRichText]}, QStringLiteral("txt:Text (encoded):UTF8"),
                               QStringLiteral("txt"), FEnv.WorkDir());
    QStringList cells;
    for (const QStringList& row : grid)
        cells << row;
    for (TExportType type : {xMicrosoft_Word, xRichText}) {
        QString text = documents.Texts.value(files[type]);
        text.remove(QChar(0xFEFF));
        EXPECT_EQ(text.split(u'\n').mid(0, cells.size()), cells) << ExportTypeNames[type].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, HostileValues, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSql" : "MariaDb"; });

} // namespace
