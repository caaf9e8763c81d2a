// The cross-dialect table scripters over real catalogues: MariaDB tables scripted for MySQL (run
// on the server and compared with the source) and for MS Access, and the Access fixtures scripted
// for MySQL (run on the server) and for Access.
#include "core/catalog/TableScripters.h"

#include "tests/core/catalog/ScriptTestTables.h"

#include <gtest/gtest.h>

namespace {

using namespace scripttest;

// Runs during static initialisation, before any test of this file.
const bool registered = UseTestApplication("test_TableScripters");

// Skips when MariaDB does not answer. Otherwise it reads tables from this suite's Source database
// and runs scripts in its Copy.
class MySQLScripter : public DataModule {
protected:
    void SetUp() override
    {
        DataModule::SetUp();
        if (!ConnectMySQL())
            GTEST_SKIP() << "the MariaDB test server does not answer on port " << MySqlTestPort().toStdString();
        FDbs = PrepareDatabases("table_scripters");
        OveltDM1->MySQLDatabase1->SetDatabase(FDbs.Source);
    }

    // Builds one script with a fresh scripter over the data module's MySQL info query. Query,
    // Target and Options are set before BuildScript, which fills Script.
    QStringList Script(const QString& table, TScriptTarget target, std::uint8_t options = 0)
    {
        TMySQLScripter scripter;
        scripter.Query = OveltDM1->MySQLInfoQuery;
        scripter.Target = target;
        scripter.Options = options;
        scripter.BuildScript(table);
        return scripter.Script;
    }

    TScriptDatabases FDbs;
};

TEST_F(MySQLScripter, EveryMySQLScriptRecreatesItsTable)
{
    for (const TTestTable& t : TestTables()) {
        // Each table is scripted for the dialect it was read from, so the copy's SHOW CREATE text
        // can be compared with the source's.
        const QStringList script = Script(t.Name, stMySQL, TBasicScripter::soDropTable);
        ASSERT_EQ(RunIn(FDbs.Copy, script), QString()) << t.Label << "\n"
                                                       << script.join(QLatin1Char('\n')).toStdString();
        const QString source = ShowCreate(FDbs.Source, t.Name);
        // Makes sure the source gives a real create statement, so two empty texts cannot pass the
        // comparison.
        ASSERT_TRUE(source.contains(QLatin1String("CREATE TABLE"))) << t.Label;
        EXPECT_EQ(ShowCreate(FDbs.Copy, t.Name), source) << t.Label;
        // The DROP statement makes it run again over the copy.
        EXPECT_EQ(RunIn(FDbs.Copy, script), QString()) << t.Label;
    }
}

TEST_F(MySQLScripter, ColumnAndKeyLinesForMySQL)
{
    const QStringList script = Script(QStringLiteral("orders"), stMySQL);
    ASSERT_GE(script.size(), 3);
    EXPECT_EQ(script.first(), QStringLiteral("create table `orders` ( "));
    // For the MySQL target, column types are written as the catalogue gives them, with not null
    // and auto_increment in lower case.
    EXPECT_TRUE(script.contains(QStringLiteral("  `id` int(11) not null auto_increment,")));
    // The quote inside the default is doubled and the backslash keeps its escaping. The default
    // therefore reads back unchanged when the script runs on the server.
    EXPECT_TRUE(script.contains(QStringLiteral("  `who` varchar(40) DEFAULT 'O''Brien',")));
    EXPECT_TRUE(script.contains(QStringLiteral("  `path` varchar(40) DEFAULT 'a\\\\b',")));
    EXPECT_TRUE(script.contains(QStringLiteral("  `at` time DEFAULT '12:00:00',")));
    // A timestamp's function default and its on update clause are both kept.
    EXPECT_TRUE(script.contains(
        QStringLiteral("  `changed` timestamp not null DEFAULT current_timestamp() on update current_timestamp(),")));
    // Key lines follow the columns: the primary key named PRIMARY first, then the unique and plain
    // keys. Only the last key line lacks a comma.
    EXPECT_EQ(script.mid(script.size() - 4),
              (QStringList{"  primary key `PRIMARY` (`id`),", "  unique key `uk_code` (`code`,`zip`),",
                           "  key `k_qty` (`qty`)", ");"}));
}

TEST_F(MySQLScripter, AccessScriptOfAMySQLTable)
{
    const QStringList script = Script(QStringLiteral("orders"), stMSAccess);
    // Types are mapped per column. Auto-increment int becomes counter, int becomes integer,
    // varchar(n) becomes text(n), text becomes memo and time becomes datetime, while timestamp and
    // enum come out as unknown and enum_unsupported. Backslash escaping is dropped, the unique key
    // becomes a CONSTRAINT and the plain key is kept only as a comment. The primary key becomes a
    // create index named idx_ plus its MySQL name.
    const QStringList expected = {
        "create table [orders] ( ",
        "  [id] counter not null,",
        "  [code] text(20) not null default 'abc',",
        "  [qty] integer default 0,",
        "  [price] double default 1.50,",
        "  [who] text(40) default 'O''Brien',",
        "  [path] text(40) default 'a\\b',",
        "  [zip] text(5) default '007',",
        "  [made] datetime default '2020-01-02 03:04:05',",
        "  [day] date default '2020-01-01',",
        "  [at] datetime default '12:00:00',",
        "  [changed] unknown not null default current_timestamp(),",
        "  [kind] enum_unsupported default 'b''c',",
        "  [guid] char(38),",
        "  [note] memo,",
        "  [flag] char(1) default b'1',",
        "  [ratio] double default -10000000000,",
        "  [uid] char(36) default uuid(),",
        "  CONSTRAINT [uk_code] UNIQUE ([code],[zip])",
        "  /** CONSTRAINT [k_qty] ([qty]) **/",
        ");",
        "",
        "create index [idx_PRIMARY] on [orders] ([id]) with primary;",
    };
    EXPECT_EQ(script, expected);
}

TEST_F(MySQLScripter, TableWithoutIndexesAndAwkwardNamesForAccess)
{
    TMySQLScripter scripter;
    scripter.Query = OveltDM1->MySQLInfoQuery;
    scripter.Target = stMSAccess;
    scripter.BuildScript(QStringLiteral("plain"));
    EXPECT_EQ(scripter.Script, (QStringList{"create table [plain] ( ", "  [a] integer not null,",
                                            "  [b] text(10) default 'x',", "  [c] currency", ");"}));
    // No primary key was read. PrimaryKeyLine therefore stays empty, HasPrimaryKey stays false,
    // and no create index line follows the table.
    EXPECT_TRUE(scripter.PrimaryKeyLine.isEmpty());
    EXPECT_FALSE(scripter.HasPrimaryKey);

    // Inside Access brackets, the names' backticks, comment closer and quotes are written
    // unchanged. Only the quote inside a string default is doubled.
    const QStringList odd = Script(QStringLiteral("odd `name` */ 'x'"), stMSAccess);
    EXPECT_EQ(odd.first(), QStringLiteral("create table [odd `name` */ 'x'] ( "));
    EXPECT_TRUE(odd.contains(QStringLiteral("  [back`tick] text(10) default 'it''s',")));
    EXPECT_TRUE(odd.contains(QStringLiteral("  CONSTRAINT [u`k */] UNIQUE ([back`tick],[comma,col])")));
    EXPECT_TRUE(odd.contains(QStringLiteral("  /** CONSTRAINT [plain key] ([quote\"d]) **/")));
    EXPECT_EQ(odd.last(),
              QStringLiteral("create index [idx_PRIMARY] on [odd `name` */ 'x'] ([col one]) with primary;"));
}

TEST_F(MySQLScripter, MissingTableReachesTheCaller)
{
    // The scripter lets the catalogue lookup's exception reach the caller.
    EXPECT_THROW(Script(QStringLiteral("no such table"), stMSAccess), Exception);
}

// ---------------------------------------------------------------------------------------------

class AccessScripter : public DataModule {
protected:
    // Same pattern for the Access reader. The scripter reads columns and indexes through the main
    // ADO connection and its schema dataset.
    QStringList Script(const QString& table, TScriptTarget target, std::uint8_t options = 0)
    {
        TMSAccessScripter scripter;
        scripter.Connection = OveltDM1->MainADOConnection;
        scripter.SchemaDataSet = OveltDM1->ADOExtraDataSet;
        scripter.Target = target;
        scripter.Options = options;
        scripter.BuildScript(table);
        return scripter.Script;
    }
};

// Every table of every Access fixture: the MySQL script runs on MariaDB and the copy holds what
// the Access table has.
TEST_F(AccessScripter, MySQLScriptsOfTheFixturesRunOnMariaDB)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "the MariaDB test server does not answer";
    // Only the copy database is named, because the tables come from the Access fixtures. ResetCopy
    // runs once, so each script's drop is what lets same-named tables from different fixtures
    // replace one another.
    const TScriptDatabases dbs{QString(), QStringLiteral("tavlo_table_scripters_access_copy")};
    ResetCopy(dbs);
    struct Expectation {
        const char* Fixture;
        const char* Table;
        QStringList Lines;      // lines the script must hold
        QStringList Created;    // parts of the copy's "show create table"
    };
    // Access Text is variable-length; an auto-number column outside the primary key gets a key of
    // its own (MariaDB refuses it as the key's last column).
    const Expectation expectations[] = {
        {"testV2000.mdb",
         "Table1",
         {"  `A` varchar(50) not null,", "  `C` smallint unsigned default 0,", "  `H` double(8,4) default 0,",
          "  `I` tinyint not null,", "  key `B` (`B`),", "  primary key `PrimaryKey` (`A`)"},
         {"PRIMARY KEY (`A`)", "`A` varchar(50) NOT NULL"}},
        // 89 Text(50) columns take more than an InnoDB row as varchar: those outside the keys are text.
        {"testV2000.mdb",
         "Table2",
         {"  `column1` varchar(50) not null,", "  `column2` text,", "  `column10` varchar(50),"},
         {"PRIMARY KEY (`column1`)", "`column89` text"}},
        {"testV2000.mdb", "Table3", {"  `a` integer not null auto_increment,"}, {"AUTO_INCREMENT"}},
        {"testV2000.mdb", "Table4", {"  `data` char(38) not null,"}, {"`data` char(38) NOT NULL"}},
        {"indexTestV2000.mdb", "Table1", {"  `data` varchar(50),"}, {"KEY `id` (`id`)"}},
    };
    // Each fixture is opened in turn on the main connection, and every table it lists is scripted
    // and run.
    const char* const fixtures[] = {"testV2000.mdb", "indexTestV2000.mdb", "compIndexTestV2000.mdb"};
    int tables = 0;
    for (const char* fixture : fixtures) {
        ASSERT_TRUE(OpenAccessFixture(FEnv, fixture));
        QStringList names;
        OveltDM1->MainADOConnection->GetTableNames(names);
        ASSERT_FALSE(names.isEmpty()) << fixture;
        for (const QString& table : names) {
            // Counting the tables lets the final check catch a fixture that lists more or fewer
            // tables than expected.
            ++tables;
            const std::string trace = std::string(fixture) + " " + table.toStdString();
            const QStringList script = Script(table, stMySQL, TBasicScripter::soDropTable);
            const QString text = script.join(QLatin1Char('\n'));
            ASSERT_EQ(RunIn(dbs.Copy, script), QString()) << trace << "\n" << text.toStdString();
            const QString created = ShowCreate(dbs.Copy, table);
            // Each Access column is a column of the copy, each auto-number column an auto-increment.
            TSimpleFields fields;
            // The Access columns are read independently of the script. Each must then appear in
            // the copy's create text as a backquoted name followed by a space.
            ReadAccessColumns(OveltDM1->MainADOConnection, OveltDM1->ADOExtraDataSet, table, fields);
            for (int i = 0; i < fields.Count(); ++i)
                EXPECT_TRUE(created.contains(QStringLiteral("`%1` ").arg(fields.GetItem(i)->Name)))
                    << trace << " " << fields.GetItem(i)->Name.toStdString() << "\n" << created.toStdString();
            // The script may neither lose an auto-number column nor have the server silently drop
            // the auto_increment it asked for.
            EXPECT_EQ(text.contains(QLatin1String("auto_increment")), created.contains(QLatin1String("AUTO_INCREMENT")))
                << trace;
            // Only entries for this fixture and table apply. Tables without an entry get just the
            // general checks above.
            for (const Expectation& e : expectations) {
                if (QLatin1String(e.Fixture) != QLatin1String(fixture) || QLatin1String(e.Table) != table)
                    continue;
                for (const QString& line : e.Lines)
                    EXPECT_TRUE(script.contains(line)) << trace << ": " << line.toStdString() << "\n"
                                                       << text.toStdString();
                for (const QString& part : e.Created)
                    EXPECT_TRUE(created.contains(part)) << trace << ": " << part.toStdString() << "\n"
                                                        << created.toStdString();
            }
        }
    }
    // The three fixtures hold eight tables between them.
    EXPECT_EQ(tables, 8);
}

// An Access table as the catalogue gives it, for shapes no fixture has: an auto-number column
// beside or behind the primary key's columns.
class TGivenAccessTable : public TMSAccessScripter {
public:
    // Column lists for the two indexes ReadIndexes reports. An empty list leaves that index out.
    QStringList PrimaryKey;
    QStringList UniqueKey;

    // Replaces the catalogue read with three fixed nullable columns, an auto-number Serial between
    // two text columns.
    void ReadTableDefinition() override
    {
        // Cleared first, so a second read does not append the columns again.
        Fields.Clear();
        auto add = [this](const char* name, TFieldType type, int size, const char* typeName) {
            auto def = std::make_unique<TSimpleFieldDef>();
            def->Name = QLatin1String(name);
            def->FieldType = type;
            def->Size = size;
            def->TypeName = QLatin1String(typeName);
            def->AllowNull = true;
            Fields.Add(std::move(def));
        };
        add("Code", ftWideString, 10, "Text");
        add("Serial", ftAutoInc, 0, "Counter");
        add("Note", ftWideString, 20, "Text");
    }

protected:
    // Appends a primary index, then a unique one, built with SetKind(primary, true), for whichever
    // column lists are set.
    void ReadIndexes(TOwnedIndexes& Read) override
    {
        for (const auto& [name, columns, primary] :
             {std::tuple{"PrimaryKey", PrimaryKey, true}, std::tuple{"Unique", UniqueKey, false}}) {
            if (columns.isEmpty())
                continue;
            auto index = std::make_unique<TSimpleIndex>(TableName);
            index->Name = QLatin1String(name);
            index->SetKind(primary, true);
            index->Columns = columns;
            Read.push_back(std::move(index));
        }
    }
};

TEST_F(AccessScripter, AutoNumberOutsideThePrimaryKeyGetsAKeyMariaDBAccepts)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "the MariaDB test server does not answer";
    // The copy is reset inside the loop, so each case creates its table T in an empty copy.
    const TScriptDatabases dbs{QString(), QStringLiteral("tavlo_table_scripters_autonumber_copy")};
    struct Case {
        const char* Label;
        QStringList PrimaryKey;
        QStringList UniqueKey;
        const char* Keys; // the copy's keys, as the server shows them
    };
    // Expected outcomes: an auto-number beside or last in the primary key gets its own KEY
    // `Serial`. When it leads a unique key, it needs no extra key.
    const Case cases[] = {
        {"beside the key", {"Code"}, {}, "  PRIMARY KEY (`Code`),\n  KEY `Serial` (`Serial`)\n"},
        {"last in the key", {"Code", "Serial"}, {}, "  PRIMARY KEY (`Code`,`Serial`),\n  KEY `Serial` (`Serial`)\n"},
        {"leading a unique key", {"Code"}, {"Serial", "Note"},
         "  PRIMARY KEY (`Code`),\n  UNIQUE KEY `Unique` (`Serial`,`Note`)\n"},
    };
    for (const Case& c : cases) {
        ResetCopy(dbs);
        TGivenAccessTable scripter;
        // Only Target is set: no connection is given, and the overridden reads supply the table.
        scripter.Target = stMySQL;
        scripter.PrimaryKey = c.PrimaryKey;
        scripter.UniqueKey = c.UniqueKey;
        scripter.BuildScript(QStringLiteral("T"));
        const QString text = scripter.Script.join(QLatin1Char('\n'));
        ASSERT_EQ(RunIn(dbs.Copy, scripter.Script), QString()) << c.Label << "\n" << text.toStdString();
        // Escaped newlines in the returned text are turned into real ones, so the multi-line key
        // text below can be searched.
        const QString created = ShowCreate(dbs.Copy, QStringLiteral("T")).replace(QLatin1String("\\n"), QLatin1String("\n"));
        // In every case Counter becomes an int(11) NOT NULL AUTO_INCREMENT column, although the
        // column was declared nullable.
        EXPECT_TRUE(created.contains(QLatin1String("`Serial` int(11) NOT NULL AUTO_INCREMENT"))) << created.toStdString();
        EXPECT_TRUE(created.contains(QLatin1String(c.Keys))) << c.Label << "\n" << created.toStdString();
    }
}

TEST_F(AccessScripter, AccessScriptOfAnAccessTable)
{
    ASSERT_TRUE(OpenAccessFixture(FEnv, "testV2000.mdb"));
    // Read and written in the same Access dialect, the lines equal what BuildAccessTableScript
    // gives for this table.
    EXPECT_EQ(Script(QStringLiteral("Table1"), stMSAccess),
              (QStringList{"create table [Table1] ( ", "  [A] Text(50),", "  [B] Text(100),", "  [C] Byte default 0,",
                           "  [D] Unknown default 0,", "  [E] Integer default 0,", "  [F] Double default 0,",
                           "  [G] DateTime,", "  [H] Currency default 0,", "  [I] YesNo not null",
                           "  /** CONSTRAINT [B] ([B]) **/", ");", "",
                           "create index [PrimaryKey] on [Table1] ([A]) with primary;"}));
}

TEST_F(AccessScripter, ClosedConnectionGivesTheBareStatement)
{
    ASSERT_TRUE(OpenAccessFixture(FEnv, "testV2000.mdb"));
    OveltDM1->MainADOConnection->Close();
    // With the connection closed nothing is read, so only the drop and an empty create statement
    // remain.
    EXPECT_EQ(Script(QStringLiteral("Table1"), stMySQL, TBasicScripter::soDropTable),
              (QStringList{"DROP TABLE IF EXISTS `Table1`;", "", "create table `Table1` ( ", ");"}));
    // Building the script does not reopen the closed connection.
    EXPECT_FALSE(OveltDM1->MainADOConnection->Connected());
}

} // namespace
