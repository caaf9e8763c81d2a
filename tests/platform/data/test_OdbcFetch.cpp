// Whole results fetched through the MariaDB ODBC driver, which hands rows over in blocks: results
// of many blocks, with NULLs and long values spread over them, arrive value for value as the
// server's own protocol (the native layer) delivers them.
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

const bool registered = UseTestApplication();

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

} // namespace
