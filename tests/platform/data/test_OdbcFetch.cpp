// Whole results fetched through the MariaDB ODBC driver, which hands rows over in blocks: results
// of many blocks, with NULLs and long values spread over them, arrive value for value as the
// server's own protocol (the native layer) delivers them; values its structs cannot hold keep
// their rows. Through the SQLite3 driver, whose column types are declarations or guesses that any
// value may break, every value arrives as the sqlite3 client reads it.
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

const bool registered = UseTestApplication();

// The rows of sql as the mariadb client prints them in batch mode: tab between the values, NULL
// for a null.
QStringList RowsAsTheClientPrints(const TRecordStore& s)
{
    QStringList rows;
    for (qsizetype r = 0; r < s.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < s.ColumnCount(); ++c)
            cells << (s.IsNull(r, c) ? QStringLiteral("NULL") : s.TextAt(r, c));
        rows << cells.join(u'\t');
    }
    return rows;
}

class OdbcBlockFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PortOpen(MySqlTestPort().toInt()))
            GTEST_SKIP() << "the MariaDB test server is not running on 127.0.0.1:" << MySqlTestPort().toStdString()
                         << " (scripts/mariadb-test.sh start)";
        Native.SetHostName(QStringLiteral("127.0.0.1"));
        Native.SetPort(MySqlTestPort());
        Native.SetLogin(QStringLiteral("tavlo"));
        Native.SetPassword(QStringLiteral("tavlo-test"));
        Native.SetDatabase(QStringLiteral("tavlo_test"));
        Native.Connect();
        Odbc.SetConnectionString(MariaDbOdbcConnectionString());
        Odbc.Open();
    }

    void NativeExec(const QString& sql)
    {
        TZMySqlQuery q;
        q.SetDatabase(&Native);
        q.SQL() << sql;
        q.ExecSQL();
    }

    // The rows of sql over ODBC (read into o, for further checks) and natively, each as the mariadb
    // client prints them.
    void ExpectBothRoutesGive(const QString& sql, const QStringList& client, TADOQuery& o)
    {
        o.SetConnection(&Odbc);
        o.SQL() << sql;
        o.Open();
        EXPECT_EQ(RowsAsTheClientPrints(*o.Store()), client);
        EXPECT_TRUE(Odbc.Errors().isEmpty()) << Odbc.Errors().value(0).Description.toStdString();
        TZMySqlQuery n;
        n.SetDatabase(&Native);
        n.SQL() << sql;
        n.Open();
        EXPECT_EQ(RowsAsTheClientPrints(*n.Store()), client) << "the native route";
    }

    // The rows of sql through each layer, compared cell by cell as text and as nulls.
    void ExpectSameRows(const QString& sql, qsizetype rows)
    {
        TZMySqlQuery n;
        n.SetDatabase(&Native);
        n.SQL() << sql;
        n.Open();
        TADOQuery o;
        o.SetConnection(&Odbc);
        o.SetCommandTimeout(0);
        o.SQL() << sql;
        o.Open();
        const TRecordStore& a = *n.Store();
        const TRecordStore& b = *o.Store();
        ASSERT_EQ(a.RowCount(), rows);
        ASSERT_EQ(b.RowCount(), rows);
        ASSERT_EQ(a.ColumnCount(), b.ColumnCount());
        int differences = 0;
        for (qsizetype r = 0; r < rows && differences < 5; ++r)
            for (int c = 0; c < a.ColumnCount(); ++c)
                if (a.IsNull(r, c) != b.IsNull(r, c) || a.TextAt(r, c) != b.TextAt(r, c)) {
                    ADD_FAILURE() << "row " << r << ", column " << a.ColumnAt(c).Name.toStdString() << ": native "
                                  << (a.IsNull(r, c) ? "NULL" : a.TextAt(r, c).left(40).toStdString()) << ", ODBC "
                                  << (b.IsNull(r, c) ? "NULL" : b.TextAt(r, c).left(40).toStdString());
                    ++differences;
                }
        EXPECT_TRUE(Odbc.Errors().isEmpty()) << Odbc.Errors().value(0).Description.toStdString();
    }

    TZMySqlDatabase Native;
    TADOConnection Odbc;
};

TEST_F(OdbcBlockFetch, ManyBlocksArriveValueForValue)
{
    NativeExec(QStringLiteral("drop table if exists odbc_fetch_blocks"));
    NativeExec(QStringLiteral("create table odbc_fetch_blocks (id int primary key, big bigint, amount decimal(12,3), "
                              "name varchar(40), stamp datetime(3), day date, flag tinyint, ratio double, "
                              "memo text)"));
    // 5,000 rows: several blocks of the driver. Every column has NULLs somewhere; a few memo
    // values are far longer than what comes with a block, in some blocks and not others.
    NativeExec(QStringLiteral("set max_recursive_iterations = 10000"));
    NativeExec(QStringLiteral(
        "insert into odbc_fetch_blocks with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000) "
        "select i, if(i % 7 = 0, null, i * 1000000007), if(i % 9 = 0, null, i / 8), "
        "if(i % 5 = 0, null, concat('name ', i, ' ü')), "
        "if(i % 13 = 0, null, timestamp'2021-03-04 05:06:07.125' + interval i minute), "
        "if(i % 17 = 0, null, date'1999-12-31' + interval i day), if(i % 19 = 0, null, i % 100), "
        "if(i % 23 = 0, null, i / 3e0), "
        "case when i % 11 = 0 then null when i in (1500, 1501, 4999) then repeat(concat('long ', i, ' '), 400) "
        "else concat('memo ', i) end from n"));
    ExpectSameRows(QStringLiteral("select * from odbc_fetch_blocks order by id"), 5000);
    // Less than one block, and exactly one row.
    ExpectSameRows(QStringLiteral("select * from odbc_fetch_blocks where id <= 30 order by id"), 30);
    ExpectSameRows(QStringLiteral("select * from odbc_fetch_blocks where id = 1501"), 1);
    NativeExec(QStringLiteral("drop table odbc_fetch_blocks"));
}

// Times beyond a day (a MySQL time runs from -838 to +838 hours) and fractions of a second. The
// bound block fetch and the row-at-a-time fetch (a long text in the row) read them alike.
TEST_F(OdbcBlockFetch, RowsWithTimesBeyondADayAreAllShownAsTheClientShowsThem)
{
    NativeExec(QStringLiteral("drop table if exists odbc_fetch_times"));
    NativeExec(QStringLiteral("create table odbc_fetch_times (id int primary key, wake time, exact time(3), "
                              "day date, notes longtext)"));
    NativeExec(QStringLiteral("insert into odbc_fetch_times values "
                              "(1, '08:30:00', '23:59:59.5', '2024-02-29', 'plain'), "
                              "(2, '25:00:00', '838:59:59.999', '1999-12-31', null), "
                              "(3, '-838:59:59', '-838:59:59.000', null, 'x'), "
                              "(4, '838:59:59', '-00:00:00.001', '2000-01-01', ''), "
                              "(5, null, null, null, 'nulls'), "
                              "(6, '-00:00:01', '100:00:00.250', '1000-01-01', 'last')"));
    for (const char* sql : {"select id, wake, exact, day from odbc_fetch_times order by id",
                            "select * from odbc_fetch_times order by id"}) {
        SCOPED_TRACE(sql);
        const QString text = QString::fromLatin1(sql);
        const QStringList client = MariaDbClientRows(text);
        ASSERT_EQ(client.size(), 6);
        TADOQuery o;
        ExpectBothRoutesGive(text, client, o);
    }
    NativeExec(QStringLiteral("drop table odbc_fetch_times"));
}

// Dates MariaDB keeps outside the calendar: zero dates and datetimes (stored in a non-strict
// sql_mode) and days a month lacks (ALLOW_INVALID_DATES), in nullable and NOT NULL columns, beside
// ordinary values and NULLs. The driver hands them over as NULL without a word; they must show as
// the server holds them, in the block fetch and in the row-at-a-time fetch (the dates bound, or
// read after the long text) alike.
TEST_F(OdbcBlockFetch, DatesOutsideTheCalendarAreShownAsTheClientShowsThem)
{
    NativeExec(QStringLiteral("drop table if exists odbc_fetch_dates"));
    NativeExec(QStringLiteral("create table odbc_fetch_dates (id int primary key, day date, at datetime, "
                              "stamp timestamp null, exact datetime(6), due date not null, notes longtext)"));
    NativeExec(QStringLiteral("set session sql_mode = ''"));
    NativeExec(QStringLiteral("insert into odbc_fetch_dates values "
                              "(1, '0000-00-00', '0000-00-00 00:00:00', '0000-00-00 00:00:00', "
                              "'0000-00-00 00:00:00.000000', '0000-00-00', 'zero'), "
                              "(2, '2024-01-00', '2024-00-05 10:00:00', null, '0000-01-01 00:00:00.5', "
                              "'2024-00-00', null), "
                              "(3, '2024-02-29', '2024-02-29 23:59:59', '2024-02-29 12:00:00', "
                              "'1000-01-01 00:00:00.000001', '9999-12-31', 'plain'), "
                              "(4, null, null, null, null, '0000-00-00', '')"));
    NativeExec(QStringLiteral("set session sql_mode = 'ALLOW_INVALID_DATES'"));
    NativeExec(QStringLiteral("insert into odbc_fetch_dates values "
                              "(5, '2024-02-30', '2024-02-31 10:00:00', null, '2023-04-31 01:02:03.250000', "
                              "'2024-04-31', 'invalid')"));
    for (const char* sql : {"select id, day, at, stamp, exact, due from odbc_fetch_dates order by id",
                            "select * from odbc_fetch_dates order by id",
                            "select id, notes, day, at, stamp, exact, due from odbc_fetch_dates order by id"}) {
        SCOPED_TRACE(sql);
        const QString text = QString::fromLatin1(sql);
        const QStringList client = MariaDbClientRows(text);
        ASSERT_EQ(client.size(), 5);
        TADOQuery o;
        ExpectBothRoutesGive(text, client, o);
        // Still dates to the grid, the editors and the exports.
        EXPECT_EQ(o.Store()->ColumnAt(o.Store()->ColumnIndex(QStringLiteral("day"))).Type, ftDate);
        EXPECT_EQ(o.Store()->ColumnAt(o.Store()->ColumnIndex(QStringLiteral("at"))).Type, ftDateTime);
    }
    NativeExec(QStringLiteral("drop table odbc_fetch_dates"));
}

// A file of values that no declared type describes: expressions, a column without a type, text
// in NUMERIC, INTEGER and BLOB columns, a blob in an untyped one, a text holding NUL.
class OdbcSqliteValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        File = QDir(Env.WorkDir()).filePath(QStringLiteral("values.db"));
        SqliteClientRows(
            File, QStringLiteral("create table prices (id integer primary key, price numeric, u, n numeric, "
                                 "b blob, i integer, r real, note text);"
                                 "insert into prices values (1, 5, 7, 3, x'0102', 1, 1.5, 'one');"
                                 "insert into prices values (2, 12.99, 'x', 'abc', 'x', 'seven', 'soon', 'two');"
                                 "insert into prices values (3, null, 11.5, 0.1, null, 2.5, 2, null);"
                                 "insert into prices values (4, 0.1, x'00ff', 12, x'', null, null, 'four');"
                                 "insert into prices values (5, 2, 'x' || char(0) || 'y', 1e300, null, 3, 0.25, '');"));
        Conn.SetConnectionString(
            QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"").arg(File));
        Conn.Open();
    }

    // The rows of sql, held until the next one.
    const TRecordStore& Open(const QString& sql)
    {
        Query = std::make_unique<TADOQuery>();
        Query->SetConnection(&Conn);
        Query->SQL() << sql;
        Query->Open();
        return *Query->Store();
    }

    TempEnvironment Env;
    QString File;
    TADOConnection Conn;
    std::unique_ptr<TADOQuery> Query;
};

// The sqlite3 client's reading of each value: its text, a blob as quote() writes it. (A text
// holding NUL reaches every reader, the client and the driver alike, up to the NUL: hex() shows
// the rest.)
QString AsTheClientReads(const char* column)
{
    return QStringLiteral("case typeof(%1) when 'blob' then quote(%1) else %1 end").arg(QLatin1String(column));
}

QStringList RowsAsTheSqliteClientPrints(const TRecordStore& s)
{
    QStringList rows;
    for (qsizetype r = 0; r < s.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < s.ColumnCount(); ++c)
            cells << s.TextAt(r, c);
        rows << cells.join(u'\t');
    }
    return rows;
}

TEST_F(OdbcSqliteValues, ValuesOfNoDeclaredTypeOrAnotherKindReadAsTheClientReadsThem)
{
    QStringList wrapped;
    for (const char* c : {"coalesce(price, 0)", "u", "n", "b", "i", "r", "note"})
        wrapped << AsTheClientReads(c);
    const QString reference =
        QStringLiteral("select id, %1 from prices order by id").arg(wrapped.join(QLatin1String(", ")));
    const QStringList client = SqliteClientRows(File, reference);
    ASSERT_EQ(client.size(), 5);
    const TRecordStore& s = Open(QStringLiteral("select id, coalesce(price, 0), u, n, b, i, r, note from prices "
                                                "order by id"));
    EXPECT_EQ(RowsAsTheSqliteClientPrints(s), client);
    EXPECT_TRUE(Conn.Errors().isEmpty()) << Conn.Errors().value(0).Description.toStdString();

    // Numbers stay numbers where every value is one, exact where integers and reals meet; the
    // others are text.
    struct Expected {
        const char* Column;
        TFieldType Type;
    };
    for (const Expected& e : {Expected{"id", ftInteger}, Expected{"coalesce(price, 0)", ftBCD}, Expected{"u", ftString},
                              Expected{"n", ftString}, Expected{"b", ftString}, Expected{"i", ftString},
                              Expected{"r", ftString}, Expected{"note", ftMemo}}) {
        const int c = s.ColumnIndex(QLatin1String(e.Column));
        ASSERT_GE(c, 0) << e.Column;
        EXPECT_EQ(s.ColumnAt(c).Type, e.Type) << e.Column;
    }
}

// Where every value is what the column says, the column keeps its type, as it does with no rows.
TEST_F(OdbcSqliteValues, ColumnsWhoseValuesAllFitTheirTypeKeepIt)
{
    struct Case {
        const char* Sql;
        TFieldType Type;
        QStringList Texts;
    };
    const Case cases[] = {
        {"select b from prices where typeof(b) = 'blob' order by id", ftBytes, {"0x0102", "0x"}},
        {"select i from prices where typeof(i) = 'integer' order by id", ftInteger, {"1", "3"}},
        {"select r from prices where id in (1, 5) order by id", ftFloat, {"1.5", "0.25"}},
        {"select price from prices where id in (1, 2, 5) order by id", ftBCD, {"5", "12.99", "2"}},
        {"select price from prices where id in (2, 4) order by id", ftFloat, {"12.99", "0.1"}},
        {"select i + 1 from prices where id = 1", ftInteger, {"2"}},
        {"select i from prices where id > 100", ftInteger, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Sql);
        const TRecordStore& s = Open(QLatin1String(k.Sql));
        EXPECT_EQ(s.ColumnAt(0).Type, k.Type);
        EXPECT_EQ(RowsAsTheSqliteClientPrints(s), k.Texts);
    }
}

// In a column of several kinds each value keeps SQLite's own: the text '42' and the integer 42,
// the text '3.0' and the real 3.0, a blob and a text that reads like one, each as typeof() tells.
TEST_F(OdbcSqliteValues, EachValueOfAColumnOfSeveralKindsKeepsItsOwn)
{
    SqliteClientRows(File, QStringLiteral("create table kinds (id integer primary key, v);"
                                          "insert into kinds (v) values (42), ('42'), (3.0), ('3.0'), (x'00ff'),"
                                          " ('X''00FF'''), (9007199254740993), (''), (null), (-0.5);"));
    const QStringList client =
        SqliteClientRows(File, QStringLiteral("select typeof(v) || ':' || quote(v) from kinds order by id"));
    ASSERT_EQ(client.size(), 10);
    for (const char* sql : {"select v from kinds order by id", "select v, id from kinds order by id",
                            "select (select v from kinds k where k.id = kinds.id) from kinds order by id"}) {
        SCOPED_TRACE(sql);
        const TRecordStore& s = Open(QLatin1String(sql));
        ASSERT_EQ(s.RowCount(), 10);
        EXPECT_TRUE(s.ColumnAt(0).Mixed);
        QStringList ours;
        for (qsizetype r = 0; r < s.RowCount(); ++r) {
            const QString text = s.TextAt(r, 0);
            if (s.IsNull(r, 0)) {
                ours << QStringLiteral("null:NULL");
                continue;
            }
            switch (s.ValueKindAt(r, 0)) {
            case TRecordStore::Storage::Int64: ours << QStringLiteral("integer:") + text; break;
            case TRecordStore::Storage::Double: ours << QStringLiteral("real:") + text; break;
            case TRecordStore::Storage::Bytes: ours << QStringLiteral("blob:") + text; break;
            case TRecordStore::Storage::Text:
                ours << QStringLiteral("text:'") + QString(text).replace(u'\'', QLatin1String("''")) + u'\'';
                break;
            }
        }
        EXPECT_EQ(ours, client);
    }
}

} // namespace
