// The ADO components against the real ODBC drivers: SQLite3, MariaDB, MDB Tools and FreeTDS
// (against the scripted TDS test server). One shared fixture runs the common cases on every
// driver; driver-specific cases follow it.
#include "platform/ProcessLocale.h"
#include "platform/data/ADODB.h"

#include "platform/data/ZMySql.h"
#include "tests/support/HostileNames.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <utility>

using namespace std::chrono_literals;

namespace {

// The value is never read; its initializer runs UseTestApplication during static initialization,
// before any test.
const bool registered = UseTestApplication();

// Non-ASCII text that every writable driver must store and return unchanged; LongText repeats it
// to build the megabyte value.
const QString NonAscii = QStringLiteral("Grüße 名 ÿ");

int MariaDbPort()
{
    // MySqlTestPort gives the port as text; toInt yields 0 if it is not a number.
    return MySqlTestPort().toInt();
}

// A port on which nothing listens: bound once, then released.
int ClosedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Value-initialization leaves the port at 0, so bind lets the system pick a free port, and
    // getsockname then reads which one it chose.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    // The port was bound but never listened on, then released, so a connect to it is refused at
    // once. ntohs converts it to host order.
    return ntohs(a.sin_port);
}

QString SqliteOdbc(const QString& file)
{
    // The ODBC string sits inside Extended Properties in double quotes, so its ";" stays part of
    // that one OLE DB value.
    return QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"").arg(file);
}

QString ErrorText(const std::function<void()>& f)
{
    // Only EDatabaseError is caught. Any other exception still reaches the test and fails it, and
    // a call that succeeds returns the fixed text "<no error>".
    try {
        f();
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// The SQLSTATE and native code the raised error carries; "<no error>" when nothing was raised.
std::pair<QString, int> ErrorFacts(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EDatabaseError& e) {
        return {e.SQLState(), e.NativeError()};
    }
    // A call that raised nothing returns "<no error>" with code 0; otherwise both values come from
    // the raised error.
    return {QStringLiteral("<no error>"), 0};
}

// Opens a query and returns the store; fails the test on an exception.
TRecordStorePtr Select(TADOConnection& c, const QString& sql)
{
    // The query is local; the returned store is all the caller keeps, and its rows are read after
    // the query is gone.
    TADOQuery q;
    q.SetConnection(&c);
    q.SQL() << sql;
    q.Open();
    return q.StorePtr();
}

// A password holding ";", braces and "=", which the connection-string quoting and the hand-off to
// the driver must carry intact. The scripted server accepts only this password for sa.
const QString TdsPassword = QStringLiteral("Tds;}{=pw");

QString TdsConnection(int port, const QString& password = TdsPassword)
{
    // The password is quoted the OLE DB way: doubled inside "…".
    QString quoted = password;
    // Example: a"b becomes Password="a""b". The default password holds no quote, so it passes
    // unchanged, with its ";" protected by the surrounding quotes.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;Initial Catalog=master;User ID=sa;"
                          "Password=\"%2\";Application Name=Tavlo tests")
        .arg(port)
        .arg(quoted);
}

QJsonObject Col(const char* name, const char* type)
{
    // Describes one column of a scripted result set by name and SQL Server type name.
    return QJsonObject{{QStringLiteral("name"), QLatin1String(name)}, {QStringLiteral("type"), QLatin1String(type)}};
}

// Rows as a list of lists; a braced single QJsonArray would be copied, not nested.
QJsonObject ResultSet(const QJsonArray& columns, std::initializer_list<QJsonArray> rows)
{
    // Each row array is appended as one element, so the result is an array of rows.
    QJsonArray all;
    for (const QJsonArray& r : rows)
        all.append(r);
    return QJsonObject{{QStringLiteral("columns"), columns}, {QStringLiteral("rows"), all}};
}

QJsonObject Rule(const QString& sql, const QJsonArray& response)
{
    // A rule for the scripted TDS server: a statement text and the responses it sends back for it,
    // in order.
    return QJsonObject{{QStringLiteral("sql"), sql}, {QStringLiteral("response"), response}};
}

QJsonObject RowCount(int n)
{
    // A response that reports n affected rows and no result set.
    return QJsonObject{{QStringLiteral("rowcount"), n}};
}

// ---------------------------------------------------------------------------------------------
// The drivers of the shared fixture

struct ExpectedColumn {
    // Looked up with FieldByName in TypesAndNullsRoundTrip. Type is compared as an int, and Text
    // is compared in a way chosen by the type.
    const char* Name;
    TFieldType Type;
    const char* Text; // nullptr: NULL
};

// Holds the SQL each shared test runs and what it expects. The defaults fit the writable SQL
// drivers; each SetUp assigns a fresh case and then overrides what its driver differs in.
struct DriverCase {
    DriverCase(const char* name, const char* normalized, bool writable)
        : Name(name), Normalized(normalized), Writable(writable)
    {
    }
    const char* Name;
    const char* Normalized;
    // Read-only drivers skip the writing tests and expect the fixture's two rows instead of three.
    bool Writable;
    QString Rows = QStringLiteral("select id, name from adodb_items order by id"); // 3 rows: 1 one, 2 two, 3 three
    QString Insert = QStringLiteral("insert into adodb_items (id, name) values (4, 'four')");
    // Changes every row: MariaDB counts changed rows, not matched ones.
    QString Update = QStringLiteral("update adodb_items set id = id + 10"); // 3 rows
    QString Bad = QStringLiteral("select bogus from adodb_nowhere");
    QString Table = QStringLiteral("adodb_items");
    // Empty when the driver has no such text to read back; the test is then skipped.
    QString NonAsciiSelect = QStringLiteral("select t from adodb_text where id = 1");
    QString Wide = QStringLiteral("select * from adodb_wide");
    // 0 means the exact count is unknown, so only a lower bound is checked.
    int WideColumns = 200;
    QString Long = QStringLiteral("select big, bin from adodb_long");
    QString Types = QStringLiteral("select * from adodb_types order by i");
    // The type the second long column must have; SQLite3 overrides it with ftBytes.
    TFieldType BlobType = ftBlob;
    // Filled in by each SetUp; columns not listed are not checked.
    std::vector<ExpectedColumn> TypesFirstRow;
};

// Rows of the 1 MB long-value case: a text of repeated non-ASCII text and bytes 0..255 repeated.
QByteArray LongText()
{
    // The loop stops at the first whole number of units at or above 1 MiB, so the size is a little
    // over 1048576 bytes. The text holds no single quote, which lets InsertLong put it in a
    // literal unescaped.
    QByteArray b;
    const QByteArray unit = NonAscii.toUtf8() + "|";
    while (b.size() < 1024 * 1024)
        b += unit;
    return b;
}

QByteArray LongBytes()
{
    QByteArray b(1024 * 1024, '\0');
    // Since 7 is odd, i * 7 % 256 runs through all 256 values in each block of 256 indices. For
    // example, i = 37 gives 259 % 256 = 3.
    for (int i = 0; i < b.size(); ++i)
        b[i] = static_cast<char>(i * 7 % 256);
    return b;
}

// Each test runs once per driver name. SetUp opens Conn on that driver and fills Case, or skips
// the test when the driver's server or fixture is absent.
class ADODriver : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        const QString name = QLatin1String(GetParam());
        // Any name other than the first three selects the TDS set-up.
        if (name == QLatin1String("SQLite3"))
            SetUpSqlite();
        else if (name == QLatin1String("MariaDB"))
            SetUpMariaDb();
        else if (name == QLatin1String("MDBTools"))
            SetUpMdb();
        else
            SetUpTds();
    }

    // Runs each statement in order through Conn; the first that raises stops the rest.
    void Prepare(const QStringList& statements)
    {
        for (const QString& s : statements)
            Conn.Execute(s);
    }

    // The writable drivers get the same tables from SQL of their dialect.
    void CreateTables(const QString& textType, const QString& blobType, const QString& dtType)
    {
        // The drops let the set-up run on a database that already holds these tables. The second
        // adodb_types row is NULL in every column but its key, which TypesAndNullsRoundTrip
        // checks.
        QStringList s{
            QStringLiteral("drop table if exists adodb_items"),
            QStringLiteral("drop table if exists adodb_text"),
            QStringLiteral("drop table if exists adodb_wide"),
            QStringLiteral("drop table if exists adodb_long"),
            QStringLiteral("drop table if exists adodb_types"),
            QStringLiteral("create table adodb_items (id integer, name varchar(40))"),
            QStringLiteral("insert into adodb_items values (1, 'one')"),
            QStringLiteral("insert into adodb_items values (2, 'two')"),
            QStringLiteral("insert into adodb_items values (3, 'three')"),
            QStringLiteral("create table adodb_text (id integer, t varchar(40))"),
            QStringLiteral("insert into adodb_text values (1, '%1')").arg(NonAscii),
            QStringLiteral("create table adodb_long (big %1, bin %2)").arg(textType, blobType),
            QStringLiteral("create table adodb_types (i integer, b bigint, f double precision, d decimal(10,2), "
                           "v varchar(10), dt %1, n varchar(10))")
                .arg(dtType),
            QStringLiteral(
                "insert into adodb_types values (1, 9000000000, 2.5, 12.34, 'x', '2024-02-29 13:14:15', null)"),
            QStringLiteral("insert into adodb_types values (2, null, null, null, null, null, null)")};
        // adodb_wide gets 200 integer columns, c0 to c199, and one row in which column c holds c.
        // WideResultKeepsEveryColumn checks this index by index.
        QStringList wide;
        for (int i = 0; i < 200; ++i)
            wide << QStringLiteral("c%1 integer").arg(i);
        s << QStringLiteral("create table adodb_wide (%1)").arg(wide.join(QStringLiteral(", ")));
        QStringList values;
        for (int i = 0; i < 200; ++i)
            values << QString::number(i);
        s << QStringLiteral("insert into adodb_wide values (%1)").arg(values.join(QStringLiteral(", ")));
        Prepare(s);
    }

    void SetUpSqlite()
    {
        // Assigning a new case resets every field to its default before the SQLite3 values are
        // filled in.
        Case = {"SQLite3", "SQLITE", true};
        // The database file lives in the fixture's work directory.
        Conn.SetConnectionString(SqliteOdbc(Env.WorkDir() + QStringLiteral("/shared.db")));
        Conn.Open();
        CreateTables(QStringLiteral("text"), QStringLiteral("blob"), QStringLiteral("timestamp"));
        // The SQLite3 driver reports decimal as text, whose values SQLite holds as reals, and a blob
        // as binary.
        Case.TypesFirstRow = {{"i", ftInteger, "1"},   {"b", ftLargeint, "9000000000"},
                              {"f", ftFloat, "2.5"},   {"d", ftFloat, "12.34"},
                              {"v", ftString, "x"},    {"dt", ftDateTime, "2024-02-29 13:14:15"},
                              {"n", ftString, nullptr}};
        // On this driver the long binary column comes back as ftBytes instead of the default
        // ftBlob.
        Case.BlobType = ftBytes;
        InsertLong();
    }

    void SetUpMariaDb()
    {
        // Skipping in SetUp leaves the test body unrun, so the MariaDB cases show as skipped when
        // the server is down.
        if (!PortOpen(MariaDbPort()))
            GTEST_SKIP() << "the MariaDB test server is not running on 127.0.0.1:" << MariaDbPort()
                         << " (scripts/mariadb-test.sh start)";
        Case = {"MariaDB", "MYSQL", true};
        Conn.SetConnectionString(MariaDbOdbcConnectionString());
        Conn.Open();
        // MariaDB spells the long text, blob and timestamp types longtext, longblob and datetime.
        CreateTables(QStringLiteral("longtext"), QStringLiteral("longblob"), QStringLiteral("datetime"));
        Case.TypesFirstRow = {{"i", ftInteger, "1"},   {"b", ftLargeint, "9000000000"},
                              {"f", ftFloat, "2.5"},   {"d", ftBCD, "12.34"},
                              {"v", ftString, "x"},    {"dt", ftDateTime, "2024-02-29 13:14:15"},
                              {"n", ftString, nullptr}};
        InsertLong();
    }

    void InsertLong()
    {
        // Built as literals so the statement text itself is 3 MB; the bytes as a hex literal.
        const QString hex = Conn.NormalizedDbmsName() == QLatin1String("SQLITE")
                                ? QStringLiteral("X'%1'").arg(QString::fromLatin1(LongBytes().toHex()))
                                : QStringLiteral("0x%1").arg(QString::fromLatin1(LongBytes().toHex()));
        // The text needs no escaping because LongText holds no single quote. The hex form is
        // chosen above by dialect: X'..' for SQLite, 0x.. otherwise.
        Conn.Execute(
            QStringLiteral("insert into adodb_long values ('%1', %2)").arg(QString::fromUtf8(LongText()), hex));
    }

    void SetUpMdb()
    {
        // The fixture is copied first, so nothing a test does changes the shared file.
        const QString file = Env.WorkDir() + QStringLiteral("/test.mdb");
        QFile::copy(AccessFixturesDir() + QStringLiteral("/testV2000.mdb"), file);
        // QFile::copy fails without a source, so a missing fixture shows up as a missing copy.
        if (!QFile::exists(file))
            GTEST_SKIP() << "the Access fixture testV2000.mdb is missing";
        // MDB Tools is read-only, so the writing tests skip. The fields below point the shared
        // tests at the fixture's own tables.
        Case = {"MDBTools", "MDBTOOLS", false};
        Case.Rows = QStringLiteral("select A, B from Table1");
        // The same bogus statement as the default, which fails on any driver.
        Case.Bad = QStringLiteral("select bogus from adodb_nowhere");
        Case.Table = QStringLiteral("Table1");
        // Cleared texts make the non-ASCII and long-value tests skip.
        Case.NonAsciiSelect.clear();
        Case.Wide = QStringLiteral("select * from Table2");
        Case.WideColumns = 0; // the count of the fixture's columns, checked below
        Case.Long.clear();
        Case.Types = QStringLiteral("select * from Table1");
        // Access's Byte is unsigned.
        Case.TypesFirstRow = {{"A", ftString, "abcdefg"},  {"C", ftWord, "2"},
                              {"D", ftSmallint, "222"},    {"E", ftInteger, "333333333"},
                              {"F", ftFloat, "444.555"},   {"G", ftDateTime, "1974-09-21 00:00:00"},
                              {"H", ftCurrency, "3.5000"}, {"I", ftBoolean, "1"}};
        // A Jet provider string, which the layer turns into an MDB Tools string because the file
        // exists.
        Conn.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(file));
        Conn.Open();
    }

    void SetUpTds()
    {
        Case = {"FreeTDS", "MSSQL", true};
        // The rules below, but for one regex, match a statement text exactly, so Case's texts
        // serve both as rule keys and as the statements the shared tests send.
        QJsonArray rules;
        rules << Rule(Case.Rows, {ResultSet({Col("id", "INT"), Col("name", "NVARCHAR(40)")},
                                            {QJsonArray{1, "one"}, QJsonArray{2, "two"}, QJsonArray{3, "three"}})});
        rules << Rule(QStringLiteral("select * from [adodb_items]"),
                      {ResultSet({Col("id", "INT"), Col("name", "NVARCHAR(40)")},
                                 {QJsonArray{1, "one"}, QJsonArray{2, "two"}, QJsonArray{3, "three"}})});
        // Any one bracketed name: a name that broke out of its brackets would match nothing.
        rules << QJsonObject{{QStringLiteral("regex"), QStringLiteral("(?s)select \\* from \\[(?:[^\\]]|\\]\\])*\\]")},
                             {QStringLiteral("response"), QJsonArray{ResultSet({Col("c", "INT")}, {QJsonArray{1}})}}};
        // The insert and the update report 1 and 3 rows, like the real drivers do for the same
        // statements.
        rules << Rule(Case.Insert, {RowCount(1)});
        rules << Rule(Case.Update, {RowCount(3)});
        // The count after the insert, as OpenOfACommandRunsItAndRaisesNoResultSet expects: 4.
        rules << Rule(QStringLiteral("select count(*) from adodb_items"),
                      {ResultSet({Col("", "INT")}, {QJsonArray{4}})});
        // A server error with number 208 and severity 16, which the tests expect to reach the
        // caller as native code 208 and state 42S02.
        rules << Rule(Case.Bad, {QJsonObject{{QStringLiteral("error"),
                                              QJsonObject{{QStringLiteral("number"), 208},
                                                          {QStringLiteral("severity"), 16},
                                                          {QStringLiteral("message"),
                                                           QStringLiteral("Invalid object name 'adodb_nowhere'.")}}}}});
        // The rule matches only when the statement arrived intact.
        Case.NonAsciiSelect = QStringLiteral("select N'%1' as t").arg(NonAscii);
        // The value comes back only if the N'..' literal reached the server unchanged, because the
        // rule's text must match exactly.
        rules << Rule(Case.NonAsciiSelect, {ResultSet({Col("t", "NVARCHAR(40)")}, {QJsonArray{NonAscii}})});
        QJsonArray wideCols, wideRow;
        for (int i = 0; i < 200; ++i) {
            wideCols << QJsonObject{{QStringLiteral("name"), QStringLiteral("c%1").arg(i)},
                                    {QStringLiteral("type"), QStringLiteral("INT")}};
            wideRow << i;
        }
        // One row of 200 INT columns, c0 to c199, holding 0 to 199, like adodb_wide on the other
        // drivers.
        rules << Rule(Case.Wide, {ResultSet(wideCols, {wideRow})});
        // The binary value is given to the scenario as "0x" followed by its hex digits.
        rules << Rule(Case.Long,
                      {ResultSet({Col("big", "NVARCHAR(MAX)"), Col("bin", "VARBINARY(MAX)")},
                                 {QJsonArray{QString::fromUtf8(LongText()),
                                             QStringLiteral("0x") + QString::fromLatin1(LongBytes().toHex())}})});
        // Eleven columns: the shared seven plus money, bit, uniqueidentifier and date. The second
        // row is NULL in every column but its key.
        rules << Rule(
            Case.Types,
            {ResultSet({Col("i", "INT"), Col("b", "BIGINT"), Col("f", "FLOAT"), Col("d", "DECIMAL(10,2)"),
                        Col("v", "VARCHAR(10)"), Col("dt", "DATETIME"), Col("n", "NVARCHAR(10)"), Col("m", "MONEY"),
                        Col("ok", "BIT"), Col("g", "UNIQUEIDENTIFIER"), Col("day", "DATE")},
                       {QJsonArray{1, 9000000000.0, 2.5, "12.34", "x", "2024-02-29 13:14:15", QJsonValue(), "3.5", true,
                                   "6F9619FF-8B86-D011-B42D-00C04FC964FF", "2024-02-29"},
                        QJsonArray{2, QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue(),
                                   QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue()}})});
        // On this driver the DATETIME text carries milliseconds, the NVARCHAR column reads as
        // ftWideString, and money reads with four decimals.
        Case.TypesFirstRow = {{"i", ftInteger, "1"},        {"b", ftLargeint, "9000000000"},
                              {"f", ftFloat, "2.5"},        {"d", ftBCD, "12.34"},
                              {"v", ftString, "x"},         {"dt", ftDateTime, "2024-02-29 13:14:15.000"},
                              {"n", ftWideString, nullptr}, {"m", ftCurrency, "3.5000"},
                              {"ok", ftBoolean, "1"},       {"g", ftGuid, "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
                              {"day", ftDate, "2024-02-29"}};
        // Further result sets, messages, a long statement, a dropped connection.
        rules << Rule(QStringLiteral("select 1 as a; update adodb_items set name = name; select 2 as b"),
                      {ResultSet({Col("a", "INT")}, {QJsonArray{1}}), RowCount(3),
                       ResultSet({Col("b", "INT")}, {QJsonArray{2}})});
        rules << Rule(QStringLiteral("print 'hello'; select 1 as x"),
                      {QJsonObject{{QStringLiteral("info"), QStringLiteral("hello")}},
                       ResultSet({Col("x", "INT")}, {QJsonArray{1}})});
        rules << Rule(QStringLiteral("print 'only a message'"),
                      {QJsonObject{{QStringLiteral("info"), QStringLiteral("only a message")}}});
        // The server answers this statement only after 20 seconds, long enough for the cancel and
        // time-out cases to end it first.
        rules << Rule(QStringLiteral("waitfor delay '00:00:20'"), {QJsonObject{{QStringLiteral("sleep"), 20}}});
        // The server closes the connection on this statement, for the lost-connection cases.
        rules << Rule(QStringLiteral("select 'goes away'"), {QJsonObject{{QStringLiteral("drop_connection"), true}}});
        // The reply to sp_tables: one user table, adodb_items, and one system table.
        QJsonObject tablesRow{{QStringLiteral("rows"),
                               QJsonArray{QJsonArray{"master", "dbo", "adodb_items", "TABLE", QJsonValue()},
                                          QJsonArray{"master", "sys", "sysobjects", "SYSTEM TABLE", QJsonValue()}}}};
        // The whole scenario: the single login, the databases a "use" may switch to, the statement
        // rules and the stored procedures.
        const QJsonObject scenario{{QStringLiteral("users"), QJsonObject{{QStringLiteral("sa"), TdsPassword}}},
                                   {QStringLiteral("databases"), QJsonArray{"master", "pubs"}},
                                   {QStringLiteral("statements"), rules},
                                   {QStringLiteral("procedures"),
                                    QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("sp_tables")},
                                                           {QStringLiteral("response"), QJsonArray{tablesRow}}}}}};
        // The server writes each request it receives here as one JSON line. TdsRequests and the
        // reconnect tests read them back.
        TdsLog = Env.WorkDir() + QStringLiteral("/requests.jsonl");
        const QString reason = Tds.Start(scenario, {QStringLiteral("--log-file"), TdsLog});
        // A server that cannot start skips the test instead of failing it.
        if (!reason.isEmpty())
            GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();
        Conn.SetConnectionString(TdsConnection(Tds.Port()));
        Conn.Open();
    }

    // The SQL texts the TDS server received, in order.
    QStringList TdsRequests() const
    {
        QStringList texts;
        // The final newline leaves an empty line that parses to an empty object. Its kind is
        // empty, so it is skipped like any other entry that is not a statement, such as a login.
        for (const QByteArray& line : ReadFileBytes(TdsLog).split('\n')) {
            const QJsonObject request = QJsonDocument::fromJson(line).object();
            const QString kind = request.value(QStringLiteral("kind")).toString();
            if (kind == QLatin1String("batch") || kind == QLatin1String("statement"))
                texts << request.value(QStringLiteral("sql")).toString();
        }
        return texts;
    }

    // Members are destroyed in reverse order of declaration, so Conn closes before the TDS server
    // stops and before the work directory goes.
    TempEnvironment Env;
    TdsServer Tds;
    QString TdsLog;
    TADOConnection Conn;
    // A placeholder until SetUp assigns the driver's case.
    DriverCase Case{"", "", false};
};

TEST_P(ADODriver, OpensClosesAndReopens)
{
    ASSERT_TRUE(Conn.Connected());
    // The raw DbmsName is printed when the normalized name differs.
    EXPECT_EQ(Conn.NormalizedDbmsName(), QLatin1String(Case.Normalized)) << Conn.DbmsName().toStdString();
    EXPECT_FALSE(Conn.DriverName().isEmpty());
    // Two rounds show that a closed connection opens again and still returns the rows.
    for (int round = 0; round < 2; ++round) {
        const TRecordStorePtr rows = Select(Conn, Case.Rows);
        ASSERT_EQ(rows->RowCount(), Case.Writable ? 3 : 2);
        Conn.Close();
        EXPECT_FALSE(Conn.Connected());
        Conn.Open();
        EXPECT_TRUE(Conn.Connected());
    }
}

TEST_P(ADODriver, TypesAndNullsRoundTrip)
{
    TADOQuery q;
    q.SetConnection(&Conn);
    q.SQL() << Case.Types;
    q.Open();
    ASSERT_GE(q.RecordCount(), 2);
    for (const ExpectedColumn& e : Case.TypesFirstRow) {
        SCOPED_TRACE(e.Name);
        TField* f = q.FieldByName(QLatin1String(e.Name));
        // Types are compared as ints so a failure prints numbers, with the column's type name
        // printed beside them.
        EXPECT_EQ(int(f->DataType()), int(e.Type)) << f->Column().TypeName.toStdString();
        if (e.Text) {
            EXPECT_FALSE(f->IsNull());
            // Floats are parsed and compared to within a few ULPs and booleans against "1".
            // Everything else is compared as upper-case text, so letter case in a GUID does not
            // matter.
            if (e.Type == ftFloat)
                EXPECT_DOUBLE_EQ(f->AsFloat(), QByteArray(e.Text).toDouble());
            else if (e.Type == ftBoolean)
                EXPECT_EQ(f->AsBoolean(), QByteArray(e.Text) == "1");
            else
                EXPECT_EQ(f->AsString().toUpper(), QString::fromUtf8(e.Text).toUpper());
        } else {
            EXPECT_TRUE(f->IsNull());
        }
    }
    if (Case.Writable) {
        // The second row is NULL but for its key.
        q.Next();
        // Column 0 is the second row's key, so the NULL check starts at 1.
        for (int c = 1; c < q.FieldCount(); ++c)
            EXPECT_TRUE(q.Fields(c)->IsNull()) << q.Fields(c)->FieldName().toStdString();
    }
}

TEST_P(ADODriver, NonAsciiTextRoundTrips)
{
    // Read-only drivers leave the select empty.
    if (Case.NonAsciiSelect.isEmpty())
        GTEST_SKIP() << Case.Name << " is read-only here: nothing can be written and read back";
    const TRecordStorePtr rows = Select(Conn, Case.NonAsciiSelect);
    ASSERT_EQ(rows->RowCount(), 1);
    EXPECT_EQ(rows->TextAt(0, 0), NonAscii);
}

TEST_P(ADODriver, OpenOfACommandRunsItAndRaisesNoResultSet)
{
    if (!Case.Writable)
        GTEST_SKIP() << Case.Name << " is read-only";
    TADOQuery q;
    // The component's name starts the error message. Below, it is compared in lower case so the
    // letter case of the text does not matter.
    q.setObjectName(QStringLiteral("ADOQuery"));
    q.SetConnection(&Conn);
    q.SQL() << Case.Insert;
    try {
        q.Open();
        FAIL() << "no exception";
    } catch (const ENoResultSet& e) {
        EXPECT_EQ(e.Message().toLower(), QLatin1String("adoquery: commandtext does not return a result set"));
    }
    // The query is not active, yet its recordset exists and reports the one row the insert added.
    // The count that follows shows the insert really ran.
    EXPECT_FALSE(q.Active());
    ASSERT_TRUE(q.Recordset());
    EXPECT_EQ(q.Recordset()->RecordsAffected(), 1);
    const TRecordStorePtr rows = Select(Conn, QStringLiteral("select count(*) from adodb_items"));
    EXPECT_EQ(rows->Int64At(0, 0), 4);
}

TEST_P(ADODriver, ExecSQLReportsRowsAffected)
{
    if (!Case.Writable)
        GTEST_SKIP() << Case.Name << " is read-only";
    TADOQuery q;
    q.SetConnection(&Conn);
    q.SQL() << Case.Update;
    // The update changes every row, so both the return value and RowsAffected are 3.
    EXPECT_EQ(q.ExecSQL(), 3);
    EXPECT_EQ(q.RowsAffected(), 3);
    // Clearing SQL reuses the same component for another statement.
    q.SQL().clear();
    q.SQL() << Case.Insert;
    EXPECT_EQ(q.ExecSQL(), 1);
}

TEST_P(ADODriver, FailingStatementRaisesTheDriverTextAndKeepsTheConnection)
{
    // Select raises on the bad statement, and ErrorText keeps its message.
    const QString message = ErrorText([&] { Select(Conn, Case.Bad); });
    EXPECT_NE(message, QLatin1String("<no error>"));
    // The message is the driver's text without the bracketed prefix, which goes to the error's
    // Source instead.
    EXPECT_FALSE(message.startsWith(QLatin1Char('['))) << message.toStdString();
    ASSERT_FALSE(Conn.Errors().isEmpty());
    const TADOError& first = Conn.Errors().first();
    // The first entry is an error, not an informational message, and holds the same text as the
    // raised exception.
    EXPECT_FALSE(first.Informational);
    EXPECT_EQ(first.Description, message);
    // A SQLSTATE has exactly five characters.
    EXPECT_EQ(first.SQLState.size(), 5);
    if (QLatin1String(Case.Name) != QLatin1String("MDBTools")) { // it gives bare texts
        EXPECT_TRUE(first.Source.startsWith(QLatin1Char('['))) << first.Source.toStdString();
    }
    // A failed statement leaves the connection open and usable, and the next operation empties the
    // error list.
    EXPECT_TRUE(Conn.Connected());
    EXPECT_EQ(Select(Conn, Case.Rows)->RowCount(), Case.Writable ? 3 : 2);
    EXPECT_TRUE(Conn.Errors().isEmpty()) << "messages are cleared at the start of each operation";
}

// The raised error carries the facts of the first error, so callers need not read the list.
TEST_P(ADODriver, FailingStatementRaisesTheStateAndCodeOfItsFirstError)
{
    // The state and code come from the exception and must equal those of the first listed error.
    const auto [state, native] = ErrorFacts([&] { Select(Conn, Case.Bad); });
    ASSERT_FALSE(Conn.Errors().isEmpty());
    const TADOError& first = Conn.Errors().first();
    EXPECT_EQ(state, first.SQLState);
    EXPECT_EQ(native, first.NativeError);
}

TEST_P(ADODriver, ListsTableNames)
{
    QStringList names;
    Conn.GetTableNames(names);
    // Drivers differ in the letter case of the names they list, so the lookup ignores case.
    EXPECT_TRUE(names.contains(Case.Table, Qt::CaseInsensitive)) << names.join(QLatin1Char(',')).toStdString();
}

// The server's other databases hold tables too (the system database's statistics tables); only
// the current database's are listed.
TEST(ADOMariaDbOdbc, ListsOnlyTheCurrentDatabasesTables)
{
    // This test opens its own connection and skips on a failed open instead of on a closed port.
    TADOConnection c;
    c.SetConnectionString(MariaDbOdbcConnectionString());
    try {
        c.Open();
    } catch (const EDatabaseError&) {
        GTEST_SKIP() << "the MariaDB test server is not reachable";
    }
    QStringList names;
    c.GetTableNames(names);
    // innodb_table_stats belongs to the server's system database, so it must not appear.
    EXPECT_FALSE(names.contains(QStringLiteral("innodb_table_stats"))) << names.join(QLatin1Char(',')).toStdString();
}

TEST_P(ADODriver, WideResultKeepsEveryColumn)
{
    const TRecordStorePtr rows = Select(Conn, Case.Wide);
    // A driver with a known width must return every column, with the value c in column c.
    if (Case.WideColumns > 0) {
        ASSERT_EQ(rows->RowCount(), 1);
        ASSERT_EQ(rows->ColumnCount(), Case.WideColumns);
        for (int c = 0; c < rows->ColumnCount(); ++c)
            ASSERT_EQ(rows->Int64At(0, c), c);
    } else {
        // The MDB fixture's Table2 has at least 35 columns.
        EXPECT_GE(rows->ColumnCount(), 35);
    }
}

TEST_P(ADODriver, LongTextAndBlobAreNotTruncated)
{
    if (Case.Long.isEmpty())
        GTEST_SKIP() << Case.Name << " has no long values in its fixture";
    TADOQuery q;
    q.SetConnection(&Conn);
    q.SQL() << Case.Long;
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    // The text column must come back as ftMemo on every driver, and the binary column as the
    // driver's BlobType.
    EXPECT_EQ(int(q.Fields(0)->DataType()), int(ftMemo)) << q.Fields(0)->Column().TypeName.toStdString();
    EXPECT_EQ(int(q.Fields(1)->DataType()), int(Case.BlobType)) << q.Fields(1)->Column().TypeName.toStdString();
    // BytesAt gives a view of the stored bytes. Sizes are asserted first, then equality is checked
    // with EXPECT_TRUE, so a mismatch does not print megabytes of values.
    const QByteArrayView text = q.Store()->BytesAt(0, 0);
    ASSERT_EQ(text.size(), LongText().size());
    EXPECT_TRUE(text == QByteArrayView(LongText()));
    const QByteArrayView bytes = q.Store()->BytesAt(0, 1);
    ASSERT_EQ(bytes.size(), LongBytes().size());
    EXPECT_TRUE(bytes == QByteArrayView(LongBytes()));
}

TEST_P(ADODriver, TableOpensSelectStarOfTheQuotedName)
{
    TADOTable t;
    t.SetConnection(&Conn);
    t.SetTableName(Case.Table);
    // On FreeTDS the open must send exactly "select * from [adodb_items]", the text of one of the
    // scenario's rules.
    t.Open();
    EXPECT_EQ(t.RecordCount(), Case.Writable ? 3 : 2);
}

// The table component quotes the whole name for the driver, whatever it begins with: the table
// opened is the one of that name, and the victim the name tries to drop survives. MDB Tools is
// read-only: there the names fail cleanly. The TDS server's log shows one name per statement.
TEST_P(ADODriver, TableOfAHostileNameOpensThatTableOnly)
{
    const QString victim = QStringLiteral("adodb_victim");
    // Each entry has a Name to open and a Label that is printed in traces.
    const QList<THostileName> names = HostileNames(victim, 64);
    // Only here are the tables really created: the TDS server is scripted, and MDB Tools cannot
    // write.
    const bool local = Case.Writable && Case.Normalized != QLatin1String("MSSQL");
    auto quoted = [&](const QString& name) {
        // Backticks for MariaDB and double quotes otherwise, with the quote character doubled
        // inside. For example, a`b becomes `a``b`.
        const QChar q = Case.Normalized == QLatin1String("MYSQL") ? QLatin1Char('`') : QLatin1Char('"');
        return q + QString(name).replace(q, QString(2, q)) + q;
    };
    if (local) {
        // The victim table is created first so that its survival can be checked after each open.
        Prepare(
            {QStringLiteral("drop table if exists ") + victim, QStringLiteral("create table %1 (v int)").arg(victim)});
        // Table i has one column, c<i>, and one row holding i, so the open can prove which table
        // it reached.
        for (int i = 0; i < names.size(); ++i)
            Prepare({QStringLiteral("drop table if exists ") + quoted(names[i].Name),
                     QStringLiteral("create table %1 (c%2 int)").arg(quoted(names[i].Name)).arg(i),
                     QStringLiteral("insert into %1 values (%2)").arg(quoted(names[i].Name)).arg(i)});
    }
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].Label);
        TADOTable t;
        t.SetConnection(&Conn);
        t.SetTableName(names[i].Name);
        // Read-only: every name must fail to open with a database error.
        if (!Case.Writable) {
            EXPECT_THROW(t.Open(), EDatabaseError);
            continue;
        }
        t.Open();
        // One row: the created table's single row, or on TDS the regex rule's one-row answer.
        EXPECT_EQ(t.RecordCount(), 1);
        if (local) {
            // Column name c<i> and value i prove that the table of exactly this name was opened.
            // The insert into the victim proves the victim still exists.
            EXPECT_EQ(t.Fields(0)->FieldName(), QStringLiteral("c%1").arg(i));
            EXPECT_EQ(t.Fields(0)->AsInteger(), i);
            EXPECT_NO_THROW(Conn.Execute(QStringLiteral("insert into %1 values (1)").arg(victim)));
        }
    }
    // The connection still answers normally after all the names.
    EXPECT_NO_THROW(Select(Conn, Case.Rows));
    if (local) {
        // Each table is dropped by its quoted name, then the victim is dropped.
        for (const THostileName& n : names)
            Conn.Execute(QStringLiteral("drop table ") + quoted(n.Name));
        Conn.Execute(QStringLiteral("drop table ") + victim);
    }
    if (Case.Normalized == QLatin1String("MSSQL")) {
        QStringList read;
        for (const QString& sql : TdsRequests()) {
            // Each logged request is read as T-SQL. It must be one statement, and its identifiers
            // are collected.
            const TSqlReading reading = ReadTSqlText(sql);
            EXPECT_TRUE(reading.IsOneStatement()) << sql.toStdString();
            read << reading.Identifiers;
        }
        // Every name must appear whole, as one identifier, in some request.
        for (const THostileName& n : names)
            EXPECT_TRUE(read.contains(n.Name)) << n.Label;
    }
}

TEST_P(ADODriver, CancelWhenIdleDoesNothing)
{
    TADOQuery q;
    q.SetConnection(&Conn);
    // Cancelling with nothing running raises nothing. After the open, cancelling leaves the query
    // active with its rows.
    q.CancelOperation();
    q.SQL() << Case.Rows;
    q.Open();
    EXPECT_EQ(q.RecordCount(), Case.Writable ? 3 : 2);
    q.CancelOperation();
    EXPECT_TRUE(q.Active());
}

// The parameter becomes the suffix of each test's name.
INSTANTIATE_TEST_SUITE_P(Drivers, ADODriver, ::testing::Values("SQLite3", "MariaDB", "MDBTools", "FreeTDS"),
                         [](const auto& info) { return std::string(info.param); });

// ---------------------------------------------------------------------------------------------
// Connection strings

struct TranslationCase {
    const char* OleDb;
    const char* Odbc;
};

TEST(ADOConnectionString, TranslatesTheOleDbForms)
{
    // Each OLE DB string is paired with its ODBC form. SQLOLEDB becomes FreeTDS: a ",1500" after
    // the server becomes the port (1433 when none is given), "(local)" becomes localhost,
    // integrated security becomes Trusted_Connection, and TDS 7.4, UTF-8 and Encryption=off are
    // added. Doubled quotes inside an OLE DB value become single ones. For MariaDB, OPTION
    // 67108867 = 67108864 + 3 keeps 3. With no OPTION the result gets Option=0, plus
    // CHARSET=utf8mb4 unless a charset is given.
    const TranslationCase cases[] = {
        {"Provider=SQLOLEDB.1;Data Source=db1;Initial Catalog=pubs;User ID=sa;Password=pw",
         "Driver={FreeTDS};Server={db1};Port={1433};Database={pubs};UID={sa};PWD={pw};TDS_Version=7.4;"
         "ClientCharset=UTF-8;Encryption=off"},
        {"provider=sqloledb;data source=db1,1500;user id=sa;password=\"a;b\"\"c\"",
         "Driver={FreeTDS};Server={db1};Port={1500};UID={sa};PWD={a;b\"c};TDS_Version=7.4;ClientCharset=UTF-8;"
         "Encryption=off"},
        // FreeTDS ends a braced value at "};" only and takes "}}" literally: no doubling for it.
        {"Provider=SQLOLEDB.1;Data Source=db1\\SQLEXPRESS;User ID=sa;Password='x}y'';{z=';Application Name=Tavlo",
         "Driver={FreeTDS};Server={db1\\SQLEXPRESS};UID={sa};PWD={x}y';{z=};TDS_Version=7.4;ClientCharset=UTF-8;"
         "Encryption=off;APP={Tavlo};"},
        {"Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Data Source=(local)",
         "Driver={FreeTDS};Server={localhost};Port={1433};Trusted_Connection=Yes;TDS_Version=7.4;"
         "ClientCharset=UTF-8;Encryption=off"},
        // A driver of no known rule (no such data source here) gets braces only where a value
        // needs them: a ";", a leading "{" or blanks at its ends.
        {"Provider=MSDASQL.1;Data Source=MyDsn;User ID=u;Password=p;Initial Catalog=shop",
         "DSN=MyDsn;UID=u;PWD=p;DATABASE=shop"},
        {"Provider=MSDASQL.1;Data Source=MyDsn;User ID=\" u\";Password=\"{p}\";Initial Catalog=\"sh}op \"",
         "DSN=MyDsn;UID={ u};PWD={{p}}};DATABASE={sh}}op }"},
        {"Provider=MSDASQL.1;Data Source=MyDsn;User ID=a}b{c;Password=\"p;w=x\"", "DSN=MyDsn;UID=a}b{c;PWD={p;w=x}"},
        {"Provider=MSDASQL.1;Persist Security Info=False;Data Source=\"odd;dsn}={x\"", "DSN={odd;dsn}}={x}"},
        {"Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=/tmp/a.db\";User ID=u",
         "Driver=SQLite3;Database=/tmp/a.db;UID=u"},
        {"Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=/tmp/a.db\"",
         "Driver=SQLite3;Database=/tmp/a.db"},
        // MariaDB runs one statement per call, whatever OPTION the string sets (67108864 is the
        // multi-statement flag); the other flags stay.
        {"Provider=MSDASQL.1;Extended Properties=\"DRIVER={MariaDB Unicode};SERVER=h;UID=old\";User ID=new;Password=p",
         "DRIVER={MariaDB Unicode};SERVER=h;UID={new};PWD={p};CHARSET=utf8mb4;Option=0"},
        {"Provider=MSDASQL.1;Extended Properties=\"DRIVER={MariaDB Unicode};OPTION=67108867;CHARSET=latin1\"",
         "DRIVER={MariaDB Unicode};CHARSET=latin1;Option=3"},
        {"DRIVER={MariaDB Unicode};SERVER=h;Options=67108864",
         "DRIVER={MariaDB Unicode};SERVER=h;CHARSET=utf8mb4;Option=0"},
        {"Driver=/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so;Option=67108864",
         "Driver=/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so;CHARSET=utf8mb4;Option=0"},
        {"DRIVER={SQLite3};Database=/tmp/b.db", "DRIVER={SQLite3};Database=/tmp/b.db"},
        {"DSN=Sales;UID=a", "DSN=Sales;UID=a"},
        // A braced last value ends with its ";", or FreeTDS keeps the "}" (the login failed).
        {"Provider=MSDASQL.1;Extended Properties=\"Driver={FreeTDS};Server=h;Port=1500\";User ID=sa;Password=pw",
         "Driver={FreeTDS};Server=h;Port=1500;UID={sa};PWD={pw};"},
    };
    for (const TranslationCase& c : cases) {
        SCOPED_TRACE(c.OleDb);
        // An exception from TranslateConnectionString is not caught here, so it fails the test.
        EXPECT_EQ(TranslateConnectionString(QString::fromUtf8(c.OleDb)), QString::fromUtf8(c.Odbc));
    }
}

// The address a management login can go to when the server's own name does not answer.
TEST(ADOConnectionString, SqlServerAddressIsTheServerTheStringNames)
{
    const struct {
        const char* Text;
        const char* Address;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Data Source=127.0.0.1,1500;User ID=sa", "127.0.0.1,1500"},
        {"Provider=SQLNCLI11;Server=tcp:db1\\SQLEXPRESS;Trusted_Connection=yes", "db1\\SQLEXPRESS"},
        {"Provider=MSDASQL.1;Extended Properties=\"Driver={FreeTDS};Server=h;Port=1500\";User ID=sa", "h,1500"},
        {"Driver={FreeTDS};Server=h;UID=sa", "h"},
        // A data source's server lies in its settings, and other providers name no SQL Server.
        {"Provider=MSDASQL.1;Data Source=MyDsn;User ID=u", ""},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/a.mdb", ""},
        {"Provider=SQLOLEDB.1;Data Source=\"unclosed", ""},
    };
    // A "tcp:" before the server is dropped, and a FreeTDS server and port are joined as "h,1500".
    // Strings that name no SQL Server, and one with an unclosed quote, give an empty text instead
    // of an error.
    for (const auto& c : cases)
        EXPECT_EQ(SqlServerAddressOf(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Address)) << c.Text;
}

TEST(ADOConnectionString, JetBecomesMdbToolsOnAnExistingFile)
{
    TempEnvironment env;
    // The file must exist for the Jet string to become an MDB Tools one; its content does not
    // matter for the translation.
    const QString file = env.WriteFile(QStringLiteral("plain.mdb"), QByteArray("x"));
    // The path follows DBQ= without quotes or braces.
    EXPECT_EQ(
        TranslateConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\"").arg(file)),
        QStringLiteral("Driver={MDBTools};DBQ=%1").arg(file));
}

// MDB Tools knows no quoting: a path with ";" reaches it through a link of a plain name.
TEST(ADOConnectionString, JetPathWithSemicolonAndBracesOpens)
{
    TempEnvironment env;
    // The folder name holds ";" and braces, which MDB Tools cannot take in its string.
    const QString folder = env.WorkDir() + QStringLiteral("/odd;name={x}");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(AccessFixturesDir() + QStringLiteral("/testV2000.mdb"), folder + QStringLiteral("/a.mdb")));
    const QString oleDb = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1/a.mdb\"").arg(folder);
    const QString odbc = TranslateConnectionString(oleDb);
    // Nothing after DBQ= may hold a ";", which would end the value early.
    EXPECT_FALSE(odbc.mid(odbc.indexOf(QLatin1String("DBQ="))).contains(QLatin1Char(';'))) << odbc.toStdString();
    TADOConnection c;
    c.SetConnectionString(oleDb);
    // The connection was never opened explicitly; the query's open brings it up.
    EXPECT_EQ(Select(c, QStringLiteral("select * from Table1"))->RowCount(), 2);
}

struct BadStringCase {
    QString Text;
    const char* Message; // contained in the error
};

TEST(ADOConnectionString, MalformedStringsRaiseClearErrorsWithoutThePassword)
{
    TempEnvironment env;
    // A "paradox" folder and a .db file produce the Paradox cases that are not Access files.
    QDir(env.WorkDir()).mkdir(QStringLiteral("paradox"));
    const QString dbFile = env.WriteFile(QStringLiteral("customer.db"), QByteArray("x"));
    // Each string is paired with text its error must contain. Every password is hunter22, so each
    // message can be searched for it.
    const std::vector<BadStringCase> cases = {
        {QStringLiteral("Provider=Nonsense.1;Password=hunter22"), "Provider \"Nonsense.1\" is not supported"},
        {QStringLiteral("Provider=SQLOLEDB.1;Data Source=h;Password=\"hunter22"), "quote that is not closed"},
        {QStringLiteral("Provider=SQLOLEDB.1;Data Source=h,notaport;Password=hunter22"), "not a valid port"},
        {QStringLiteral(
             "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/nonexistent/x.mdb;Jet OLEDB:Database Password=hunter22"),
         "Could not find file '/nonexistent/x.mdb'."},
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Extended Properties=Paradox 5.x")
             .arg(env.WorkDir()),
         "Paradox tables are not supported on this platform."},
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1/paradox").arg(env.WorkDir()),
         "Paradox tables are not supported on this platform."},
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(dbFile),
         "Paradox tables are not supported on this platform."},
        {QStringLiteral("Data Source=x;Password=hunter22"), "names no provider"},
        {QStringLiteral("Provider=MSDASQL.1;Password=hunter22"), "names no ODBC data source"},
        {QStringLiteral("Provider=SQLOLEDB.1;Password"), "has no value"},
        {QStringLiteral("Provider=SQLOLEDB.1;Data Source=h;Password=\"hunter22};x\""), "password contains \"};\""},
        {QStringLiteral(
             "Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=/tmp/x.db\";Password=\"a;hunter22\""),
         "password contains a \";\""},
    };
    for (const BadStringCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        const QString message = ErrorText([&] { TranslateConnectionString(c.Text); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.Message))) << message.toStdString();
        // The error text must never contain the password.
        EXPECT_FALSE(message.contains(QLatin1String("hunter22"))) << message.toStdString();
        // Opening gives the same message, and nothing stays open.
        TADOConnection conn;
        conn.SetConnectionString(c.Text);
        // Opening raises the same text as translating and leaves the connection closed.
        EXPECT_EQ(ErrorText([&] { conn.Open(); }), message);
        EXPECT_FALSE(conn.Connected());
    }
}

TEST(ADOConnectionString, MaskHidesPasswords)
{
    // The password value, quotes and ";" included, becomes "***". An ODBC PWD inside Extended
    // Properties is hidden as well.
    EXPECT_EQ(MaskConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Password=\"se;cret\";User ID=sa")),
              QStringLiteral("Provider=SQLOLEDB.1;Password=***;User ID=sa"));
    EXPECT_FALSE(MaskConnectionString(QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"DSN=a;PWD={x;y}\""))
                     .contains(QLatin1String("x;y")));
    // Keys match regardless of letter case, and the single quotes around a value are removed.
    EXPECT_EQ(ConnectionStringValue(QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog='pubs'"),
                                    QStringLiteral("initial catalog")),
              QStringLiteral("pubs"));
}

TEST(ADOConnection, ProviderComesFromTheString)
{
    TADOConnection c;
    c.SetConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Data Source=x"));
    EXPECT_EQ(c.Provider(), QStringLiteral("SQLOLEDB.1"));
    c.SetConnectionString(QStringLiteral("DSN=abc"));
    // A plain ODBC string names no provider.
    EXPECT_EQ(c.Provider(), QString());
    // Default timeouts in seconds: 15 for connecting, 30 for commands.
    EXPECT_EQ(c.ConnectionTimeout(), 15);
    EXPECT_EQ(c.CommandTimeout(), 30);
}

TEST(ADOConnection, MissingDriverIsAClearErrorAndTheConnectionCanBeOpenedLater)
{
    TempEnvironment env;
    TADOConnection c;
    c.SetConnectionString(
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={No Such Driver};PWD=hunter22\""));
    // The error names the driver but not its PWD.
    const QString message = ErrorText([&] { c.Open(); });
    EXPECT_TRUE(message.contains(QLatin1String("No Such Driver"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QLatin1String("hunter22")));
    EXPECT_FALSE(c.Connected());
    // A failed open leaves nothing behind: a new string on the same object opens normally.
    c.SetConnectionString(SqliteOdbc(env.WorkDir() + QStringLiteral("/later.db")));
    c.Open();
    EXPECT_TRUE(c.Connected());
}

// ---------------------------------------------------------------------------------------------
// SQLite3

TEST(ADOSqlite, TransactionsCommitAndRollBack)
{
    TempEnvironment env;
    TADOConnection c;
    c.SetConnectionString(SqliteOdbc(env.WorkDir() + QStringLiteral("/tx.db")));
    // Execute on a connection that was never opened explicitly opens it.
    c.Execute(QStringLiteral("create table t (a integer)"));
    c.BeginTrans();
    EXPECT_TRUE(c.InTransaction());
    c.Execute(QStringLiteral("insert into t values (1)"));
    // The rolled-back 1 is gone and the committed 2 stays, so one row holding 2 remains.
    c.RollbackTrans();
    EXPECT_FALSE(c.InTransaction());
    c.BeginTrans();
    c.Execute(QStringLiteral("insert into t values (2)"));
    c.CommitTrans();
    const TRecordStorePtr rows = Select(c, QStringLiteral("select a from t"));
    ASSERT_EQ(rows->RowCount(), 1);
    EXPECT_EQ(rows->Int64At(0, 0), 2);
}

TEST(ADOSqlite, ColonAndQuestionMarkAreNeverParameters)
{
    TempEnvironment env;
    TADOConnection c;
    c.SetConnectionString(SqliteOdbc(env.WorkDir() + QStringLiteral("/p.db")));
    // The text reaches SQLite as written, so ":name" and "?" stay part of the literal and are not
    // bound.
    const TRecordStorePtr rows = Select(c, QStringLiteral("select ':name ? x' as t"));
    EXPECT_EQ(rows->TextAt(0, 0), QStringLiteral(":name ? x"));
}

// ---------------------------------------------------------------------------------------------
// MariaDB through its ODBC driver

class ADOMariaDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skips every test of this fixture when nothing listens on the MariaDB port.
        if (!PortOpen(MariaDbPort()))
            GTEST_SKIP() << "the MariaDB test server is not running on 127.0.0.1:" << MariaDbPort()
                         << " (scripts/mariadb-test.sh start)";
        Conn.SetConnectionString(MariaDbOdbcConnectionString());
        Conn.Open();
    }

    TADOConnection Conn;
};

TEST_F(ADOMariaDb, PasswordWithBracesSemicolonAndEqualsLogsIn)
{
    // The password holds ";", braces, "=", a double quote and a single quote. The SQL literal
    // below doubles the single quote, and the OLE DB string doubles the double quote.
    const QString password = QStringLiteral("p;}{=w\"'x");
    Conn.Execute(QStringLiteral("drop user if exists 'adodb_odd'@'127.0.0.1'"));
    Conn.Execute(QStringLiteral("create user 'adodb_odd'@'127.0.0.1' identified by 'p;}{=w\"''x'"));
    // Select rights are enough for current_user().
    Conn.Execute(QStringLiteral("grant select on tavlo_test.* to 'adodb_odd'@'127.0.0.1'"));
    QString quoted = password;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    TADOConnection odd;
    odd.SetConnectionString(
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB Unicode};"
                       "Server=127.0.0.1;Port=%1;Database=tavlo_test\";User ID=adodb_odd;Password=\"%2\"")
            .arg(MariaDbPort())
            .arg(quoted));
    odd.Open();
    // The server reports the user as name@host, which proves this login was used and not the
    // default one.
    EXPECT_EQ(Select(odd, QStringLiteral("select current_user()"))->TextAt(0, 0),
              QStringLiteral("adodb_odd@127.0.0.1"));
    odd.Close();

    // A wrong password: the server's text, never the password.
    odd.SetConnectionString(
        MariaDbOdbcConnectionString().replace(QLatin1String("tavlo-test"), QLatin1String("wrong-secret")));
    // The default string with its password text replaced by a wrong one must yield the server's
    // refusal, and never the password text.
    const QString message = ErrorText([&] { odd.Open(); });
    EXPECT_TRUE(message.contains(QLatin1String("Access denied"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QLatin1String("wrong-secret")));
    EXPECT_FALSE(odd.Connected());
    Conn.Execute(QStringLiteral("drop user 'adodb_odd'@'127.0.0.1'"));
}

// One statement per call: a text of several is refused by the server before any of it runs,
// also when the data source sets the multi-statement flag (its other flags stay: 2 counts found
// rows); CALL still gives every result.
TEST_F(ADOMariaDb, SeveralStatementsInOneCallAreRefusedAndCallGivesEveryResult)
{
    Conn.Execute(QStringLiteral("drop table if exists adodb_multi"));
    Conn.Execute(QStringLiteral("create table adodb_multi (a int)"));
    TempEnvironment env;
    // A data source whose OPTION is 67108866 = 67108864 + 2: the multi-statement flag plus 2,
    // which makes the driver count found rows.
    const QString ini = env.WriteFile(QStringLiteral("odbc.ini"),
                                      QStringLiteral("[AdodbMulti]\nDriver=MariaDB Unicode\nServer=127.0.0.1\nPort=%1\n"
                                                     "Database=tavlo_test\nOPTION=67108866\n")
                                          .arg(MariaDbPort())
                                          .toUtf8());
    const QByteArray oldIni = qgetenv("ODBCINI");
    // ODBCINI points the driver manager at this file only while the DSN is opened; the old value
    // is restored right after.
    qputenv("ODBCINI", QFile::encodeName(ini));
    TADOConnection viaDsn;
    viaDsn.SetConnectionString(
        QStringLiteral("Provider=MSDASQL.1;Data Source=AdodbMulti;User ID=tavlo;Password=tavlo-test"));
    viaDsn.Open();
    qputenv("ODBCINI", oldIni);
    // Both the direct string and the DSN carrying the flag must refuse the two statements.
    for (TADOConnection* c : {&Conn, &viaDsn}) {
        TADOQuery q;
        q.SetConnection(c);
        // The two SQL lines form one text of two statements. The server refuses it before running
        // the drop, so the table stays, with 0 rows.
        q.SQL() << QStringLiteral("select 1 as a;") << QStringLiteral("drop table adodb_multi");
        EXPECT_THROW(q.Open(), EDatabaseError);
        EXPECT_EQ(Select(Conn, QStringLiteral("select count(*) from adodb_multi"))->TextAt(0, 0), QStringLiteral("0"));
    }

    Conn.Execute(QStringLiteral("drop procedure if exists adodb_results"));
    // The procedure returns a select, runs an insert of two rows, and returns a two-row union.
    Conn.Execute(QStringLiteral("create procedure adodb_results() begin select 1 as a; insert into adodb_multi "
                                "values (1), (2); select 'x' as b union all select 'y'; end"));
    TADOQuery q;
    q.SetConnection(&Conn);
    q.SQL() << QStringLiteral("call adodb_results()");
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("a"))->AsInteger(), 1);
    // The recordset is shared: the data set below and NextRecordset both read this one execution.
    const std::shared_ptr<TADORecordset> rs = q.Recordset();
    // A data set shows the current result of another execution without running anything.
    TADODataSet extra;
    extra.SetRecordset(rs);
    ASSERT_TRUE(extra.Active());
    EXPECT_EQ(extra.FieldByName(QStringLiteral("a"))->AsInteger(), 1);
    TRecordStorePtr rows;
    int affected = 0;
    // The next result holds rows: the union's "x" and "y".
    ASSERT_TRUE(rs->NextRecordset(rows, affected));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->RowCount(), 2);
    EXPECT_EQ(rows->TextAt(1, 0), QStringLiteral("y"));
    // The insert ran as part of the call, so the table now has 2 rows.
    EXPECT_EQ(Select(Conn, QStringLiteral("select count(*) from adodb_multi"))->TextAt(0, 0), QStringLiteral("2"));
    // Counting found rows, the update reports the 2 matched rows. Without the flag, Conn counts
    // changed rows, and none changed.
    EXPECT_EQ(viaDsn.Execute(QStringLiteral("update adodb_multi set a = a")), 2);
    EXPECT_EQ(Conn.Execute(QStringLiteral("update adodb_multi set a = a")), 0);
    Conn.Execute(QStringLiteral("drop procedure adodb_results"));
    Conn.Execute(QStringLiteral("drop table adodb_multi"));
}

TEST_F(ADOMariaDb, CancelFromAnotherThreadStopsTheStatement)
{
    TADOQuery q;
    q.SetConnection(&Conn);
    q.SQL() << QStringLiteral("select sleep(20)");
    // Open runs on another thread because it blocks for the 20 s sleep; its message comes back
    // through the future.
    auto run = std::async(std::launch::async, [&] { return ErrorText([&] { q.Open(); }); });
    // The wait lets the statement reach the server before the cancel.
    std::this_thread::sleep_for(500ms);
    q.CancelOperation();
    // Fifteen seconds is well below the 20 s sleep, so being ready in time proves that the cancel
    // ended the statement.
    ASSERT_EQ(run.wait_for(15s), std::future_status::ready) << "the statement was not cancelled";
    EXPECT_EQ(run.get(), QStringLiteral("Operation cancelled"));
    EXPECT_TRUE(Conn.Connected());
    // The same connection still works after the cancel.
    EXPECT_EQ(Select(Conn, QStringLiteral("select 7"))->Int64At(0, 0), 7);
}

// A cancel and a time-out are told apart by their states, whatever the driver's texts.
TEST_F(ADOMariaDb, CancelAndTimeoutCarryTheirStates)
{
    TADOQuery q;
    q.SetConnection(&Conn);
    q.SQL() << QStringLiteral("select sleep(20)");
    auto cancelled = std::async(std::launch::async, [&] { return ErrorFacts([&] { q.Open(); }); });
    std::this_thread::sleep_for(500ms);
    q.CancelOperation();
    ASSERT_EQ(cancelled.wait_for(15s), std::future_status::ready);
    // HY008 is the ODBC state of a cancelled operation; HYT00 is the state of a time-out.
    EXPECT_EQ(cancelled.get().first, QStringLiteral("HY008"));
    // The same query component, now with a one-second limit.
    q.SetCommandTimeout(1);
    auto timedOut = std::async(std::launch::async, [&] { return ErrorFacts([&] { q.Open(); }); });
    ASSERT_EQ(timedOut.wait_for(15s), std::future_status::ready);
    EXPECT_EQ(timedOut.get().first, QStringLiteral("HYT00"));
}

TEST_F(ADOMariaDb, CommandTimeoutIsEnforcedByTheLayer)
{
    TADOQuery q;
    q.SetConnection(&Conn);
    q.SetCommandTimeout(1);
    q.SQL() << QStringLiteral("select sleep(20)");
    auto run = std::async(std::launch::async, [&] { return ErrorText([&] { q.Open(); }); });
    // Being ready within 15 s of a 20 s sleep means the 1 s limit stopped the statement.
    ASSERT_EQ(run.wait_for(15s), std::future_status::ready) << "the time-out did not stop the statement";
    EXPECT_EQ(run.get(), QStringLiteral("Query timeout expired"));
    EXPECT_EQ(Select(Conn, QStringLiteral("select 8"))->Int64At(0, 0), 8);
}

TEST_F(ADOMariaDb, KilledConnectionIsReportedAndReopens)
{
    // Away from the string's database: the new session comes back here.
    Conn.Execute(QStringLiteral("use mysql"));
    // The server's id for this session, which the other connection then kills.
    const qint64 id = Select(Conn, QStringLiteral("select connection_id()"))->Int64At(0, 0);
    // A second connection is needed because Conn is busy with the sleep; its Execute opens it.
    TADOConnection killer;
    killer.SetConnectionString(MariaDbOdbcConnectionString());
    TADOQuery q;
    q.SetConnection(&Conn);
    q.SQL() << QStringLiteral("select sleep(20)");
    auto run = std::async(std::launch::async, [&] { return ErrorText([&] { q.Open(); }); });
    std::this_thread::sleep_for(500ms);
    killer.Execute(QStringLiteral("kill connection %1").arg(id));
    ASSERT_EQ(run.wait_for(15s), std::future_status::ready);
    const QString message = run.get();
    // The message says the session was reopened and names the database it went back to.
    EXPECT_EQ(message, QStringLiteral("The connection to the server was lost, so the statement may not have run. It "
                                      "has been opened again, in the database \"mysql\"."));
    EXPECT_TRUE(Conn.Connected());
    // A different id proves a new session, and the database is mysql again, not the one the string
    // names.
    EXPECT_NE(Select(Conn, QStringLiteral("select connection_id()"))->Int64At(0, 0), id) << "a new session";
    EXPECT_EQ(Select(Conn, QStringLiteral("select database()"))->TextAt(0, 0), QStringLiteral("mysql"));
}

TEST_F(ADOMariaDb, UnreachablePortFailsWithinTheTimeout)
{
    TADOConnection c;
    // Five seconds for the connect; the closed port refuses at once in any case.
    c.SetConnectionTimeout(5);
    c.SetConnectionString(QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB Unicode};"
                                         "Server=127.0.0.1;Port=%1\";User ID=tavlo;Password=tavlo-test")
                              .arg(ClosedPort()));
    const QString message = ErrorText([&] { c.Open(); });
    // The driver's text only has to contain "connect", in any letter case.
    EXPECT_TRUE(message.contains(QLatin1String("connect"), Qt::CaseInsensitive)) << message.toStdString();
    EXPECT_FALSE(message.contains(QLatin1String("tavlo-test")));
    EXPECT_FALSE(c.Connected());
}

TEST_F(ADOMariaDb, ColumnFactsComeFromTheDriver)
{
    Conn.Execute(QStringLiteral("drop table if exists adodb_facts"));
    Conn.Execute(
        QStringLiteral("create table adodb_facts (id int auto_increment primary key, price decimal(9,3) not null, "
                       "tiny tinyint unsigned, label varchar(12))"));
    Conn.Execute(QStringLiteral("insert into adodb_facts (price, tiny, label) values (1.5, 200, 'a')"));
    const TRecordStorePtr rows = Select(Conn, QStringLiteral("select * from adodb_facts"));
    const TRecordStore::Column& id = rows->ColumnAt(0);
    // The auto_increment key reads as ftAutoInc, is flagged as auto-increment, and carries its
    // table's name.
    EXPECT_EQ(id.Type, ftAutoInc);
    EXPECT_TRUE(id.AutoIncrement);
    EXPECT_EQ(id.TableName, QStringLiteral("adodb_facts"));
    const TRecordStore::Column& price = rows->ColumnAt(1);
    // decimal(9,3) keeps precision 9 and scale 3, and its text keeps three decimals: 1.5 reads as
    // 1.500.
    EXPECT_EQ(price.Type, ftBCD);
    EXPECT_EQ(price.Precision, 9);
    EXPECT_EQ(price.Scale, 3);
    EXPECT_FALSE(price.Nullable);
    EXPECT_EQ(rows->TextAt(0, 1), QStringLiteral("1.500"));
    // An unsigned tinyint maps to ftWord, so 200, above the signed limit of 127, reads unchanged.
    EXPECT_EQ(rows->ColumnAt(2).Type, ftWord);
    EXPECT_EQ(rows->Int64At(0, 2), 200);
    // The varchar's declared length and its base column name come from the driver.
    EXPECT_EQ(rows->ColumnAt(3).Size, 12);
    EXPECT_EQ(rows->ColumnAt(3).BaseColumnName, QStringLiteral("label"));
}

TEST_F(ADOMariaDb, CommandComponentExecutes)
{
    Conn.Execute(QStringLiteral("drop table if exists adodb_cmd"));
    Conn.Execute(QStringLiteral("create table adodb_cmd (a int)"));
    TADOCommand cmd;
    cmd.SetConnection(&Conn);
    // With ExecuteNoRecords set, Execute returns the affected count instead of a result.
    cmd.SetExecuteNoRecords(true);
    cmd.SetCommandText(QStringLiteral("insert into adodb_cmd values (1), (2), (3)"));
    EXPECT_EQ(cmd.Execute(), 3);
    // The current database is the one the connection string names.
    EXPECT_EQ(Conn.CurrentDatabase(), QStringLiteral("tavlo_test"));
}

// ---------------------------------------------------------------------------------------------
// MDB Tools

TEST(ADOMdbTools, IsReadOnlyAndSaysSo)
{
    TempEnvironment env;
    const QString file = env.WorkDir() + QStringLiteral("/ro.mdb");
    ASSERT_TRUE(QFile::copy(AccessFixturesDir() + QStringLiteral("/testV2000.mdb"), file));
    TADOConnection c;
    c.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(file));
    // A write fails on this driver, and the table keeps its two rows.
    const QString message = ErrorText([&] { c.Execute(QStringLiteral("delete from Table1")); });
    EXPECT_NE(message, QLatin1String("<no error>"));
    EXPECT_EQ(Select(c, QStringLiteral("select * from Table1"))->RowCount(), 2);
    QStringList names;
    c.GetTableNames(names);
    // The listing holds only these four tables, in this order.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Table1"), QStringLiteral("Table2"), QStringLiteral("Table3"),
                                  QStringLiteral("Table4")}));
}

// The output of an MDB Tools program on the file; empty when it cannot be run.
QByteArray MdbTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // The output is empty on a start failure, a 30 s time-out, a crash or a non-zero exit.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// The MDB Tools driver writes a bound column's length or NULL indicator as 32 bits: a NULL after
// a value must still read as NULL, never as the value before. Every value of every table of the
// fixtures, opened the way the connect dialog opens a file, is what mdb-export reads.
TEST(ADOMdbTools, EveryValueOfTheFixturesIsWhatMdbExportReads)
{
    const QString null = QStringLiteral("<NULL>");
    // Counts the expected NULLs, so the test shows the fixtures really exercise a NULL after a
    // value.
    int nulls = 0;
    for (const char* fixture : {"compIndexTestV2000.mdb", "indexTestV2000.mdb", "testV2000.mdb"}) {
        SCOPED_TRACE(fixture);
        const QString file = AccessFixturesDir() + u'/' + QLatin1String(fixture);
        if (!QFile::exists(file))
            GTEST_SKIP() << "the Access fixture " << fixture << " is missing";
        // mdb-tables -1 lists one table per line.
        const QStringList tables =
            QString::fromUtf8(MdbTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), file}))
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_FALSE(tables.isEmpty()) << "mdb-tables lists no table";
        TADOConnection c;
        c.SetConnectionString(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False").arg(file));
        for (const QString& table : tables) {
            SCOPED_TRACE(table.toStdString());
            // Unquoted, field and record separators that no value holds, NULL as a word of its own.
            const QByteArray exported =
                MdbTool(QStringLiteral("mdb-export"),
                        {QStringLiteral("-H"), QStringLiteral("-Q"), QStringLiteral("-d"), QStringLiteral("\x1f"),
                         QStringLiteral("-R"), QStringLiteral("\x1e"), QStringLiteral("-0"), null, QStringLiteral("-T"),
                         QStringLiteral("%Y-%m-%d %H:%M:%S"), file, table});
            // Records are split at the record separator; SkipEmptyParts drops the empty piece
            // after the last one.
            QStringList expected = QString::fromUtf8(exported).split(QChar(0x1e), Qt::SkipEmptyParts);
            // The table name goes in brackets, spelled as mdb-tables lists it.
            const TRecordStorePtr rows = Select(c, QStringLiteral("select * from [%1]").arg(table));
            ASSERT_EQ(rows->RowCount(), expected.size());
            for (qsizetype r = 0; r < rows->RowCount(); ++r) {
                const QStringList want = expected[r].split(QChar(0x1f));
                ASSERT_EQ(want.size(), rows->ColumnCount()) << "row " << r;
                for (int col = 0; col < rows->ColumnCount(); ++col) {
                    // A NULL is shown as the word mdb-export prints for it, so both sides compare
                    // as text. Dates must match the -T format given above.
                    const QString got = rows->IsNull(r, col) ? null : rows->TextAt(r, col);
                    nulls += want[col] == null;
                    EXPECT_EQ(got, want[col]) << "row " << r << ", column " << rows->ColumnAt(col).Name.toStdString();
                }
            }
        }
    }
    // At least one NULL must have appeared; otherwise the 32-bit indicator case was never hit.
    EXPECT_GT(nulls, 0) << "the fixtures hold NULLs after values";
}

// ---------------------------------------------------------------------------------------------
// FreeTDS against the TDS test server (the shared fixture's scenario)

class ADOFreeTds : public ADODriver {
protected:
    // SetUp starts the TDS scenario directly instead of choosing a driver by parameter.
    void SetUp() override { SetUpTds(); }
};

TEST_F(ADOFreeTds, FurtherResultSetsAndCountsAreKept)
{
    TADOQuery q;
    q.SetConnection(&Conn);
    // The script answers with a result, a count of 3 and another result.
    q.SQL() << QStringLiteral("select 1 as a; update adodb_items set name = name; select 2 as b");
    q.Open();
    EXPECT_EQ(q.Fields(0)->FieldName(), QStringLiteral("a"));
    const std::shared_ptr<TADORecordset> rs = q.Recordset();
    TRecordStorePtr rows;
    int affected = 0;
    ASSERT_TRUE(rs->NextRecordset(rows, affected));
    // The update's result has no rows, only its affected count.
    EXPECT_FALSE(rows);
    EXPECT_EQ(affected, 3);
    ASSERT_TRUE(rs->NextRecordset(rows, affected));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->ColumnAt(0).Name, QStringLiteral("b"));
    EXPECT_EQ(rows->Int64At(0, 0), 2);
    // NextRecordset returns false once the results are used up.
    EXPECT_FALSE(rs->NextRecordset(rows, affected));
}

TEST_F(ADOFreeTds, PrintMessagesReachErrorsAsInformation)
{
    const TRecordStorePtr rows = Select(Conn, QStringLiteral("print 'hello'; select 1 as x"));
    EXPECT_EQ(rows->Int64At(0, 0), 1);
    ASSERT_FALSE(Conn.Errors().isEmpty());
    EXPECT_EQ(Conn.Errors().first().Description, QStringLiteral("hello"));
    // The print text is listed as informational, while the select still returns its row.
    EXPECT_TRUE(Conn.Errors().first().Informational);

    TADOQuery q;
    q.SetConnection(&Conn);
    q.SQL() << QStringLiteral("print 'only a message'");
    // A batch with only a message has no result set.
    EXPECT_THROW(q.Open(), ENoResultSet);
    ASSERT_FALSE(Conn.Errors().isEmpty());
    EXPECT_EQ(Conn.Errors().last().Description, QStringLiteral("only a message"));
}

TEST_F(ADOFreeTds, CancelAndTimeoutUseTheAttention)
{
    {
        TADOQuery q;
        q.SetConnection(&Conn);
        q.SQL() << QStringLiteral("waitfor delay '00:00:20'");
        // Uses ExecSQL this time, on a statement that returns no result.
        auto run = std::async(std::launch::async, [&] { return ErrorText([&] { q.ExecSQL(); }); });
        std::this_thread::sleep_for(500ms);
        q.CancelOperation();
        ASSERT_EQ(run.wait_for(15s), std::future_status::ready);
        EXPECT_EQ(run.get(), QStringLiteral("Operation cancelled"));
    }
    {
        TADOQuery q;
        q.SetConnection(&Conn);
        q.SetCommandTimeout(1);
        q.SQL() << QStringLiteral("waitfor delay '00:00:20'");
        auto run = std::async(std::launch::async, [&] { return ErrorText([&] { q.ExecSQL(); }); });
        ASSERT_EQ(run.wait_for(15s), std::future_status::ready);
        EXPECT_EQ(run.get(), QStringLiteral("Query timeout expired"));
    }
    // After both cases the connection still returns the three rows.
    EXPECT_EQ(Select(Conn, Case.Rows)->RowCount(), 3);
}

// The session comes back at once, in the database it was in rather than the one its string
// names, and the failed statement says so (FreeTDS itself says no more than "Unknown error").
TEST_F(ADOFreeTds, ServerGoingAwayMidQueryIsReportedAndReopens)
{
    // Moves the session from master, the string's database, to pubs.
    Conn.Execute(QStringLiteral("use pubs"));
    const QString message = ErrorText([&] { Select(Conn, QStringLiteral("select 'goes away'")); });
    EXPECT_EQ(message, QStringLiteral("The connection to the server was lost, so the statement may not have run. It "
                                      "has been opened again, in the database \"pubs\"."));
    EXPECT_TRUE(Conn.Connected());
    EXPECT_EQ(Select(Conn, QStringLiteral("select db_name()"))->TextAt(0, 0), QStringLiteral("pubs"));
    EXPECT_EQ(Select(Conn, Case.Rows)->RowCount(), 3);
    // The server's log: a second login, into the string's database, then the switch back.
    QStringList since;
    QFile f(TdsLog);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonObject e = QJsonDocument::fromJson(line).object();
        const QString kind = e.value(QStringLiteral("kind")).toString();
        // Each login clears the list, so the list ends up holding the last login and what followed
        // it.
        if (kind == QLatin1String("login"))
            since.clear();
        if (kind == QLatin1String("login") || kind == QLatin1String("batch"))
            since << kind + QLatin1Char(' ') + e.value(QStringLiteral("sql")).toString() + QLatin1String(" @ ") +
                         e.value(QStringLiteral("database")).toString();
    }
    ASSERT_GE(since.size(), 2);
    // A login carries no sql, hence "login  @ master" with two spaces. The new session starts in
    // master and switches with "use [pubs]".
    EXPECT_EQ(since.mid(0, 2),
              (QStringList{QStringLiteral("login  @ master"), QStringLiteral("batch use [pubs] @ master")}));
    EXPECT_EQ(since.value(2), QStringLiteral("batch select db_name() @ pubs"));
}

// What the program set on the session when it opened it is set again on the new one, before it
// goes back to the database it was in (a "use" among the set-up does not keep it elsewhere).
TEST_F(ADOFreeTds, AReopenedSessionRunsItsSetUpAgainBeforeItsDatabase)
{
    // Set-up statements for the session, one of which changes the database itself.
    Conn.SetSessionSetUp({QStringLiteral("set textsize 2048"), QStringLiteral("use master")});
    Conn.Execute(QStringLiteral("use pubs"));
    const QString message = ErrorText([&] { Select(Conn, QStringLiteral("select 'goes away'")); });
    EXPECT_TRUE(message.endsWith(QLatin1String("It has been opened again, in the database \"pubs\". Its set-up "
                                               "statements have been run again.")))
        << message.toStdString();
    QStringList since;
    // Only the batches after the last login are kept.
    for (const QByteArray& line : ReadFileBytes(TdsLog).split('\n')) {
        const QJsonObject e = QJsonDocument::fromJson(line).object();
        const QString kind = e.value(QStringLiteral("kind")).toString();
        if (kind == QLatin1String("login"))
            since.clear();
        else if (kind == QLatin1String("batch"))
            since << e.value(QStringLiteral("sql")).toString();
    }
    // The set-up runs again in order, and only then does the session return to pubs.
    EXPECT_EQ(since, (QStringList{QStringLiteral("set textsize 2048"), QStringLiteral("use master"),
                                  QStringLiteral("use [pubs]")}));
}

// A server that is gone for good: the statement says the connection could not be opened again,
// it stays closed, and a later Open (the server back) goes back into the session's database.
TEST_F(ADOFreeTds, ServerGoneForGoodLeavesTheConnectionClosed)
{
    // A separate server that this test can stop and restart.
    TdsServer other;
    const QJsonObject scenario{{QStringLiteral("databases"), QJsonArray{"master", "pubs"}}};
    if (const QString reason = other.Start(scenario); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    TADOConnection c;
    c.SetConnectionTimeout(5);
    c.SetConnectionString(TdsConnection(other.Port()));
    c.Open();
    c.Execute(QStringLiteral("use pubs"));
    // The port is kept so the server can come back on it.
    const int port = other.Port();
    other.Stop();
    const QString message = ErrorText([&] { c.Execute(QStringLiteral("select 1")); });
    EXPECT_TRUE(message.startsWith(QLatin1String("The connection to the server was lost, so the statement may not "
                                                 "have run. It could not be opened again: ")))
        << message.toStdString();
    // After a failed reopen the connection is closed.
    EXPECT_FALSE(c.Connected());
    // The server back on its port: the next statement logs in and runs in the session's database.
    TdsServer back;
    if (const QString reason = back.Start(scenario, {QStringLiteral("--port"), QString::number(port)});
        !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    // Select reopens the closed connection, which lands in pubs, the session's last database.
    EXPECT_EQ(Select(c, QStringLiteral("select db_name()"))->TextAt(0, 0), QStringLiteral("pubs"));
}

TEST_F(ADOFreeTds, ServerErrorCarriesTheServersMessageNumber)
{
    const auto [state, native] = ErrorFacts([&] { Select(Conn, Case.Bad); });
    // The scripted error number must arrive as the native code, with state 42S02.
    EXPECT_EQ(native, 208);
    EXPECT_EQ(state, QStringLiteral("42S02"));
}

TEST_F(ADOFreeTds, WrongPasswordIsRefusedWithoutShowingIt)
{
    TADOConnection c;
    // The wrong password holds a ";", so its quoting is exercised too.
    c.SetConnectionString(TdsConnection(Tds.Port(), QStringLiteral("not-the;password")));
    const QString message = ErrorText([&] { c.Open(); });
    EXPECT_TRUE(message.contains(QLatin1String("Login failed"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QLatin1String("not-the;password")));
    EXPECT_FALSE(c.Connected());
    // Nothing listens here: refused at once, within the login time-out.
    c.SetConnectionTimeout(5);
    c.SetConnectionString(TdsConnection(ClosedPort()));
    // Any error will do, since nothing listens on the port.
    EXPECT_NE(ErrorText([&] { c.Open(); }), QLatin1String("<no error>"));
}

TEST_F(ADOFreeTds, UseChangesTheCurrentDatabase)
{
    // The connection string names master.
    EXPECT_EQ(Conn.CurrentDatabase(), QStringLiteral("master"));
    Conn.Execute(QStringLiteral("use pubs"));
    EXPECT_EQ(Conn.CurrentDatabase(), QStringLiteral("pubs"));
    bool changed = false;
    // The server's database-change message is kept as an informational entry that names pubs.
    for (const TADOError& e : Conn.Errors())
        changed |= e.Informational && e.Description.contains(QLatin1String("pubs"));
    EXPECT_TRUE(changed) << "the \"Changed database context\" message is kept";
}

// ---------------------------------------------------------------------------------------------
// Logins: the connection string goes to the driver through the wide call

// Passwords outside ASCII: FreeTDS takes them whole only through the wide call, MariaDB's driver
// through the narrow one. The server accepting the login is the check.
const QString NonAsciiPasswords[] = {QStringLiteral("Grüße"), QStringLiteral("Ωμέγα 名前"), QStringLiteral("key🔑;}x")};

TEST(ADOLogin, NonAsciiPasswordsReachFreeTds)
{
    // A fresh server for each password, each knowing only that password for sa.
    for (const QString& password : NonAsciiPasswords) {
        TdsServer server;
        const QString reason =
            server.Start(QJsonObject{{QStringLiteral("users"), QJsonObject{{QStringLiteral("sa"), password}}}});
        if (!reason.isEmpty())
            GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();
        TADOConnection c;
        c.SetConnectionString(TdsConnection(server.Port(), password));
        EXPECT_EQ(ErrorText([&] { c.Open(); }), QLatin1String("<no error>")) << password.toStdString();
        EXPECT_TRUE(c.Connected()) << password.toStdString();
    }
}

TEST_F(ADOMariaDb, NonAsciiPasswordsReachMariaDb)
{
    for (const QString& password : NonAsciiPasswords) {
        QString literal = password;
        // Single quotes are doubled for the SQL literal.
        literal.replace(QLatin1Char('\''), QStringLiteral("''"));
        Conn.Execute(QStringLiteral("drop user if exists 'adodb_wide'@'127.0.0.1'"));
        Conn.Execute(QStringLiteral("create user 'adodb_wide'@'127.0.0.1' identified by '%1'").arg(literal));
        TADOConnection c;
        c.SetConnectionString(QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB Unicode};"
                                             "Server=127.0.0.1;Port=%1\";User ID=adodb_wide;Password=\"%2\"")
                                  .arg(MariaDbPort())
                                  .arg(password));
        EXPECT_EQ(ErrorText([&] { c.Open(); }), QLatin1String("<no error>")) << password.toStdString();
        EXPECT_TRUE(c.Connected()) << password.toStdString();
    }
    Conn.Execute(QStringLiteral("drop user 'adodb_wide'@'127.0.0.1'"));
}

// SQLite3 has no wide entry points, and the driver manager's narrowing of a wide string loses
// what is not ASCII: it gets the narrow call, so a file name outside ASCII still opens.
TEST(ADOLogin, SqliteWithoutWideCallsOpensANonAsciiPath)
{
    UseProcessLocale();
    TempEnvironment env;
    const QString dir = env.WorkDir() + QStringLiteral("/Übersicht Ωμέγα");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString file = dir + QStringLiteral("/größe.db");
    TADOConnection c;
    c.SetConnectionString(SqliteOdbc(file));
    c.Open();
    c.Execute(QStringLiteral("create table t (v text)"));
    c.Execute(QStringLiteral("insert into t values ('%1')").arg(NonAscii));
    c.Close();
    // The file exists under its non-ASCII name, so the driver received the path intact.
    ASSERT_TRUE(QFile::exists(file)) << "the file is made under its own name";
    c.Open();
    // Reopened after Close, the file gives back the stored text.
    EXPECT_EQ(Select(c, QStringLiteral("select v from t"))->TextAt(0, 0), NonAscii);
}

// MariaDB's ODBC driver trims the blanks at the ends of a value, braced or not, and then
// reports a wrong login; such a value is refused before the driver sees it.
TEST_F(ADOMariaDb, PasswordsWithBlanksAtTheirEndsAreRefusedClearly)
{
    Conn.Execute(QStringLiteral("drop user if exists 'adodb_blank'@'127.0.0.1'"));
    Conn.Execute(QStringLiteral("create user 'adodb_blank'@'127.0.0.1' identified by ' pw '"));
    // The exact text the layer raises for such a password.
    const QString refused =
        QStringLiteral("The password begins or ends with a blank, which the MariaDB ODBC driver cannot accept.");
    const QString target = QStringLiteral("Driver={MariaDB Unicode};Server=127.0.0.1;Port=%1").arg(MariaDbPort());
    const struct {
        const char* form;
        QString connStr;
    } cases[] = {
        {"OLE DB value", QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"%1\";User ID=adodb_blank;"
                                        "Password=\" pw \"")
                             .arg(target)},
        {"ODBC value inside the OLE DB string",
         QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"%1;UID=adodb_blank;PWD={ pw }\"").arg(target)},
        {"ODBC string", QStringLiteral("%1;UID=adodb_blank;PWD={pw }").arg(target)},
    };
    // Each form must be refused with that text before any login, leaving the connection closed.
    for (const auto& c : cases) {
        TADOConnection blank;
        blank.SetConnectionString(c.connStr);
        EXPECT_EQ(ErrorText([&] { blank.Open(); }), refused) << c.form;
        EXPECT_FALSE(blank.Connected()) << c.form;
    }
    // The password itself is fine: the native client logs in with it.
    TZMySqlDatabase native;
    // The native client logs in with the same password, so the password itself is accepted by the
    // server.
    native.SetHostName(QStringLiteral("127.0.0.1"));
    native.SetPort(MySqlTestPort());
    native.SetLogin(QStringLiteral("adodb_blank"));
    native.SetPassword(QStringLiteral(" pw "));
    native.SetDatabase(QStringLiteral("information_schema"));
    EXPECT_NO_THROW(native.Connect());
    EXPECT_TRUE(native.Connected());
    native.Disconnect();
    Conn.Execute(QStringLiteral("drop user 'adodb_blank'@'127.0.0.1'"));
}

} // namespace
