// The scripting dialogs reached from the main window's "Build Scripts...": the option words of the
// advanced options, the moves between the lists, both file layouts with the folder chooser, file
// names of hostile table names, and the script opened in a new tab.
#include "workbench/MainWindow.h"

#include "core/catalog/AdvancedScriptOptions.h"
#include "core/catalog/CatalogLists.h"
#include "core/catalog/DirectoryForm.h"
#include "core/catalog/ScriptForm.h"
#include "core/catalog/SqlServerLoginAndScripts.h"
#include "core/catalog/StructureScripts.h"
#include "core/session/DataModule.h"
#include "core/session/SessionState.h"
#include "core/util/SafeFileName.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/core/catalog/ScriptTestTables.h"
#include "tests/support/DmoTdsScenario.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using namespace scripttest;

// The value is never read; as a namespace-scope initializer the call runs during static
// initialization, before any test in this program runs.
const bool registered = UseWorkbenchTestApplication();

QString S(const char* text)
{
    // Every literal in these tests goes through S, so the strings are decoded as UTF-8.
    return QString::fromUtf8(text);
}

// Collects the row texts in row order, so a list's contents compare as one QStringList and a
// failing EXPECT_EQ prints them all.
QStringList Items(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QString FileText(const QString& path)
{
    // Decodes the bytes as UTF-8 so a script can be compared directly with the QString built by
    // ExpectedScript or TextOf.
    return QString::fromUtf8(ReadFileBytes(path, "(missing)"));
}

void PressEnter(QWidget* w)
{
    // Only a key press is sent, with no release. sendEvent delivers it synchronously, so the
    // widget's Return handling has finished when PressEnter returns.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

QString TextOf(const QStringList& lines)
{
    // Each line gets a trailing '\n', the last one included, so {"a", "b"} gives "a\nb\n" and
    // matches a file whose last line ends in a line break.
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

// SafeFileName returns nullopt for a name it refuses, so each case pairs an input with either its
// file name or nullopt. Only the separators "/" and "\\" and NUL become "_"; dots stay. This is
// why "../../etc/passwd" gives ".._.._etc_passwd", a single name with no separator left. "." and
// ".." are refused whole, as is the empty name, but "..." is kept.
TEST(SafeFileName, SeparatorsAndNulAreReplacedAndDotNamesRefused)
{
    const std::pair<QString, std::optional<QString>> cases[] = {
        {S("orders"), S("orders")},
        {S("a/b"), S("a_b")},
        {S("a\\b"), S("a_b")},
        {S("../../etc/passwd"), S(".._.._etc_passwd")},
        {QString(QStringLiteral("x")) + QChar(0) + S("y"), S("x_y")},
        {S("odd `name` */ 'x'"), S("odd `name` */ 'x'").replace(QLatin1Char('/'), QLatin1Char('_'))},
        {S("."), std::nullopt},
        {S(".."), std::nullopt},
        {S(""), std::nullopt},
        {S("..."), S("...")},
    };
    // The failing input is streamed after the check, so a mismatch names the table name that
    // caused it.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(SafeFileName(name), expected) << name.toStdString();
}

// ScriptForm, DirectoryForm and AdvancedScriptOptions are not members here. They are the forms'
// own pointers, set for each test and compared against by the WhenModal hooks. Options ticked on
// AdvancedScriptOptions before a run are the ones the scripting dialog's build uses.
class ScriptDialogs : public WorkbenchWindowTest {
protected:
    void SetUp() override
    {
        WorkbenchWindowTest::SetUp();
        ScriptForm = new TScriptForm;
        DirectoryForm = new TDirectoryForm;
        AdvancedScriptOptions = new TAdvancedScriptOptions;
        // The old directory is kept before switching, so TearDown can restore it.
        FOldDir = QDir::currentPath();
        // Working inside FEnv's folder keeps any file written through a relative or escaping name
        // inside the temporary environment, where the tests look for it.
        QDir::setCurrent(FEnv.WorkDir());
        // Scripts go to the subfolder "out". A name that climbs out with ".." would then land in
        // WorkDir, beside FOut rather than in it, where the each-file test checks that nothing
        // appeared.
        FOut = QDir(FEnv.WorkDir()).filePath(S("out"));
        QDir().mkpath(FOut);
    }
    void TearDown() override
    {
        // The old directory is restored first, so the process no longer sits in the temporary
        // folder when FEnv is destroyed along with the fixture.
        QDir::setCurrent(FOldDir);
        // Each form is nulled after delete, so no pointer to a deleted dialog outlives this test.
        delete ScriptForm;
        ScriptForm = nullptr;
        delete DirectoryForm;
        DirectoryForm = nullptr;
        delete AdvancedScriptOptions;
        AdvancedScriptOptions = nullptr;
        WorkbenchWindowTest::TearDown();
    }
    // Runs "Build Scripts..." with the dialog acted on while it is showing.
    void RunDialog(const std::function<void(TScriptForm*)>& act)
    {
        // acted proves that the action really showed ScriptForm modally. If trigger() returned
        // without showing it, the hook never ran and the check after it fails.
        bool acted = false;
        // The hook runs while the dialog is modal. Closing it with its Close button ends the modal
        // run, so trigger() can return. A dialog the actions already closed, as a build with
        // "close window" ticked does, is left alone.
        WhenModal([&](QWidget* w) {
            EXPECT_EQ(w, ScriptForm);
            act(ScriptForm);
            acted = true;
            if (ScriptForm->isVisible())
                ScriptForm->CloseButton->click();
        });
        // The main window's "Build Scripts..." action shows ScriptForm, and the hook above does
        // the work while it is open.
        FForm->BuildScripts1->trigger();
        EXPECT_TRUE(acted);
    }
    // Chooses the folder in the folder chooser by typing it, as the next modal dialog.
    void ChooseFolderWhenAsked(const QString& folder)
    {
        // folder is captured by value because the hook runs later, when the folder chooser opens
        // during a build click, after this function has returned. The hook must therefore be
        // registered before BuildScriptButton is clicked.
        WhenModal([folder](QWidget* w) {
            ASSERT_EQ(w, DirectoryForm);
            // Enter is pressed before "Set Directory" because Enter moves the chooser to the typed
            // folder, as FolderChooserMovesOnlyToAnExistingFolder shows. The button then accepts
            // that folder, and the check in between shows Enter alone does not close the dialog.
            DirectoryForm->DirectoryEdit->setText(folder);
            PressEnter(DirectoryForm->DirectoryEdit);
            EXPECT_TRUE(DirectoryForm->isVisible()) << "Enter closed the folder chooser";
            DirectoryForm->btnSetDirectory->click();
        });
    }
    // Temporary folder for this test. WorkDir is the current directory while the test runs.
    TempEnvironment FEnv;
    // The current directory before SetUp, put back in TearDown.
    QString FOldDir;
    // Folder that every script file of these tests is written into.
    QString FOut;
};

// ---- advanced options ----------------------------------------------------------------------

TEST_F(ScriptDialogs, AdvancedOptionsGiveTheOptionWords)
{
    // Each case first resets the form with Button2, then clicks the boxes in Unticked and then
    // those in Ticked. It reads both option words and compares them with First and Second.
    TAdvancedScriptOptions* o = AdvancedScriptOptions;
    EXPECT_EQ(o->windowTitle(), S("Advanced Script Options"));
    struct Case {
        // Unticked is clicked before Ticked, so a case can clear the defaults and then add only
        // its own boxes.
        std::vector<QCheckBox*> Ticked; // after Reset, ticked by clicks
        std::vector<QCheckBox*> Unticked;
        std::uint32_t First, Second;
    };
    // The first case is the state after Reset. The second shows that unticking Indexes and
    // Headers, the only boxes ticked after Reset, clears both words. Every later case starts from
    // zero, so its expected word is just the OR of its own boxes. DRIKeys gives the unique,
    // foreign and primary key words, 0x4000000|0x8000000|0x10000000 = 0x1C000000. DRIConstraints
    // adds checks and defaults: 0x1C000000|0x1000000|0x2000000 = 0x1F000000.
    const Case cases[] = {
        {{}, {}, 0x12008 | 0x20000, 0},
        {{}, {o->cbxIndexes, o->cbxHeaders}, 0, 0},
        {{o->cbxObjectPermissions, o->cbxClusteredIndexes, o->cbxTriggers, o->cbxBindings, o->cbxIfNotExists,
          o->cbxNonClusteredIndexes, o->cbxTerminator, o->cbxQualifyOwner, o->cbxTimestampToBinary, o->cbxNoIdentity,
          o->cbxQuotedIds},
         {o->cbxIndexes, o->cbxHeaders},
         0x2 | 0x8 | 0x10 | 0x80 | 0x1000 | 0x2000 | 0x8000 | 0x40000 | 0x80000 | 0x40000000 | 0x80000000,
         0},
        {{o->cbxDRIIndexes, o->cbxDRINonClustered, o->cbxDRIClustered, o->cbxDRIChecks, o->cbxDRIDefaults},
         {o->cbxIndexes, o->cbxHeaders},
         0x10000 | 0x400000 | 0x800000 | 0x1000000 | 0x2000000,
         0},
        {{o->cbxDRIUniqueKeys, o->cbxDRIForeignKeys, o->cbxDRIPrimaryKey, o->cbxDRINoCheck},
         {o->cbxIndexes, o->cbxHeaders},
         0x4000000 | 0x8000000 | 0x10000000 | 0x20000000,
         0},
        {{o->cbxDRIKeys}, {o->cbxIndexes, o->cbxHeaders}, 0x1C000000, 0},
        {{o->cbxDRIConstraints}, {o->cbxIndexes, o->cbxHeaders}, 0x1F000000, 0},
        // "All DRI Options" ticks the DRI boxes but they are not consulted: no "With No Check".
        {{o->cbxAllDRI}, {o->cbxIndexes, o->cbxHeaders}, 0x1FC00000, 0},
        {{o->cbxANSIPadding, o->cbxNoWhatIf, o->cbxFullText, o->cbxExtendedProperty},
         {o->cbxIndexes, o->cbxHeaders},
         0,
         0x1 | 0x200 | 0x80000 | 0x400000},
        // "Version 7.x Only" ticks "No Collation".
        {{o->cbxVersion7Only}, {o->cbxIndexes, o->cbxHeaders}, 0, 0x1000000 | 0x800000},
    };
    for (const Case& c : cases) {
        // Button2 resets between cases, so boxes clicked by one case do not leak into the next.
        o->Button2->click();
        for (QCheckBox* box : c.Unticked)
            box->click();
        for (QCheckBox* box : c.Ticked)
            box->click();
        // Both words start at 1, not 0. A GetScriptFlags that left either one unwritten therefore
        // fails the cases that expect 0.
        std::uint32_t first = 1, second = 1;
        o->GetScriptFlags(first, second);
        // The texts of the ticked boxes label a failure, since the cases carry no names of their
        // own.
        QString trace;
        for (QCheckBox* box : c.Ticked)
            trace += box->text() + S(" ");
        EXPECT_EQ(first, c.First) << trace.toStdString();
        EXPECT_EQ(second, c.Second) << trace.toStdString();
    }
}

TEST_F(ScriptDialogs, AllDRIAndVersion7OnlyDisableWhatTheyTickAndResetRestores)
{
    TAdvancedScriptOptions* o = AdvancedScriptOptions;
    const std::vector<QCheckBox*> dri = {o->cbxDRIIndexes,     o->cbxDRINonClustered, o->cbxDRIClustered,
                                         o->cbxDRIChecks,      o->cbxDRIDefaults,     o->cbxDRIUniqueKeys,
                                         o->cbxDRIForeignKeys, o->cbxDRIPrimaryKey,   o->cbxDRIKeys,
                                         o->cbxDRIConstraints, o->cbxDRINoCheck};
    // Ticking "All DRI Options" ticks every DRI box and disables them all.
    o->cbxAllDRI->click();
    for (QCheckBox* box : dri) {
        EXPECT_TRUE(box->isChecked()) << box->text().toStdString();
        EXPECT_FALSE(box->isEnabled()) << box->text().toStdString();
    }
    // Unticking it enables them again but leaves them ticked. Only Reset clears them.
    o->cbxAllDRI->click();
    for (QCheckBox* box : dri) {
        EXPECT_TRUE(box->isChecked()) << box->text().toStdString();
        EXPECT_TRUE(box->isEnabled()) << box->text().toStdString();
    }
    o->cbxVersion7Only->click();
    EXPECT_TRUE(o->cbxNoCollation->isChecked());
    EXPECT_FALSE(o->cbxNoCollation->isEnabled());
    o->cbxVersion7Only->click();
    EXPECT_TRUE(o->cbxNoCollation->isEnabled());

    // "All DRI Options" is ticked again before Reset, so Reset must both clear the disabled boxes
    // and enable them. Afterwards only Indexes and Headers are ticked.
    o->cbxAllDRI->click();
    o->Button2->click();
    for (QCheckBox* box : o->findChildren<QCheckBox*>()) {
        EXPECT_EQ(box->isChecked(), box == o->cbxIndexes || box == o->cbxHeaders) << box->text().toStdString();
        EXPECT_TRUE(box->isEnabled()) << box->text().toStdString();
    }
}

// ---- the scripting dialog on SQL Server (the management layer over FreeTDS) -----------------

// Every table of the Sales database on the TDS test server: one identity column "ID".
const QStringList kSalesTables{S("Orders"), S("a/b"), S("c\\d"), S("../up"), S("Order Details"),
                               S("a\\b"),   S("a_b"), S("c/d"),  S("a_b (2)"), S("x/y")};

QJsonObject SalesScenario()
{
    using namespace dmotds;
    // The server the TDS scenario stands up. Each table of kSalesTables is listed with owner
    // "dbo", and the columns query for each answers with the single int identity column "ID".
    TRules r;
    r.Server(S("15.0.2000.5"), 15 << 16, {S("master"), S("Sales")});
    TRows tables;
    for (const QString& name : kSalesTables)
        tables.push_back(QJsonArray{name, S("dbo"), 0});
    r.Objects(S("'U', 'S'"), tables);
    const QJsonValue null{QJsonValue::Null};
    for (const QString& name : kSalesTables)
        r.About(ColumnsQuery, Ref(S("dbo"), name),
                ResultSet(ColumnColumns, {QJsonArray{S("ID"), S("int"), S("int"), 4, 10, 0, 0, 1, 1, 1, 0, null, 0,
                                                     null, 0}}));
    r.EmptyDetails();
    // The "sa"/"secret" login here must match the Connect call in SqlServerScriptDialogs::SetUp.
    return QJsonObject{{S("users"), QJsonObject{{S("sa"), S("secret")}}},
                       {S("databases"), QJsonArray{S("master"), S("Sales")}},
                       {S("statements"), r.Rules()}};
}

// The script of a Sales table, written out as SQL Server's scripting lays it out; the header's
// date is the time of the run and reads "(date)" here.
QString ExpectedScript(const QString& table, bool drop, bool ansiPadding)
{
    // Brackets quote the name with each "]" doubled, so "a]b" gives "[a]]b]".
    const QString name = S("[") + QString(table).replace(S("]"), S("]]")) + S("]");
    QString literal = name;
    // Inside N'...' a quote is doubled as well, so a table "it's" gives the literal "[it''s]".
    literal.replace(S("'"), S("''"));
    QString text = S("/****** Object:  Table ") + name + S("    Script Date: (date) ******/\r\n");
    // With drop, an existence check and a DROP come before the CREATE, each batch ending in GO.
    if (drop)
        text += S("if exists (select * from dbo.sysobjects where id = object_id(N'") + literal +
                S("') and OBJECTPROPERTY(id, N'IsUserTable') = 1)\r\n"
                  "drop table ") +
                name + S("\r\nGO\r\n\r\n");
    if (ansiPadding)
        text += S("SET ANSI_PADDING ON\r\nGO\r\n\r\n");
    text += S("CREATE TABLE ") + name + S(" (\r\n\t[ID] [int] IDENTITY (1, 1) NOT NULL\r\n)\r\nGO\r\n");
    // The script's lines keep the CR of its CR LF line ends; its last line break ends in an
    // empty last line.
    return text + S("\n");
}

// A written script with its header's date, which must be one in the scripting's own form, as
// "(date)".
QString Undated(const QString& script)
{
    // Matches a date in month/day/year form with a 12-hour time, followed by " *". It is static so
    // it is compiled once. A header date in any other form stays as written and makes the
    // comparison fail.
    static const QRegularExpression date(S("Script Date: \\d{1,2}/\\d{1,2}/\\d{4} \\d{1,2}:\\d\\d:\\d\\d [AP]M \\*"));
    return QString(script).replace(date, S("Script Date: (date) *"));
}

class SqlServerScriptDialogs : public ScriptDialogs {
protected:
    void SetUp() override
    {
        ScriptDialogs::SetUp();
        // An empty reason means the server started. Otherwise the test is skipped, not failed.
        const QString reason = FTds.Start(SalesScenario());
        if (!reason.isEmpty())
            GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();
        // The server object connects to the local TDS server on the port it was given, with the
        // scenario's login.
        FServer = std::make_shared<dmo::TSQLServer>(dmo::CreateOdbcCatalog());
        FServer->Connect(QStringLiteral("127.0.0.1,%1").arg(FTds.Port()), S("sa"), S("secret"));
        // Sales is chosen as the current database, so the dialog scripts that database's tables.
        CurrentDatabase = S("Sales");
        FForm->SetDMOServer(FServer);
        FForm->UseConnection(skMSSQL7);
        // The main window starts with five of the ten Sales tables. The each-file tests add or
        // replace entries to reach the rest.
        FForm->TablesListBox->addItems(FNames);
    }
    // Five names, four of which need changes to become file names.
    const QStringList FNames{S("Orders"), S("a/b"), S("c\\d"), S("../up"), S("Order Details")};
    TdsServer FTds;
    dmo::TSQLServerPtr FServer;
};

TEST_F(SqlServerScriptDialogs, DialogShowsTheTablesAndMovesThem)
{
    RunDialog([&](TScriptForm* f) {
        EXPECT_EQ(f->windowTitle(), S("Scripting Options"));
        EXPECT_EQ(f->SQLServer, FServer);
        EXPECT_EQ(f->DatabaseName, S("Sales"));
        EXPECT_EQ(Items(f->lbTables), FNames);
        EXPECT_TRUE(Items(f->lbScriptTables).isEmpty());
        EXPECT_TRUE(f->MoreOptionsButton->isVisible());
        EXPECT_FALSE(f->ScriptTypeCombo->isEnabled());
        EXPECT_EQ(f->ScriptTypeCombo->currentText(), QString());
        EXPECT_EQ(f->ScriptTypeCombo->placeholderText(), S("Native"));

        // Row 2 is "c\\d". After it moves, row 0 is still "Orders", so the script list gets them
        // in the order they were moved.
        f->lbTables->setCurrentRow(2);
        f->sbAddOne->click();
        f->lbTables->setCurrentRow(0);
        f->sbAddOne->click();
        EXPECT_EQ(Items(f->lbScriptTables), (QStringList{S("c\\d"), S("Orders")}));
        // ">>" keeps those moved and appends the rest behind them.
        f->sbAddAll->click();
        EXPECT_EQ(Items(f->lbScriptTables),
                  (QStringList{S("c\\d"), S("Orders"), S("a/b"), S("../up"), S("Order Details")}));
        EXPECT_TRUE(Items(f->lbTables).isEmpty());
        // Row 1 of the script list is "Orders", and removing it gives the table list {"Orders"}.
        f->lbScriptTables->setCurrentRow(1);
        f->sbRemoveOne->click();
        EXPECT_EQ(Items(f->lbTables), (QStringList{S("Orders")}));
        // With no current row, "<" moves nothing. The list after "<<" proves it: "Orders" plus the
        // four still in the script list, appended in their order.
        f->lbScriptTables->setCurrentRow(-1);
        f->sbRemoveOne->click();
        f->sbRemoveAll->click();
        EXPECT_EQ(Items(f->lbTables), (QStringList{S("Orders"), S("c\\d"), S("a/b"), S("../up"), S("Order Details")}));
        // A double click moves the item it is on, and back.
        f->lbTables->setCurrentRow(4);
        // The signal is emitted directly, standing in for a mouse double click without needing
        // item geometry.
        emit f->lbTables->itemDoubleClicked(f->lbTables->item(4));
        EXPECT_EQ(Items(f->lbScriptTables), (QStringList{S("Order Details")}));
        f->lbScriptTables->setCurrentRow(0);
        emit f->lbScriptTables->itemDoubleClicked(f->lbScriptTables->item(0));
        EXPECT_TRUE(Items(f->lbScriptTables).isEmpty());
        EXPECT_EQ(Items(f->lbTables).last(), S("Order Details"));
    });
    // The script list is emptied at every showing.
    RunDialog([&](TScriptForm* f) { EXPECT_TRUE(Items(f->lbScriptTables).isEmpty()); });
}

TEST_F(SqlServerScriptDialogs, OneFileHoldsEveryScriptWithTheAdvancedOptionWords)
{
    const QString file = QDir(FOut).filePath(S("all.sql"));
    // The queued answer is taken by the save-file question the build asks.
    FDialogs->FileAnswers.push_back(file);
    // Triggers and ANSI padding are ticked on the advanced options before the dialog opens, and
    // the build uses them. The expected scripts therefore carry the ANSI padding lines.
    AdvancedScriptOptions->cbxTriggers->click();
    AdvancedScriptOptions->cbxANSIPadding->click();
    RunDialog([&](TScriptForm* f) {
        f->sbAddAll->click();
        f->cbxDoDropTable->click();
        f->BuildScriptButton->click();
    });
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    // Exactly one question, the save-file dialog, with the filter pairs of its file types.
    ASSERT_EQ(FDialogs->Questions.size(), 1u);
    EXPECT_EQ(FDialogs->Questions[0].Filter, S("SQL Scripts|*.sql|Text Files|*.txt|All Files|*.*"));
    QString expected;
    for (const QString& table : FNames)
        expected += ExpectedScript(table, true, true) + S("\n\n");
    EXPECT_EQ(Undated(FileText(file)), expected);
    // In one file the table names appear unchanged, since no file name is made from them.
    EXPECT_TRUE(expected.contains(S("a/b")));
}

TEST_F(SqlServerScriptDialogs, EachFileLayoutWritesSafeNamesInsideTheFolderAndStopsAtAnUnusableOne)
{
    // ".." is refused by SafeFileName, so the run stops there. "after", listed behind it, gets no
    // file, and a single message names "..".
    FForm->TablesListBox->addItems({S(".."), S("after")});
    RunDialog([&](TScriptForm* f) {
        f->rbEachFile->click();
        f->sbAddAll->click();
        ChooseFolderWhenAsked(FOut);
        f->BuildScriptButton->click();
    });
    // The tables before ".." each have a file of their own, inside the folder only.
    const std::pair<const char*, const char*> written[] = {{"Orders", "Orders.sql"},
                                                           {"a/b", "a_b.sql"},
                                                           {"c\\d", "c_d.sql"},
                                                           {"../up", ".._up.sql"},
                                                           {"Order Details", "Order Details.sql"}};
    for (const auto& [table, file] : written)
        EXPECT_EQ(Undated(FileText(QDir(FOut).filePath(S(file)))), ExpectedScript(S(table), false, false)) << file;
    // Hidden files are counted too, so a dot-led name such as "..sql" written into FOut would be
    // caught here.
    EXPECT_EQ(QDir(FOut).entryList(QDir::Files | QDir::Hidden).size(), 5)
        << QDir(FOut).entryList().join(' ').toStdString();
    // "../up" must not climb out to WorkDir as "up.sql", and ".." plus ".sql" must not appear
    // there either.
    EXPECT_FALSE(QFile::exists(QDir(FEnv.WorkDir()).filePath(S("up.sql"))));
    EXPECT_FALSE(QFile::exists(QDir(FEnv.WorkDir()).filePath(S("..sql"))));
    ASSERT_EQ(FDialogs->Messages.size(), 1u);
    EXPECT_TRUE(FDialogs->Messages[0].Text.contains(S("\"..\""))) << FDialogs->Messages[0].Text.toStdString();
}

// Regression: "a/b", "a\\b" and "a_b" all became "a_b.sql", each run's later table overwriting
// the earlier one's script without a word.
TEST_F(SqlServerScriptDialogs, EachFileLayoutGivesCoincidingNamesFilesOfTheirOwnAndSaysWhere)
{
    // "a/b", "a\\b" and "a_b" all turn into "a_b", and "c/d" and "c\\d" both into "c_d". "a_b (2)"
    // already holds the first numbered form.
    const QStringList tables{S("a\\b"), S("a_b"), S("c/d"), S("a_b (2)"), S("x/y")};
    FForm->TablesListBox->clear();
    // List order: a/b, a\\b, a_b, c/d, a_b (2), x/y, c\\d. The unchanged names "a_b" and "a_b (2)"
    // claim their files first. "a/b" then finds "a_b" and "a_b (2)" taken and gets "a_b (3)", and
    // "a\\b" gets "a_b (4)". "c/d" gets "c_d" and "c\\d" gets "c_d (2)".
    FForm->TablesListBox->addItems(QStringList{S("a/b")} + tables + QStringList{S("c\\d")});
    RunDialog([&](TScriptForm* f) {
        f->rbEachFile->click();
        f->sbAddAll->click();
        ChooseFolderWhenAsked(FOut);
        f->BuildScriptButton->click();
    });
    // A name that needs no change keeps its file; the others follow in list order.
    const std::pair<const char*, const char*> written[] = {
        {"a_b", "a_b.sql"}, {"a_b (2)", "a_b (2).sql"}, {"a/b", "a_b (3).sql"}, {"a\\b", "a_b (4).sql"},
        {"c/d", "c_d.sql"}, {"c\\d", "c_d (2).sql"},    {"x/y", "x_y.sql"},
    };
    for (const auto& [table, file] : written)
        EXPECT_EQ(Undated(FileText(QDir(FOut).filePath(S(file)))), ExpectedScript(S(table), false, false)) << file;
    EXPECT_EQ(QDir(FOut).entryList(QDir::Files).size(), 7) << QDir(FOut).entryList().join(' ').toStdString();
    ASSERT_EQ(FDialogs->Messages.size(), 1u) << FDialogs->Texts().join('|').toStdString();
    // Only tables moved to a numbered file are listed. "c/d" and "x/y" changed their names too but
    // kept the plain form, so they are not listed.
    EXPECT_EQ(FDialogs->Messages[0].Text,
              S("Some tables give the same file name. Their scripts were written to other files:\n"
                "a/b -> a_b (3).sql\na\\b -> a_b (4).sql\nc\\d -> c_d (2).sql"));
}

TEST_F(SqlServerScriptDialogs, CancelledChoicesWriteNothing)
{
    // An empty answer is a cancelled save-file dialog: the first build must write nothing.
    FDialogs->FileAnswers.push_back(QString());
    RunDialog([&](TScriptForm* f) {
        f->sbAddAll->click();
        f->BuildScriptButton->click();
        f->rbEachFile->click();
        // The folder chooser is cancelled on the each-file build. The dialog stays open, no file
        // is written and no message is shown.
        WhenModal([](QWidget* w) {
            ASSERT_EQ(w, DirectoryForm);
            DirectoryForm->btnCancel->click();
        });
        f->BuildScriptButton->click();
        EXPECT_TRUE(f->isVisible());
    });
    EXPECT_TRUE(QDir(FOut).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(FDialogs->Messages.empty());
}

TEST_F(SqlServerScriptDialogs, FolderChooserMovesOnlyToAnExistingFolder)
{
    // The chooser can be used without a build: SetCurrentFolder and CurrentFolder read and set the
    // same folder.
    DirectoryForm->SetCurrentFolder(FOut);
    EXPECT_EQ(DirectoryForm->CurrentFolder(), FOut);
    DirectoryForm->DirectoryEdit->setText(QDir(FOut).filePath(S("missing")));
    // Enter on a folder that does not exist leaves the current folder as it was.
    PressEnter(DirectoryForm->DirectoryEdit);
    EXPECT_EQ(DirectoryForm->CurrentFolder(), FOut);
    DirectoryForm->DirectoryEdit->setText(FEnv.WorkDir());
    PressEnter(DirectoryForm->DirectoryEdit);
    // An existing folder becomes current in its absolute form.
    EXPECT_EQ(DirectoryForm->CurrentFolder(), QDir(FEnv.WorkDir()).absolutePath());
    EXPECT_EQ(DirectoryForm->windowTitle(), S("Set Directory"));
}

// ---- the scripting dialog on MariaDB -------------------------------------------------------

class MySQLScriptDialogs : public ScriptDialogs {
protected:
    void SetUp() override
    {
        ScriptDialogs::SetUp();
        // Without the MariaDB test server the test is skipped, not failed.
        if (!ConnectMySQLTestServer(OveltDM1->MySQLDatabase1))
            GTEST_SKIP() << "the MariaDB test server is not reachable";
        // Made once per program: other programs search every database meanwhile, and a table
        // that vanishes between their listing and their reading fails them.
        static const TScriptDatabases dbs = PrepareDatabases("script_dialogs");
        // Each test gets a copy of the once-made pair of databases; only the names are copied.
        FDbs = dbs;
        // The source database holds the test tables that LoadMySQLTables lists for the dialog.
        OveltDM1->MySQLDatabase1->SetDatabase(FDbs.Source);
        FForm->UseConnection(skMySQL);
        LoadMySQLTables(FForm->TablesListBox);
    }
    TScriptDatabases FDbs;
};

TEST_F(MySQLScriptDialogs, OneFileScriptOpensInANewTabAndRecreatesTheTables)
{
    // Version 3.23.20 is the first one not covered by the "before 3.23.20" native script of the
    // Access-format test.
    FForm->SetMySQLVersion({3, 23, 20, 0});
    const QString file = QDir(FOut).filePath(S("mysql.sql"));
    FDialogs->FileAnswers.push_back(file);
    RunDialog([&](TScriptForm* f) {
        EXPECT_FALSE(f->MoreOptionsButton->isVisible());
        EXPECT_TRUE(f->ScriptTypeCombo->isEnabled());
        EXPECT_TRUE(f->cbxAutoOpenScript->isEnabled());
        f->sbAddAll->click();
        f->cbxDoDropTable->click();
        // "close window" is ticked, so the build closes the dialog itself. That is the only case
        // in which "Open script in query memo" opens the tab, as
        // ScriptOpensOnlyWhenTheDialogClosesOnCompletion shows.
        f->cbxCloseWindow->click();
        f->cbxAutoOpenScript->click();
        f->BuildScriptButton->click();
        EXPECT_FALSE(f->isVisible());
    });
    const QString text = FileText(file);
    EXPECT_TRUE(text.contains(S("DROP TABLE IF EXISTS"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("/* Structure Script for: orders */"))) << text.toStdString();
    // The tab shows the file under its name.
    EXPECT_EQ(FForm->PageControl1->tabText(FForm->PageControl1->currentIndex()), S("mysql.sql"));
    // The script opens in a new memo, not in the window's first one.
    ASSERT_NE(FForm->ActiveMemo(), FForm->SyntaxMemo1);
    // The memo holds CR LF line ends, so they are turned into LF before comparing with the file.
    EXPECT_EQ(FForm->ActiveMemo()->Text().replace(S("\r\n"), S("\n")), text);
    // The copy database is empty: it is made once per program and only this test fills it.
    ASSERT_EQ(RunIn(FDbs.Copy, text.split(QLatin1Char('\n'))), QString());
    // Every test table recreated in the copy must match its source in SHOW CREATE TABLE.
    for (const TTestTable& t : TestTables())
        EXPECT_EQ(ShowCreate(FDbs.Copy, t.Name), ShowCreate(FDbs.Source, t.Name)) << t.Label;
}

TEST_F(MySQLScriptDialogs, AccessFormatPerTableAndOptionsFollowTheBoxes)
{
    // 3.23.19 selects the native script of servers before 3.23.20 for the second build.
    FForm->SetMySQLVersion({3, 23, 19, 0});
    RunDialog([&](TScriptForm* f) {
        // Index 1 is the Access format. With a file per table, "Open script in query memo" is
        // disabled.
        f->ScriptTypeCombo->setCurrentIndex(1);
        f->rbEachFile->click();
        EXPECT_FALSE(f->cbxAutoOpenScript->isEnabled());
        f->lbTables->setCurrentItem(f->lbTables->findItems(S("plain"), Qt::MatchExactly).first());
        f->sbAddOne->click();
        ChooseFolderWhenAsked(FOut);
        f->BuildScriptButton->click();

        // Native, the comments left out: the assembled script of servers before 3.23.20.
        f->ScriptTypeCombo->setCurrentIndex(-1);
        f->cbxOmitComments->click();
        f->rbOneFile->click();
        // The answer is queued inside the hook because this second build's save question comes
        // only now. The each-file build before it asked no file question.
        FDialogs->FileAnswers.push_back(QDir(FOut).filePath(S("native.sql")));
        f->BuildScriptButton->click();
    });
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    EXPECT_EQ(FileText(QDir(FOut).filePath(S("plain.sql"))),
              TextOf({S("create table [plain] ( "), S("  [a] integer not null,"), S("  [b] text(10) default 'x',"),
                      S("  [c] currency"), S(");")}));
    QStringList native;
    BuildMySQLTableScript(S("plain"), native, ssWriteKeys);
    // One table, so the one file holds its script lines followed by two more line breaks.
    EXPECT_EQ(FileText(QDir(FOut).filePath(S("native.sql"))), TextOf(native) + S("\n\n"));
}

// Tables that reference each other: the script with its DROP statements runs again on the
// database it made, where the first DROP of a referenced table would fail.
TEST_F(MySQLScriptDialogs, ScriptWithDropsRunsAgainOverForeignKeys)
{
    const QString source = S("tavlo_script_dialogs_fk"), copy = S("tavlo_script_dialogs_fk_copy");
    // Two InnoDB tables in a fresh database, "invoices" referencing "customers", plus an empty
    // copy database.
    MariaDbClientRows(S("drop database if exists %1; create database %1; drop database if exists %2; "
                        "create database %2; use %1; "
                        "create table customers (id int primary key) engine=InnoDB; "
                        "create table invoices (id int primary key, customer int, "
                        "foreign key (customer) references customers (id)) engine=InnoDB")
                          .arg(source, copy));
    // This replaces the database chosen in SetUp, so only the two foreign-key tables are listed.
    OveltDM1->MySQLDatabase1->SetDatabase(source);
    LoadMySQLTables(FForm->TablesListBox);
    FForm->SetMySQLVersion({3, 23, 20, 0});
    const QString file = QDir(FOut).filePath(S("fk.sql"));
    FDialogs->FileAnswers.push_back(file);
    RunDialog([&](TScriptForm* f) {
        f->sbAddAll->click();
        f->cbxDoDropTable->click();
        f->BuildScriptButton->click();
    });
    const QStringList script = FileText(file).split(QLatin1Char('\n'));
    // The first run builds the tables in the empty copy. The second runs over them, where a DROP
    // of "customers" is refused while "invoices" still references it.
    ASSERT_EQ(RunIn(copy, script), QString());
    EXPECT_EQ(RunIn(copy, script), QString());
    EXPECT_EQ(ShowCreate(copy, S("invoices")), ShowCreate(source, S("invoices")));
    // The server's checks are back on at the end, for whatever runs after the script.
    EXPECT_EQ(script.last().isEmpty() ? script.at(script.size() - 2) : script.last(), S("SET FOREIGN_KEY_CHECKS=1;"));
}

// A table whose script fails leaves the one file as it was and the folder's files of the tables
// before it; a folder that cannot be written to is reported the same way.
TEST_F(MySQLScriptDialogs, FailuresAreReportedAndLeaveTheOldFiles)
{
    const QString file = QDir(FOut).filePath(S("keep.sql"));
    QFile old(file);
    // An existing file with known text shows whether a failed one-file build touched it.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old text\n");
    old.close();
    FDialogs->FileAnswers.push_back(file);
    // Listed, but no longer on the server.
    FForm->TablesListBox->addItem(S("gone"));
    RunDialog([&](TScriptForm* f) {
        // "orders" scripts without trouble, and "gone" fails because the server no longer has it.
        for (const char* table : {"orders", "gone"}) {
            f->lbTables->setCurrentItem(f->lbTables->findItems(S(table), Qt::MatchExactly).first());
            f->sbAddOne->click();
        }
        f->BuildScriptButton->click();
        // Each failing build adds one message: first the one-file build, then the each-file build.
        EXPECT_EQ(FDialogs->Messages.size(), 1u);
        f->rbEachFile->click();
        ChooseFolderWhenAsked(FOut);
        f->BuildScriptButton->click();
        EXPECT_EQ(FDialogs->Messages.size(), 2u);

        // This part runs only when the folder could be made read-only. "gone" is removed so that
        // the folder, not the table, is the only cause of failure.
        SpoiledFolder readOnly(SpoiledFolder::ReadOnly);
        if (readOnly.Spoil()) {
            f->lbScriptTables->setCurrentRow(1);
            f->sbRemoveOne->click();
            ChooseFolderWhenAsked(readOnly.Path());
            f->BuildScriptButton->click();
            EXPECT_EQ(FDialogs->Messages.size(), 3u);
            // A folder that cannot be written to is reported with one more message and gets no
            // files.
            EXPECT_TRUE(QDir(readOnly.Path()).entryList(QDir::Files).isEmpty());
        }
    });
    EXPECT_EQ(FileText(file), S("old text\n"));
    // The each-file build wrote "orders" before "gone" failed, and that file is kept.
    EXPECT_TRUE(FileText(QDir(FOut).filePath(S("orders.sql"))).contains(S("CREATE TABLE `orders`")));
    EXPECT_FALSE(QFile::exists(QDir(FOut).filePath(S("gone.sql"))));
}

// "Open script in query memo" acts only when the dialog closes itself.
TEST_F(MySQLScriptDialogs, ScriptOpensOnlyWhenTheDialogClosesOnCompletion)
{
    // The tab count before the run. Without "close window" the build keeps the dialog open, so no
    // tab may be added.
    const int tabs = FForm->PageControl1->count();
    FDialogs->FileAnswers.push_back(QDir(FOut).filePath(S("stay.sql")));
    RunDialog([&](TScriptForm* f) {
        f->sbAddAll->click();
        f->cbxAutoOpenScript->click();
        f->BuildScriptButton->click();
        EXPECT_TRUE(f->isVisible());
        // Choosing a file per table clears the box.
        f->rbEachFile->click();
        // Switching back to one file enables the box again but leaves it unticked.
        EXPECT_FALSE(f->cbxAutoOpenScript->isChecked());
        f->rbOneFile->click();
        EXPECT_TRUE(f->cbxAutoOpenScript->isEnabled());
    });
    EXPECT_EQ(FForm->PageControl1->count(), tabs);
    // The file is still written, even though no tab shows it.
    EXPECT_TRUE(QFile::exists(QDir(FOut).filePath(S("stay.sql"))));
}

// ---- the scripting dialog on MS Access ------------------------------------------------------

TEST_F(ScriptDialogs, AccessTablesInBothDialects)
{
    // Without the Access fixture the test is skipped, not failed.
    if (!OpenAccessFixture(FEnv, "testV2000.mdb"))
        GTEST_SKIP() << "the Access fixture testV2000.mdb is missing";
    FForm->UseConnection(skAccess);
    LoadADOTables(FForm->TablesListBox);
    const QString mysqlFile = QDir(FOut).filePath(S("mysql.sql"));
    const QString accessFile = QDir(FOut).filePath(S("access.sql"));
    // The answers are taken in order: the MySQL-dialect build (index 0) gets the first, and the
    // Access build (index 1) the second.
    FDialogs->FileAnswers = {mysqlFile, accessFile};
    RunDialog([&](TScriptForm* f) {
        f->lbTables->setCurrentItem(f->lbTables->findItems(S("Table1"), Qt::MatchExactly).first());
        f->sbAddOne->click();
        f->cbxOmitComments->click();
        f->ScriptTypeCombo->setCurrentIndex(0);
        f->BuildScriptButton->click();
        f->ScriptTypeCombo->setCurrentIndex(1);
        f->BuildScriptButton->click();
    });
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    const QString mysql = FileText(mysqlFile);
    // The MySQL dialect quotes with backticks and writes the primary key inside the table's
    // definition.
    EXPECT_TRUE(mysql.startsWith(S("create table `Table1` ( \n"))) << mysql.toStdString();
    EXPECT_TRUE(mysql.contains(S("  primary key `PrimaryKey` (`A`)\n"))) << mysql.toStdString();
    QStringList access;
    BuildAccessTableScript(S("Table1"), access, ssWriteKeys);
    // One table, so the file holds its script lines followed by two more line breaks.
    EXPECT_EQ(FileText(accessFile), TextOf(access) + S("\n\n"));
    // The MySQL dialect is run on the server only when its port answers. Otherwise the test ends
    // with the file checks.
    if (PortOpen(MySqlTestPort().toInt())) {
        // No source database is needed; the script is only run into the copy.
        const TScriptDatabases dbs{QString(), S("tavlo_script_dialogs_access_copy")};
        // A function-local static is initialized once, so the comma expression calls ResetCopy in
        // the first run of this test only and then yields true.
        static const bool reset = (ResetCopy(dbs), true);
        (void)reset;
        EXPECT_EQ(RunIn(dbs.Copy, mysql.split(QLatin1Char('\n'))), QString());
        EXPECT_TRUE(ShowCreate(dbs.Copy, S("Table1")).contains(S("PRIMARY KEY (`A`)")));
    }
}

} // namespace
