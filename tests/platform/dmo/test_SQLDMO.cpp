/*
 * Tests the SQL-DMO wrapper against a fake back end set up by TFakeDMOInstall. The areas covered
 * are connecting with SQL or integrated logins, collections that count from one and find items by
 * name, owner or bracketed name, details loaded on first use, failed loads that can be retried,
 * procedure parameter cells and scripts written to files. The DmoServer fixture fills the fake
 * server's catalogue and only then connects a TSQLServer, so each fixture test reads that
 * catalogue through a live session. Fake.Server().Calls records each request the wrapper makes of
 * the back end, which lets tests check arguments and how often a load ran.
 */
#include "platform/dmo/SQLDMO.h"

#include "tests/support/FakeDmo.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace dmo;

namespace {

// A server with one database of two same-named tables of different owners, a view, procedures
// and a function, logged in as sa.
class DmoServer : public ::testing::Test {
protected:
    // The accepted login and the whole catalogue are set up before Connect, so the session opens
    // on a fully populated fake.
    void SetUp() override
    {
        TFakeDMOServer& s = Fake.Server();
        s.AcceptedLogins.insert(QStringLiteral("sa"), QStringLiteral("secret"));
        s.Logins = {{QStringLiteral("sa"), QStringLiteral("master")}};
        // master is added before Sales, which is why Sales is item 2 of the Databases collection
        // after a reconnect.
        s.AddDatabase(QStringLiteral("master"));
        TFakeDMODatabase& sales = s.AddDatabase(QStringLiteral("Sales"));

        // ID is the column the details test expects InPrimaryKey on, and Note's length of 40 is
        // read back through the bracketed, lower-case lookup "[note]".
        TDMOTableFacts orders = FakeTable(QStringLiteral("Orders"),
                                          {FakeColumn(QStringLiteral("ID"), QStringLiteral("int"), 4, false, true),
                                           FakeColumn(QStringLiteral("Note"), QStringLiteral("varchar"), 40)});
        orders.FileGroup = QStringLiteral("PRIMARY");
        orders.Rows = 12;
        orders.Indexes = {{QStringLiteral("PK_Orders"),
                           SQLDMOIndex_Clustered,
                           1,
                           QStringLiteral("PRIMARY"),
                           {QStringLiteral("ID")},
                           {},
                           0}};
        orders.Triggers = {{QStringLiteral("trOrders"), QStringLiteral("create trigger trOrders ...")}};
        orders.Checks = {{QStringLiteral("CK_Note"), QStringLiteral("([Note] <> '')")}};
        orders.Keys = {{QStringLiteral("PK_Orders"), SQLDMOKey_Primary, true, {QStringLiteral("ID")}, {}, {}, {}}};
        sales.Tables.push_back(orders);
        // A second Orders table with owner archive and no columns, so a lookup by name alone is
        // ambiguous and the owner must pick between the two.
        sales.Tables.push_back(FakeTable(QStringLiteral("Orders"), {}, QStringLiteral("archive")));
        // A literal ']' in the name: bracketed it is written "[Order]]Details]", and the
        // collection test expects it to sort first.
        sales.Tables.push_back(FakeTable(QStringLiteral("Order]Details")));

        TDMOViewFacts view;
        view.Name = QStringLiteral("vOrders");
        view.Owner = QStringLiteral("dbo");
        view.Text = QStringLiteral("create view vOrders as select ID from Orders");
        view.Columns = {FakeColumn(QStringLiteral("ID"), QStringLiteral("int"), 4, false)};
        sales.Views.push_back(view);

        TDMOProcedureFacts proc;
        proc.Name = QStringLiteral("spTotal");
        proc.Owner = QStringLiteral("dbo");
        proc.Text = QStringLiteral("create procedure spTotal @id int, @total money output as ...");
        proc.Parameters = {{QStringLiteral("@id"), QStringLiteral("int"), 4, false},
                           {QStringLiteral("@total"), QStringLiteral("money"), 8, true}};
        sales.Procedures.push_back(proc);

        sales.Functions.push_back({QStringLiteral("fnTax"), QStringLiteral("dbo"), false,
                                   QStringLiteral("create function fnTax() returns int as begin return 1 end")});
        Server = std::make_unique<TSQLServer>();
        Server->Connect(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("secret"));
    }

    // Looks Sales up by name on each call, so it only works while Server is connected.
    TDatabase& Sales() { return Server->Databases().Item(QStringLiteral("Sales")); }

    // Fake is declared before Server, so Server is destroyed first and never outlives the fake
    // back end it talks to.
    TFakeDMOInstall Fake;
    std::unique_ptr<TSQLServer> Server;
};

// Only a name both opened and closed by brackets is stripped, and inside it "]]" becomes "]". A
// lone "[", an unclosed "[Orders" or "a]b" without an opening bracket come back unchanged, and
// "[]" becomes empty.
TEST(UnbracketName, Table)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Orders", "Orders"},
        {"[Orders]", "Orders"},
        {"[Order Details]", "Order Details"},
        {"[a]]b]", "a]b"},
        {"[", "["},
        {"[]", ""},
        {"a]b", "a]b"},
        {"[Orders", "[Orders"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnbracketName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The fake accepts only sa/secret. "SA" also connects and Login() keeps the spelling that was
// given, while a wrong password yields the driver's message and leaves Status at 0.
TEST(SQLServer, ConnectsWithSqlOrIntegratedLoginAndReportsStatus)
{
    const struct {
        bool secure;
        const char* login;
        const char* password;
        const char* error; // empty when the connect succeeds
        const char* trueLogin;
        const char* call;
    } cases[] = {
        {false, "sa", "secret", "", "sa", "Connect srv sa integrated=0"},
        {false, "SA", "secret", "", "SA", "Connect srv SA integrated=0"},
        {false, "sa", "wrong", "[Microsoft][ODBC SQL Server Driver][SQL Server]Login failed for user 'sa'.", "",
         "Connect srv sa integrated=0"},
        // An integrated login hands the back end no name or password; the server says who it took.
        {true, "sa", "secret", "", "TAVLO\\tester", "Connect srv  integrated=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        TFakeDMOInstall fake;
        fake.Server().AcceptedLogins.insert(QStringLiteral("sa"), QStringLiteral("secret"));
        TSQLServer server;
        server.SetLoginSecure(c.secure);
        // DMOErrorOf runs the call and returns the raised message, or "(no error)" when nothing
        // was raised.
        const QString error = DMOErrorOf(
            [&] { server.Connect(QStringLiteral("srv"), QString::fromUtf8(c.login), QString::fromUtf8(c.password)); });
        // The first recorded call shows what reached the back end; for an integrated login the
        // name slot is empty, hence the two spaces.
        EXPECT_EQ(fake.Server().Calls.value(0), QString::fromUtf8(c.call));
        if (*c.error) {
            EXPECT_EQ(error, QString::fromUtf8(c.error));
            EXPECT_EQ(server.Status(), 0);
            continue;
        }
        EXPECT_EQ(error, QStringLiteral("(no error)"));
        EXPECT_EQ(server.Status(), 1);
        EXPECT_EQ(server.Name(), QStringLiteral("srv"));
        EXPECT_EQ(server.Login(), QString::fromUtf8(c.trueLogin));
        // DisConnect drops Status back to 0, and a second call on a closed session must not raise.
        server.DisConnect();
        EXPECT_EQ(server.Status(), 0);
        server.DisConnect(); // twice is harmless
    }
}

TEST_F(DmoServer, CollectionsRaiseWhileNotConnected)
{
    TSQLServer fresh;
    EXPECT_TRUE(DMOErrorOf([&] { fresh.Databases().Count(); }).startsWith(QStringLiteral("[SQL-DMO]")));
    EXPECT_TRUE(DMOErrorOf([&] { fresh.Logins().Item(1); }).startsWith(QStringLiteral("[SQL-DMO]")));

    // Objects of a closed session are dropped: the next use needs a new connect.
    EXPECT_EQ(Server->Databases().Count(), 2);
    // Even collections that were filled before raise once the session closes; after reconnecting
    // they are read anew.
    Server->DisConnect();
    EXPECT_TRUE(DMOErrorOf([&] { Server->Databases().Count(); }).startsWith(QStringLiteral("[SQL-DMO]")));
    Server->Connect(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("secret"));
    EXPECT_EQ(Server->Databases().Item(2).Name(), QStringLiteral("Sales"));
}

TEST_F(DmoServer, CollectionsCountFromOneAndFindByNameOwnerOrBrackets)
{
    // Held by reference: the later lookups go through the same collection object.
    auto& tables = Sales().Tables();
    ASSERT_EQ(tables.Count(), 3);
    // Ordered by name; the two Orders tables keep the back end's order.
    EXPECT_EQ(tables.Item(1).Name(), QStringLiteral("Order]Details"));
    // Both Orders tables share a name, so items 2 and 3 are told apart only by owner, dbo before
    // archive as the fake lists them.
    EXPECT_EQ(tables.Item(2).Owner(), QStringLiteral("dbo"));
    EXPECT_EQ(tables.Item(3).Owner(), QStringLiteral("archive"));

    const struct {
        const char* name;
        const char* owner;
        const char* foundOwner; // empty: not found
    } cases[] = {
        {"orders", "", "dbo"},
        {"[ORDERS]", "", "dbo"},
        {"Orders", "archive", "archive"},
        {"Orders", "[ARCHIVE]", "archive"},
        {"[Order]]Details]", "", "dbo"},
        {"Orders", "nobody", ""},
        {"Order", "", ""},
        {"[Order]Details]", "", "dbo"},
    };
    // Names and owners match without regard to case or surrounding brackets, and an empty owner
    // takes the first match, dbo. The not-found message quotes the name with its brackets
    // stripped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name), owner = QString::fromUtf8(c.owner);
        if (*c.foundOwner) {
            EXPECT_EQ(tables.Item(name, owner).Owner(), QString::fromUtf8(c.foundOwner));
        } else {
            const QString error = DMOErrorOf([&] { tables.Item(name, owner); });
            EXPECT_TRUE(error.startsWith(
                QStringLiteral("[SQL-DMO]The name '%1' was not found in the Tables").arg(UnbracketName(name))))
                << error.toStdString();
        }
    }
    // Each index outside 1 to Count, here 0, -1 and 4, gets the exact range message naming the
    // collection's bounds.
    for (int index : {0, -1, 4}) {
        const QString error = DMOErrorOf([&] { tables.Item(index); });
        EXPECT_EQ(
            error,
            QStringLiteral("[SQL-DMO]The index %1 is out of range for the Tables collection (1 to 3).").arg(index));
    }
}

// Finding a table by name must not load it. The first detail access loads it, and all later
// accessors share that one load, so exactly one LoadTable call, with database and owner.name, is
// recorded.
TEST_F(DmoServer, DetailsLoadOnFirstUseOnly)
{
    TTable& orders = Sales().Tables().Item(QStringLiteral("Orders"));
    EXPECT_FALSE(Fake.Server().Calls.join(u'|').contains(QStringLiteral("LoadTable")));

    EXPECT_EQ(orders.Columns().Count(), 2);
    EXPECT_EQ(orders.Columns().Item(QStringLiteral("[note]")).Length(), 40);
    EXPECT_TRUE(orders.Columns().Item(1).InPrimaryKey());
    EXPECT_EQ(orders.FileGroup(), QStringLiteral("PRIMARY"));
    EXPECT_EQ(orders.Rows(), 12);
    EXPECT_EQ(orders.Indexes().Item(1).ListIndexedColumns(), QStringList{QStringLiteral("ID")});
    EXPECT_EQ(orders.Triggers().Item(1).Name(), QStringLiteral("trOrders"));
    EXPECT_EQ(orders.Checks().Item(1).Name(), QStringLiteral("CK_Note"));
    EXPECT_EQ(orders.Keys().Item(QStringLiteral("pk_orders")).Name(), QStringLiteral("PK_Orders"));
    EXPECT_EQ(Fake.Server().Calls.filter(QStringLiteral("LoadTable")),
              QStringList{QStringLiteral("LoadTable Sales dbo.Orders")});

    TView& view = Sales().Views().Item(QStringLiteral("vorders"));
    EXPECT_EQ(view.Text(), QStringLiteral("create view vOrders as select ID from Orders"));
    ASSERT_EQ(view.ListColumns().size(), 1u);
    EXPECT_FALSE(view.ListColumns()[0].AllowNulls());
    EXPECT_EQ(Sales().UserDefinedFunctions().Item(1).Text().left(15), QStringLiteral("create function"));
}

// Fail makes loading Orders raise the given message. Name and Owner still answer, since they come
// from the collection listing, not from the failed load.
TEST_F(DmoServer, FailedLoadRaisesAndCanBeRetried)
{
    Fake.Server().Fail(QStringLiteral("Orders"), QStringLiteral("[SQL-DMO]Permission denied on Orders."));
    TTable& orders = Sales().Tables().Item(QStringLiteral("Orders"));
    EXPECT_EQ(DMOErrorOf([&] { orders.Columns().Count(); }), QStringLiteral("[SQL-DMO]Permission denied on Orders."));
    EXPECT_EQ(orders.Name(), QStringLiteral("Orders"));
    EXPECT_EQ(orders.Owner(), QStringLiteral("dbo"));

    // With the failure cleared, the next access loads again rather than keeping the earlier error.
    Fake.Server().Failures.clear();
    EXPECT_EQ(orders.Columns().Count(), 2);
}

// Cells count from one: column 1 is the name, column 3 the length, column 5 the output flag as 0
// or 1, and columns 4, 6 and 7 hold empty or zero. Any row outside 1 to 2 or column outside 1 to 7
// raises from both the string and the long accessor.
TEST_F(DmoServer, ProcedureParameterCells)
{
    const TQueryResults params = Sales().StoredProcedures().Item(QStringLiteral("sptotal")).EnumParameters();
    ASSERT_EQ(params.Rows(), 2);
    const struct {
        int row, column;
        const char* text; // null: outside the table
    } cases[] = {
        {1, 1, "@id"}, {1, 2, "int"}, {1, 3, "4"}, {1, 4, ""},      {1, 5, "0"},     {2, 1, "@total"}, {2, 3, "8"},
        {2, 5, "1"},   {1, 6, "0"},   {1, 7, "0"}, {0, 1, nullptr}, {3, 1, nullptr}, {1, 0, nullptr},  {1, 8, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        if (c.text) {
            EXPECT_EQ(params.GetColumnString(c.row, c.column), QString::fromUtf8(c.text));
        } else {
            EXPECT_TRUE(DMOErrorOf([&] { params.GetColumnString(c.row, c.column); }).startsWith(u"[SQL-DMO]"));
            EXPECT_TRUE(DMOErrorOf([&] { params.GetColumnLong(c.row, c.column); }).startsWith(u"[SQL-DMO]"));
        }
    }
    EXPECT_EQ(params.GetColumnLong(2, 5), 1);
    EXPECT_EQ(params.GetColumnLong(2, 3), 8);
}

TEST_F(DmoServer, ScriptWritesTheFileWholeOrRaises)
{
    TempEnvironment env;
    TTable& orders = Sales().Tables().Item(QStringLiteral("Orders"));
    // The file is pre-filled with 4096 bytes so the check that it holds exactly the script proves
    // it was replaced rather than appended to or left partly old.
    const QString path = env.WriteFile(QStringLiteral("script.sql"), QByteArray(4096, 'x'));
    const int type = SQLDMOScript_PrimaryObject | SQLDMOScript_IncludeHeaders;

    // The third argument renames the scripted table. The result must equal ScriptTable's output
    // for the same facts, with the dates removed from both.
    const QString text = orders.Script(type, path, QStringLiteral("Orders2"));
    EXPECT_EQ(WithoutScriptDates(text),
              WithoutScriptDates(ScriptTable(orders.Facts(), type, 0, QStringLiteral("Orders2"))));
    EXPECT_TRUE(text.contains(QStringLiteral("Orders2")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text.toUtf8());

    EXPECT_EQ(WithoutScriptDates(orders.Script(type)), WithoutScriptDates(ScriptTable(orders.Facts(), type)));
    const QString missing = env.WorkDir() + QStringLiteral("/no/such/folder/script.sql");
    // An unwritable path raises and leaves no file behind.
    EXPECT_TRUE(DMOErrorOf([&] { orders.Script(type, missing); }).startsWith(u"[SQL-DMO]"));
    EXPECT_FALSE(QFile::exists(missing));
}

} // namespace
