/*
 * Tests for ScriptTable, which turns a table's facts into T-SQL script text under two option words
 * (a script word and a second "Script2" word) and an optional new table name. Each suite builds a
 * fresh table (usually the OrdersTable fixture), may change a copy of it, scripts it, and then
 * either compares the whole script or looks for one fragment that must be present or absent.
 * Expected texts are written with LF and turned into CR LF before comparing, because the scripts
 * end their lines with CR LF. Most comparisons pass the script through WithoutScriptDates first,
 * so headers are matched with "<date>" in place of a real date. Separate tests cover quoting of
 * hostile names, renaming, and the errors raised for a table or column without a name, or a table
 * without columns.
 */
#include "platform/dmo/SQLDMO.h"
#include "tests/support/FakeDmo.h"
#include "tests/support/HostileNames.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace dmo;

namespace {

// An order table with an identity key, two defaults, a check, a foreign key, a trigger and two
// indexes: the clustered one behind the primary key and a non-clustered one.
TDMOTableFacts OrdersTable()
{
    // The owner "dbo" appears in scripts only under SQLDMOScript_OwnerQualify, and the file group
    // shows up as ") ON [PRIMARY]" after the column list; a table with an empty FileGroup, as in
    // the column cases, gets no ON clause at all.
    TDMOTableFacts t;
    t.Name = QStringLiteral("Orders");
    t.Owner = QStringLiteral("dbo");
    t.FileGroup = QStringLiteral("PRIMARY");

    // The last FakeColumn argument sets nullability, as the NULL and NOT NULL in the expected
    // texts show. Seed 100 and increment 5 come out as "IDENTITY (100, 5)".
    TDMOColumnFacts id = FakeColumn(QStringLiteral("OrderID"), QStringLiteral("int"), 4, false);
    id.Identity = true;
    id.IdentitySeed = 100;
    id.IdentityIncrement = 5;
    id.InPrimaryKey = true;
    t.Columns.push_back(id);
    // Length 80 is counted in bytes: the script halves it for nvarchar and writes "(40)", as
    // NCharFromBytes also shows with 20 becoming 10.
    TDMOColumnFacts customer = FakeColumn(QStringLiteral("Customer"), QStringLiteral("nvarchar"), 80, false);
    customer.Collation = QStringLiteral("Latin1_General_CI_AS");
    t.Columns.push_back(customer);
    TDMOColumnFacts qty = FakeColumn(QStringLiteral("Qty"), QStringLiteral("smallint"), 2, false);
    // A default is never written inside CREATE TABLE. Under SQLDMOScript_DRI_Defaults it becomes
    // "CONSTRAINT [DF_Orders_Qty] DEFAULT (1) FOR [Qty]", and text that already has its
    // parentheses is copied as it stands.
    qty.Default = QStringLiteral("(1)");
    qty.DefaultName = QStringLiteral("DF_Orders_Qty");
    t.Columns.push_back(qty);
    // For decimal the byte length 9 is ignored, and precision 10 with scale 2 give "(10, 2)".
    TDMOColumnFacts price = FakeColumn(QStringLiteral("Price"), QStringLiteral("decimal"), 9, true);
    price.NumericPrecision = 10;
    price.NumericScale = 2;
    t.Columns.push_back(price);
    TDMOColumnFacts created = FakeColumn(QStringLiteral("Created"), QStringLiteral("datetime"), 8, false);
    created.Default = QStringLiteral("(getdate())");
    created.DefaultName = QStringLiteral("DF_Orders_Created");
    t.Columns.push_back(created);
    // Length -1 is written as "(max)".
    t.Columns.push_back(FakeColumn(QStringLiteral("Notes"), QStringLiteral("varchar"), -1, true));
    // Timestamp carries no length in the script unless SQLDMOScript_TimestampToBinary turns it
    // into "[binary] (8)".
    t.Columns.push_back(FakeColumn(QStringLiteral("Stamp"), QStringLiteral("timestamp"), 8, true));
    // A computed column is written as "[Total] AS ([Qty]*[Price])", with no type and no
    // nullability.
    TDMOColumnFacts total = FakeColumn(QStringLiteral("Total"), QStringLiteral("decimal"), 13, true);
    total.IsComputed = true;
    total.ComputedText = QStringLiteral("([Qty]*[Price])");
    t.Columns.push_back(total);

    // This index comes first in Indexes (position 0) although its ID is 2. Scripts list indexes in
    // vector order, so the dialog text writes IX_Orders_Customer before PK_Orders. Tests that
    // index Indexes[0] and Indexes[1] depend on this order.
    TDMOIndexFacts customerIndex;
    customerIndex.Name = QStringLiteral("IX_Orders_Customer");
    customerIndex.ID = 2;
    customerIndex.FileGroup = QStringLiteral("PRIMARY");
    customerIndex.KeyColumns = {QStringLiteral("Customer"), QStringLiteral("Created")};
    // Descending pairs with KeyColumns one to one, so only "[Created]" gets "DESC". Fill factor 90
    // yields "WITH FILLFACTOR = 90", and the unset Type makes it a plain NONCLUSTERED index.
    customerIndex.Descending = {false, true};
    customerIndex.FillFactor = 90;
    TDMOIndexFacts pkIndex;
    pkIndex.Name = QStringLiteral("PK_Orders");
    // The DRIPrimaryKey flag ties this index to the PK_Orders constraint. It is left out of index
    // output when the primary key constraint is scripted (KeyIndexNotTwiceWithItsConstraint), and
    // it is never written under SQLDMOScript_NonClusteredIndexes.
    pkIndex.Type = SQLDMOIndex_Unique | SQLDMOIndex_Clustered | SQLDMOIndex_DRIPrimaryKey;
    pkIndex.ID = 1;
    pkIndex.FileGroup = QStringLiteral("PRIMARY");
    pkIndex.KeyColumns = {QStringLiteral("OrderID")};
    t.Indexes = {customerIndex, pkIndex};

    // Keys[0] is the primary key and Keys[1] the foreign key, and the cases rely on these
    // positions. The key's ON clause, fill factor and DESC come from the index of the same name,
    // as PrimaryKeyWithItsIndexOptions shows by changing only Indexes[1].
    TDMOKeyFacts pk;
    pk.Name = QStringLiteral("PK_Orders");
    pk.Type = SQLDMOKey_Primary;
    pk.Clustered = true;
    pk.KeyColumns = {QStringLiteral("OrderID")};
    TDMOKeyFacts fk;
    fk.Name = QStringLiteral("FK_Orders_Customers");
    fk.Type = SQLDMOKey_Foreign;
    fk.KeyColumns = {QStringLiteral("Customer")};
    fk.ReferencedTable = QStringLiteral("Customers");
    // Owner "dbo" on the referenced table is written only under SQLDMOScript_OwnerQualify. Any
    // other owner, such as "sales", is kept whatever the options.
    fk.ReferencedTableOwner = QStringLiteral("dbo");
    fk.ReferencedColumns = {QStringLiteral("Name")};
    t.Keys = {pk, fk};

    // This check text already has its outer parentheses and is written as is. "([Qty])>(0)" lacks
    // them and is wrapped to "(([Qty])>(0))".
    t.Checks = {{QStringLiteral("CK_Orders_Qty"), QStringLiteral("([Qty]>(0))")}};
    // Trigger text is copied verbatim into the script, with its LF breaks becoming CR LF.
    t.Triggers = {{QStringLiteral("trOrdersInsert"),
                   QStringLiteral("CREATE TRIGGER trOrdersInsert ON dbo.Orders FOR INSERT\nAS\nSET NOCOUNT ON\n")}};
    return t;
}

// The word that table scripts through the management objects use, and the scripting dialog's
// word after "Reset" (indexes and headers) with the table's own statement and its drop.
constexpr int kTableScript = 0x29004;
// With no SQLDMOScript_IncludeIfNotExists and no SQLDMOScript_NoCommandTerm, the drop gets an "if
// exists" guard, each statement is followed by GO, and CREATE TABLE is unguarded. With no DRI key
// option set, the primary key's index is written as a CREATE UNIQUE CLUSTERED INDEX.
constexpr int kDialogWithDrop =
    SQLDMOScript_Indexes | SQLDMOScript_IncludeHeaders | SQLDMOScript_PrimaryObject | SQLDMOScript_Drops;

// ---- Whole scripts -------------------------------------------------------------------------

struct WholeCase {
    // Label also names the test instance, so it must hold only letters, digits and underscores.
    const char* Label;
    // Script option word passed as ScriptTable's second argument.
    int ScriptType;
    const char* Expected; // lines end with LF here; the script's end with CR LF
};

// Found by gtest through argument-dependent lookup, so a failing case prints its label and not the
// raw bytes of the struct.
void PrintTo(const WholeCase& c, std::ostream* os)
{
    *os << c.Label;
}

// The kTableScript result: a header, an "if not exists" guard wrapping CREATE TABLE in BEGIN/END,
// and no GO, constraints or indexes. The final newline means the script is expected to end with CR
// LF.
const char* const kTableScriptText = R"(/****** Object:  Table [Orders]    Script Date: <date> ******/
if not exists (select * from dbo.sysobjects where id = object_id(N'[Orders]') and OBJECTPROPERTY(id, N'IsUserTable') = 1)
BEGIN
CREATE TABLE [Orders] (
	[OrderID] [int] IDENTITY (100, 5) NOT NULL,
	[Customer] [nvarchar] (40) COLLATE Latin1_General_CI_AS NOT NULL,
	[Qty] [smallint] NOT NULL,
	[Price] [decimal] (10, 2) NULL,
	[Created] [datetime] NOT NULL,
	[Notes] [varchar] (max) NULL,
	[Stamp] [timestamp] NULL,
	[Total] AS ([Qty]*[Price])
) ON [PRIMARY]
END
)";

// Adding SQLDMOScript_DRI_All appends one ALTER TABLE block per kind, each after a blank line:
// primary key, then defaults, then checks, then the foreign key. The two defaults share one block,
// separated by a comma.
const char* const kTableScriptWithAllConstraintsText = R"(/****** Object:  Table [Orders]    Script Date: <date> ******/
if not exists (select * from dbo.sysobjects where id = object_id(N'[Orders]') and OBJECTPROPERTY(id, N'IsUserTable') = 1)
BEGIN
CREATE TABLE [Orders] (
	[OrderID] [int] IDENTITY (100, 5) NOT NULL,
	[Customer] [nvarchar] (40) COLLATE Latin1_General_CI_AS NOT NULL,
	[Qty] [smallint] NOT NULL,
	[Price] [decimal] (10, 2) NULL,
	[Created] [datetime] NOT NULL,
	[Notes] [varchar] (max) NULL,
	[Stamp] [timestamp] NULL,
	[Total] AS ([Qty]*[Price])
) ON [PRIMARY]
END

ALTER TABLE [Orders] ADD
	CONSTRAINT [PK_Orders] PRIMARY KEY CLUSTERED
	(
		[OrderID]
	) ON [PRIMARY]

ALTER TABLE [Orders] ADD
	CONSTRAINT [DF_Orders_Qty] DEFAULT (1) FOR [Qty],
	CONSTRAINT [DF_Orders_Created] DEFAULT (getdate()) FOR [Created]

ALTER TABLE [Orders] ADD
	CONSTRAINT [CK_Orders_Qty] CHECK ([Qty]>(0))

ALTER TABLE [Orders] ADD
	CONSTRAINT [FK_Orders_Customers] FOREIGN KEY
	(
		[Customer]
	) REFERENCES [Customers] (
		[Name]
	)
)";

// Unlike kTableScriptText, the guard here is "if exists" around the drop. Every statement ends
// with GO and a blank line, and both indexes follow the table.
const char* const kDialogDefaultsWithDropText = R"(/****** Object:  Table [Orders]    Script Date: <date> ******/
if exists (select * from dbo.sysobjects where id = object_id(N'[Orders]') and OBJECTPROPERTY(id, N'IsUserTable') = 1)
drop table [Orders]
GO

CREATE TABLE [Orders] (
	[OrderID] [int] IDENTITY (100, 5) NOT NULL,
	[Customer] [nvarchar] (40) COLLATE Latin1_General_CI_AS NOT NULL,
	[Qty] [smallint] NOT NULL,
	[Price] [decimal] (10, 2) NULL,
	[Created] [datetime] NOT NULL,
	[Notes] [varchar] (max) NULL,
	[Stamp] [timestamp] NULL,
	[Total] AS ([Qty]*[Price])
) ON [PRIMARY]
GO

CREATE NONCLUSTERED INDEX [IX_Orders_Customer] ON [Orders] ([Customer], [Created] DESC) WITH FILLFACTOR = 90 ON [PRIMARY]
GO

CREATE UNIQUE CLUSTERED INDEX [PK_Orders] ON [Orders] ([OrderID]) ON [PRIMARY]
GO
)";

// Each WholeCase row is one instance of this fixture.
class DmoScriptWhole : public ::testing::TestWithParam<WholeCase> {};

TEST_P(DmoScriptWhole, WritesTheTableAsTheServerToolDoes)
{
    const WholeCase& c = GetParam();
    // The raw strings hold LF breaks, so each one is turned into CR LF to match the script
    // exactly.
    const QString expected = QString::fromUtf8(c.Expected).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    EXPECT_EQ(WithoutScriptDates(ScriptTable(OrdersTable(), c.ScriptType)), expected);
}

// NothingAsked expects an empty string: with an option word of 0 the script has no text at all,
// not even a header. The lambda names each instance after its Label.
INSTANTIATE_TEST_SUITE_P(
    Cases, DmoScriptWhole,
    ::testing::Values(WholeCase{"NothingAsked", 0, ""}, WholeCase{"TableScript", kTableScript, kTableScriptText},
                      WholeCase{"TableScriptWithAllConstraints", kTableScript | SQLDMOScript_DRI_All,
                                kTableScriptWithAllConstraintsText},
                      WholeCase{"DialogDefaultsWithDrop", kDialogWithDrop, kDialogDefaultsWithDropText}),
    [](const auto& info) { return std::string(info.param.Label); });

// ---- One option at a time ------------------------------------------------------------------

struct FlagCase {
    const char* Label;
    // Script option word passed as ScriptTable's second argument.
    int ScriptType;
    // Second option word (SQLDMOScript2_ values) passed as the third argument; 0 sets none.
    int Script2Type;
    const char* Fragment; // LF stands for CR LF
    // True when the fragment must appear in the script, false when it must not.
    bool Present;
    // Optional edit applied to this case's own copy of the table before scripting; an empty
    // function leaves the table as built.
    std::function<void(TDMOTableFacts&)> Change = {};

    void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.Label; }
};

class DmoScriptFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(DmoScriptFlags, WritesWhatTheOptionAsksFor)
{
    const FlagCase& c = GetParam();
    TDMOTableFacts table = OrdersTable();
    // OrdersTable returns a new table on every call, so a Change never leaks into another case.
    if (c.Change)
        c.Change(table);
    const QString script = WithoutScriptDates(ScriptTable(table, c.ScriptType, c.Script2Type));
    const QString fragment = QString::fromUtf8(c.Fragment).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The same contains() check serves both presence and absence; on failure the fragment and the
    // full script are printed.
    EXPECT_EQ(script.contains(fragment), c.Present) << "fragment: " << c.Fragment << "\nscript:\n"
                                                    << script.toStdString();
}

// kCreate writes only the CREATE statement, still followed by its GO.
constexpr int kCreate = SQLDMOScript_PrimaryObject;
// kBare also drops every GO, so fragments can be matched without terminators.
constexpr int kBare = SQLDMOScript_PrimaryObject | SQLDMOScript_NoCommandTerm;

// Adds a unique key together with its backing index of the same name, at position 2 in both Keys
// and Indexes. The index's "INDEXES" file group gives the constraint's "ON [INDEXES]", and the
// lack of a Clustered flag gives "UNIQUE NONCLUSTERED".
void AddUniqueKey(TDMOTableFacts& t)
{
    TDMOKeyFacts key;
    key.Name = QStringLiteral("UQ_Orders_Customer");
    key.Type = SQLDMOKey_Unique;
    key.KeyColumns = {QStringLiteral("Customer")};
    t.Keys.push_back(key);
    TDMOIndexFacts index;
    index.Name = key.Name;
    index.Type = SQLDMOIndex_Unique | SQLDMOIndex_DRIUniqueKey;
    index.KeyColumns = key.KeyColumns;
    index.FileGroup = QStringLiteral("INDEXES");
    t.Indexes.push_back(index);
}

// Moves the Clustered flag from the primary key's index to IX_Orders_Customer, so
// SQLDMOScript_ClusteredIndexes then writes "CREATE CLUSTERED INDEX [IX_Orders_Customer]".
void MakeCustomerIndexClustered(TDMOTableFacts& t)
{
    t.Indexes[1].Type &= ~SQLDMOIndex_Clustered; // the primary key's index
    t.Indexes[0].Type |= SQLDMOIndex_Clustered;
}

INSTANTIATE_TEST_SUITE_P(Cases, DmoScriptFlags,
                         ::testing::Values(
                             FlagCase{"DropWhenAsked", SQLDMOScript_Drops, 0,
                                      "if exists (select * from dbo.sysobjects where id = object_id(N'[Orders]') and "
                                      "OBJECTPROPERTY(id, N'IsUserTable') = 1)\ndrop table [Orders]\nGO\n",
                                      true},
                             FlagCase{"NoDropUnlessAsked", kCreate, 0, "drop table", false},
                             FlagCase{"NoCreateUnlessAsked", SQLDMOScript_Drops, 0, "CREATE TABLE", false},
                             FlagCase{"NoGuardUnlessAsked", kCreate, 0, "if not exists", false},
                             FlagCase{"TerminatorByDefault", kCreate, 0, ") ON [PRIMARY]\nGO\n", true},
                             FlagCase{"NoTerminatorWhenAsked",
                                      kCreate | SQLDMOScript_Drops | SQLDMOScript_NoCommandTerm, 0, "GO", false},
                             FlagCase{"HeaderWhenAsked", kCreate | SQLDMOScript_IncludeHeaders, 0,
                                      "/****** Object:  Table [Orders]    Script Date: <date> ******/\nCREATE TABLE "
                                      "[Orders] (\n",
                                      true},
                             FlagCase{"NoHeaderUnlessAsked", kCreate, 0, "/*", false},
                             FlagCase{"OwnerQualifiedCreate", kCreate | SQLDMOScript_OwnerQualify, 0,
                                      "CREATE TABLE [dbo].[Orders] (", true},
                             FlagCase{"OwnerQualifiedDrop", SQLDMOScript_Drops | SQLDMOScript_OwnerQualify, 0,
                                      "object_id(N'[dbo].[Orders]') and OBJECTPROPERTY(id, N'IsUserTable') = 1)\ndrop "
                                      "table [dbo].[Orders]\n",
                                      true},
                             FlagCase{"OwnerQualifiedIndex",
                                      SQLDMOScript_OwnerQualify | SQLDMOScript_NonClusteredIndexes, 0,
                                      "ON [dbo].[Orders] ([Customer], [Created] DESC)", true},
                             FlagCase{"NoIdentityWhenAsked", kCreate | SQLDMOScript_NoIdentity, 0,
                                      "\t[OrderID] [int] NOT NULL,\n", true},
                             FlagCase{"TimestampToBinary", kCreate | SQLDMOScript_TimestampToBinary, 0,
                                      "\t[Stamp] [binary] (8) NULL,\n", true},
                             FlagCase{"NoCollationWhenAsked", kCreate, SQLDMOScript2_NoCollation, "COLLATE", false},
                             FlagCase{"NoCollationForVersion7", kCreate, SQLDMOScript2_70Only, "COLLATE", false},
                             FlagCase{"AnsiPaddingWhenAsked", kCreate, SQLDMOScript2_AnsiPadding,
                                      "SET ANSI_PADDING ON\nGO\n\nCREATE TABLE", true},
                             FlagCase{
                                 "DefaultsWhenAsked", kBare | SQLDMOScript_DRI_Defaults, 0,
                                 "\n\nALTER TABLE [Orders] ADD\n\tCONSTRAINT [DF_Orders_Qty] DEFAULT (1) FOR [Qty],\n"
                                 "\tCONSTRAINT [DF_Orders_Created] DEFAULT (getdate()) FOR [Created]\n",
                                 true},
                             FlagCase{"DefaultsAloneWriteNoKey", kBare | SQLDMOScript_DRI_Defaults, 0, "PRIMARY KEY",
                                      false},
                             FlagCase{"UnnamedDefault", kBare | SQLDMOScript_DRI_Defaults, 0,
                                      "ADD\n\tDEFAULT (0) FOR [Qty],", true,
                                      [](TDMOTableFacts& t) {
                                          // With the name cleared, the default is written without
                                          // a CONSTRAINT clause. Bare text "0" gets parentheses
                                          // and becomes "DEFAULT (0)"; Columns[2] is Qty.
                                          t.Columns[2].DefaultName.clear();
                                          t.Columns[2].Default = QStringLiteral("0");
                                      }},
                             FlagCase{"ChecksWhenAsked", kBare | SQLDMOScript_DRI_Checks, 0,
                                      "ALTER TABLE [Orders] ADD\n\tCONSTRAINT [CK_Orders_Qty] CHECK ([Qty]>(0))\n",
                                      true},
                             FlagCase{"ChecksWithNoCheck",
                                      kBare | SQLDMOScript_DRI_Checks | SQLDMOScript_DRIWithNoCheck, 0,
                                      "ALTER TABLE [Orders] WITH NOCHECK ADD\n\tCONSTRAINT [CK_Orders_Qty]", true},
                             FlagCase{"CheckTextGetsItsParentheses", kBare | SQLDMOScript_DRI_Checks, 0,
                                      "CHECK (([Qty])>(0))\n", true,
                                      [](TDMOTableFacts& t) { t.Checks[0].Text = QStringLiteral("([Qty])>(0)"); }},
                             FlagCase{"PrimaryKeyWhenAsked", kBare | SQLDMOScript_DRI_PrimaryKey, 0,
                                      "ALTER TABLE [Orders] ADD\n\tCONSTRAINT [PK_Orders] PRIMARY KEY "
                                      "CLUSTERED\n\t(\n\t\t[OrderID]\n\t) ON "
                                      "[PRIMARY]\n",
                                      true},
                             FlagCase{"PrimaryKeyWithItsIndexOptions", kBare | SQLDMOScript_DRI_PrimaryKey, 0,
                                      "\t\t[OrderID] DESC\n\t) WITH FILLFACTOR = 80 ON [PRIMARY]\n", true,
                                      [](TDMOTableFacts& t) {
                                          // Indexes[1] is the primary key's index. Its DESC and
                                          // fill factor 80 appear inside the PRIMARY KEY
                                          // constraint, before the ON clause.
                                          t.Indexes[1].Descending = {true};
                                          t.Indexes[1].FillFactor = 80;
                                      }},
                             FlagCase{"PrimaryKeyKnownOnlyByItsIndex",
                                      kBare | SQLDMOScript_DRI_PrimaryKey | SQLDMOScript_Indexes, 0,
                                      "ADD\n\tCONSTRAINT [PK_Orders] PRIMARY KEY CLUSTERED\n\t(\n\t\t[OrderID]\n\t) ON "
                                      "[PRIMARY]\n",
                                      true, [](TDMOTableFacts& t) { t.Keys.erase(t.Keys.begin()); }},
                             FlagCase{"ClusteredKeysTakeThePrimaryKey", kBare | SQLDMOScript_DRI_Clustered, 0,
                                      "PRIMARY KEY CLUSTERED", true},
                             FlagCase{"NonClusteredKeysLeaveItOut", kBare | SQLDMOScript_DRI_NonClustered, 0,
                                      "PRIMARY KEY", false},
                             FlagCase{"UniqueKeyWhenAsked", kBare | SQLDMOScript_DRI_UniqueKeys, 0,
                                      "ALTER TABLE [Orders] ADD\n\tCONSTRAINT [UQ_Orders_Customer] UNIQUE "
                                      "NONCLUSTERED\n\t(\n\t\t[Customer]\n\t) "
                                      "ON [INDEXES]\n",
                                      true, AddUniqueKey},
                             FlagCase{"PrimaryKeyAloneLeavesUniqueKeyOut", kBare | SQLDMOScript_DRI_PrimaryKey, 0,
                                      "UNIQUE", false, AddUniqueKey},
                             FlagCase{"ForeignKeyWhenAsked", kBare | SQLDMOScript_DRI_ForeignKeys, 0,
                                      "ALTER TABLE [Orders] ADD\n\tCONSTRAINT [FK_Orders_Customers] FOREIGN "
                                      "KEY\n\t(\n\t\t[Customer]\n\t) "
                                      "REFERENCES [Customers] (\n\t\t[Name]\n\t)\n",
                                      true},
                             FlagCase{"ForeignKeyOwnerQualified",
                                      kBare | SQLDMOScript_DRI_ForeignKeys | SQLDMOScript_OwnerQualify, 0,
                                      "REFERENCES [dbo].[Customers] (", true},
                             FlagCase{
                                 "ForeignKeyToAnotherOwnerKeepsIt", kBare | SQLDMOScript_DRI_ForeignKeys, 0,
                                 "REFERENCES [sales].[Customers] (", true,
                                 [](TDMOTableFacts& t) { t.Keys[1].ReferencedTableOwner = QStringLiteral("sales"); }},
                             FlagCase{"ForeignKeyWithNoCheck",
                                      kBare | SQLDMOScript_DRI_ForeignKeys | SQLDMOScript_DRIWithNoCheck, 0,
                                      "ALTER TABLE [Orders] WITH NOCHECK ADD\n\tCONSTRAINT [FK_Orders_Customers]",
                                      true},
                             FlagCase{"NonClusteredIndexes", kBare | SQLDMOScript_NonClusteredIndexes, 0,
                                      "\n\nCREATE NONCLUSTERED INDEX [IX_Orders_Customer] ON [Orders] ([Customer], "
                                      "[Created] DESC) WITH "
                                      "FILLFACTOR = 90 ON [PRIMARY]\n",
                                      true},
                             FlagCase{"NonClusteredIndexesLeaveTheKeyIndexOut",
                                      kBare | SQLDMOScript_NonClusteredIndexes, 0, "PK_Orders", false},
                             FlagCase{"ClusteredIndexesLeaveNonClusteredOut", kBare | SQLDMOScript_ClusteredIndexes, 0,
                                      "IX_Orders_Customer", false},
                             FlagCase{"ClusteredIndexes", kBare | SQLDMOScript_ClusteredIndexes, 0,
                                      "CREATE CLUSTERED INDEX [IX_Orders_Customer] ON [Orders]", true,
                                      MakeCustomerIndexClustered},
                             FlagCase{"KeyIndexAsIndexWithoutItsConstraint", kBare | SQLDMOScript_DRIIndexes, 0,
                                      "\n\nCREATE UNIQUE CLUSTERED INDEX [PK_Orders] ON [Orders] ([OrderID]) ON "
                                      "[PRIMARY]\n",
                                      true},
                             FlagCase{"KeyIndexNotTwiceWithItsConstraint",
                                      kBare | SQLDMOScript_Indexes | SQLDMOScript_DRI_PrimaryKey, 0,
                                      "INDEX [PK_Orders]", false},
                             FlagCase{"UniqueKeyIndexNotTwice", kBare | SQLDMOScript_Indexes | SQLDMOScript_DRI_UniqueKeys,
                                      0,
                                      "INDEX [UQ_Orders_Customer]", false, AddUniqueKey},
                             FlagCase{"IndexOptions", kBare | SQLDMOScript_NonClusteredIndexes, 0,
                                      "CREATE UNIQUE NONCLUSTERED INDEX [IX_Orders_Customer] ON [Orders] ([Customer], "
                                      "[Created] DESC) WITH "
                                      "PAD_INDEX, FILLFACTOR = 90, IGNORE_DUP_KEY, STATISTICS_NORECOMPUTE ON "
                                      "[PRIMARY]\n",
                                      true,
                                      [](TDMOTableFacts& t) {
                                          // Replacing Type clears the fixture's settings and sets
                                          // these flags. They come out after the fill factor in a
                                          // fixed order: PAD_INDEX, FILLFACTOR, IGNORE_DUP_KEY,
                                          // STATISTICS_NORECOMPUTE.
                                          t.Indexes[0].Type = SQLDMOIndex_Unique | SQLDMOIndex_PadIndex |
                                                              SQLDMOIndex_IgnoreDupKey | SQLDMOIndex_NoRecompute;
                                      }},
                             FlagCase{
                                 "WhatIfIndexAsStatistics", kBare | SQLDMOScript_NonClusteredIndexes, 0,
                                 "\n\nCREATE STATISTICS [IX_Orders_Customer] ON [Orders] ([Customer], [Created])\n",
                                 true, [](TDMOTableFacts& t) { t.Indexes[0].Type = SQLDMOIndex_Hypothetical; }},
                             FlagCase{"NoWhatIfIndexes", kBare | SQLDMOScript_NonClusteredIndexes,
                                      SQLDMOScript2_NoWhatIfIndexes, "IX_Orders_Customer", false,
                                      [](TDMOTableFacts& t) { t.Indexes[0].Type = SQLDMOIndex_Hypothetical; }},
                             FlagCase{
                                 "TriggersWhenAsked", kCreate | SQLDMOScript_Triggers | SQLDMOScript_IncludeHeaders, 0,
                                 "GO\n\n/****** Object:  Trigger [trOrdersInsert]    Script Date: <date> ******/\n"
                                 "CREATE TRIGGER trOrdersInsert ON dbo.Orders FOR INSERT\nAS\nSET NOCOUNT ON\nGO\n",
                                 true},
                             FlagCase{"NoTriggersUnlessAsked", kCreate | SQLDMOScript_Indexes | SQLDMOScript_DRI_All, 0,
                                      "TRIGGER", false},
                             FlagCase{"StoredLineBreaksBecomeCrLf", kCreate | SQLDMOScript_DRI_Checks, 0,
                                      "CHECK ([Qty] >\n0)", true,
                                      [](TDMOTableFacts& t) { t.Checks[0].Text = QStringLiteral("([Qty] >\n0)"); }}),
                         [](const auto& info) { return std::string(info.param.Label); });

// ---- Column types --------------------------------------------------------------------------

struct ColumnCase {
    const char* Label;
    // Edits the table's only column before scripting; it starts as a nullable int of length 4.
    std::function<void(TDMOColumnFacts&)> Make;
    // Expected column line, without its leading tab or trailing CR LF.
    const char* Line;
};

void PrintTo(const ColumnCase& c, std::ostream* os)
{
    *os << c.Label;
}

class DmoScriptColumns : public ::testing::TestWithParam<ColumnCase> {};

// The table has only a name, so the whole bare script is one CREATE TABLE with no ON clause, and
// the test can compare all of it.
TEST_P(DmoScriptColumns, WritesTheTypeAsTheServerDoes)
{
    const ColumnCase& c = GetParam();
    TDMOTableFacts table;
    table.Name = QStringLiteral("T");
    TDMOColumnFacts column = FakeColumn(QStringLiteral("C"), QStringLiteral("int"), 4, true);
    c.Make(column);
    table.Columns.push_back(column);
    // kBare leaves out the header, the guard and GO, so the script is exactly the statement
    // followed by a final CR LF.
    EXPECT_EQ(ScriptTable(table, kBare),
              QStringLiteral("CREATE TABLE [T] (\r\n\t%1\r\n)\r\n").arg(QString::fromUtf8(c.Line)));
}

void SetType(TDMOColumnFacts& c, const char* type, int length)
{
    // DataType and PhysicalDataType are set together; UserTypeCarriesItsLength then changes only
    // DataType.
    c.DataType = c.PhysicalDataType = QString::fromUtf8(type);
    c.Length = length;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DmoScriptColumns,
    ::testing::Values(
        ColumnCase{"Int", [](TDMOColumnFacts&) {}, "[C] [int] NULL"},
        ColumnCase{"Char", [](TDMOColumnFacts& c) { SetType(c, "char", 1); }, "[C] [char] (1) NULL"},
        ColumnCase{"NCharFromBytes", [](TDMOColumnFacts& c) { SetType(c, "nchar", 20); }, "[C] [nchar] (10) NULL"},
        ColumnCase{"NVarCharMax", [](TDMOColumnFacts& c) { SetType(c, "nvarchar", -1); }, "[C] [nvarchar] (max) NULL"},
        ColumnCase{"VarBinary", [](TDMOColumnFacts& c) { SetType(c, "varbinary", 16); }, "[C] [varbinary] (16) NULL"},
        ColumnCase{"TextHasNoLength", [](TDMOColumnFacts& c) { SetType(c, "text", 16); }, "[C] [text] NULL"},
        ColumnCase{"Numeric",
                   [](TDMOColumnFacts& c) {
                       // As with decimal, the byte length is ignored and precision 18 with scale 0
                       // give "(18, 0)".
                       SetType(c, "numeric", 9);
                       c.NumericPrecision = 18;
                       c.NumericScale = 0;
                   },
                   "[C] [numeric] (18, 0) NULL"},
        ColumnCase{"DateTime2Scale",
                   [](TDMOColumnFacts& c) {
                       // For datetime2 the scale, not the length 7, goes in parentheses: "(3)".
                       SetType(c, "datetime2", 7);
                       c.NumericScale = 3;
                   },
                   "[C] [datetime2] (3) NULL"},
        ColumnCase{"UserTypeCarriesItsLength",
                   [](TDMOColumnFacts& c) {
                       SetType(c, "varchar", 24);
                       // A user type name is written alone as "[Phone]"; the physical varchar
                       // length 24 is not added.
                       c.DataType = QStringLiteral("Phone");
                   },
                   "[C] [Phone] NULL"},
        ColumnCase{"IdentityBigint",
                   [](TDMOColumnFacts& c) {
                       SetType(c, "bigint", 8);
                       c.Identity = true;
                       // A seed beyond the 32-bit range must come out whole as -5000000000, and a
                       // negative increment keeps its sign.
                       c.IdentitySeed = -5000000000LL;
                       c.IdentityIncrement = -1;
                       c.AllowNulls = false;
                   },
                   "[C] [bigint] IDENTITY (-5000000000, -1) NOT NULL"},
        ColumnCase{"RowGuid",
                   [](TDMOColumnFacts& c) {
                       SetType(c, "uniqueidentifier", 16);
                       c.RowGuidCol = true;
                       c.AllowNulls = false;
                   },
                   "[C] [uniqueidentifier] ROWGUIDCOL NOT NULL"},
        ColumnCase{"CollationThatIsNoNameLeftOut",
                   [](TDMOColumnFacts& c) {
                       SetType(c, "varchar", 5);
                       // A collation that is not a plain name is left out entirely, not quoted.
                       c.Collation = QStringLiteral("Latin1 NULL; drop table T --");
                   },
                   "[C] [varchar] (5) NULL"},
        ColumnCase{"ComputedWithoutTextIsAColumn",
                   [](TDMOColumnFacts& c) {
                       // Computed text that is only blanks does not make a computed column; the
                       // column is scripted with its type as usual.
                       c.IsComputed = true;
                       c.ComputedText = QStringLiteral("  ");
                   },
                   "[C] [int] NULL"}),
    [](const auto& info) { return std::string(info.param.Label); });

// ---- Names ---------------------------------------------------------------------------------

struct NameCase {
    const char* Label;
    // Table name set on the fixture before scripting.
    const char* Table;
    // Owner set on the fixture; empty means no owner prefix even under SQLDMOScript_OwnerQualify.
    const char* Owner;
    // New name passed as ScriptTable's fourth argument; empty keeps the table's own name.
    const char* NewName;
    int ScriptType;
    const char* Fragment;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.Label;
}

class DmoScriptNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(DmoScriptNames, QuotesNamesAndLiterals)
{
    // Every case also renames Customer to a name holding an apostrophe, a closing bracket and a
    // double quote, so column and index quoting are tested on each row.
    const NameCase& c = GetParam();
    TDMOTableFacts table = OrdersTable();
    table.Name = QString::fromUtf8(c.Table);
    table.Owner = QString::fromUtf8(c.Owner);
    table.Columns[1].Name = QStringLiteral("it's ]\"x");
    // The index's first key column follows the rename, so the index statement uses the same
    // hostile name.
    table.Indexes[0].KeyColumns[0] = table.Columns[1].Name;
    const QString script = ScriptTable(table, c.ScriptType, 0, QString::fromUtf8(c.NewName));
    const QString fragment = QString::fromUtf8(c.Fragment).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    EXPECT_TRUE(script.contains(fragment)) << "fragment: " << c.Fragment << "\nscript:\n" << script.toStdString();
}

// kNamed writes the drop, the create guarded by "if not exists", the owner prefix and the
// non-clustered index, with no GO.
constexpr int kNamed = SQLDMOScript_Drops | SQLDMOScript_PrimaryObject | SQLDMOScript_IncludeIfNotExists |
                       SQLDMOScript_OwnerQualify | SQLDMOScript_NonClusteredIndexes | SQLDMOScript_NoCommandTerm;
// Under quoted identifiers, names go in double quotes with any inner quote doubled, and the script
// opens with "SET QUOTED_IDENTIFIER ON". The object_id literals keep the bracket form, as
// QuotedIdentifiersKeepBracketsInLiteral shows.
constexpr int kNamedQuoted = kNamed | SQLDMOScript_UseQuotedIdentifiers;

// Brackets inside a name are doubled: owner "o]" and table "a]b" become "[o]]].[a]]b]". Inside
// N'...' literals apostrophes are doubled too ("[o''wn].[O''Brien]"), while CREATE TABLE keeps a
// single apostrophe.
INSTANTIATE_TEST_SUITE_P(
    Cases, DmoScriptNames,
    ::testing::Values(
        NameCase{"BlankInName", "Order Details", "dbo", "", kNamed, "CREATE TABLE [dbo].[Order Details] ("},
        NameCase{"BracketDoubled", "a]b", "o]", "", kNamed, "drop table [o]]].[a]]b]\n"},
        NameCase{"BracketInLiteral", "a]b", "dbo", "", kNamed, "object_id(N'[dbo].[a]]b]')"},
        NameCase{"ApostropheDoubledInLiteral", "O'Brien", "o'wn", "", kNamed,
                 "if not exists (select * from dbo.sysobjects where id = object_id(N'[o''wn].[O''Brien]') and "
                 "OBJECTPROPERTY(id, N'IsUserTable') = 1)\nBEGIN\nCREATE TABLE [o'wn].[O'Brien] ("},
        NameCase{"ColumnName", "T", "dbo", "", kNamed, "\t[it's ]]\"x] [nvarchar] (40)"},
        NameCase{"IndexColumn", "T", "dbo", "", kNamed, "ON [dbo].[T] ([it's ]]\"x], [Created] DESC)"},
        NameCase{"QuotedIdentifiersFirstSetTheirSession", "T", "dbo", "", kNamedQuoted,
                 "SET QUOTED_IDENTIFIER ON\n\nif"},
        NameCase{"QuotedIdentifiers", "a\"b]", "dbo", "", kNamedQuoted, "CREATE TABLE \"dbo\".\"a\"\"b]\" ("},
        NameCase{"QuotedIdentifiersKeepBracketsInLiteral", "a\"b]", "dbo", "", kNamedQuoted,
                 "object_id(N'[dbo].[a\"b]]]')"},
        NameCase{"QuotedColumn", "T", "dbo", "", kNamedQuoted, "\t\"it's ]\"\"x\" \"nvarchar\" (40)"},
        NameCase{"NewNameInGuard", "Orders", "dbo", "Orders Copy", kNamed, "object_id(N'[dbo].[Orders Copy]')"},
        NameCase{"NewNameInDrop", "Orders", "dbo", "Orders Copy", kNamed, "drop table [dbo].[Orders Copy]\n"},
        NameCase{"NewNameInCreate", "Orders", "dbo", "Orders Copy", kNamed, "CREATE TABLE [dbo].[Orders Copy] ("},
        NameCase{"NewNameInIndex", "Orders", "dbo", "Orders Copy", kNamed,
                 "INDEX [IX_Orders_Customer] ON [dbo].[Orders Copy] ("},
        NameCase{"NewNameForATableWithoutName", "", "dbo", "N", kNamed, "CREATE TABLE [dbo].[N] ("},
        NameCase{"NoOwnerNoQualifier", "T", "", "", kNamed, "CREATE TABLE [T] ("}),
    [](const auto& info) { return std::string(info.param.Label); });

// Renaming replaces the table's name in the header, guard, drop, create, indexes and ALTER TABLE,
// while constraint names such as PK_Orders stay. The "[Orders]" search works only because none of
// the fixture's stored texts (check and computed) contains that string.
TEST(DmoScript, NewNameLeavesNoTraceOfTheOldOneOutsideStoredTexts)
{
    const QString script =
        ScriptTable(OrdersTable(), kNamed | SQLDMOScript_IncludeHeaders | SQLDMOScript_Indexes | SQLDMOScript_DRI_All,
                    0, QStringLiteral("OrdersCopy"));
    EXPECT_FALSE(script.contains(QStringLiteral("[Orders]"))) << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("Table [dbo].[OrdersCopy]    Script Date:")));
    EXPECT_TRUE(script.contains(QStringLiteral("ALTER TABLE [dbo].[OrdersCopy] ADD\r\n\tCONSTRAINT [PK_Orders]")));
}

// A name in a header comment cannot end it, open a nested one or run onto the next line, and a
// name keeps its own line breaks: read as SQL Server reads it, the "Build Script" text of a table
// with an index and a trigger is one header comment per object, each on a line of its own,
// around the same statements whatever the names, which read back unchanged.
TEST(DmoScript, NamesStayNamesAndInsideTheirHeaderComments)
{
    // HostileNames yields labelled names; SCOPED_TRACE tags each failure with the label of the
    // name that caused it.
    for (const THostileName& n : HostileNames(QStringLiteral("victim"), 128)) {
        SCOPED_TRACE(n.Label);
        // The one hostile name serves as the table name, the column name and the trigger name,
        // with a fixed index name "ix".
        TDMOTableFacts table = FakeTable(n.Name, {FakeColumn(n.Name, QStringLiteral("int"), 4)});
        TDMOIndexFacts index;
        index.Name = QStringLiteral("ix");
        index.KeyColumns = {n.Name};
        table.Indexes = {index};
        table.Triggers = {{n.Name, QStringLiteral("create trigger t on x for insert as\nselect 1")}};
        const QString script = ScriptTable(table, 167940 | SQLDMOScript_NonClusteredIndexes | SQLDMOScript_Triggers);
        // The first line, up to its first CR LF, must be a whole header comment, so no name may
        // break the header onto another line.
        const QString firstLine = script.left(script.indexOf(QStringLiteral("\r\n")));
        EXPECT_TRUE(firstLine.startsWith(u"/******") && firstLine.endsWith(u"******/")) << firstLine.toStdString();
        // The script is read back as T-SQL. Two comments (the table and trigger headers) must be
        // found, and none may be left open.
        const TSqlReading reading = ReadTSqlText(script);
        EXPECT_EQ(reading.Comments, 2) << script.toStdString();
        EXPECT_FALSE(reading.Unclosed);
        // Outside is the text outside comments with names and literals shown as "?". It must match
        // for every name, and the stored trigger text appears as written, with CR LF breaks.
        EXPECT_EQ(reading.Outside, QStringLiteral("\r\nif not exists (select * from dbo.sysobjects where id = "
                                                  "object_id(?) and OBJECTPROPERTY(id, ?) = 1)\r\nBEGIN\r\n"
                                                  "CREATE TABLE ? (\r\n\t? ? NULL\r\n)\r\nEND\r\n\r\n"
                                                  "CREATE NONCLUSTERED INDEX ? ON ? (?)\r\n\r\n\r\n"
                                                  "create trigger t on x for insert as\r\nselect 1\r\n"))
            << script.toStdString();
        // The names read back must be, in script order, the name twice, "int", "ix", then the name
        // twice more, each unchanged by its quoting.
        EXPECT_EQ(reading.Identifiers,
                  (QStringList{n.Name, n.Name, QStringLiteral("int"), QStringLiteral("ix"), n.Name, n.Name}));
    }
}

// An empty table name, an empty column name and an empty column list each make ScriptTable throw
// EDMOError rather than return text.
TEST(DmoScript, NamelessTableOrColumnOrNoColumnsIsAnErrorNotAScript)
{
    TDMOTableFacts table = OrdersTable();
    table.Name.clear();
    EXPECT_THROW(ScriptTable(table, kTableScript), EDMOError);
    table = OrdersTable();
    table.Columns[3].Name.clear();
    EXPECT_THROW(ScriptTable(table, kTableScript), EDMOError);
    // This table already lacks a column name; clearing the columns tests the empty list on its
    // own.
    table.Columns.clear();
    EXPECT_THROW(ScriptTable(table, kTableScript), EDMOError);
}

} // namespace
