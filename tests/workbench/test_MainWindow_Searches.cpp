// The object browser's searches through the window: the find dialog as the user answers it, the
// hits in the messages window, a search that finds nothing, and a double click opening a column
// hit on MariaDB and a procedure-text hit on SQL Server (the TDS test server behind the
// management layer) with the match selected.
#include "core/catalog/CatalogLists.h"
#include "core/catalog/SqlServerCatalog.h"
#include "core/search/FindObjectDialog.h"
#include "platform/data/ZMySql.h"
#include "platform/dmo/SQLDMO.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/DmoTdsScenario.h"
#include "tests/workbench/WorkbenchTestSupport.h"
#include "workbench/MessagesWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

class Searches : public WorkbenchWindowTest {
protected:
    void SetUp() override
    {
        WorkbenchWindowTest::SetUp();
        FindObjectForm = new TFindObjectForm;
    }
    void TearDown() override
    {
        delete FindObjectForm;
        FindObjectForm = nullptr;
        WorkbenchWindowTest::TearDown();
    }
    // Answers the find dialog as a user would: types the text and presses OK.
    static void Answer(const QString& text)
    {
        WhenModal([text](QWidget* w) {
            auto* form = qobject_cast<TFindObjectForm*>(w);
            ASSERT_NE(form, nullptr);
            form->FindCombo->setEditText(text);
            form->Button1->click();
        });
    }
    TFindMemo* Hits() const { return FForm->MessagesForm->FindMemo; }
    // The window on the TDS test server as SQL Server behind the management layer, in Shop;
    // empty when it runs, else why it cannot.
    QString ConnectSqlServer(const QJsonObject& scenario)
    {
        if (const QString reason = FTds.Start(scenario); !reason.isEmpty())
            return reason;
        ManageWindowOverTds(FForm, FTds);
        FForm->UseConnection(skMSSQL7);
        CurrentDatabase = S("Shop");
        return {};
    }
    TdsServer FTds;
};

class MySQLSearches : public Searches {
protected:
    void SetUp() override
    {
        Searches::SetUp();
        if (!ConnectMySQLTestServer(OveltDM1->MySQLDatabase1))
            GTEST_SKIP() << "the MariaDB test server is not reachable";
        CurrentDatabase = S("tavlo_test");
        FForm->UseConnection(skMySQL);
        Exec("drop table if exists `srch orders`");
        Exec("create table `srch orders` (id int, srchcust_ref int, note text)");
        LoadMySQLTables(FForm->TablesListBox);
    }
    void TearDown() override
    {
        if (OveltDM1->MySQLDatabase1->Connected())
            Exec("drop table if exists `srch orders`");
        Searches::TearDown();
    }
    void Exec(const char* sql)
    {
        TZMySqlQuery* q = OveltDM1->MySQLAdminQuery;
        q->Close();
        q->SQL() = QStringList{S(sql)};
        q->ExecSQL();
    }
};

TEST_F(Searches, TheCommandsSitInTheBrowsersMenus)
{
    auto captions = [](const QMenu* menu) {
        QStringList texts;
        for (const QAction* a : menu->actions())
            texts << a->text();
        return texts;
    };
    EXPECT_TRUE(captions(FForm->TablesPopUp).contains(S("Find Column...")));
    const QStringList procs = captions(FForm->ProcsPopUp);
    EXPECT_TRUE(procs.contains(S("Find Procedure...")));
    EXPECT_TRUE(procs.contains(S("Find in Procedures...")));
    // Off-line, or on a kind without searchers, the commands ask and then do nothing.
    Answer(S("x"));
    FForm->FindColumn1Click();
    EXPECT_EQ(Hits()->LineCount(), 0);
    EXPECT_TRUE(FDialogs->Messages.empty());
}

TEST_F(MySQLSearches, AColumnHitOpensItsTableAndColumn)
{
    // Offered on a connection taken over from the command line too.
    EXPECT_TRUE(FForm->FindColumn1->isVisible());
    Answer(S("srchcust"));
    FForm->FindColumn1Click();
    ASSERT_GE(Hits()->LineCount(), 1);
    EXPECT_EQ(Hits()->Line(0), S("tavlo_test.srch orders.srchcust_ref"));
    EXPECT_TRUE(FForm->MessagesForm->FindTabVisible());

    // Nothing found: a message, and the hits stay.
    FDialogs->Messages.clear();
    Answer(S("  nosuchcolumnanywhere "));
    FForm->FindColumn1Click();
    ASSERT_EQ(FDialogs->Messages.size(), 1u);
    EXPECT_EQ(FDialogs->Messages.front().Text, S("nosuchcolumnanywhere not found."));
    EXPECT_EQ(Hits()->Line(0), S("tavlo_test.srch orders.srchcust_ref"));

    Hits()->SetCaretLine(0);
    FForm->MessagesFindMemoDoubleClick(Hits());
    ASSERT_NE(FForm->TablesListBox->currentItem(), nullptr);
    EXPECT_EQ(FForm->TablesListBox->currentItem()->text(), S("srch orders"));
    ASSERT_NE(FForm->FieldsListBox->currentItem(), nullptr);
    EXPECT_EQ(FForm->FieldsListBox->currentItem()->text(), S("srchcust_ref"));
}

TEST_F(MySQLSearches, AHitInAnotherDatabaseSwitchesToIt)
{
    Exec("create database if not exists `tavlo srch2`");
    Exec("create table if not exists `tavlo srch2`.parts (srchpart_no int)");
    WhenModal([](QWidget* w) {
        auto* form = qobject_cast<TFindObjectForm*>(w);
        ASSERT_NE(form, nullptr);
        form->FindCombo->setEditText(S("srchpart"));
        form->cbxSearchAll->setChecked(true);
        form->Button1->click();
    });
    FForm->FindColumn1Click();
    FindObjectForm->cbxSearchAll->setChecked(false);
    // The search of every database ends where it began.
    EXPECT_EQ(CurrentDatabase, S("tavlo_test"));
    TZMySqlQuery* q = OveltDM1->MySQLAdminQuery;
    q->Close();
    q->SQL() = QStringList{S("select database()")};
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsString(), S("tavlo_test"));
    q->Close();

    int line = -1;
    for (int i = 0; i < Hits()->LineCount(); ++i)
        if (Hits()->Line(i) == S("tavlo srch2.parts.srchpart_no"))
            line = i;
    ASSERT_GE(line, 0);
    Hits()->SetCaretLine(line);
    FForm->MessagesFindMemoDoubleClick(Hits());
    EXPECT_EQ(CurrentDatabase, S("tavlo srch2"));
    ASSERT_NE(FForm->TablesListBox->currentItem(), nullptr);
    EXPECT_EQ(FForm->TablesListBox->currentItem()->text(), S("parts"));
    ASSERT_NE(FForm->FieldsListBox->currentItem(), nullptr);
    EXPECT_EQ(FForm->FieldsListBox->currentItem()->text(), S("srchpart_no"));
    Exec("use tavlo_test");
    Exec("drop database `tavlo srch2`");
}

// The procedures of the TDS test server's catalogue, as the management layer reads it.
QJsonObject ProcedureScenario(const QString& text)
{
    using namespace dmotds;
    TRules r;
    r.Server(S("15.0.2000.5"), 15 << 16, {S("master"), S("Shop")});
    r.Objects(S("'U', 'S'"), {});
    r.Objects(S("'P'"), {QJsonArray{S("AddOrder"), S("dbo"), 0}});
    r.About(TextQuery, Ref(S("dbo"), S("AddOrder")), ResultSet(TextColumns, {QJsonArray{text}}));
    r.EmptyDetails();
    return QJsonObject{{S("users"), QJsonObject{{S("sa"), S("secret")}}},
                       {S("databases"), QJsonArray{S("master"), S("Shop")}},
                       {S("statements"), r.Rules()}};
}

TEST_F(Searches, AProcedureTextHitSelectsTheMatchInTheEditor)
{
    const QString text = S("create procedure AddOrder as\r\n  print 'x'\r\n  SELECT 2 from orders\r\nGO");
    if (const QString reason = ConnectSqlServer(ProcedureScenario(text)); !reason.isEmpty())
        GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();
    FForm->StoredProcsListBox->addItem(S("AddOrder"));

    FForm->SearchProcedureText(S("select"), false, true, false);
    ASSERT_GE(Hits()->LineCount(), 1);
    EXPECT_TRUE(Hits()->Line(0).startsWith(S("[Shop.AddOrder] Line: 3"))) << Hits()->Line(0).toStdString();
    TSyntaxMemo* editor = FForm->ActiveMemo();
    // The editor's own line breaks, whichever they are (an editor takes CR LF from a file it loaded).
    const struct {
        QsciScintilla::EolMode Mode;
        const char* Label;
    } modes[] = {{QsciScintilla::EolUnix, "LF"}, {QsciScintilla::EolWindows, "CR LF"}, {QsciScintilla::EolMac, "CR"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.Label);
        editor->setEolMode(m.Mode);
        Hits()->SetCaretLine(0);
        FForm->MessagesFindMemoDoubleClick(Hits());
        EXPECT_EQ(FForm->StoredProcsListBox->currentItem()->text(), S("AddOrder"));
        EXPECT_TRUE(editor->Text().startsWith(S("create procedure AddOrder"))) << editor->Text().toStdString();
        EXPECT_FALSE(editor->Text().contains(S("GO")));
        EXPECT_EQ(editor->SelText(), S("SELECT"));
    }
    editor->setEolMode(QsciScintilla::EolUnix);

    // A procedure the list's masks filtered out is opened all the same.
    FForm->StoredProcsListBox->clear();
    editor->SetText(S("other"));
    Hits()->SetCaretLine(0);
    FForm->MessagesFindMemoDoubleClick(Hits());
    EXPECT_TRUE(editor->Text().startsWith(S("create procedure AddOrder"))) << editor->Text().toStdString();
    EXPECT_EQ(editor->SelText(), S("SELECT"));

    // A procedure-name hit line opens nothing.
    FForm->SearchProcedureNames(S("addord"), false, true, false);
    ASSERT_GE(Hits()->LineCount(), 1);
    const QString before = editor->Text();
    Hits()->SetCaretLine(0);
    FForm->MessagesFindMemoDoubleClick(Hits());
    EXPECT_EQ(editor->Text(), before);
}

namespace {

// report in the schemas dbo and sales, each with a text of its own, besides AddOrder.
const QString DboReport = S("create procedure report as\r\n  select 'dbo'\r\n");
const QString SalesReport = S("create procedure sales.report as\r\n  -- monthly\r\n  select 'sales'\r\n");

QJsonObject TwoSchemasScenario()
{
    using namespace dmotds;
    TRules r;
    r.Server(S("15.0.2000.5"), 15 << 16, {S("master"), S("Shop")});
    r.Objects(S("'U', 'S'"), {});
    r.Objects(S("'P'"), {QJsonArray{S("report"), S("dbo"), 0}, QJsonArray{S("report"), S("sales"), 0},
                         QJsonArray{S("AddOrder"), S("dbo"), 0}});
    r.About(TextQuery, Ref(S("dbo"), S("report")), ResultSet(TextColumns, {QJsonArray{DboReport}}));
    r.About(TextQuery, Ref(S("sales"), S("report")), ResultSet(TextColumns, {QJsonArray{SalesReport}}));
    r.About(TextQuery, Ref(S("dbo"), S("AddOrder")),
            ResultSet(TextColumns, {QJsonArray{S("create procedure AddOrder as\r\n  select 1\r\n")}}));
    r.EmptyDetails();
    return QJsonObject{{S("users"), QJsonObject{{S("sa"), S("secret")}}},
                       {S("databases"), QJsonArray{S("master"), S("Shop")}},
                       {S("statements"), r.Rules()}};
}

} // namespace

// Regression: a hit in [sales].[report] opened [dbo].[report], the first procedure of the name,
// and selected the match at the hit's place in the other text.
TEST_F(Searches, AProcedureTextHitOpensTheProcedureOfItsSchema)
{
    if (const QString reason = ConnectSqlServer(TwoSchemasScenario()); !reason.isEmpty())
        GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();
    LoadDMOProcedures(FForm->DMOServer().get(), CurrentDatabase, FForm->StoredProcsListBox,
                      FForm->Options.ProcIncludeMasks, FForm->Options.ProcExcludeMasks);

    FForm->SearchProcedureText(S("'sales'"), false, true, false);
    ASSERT_EQ(Hits()->LineCount(), 1);
    Hits()->SetCaretLine(0);
    FForm->MessagesFindMemoDoubleClick(Hits());
    TSyntaxMemo* editor = FForm->ActiveMemo();
    // The editor keeps its own line breaks.
    EXPECT_EQ(editor->Text().remove(u'\r'), QString(SalesReport).remove(u'\r'));
    EXPECT_EQ(editor->SelText(), S("'sales'"));
    ASSERT_NE(FForm->StoredProcsListBox->currentItem(), nullptr);
    EXPECT_EQ(ProcedureOwnerOf(FForm->StoredProcsListBox->currentItem()), S("sales"));
}

// Regression: the hits of report in two schemas both read "[Shop.report]", with nothing to tell
// which was which.
TEST_F(Searches, HitsOfProceduresSharingANameNameTheirSchemas)
{
    if (const QString reason = ConnectSqlServer(TwoSchemasScenario()); !reason.isEmpty())
        GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();
    // The hit lines up to their character, in name order.
    auto lines = [&] {
        QStringList out;
        for (int i = 0; i < Hits()->LineCount(); ++i)
            out << Hits()->Line(i).section(S("  Character"), 0, 0);
        out.sort();
        return out;
    };
    FForm->SearchProcedureText(S("select"), false, true, false);
    EXPECT_EQ(lines(), (QStringList{S("[Shop.AddOrder] Line: 2"), S("[Shop.dbo.report] Line: 2"),
                                    S("[Shop.sales.report] Line: 3")}));
    FForm->SearchProcedureNames(S("r"), false, true, false);
    EXPECT_EQ(lines(), (QStringList{S("Shop.AddOrder"), S("Shop.dbo.report"), S("Shop.sales.report")}));

    // Each hit still opens its own procedure.
    LoadDMOProcedures(FForm->DMOServer().get(), CurrentDatabase, FForm->StoredProcsListBox,
                      FForm->Options.ProcIncludeMasks, FForm->Options.ProcExcludeMasks);
    FForm->SearchProcedureText(S("select"), false, true, false);
    for (const char* owner : {"dbo", "sales"}) {
        SCOPED_TRACE(owner);
        int line = -1;
        for (int i = 0; i < Hits()->LineCount(); ++i)
            if (Hits()->Line(i).startsWith(S("[Shop.%1.report]").arg(S(owner))))
                line = i;
        ASSERT_GE(line, 0);
        Hits()->SetCaretLine(line);
        FForm->MessagesFindMemoDoubleClick(Hits());
        ASSERT_NE(FForm->StoredProcsListBox->currentItem(), nullptr);
        EXPECT_EQ(ProcedureOwnerOf(FForm->StoredProcsListBox->currentItem()), S(owner));
        EXPECT_EQ(FForm->StoredProcsListBox->currentItem()->text(), S("report"));
    }
}

// Find Column on SQL Server through the dialog's boxes: "Include Type Info" adds each hit's type
// and length, "Exclude System Objects" leaves the system tables out.
TEST_F(Searches, FindColumnsBoxesOnSqlServerGiveTypesAndSystemTables)
{
    using namespace dmotds;
    const QJsonValue null{QJsonValue::Null};
    auto column = [&null](const char* name, const char* type, int length) {
        return QJsonArray{name, type, type, length, 0, 0, 1, 0, null, null, 0, null, 0, null, 0};
    };
    TRules r;
    r.Server(S("15.0.2000.5"), 15 << 16, {S("master"), S("Shop")});
    r.Objects(S("'U', 'S'"), {QJsonArray{S("orders"), S("dbo"), 0}, QJsonArray{S("syscust"), S("dbo"), 1}});
    r.About(ColumnsQuery, Ref(S("dbo"), S("orders")),
            ResultSet(ColumnColumns, {column("OrderID", "int", 4), column("CustName", "nvarchar", 80)}));
    r.About(ColumnsQuery, Ref(S("dbo"), S("syscust")), ResultSet(ColumnColumns, {column("custsys", "int", 4)}));
    r.EmptyDetails();
    if (const QString reason = ConnectSqlServer(QJsonObject{{S("users"), QJsonObject{{S("sa"), S("secret")}}},
                                                            {S("databases"), QJsonArray{S("master"), S("Shop")}},
                                                            {S("statements"), r.Rules()}});
        !reason.isEmpty())
        GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();

    const struct {
        bool typeInfo, excludeSystem;
        QStringList lines;
    } cases[] = {
        {false, true, {S("Shop.orders.CustName")}},
        {true, true, {S("Shop.orders.CustName nvarchar 80")}},
        {true, false, {S("Shop.orders.CustName nvarchar 80"), S("Shop.syscust.custsys int 4")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.join(u'|').toStdString());
        WhenModal([&c](QWidget* w) {
            auto* form = qobject_cast<TFindObjectForm*>(w);
            ASSERT_NE(form, nullptr);
            EXPECT_TRUE(form->cbxIncludeColDef->isVisible());
            form->FindCombo->setEditText(S("cust"));
            form->cbxIncludeColDef->setChecked(c.typeInfo);
            form->cbxExcludeSystem->setChecked(c.excludeSystem);
            form->Button1->click();
        });
        FForm->FindColumn1->trigger();
        QStringList lines;
        for (int i = 0; i < Hits()->LineCount(); ++i)
            if (!Hits()->Line(i).isEmpty())
                lines << Hits()->Line(i);
        EXPECT_EQ(lines, c.lines);
    }
}

} // namespace
