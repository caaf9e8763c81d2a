// The SQL Server catalogue back end through the real FreeTDS driver against the scripted TDS
// test server: one small database per fixture, answered from the catalogue queries' shapes; the
// request log shows the SQL the server received.
#include "platform/dmo/SQLDMO.h"
#include "tests/support/DmoTdsScenario.h"
#include "tests/support/HostileNames.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using namespace dmo;
using namespace dmotds;

namespace {

// The result is never read; initializing it at namespace scope sets up the test application before
// any fixture runs.
const bool GApplication = UseTestApplication();

// Stands for an SQL NULL cell in the scripted rows, e.g. a column with no collation or a heap's
// missing index name.
const QJsonValue Null{QJsonValue::Null};
// The password holds a semicolon and a double quote. Every successful Connect in these tests shows
// it reached the server whole, and the server's user table is built from this same value.
const QString Password = QStringLiteral("s3cret;\"x");

// Every detail query of a table.
void Table(TRules& r, const QString& ref, const TRows& columns, const TRows& indexes, const TRows& keys,
           const TRows& foreignKeys, const TRows& dependents)
{
    // Registers the five detail queries of one table under its owner-qualified reference. A table
    // that needs only some of them, like Broken, is scripted with About calls directly.
    r.About(ColumnsQuery, ref, ResultSet(ColumnColumns, columns));
    r.About(IndexesQuery, ref, ResultSet(IndexColumns, indexes));
    r.About(IndexKeysQuery, ref, ResultSet(IndexKeyColumns, keys));
    r.About(ForeignKeysQuery, ref, ResultSet(ForeignKeyColumns, foreignKeys));
    r.About(DependentsQuery, ref, ResultSet(DependentColumns, dependents));
}

// One server version as both xp_msver columns report it: the dotted text and the internal integer.
// The cases put the major version in the upper 16 bits, e.g. 15 << 16 for 15.0.2000.5.
struct TVersion {
    const char* Text;
    int Internal;
};

// The shop database every fixture serves: the server answers as the given version would.
QJsonObject ShopScenario(const TVersion& version)
{
    // Rules are matched against the SQL the catalogue sends. Exact rules need the whole text,
    // while Objects and About answer the catalogue's list and detail query shapes for one object
    // kind or reference.
    TRules r;
    r.Exact("exec master.dbo.xp_msver ProductVersion",
            ResultSet({"Index:INT", "Name:SYSNAME", "Internal_Value:INT", "Character_Value:NVARCHAR(128)"},
                      {QJsonArray{2, "ProductVersion", version.Internal, version.Text}}));
    // The server answers "SA" while the login was "sa", so TrueLogin must report the server's own
    // spelling rather than echo the name given to Connect.
    r.Exact("select SUSER_SNAME()", ResultSet({":SYSNAME"}, {QJsonArray{"SA"}}));
    // Rows come back unsorted here on purpose; the lists test expects "Bob" before "sa", so the
    // ordering is the catalogue's own.
    r.Exact("select name, dbname from master.dbo.syslogins order by name",
            ResultSet({"name:SYSNAME", "dbname:SYSNAME"}, {QJsonArray{"sa", "master"}, QJsonArray{"Bob", "Shop"}}));
    // The awkward database name contains a closing bracket and an apostrophe; its "use" must
    // double the bracket, giving "use [Odd ]]db's]".
    r.Exact("select name from master.dbo.sysdatabases order by name",
            ResultSet({"name:SYSNAME"}, {QJsonArray{"master"}, QJsonArray{"Shop"}, QJsonArray{"Odd ]db's"}}));

    // Lists, in the server's case-sensitive order, which is not the one wanted.
    r.Objects("'U', 'S'", {QJsonArray{"orders", "dbo", 0}, QJsonArray{"Customers", "dbo", 0},
                           QJsonArray{"Order ]Lines's", "o'wn]er", 0}, QJsonArray{"sysobjects", "dbo", 1},
                           QJsonArray{"Broken", "dbo", 0}});
    // Each list row is name, owner and a system flag. The flag set to 1 on sysobjects and
    // sp_helpme is what SystemObject reports.
    r.Objects("'V'", {QJsonArray{"Big Orders", "dbo", 0}});
    // AddOrder is listed after sp_helpme here, yet expected first, because the catalogue orders
    // case-insensitively by name.
    r.Objects("'P'", {QJsonArray{"sp_helpme", "dbo", 1}, QJsonArray{"AddOrder", "dbo", 0}});
    // The function list rule covers the three function kinds together; for a 7.0 server the
    // version test expects no 'FN' in any query, so this rule is never reached there.
    r.Objects("'FN', 'IF', 'TF'", {QJsonArray{"fn_Total", "dbo", 0}});

    // orders: identity key, a default, a computed column, a user type over varchar(max), four
    // indexes with their status bits, a foreign key of two columns, a check and a trigger.
    Table(
        r, Ref("dbo", "orders"),
        {QJsonArray{"OrderID", "int", "int", 4, 10, 0, 0, 1, "100", "5", 0, Null, 0, Null, 0},
         QJsonArray{"Customer", "nvarchar", "nvarchar", 80, 0, 0, 0, 0, "100", "5", 0, Null, 0, "Latin1_General_CS_AS",
                    0},
         QJsonArray{"Qty", "smallint", "smallint", 2, 5, 0, 1, 0, "100", "5", 0, Null, 901, Null, 0},
         QJsonArray{"Total", "decimal", "decimal", 9, 18, 2, 1, 0, "100", "5", 1, "([Qty]*(2))", 0, Null, 0},
         QJsonArray{"Note", "Memo", "varchar", -1, 0, 0, 1, 0, "100", "5", 0, Null, 0, Null, 0},
         QJsonArray{"Ref", "uniqueidentifier", "uniqueidentifier", 16, 0, 0, 0, 0, "100", "5", 0, Null, 904, Null, 1}},
        {QJsonArray{1, "PK_Orders", 2048 | 16 | 2, 1, 0, 0, "PRIMARY", 0, 42},
         QJsonArray{2, "IX_Orders_Customer", 1 | 2 | 4, 0, 1, 0, "SECONDARY", 90, 42},
         QJsonArray{3, "UQ_Orders_Note", 4096 | 2 | 16777216, 0, 0, 0, "PRIMARY", 0, 42},
         QJsonArray{4, "_hyp_1", 0, 0, 0, 1, "PRIMARY", 0, 0}},
        {QJsonArray{1, "OrderID", 0}, QJsonArray{2, "Customer", 0}, QJsonArray{2, "Qty", 1}, QJsonArray{3, "Note", 0},
         QJsonArray{4, "Qty", 0}},
        {QJsonArray{777, "FK_Orders_Customers", "Customer", "Customers", "sales", "Name"},
         QJsonArray{777, "FK_Orders_Customers", "Qty", "Customers", "sales", "Level"}},
        {QJsonArray{902, "CK_Orders_Qty", "C ", "([Qty] > 0)"}, QJsonArray{901, "DF_Orders_Qty", "D ", "((1))"},
         QJsonArray{904, "DF_Ref", "D ", "(newid())"},
         QJsonArray{903, "trg_Orders", "TR", "create trigger trg_Orders on orders for insert as "},
         QJsonArray{903, "trg_Orders", "TR", "select 1"}});
    // A heap without extras, in the awkward database, with awkward names.
    Table(r, Ref("o'wn]er", "Order ]Lines's"),
          {QJsonArray{"it's [x]", "int", "int", 4, 10, 0, 1, 0, Null, Null, 0, Null, 0, Null, 0}},
          {QJsonArray{0, Null, 0, 0, 0, 0, "PRIMARY", 0, 7}}, {}, {}, {});
    // Broken is listed as a table, but its column query fails with server error 208. The error
    // test expects that message to surface through LoadTable.
    r.About(ColumnsQuery, Ref("dbo", "Broken"), ServerError(208, "Invalid object name 'syscolumns'."));

    // A view's text arrives in pieces over several rows. The view test expects them joined as they
    // come, with no separator added, so the space that ends the first piece is what separates
    // "orders" from "where".
    r.About(TextQuery, Ref("dbo", "Big Orders"),
            ResultSet(TextColumns,
                      {QJsonArray{"create view [Big Orders] as select * from orders "}, QJsonArray{"where Qty > 10"}}));
    // A view's columns come from the same column query shape as a table's, answered here with one
    // column.
    r.About(ColumnsQuery, Ref("dbo", "Big Orders"),
            ResultSet(ColumnColumns,
                      {QJsonArray{"OrderID", "int", "int", 4, 10, 0, 0, 0, Null, Null, 0, Null, 0, Null, 0}}));
    // Procedure text is split over rows like the view's, and joined the same way.
    r.About(TextQuery, Ref("dbo", "AddOrder"),
            ResultSet(TextColumns, {QJsonArray{"create procedure AddOrder @Customer nvarchar(40), "},
                                    QJsonArray{"@NewID int output as select @NewID = 1"}}));
    // Parameter rows are name, type, length, output flag, precision and scale. The tests read
    // @NewID's 1 as Output and @Total's 18 and 2 as precision and scale.
    r.About(ParametersQuery, Ref("dbo", "AddOrder"),
            ResultSet(ParameterColumns,
                      {QJsonArray{"@Customer", "nvarchar", 80, 0, 0, 0}, QJsonArray{"@Total", "decimal", 9, 0, 18, 2},
                       QJsonArray{"@NewID", "int", 4, 1, 10, 0}}));
    r.About(TextQuery, Ref("dbo", "fn_Total"),
            ResultSet(TextColumns, {QJsonArray{"create function fn_Total() returns int as begin return 1 end"}}));
    // A procedure in the awkward owner whose name has an apostrophe and a bracket. It is answered
    // with an empty parameter set so its load succeeds.
    r.About(TextQuery, Ref("o'wn]er", "it's ]proc"), ResultSet(TextColumns, {QJsonArray{"create procedure x as"}}));
    r.About(ParametersQuery, Ref("o'wn]er", "it's ]proc"), ResultSet(ParameterColumns, {}));

    // The hostile names are added as databases, so the server accepts a "use" of each; the
    // hostile-names test then fails only at the table query.
    QJsonArray databases{"master", "Shop", "Odd ]db's"};
    for (const THostileName& n : HostileNames(QStringLiteral("victim"), 128))
        databases << n.Name;
    // The server's scenario: the user table with sa's password, the databases it knows, and the
    // scripted statements.
    return QJsonObject{{"users", QJsonObject{{"sa", Password}}}, {"databases", databases}, {"statements", r.Rules()}};
}

// The version SetUp starts with for every plain fixture; it is also the newest case in the version
// test.
const TVersion SqlServer2019{"15.0.2000.5", 15 << 16};

// Each test gets a fresh TDS server and a catalogue already connected as sa. The request log in
// the work directory records what that server received.
class DmoOdbc : public ::testing::Test {
protected:
    // Derived fixtures override this: the version fixture passes its parameter, and the
    // dropped-session fixture starts nothing so each test can add server options.
    void SetUp() override { StartServer(SqlServer2019); }

    // GTEST_SKIP here only leaves this function. Callers outside SetUp must check IsSkipped before
    // using Catalog, which stays null when the server cannot start.
    void StartServer(const TVersion& version, const QStringList& options = {})
    {
        FLog = Env.WorkDir() + QStringLiteral("/requests.jsonl");
        // An empty reason means the server started; any text is why it could not.
        const QString reason =
            Tds.Start(ShopScenario(version), QStringList{QStringLiteral("--log-file"), FLog} + options);
        if (!reason.isEmpty())
            GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();
        Catalog = CreateOdbcCatalog();
        // The last argument false asks for a SQL login with name and password; true would ask for
        // an integrated login, as the login-kinds test shows.
        Catalog->Connect(Server(), QStringLiteral("sa"), Password, false);
    }

    // Host and port joined by a comma, one of the three server name forms the catalogue accepts.
    QString Server() const { return QStringLiteral("127.0.0.1,%1").arg(Tds.Port()); }

    // The SQL texts the server received, in order; with logins, "login" where a session began.
    QStringList Batches(bool logins = false) const
    {
        QStringList out;
        // The trailing newline yields an empty line; it parses to an empty object whose kind
        // matches nothing, so it is skipped.
        for (const QByteArray& line : ReadFileBytes(FLog).split('\n')) {
            const QJsonObject e = QJsonDocument::fromJson(line).object();
            if (e.value("kind") == QLatin1String("batch") || e.value("kind") == QLatin1String("statement"))
                out << e.value("sql").toString();
            else if (logins && e.value("kind") == QLatin1String("login"))
                out << QStringLiteral("login");
        }
        // With logins true the result interleaves "login" markers, which SinceLastLogin uses to
        // cut the list at the newest session.
        return out;
    }

    // Declared before the server, so the work directory outlives the server writing its log there.
    TempEnvironment Env;
    TdsServer Tds;
    QString FLog;
    std::unique_ptr<TDMOCatalog> Catalog;
};

// Works for any facts vector whose elements have a Name field, so one helper compares lists of
// logins, tables, columns and keys.
template <class T> QStringList NamesOf(const std::vector<T>& items)
{
    QStringList out;
    for (const T& i : items)
        out << i.Name;
    return out;
}

TEST_F(DmoOdbc, ListsComeOrderedByNameWithOwnersAndSystemFlags)
{
    // Case differs from the login name given to Connect: this value is the server's SUSER_SNAME
    // answer.
    EXPECT_EQ(Catalog->TrueLogin(), "SA");
    const auto logins = Catalog->Logins();
    // The server sent sa before Bob; a case-insensitive sort by name puts Bob first.
    ASSERT_EQ(NamesOf(logins), QStringList({"Bob", "sa"}));
    EXPECT_EQ(logins[0].Database, "Shop");
    EXPECT_EQ(Catalog->Databases(), QStringList({"master", "Odd ]db's", "Shop"}));

    const auto tables = Catalog->Tables("Shop");
    // Case-insensitive order puts "Order ]Lines's" before "orders" because the space sorts before
    // "s", and "Broken" before "Customers".
    ASSERT_EQ(NamesOf(tables), QStringList({"Broken", "Customers", "Order ]Lines's", "orders", "sysobjects"}));
    EXPECT_EQ(tables[2].Owner, "o'wn]er");
    EXPECT_FALSE(tables[3].SystemObject);
    EXPECT_TRUE(tables[4].SystemObject);
    EXPECT_EQ(NamesOf(Catalog->Views("Shop")), QStringList({"Big Orders"}));
    const auto procedures = Catalog->Procedures("Shop");
    ASSERT_EQ(NamesOf(procedures), QStringList({"AddOrder", "sp_helpme"}));
    EXPECT_TRUE(procedures[1].SystemObject);
    EXPECT_EQ(NamesOf(Catalog->Functions("Shop")), QStringList({"fn_Total"}));

    // One switch of database serves every list of it.
    EXPECT_EQ(Batches().filter(QRegularExpression("^use ")), QStringList({"use [Shop]"}));
}

TEST_F(DmoOdbc, TableDetailsComeFromTheCatalogue)
{
    // Only Name and Owner are set before the load; everything else checked below is filled in by
    // LoadTable.
    TDMOTableFacts t;
    t.Name = "orders";
    t.Owner = "dbo";
    Catalog->LoadTable("Shop", t);
    // FileGroup and Rows come from the index rows; all four indexes of orders report PRIMARY or
    // SECONDARY and 42.
    EXPECT_EQ(t.FileGroup, "PRIMARY");
    EXPECT_EQ(t.Rows, 42);

    struct ColumnCase {
        const char* Name;
        const char* Type;
        const char* Physical;
        int Length, Precision, Scale;
        bool Nulls, Key, Identity;
        long long Seed, Increment;
        const char* Computed;
        const char* Default;
        const char* DefaultName;
        const char* Collation;
        bool RowGuid;
    };
    // Seed and increment are 1 and 1 for every column but OrderID, though each scripted row
    // carries "100" and "5". They are only read from the row when its identity flag is set.
    const ColumnCase cases[] = {
        {"OrderID", "int", "int", 4, 10, 0, false, true, true, 100, 5, "", "", "", "", false},
        {"Customer", "nvarchar", "nvarchar", 80, 0, 0, false, false, false, 1, 1, "", "", "", "Latin1_General_CS_AS",
         false},
        {"Qty", "smallint", "smallint", 2, 5, 0, true, false, false, 1, 1, "", "((1))", "DF_Orders_Qty", "", false},
        {"Total", "decimal", "decimal", 9, 18, 2, true, false, false, 1, 1, "([Qty]*(2))", "", "", "", false},
        {"Note", "Memo", "varchar", -1, 0, 0, true, false, false, 1, 1, "", "", "", "", false},
        {"Ref", "uniqueidentifier", "uniqueidentifier", 16, 0, 0, false, false, false, 1, 1, "", "(newid())", "DF_Ref",
         "", true},
    };
    ASSERT_EQ(t.Columns.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ColumnCase& e = cases[i];
        const TDMOColumnFacts& c = t.Columns[i];
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(c.Name, e.Name);
        EXPECT_EQ(c.DataType, e.Type);
        EXPECT_EQ(c.PhysicalDataType, e.Physical);
        EXPECT_EQ(c.Length, e.Length);
        EXPECT_EQ(c.NumericPrecision, e.Precision);
        EXPECT_EQ(c.NumericScale, e.Scale);
        EXPECT_EQ(c.AllowNulls, e.Nulls);
        // InPrimaryKey is true for OrderID only; the column row itself does not carry it, so it
        // comes from PK_Orders' key columns.
        EXPECT_EQ(c.InPrimaryKey, e.Key);
        EXPECT_EQ(c.Identity, e.Identity);
        EXPECT_EQ(c.IdentitySeed, e.Seed);
        EXPECT_EQ(c.IdentityIncrement, e.Increment);
        // IsComputed is expected exactly when a computed text exists, i.e. only for Total.
        EXPECT_EQ(c.IsComputed, QByteArray(e.Computed) != "");
        EXPECT_EQ(c.ComputedText, e.Computed);
        EXPECT_EQ(c.Default, e.Default);
        EXPECT_EQ(c.DefaultName, e.DefaultName);
        EXPECT_EQ(c.Collation, e.Collation);
        EXPECT_EQ(c.RowGuidCol, e.RowGuid);
    }

    struct IndexCase {
        const char* Name;
        int Type, ID;
        const char* FileGroup;
        QStringList Keys;
        QList<bool> Descending;
        int FillFactor;
    };
    // Expected in case-insensitive name order, not by ID: "_hyp_1" sorts first since "_" falls
    // below letters once they are lowered.
    const IndexCase indexes[] = {
        {"_hyp_1", SQLDMOIndex_Hypothetical, 4, "PRIMARY", {"Qty"}, {}, 0},
        {"IX_Orders_Customer",
         SQLDMOIndex_IgnoreDupKey | SQLDMOIndex_Unique | SQLDMOIndex_PadIndex,
         2,
         "SECONDARY",
         {"Customer", "Qty"},
         {false, true},
         90},
        {"PK_Orders",
         SQLDMOIndex_Clustered | SQLDMOIndex_Unique | SQLDMOIndex_DRIPrimaryKey,
         1,
         "PRIMARY",
         {"OrderID"},
         {},
         0},
        {"UQ_Orders_Note",
         SQLDMOIndex_DRIUniqueKey | SQLDMOIndex_Unique | SQLDMOIndex_NoRecompute,
         3,
         "PRIMARY",
         {"Note"},
         {},
         0},
    };
    // Four indexes load; the heap row of the awkward table shows that an index row with no name
    // yields none.
    ASSERT_EQ(t.Indexes.size(), std::size(indexes));
    for (std::size_t i = 0; i < std::size(indexes); ++i) {
        const IndexCase& e = indexes[i];
        const TDMOIndexFacts& x = t.Indexes[i];
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(x.Name, e.Name);
        EXPECT_EQ(x.Type, e.Type);
        EXPECT_EQ(x.ID, e.ID);
        EXPECT_EQ(x.FileGroup, e.FileGroup);
        EXPECT_EQ(x.KeyColumns, e.Keys);
        EXPECT_EQ(x.Descending, e.Descending);
        EXPECT_EQ(x.FillFactor, e.FillFactor);
    }

    // Keys come from two sources. The foreign key comes from the two 777 rows, merged into one key
    // of two columns in row order. The primary and unique keys come from PK_Orders and
    // UQ_Orders_Note.
    ASSERT_EQ(NamesOf(t.Keys), QStringList({"FK_Orders_Customers", "PK_Orders", "UQ_Orders_Note"}));
    const TDMOKeyFacts& fk = t.Keys[0];
    EXPECT_EQ(fk.Type, SQLDMOKey_Foreign);
    // The referencing and referenced columns pair up by position: Customer with Name, Qty with
    // Level.
    EXPECT_EQ(fk.KeyColumns, QStringList({"Customer", "Qty"}));
    EXPECT_EQ(fk.ReferencedTable, "Customers");
    EXPECT_EQ(fk.ReferencedTableOwner, "sales");
    EXPECT_EQ(fk.ReferencedColumns, QStringList({"Name", "Level"}));
    EXPECT_EQ(t.Keys[1].Type, SQLDMOKey_Primary);
    // The primary key takes Clustered from its index; UQ_Orders_Note's index is not clustered, so
    // its key is not.
    EXPECT_TRUE(t.Keys[1].Clustered);
    EXPECT_EQ(t.Keys[1].KeyColumns, QStringList({"OrderID"}));
    EXPECT_EQ(t.Keys[2].Type, SQLDMOKey_Unique);
    EXPECT_FALSE(t.Keys[2].Clustered);

    // Dependents hold a check, two defaults and a trigger in two rows. Defaults go to their
    // columns, so only one check remains here.
    ASSERT_EQ(t.Checks.size(), 1u);
    EXPECT_EQ(t.Checks[0].Name, "CK_Orders_Qty");
    EXPECT_EQ(t.Checks[0].Text, "([Qty] > 0)");
    ASSERT_EQ(t.Triggers.size(), 1u);
    EXPECT_EQ(t.Triggers[0].Name, "trg_Orders");
    // The trigger's two rows share ID 903 and are joined in order into one text, with no separator
    // added.
    EXPECT_EQ(t.Triggers[0].Text, "create trigger trg_Orders on orders for insert as select 1");
}

TEST_F(DmoOdbc, ViewProcedureAndFunctionTextsAndParameters)
{
    TDMOViewFacts view;
    view.Name = "Big Orders";
    view.Owner = "dbo";
    Catalog->LoadView("Shop", view);
    // The two text rows concatenated: the first row's trailing space is the only space between
    // "orders" and "where".
    EXPECT_EQ(view.Text, "create view [Big Orders] as select * from orders where Qty > 10");
    EXPECT_EQ(NamesOf(view.Columns), QStringList({"OrderID"}));

    TDMOProcedureFacts procedure;
    procedure.Name = "AddOrder";
    procedure.Owner = "dbo";
    Catalog->LoadProcedure("Shop", procedure);
    EXPECT_EQ(procedure.Text,
              "create procedure AddOrder @Customer nvarchar(40), @NewID int output as select @NewID = 1");
    // The scripted procedure text declares two parameters but three are expected, so parameters
    // come from the parameter query, not from parsing the text.
    ASSERT_EQ(procedure.Parameters.size(), 3u);
    EXPECT_EQ(procedure.Parameters[0].Name, "@Customer");
    EXPECT_EQ(procedure.Parameters[0].DataType, "nvarchar");
    EXPECT_EQ(procedure.Parameters[0].Length, 80);
    EXPECT_FALSE(procedure.Parameters[0].Output);
    // A decimal's precision and scale come with it, for the declarations made from them.
    EXPECT_EQ(procedure.Parameters[1].Name, "@Total");
    EXPECT_EQ(procedure.Parameters[1].Precision, 18);
    EXPECT_EQ(procedure.Parameters[1].Scale, 2);
    EXPECT_EQ(procedure.Parameters[2].Name, "@NewID");
    EXPECT_TRUE(procedure.Parameters[2].Output);

    TDMOFunctionFacts function;
    function.Name = "fn_Total";
    function.Owner = "dbo";
    Catalog->LoadFunction("Shop", function);
    EXPECT_EQ(function.Text, "create function fn_Total() returns int as begin return 1 end");
}

TEST_F(DmoOdbc, AwkwardNamesAreQuotedInEveryQuery)
{
    TDMOTableFacts t;
    t.Name = "Order ]Lines's";
    t.Owner = "o'wn]er";
    // Database, owner and table all carry brackets or apostrophes that must be quoted in both the
    // "use" and the object literals.
    Catalog->LoadTable("Odd ]db's", t);
    EXPECT_EQ(NamesOf(t.Columns), QStringList({"it's [x]"}));
    EXPECT_EQ(t.Rows, 7);
    // The only index row has a null name and ID 0. It still supplies Rows 7 but is not turned into
    // an index.
    EXPECT_TRUE(t.Indexes.empty()); // a heap is no index
    TDMOProcedureFacts p;
    p.Name = "it's ]proc";
    p.Owner = "o'wn]er";
    Catalog->LoadProcedure("Odd ]db's", p);
    EXPECT_EQ(p.Text, "create procedure x as");

    const QStringList batches = Batches();
    // Inside brackets only the closing bracket is doubled, so the apostrophe in "db's" stays
    // single.
    EXPECT_TRUE(batches.contains("use [Odd ]]db's]")) << batches.join('\n').toStdString();
    // Captures each N'...' literal passed to OBJECT_ID, letting doubled apostrophes stay inside
    // it.
    const QRegularExpression object(R"(OBJECT_ID\((N'(?:[^']|'')*')\))");
    for (const QString& b : batches)
        for (const QRegularExpressionMatch& m : object.globalMatch(b))
            EXPECT_TRUE(m.captured(1) == "N'[o''wn]]er].[Order ]]Lines''s]'" ||
                        m.captured(1) == "N'[o''wn]]er].[it''s ]]proc]'")
                << b.toStdString();
    // Guards against the loop passing vacuously: at least one query must name the table.
    EXPECT_FALSE(batches.filter("OBJECT_ID(N'[o''wn]]er].[Order ]]Lines''s]')").isEmpty());
}

// Names that try to leave their quotes, as database, owner and table: the server's own "use"
// switches to the database of that name, and every query is one statement whose object literal
// holds the owner and the name, each one bracketed name (read back with SQL Server's grammar).
TEST_F(DmoOdbc, HostileNamesStayOneNameInEveryQuery)
{
    // The same list and prefix as the scenario's databases, so each name is one the server accepts
    // in "use".
    const QList<THostileName> names = HostileNames(QStringLiteral("victim"), 128);
    for (const THostileName& n : names) {
        TDMOTableFacts t;
        t.Name = n.Name;
        t.Owner = n.Name;
        // The server has no such table: its error ends the load after the first query about it.
        EXPECT_THROW(Catalog->LoadTable(n.Name, t), EDMOError) << n.Label;
    }
    QList<QStringList> objects;
    for (const QString& b : Batches()) {
        // ReadTSqlText applies SQL Server's grammar. IsOneStatement fails if a name closed its
        // quoting and started another statement.
        const TSqlReading reading = ReadTSqlText(b);
        EXPECT_TRUE(reading.IsOneStatement()) << b.toStdString();
        for (const QString& literal : reading.Strings)
            objects << ReadTSqlText(literal).Identifiers;
    }
    QStringList used;
    for (const QByteArray& line : ReadFileBytes(FLog).split('\n')) {
        const QJsonObject e = QJsonDocument::fromJson(line).object();
        // "use" entries record the database the server actually switched to after unquoting, not
        // the SQL text sent.
        if (e.value("kind") == QLatin1String("use"))
            used << e.value("database").toString();
    }
    for (const THostileName& n : names) {
        EXPECT_TRUE(used.contains(n.Name)) << n.Label;
        // Each hostile name must appear as both the database switched to and the owner.name pair
        // in one object literal.
        EXPECT_TRUE(objects.contains(QStringList{n.Name, n.Name})) << n.Label;
    }
}

TEST_F(DmoOdbc, ServerAndConnectErrorsCarryTheirMessages)
{
    struct ErrorCase {
        const char* What;
        std::function<void()> Action;
        QString Message;
    };
    // Copied before the cases so the wrong-password lambda connects to this fixture's server with
    // a fresh catalogue.
    const QString server = Server();
    const ErrorCase cases[] = {
        {"server error in a detail query",
         [&] {
             TDMOTableFacts t;
             t.Name = "Broken";
             t.Owner = "dbo";
             Catalog->LoadTable("Shop", t);
         },
         "Invalid object name 'syscolumns'."},
        {"missing database", [&] { Catalog->Tables("Nowhere"); }, "Database 'Nowhere' does not exist."},
        {"wrong password", [&] { CreateOdbcCatalog()->Connect(server, "sa", "wrong", false); },
         "Login failed for user 'sa'."},
        {"not connected", [&] { CreateOdbcCatalog()->Databases(); }, "not connected"},
        {"server before 7.0",
         [&] {
             TdsServer old;
             // A second server with the same scenario but version 6.50. ASSERT_TRUE here only
             // returns from the lambda, and the loop then reports "no error".
             ASSERT_TRUE(old.Start(ShopScenario({"6.50.201", 6 << 16})).isEmpty());
             CreateOdbcCatalog()->Connect(QStringLiteral("127.0.0.1,%1").arg(old.Port()), "sa", Password, false);
         },
         "SQL Server 6.50.201 is not supported"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The catalogue only reports through EDMOError; any other exception escapes the loop and
        // fails the test.
        try {
            c.Action();
            ADD_FAILURE() << "no error";
        } catch (const EDMOError& e) {
            EXPECT_TRUE(e.Message().contains(c.Message)) << e.Message().toStdString();
        }
    }
    // The failures leave the catalogue usable, in the database asked for.
    EXPECT_TRUE(Catalog->Connected());
    EXPECT_EQ(NamesOf(Catalog->Views("Shop")), QStringList({"Big Orders"}));
    const QStringList batches = Batches();
    ASSERT_GE(batches.size(), 2);
    EXPECT_EQ(batches[batches.size() - 2], "use [Shop]");
}

TEST_F(DmoOdbc, ServerNameFormsAndLoginKinds)
{
    // A comma or colon before the port are both accepted, and surrounding spaces are trimmed.
    for (const QString& name :
         {QStringLiteral("127.0.0.1,%1"), QStringLiteral("127.0.0.1:%1"), QStringLiteral(" 127.0.0.1:%1 ")}) {
        SCOPED_TRACE(name.toStdString());
        auto catalog = CreateOdbcCatalog();
        catalog->Connect(name.arg(Tds.Port()), "sa", Password, false);
        EXPECT_TRUE(catalog->Connected());
        catalog->Disconnect();
        EXPECT_FALSE(catalog->Connected());
        // A second Disconnect on a closed catalogue must not throw.
        catalog->Disconnect(); // twice is harmless
    }
    // An integrated login asks FreeTDS for Kerberos, which has no ticket here: a clear error.
    auto integrated = CreateOdbcCatalog();
    try {
        // Name and password are empty because an integrated login uses neither.
        integrated->Connect(Server(), {}, {}, true);
        ADD_FAILURE() << "an integrated login without a Kerberos ticket connected";
    } catch (const EDMOError& e) {
        EXPECT_TRUE(e.Message().contains("kinit")) << e.Message().toStdString();
    }
    // A failed integrated Connect leaves the catalogue disconnected.
    EXPECT_FALSE(integrated->Connected());
}

TEST_F(DmoOdbc, ServerObjectModelOverTheCatalogue)
{
    // The object model takes ownership of a fresh catalogue and reads everything through it, so
    // its values match the catalogue tests above.
    TSQLServer server(CreateOdbcCatalog());
    server.Connect(Server(), "sa", Password);
    ASSERT_EQ(server.Status(), 1);
    TDatabase& shop = server.Databases().Item("Shop");
    // Items are looked up by bracketed name here. Columns().Item(1) below is 1-based, so it is
    // OrderID.
    TTable& orders = shop.Tables().Item("[orders]");
    EXPECT_EQ(orders.Rows(), 42);
    EXPECT_EQ(orders.Columns().Item(1).Name(), "OrderID");
    EXPECT_TRUE(orders.Columns().Item(1).InPrimaryKey());
    EXPECT_EQ(orders.Indexes().Item("PK_Orders").Type(),
              SQLDMOIndex_Clustered | SQLDMOIndex_Unique | SQLDMOIndex_DRIPrimaryKey);
    const QString script = orders.Script(SQLDMOScript_PrimaryObject);
    EXPECT_TRUE(script.contains("CREATE TABLE")) << script.toStdString();
    // The script uses the seed and increment of the identity column: "100" and "5" from its row
    // become IDENTITY (100, 5).
    EXPECT_TRUE(script.contains("IDENTITY (100, 5)")) << script.toStdString();

    // Row and column numbers are 1-based. Row 3 is @NewID, with column 5 its output flag; row 2 is
    // @Total, with precision 18 in column 6 and scale 2 in column 7.
    TQueryResults parameters = shop.StoredProcedures().Item("AddOrder").EnumParameters();
    ASSERT_EQ(parameters.Rows(), 3);
    EXPECT_EQ(parameters.GetColumnString(3, 1), "@NewID");
    EXPECT_EQ(parameters.GetColumnLong(3, 5), 1);
    EXPECT_EQ(parameters.GetColumnLong(2, 6), 18);
    EXPECT_EQ(parameters.GetColumnLong(2, 7), 2);
    EXPECT_EQ(shop.Views().Item("Big Orders").Text(),
              "create view [Big Orders] as select * from orders where Qty > 10");
    server.DisConnect();
    // Status reports 1 while connected and 0 after DisConnect.
    EXPECT_EQ(server.Status(), 0);
}

// What the server's version decides.
struct VersionCase {
    TVersion Version;
    bool Functions;
    QStringList Sent, NotSent;
};

// Used by gtest to show a case's parameter by its version text.
void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << "SQL Server " << c.Version.Text;
}

class DmoOdbcVersion : public DmoOdbc, public ::testing::WithParamInterface<VersionCase> {
protected:
    void SetUp() override { StartServer(GetParam().Version); }
};

TEST_P(DmoOdbcVersion, CatalogueSourcesFollowTheServerVersion)
{
    const VersionCase& c = GetParam();
    // A 7.0 server has no function list, so Functions returns none without asking; the case's
    // NotSent includes "'FN'".
    EXPECT_EQ(Catalog->Functions("Shop").size(), c.Functions ? 1u : 0u);
    EXPECT_EQ(Catalog->Tables("Shop").size(), 5u);
    TDMOTableFacts t;
    t.Name = "orders";
    t.Owner = "dbo";
    Catalog->LoadTable("Shop", t);
    TDMOProcedureFacts p;
    p.Name = "AddOrder";
    p.Owner = "dbo";
    Catalog->LoadProcedure("Shop", p);
    // Total's computed text loads for every version, whether it comes from syscomments, via
    // "m.number = c.colid", or from sys.computed_columns for 2019.
    EXPECT_EQ(t.Columns.at(3).ComputedText, "([Qty]*(2))");
    EXPECT_TRUE(p.Parameters.at(2).Output);

    const QString sent = Batches().join('\n');
    for (const QString& s : c.Sent)
        EXPECT_TRUE(sent.contains(s)) << s.toStdString();
    for (const QString& s : c.NotSent)
        EXPECT_FALSE(sent.contains(s)) << s.toStdString();
}

// Covers 7.0, 8.0 and 2019. The version number chooses USER_NAME or SCHEMA_NAME for owners, and
// whether INDEXKEY_PROPERTY, collation and isoutparam are queried.
INSTANTIATE_TEST_SUITE_P(
    Servers, DmoOdbcVersion,
    ::testing::Values(
        VersionCase{{"7.00.623", 7 << 16},
                    false,
                    {"USER_NAME(o.uid)", "m.number = c.colid", "c.status & 64"},
                    {"SCHEMA_NAME", "sys.", "'FN'", "INDEXKEY_PROPERTY", "collation", "isoutparam"}},
        VersionCase{{"8.00.2039", 8 << 16},
                    true,
                    {"USER_NAME(o.uid)", "m.number = c.colid", "INDEXKEY_PROPERTY", "c.collation", "c.isoutparam"},
                    {"SCHEMA_NAME", "sys."}},
        VersionCase{SqlServer2019,
                    true,
                    {"SCHEMA_NAME(o.uid)", "sys.computed_columns", "INDEXKEY_PROPERTY", "c.collation", "c.isoutparam"},
                    {"USER_NAME(", "m.number = c.colid", "c.status & 64"}}),
    [](const auto& info) {
        const std::string text = info.param.Version.Text;
        // Keeps the text up to the first dot, giving Version7, Version8 and Version15.
        return "Version" + text.substr(0, text.find('.'));
    });

// A session the server dropped comes back in the database it was in: after the server's idle
// time-out the next lookup works as before; where the link keeps failing the lookup says so and
// is never an empty answer, and the next one starts again in the right database.
class DmoOdbcDropped : public DmoOdbc {
protected:
    // Starts nothing; each test calls StartServer with its own server options, then checks
    // IsSkipped.
    void SetUp() override {}
    QString ProcedureText()
    {
        TDMOProcedureFacts p;
        p.Name = "AddOrder";
        p.Owner = "dbo";
        Catalog->LoadProcedure("Shop", p);
        return p.Text;
    }
    // The statements after the last login.
    QStringList SinceLastLogin() const
    {
        const QStringList all = Batches(true);
        // lastIndexOf gives -1 with no login marker, so mid(0) returns the whole list.
        return all.mid(all.lastIndexOf(QStringLiteral("login")) + 1);
    }
};

TEST_F(DmoOdbcDropped, AnIdleTimeOutReconnectsInTheSameDatabase)
{
    // The server drops a session idle for more than one second.
    StartServer(SqlServer2019, {QStringLiteral("--idle-timeout"), QStringLiteral("1")});
    if (IsSkipped())
        return;
    const QString text = ProcedureText();
    ASSERT_FALSE(text.isEmpty());
    // Longer than the server waits for an idle session.
    QThread::msleep(2500);
    EXPECT_EQ(ProcedureText(), text);
    EXPECT_TRUE(Catalog->Connected());
    // Two logins: the first session's and the reconnect after the drop. The reconnect's first
    // statement must switch back to Shop.
    EXPECT_EQ(Batches(true).count(QStringLiteral("login")), 2);
    ASSERT_FALSE(SinceLastLogin().isEmpty());
    EXPECT_EQ(SinceLastLogin().first(), QStringLiteral("use [Shop]"));
}

TEST_F(DmoOdbcDropped, ALinkThatKeepsFailingIsAnErrorAndTheNextLookupIsInItsDatabase)
{
    // The server drops the link after any statement matching this pattern. The test expects the
    // procedure load to send one and lose its link each time it retries.
    StartServer(SqlServer2019, {QStringLiteral("--kill-after-statement"), QStringLiteral("m\\.number < 2")});
    if (IsSkipped())
        return;
    // The load throws rather than returning an empty text.
    EXPECT_THROW(ProcedureText(), EDMOError);
    // The next lookup reconnects, and its first statement after the new login switches to Shop
    // before listing the five tables.
    EXPECT_EQ(NamesOf(Catalog->Tables("Shop")).size(), 5);
    const QStringList since = SinceLastLogin();
    ASSERT_GE(since.size(), 2);
    EXPECT_EQ(since.first(), QStringLiteral("use [Shop]"));
}

} // namespace
