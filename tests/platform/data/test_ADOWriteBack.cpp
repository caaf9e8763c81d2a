// Rows of an ADO data set written back to their table through the MariaDB ODBC driver: names and
// values that break naive SQL, NULL and binary data, checked through the server's own client;
// results that cannot be located in one table stay read-only and say why. Through FreeTDS, names
// and values beyond U+FFFF reach the TDS test server whole. Through the SQLite3 driver, numbers
// are written and compared as SQLite's own.
#include "platform/data/ADODB.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const bool registered = UseTestApplication();

// A column name with a back quote, a quote, a blank and a question mark: quoting or parameter
// markers done wrong break the statement.
const QString kHostile = QStringLiteral("we`ird 'col?");
const QString kAwkward = QStringLiteral("it's a \\ back`slash \"q\" Grüße 名");

class ADOWriteBack : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PortOpen(MySqlTestPort().toInt()))
            GTEST_SKIP() << "the MariaDB test server is not running (scripts/mariadb-test.sh start)";
        Conn.SetConnectionString(MariaDbOdbcConnectionString());
        Conn.Open();
        Conn.Execute(QStringLiteral("drop table if exists wb_items, wb_other, wb_keyless, wb_nullkey"));
        Conn.Execute(QStringLiteral("create table wb_items (id int auto_increment primary key, `we``ird 'col?` "
                                    "varchar(80) character set utf8mb4, n decimal(8,2), b varbinary(16), "
                                    "d datetime, note varchar(20) default 'fresh')"));
        Conn.Execute(QStringLiteral("insert into wb_items values (1, 'one', 1.50, null, '2024-01-02 03:04:05', 'x'), "
                                    "(2, 'two', null, x'00ff', null, 'y')"));
        Conn.Execute(QStringLiteral("create table wb_other (id int primary key, v int)"));
        Conn.Execute(QStringLiteral("insert into wb_other values (1, 10)"));
        Conn.Execute(QStringLiteral("create table wb_keyless (a int, b int)"));
        Conn.Execute(QStringLiteral("insert into wb_keyless values (1, 2)"));
        // A unique index lets NULL stand in many rows.
        Conn.Execute(QStringLiteral("create table wb_nullkey (u int unique, v varchar(10))"));
        Conn.Execute(QStringLiteral("insert into wb_nullkey values (null, 'first'), (null, 'second'), (3, 'third')"));
    }
    void TearDown() override
    {
        if (Conn.Connected())
            Conn.Execute(QStringLiteral("drop table if exists wb_items, wb_other, wb_keyless, wb_nullkey"));
    }

    void Open(TADODataSet& ds, const QString& sql)
    {
        ds.SetConnection(&Conn);
        ds.SetWriteBack(true);
        ds.SetCommandText(sql);
        ds.Open();
    }

    // The table as the server's own client reads it: exact texts through hex().
    static QStringList Rows()
    {
        return MariaDbClientRows(QStringLiteral("select id, hex(`we``ird 'col?`), n, hex(b), d, note from "
                                                "tavlo_test.wb_items order by id"));
    }

    TADOConnection Conn;
};

QString Hex(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toHex().toUpper());
}

TEST_F(ADOWriteBack, EditsInsertsAndDeletesReachTheTable)
{
    TADODataSet ds;
    Open(ds, QStringLiteral("select id, `we``ird 'col?`, n, b, d, note from wb_items order by id"));
    ASSERT_TRUE(ds.CanModify()) << ds.ReadOnlyReason().toStdString();
    EXPECT_TRUE(ds.ReadOnlyReason().isEmpty());

    // Quotes, backslashes and non-ASCII text; NULL; bytes that are no text.
    ds.First();
    ds.Edit();
    ds.Fields(1)->SetValue(kAwkward);
    ds.Fields(2)->Clear();
    ds.Fields(3)->SetValue(QByteArray("\x00\x01'\\\xfe", 5));
    ds.Post();
    ds.Next();
    ds.Edit();
    ds.Fields(2)->SetValue(QStringLiteral("7.25"));
    ds.Fields(4)->SetValue(QStringLiteral("2023-12-31 23:59:58"));
    ds.Post();
    // A row given back the values it holds is found all the same.
    ds.Edit();
    ds.Fields(5)->SetValue(QStringLiteral("y"));
    ds.Post();
    EXPECT_EQ(ds.State(), dsBrowse);

    // An insert leaves the key and the note to the table, then shows what it made of them.
    ds.Append();
    ds.Fields(1)->SetValue(QStringLiteral("new ' row"));
    ds.Fields(2)->SetValue(QStringLiteral("3"));
    ds.Post();
    EXPECT_EQ(ds.Fields(0)->AsInteger(), 3);
    EXPECT_EQ(ds.Fields(5)->AsString(), QStringLiteral("fresh"));
    EXPECT_EQ(ds.Fields(2)->AsString(), QStringLiteral("3.00"));

    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("1\t%1\tNULL\t0001275CFE\t2024-01-02 03:04:05\tx").arg(Hex(kAwkward)),
                                   QStringLiteral("2\t%1\t7.25\t00FF\t2023-12-31 23:59:58\ty").arg(Hex("two")),
                                   QStringLiteral("3\t%1\t3.00\tNULL\tNULL\tfresh").arg(Hex("new ' row"))}));

    ds.First();
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(MariaDbClientRows(QStringLiteral("select id from tavlo_test.wb_items order by id")),
              (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
}

TEST_F(ADOWriteBack, ARowThatIsGoneCannotBeLocatedAndTheEditStays)
{
    TADODataSet ds;
    Open(ds, QStringLiteral("select id, `we``ird 'col?` from wb_items order by id"));
    ASSERT_TRUE(ds.CanModify());
    ASSERT_EQ(MariaDbClientRows(QStringLiteral("delete from tavlo_test.wb_items where id = 1")), QStringList{});
    ds.Edit();
    ds.Fields(1)->SetValue(QStringLiteral("lost"));
    try {
        ds.Post();
        ADD_FAILURE() << "the post went through";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Row cannot be located for updating"));
    }
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(ds.Fields(1)->AsString(), QStringLiteral("lost"));
    ds.Cancel();
    EXPECT_THROW(ds.Delete(), EDatabaseError);
    EXPECT_EQ(ds.RecordCount(), 2);
}

// A key moved onto a key the server finds taken, or an edit of a row that went behind the grid,
// is refused by the server's own answer: the edit stays for the user and no other row changes.
TEST_F(ADOWriteBack, AKeyChangeThatTheServerCannotApplyKeepsTheEdit)
{
    struct Case {
        const char* What;
        bool DeleteFirst; // the edited row is deleted behind the grid
        int NewKey;
        const char* Error;
    };
    const Case cases[] = {
        {"onto a key another row holds", false, 2, "Duplicate entry '2'"},
        {"of a row that is gone, onto a key another row holds", true, 2, "Row cannot be located for updating"},
        {"of a row that is gone, onto a free key", true, 9, "Row cannot be located for updating"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TearDown();
        SetUp();
        TADODataSet ds;
        Open(ds, QStringLiteral("select id, `we``ird 'col?` from wb_items order by id"));
        ASSERT_TRUE(ds.CanModify());
        if (c.DeleteFirst)
            MariaDbClientRows(QStringLiteral("delete from tavlo_test.wb_items where id = 1"));
        const QStringList before = Rows();
        ds.First();
        ds.Edit();
        ds.Fields(0)->SetValue(c.NewKey);
        ds.Fields(1)->SetValue(QStringLiteral("moved"));
        try {
            ds.Post();
            ADD_FAILURE() << "the post went through";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Error))) << e.Message().toStdString();
        }
        EXPECT_EQ(ds.State(), dsEdit);
        EXPECT_EQ(ds.Fields(0)->AsInteger(), c.NewKey);
        EXPECT_EQ(ds.Fields(1)->AsString(), QStringLiteral("moved"));
        EXPECT_EQ(Rows(), before);
        ds.Cancel();
    }
}

TEST_F(ADOWriteBack, ResultsThatNoTableLocatesStayReadOnlyAndSayWhy)
{
    struct Case {
        const char* Sql;
        const char* Reason;
    };
    const Case cases[] = {
        {"select i.id, o.v from wb_items i join wb_other o on o.id = i.id", "several tables"},
        {"select a, b from wb_keyless", "no key"},
        {"select u, v from wb_nullkey", "no key"},
        // One table read twice: the key of the one reading does not locate the other's row.
        {"select c.id, p.`we``ird 'col?` from wb_items c join wb_items p on p.id = c.id + 1", "several tables"},
        {"select c.id, p.id as next from wb_items c join wb_items p on p.id = c.id + 1", "several tables"},
        {"select `we``ird 'col?` from wb_items", "no key"},
        {"select 1 as one, 'x' as two", "not from a table"},
        {"select id, n * 2 as twice from wb_items", "computed columns"},
    };
    for (const Case& c : cases) {
        TADODataSet ds;
        Open(ds, QString::fromUtf8(c.Sql));
        EXPECT_FALSE(ds.CanModify()) << c.Sql;
        EXPECT_EQ(ds.ReadOnlyReason(), QString::fromUtf8(c.Reason)) << c.Sql;
        EXPECT_THROW(ds.Edit(), EDatabaseError) << c.Sql;
    }
    // Without write-back asked for, a result keeps the read-only way it always had.
    TADODataSet plain;
    plain.SetConnection(&Conn);
    plain.SetCommandText(QStringLiteral("select id from wb_items"));
    plain.Open();
    EXPECT_FALSE(plain.CanModify());
    EXPECT_TRUE(plain.ReadOnlyReason().isEmpty());
    plain.SetWriteBack(true);
    EXPECT_TRUE(plain.CanModify());
}

// The table and its columns come from the driver's column facts, the key from the catalogue; the
// update names them and binds the values. Every name and value holds a character beyond U+FFFF,
// and the server answers only the whole names.
TEST(ADOWriteBackTds, NamesAndValuesBeyondTheBasicPlaneReachTheServerWhole)
{
    const QString table = QStringLiteral("t🔑名"), column = QStringLiteral("v𝄞"), key = QStringLiteral("k🔑");
    const QString before = QStringLiteral("old 🔑"), after = QStringLiteral("new 🔑 Grüße 名 𝄞");
    const QString select = QStringLiteral("select %1, %2 from %3").arg(key, column, table);
    const QString update =
        QStringLiteral("UPDATE [shop].[dbo].[%1] SET [%2] = @P1 WHERE [%3] = @P2").arg(table, column, key);
    auto result = [&](const QString& value) {
        return QJsonArray{QJsonObject{
            {"table", QJsonArray{"shop", "dbo", table}},
            {"columns", QJsonArray{QJsonObject{{"name", key}, {"type", "INT"}, {"nullable", false}, {"key", true}},
                                   QJsonObject{{"name", column}, {"type", "NVARCHAR(40)"}}}},
            {"rows", QJsonArray{QJsonArray{1, value}}}}};
    };
    const QJsonObject scenario{
        {"statements",
         QJsonArray{QJsonObject{{"sql", select}, {"response", result(before)}},
                    QJsonObject{{"sql", update}, {"response", QJsonObject{{"rowcount", 1}}}},
                    QJsonObject{{"regex", QStringLiteral("SELECT \\[%1\\], \\[%2\\] FROM .*").arg(key, column)},
                                {"response", result(after)}}}},
        {"procedures", QJsonArray{QJsonObject{
                           {"name", "sp_pkeys"},
                           {"params", QJsonObject{{"@table_name", table}}},
                           {"response", QJsonArray{QJsonObject{
                                            {"rows", QJsonArray{QJsonArray{"shop", "dbo", table, key, 1, "PK"}}}}}}}}}};
    TdsServer tds;
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("requests.jsonl"));
    const QString reason = tds.Start(scenario, {QStringLiteral("--log-file"), log});
    if (!reason.isEmpty())
        GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();
    TADOConnection conn;
    conn.SetConnectionString(tds.ConnectionString(QStringLiteral("sa"), QStringLiteral("secret")));
    conn.Open();
    TADODataSet ds;
    ds.SetConnection(&conn);
    ds.SetWriteBack(true);
    ds.SetCommandText(select);
    ds.Open();
    ASSERT_TRUE(ds.CanModify()) << ds.ReadOnlyReason().toStdString();
    EXPECT_EQ(ds.Fields(1)->FieldName(), column);
    ds.Edit();
    ds.Fields(1)->SetValue(after);
    ds.Post();
    EXPECT_EQ(ds.Fields(1)->AsString(), after);

    conn.Close();
    tds.Stop();
    QStringList got;
    for (const QByteArray& line : ReadFileBytes(log).split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.value("kind").toString() != QLatin1String("statement") || entry.value("sql").toString() != update)
            continue;
        for (const QJsonValue& p : entry.value("params").toArray())
            got << p.toArray().at(1).toVariant().toString();
    }
    EXPECT_EQ(got, (QStringList{after, QStringLiteral("1")}));
}

// Regression: in an SQLite column of integers and reals, which holds each exactly, an edit wrote
// its number as text (the driver stores a decimal's text so), and a key past 2^53 located no row.
TEST(ADOWriteBackSqlite, NumbersOfAColumnOfIntegersAndRealsAreWrittenAndLocatedAsSqliteNumbers)
{
    TempEnvironment env;
    const QString file = env.WorkDir() + QStringLiteral("/numbers.db");
    SqliteClientRows(file, QStringLiteral("create table wb (k primary key, n);"
                                          "insert into wb values (1, 5), (2.5, 2.5), (9007199254740993, 0.5);"));
    TADOConnection conn;
    conn.SetConnectionString(
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"").arg(file));
    conn.Open();
    TADODataSet ds;
    ds.SetConnection(&conn);
    ds.SetWriteBack(true);
    ds.SetCommandText(QStringLiteral("select k, n from wb order by k"));
    ds.Open();
    ASSERT_TRUE(ds.CanModify()) << ds.ReadOnlyReason().toStdString();
    ds.First();
    ds.Edit();
    ds.Fields(1)->SetValue(QStringLiteral("7"));
    ds.Post();
    ds.Next();
    ds.Edit();
    ds.Fields(1)->SetValue(QStringLiteral("-1.5"));
    ds.Post();
    ds.Next();
    ds.Edit();
    ds.Fields(1)->SetValue(QStringLiteral("9007199254740995"));
    ds.Post();
    EXPECT_EQ(SqliteClientRows(file, QStringLiteral("select quote(k), typeof(n), quote(n) from wb order by k")),
              (QStringList{QStringLiteral("1\tinteger\t7"), QStringLiteral("2.5\treal\t-1.5"),
                           QStringLiteral("9007199254740993\tinteger\t9007199254740995")}));
}

} // namespace
