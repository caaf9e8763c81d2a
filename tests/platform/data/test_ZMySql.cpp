// The MySQL components against the real MariaDB test server (scripts/mariadb-test.sh start).
#include "platform/data/ZMySql.h"

#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QSet>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <thread>

namespace {

// The test login's password. The lost-connection test also uses it to check that an error message
// never repeats it.
const char* const TestPassword = "tavlo-test";

// Every Configure call and the skip message read the port from here, so they always name the same
// server.
QString TestPort()
{
    return MySqlTestPort();
}

// Points a database component at the local test server over TCP with the test login. The failure
// cases pass a database name of their own to make the server refuse it.
void Configure(TZMySqlDatabase& db, const QString& database = QStringLiteral("tavlo_test"))
{
    db.SetHostName(QStringLiteral("127.0.0.1"));
    db.SetPort(TestPort());
    db.SetLogin(QStringLiteral("tavlo"));
    db.SetPassword(QString::fromLatin1(TestPassword));
    db.SetDatabase(database);
}

// Gives gtest a std::string, so QString values print in failure messages and compare with C
// strings.
std::string S(const QString& s)
{
    return s.toStdString();
}

// A port nobody listens on: bound once by us to learn a free number, then released.
QString ClosedPort()
{
    // Return values are not checked here. The number is only a candidate for a port nothing
    // listens on.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // sin_port is left at zero by the value-initialisation above, so bind lets the kernel choose a
    // free port. getsockname then reads that choice back into the same struct.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // len is in/out for getsockname: the room in the struct going in, the size written coming out.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // The port comes back in network byte order, so ntohs is needed before printing it as a
    // number.
    return QString::number(ntohs(a.sin_port));
}

// Each test starts with Db connected to the test server and Q bound to it. Connect throwing
// EDatabaseError turns the whole test into a skip, so the suite reports skips rather than failures
// when no server runs.
class MySql : public ::testing::Test {
protected:
    void SetUp() override
    {
        Configure(Db);
        try {
            Db.Connect();
        } catch (const EDatabaseError& e) {
            // GTEST_SKIP returns from SetUp, so Q is left unnamed and unbound and the test body
            // does not run.
            GTEST_SKIP() << "MariaDB test server not reachable on 127.0.0.1:" << S(TestPort()) << " (" << e.what()
                         << "); start it with scripts/mariadb-test.sh start";
        }
        // The query's object name is the prefix of its error messages; the no-result-set test
        // expects exactly "MySQLQuery1: …".
        Q.setObjectName(QStringLiteral("MySQLQuery1"));
        Q.SetDatabase(&Db);
    }

    // Runs a command on the test's connection.
    int Exec(const QString& sql)
    {
        // Uses a fresh query each call, so setup commands leave Q's text, state and open result
        // untouched. The return is ExecSQL's row count.
        TZMySqlQuery q;
        q.SetDatabase(&Db);
        q.SQL() << sql;
        return q.ExecSQL();
    }
    // The first value of a query's first row, as text, read on a connection of its own.
    QString Probe(const QString& sql)
    {
        // Runs on a second session, so it sees only committed data. This lets tests prove that a
        // write reached the server, or that an uncommitted insert is not yet visible.
        TZMySqlDatabase other;
        Configure(other);
        TZMySqlQuery q;
        q.SetDatabase(&other);
        q.SQL() << sql;
        q.Open();
        // An empty result gives the marker text instead of reading field 0, so a caller's
        // comparison fails with a readable value.
        return q.IsEmpty() ? QStringLiteral("<no row>") : q.Fields(0)->AsString();
    }
    // Runs a command on a connection of its own.
    void ProbeCommand(const QString& sql)
    {
        // Used to change rows behind an open live result and to kill Db's session from outside it.
        TZMySqlDatabase other;
        Configure(other);
        TZMySqlQuery q;
        q.SetDatabase(&other);
        q.SQL() << sql;
        q.ExecSQL();
    }
    // Closes first because the text is replaced on a query that may still be open. SQL() <<
    // appends a line (lines are joined with CRLF, as the defaults test shows), so clear() is
    // needed to drop the previous statement. live must be true for Edit, Append, Delete and Post
    // to write back.
    void OpenQ(const QString& sql, bool live = false)
    {
        Q.Close();
        Q.SQL().clear();
        Q.SQL() << sql;
        Q.SetRequestLive(live);
        Q.Open();
    }

    // Members are destroyed in reverse order of declaration, so Q, which holds a pointer to Db,
    // goes before Db.
    TZMySqlDatabase Db;
    TZMySqlQuery Q;
};

// --- connection ---------------------------------------------------------------------------------

TEST(MySqlSettings, DefaultsAsTheDataModuleExpects)
{
    // Nothing is connected here: these are the values a freshly built component holds.
    TZMySqlDatabase db;
    EXPECT_EQ(db.Port(), QStringLiteral("3306"));
    EXPECT_EQ(db.Database(), QStringLiteral("mysql"));
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(db.LoginPrompt());
    TZMySqlTransact t;
    EXPECT_TRUE(t.AutoCommit());
    TZMySqlQuery q;
    // Two appended lines come back from SQLText joined by CRLF, with no trailing line break.
    q.SQL() << QStringLiteral("select 1") << QStringLiteral("from dual");
    EXPECT_EQ(q.SQLText(), QStringLiteral("select 1\r\nfrom dual"));
    EXPECT_FALSE(q.RequestLive());
}

TEST_F(MySql, ConnectDisconnectAndConnectAgain)
{
    EXPECT_TRUE(Db.Connected());
    EXPECT_TRUE(Db.ServerVersion().contains(QLatin1String("MariaDB"))) << S(Db.ServerVersion());
    const unsigned long first = Db.ConnectionId();
    EXPECT_NE(first, 0u);
    // The id taken before the second Connect must survive it, so Connect on an open session is a
    // no-op.
    Db.Connect(); // connected already: the same session
    EXPECT_EQ(Db.ConnectionId(), first);

    Db.Disconnect();
    EXPECT_FALSE(Db.Connected());
    // Disconnect also clears the server version, so it describes only a live session.
    EXPECT_TRUE(Db.ServerVersion().isEmpty());
    Db.Disconnect(); // twice is harmless

    // SetConnected(true) reaches the server like Connect; a new session shows up as a new
    // connection id.
    Db.SetConnected(true);
    EXPECT_TRUE(Db.Connected());
    EXPECT_NE(Db.ConnectionId(), first);
    // One round trip checks the session settings the component applies on connect: utf8mb4 for
    // client and results, autocommit on.
    OpenQ(QStringLiteral("select connection_id(), @@character_set_client, @@character_set_results, @@autocommit"));
    EXPECT_EQ(static_cast<unsigned long>(Q.Fields(0)->AsLargeInt()), Db.ConnectionId());
    EXPECT_EQ(Q.Fields(1)->AsString(), QStringLiteral("utf8mb4"));
    EXPECT_EQ(Q.Fields(2)->AsString(), QStringLiteral("utf8mb4"));
    EXPECT_EQ(Q.Fields(3)->AsInteger(), 1);
}

TEST_F(MySql, QueryConnectsAClosedDatabase)
{
    // With Db closed, opening Q must connect Db on its own before running the statement.
    Db.Disconnect();
    OpenQ(QStringLiteral("select 7"));
    EXPECT_TRUE(Db.Connected());
    EXPECT_EQ(Q.Fields(0)->AsInteger(), 7);
}

// One connect that must fail. Password and Database replace the configured ones. ClosedPort swaps
// in a port nothing listens on, and Port, when not null, sets raw port text.
struct FailureCase {
    const char* Name;
    const char* Password;
    const char* Database;
    bool ClosedPort;
    const char* Port;
    const char* Message; // the server's or client library's text, contained in the message
};

TEST_F(MySql, FailedConnectsGiveTheServersMessageAndConnectLater)
{
    // Three cases carry the same wrong password, so the check below that the message never
    // contains it has something to catch. The unknown-database case uses the right password, so
    // the login gets as far as choosing the database.
    const FailureCase cases[] = {
        {"wrong password", "s3cret-Pa55", "tavlo_test", false, nullptr,
         "Access denied for user 'tavlo'@'127.0.0.1' (using password: YES)"},
        {"unknown database", TestPassword, "no_such_db_here", false, nullptr, "Unknown database 'no_such_db_here'"},
        {"unreachable port", "s3cret-Pa55", "tavlo_test", true, nullptr, "Can't connect to server on '127.0.0.1'"},
        {"port text", "s3cret-Pa55", "tavlo_test", false, "33x06", "'33x06' is not a valid port number"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TZMySqlDatabase db;
        Configure(db, QString::fromUtf8(c.Database));
        db.SetPassword(QString::fromUtf8(c.Password));
        // These overrides come after Configure, which had set the working port.
        if (c.ClosedPort)
            db.SetPort(ClosedPort());
        if (c.Port)
            db.SetPort(QString::fromUtf8(c.Port));
        try {
            db.Connect();
            ADD_FAILURE() << "connected";
        } catch (const EDatabaseError& e) {
            // The check is contains rather than equality, because the component wraps the server's
            // or library's text in words of its own.
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Message))) << e.what();
            EXPECT_FALSE(e.Message().contains(QLatin1String("s3cret"))) << e.what();
        }
        // A failed Connect must leave the component disconnected, not half open.
        EXPECT_FALSE(db.Connected());
        // Put right, the same component connects.
        Configure(db);
        // Configure restores the right password, port and database. The same object connecting
        // proves the failure left nothing behind that blocks a later attempt.
        db.Connect();
        EXPECT_TRUE(db.Connected());
    }
}

TEST_F(MySql, ChangedHostOrPortReconnectsAtNextUse)
{
    const unsigned long first = Db.ConnectionId();
    // The host is changed and then set back to its original value. The session id must not move,
    // so the component compares the new value against the held one rather than reconnecting on
    // every set.
    Db.SetHostName(QStringLiteral("localhost")); // the socket-less name resolves to TCP below
    Db.SetHostName(QStringLiteral("127.0.0.1"));
    OpenQ(QStringLiteral("select connection_id()"));
    EXPECT_EQ(Db.ConnectionId(), first) << "setting the value it had is no change";

    Db.SetPort(QStringLiteral(" ") + TestPort()); // same port, other text: a new session
    // Right after the port change the component still reports connected; the new session is opened
    // at the next use.
    EXPECT_TRUE(Db.Connected());
    OpenQ(QStringLiteral("select connection_id()"));
    EXPECT_NE(Db.ConnectionId(), first);
    // The server's own connection_id() agrees with the id the component now reports.
    EXPECT_EQ(static_cast<unsigned long>(Q.Fields(0)->AsLargeInt()), Db.ConnectionId());
}

TEST_F(MySql, SetDatabaseSwitchesTheSessionsDatabase)
{
    // Made through the session itself, so the switch below has an existing database to go to.
    Exec(QStringLiteral("create database if not exists tavlo_test_other character set utf8mb4"));
    const unsigned long id = Db.ConnectionId();
    // On a connected component, SetDatabase changes the session's database in place; the unchanged
    // id checked below proves it.
    Db.SetDatabase(QStringLiteral("tavlo_test_other"));
    OpenQ(QStringLiteral("select database()"));
    EXPECT_EQ(Q.Fields(0)->AsString(), QStringLiteral("tavlo_test_other"));
    EXPECT_EQ(Db.ConnectionId(), id) << "a database switch keeps the session";

    // An unknown name is not refused here; the server's refusal surfaces when the next statement
    // runs.
    Db.SetDatabase(QStringLiteral("no_such_db_here"));
    try {
        OpenQ(QStringLiteral("select database()"));
        ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("Unknown database 'no_such_db_here'"))) << e.what();
    }
    // After that failure, a good name works again on the same component.
    Db.SetDatabase(QStringLiteral("tavlo_test"));
    OpenQ(QStringLiteral("select database()"));
    EXPECT_EQ(Q.Fields(0)->AsString(), QStringLiteral("tavlo_test"));

    // An empty name leaves no database selected, so database() returns NULL.
    Db.SetDatabase(QString());
    OpenQ(QStringLiteral("select database()"));
    EXPECT_TRUE(Q.Fields(0)->IsNull()) << "no database named: none selected";
    Exec(QStringLiteral("drop database tavlo_test_other"));
}

// --- types ---------------------------------------------------------------------------------------

struct TypeCase {
    // Column type as written in CREATE TABLE, including modifiers such as unsigned or a length.
    const char* Definition;
    const char* Literal; // as inserted
    // The field type the component must map this column to.
    TFieldType Type;
    // The server's base type name as the store reports it, without length or sign.
    const char* TypeName;
    const char* Text; // TextAt of the stored value; for bytes the hexadecimal the store shows
    int Size = -1;    // checked when not -1
};

TEST_F(MySql, EveryTypeAndNullRoundTrip)
{
    // Case k becomes column "ck" and store column k+1, because column 0 is the key r. Unsigned
    // types move to a wider field type when their range outgrows the signed one. For example, int
    // unsigned reaches 4294967295, past a 32-bit int, so it maps to ftLargeint; bigint unsigned
    // and bit(64) exceed 64-bit signed, so they map to ftBCD. For bit(10), the pattern
    // b'1000000001' reads as 512 + 1 = 513.
    const TypeCase cases[] = {
        {"tinyint", "-128", ftSmallint, "tinyint", "-128"},
        {"tinyint(1)", "1", ftSmallint, "tinyint", "1"},
        {"smallint unsigned", "65535", ftWord, "smallint", "65535"},
        {"mediumint", "-8388608", ftInteger, "mediumint", "-8388608"},
        {"int", "2147483647", ftInteger, "int", "2147483647"},
        {"int unsigned", "4294967295", ftLargeint, "int", "4294967295"},
        {"bigint", "-9223372036854775808", ftLargeint, "bigint", "-9223372036854775808"},
        {"bigint unsigned", "18446744073709551615", ftBCD, "bigint", "18446744073709551615"},
        {"float", "3.5", ftFloat, "float", "3.5"},
        {"double", "2.718281828459045", ftFloat, "double", "2.71828182845905"},
        {"decimal(18,4)", "12345678901234.5678", ftBCD, "decimal", "12345678901234.5678", 4},
        {"decimal(5,0) unsigned", "99999", ftBCD, "decimal", "99999"},
        {"date", "'2024-02-29'", ftDate, "date", "2024-02-29"},
        {"date", "'0000-00-00'", ftDate, "date", "0000-00-00"},
        {"time", "'-838:59:59'", ftTime, "time", "-838:59:59"},
        {"time(3)", "'12:34:56.789'", ftTime, "time", "12:34:56.789"},
        {"datetime(6)", "'2024-12-31 23:59:59.123456'", ftDateTime, "datetime", "2024-12-31 23:59:59.123456"},
        {"datetime", "'0000-00-00 00:00:00'", ftDateTime, "datetime", "0000-00-00 00:00:00"},
        {"timestamp null", "'2024-01-02 03:04:05'", ftDateTime, "timestamp", "2024-01-02 03:04:05"},
        {"year", "2024", ftSmallint, "year", "2024"},
        {"char(3)", "'abc'", ftString, "char", "abc", 3},
        {"varchar(40)", "'Grüße 名 😀'", ftString, "varchar", "Grüße 名 😀", 40},
        {"binary(4)", "x'00ff0102'", ftBytes, "binary", "0x00FF0102", 4},
        {"varbinary(8)", "x'00'", ftVarBytes, "varbinary", "0x00", 8},
        {"tinytext", "'Grüße'", ftMemo, "tinytext", "Grüße"},
        {"text", "'Grüße 名 😀'", ftMemo, "text", "Grüße 名 😀"},
        {"longtext", "'x'", ftMemo, "longtext", "x"},
        {"blob", "x'0001'", ftBlob, "blob", "0x0001"},
        {"enum('a','b')", "'b'", ftString, "enum", "b"},
        {"set('x','y')", "'x,y'", ftString, "set", "x,y"},
        {"bit(1)", "b'1'", ftBoolean, "bit", "1"},
        {"bit(10)", "b'1000000001'", ftLargeint, "bit", "513"},
        {"json", "'{\"a\": [1, \"ü\"]}'", ftMemo, "json", "{\"a\": [1, \"ü\"]}"},
        {"geometry", "ST_GeomFromText('POINT(1 2)')", ftBlob, "geometry", nullptr},
        {"inet6", "'::1'", ftString, "inet6", "::1"},
        // A bit pattern is unsigned: the top bit set is not a sign.
        {"bit(64)", "x'FFFFFFFFFFFFFFFF'", ftBCD, "bit", "18446744073709551615"},
        {"bit(63)", "x'7FFFFFFFFFFFFFFF'", ftLargeint, "bit", "9223372036854775807"},
    };
    Exec(QStringLiteral("set session sql_mode = ''")); // zero dates are kept as their text
    Exec(QStringLiteral("drop table if exists types_rt"));
    // One CREATE and two INSERTs are built together. Row 1 holds every literal and row 2 holds
    // NULL in every column, so each type is checked for both a value and a null.
    QString create = QStringLiteral("create table types_rt (r int primary key");
    QString values = QStringLiteral("insert into types_rt values (1");
    QString nulls = QStringLiteral("insert into types_rt values (2");
    int i = 0;
    for (const TypeCase& c : cases) {
        create += QStringLiteral(", c%1 %2").arg(i++).arg(QString::fromUtf8(c.Definition));
        values += QStringLiteral(", ") + QString::fromUtf8(c.Literal);
        nulls += QStringLiteral(", null");
    }
    // utf8mb4 is needed for the four-byte emoji in the text cases.
    Exec(create + QStringLiteral(") character set utf8mb4"));
    Exec(values + QLatin1Char(')'));
    Exec(nulls + QLatin1Char(')'));

    // Ordering by r makes store row 0 the values and row 1 the nulls.
    OpenQ(QStringLiteral("select * from types_rt order by r"));
    const TRecordStore& s = *Q.Store();
    ASSERT_EQ(s.RowCount(), 2);
    i = 0;
    for (const TypeCase& c : cases) {
        // The store column is one past the case index. For example, the tenth case, "double", is
        // read from column 10.
        const int col = ++i;
        SCOPED_TRACE(c.Definition);
        const TRecordStore::Column& column = s.ColumnAt(col);
        EXPECT_EQ(column.Type, c.Type);
        EXPECT_EQ(column.TypeName, QString::fromUtf8(c.TypeName));
        EXPECT_EQ(column.TableName, QStringLiteral("types_rt"));
        EXPECT_EQ(column.BaseColumnName, QStringLiteral("c%1").arg(col - 1));
        // None of the columns is declared not null; the timestamp says null explicitly, so it too
        // takes the NULL row.
        EXPECT_TRUE(column.Nullable);
        if (c.Size != -1) {
            EXPECT_EQ(column.Size, c.Size);
        }
        EXPECT_FALSE(s.IsNull(0, col));
        if (c.Text) {
            // The double's text is rounded to 2.71828182845905, while the exact value is checked
            // below with DoubleAt.
            EXPECT_EQ(S(s.TextAt(0, col)), c.Text);
        }
        EXPECT_TRUE(s.IsNull(1, col));
        // Dates and times fit the width fixed-width text gives their columns, whatever their range.
        const TFieldType type = c.Type;
        // Every date and time case has a Text, so qstrlen never sees a null pointer here.
        if (type == ftDate || type == ftTime || type == ftDateTime) {
            EXPECT_GE(Q.Fields(col)->DisplayWidth(), static_cast<int>(qstrlen(c.Text)));
        }
    }
    // Exact values behind the texts.
    EXPECT_EQ(s.DoubleAt(0, 10), 2.718281828459045);
    // Store column 11 is case 10, decimal(18,4).
    EXPECT_EQ(s.ColumnAt(11).Precision, 18);
    EXPECT_EQ(s.ColumnAt(11).Scale, 4);
    // Store column 17 is case 16, datetime(6); its six fractional digits are the scale.
    EXPECT_EQ(s.ColumnAt(17).Scale, 6);
    // c30 is the bit(1) column, read as a boolean.
    EXPECT_EQ(Q.FieldByName(QStringLiteral("c30"))->Value(), QVariant(true));
    // The bigint minimum is written as max + 1 subtracted because the literal 9223372036854775808
    // does not fit long long.
    EXPECT_EQ(Q.FieldByName(QStringLiteral("c6"))->AsLargeInt(), -9223372036854775807LL - 1);
    // Store column 34 is case 33, the geometry column. It has no Text to compare, so only its byte
    // length is checked.
    EXPECT_EQ(s.BytesAt(0, 34).size(), 25) << "a point in the server's internal form";

    // Column 0 is r, the primary key: flagged Key and not nullable.
    const TRecordStore::Column& key = s.ColumnAt(0);
    EXPECT_TRUE(key.Key);
    EXPECT_FALSE(key.Nullable);
    Exec(QStringLiteral("drop table types_rt"));
}

// Metadata flags on a table that is still empty. id is an auto-increment key, u is unique, m has
// only a plain index, and expr is computed.
TEST_F(MySql, AutoIncrementKeyAndExpressionColumns)
{
    Exec(QStringLiteral("drop table if exists ai"));
    Exec(QStringLiteral("create table ai (id int auto_increment primary key, big bigint unsigned, "
                        "u varchar(10) unique, m int, key(m))"));
    OpenQ(QStringLiteral("select id, big, u, m, id + 1 as expr from ai"));
    const TRecordStore& s = *Q.Store();
    EXPECT_EQ(s.ColumnAt(0).Type, ftAutoInc);
    EXPECT_TRUE(s.ColumnAt(0).AutoIncrement);
    EXPECT_EQ(s.ColumnAt(1).Type, ftBCD);
    EXPECT_FALSE(s.ColumnAt(1).AutoIncrement);
    EXPECT_FALSE(s.ColumnAt(1).Key);
    EXPECT_TRUE(s.ColumnAt(2).Key);
    EXPECT_FALSE(s.ColumnAt(3).Key) << "a non-unique index is no key";
    // The computed column is read-only and has no base table.
    EXPECT_TRUE(s.ColumnAt(4).ReadOnly);
    EXPECT_TRUE(s.ColumnAt(4).TableName.isEmpty());
    // Opening an empty table succeeds and gives zero records.
    EXPECT_EQ(Q.RecordCount(), 0);
    Exec(QStringLiteral("drop table ai"));
}

TEST_F(MySql, TextAndBytesOfEveryKindRoundTrip)
{
    Exec(QStringLiteral("drop table if exists big"));
    // longtext and mediumblob hold values far beyond what the smaller types take.
    Exec(QStringLiteral("create table big (id int primary key, t longtext, b mediumblob) character set utf8mb4"));
    // Every byte value, written as a hexadecimal literal.
    QByteArray all;
    // All 256 byte values, sent as a hexadecimal literal, so no escaping is involved on the way
    // in.
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    // In UTF-8 the repeated text is 16 bytes (1+1+2+2+1+1+3+1+4). 80000 copies make 1,280,000
    // bytes, which is the megabyte checked below.
    Exec(QStringLiteral("insert into big values (1, repeat('Grüße 名 😀', 80000), x'%1')")
             .arg(QString::fromLatin1(all.toHex())));
    OpenQ(QStringLiteral("select t, b, length(t) from big"));
    const QString expected = QStringLiteral("Grüße 名 😀").repeated(80000);
    // length() counts bytes, not characters.
    EXPECT_GT(Q.Fields(2)->AsInteger(), 1000000) << "the text is over a megabyte";
    // EXPECT_TRUE on == keeps a failure from printing two strings of over a megabyte.
    EXPECT_TRUE(Q.Fields(0)->AsString() == expected);
    EXPECT_EQ(Q.Fields(1)->AsBytes(), all);
    // Memo fields display a placeholder rather than their text.
    EXPECT_EQ(Q.Fields(0)->DisplayText(), QStringLiteral("(MEMO)"));

    // And back through a live edit: one literal of several megabytes, quotes and backslashes in it.
    const QString written = expected + QStringLiteral("'\\\"");
    // Opened live with the key id in the result, so the edit can be written back.
    OpenQ(QStringLiteral("select id, t, b from big"), true);
    Q.Edit();
    Q.Fields(1)->SetValue(written);
    // The bytes appended to themselves: 2 × 256 = 512, the length checked below.
    Q.Fields(2)->SetValue(all + all);
    Q.Post();
    // Compares hashes instead of fetching the text back. sha2 and toHex both give lowercase hex,
    // so the texts compare directly.
    EXPECT_EQ(Probe(QStringLiteral("select sha2(t, 256) from big")),
              QString::fromLatin1(QCryptographicHash::hash(written.toUtf8(), QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(Probe(QStringLiteral("select length(b) from big")), QStringLiteral("512"));
    Exec(QStringLiteral("drop table big"));
}

// --- statements -----------------------------------------------------------------------------------

TEST_F(MySql, OpenOfACommandRunsItThenRaisesNoResultSet)
{
    Exec(QStringLiteral("drop table if exists cmd"));
    Exec(QStringLiteral("create table cmd (id int primary key)"));
    try {
        // Open on a command still runs it on the server, and only then reports that there is no
        // result set.
        OpenQ(QStringLiteral("insert into cmd values (1), (2)"));
        ADD_FAILURE() << "opened";
    } catch (const ENoResultSet& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("MySQLQuery1: Query does not return a result set"));
    }
    // The query stays inactive, yet RowsAffected holds the command's count.
    EXPECT_FALSE(Q.Active());
    EXPECT_EQ(Q.RowsAffected(), 2);
    EXPECT_EQ(Probe(QStringLiteral("select count(*) from cmd")), QStringLiteral("2")) << "the command ran";
    // The connection is free for the next statement.
    OpenQ(QStringLiteral("select id from cmd order by id"));
    EXPECT_EQ(Q.RecordCount(), 2);
    Exec(QStringLiteral("drop table cmd"));
}

TEST_F(MySql, ExecSQLGivesRowsAffectedAndInsertId)
{
    Exec(QStringLiteral("drop table if exists ex"));
    Exec(QStringLiteral("create table ex (id int auto_increment primary key, v int)"));
    // Each statement runs on Q in order, so each row count depends on the rows left by the ones
    // before. The inserts give ids 1 to 3, the delete removes id 1, and the later inserts add ids
    // 4, 5 and 6. The final select therefore reads five rows: ids 2 to 6.
    struct {
        const char* Sql;
        int Affected;
    } cases[] = {
        {"insert into ex (v) values (1), (2), (3)", 3},
        {"update ex set v = v + 10 where v >= 2", 2},
        {"update ex set v = 11 where v = 11", 0}, // found, not changed
        {"delete from ex where v = 1", 1},
        {"insert into ex (v) values (5)", 1},
        {"insert into ex (v) values (6), (7)", 2},
        {"select * from ex", 5}, // rows read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        // clear() is needed because << appends a line to the previous statement.
        Q.SQL().clear();
        Q.SQL() << QString::fromUtf8(c.Sql);
        EXPECT_EQ(Q.ExecSQL(), c.Affected);
        EXPECT_EQ(Q.RowsAffected(), c.Affected);
        // Only the two-row insert checks LastInsertId: its rows get ids 5 and 6, and the first is
        // the one reported.
        if (std::string_view(c.Sql).starts_with("insert into ex (v) values (6)")) {
            EXPECT_EQ(Q.LastInsertId(), 5) << "first id of a multi-row insert";
        }
    }
    Exec(QStringLiteral("drop table ex"));
}

// One statement per call: a text of several is refused before any of it runs, so a name or
// value that escaped its quotes cannot start a second one. CALL still returns its results: the
// first is shown, a failing later statement reports its error and the session goes on.
TEST_F(MySql, SeveralStatementsAreRefusedAndCallShowsTheFirstResult)
{
    // The victim table shows whether a second statement slipped through. If it were dropped, the
    // count probe below would throw instead of returning "0".
    Exec(QStringLiteral("drop table if exists multi_victim"));
    Exec(QStringLiteral("create table multi_victim (a int)"));
    // Two texts, one with "; " and one with ";\r\n" between its statements. Each must be refused
    // by both ExecSQL and Open.
    for (const char* sql : {"select 1; drop table multi_victim", "set @a = 5;\r\ndrop table multi_victim"}) {
        // Assigning the list replaces the whole text, unlike <<.
        Q.SQL() = QStringList{QString::fromLatin1(sql)};
        EXPECT_THROW(Q.ExecSQL(), EDatabaseError) << sql;
        EXPECT_THROW(OpenQ(QString::fromLatin1(sql)), EDatabaseError) << sql;
    }
    EXPECT_EQ(Probe(QStringLiteral("select count(*) from multi_victim")), QStringLiteral("0"));

    Exec(QStringLiteral("drop procedure if exists multi_results"));
    // The procedure returns several results. With fail set, its third statement fails after the
    // first result has already been sent.
    Exec(QStringLiteral("create procedure multi_results(fail int) begin set @a = 5; select @a as a, 'x' as b; "
                        "if fail then select * from no_such_table_here; end if; select 2; select 3; end"));
    // Only the first result is shown: two columns, a = 5, one row.
    OpenQ(QStringLiteral("call multi_results(0)"));
    ASSERT_EQ(Q.FieldCount(), 2);
    EXPECT_EQ(Q.Fields(0)->AsInteger(), 5);
    EXPECT_EQ(Q.RecordCount(), 1);
    // @a set inside the procedure is visible here, so the call ran in Db's session. This statement
    // running at all shows the later results were consumed.
    OpenQ(QStringLiteral("select @a + 1"));
    EXPECT_EQ(Q.Fields(0)->AsInteger(), 6);

    try {
        // The failure in a later statement of the call reaches the caller even though a first
        // result came before it.
        OpenQ(QStringLiteral("call multi_results(1)"));
        ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("no_such_table_here' doesn't exist"))) << e.what();
    }
    // After that error the session stays open and takes the next statement.
    EXPECT_TRUE(Db.Connected());
    OpenQ(QStringLiteral("select 4"));
    EXPECT_EQ(Q.Fields(0)->AsInteger(), 4);
    Exec(QStringLiteral("drop procedure multi_results"));
    Exec(QStringLiteral("drop table multi_victim"));
}

TEST_F(MySql, SyntaxErrorGivesTheServersMessage)
{
    try {
        // The misspelled keyword makes the server reject the statement.
        OpenQ(QStringLiteral("selec 1"));
        ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("You have an error in your SQL syntax"))) << e.what();
    }
    // The same query object works again after the syntax error.
    OpenQ(QStringLiteral("select 1"));
    EXPECT_EQ(Q.Fields(0)->AsInteger(), 1);
}

// Server failures carry the server's SQLSTATE and error code, so callers branch on facts.
TEST_F(MySql, ServerFailuresCarryTheirStateAndCode)
{
    // Each statement fails on the server with a known SQLSTATE and native error code.
    const struct {
        const char* Sql;
        const char* State;
        int Code;
    } cases[] = {
        {"selec 1", "42000", 1064},                                      // syntax error
        {"select * from no_such_table_anywhere", "42S02", 1146},         // unknown table
        {"select no_such_column from (select 1 as a) t", "42S22", 1054}, // unknown column
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        try {
            OpenQ(QString::fromUtf8(c.Sql));
            ADD_FAILURE() << "opened";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.SQLState(), QLatin1String(c.State));
            EXPECT_EQ(e.NativeError(), c.Code);
        }
    }
    // None of these failures closes the session.
    EXPECT_TRUE(Db.Connected());
}

TEST_F(MySql, TransactionCommitsAndRollsBack)
{
    Exec(QStringLiteral("drop table if exists tr"));
    Exec(QStringLiteral("create table tr (id int primary key) engine=InnoDB"));
    // The transaction component works on Db's session; Exec's separate queries run there too, so
    // they join the open transaction.
    TZMySqlTransact t;
    t.SetDatabase(&Db);
    Q.SetTransaction(&t);
    // With the transaction started, the insert below is invisible to Probe's other session until
    // Commit.
    t.StartTransaction();
    Exec(QStringLiteral("insert into tr values (1)"));
    EXPECT_EQ(Probe(QStringLiteral("select count(*) from tr")), QStringLiteral("0")) << "not visible before commit";
    t.Commit();
    EXPECT_EQ(Probe(QStringLiteral("select count(*) from tr")), QStringLiteral("1"));

    // With autocommit off, the next insert opens a transaction that Rollback then undoes. The
    // count stays at 1, from the committed row.
    t.SetAutoCommit(false);
    Exec(QStringLiteral("insert into tr values (2)"));
    t.Rollback();
    OpenQ(QStringLiteral("select count(*), @@autocommit from tr"));
    EXPECT_EQ(Q.Fields(0)->AsInteger(), 1);
    EXPECT_EQ(Q.Fields(1)->AsInteger(), 0);
    // After the reconnect, @@autocommit is still 0, so the component applies its AutoCommit
    // setting to each new session.
    Db.Disconnect();
    OpenQ(QStringLiteral("select @@autocommit"));
    EXPECT_EQ(Q.Fields(0)->AsInteger(), 0) << "kept over a reconnect";
    // Turning it back on takes effect on the current session at once.
    t.SetAutoCommit(true);
    OpenQ(QStringLiteral("select @@autocommit"));
    EXPECT_EQ(Q.Fields(0)->AsInteger(), 1);
    Exec(QStringLiteral("drop table tr"));
}

// --- live results -----------------------------------------------------------------------------------

class MySqlLive : public MySql {
protected:
    // The table's name and two of its column names contain a backquote (doubled inside the quotes)
    // or a space, so write-back SQL must quote every identifier. The two rows get ids 1 and 2, and
    // d takes its default of 1.5.
    void SetUp() override
    {
        MySql::SetUp();
        // After a skip in the base SetUp, Db is not connected, so no SQL may run.
        if (IsSkipped())
            return;
        Exec(QStringLiteral("drop table if exists `we``ird t`"));
        Exec(QStringLiteral(
            "create table `we``ird t` (`i d` int auto_increment primary key, "
            "`na``me x` varchar(100), b varbinary(20), d decimal(8,2) default 1.5) character set utf8mb4"));
        Exec(QStringLiteral("insert into `we``ird t` (`na``me x`, b) values ('first', x'00'), ('second', null)"));
    }
    void TearDown() override
    {
        // Dropped only when SetUp got as far as creating it.
        if (!IsSkipped())
            Exec(QStringLiteral("drop table if exists `we``ird t`"));
    }
    // The value mixes characters that a string literal must escape — a single quote, double
    // quotes, a backslash and a NUL — with a non-ASCII letter and a backquote.
    static QString Awkward() { return QStringLiteral("it's \"q\" \\ back") + QChar(0) + QStringLiteral("nul ü`"); }
};

TEST_F(MySqlLive, EditWritesBackWithQuotedNamesAndEscapedValues)
{
    // Field lookups below use the plain names, backquote included, not the quoted SQL forms.
    OpenQ(QStringLiteral("select * from `we``ird t` order by `i d`"), true);
    ASSERT_TRUE(Q.CanModify());
    Q.Edit();
    Q.FieldByName(QStringLiteral("na`me x"))->SetValue(Awkward());
    // Four bytes including a NUL and a high byte; the server's hex must show them unchanged.
    Q.FieldByName(QStringLiteral("b"))->SetValue(QByteArray("\x00\x27\x5c\xff", 4));
    // The text has three decimals where decimal(8,2) keeps two, so the server rounds it.
    Q.FieldByName(QStringLiteral("d"))->SetValue(QStringLiteral("2.345"));
    Q.Post();
    // hex() of the stored text against the uppercase hex of the local UTF-8 bytes, so the NUL and
    // every escaped character are compared byte for byte.
    EXPECT_EQ(Probe(QStringLiteral("select hex(`na``me x`) from `we``ird t` where `i d` = 1")),
              QString::fromLatin1(Awkward().toUtf8().toHex().toUpper()));
    EXPECT_EQ(Probe(QStringLiteral("select hex(b) from `we``ird t` where `i d` = 1")), QStringLiteral("00275CFF"));
    // Read back after the write: the store shows the server's rounding.
    EXPECT_EQ(Q.FieldByName(QStringLiteral("d"))->AsString(), QStringLiteral("2.35"));
    EXPECT_TRUE(Q.FieldByName(QStringLiteral("na`me x"))->AsString() == Awkward());
    // Row 2 keeps its value, so the WHERE of the update matched only row 1.
    EXPECT_EQ(Probe(QStringLiteral("select `na``me x` from `we``ird t` where `i d` = 2")), QStringLiteral("second"))
        << "only the edited row changed";
}

// Regression: a BIT(64) with its top bit set was held as a negative number, so the row it keyed
// could not be located; and a number typed as text went quoted, which BIT stores as its
// characters' bytes ("5" as 0x35).
TEST_F(MySqlLive, BitValuesAreWrittenAndLocatedAsTheirUnsignedNumbers)
{
    Exec(QStringLiteral("drop table if exists bits_live"));
    // The bit(64) column is the primary key, so its value must also locate the row for the update.
    Exec(QStringLiteral("create table bits_live (b bit(64) primary key, c bit(10))"));
    Exec(QStringLiteral("insert into bits_live values (x'FFFFFFFFFFFFFFFF', 1)"));
    OpenQ(QStringLiteral("select b, c from bits_live"), true);
    ASSERT_TRUE(Q.CanModify());
    // All 64 bits set reads as 2^64 − 1, not as −1.
    EXPECT_EQ(Q.FieldByName(QStringLiteral("b"))->AsString(), QStringLiteral("18446744073709551615"));
    Q.Edit();
    // 2^63, whose hex is 8000000000000000: the top bit set.
    Q.FieldByName(QStringLiteral("b"))->SetValue(QStringLiteral("9223372036854775808"));
    // Text holding a number must be written as the number 5, whose hex is 5.
    Q.FieldByName(QStringLiteral("c"))->SetValue(QStringLiteral("5"));
    Q.Post();
    EXPECT_EQ(Probe(QStringLiteral("select concat(hex(b), ' ', hex(c)) from bits_live")),
              QStringLiteral("8000000000000000 5"));
    // After Post the store holds the new key value.
    EXPECT_EQ(Q.FieldByName(QStringLiteral("b"))->AsString(), QStringLiteral("9223372036854775808"));
    Exec(QStringLiteral("drop table bits_live"));
}

// The rows with ids 1 and 2 exist, so the new row gets id 3. Only the name is set, so d must come
// back from the server as its default.
TEST_F(MySqlLive, InsertFillsTheAutoIncrementKeyAndDefaults)
{
    OpenQ(QStringLiteral("select * from `we``ird t` order by `i d`"), true);
    Q.Append();
    Q.FieldByName(QStringLiteral("na`me x"))->SetValue(Awkward());
    Q.Post();
    // The appended row joins the store, and the store then shows its server-filled id and default.
    EXPECT_EQ(Q.RecordCount(), 3);
    EXPECT_EQ(Q.FieldByName(QStringLiteral("i d"))->AsInteger(), 3);
    EXPECT_EQ(Q.FieldByName(QStringLiteral("d"))->AsString(), QStringLiteral("1.50")) << "the column's default";
    EXPECT_EQ(Q.LastInsertId(), 3);
    EXPECT_EQ(Probe(QStringLiteral("select hex(`na``me x`) from `we``ird t` where `i d` = 3")),
              QString::fromLatin1(Awkward().toUtf8().toHex().toUpper()));
}

TEST_F(MySqlLive, DeleteRemovesOnlyThatRow)
{
    // After the open, the current record is the first row, id 1, so that is the one deleted.
    OpenQ(QStringLiteral("select `i d`, `na``me x` from `we``ird t` order by `i d`"), true);
    ASSERT_TRUE(Q.CanModify());
    Q.Delete();
    EXPECT_EQ(Q.RecordCount(), 1);
    // With the first row gone, the remaining row becomes current.
    EXPECT_EQ(Q.FieldByName(QStringLiteral("na`me x"))->AsString(), QStringLiteral("second"));
    EXPECT_EQ(Probe(QStringLiteral("select group_concat(`i d`) from `we``ird t`")), QStringLiteral("2"));
}

TEST_F(MySqlLive, RowGoneElsewhereCannotBeLocatedAndStoreStays)
{
    OpenQ(QStringLiteral("select * from `we``ird t` order by `i d`"), true);
    // The row is deleted on another session after the result was read; the store still holds it.
    ProbeCommand(QStringLiteral("delete from `we``ird t` where `i d` = 1"));
    Q.Edit();
    Q.FieldByName(QStringLiteral("na`me x"))->SetValue(QStringLiteral("changed"));
    try {
        Q.Post();
        ADD_FAILURE() << "posted";
    } catch (const EDatabaseError& e) {
        // The update matched no row, and the component reports that instead of silently
        // succeeding.
        EXPECT_EQ(e.Message(), QStringLiteral("Row cannot be located for updating"));
    }
    // Cancel puts back the original value, so a failed Post did not change the store.
    Q.Cancel();
    EXPECT_EQ(Q.FieldByName(QStringLiteral("na`me x"))->AsString(), QStringLiteral("first"));
    // Delete of the same vanished row is refused too, and the store keeps both rows.
    EXPECT_THROW(Q.Delete(), EDatabaseError);
    EXPECT_EQ(Q.RecordCount(), 2);
}

TEST_F(MySqlLive, UpdateThatChangesNothingOnTheServerStillFindsTheRow)
{
    // "5" and 5 are different literals but the same stored value: zero rows changed, one matched.
    OpenQ(QStringLiteral("select `i d`, d from `we``ird t` order by `i d`"), true);
    // d already holds 1.50, so the server reports zero rows changed. Post must still count the row
    // as found and not raise "cannot be located".
    Q.Edit();
    Q.FieldByName(QStringLiteral("d"))->SetValue(QStringLiteral("1.5"));
    EXPECT_NO_THROW(Q.Post());
    EXPECT_EQ(Q.FieldByName(QStringLiteral("d"))->AsString(), QStringLiteral("1.50"));
}

TEST_F(MySqlLive, ResultsThatCannotBeWrittenBackRefuseEdits)
{
    Exec(QStringLiteral("drop table if exists nokey, twokey"));
    Exec(QStringLiteral("create table nokey (a int, b int)"));
    Exec(QStringLiteral("create table twokey (a int, b int, c int, primary key (a, b))"));
    Exec(QStringLiteral("insert into nokey values (1, 1)"));
    Exec(QStringLiteral("insert into twokey values (1, 1, 1), (1, 2, 2)"));
    // Each result is refused for editing, and its reason names why. An empty reason means live was
    // never asked for.
    struct {
        const char* Sql;
        bool Live;
        const char* Reason; // what a result asked for live says
    } cases[] = {
        {"select * from `we``ird t`", false, ""},                                             // not requested
        {"select `na``me x` from `we``ird t`", true, "no key"},                               // key not in the result
        {"select *, 1 as one from `we``ird t`", true, "computed columns"},                    // an expression
        {"select * from nokey", true, "no key"},                                              // no key at all
        {"select a, c from twokey", true, "no key"},                                          // part of the key missing
        {"select t.a, u.b from twokey t join twokey u using (a, b)", true, "several tables"}, // two tables
        // One table read twice: the key of the one reading does not locate the other's row.
        {"select c.`i d`, p.`na``me x` from `we``ird t` c join `we``ird t` p on p.`i d` = c.`i d` + 1", true,
         "several tables"},
        {"select c.`i d`, p.`i d` as next from `we``ird t` c join `we``ird t` p on p.`i d` = c.`i d` + 1", true,
         "several tables"},
        {"select `i d`, `na``me x` from `we``ird t` union all select `i d`, `na``me x` from `we``ird t`", true,
         "not from a table"},
        {"select count(*) from twokey", true, "not from a table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        OpenQ(QString::fromUtf8(c.Sql), c.Live);
        EXPECT_FALSE(Q.CanModify());
        EXPECT_EQ(Q.ReadOnlyReason(), QString::fromUtf8(c.Reason));
        // Edit and Delete are both refused, and the dataset stays in browse state.
        EXPECT_THROW(Q.Edit(), EDatabaseError);
        EXPECT_THROW(Q.Delete(), EDatabaseError);
        EXPECT_EQ(Q.State(), dsBrowse);
    }
    // Both key columns are present, in a different order and with another column between them.
    OpenQ(QStringLiteral("select b, a, c from twokey"), true);
    EXPECT_TRUE(Q.CanModify()) << "the whole key, in any order";
    EXPECT_TRUE(Q.ReadOnlyReason().isEmpty());
    Exec(QStringLiteral("drop table nokey, twokey"));
}

// Guards against writing through a key that the result holds only in part: the flags of the
// result mark each primary key column, so a result with one of two key columns looked live.
TEST_F(MySqlLive, PartOfACompositeKeyIsNotLive)
{
    Exec(QStringLiteral("drop table if exists pk2"));
    Exec(QStringLiteral("create table pk2 (a int, b int, v int, primary key (a, b))"));
    Exec(QStringLiteral("insert into pk2 values (1, 1, 0), (1, 2, 0)"));
    OpenQ(QStringLiteral("select a, v from pk2"), true);
    // The column flag marks a as part of the primary key even though b is missing, so CanModify
    // must check the whole key, not the flag alone.
    EXPECT_TRUE(Q.Store()->ColumnAt(0).Key);
    EXPECT_FALSE(Q.CanModify());
    Exec(QStringLiteral("drop table pk2"));
}

TEST_F(MySqlLive, UniqueKeyLocatesRowsWithoutAPrimaryKey)
{
    Exec(QStringLiteral("drop table if exists uk"));
    Exec(QStringLiteral("create table uk (code varchar(10) not null, v int, unique key (code))"));
    Exec(QStringLiteral("insert into uk values ('a', 1), ('b', 2)"));
    // No primary key; the not-null unique code is present in the result, so it locates rows.
    OpenQ(QStringLiteral("select v, code from uk order by code"), true);
    ASSERT_TRUE(Q.CanModify());
    // Moves to the second row, code 'b'; only its v may change, giving "1,20".
    Q.Next();
    Q.Edit();
    Q.FieldByName(QStringLiteral("v"))->SetValue(20);
    Q.Post();
    EXPECT_EQ(Probe(QStringLiteral("select group_concat(v order by code) from uk")), QStringLiteral("1,20"));
    Exec(QStringLiteral("drop table uk"));
}

// A unique index lets NULL stand in many rows: with a nullable column it locates none of them
// surely, and an edit of the second NULL row went to the first one the server met.
TEST_F(MySqlLive, ANullableUniqueIndexIsNoKey)
{
    Exec(QStringLiteral("drop table if exists nk, nk2"));
    // u is a nullable unique column, and (a, b) is a unique key whose b is nullable. Both rows
    // 'first' and 'second' hold NULL there, so neither key tells them apart.
    Exec(QStringLiteral("create table nk (u int unique, a int not null, b int, v varchar(10), unique key (a, b))"));
    // The table's contents before each attempt, in the tab-separated form MariaDbClientRows
    // returns.
    const QStringList before = {QStringLiteral("NULL\t1\tNULL\tfirst"), QStringLiteral("NULL\t1\tNULL\tsecond"),
                                QStringLiteral("3\t3\t3\tx")};
    // One result rests on u alone, the other on (a, b); both must be refused.
    for (const char* sql : {"select u, v from nk order by v", "select a, b, v from nk order by v"}) {
        SCOPED_TRACE(sql);
        // Rows are reset each pass, so the second pass starts from the same contents.
        Exec(QStringLiteral("delete from nk"));
        Exec(QStringLiteral(
            "insert into nk values (null, 1, null, 'first'), (null, 1, null, 'second'), (3, 3, 3, 'x')"));
        OpenQ(QString::fromUtf8(sql), true);
        EXPECT_FALSE(Q.CanModify());
        EXPECT_EQ(Q.ReadOnlyReason(), QStringLiteral("no key"));
        Q.Next();
        ASSERT_EQ(Q.FieldByName(QStringLiteral("v"))->AsString(), QStringLiteral("second"));
        // The refusal may come from Edit or from Post; either counts.
        bool refused = false;
        try {
            Q.Edit();
            Q.FieldByName(QStringLiteral("v"))->SetValue(QStringLiteral("edited"));
            Q.Post();
        } catch (const EDatabaseError&) {
            refused = true;
        }
        EXPECT_TRUE(refused);
        // If Edit had started before the refusal, Cancel returns to browse so the Delete check
        // runs from there.
        if (Q.State() != dsBrowse)
            Q.Cancel();
        EXPECT_THROW(Q.Delete(), EDatabaseError);
        // No row in the table changed.
        EXPECT_EQ(MariaDbClientRows(QStringLiteral("select u, a, b, v from nk order by v")), before);
    }

    // A unique index without nullable columns beside it locates the rows.
    Exec(QStringLiteral("create table nk2 (u int unique, c varchar(5) not null unique, v varchar(10))"));
    // u is nullable, but c is not-null unique, so c alone identifies each row and the edit reaches
    // only 'b'.
    Exec(QStringLiteral("insert into nk2 values (null, 'a', 'first'), (null, 'b', 'second')"));
    OpenQ(QStringLiteral("select u, c, v from nk2 order by c"), true);
    ASSERT_TRUE(Q.CanModify());
    Q.Next();
    Q.Edit();
    Q.FieldByName(QStringLiteral("v"))->SetValue(QStringLiteral("edited"));
    Q.Post();
    EXPECT_EQ(MariaDbClientRows(QStringLiteral("select c, v from nk2 order by c")),
              (QStringList{QStringLiteral("a\tfirst"), QStringLiteral("b\tedited")}));
    Exec(QStringLiteral("drop table nk, nk2"));
}

// A key moved onto one another row holds, or an edit of a row that went behind the grid, fails
// with the server's word or ours: the edit stays for the user and no row changes.
TEST_F(MySqlLive, AnEditTheServerCannotApplyToThatRowKeepsTheEdit)
{
    Exec(QStringLiteral("drop table if exists kc_pk, kc_uk"));
    Exec(QStringLiteral("create table kc_pk (k int primary key, v varchar(10))"));
    Exec(QStringLiteral("create table kc_uk (k int not null unique, v varchar(10))"));
    // One failing edit of the row with k = 1 in a table holding keys 1 and 2.
    struct Case {
        const char* What;
        bool DeleteFirst; // the edited row is deleted behind the grid
        int NewKey;       // 1: the key stays
        const char* Error;
    };
    // Moving onto key 2 while row 1 exists fails on the server's duplicate check. Every case where
    // row 1 was deleted first fails the component's own check that the update found its row.
    const Case cases[] = {
        {"onto a key another row holds", false, 2, "Duplicate entry '2'"},
        {"of a row that is gone, onto a key another row holds", true, 2, "Row cannot be located for updating"},
        {"of a row that is gone, onto a free key", true, 9, "Row cannot be located for updating"},
        {"of a row that is gone, the key kept", true, 1, "Row cannot be located for updating"},
    };
    // The same cases run against a primary key table and a not-null unique key table.
    for (const char* table : {"kc_pk", "kc_uk"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(table) + ": " + c.What);
            const QString t = QString::fromLatin1(table);
            Exec(QStringLiteral("delete from %1").arg(t));
            // Both rows are restored each pass, so cases do not depend on each other.
            Exec(QStringLiteral("insert into %1 values (1, 'one'), (2, 'two')").arg(t));
            OpenQ(QStringLiteral("select k, v from %1 order by k").arg(t), true);
            ASSERT_TRUE(Q.CanModify());
            // The delete runs outside Db's session, behind the open result.
            if (c.DeleteFirst)
                MariaDbClientRows(QStringLiteral("delete from %1 where k = 1").arg(t));
            const QString rowsSql = QStringLiteral("select k, v from %1 order by k").arg(t);
            // Taken after the optional delete, so it is what the failed Post must leave unchanged.
            const QStringList before = MariaDbClientRows(rowsSql);
            Q.Edit();
            Q.Fields(0)->SetValue(c.NewKey);
            Q.Fields(1)->SetValue(QStringLiteral("moved"));
            try {
                Q.Post();
                ADD_FAILURE() << "the post went through";
            } catch (const EDatabaseError& e) {
                EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Error))) << S(e.Message());
            }
            // The failed Post leaves the dataset in edit state with the typed values, so the user
            // can correct them.
            EXPECT_EQ(Q.State(), dsEdit);
            EXPECT_EQ(Q.Fields(0)->AsInteger(), c.NewKey);
            EXPECT_EQ(Q.Fields(1)->AsString(), QStringLiteral("moved"));
            EXPECT_EQ(MariaDbClientRows(rowsSql), before);
            // Cancel ends the edit before the next pass reopens Q.
            Q.Cancel();
            if (c.DeleteFirst) {
                // For a vanished row, Delete fails too and removes nothing.
                EXPECT_THROW(Q.Delete(), EDatabaseError);
                EXPECT_EQ(MariaDbClientRows(rowsSql), before);
            }
        }
    }
    Exec(QStringLiteral("drop table kc_pk, kc_uk"));
}

// --- stopping and losing the connection -----------------------------------------------------------

TEST_F(MySql, KillQueryFromAnotherThreadInterruptsTheStatement)
{
    // A statement that sleeps, the same through ExecSQL, and one whose rows are streaming in.
    struct {
        // Exec picks ExecSQL over Open for the statement.
        const char* Sql;
        bool Exec;
    } cases[] = {
        {"select sleep(60), 1", false},
        {"set @x = sleep(60)", true}, // "do" would swallow the interruption
        {"select seq, sleep(0.001) from seq_1_to_60000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        const unsigned long id = Db.ConnectionId();
        // Shared by both threads: it stops the watcher's loop and tells the main thread a kill was
        // sent.
        std::atomic<bool> killed{false};
        // Watches from its own session until Db's connection id shows a running statement with
        // sleep( in its text, then calls KillQuery on Db. At that moment the main thread is
        // blocked inside Open or ExecSQL.
        std::thread killer([&] {
            // Waits until the server runs the statement, then stops it.
            TZMySqlDatabase watch;
            Configure(watch);
            TZMySqlQuery q;
            q.SetDatabase(&watch);
            q.SQL() << QStringLiteral("select count(*) from information_schema.processlist where id = %1 and "
                                      "info like '%sleep(%' and info not like '%processlist%'")
                           .arg(id);
            // At most 2000 polls with a 5 ms pause between them, about ten seconds plus query
            // time, before giving up.
            for (int i = 0; i < 2000 && !killed; ++i) {
                q.Close();
                q.Open();
                if (q.Fields(0)->AsInteger() > 0) {
                    Db.KillQuery();
                    killed = true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        try {
            if (c.Exec) {
                Q.SQL().clear();
                Q.SQL() << QString::fromUtf8(c.Sql);
                Q.ExecSQL();
            } else {
                OpenQ(QString::fromUtf8(c.Sql));
            }
            ADD_FAILURE() << "ran to its end";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String("Query execution was interrupted"))) << e.what();
            EXPECT_EQ(e.NativeError(), 1317); // ER_QUERY_INTERRUPTED
        }
        // Joined before the checks, so killed holds the watcher's final answer.
        killer.join();
        EXPECT_TRUE(killed);
        EXPECT_TRUE(Db.Connected());
        OpenQ(QStringLiteral("select connection_id()"));
        // The interrupted statement leaves the session open, so the same connection id goes on.
        EXPECT_EQ(static_cast<unsigned long>(Q.Fields(0)->AsLargeInt()), id) << "the same session goes on";
    }
}

// KILL QUERY from another thread at random moments, from before the statement reaches the server
// to after its end: an insert reported done left its row, one reported interrupted did not, and
// nothing else ever comes back.
TEST_F(MySql, RandomKillsReportWhatTheServerDid)
{
    Exec(QStringLiteral("drop table if exists kill_probe"));
    Exec(QStringLiteral("create table kill_probe (id int primary key, s int) engine=innodb"));
    // A fixed seed makes every run use the same series of kill delays.
    std::srand(1317);
    std::vector<int> done, interrupted;
    QStringList other;
    for (int id = 1; id <= 150; ++id) {
        // Chosen by id % 4, so sleeps from none to 40 ms alternate across the 150 inserts.
        static const char* const sleeps[] = {"0", "0.005", "0.02", "0.04"};
        Q.SQL().clear();
        Q.SQL() << QStringLiteral("insert into kill_probe (id, s) select %1, sleep(%2)")
                       .arg(id)
                       .arg(QLatin1String(sleeps[id % 4]));
        // From 0 to 49,999 µs. Against sleeps of up to 40 ms this lets kills land before, during
        // and after a statement.
        const int delayUs = std::rand() % 50000;
        // delayUs is captured by reference, which is fine because the thread is joined before the
        // loop iteration ends.
        std::thread killer([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
            Db.KillQuery();
        });
        try {
            Q.ExecSQL();
            done.push_back(id);
        } catch (const EDatabaseError& e) {
            // Any failure other than an interruption is collected, and the test requires there be
            // none.
            if (e.Message().contains(QLatin1String("Query execution was interrupted")))
                interrupted.push_back(id);
            else
                other << e.Message();
        }
        killer.join();
    }
    EXPECT_TRUE(other.isEmpty()) << S(other.join(QLatin1Char('|')));
    EXPECT_FALSE(done.empty());
    EXPECT_FALSE(interrupted.empty());
    // Reads back every stored id on Db. Each insert reported done must have its row, and each
    // reported interrupted must not.
    QSet<int> stored;
    TZMySqlQuery q;
    q.SetDatabase(&Db);
    q.SQL() << QStringLiteral("select id from kill_probe");
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        stored.insert(q.Fields(0)->AsInteger());
    for (int id : done)
        EXPECT_TRUE(stored.contains(id)) << id << " was reported done, but its row is missing";
    for (int id : interrupted)
        EXPECT_FALSE(stored.contains(id)) << id << " was reported interrupted, but its row is there";
}

TEST_F(MySql, KillQueryWithNothingRunningIsHarmless)
{
    // With no statement running, KillQuery leaves the session able to run the next one.
    Db.KillQuery();
    OpenQ(QStringLiteral("select 1"));
    EXPECT_EQ(Q.Fields(0)->AsInteger(), 1);
    TZMySqlDatabase idle;
    // A never-connected component accepts KillQuery without throwing.
    EXPECT_NO_THROW(idle.KillQuery());
}

TEST_F(MySql, ConnectionKilledByTheServerFailsClearlyThenConnectsAgain)
{
    const unsigned long id = Db.ConnectionId();
    // Killed from another session, so Db only learns of it at its next statement.
    ProbeCommand(QStringLiteral("kill connection %1").arg(id));
    // The next statement fails: it is not re-run silently on a new session. The session is
    // opened again at once, and the failure says so.
    try {
        OpenQ(QStringLiteral("select 1"));
        ADD_FAILURE() << "opened on a killed connection";
    } catch (const EConnectionLost& e) {
        // Reopened() reports that a new session is already open when the error reaches the caller.
        EXPECT_TRUE(e.Reopened());
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("The connection to the server was lost, so the statement "
                                                         "may not have run")))
            << e.Message().toStdString();
        // The message names the database the new session is in, so the caller knows where later
        // statements run.
        EXPECT_TRUE(e.Message().endsWith(
            QStringLiteral("It has been opened again, in the database \"%1\".").arg(Db.Database())))
            << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(QString::fromLatin1(TestPassword)));
    }
    EXPECT_TRUE(Db.Connected());
    // A new connection id proves the failed statement was not re-run on the old session.
    EXPECT_NE(Db.ConnectionId(), id);
    OpenQ(QStringLiteral("select 2"));
    EXPECT_EQ(Q.Fields(0)->AsInteger(), 2);

    // Noticed by a statement that gives no rows: the same, and the next one runs on the new session.
    ProbeCommand(QStringLiteral("kill connection %1").arg(Db.ConnectionId()));
    // A statement that returns no rows notices the loss the same way and reconnects.
    Q.SQL().clear();
    Q.SQL() << QStringLiteral("do 1");
    EXPECT_THROW(Q.ExecSQL(), EConnectionLost);
    EXPECT_TRUE(Db.Connected());
    // The very next ExecSQL runs on the new session; "do 1" affects no rows.
    EXPECT_EQ(Q.ExecSQL(), 0);
    EXPECT_TRUE(Db.Connected());
}

// Regression: after the server dropped the session, the reconnect went to the login's database
// while the session had moved on with a "use": the statements after it ran in another database.
TEST_F(MySql, AReconnectReturnsToTheDatabaseTheSessionWasIn)
{
    // login is the configured database; other is the one the session moves to.
    const QString login = Db.Database(), other = QStringLiteral("tavlo_zmysql_moved");
    ProbeCommand(QStringLiteral("create database if not exists %1").arg(other));
    const struct {
        const char* Label;
        // Move puts the session in other; Back returns it to login. The "use" case changes the
        // database only through SQL, yet Db.Database() must follow it.
        std::function<void()> Move, Back;
    } cases[] = {
        {"use statement", [&] { Exec(QStringLiteral("use %1").arg(other)); },
         [&] { Exec(QStringLiteral("use `%1`").arg(login)); }},
        {"database chosen", [&] { Db.SetDatabase(other); }, [&] { Db.SetDatabase(login); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        c.Move();
        OpenQ(QStringLiteral("select database()"));
        ASSERT_EQ(Q.Fields(0)->AsString(), other);
        EXPECT_EQ(Db.Database(), other);
        // The session is killed while it sits in other.
        ProbeCommand(QStringLiteral("kill connection %1").arg(Db.ConnectionId()));
        // The first statement after the kill fails; the reconnect happens as part of that failure.
        EXPECT_THROW(OpenQ(QStringLiteral("select 1")), EDatabaseError);
        OpenQ(QStringLiteral("select database()"));
        // The new session opened in other, where the killed one was, not in the login's database.
        EXPECT_EQ(Q.Fields(0)->AsString(), other);
        c.Back();
        // After Back, the session is in the login's database again, ready for the next case.
        OpenQ(QStringLiteral("select database()"));
        EXPECT_EQ(Q.Fields(0)->AsString(), login);
    }
}

} // namespace
