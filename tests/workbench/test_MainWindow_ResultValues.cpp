// What the Results grid and an export show of values a driver's types do not describe: MariaDB
// times beyond a day and zero dates through its ODBC driver, SQLite values of no
// declared type (or of another kind than declared) through the SQLite3 driver. Each is compared
// with the server's own client. What the fetch says of values it could not read whole reaches the
// messages window.
#include "workbench/MainWindow.h"

#include "platform/data/DataSetModel.h"
#include "tests/workbench/ResultsTestSupport.h"
#include "workbench/MessagesWindow.h"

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
    SqliteClientRows(SqliteFile(),
                     QStringLiteral("create table items (id integer primary key, price numeric, u, n numeric, "
                                    "label text);"
                                    "insert into items values (1, 5, 7, 3, 'one');"
                                    "insert into items values (2, 12.99, 'x', 'abc', 'two');"
                                    "insert into items values (3, null, 11.5, 0.1, 'three');"
                                    "insert into items values (4, 0.1, x'00ff', 12, 'four');"
                                    "insert into items values (5, 2, 'x' || char(0) || 'y', 1e300, 'five');"));
    ConnectSQLite();
    const QString sql = QStringLiteral("select id, coalesce(price, 0) as price, u, n from items order by id");
    // The client's reading: a blob as quote() writes it; a text holding NUL goes up to the NUL
    // there as through the driver.
    const QStringList client = SqliteClientRows(
        SqliteFile(), QStringLiteral("select id, coalesce(price, 0), case typeof(u) when 'blob' then quote(u) else u "
                                     "end, n from items order by id"));
    ASSERT_EQ(client.size(), 5);
    Run(sql);
    EXPECT_EQ(GridRows(4), client);

    const QString out = QDir(FEnv.WorkDir()).filePath(QStringLiteral("items.csv"));
    Run(sql + QStringLiteral(" :>> @outfile=%1").arg(out));
    EXPECT_EQ(CsvRowsAsPythonReadsThem(out), client);
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
}

} // namespace
