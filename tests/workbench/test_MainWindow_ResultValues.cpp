// What the Results grid and an export show of values a driver's types do not describe: MariaDB
// times beyond a day through its ODBC driver, SQLite values of no
// declared type (or of another kind than declared) through the SQLite3 driver. Each is compared
// with the server's own client.
#include "workbench/MainWindow.h"

#include "platform/data/DataSetModel.h"
#include "tests/workbench/ResultsTestSupport.h"

#include <QProcess>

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
    if (!PortOpen(MySqlTestPort().toInt()))
        GTEST_SKIP() << "the MariaDB test server is not running on 127.0.0.1:" << MySqlTestPort().toStdString();
    TADOConnection* c = OveltDM1->MainADOConnection;
    c->SetConnectionString(MariaDbOdbcConnectionString());
    c->Open();
    FForm->UseConnection(skStandard);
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
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, sys\n"
                                 "for row in csv.reader(open(sys.argv[1], encoding='utf-8', newline='')):\n"
                                 "    print('\\t'.join(row))\n"),
                  out});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts), client);
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
}

} // namespace
