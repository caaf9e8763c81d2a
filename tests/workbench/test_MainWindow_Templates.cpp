// The SQL templates of the object browser on the real window: the auto-run ones run on the
// server, the others are accepted by it once their placeholders are filled, on SQLite, MariaDB
// (native and through ODBC) and the TDS stand-in for SQL Server; the editor behaviours; the
// procedure scripts of SQL Server connections.
#include "workbench/MainWindow.h"

#include "core/catalog/CatalogLists.h"
#include "core/catalog/ListItemObjects.h"
#include "core/catalog/SqlServerCatalog.h"
#include "core/catalog/SqlServerLoginAndScripts.h"
#include "core/connect/ConnectDialog.h"
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "platform/data/ADODB.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/ZMySql.h"
#include "platform/dmo/SQLDMO.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/DmoTdsScenario.h"
#include "tests/support/FakeDmo.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Registers the shared workbench test application at load time, then drives the real main window
// through its template commands and checks what the editor or the server ends up with. The
// Templates fixture picks tables and fields the way a user does, so the window's own click
// handlers fill the fields list before any template is triggered. ServerTemplates runs once per
// connection kind, builds two tables whose column names need quoting, and reads the outcome back
// through each server's command-line client rather than through the window. EditorTemplates works
// on a one-table SQLite file to check text, caret, tabs and undo. The SQL Server tests use either
// a scripted TDS server that answers only the statements it was given, or fake management objects;
// they are skipped when the TDS server cannot start.
const bool registered = UseWorkbenchTestApplication();

// Converts UTF-8 literals, so names holding quote characters reach Qt unchanged.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Columns of both tables: a plain name, a reserved word, a blank, and every kind's quote
// characters inside one name.
const QString Id = S("id"), Order = S("order"), FirstName = S("first name"), Odd = S("q\"]`x");
// Written into both a varchar(20) and a datetime column and compared back as text, so it must fit
// twenty characters and be stored exactly as written.
const QString Timestamp = S("2024-01-02 03:04:05");

class Templates : public WorkbenchWindowTest {
protected:
    // Picks the table in the tables list as the user does, which fills the fields list.
    void PickTable(const QString& name)
    {
        // Requires exactly one match, so a missing or duplicated table stops the helper; a fatal
        // assertion here returns only from the helper, and gtest still records the failure.
        const auto found = FForm->TablesListBox->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        FForm->TablesListBox->setCurrentItem(found.first());
        // setCurrentItem emits no click signal, so the handler is called directly; it is what
        // fills the fields list that the later column templates read.
        FForm->TablesListBoxClick();
    }
    // Selects the fields, the first of them current.
    void SelectFields(const QStringList& names)
    {
        QListWidget* list = FForm->FieldsListBox;
        // Clearing both the selection and the current row lets the first name found become
        // current. For example, {Order, Odd} leaves "order" current and both rows selected.
        list->clearSelection();
        list->setCurrentRow(-1);
        for (const QString& name : names) {
            const auto found = list->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << name.toStdString();
            if (list->currentRow() < 0)
                list->setCurrentItem(found.first(), QItemSelectionModel::NoUpdate);
            found.first()->setSelected(true);
        }
    }
    // The editor of the tab in front, so after NewQueryTab the helpers act on the new tab.
    TSyntaxMemo* Memo() const { return FForm->ActiveMemo(); }
    void UseSQLite(const QString& file)
    {
        // Kept in a field so the command-line client later reads the same file the window wrote.
        FSqliteFile = QDir(FEnv.WorkDir()).filePath(file);
        UseSQLiteFile(FForm, FSqliteFile);
    }

    TempEnvironment FEnv;
    QString FSqliteFile;
};

// ---- per server ----------------------------------------------------------------------------

class ServerTemplates : public Templates, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        Templates::SetUp();
        const QString kind = QLatin1String(GetParam());
        // Set before any table is created, so setup, teardown and every check use the same name.
        if (kind == QLatin1String("MariaDB ODBC"))
            FReserved = S("order");
        // Only the SQLite kind works without a server; both MariaDB kinds need the test server,
        // and the test is skipped when it cannot be reached.
        if (kind == QLatin1String("SQLite3 ODBC")) {
            UseSQLite(S("templates.db"));
            FQuote = QLatin1Char('"');
        } else {
            if (!ConnectMySQLTestServer(&FAdmin))
                GTEST_SKIP() << "the MariaDB test server is not reachable";
            FQuote = QLatin1Char('`');
            if (kind == QLatin1String("MariaDB")) {
                // The native kind connects the data module's MySQL database and switches the
                // window to skMySQL. The ODBC kind below opens the ADO connection and uses
                // skStandard instead.
                ASSERT_TRUE(ConnectMySQLTestServer(OveltDM1->MySQLDatabase1));
                FForm->UseConnection(skMySQL);
            } else {
                // The port comes from MySqlTestPort, so the ODBC driver reaches the same server as
                // the admin connection.
                OveltDM1->MainADOConnection->SetConnectionString(
                    S("Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB Unicode};Server=127.0.0.1;Port=%1;"
                      "Database=tavlo_test;User=tavlo;Password=tavlo-test;CHARSET=utf8mb4\"")
                        .arg(MySqlTestPort()));
                OveltDM1->MainADOConnection->Open();
                FForm->UseConnection(skStandard);
            }
        }
        // The quote character selects the type names, MariaDB's or SQLite's. The %1 to %3 slots
        // take the quoted column names; id stays unquoted and first.
        const QString types = FQuote == QLatin1Char('`')
                                  ? S("int primary key, %1 varchar(20), %2 datetime, %3 double")
                                  : S("integer primary key, %1 varchar(20), %2 datetime, %3 real");
        // Both tables are dropped first, so rows left by an earlier run cannot change the counts.
        // Only the reserved-word table gets rows; "Order Details" starts empty, so each Count sees
        // only the rows the test itself inserted.
        for (const QString& table : {FReserved, S("Order Details")}) {
            Exec(S("drop table if exists ") + Quoted(table));
            Exec(S("create table %1 (id %2)")
                     .arg(Quoted(table), types.arg(Quoted(Order), Quoted(FirstName), Quoted(Odd))));
        }
        // The second row has a null datetime, and every row gives all four columns.
        Exec(S("insert into ") + Quoted(FReserved) +
             S(" values (1, 'a', '2020-01-01 00:00:00', 1.5), (2, 'b', null, 2)"));
        // The table list is loaded through the loader that matches the window's server kind, after
        // the tables exist so that both appear.
        if (FForm->ServerKind() == skMySQL)
            LoadMySQLTables(FForm->TablesListBox);
        else
            LoadADOTables(FForm->TablesListBox);
        // With auto-run off, a template only writes text. Tests that want it to run switch
        // auto-run on themselves.
        FForm->cbAutoRun->setChecked(false);
    }
    void TearDown() override
    {
        // Dropping only after a connection was made: for SQLite the ADO connection, otherwise the
        // admin link. A test skipped before connecting therefore tries nothing.
        if (FQuote == QLatin1Char('"') || FAdmin.Connected())
            for (const QString& table : {FReserved, S("Order Details")})
                Exec(S("drop table if exists ") + Quoted(table));
        Templates::TearDown();
    }

    // The test's own quoting, for setting up and checking.
    QString Quoted(const QString& name) const
    {
        // Doubles each quote character inside the name. With back-ticks, q"]`x becomes `q"]``x`;
        // with double quotes it becomes "q""]`x".
        return FQuote + QString(name).replace(FQuote, QString(2, FQuote)) + FQuote;
    }
    void Exec(const QString& sql)
    {
        // SQLite goes through the window's ADO connection. MariaDB setup uses the separate admin
        // connection, so it never passes through the connection under test.
        if (FQuote == QLatin1Char('"')) {
            OveltDM1->MainADOConnection->Execute(sql);
            return;
        }
        // A fresh query object per statement, bound to the admin connection.
        TZMySqlQuery q;
        q.SetDatabase(&FAdmin);
        q.SQL() = QStringList{sql};
        q.ExecSQL();
    }
    // The rows as the server's own command-line client reads them.
    QStringList ClientRows(const QString& sql) const
    {
        // Dispatches to the client of the kind in use, keyed on the quote character like Exec.
        return FQuote == QLatin1Char('"') ? SqliteClientRows(FSqliteFile, sql) : MariaDbClientRows(sql);
    }
    QString Count(const QString& table, const QString& where) const
    {
        const QStringList rows = ClientRows(S("select count(*) from %1 where %2").arg(Quoted(table), where));
        // QList::value gives an empty string when no row came back, so a failed count shows as a
        // mismatch instead of an out-of-range access.
        return rows.value(0);
    }
    // Runs the editor's text as the Run button does, with no message box coming up.
    void RunEditor()
    {
        FForm->RunQuery(Memo()->Text());
        // A server error shown in a message box fails the test. Clearing the messages afterwards
        // lets the next run start clean.
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
        FDialogs->Messages.clear();
    }
    // A placeholder filled in the editor: each match of pattern replaced.
    void Fill(const char* pattern, const QString& with)
    {
        QString text = Memo()->Text();
        // MultilineOption makes ^ and $ match at each line break. For example, "= (?=,|$)" finds
        // an empty "= " both before a comma and at a line end.
        text.replace(QRegularExpression(S(pattern), QRegularExpression::MultilineOption), with);
        Memo()->SetText(text);
    }
    // Both read the window's result model, which holds whatever the last query returned.
    int ResultRows() const { return FForm->DBResultsModel->rowCount(); }
    int ResultColumns() const { return FForm->DBResultsModel->columnCount(); }

    TZMySqlDatabase FAdmin;
    QChar FQuote;
    // A table named by a reserved word. The MariaDB ODBC driver lists the tables of every
    // database, so "user" would also be mysql's own there.
    QString FReserved = S("user");
};

TEST_P(ServerTemplates, AutoRunTemplatesRunOnTheServerWhenAutoRunIsOn)
{
    FForm->cbAutoRun->setChecked(true);
    PickTable(FReserved);

    FForm->OpenTable2->trigger();
    // The two rows and four columns of the setup table come back right away.
    EXPECT_EQ(Memo()->Text(), S("select live * from ") + Quoted(FReserved));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    EXPECT_EQ(ResultRows(), 2);
    EXPECT_EQ(ResultColumns(), 4);
    // "live" asked MySQL for an editable result, the name in back-ticks notwithstanding.
    if (FForm->ServerKind() == skMySQL) {
        EXPECT_TRUE(OveltDM1->MySQLQuery1->CanModify());
    }

    // The count arrives as one cell, compared as text against the two setup rows.
    FForm->CountTableRows1->trigger();
    ASSERT_EQ(ResultRows(), 1);
    EXPECT_EQ(FForm->DBResultsModel->index(0, 0).data().toString(), S("2"));

    FForm->SelectFromTable1->trigger();
    EXPECT_EQ(ResultRows(), 2);
    EXPECT_EQ(ResultColumns(), 4);

    // Column 0 is order, the current field. Row 1 holds "b", the second inserted row.
    SelectFields({Order, Odd});
    FForm->SelectFieldFromTable1->trigger();
    ASSERT_EQ(ResultColumns(), 2);
    EXPECT_EQ(FForm->DBResultsModel->index(1, 0).data().toString(), S("b"));
    SelectFields({FirstName});
    FForm->SelectFieldFromTable1->trigger();
    EXPECT_EQ(ResultColumns(), 1);
    EXPECT_EQ(ResultRows(), 2);
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    // Five triggers ran one query each. The value is kept as a baseline for the no-auto-run check
    // below.
    const int ran = FForm->SessionQueryCount();
    EXPECT_EQ(ran, 5);

    // Without auto-run the template is written and waits.
    FForm->cbAutoRun->setChecked(false);
    PickTable(S("Order Details"));
    FForm->CountTableRows1->trigger();
    EXPECT_EQ(Memo()->Text(), S("select count(*) from ") + Quoted(S("Order Details")));
    // An unchanged count shows that nothing was sent to the server.
    EXPECT_EQ(FForm->SessionQueryCount(), ran);
}

// The templates that wait for the user, filled in as the user would, are statements the server
// takes, and they reach the rows they name.
TEST_P(ServerTemplates, FilledTemplatesAreAcceptedByTheServer)
{
    const QString table = S("Order Details");
    PickTable(table);

    FForm->InsertInto1->trigger();
    // Both empty string literals, order's and first name's, get the same text. The next fill puts
    // 7 in the numeric blanks, id and the odd-named double, which begin with a tab and two spaces.
    Fill("''", S("'%1'").arg(Timestamp));
    Fill("\\t  (?=[, ])", S("\t7 "));
    RunEditor();
    // Checked through the client, so the row is read as the server stored it.
    EXPECT_EQ(Count(table, S("id = 7 and %1 = 7 and %2 = '%3'").arg(Quoted(Odd), Quoted(Order), Timestamp)), S("1"));

    // Every command refreshes the object lists, so each template begins with the table's pick.
    // Names added to a select list: one appended to the caret's line, then the others at the caret.
    PickTable(table);
    Memo()->SetText(S("select "));
    // Caret at the end, so the double click edits this select line and Insert at cursor writes
    // right behind it.
    Memo()->SetSelStart(Memo()->TextLength());
    SelectFields({Order});
    // Adds order the way Add To Select/Where does. Insert at cursor then writes the other two
    // names, and the appended from clause makes three columns for the one row with id 7.
    emit FForm->FieldsListBox->itemDoubleClicked(FForm->FieldsListBox->currentItem());
    SelectFields({FirstName, Odd});
    FForm->Insertatcursor1->trigger();
    Memo()->SetSelText(S(" from %1 where id = 7").arg(Quoted(table)));
    RunEditor();
    EXPECT_EQ(ResultRows(), 1);
    EXPECT_EQ(ResultColumns(), 3);

    PickTable(table);
    SelectFields({Order, Odd});
    // The set template leaves '' for the text column and an empty "= " for the numeric one; the
    // fills give 'b' and 8, and " id = 7" completes the trailing where.
    FForm->UpdateTableSetField1->trigger();
    Fill("''", S("'b'"));
    Fill("= (?=,|$)", S("= 8"));
    Memo()->SetSelStart(Memo()->TextLength());
    Memo()->SetSelText(S(" id = 7"));
    RunEditor();
    EXPECT_EQ(Count(table, S("id = 7 and %1 = 'b' and %2 = 8").arg(Quoted(Order), Quoted(Odd))), S("1"));

    PickTable(table);
    FForm->SelectFromTableWHERE1->trigger();
    Memo()->SetSelStart(Memo()->TextLength());
    Memo()->SetSelText(S("id = 7"));
    RunEditor();
    EXPECT_EQ(ResultRows(), 1);

    PickTable(table);
    FForm->UpdateTableWhere1->trigger();
    // This template writes a literal FIELD = VALUE placeholder pair, replaced whole; it moves the
    // row from id 7 to 9.
    Fill("FIELD = VALUE where FIELD = VALUE", S("id = 9 where id = 7"));
    RunEditor();
    EXPECT_EQ(Count(table, S("id = 9")), S("1"));

    PickTable(table);
    SelectFields({Id, Order, FirstName});
    FForm->InsertintocolcolValues1->trigger();
    Fill("''", S("'%1'").arg(Timestamp));
    // The numeric placeholder line starts with two tabs, and ^ anchors to it. Id gets 10, and
    // order and first name get the shared text.
    Fill("^\\t\\t(?=[, ])", S("\t\t10"));
    RunEditor();
    EXPECT_EQ(Count(table, S("id = 10 and %1 = '%2'").arg(Quoted(FirstName), Timestamp)), S("1"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ServerTemplates, ::testing::Values("SQLite3 ODBC", "MariaDB", "MariaDB ODBC"),
                         [](const auto& info) {
                             // Spaces are removed because gtest parameter names take only letters,
                             // digits and underscores; "SQLite3 ODBC" becomes "SQLite3ODBC".
                             std::string name = info.param;
                             std::erase(name, ' ');
                             return name;
                         });

// SQL Server runs the auto-run templates on the worker; the TDS stand-in answers only the texts
// it was given, so each must arrive exactly so, the names in brackets and "live" taken out.
TEST_F(Templates, SqlServerReceivesTheAutoRunTemplatesWithBracketedNames)
{
    // One INT column n with two rows, 3 and 4. Every scripted statement answers with it, so each
    // command expects two rows.
    const QJsonObject rows{{S("columns"), QJsonArray{QJsonObject{{S("name"), S("n")}, {S("type"), S("INT")}}}},
                           {S("rows"), QJsonArray{QJsonArray{3}, QJsonArray{4}}}};
    // Two statements must match exactly. The user one is a regex that allows any whitespace after
    // select, where "live" was removed.
    const QJsonObject scenario{
        {S("statements"),
         QJsonArray{
             QJsonObject{{S("sql"), S("select * from [Order Details]")}, {S("response"), QJsonArray{rows}}},
             QJsonObject{{S("regex"), S("select\\s+\\* from \\[user\\]")}, {S("response"), QJsonArray{rows}}},
             QJsonObject{{S("sql"), S("select count(*) from [Order Details]")}, {S("response"), QJsonArray{rows}}}}}};
    // Points the FreeTDS client library at the repository's configuration before any connection is
    // opened.
    qputenv("FREETDSCONF", (SourceDir() + S("/tests/tds/freetds.conf")).toUtf8());
    TdsServer tds;
    // An empty reason means the window is connected; anything else skips the test.
    const QString reason = ConnectWindowToTds(FForm, tds, scenario);
    if (!reason.isEmpty())
        GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();
    // The names are added by hand because the scenario answers no catalogue queries.
    FForm->TablesListBox->addItems({S("Order Details"), S("user")});
    FForm->cbAutoRun->setChecked(true);
    const std::pair<QAction*, const char*> commands[] = {{FForm->SelectFromTable1, "Order Details"},
                                                         {FForm->OpenTable2, "user"},
                                                         {FForm->CountTableRows1, "Order Details"}};
    for (const auto& [command, table] : commands) {
        SCOPED_TRACE(command->text().toStdString());
        FForm->TablesListBox->setCurrentItem(FForm->TablesListBox->findItems(S(table), Qt::MatchExactly).first());
        command->trigger();
        // These run on the worker, so each command is awaited before the results are read. ASSERT
        // stops the loop on a timeout.
        ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
        EXPECT_EQ(FForm->DBResultsModel->rowCount(), 2);
    }
}

// Regression: the call named the procedure alone, "[usp Monthly Report]", which the server looks
// up in the caller's schema. The procedures come from the management objects as the connect step
// lists them; the server answers the call only by schema and name.
TEST_F(Templates, ExecuteCallsTheProcedureInItsSchema)
{
    using namespace dmotds;
    const QString procedure = S("usp Monthly Report");
    TRules r;
    r.Server(S("15.0.2000.5"), 15 << 16, {S("master"), S("Shop")});
    // No tables or system tables. Three procedures, one of them in schema sales.
    r.Objects(S("'U', 'S'"), {});
    r.Objects(S("'P'"), {QJsonArray{procedure, S("sales"), 0}, QJsonArray{S("spTotal"), S("dbo"), 0},
                         QJsonArray{S("spNames"), S("dbo"), 0}});
    // The monthly report procedure takes one int parameter, @month.
    r.About(ParametersQuery, Ref(S("sales"), procedure),
            ResultSet(ParameterColumns, {QJsonArray{S("@month"), S("int"), 4, 0, 10, 0}}));
    // The catalogue gives character lengths in bytes, -1 for max.
    r.About(ParametersQuery, Ref(S("dbo"), S("spNames")),
            ResultSet(ParameterColumns, {QJsonArray{S("@name"), S("nvarchar"), 40, 0, 0, 0},
                                         QJsonArray{S("@code"), S("nchar"), 6, 0, 0, 0},
                                         QJsonArray{S("@note"), S("nvarchar"), -1, 0, 0, 0},
                                         QJsonArray{S("@tag"), S("varchar"), 10, 1, 0, 0}}));
    // Every procedure gets the same one-line text, answered for its schema-qualified reference.
    for (const QString& ref : {Ref(S("sales"), procedure), Ref(S("dbo"), S("spTotal")), Ref(S("dbo"), S("spNames"))})
        r.About(TextQuery, ref, ResultSet(TextColumns, {QJsonArray{S("create procedure p as select 1")}}));
    r.EmptyDetails();
    // The server answers the calls of the procedures by schema and name, and nothing else.
    r.Regex(S("declare @ReturnCode int\\s+declare @month_ int\\s+--set @month_ =\\s+"
              "exec @ReturnCode = \\[sales\\]\\.\\[usp Monthly Report\\]\\s+@month = @month_\\s+--select .*"),
            ResultSet({S("total:INT")}, {QJsonArray{42}}));
    // spTotal has no parameters, so only @ReturnCode is declared. In the spNames rule the byte
    // lengths of the n-types are halved, 40 to nvarchar(20) and 6 to nchar(3); -1 becomes max,
    // varchar keeps 10, and the 1 in @tag's row puts output after it.
    r.Regex(S("declare @ReturnCode int\\s+exec @ReturnCode = \\[dbo\\]\\.\\[spTotal\\]\\s+--select .*"),
            ResultSet({S("total:INT")}, {QJsonArray{7}}));
    // Declared as the procedure declares them, in characters.
    r.Regex(S("declare @ReturnCode int\\s+declare @name_ nvarchar\\(20\\)\\s+declare @code_ nchar\\(3\\)\\s+"
              "declare @note_ nvarchar\\(max\\)\\s+declare @tag_ varchar\\(10\\)\\s+--set .*"
              "exec @ReturnCode = \\[dbo\\]\\.\\[spNames\\]\\s+@name = @name_,\\s+@code = @code_,\\s+"
              "@note = @note_,\\s+@tag = @tag_ output\\s+--select .*"),
            ResultSet({S("total:INT")}, {QJsonArray{3}}));
    qputenv("FREETDSCONF", (SourceDir() + S("/tests/tds/freetds.conf")).toUtf8());
    TdsServer tds;
    const QString reason = ConnectWindowToTds(FForm, tds, QJsonObject{{S("statements"), r.Rules()}});
    if (!reason.isEmpty())
        GTEST_SKIP() << "the TDS test server cannot run: " << reason.toStdString();
    // Connects the management objects over the same TDS server; the procedures are listed through
    // them.
    const dmo::TSQLServerPtr server = ManageWindowOverTds(FForm, tds);
    ASSERT_EQ(server->Status(), 1);
    // Shop is chosen so the listing reads the database that holds the three procedures.
    CurrentDatabase = S("Shop");
    // Lists them through the window's own include and exclude masks, as the connect step does.
    LoadDMOProcedures(server.get(), CurrentDatabase, FForm->StoredProcsListBox, FForm->Options.ProcIncludeMasks,
                      FForm->Options.ProcExcludeMasks);
    // The procedures page is put in front, as the user would have it when calling Execute.
    FForm->PageControl2->setTabVisible(FForm->PageControl2->indexOf(FForm->ProcsTab), true);
    FForm->PageControl2->setCurrentWidget(FForm->ProcsTab);

    const struct {
        const char* Name;
        const char* Exec;
        int Total;
    } cases[] = {{"usp Monthly Report", "exec @ReturnCode = [sales].[usp Monthly Report]", 42},
                 {"spTotal", "exec @ReturnCode = [dbo].[spTotal]", 7},
                 {"spNames", "exec @ReturnCode = [dbo].[spNames]", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto found = FForm->StoredProcsListBox->findItems(S(c.Name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        FForm->StoredProcsListBox->setCurrentItem(found.first());
        // The click loads the procedure's parameters, which Execute writes into the script.
        FForm->StoredProcsListBoxClick();
        FForm->Execute2->trigger();
        // The exact exec line with schema and bracketed name must be among the editor's lines.
        EXPECT_TRUE(Memo()->Lines().contains(S(c.Exec))) << Memo()->Text().toStdString();
        FForm->RunQuery(Memo()->Text());
        ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
        ASSERT_EQ(FForm->DBResultsModel->rowCount(), 1);
        // Each total comes back only if the script matched its rule, so the number proves the call
        // named the right procedure.
        EXPECT_EQ(FForm->DBResultsModel->index(0, 0).data().toInt(), c.Total);
    }
    // Closes the management connection before the TDS server goes out of scope.
    server->DisConnect();
}

// ---- the editor ----------------------------------------------------------------------------

class EditorTemplates : public Templates {
protected:
    void SetUp() override
    {
        Templates::SetUp();
        // An empty table in which id is the only numeric column; order is text and first name is a
        // datetime.
        UseSQLite(S("editor.db"));
        OveltDM1->MainADOConnection->Execute(
            S("create table \"Order Details\" (id integer, \"order\" varchar(20), \"first name\" datetime)"));
        LoadADOTables(FForm->TablesListBox);
        // Picked in setup so every test starts with the fields list filled.
        PickTable(S("Order Details"));
        FForm->cbAutoRun->setChecked(false);
    }
};

TEST_F(EditorTemplates, TheTabInFrontGetsTheTextAndOneUndoBringsTheOldTextBack)
{
    // The first tab gets its own text, so the test can show that the template left it alone.
    FForm->SyntaxMemo1->SetText(S("first tab"));
    // The new tab comes to the front, so Memo returns its editor, not SyntaxMemo1.
    TQueryPage* second = FForm->NewQueryTab();
    ASSERT_NE(second, nullptr);
    TSyntaxMemo* memo = Memo();
    ASSERT_NE(memo, FForm->SyntaxMemo1);
    memo->SetText(S("select 1"));

    FForm->SelectFromTable1->trigger();
    EXPECT_EQ(memo->Text(), S("select * from \"Order Details\""));
    EXPECT_EQ(FForm->SyntaxMemo1->Text(), S("first tab"));
    // A single undo restores the old text, so replacing it with the template is one undoable step.
    memo->Undo();
    EXPECT_EQ(memo->Text(), S("select 1"));

    // The template's CR breaks are the editor's own breaks, whichever it uses.
    for (auto mode : {QsciScintilla::EolUnix, QsciScintilla::EolWindows}) {
        // Each pass replaces the whole text as one step. That is why two undos after the loop
        // return to "select 1".
        memo->setEolMode(mode);
        FForm->InsertInto1->trigger();
        // The numeric id gets an empty blank before its comma, and the text and datetime columns
        // get '' as their empty values.
        EXPECT_EQ(memo->Lines(),
                  (QStringList{S("insert into \"Order Details\" VALUES "), S("("), S("  \t  ,  /* id */"),
                               S("\t'',  /* order */"), S("\t''   /* first name */"), S("\t"), S(")")}));
        // The text is unchanged by conversion, so its breaks already match the editor's mode.
        EXPECT_EQ(memo->Text(), memo->WithEditorLineBreaks(memo->Text()));
    }
    memo->Undo();
    memo->Undo();
    EXPECT_EQ(memo->Text(), S("select 1"));

    // The where template leaves the caret at column 29, whatever the name's length.
    FForm->SelectFromTableWHERE1->trigger();
    EXPECT_EQ(memo->Text(), S("select * from \"Order Details\" where "));
    // Here 29 is also the end of the quoted name: 14 characters of "select * from " plus 15 of
    // "\"Order Details\"".
    EXPECT_EQ(memo->CaretPos(), (TCaretPos{0, 29}));
}

// "Add To Select/Where" puts the column into the select list or the condition of the caret's
// line, in the tab in front, as one undoable edit; SQLite takes the statements it completes.
TEST_F(EditorTemplates, AddToSelectWhereAddsTheColumnWhereTheCaretsLineNeedsIt)
{
    FForm->SyntaxMemo1->SetText(S("untouched"));
    FForm->NewQueryTab();
    TSyntaxMemo* memo = Memo();
    // first name stays selected and current for every case, and for the double click below.
    SelectFields({FirstName});
    const struct {
        const char* Line;
        const char* After;
        bool Runs; // a whole statement SQLite must accept
    } cases[] = {
        {"select id from \"Order Details\"", "select id, \"first name\" from \"Order Details\"", true},
        {"select from \"Order Details\"", "select \"first name\" from \"Order Details\"", true},
        {"SELECT * FROM \"Order Details\" WHERE id = 1", "SELECT *, \"first name\" FROM \"Order Details\" WHERE id = 1",
         true},
        {"select id,", "select id, \"first name\",", false},
        {"select", "select \"first name\",", false},
        {"  where id = 1", "  where id = 1 and \"first name\"", false},
        {"where ", "where \"first name\"", false},
        {"from t", "from t \"first name\",", false},
        {"", "\"first name\",", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        // The caret's line sits between two comment lines, which must come through untouched.
        memo->SetText(S("-- above\n") + S(c.Line) + S("\n-- below"));
        memo->SetCaretPos(1, 2);
        FForm->AddToSelectWhere1->trigger();
        EXPECT_EQ(memo->Text(), S("-- above\n") + S(c.After) + S("\n-- below"));
        if (c.Runs) {
            FDialogs->Messages.clear();
            // Runs the completed statement on the empty SQLite table; only a rejection would raise
            // a message.
            FForm->RunQuery(S(c.After));
            ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
            EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(u'|').toStdString();
        }
        memo->Undo();
        // One undo brings the line back, so each addition is a single edit.
        EXPECT_EQ(memo->Line(1), S(c.Line)) << "one undo";
    }
    // The double click on a column does the same.
    memo->SetText(S("select id from t"));
    // Uses the current item, first name, still set from before the loop.
    emit FForm->FieldsListBox->itemDoubleClicked(FForm->FieldsListBox->currentItem());
    EXPECT_EQ(memo->Text(), S("select id, \"first name\" from t"));
    EXPECT_EQ(FForm->SyntaxMemo1->Text(), S("untouched"));

    // "Insert at cursor" puts the selected names where the caret is, a selection collapsed first.
    memo->SetText(S("select  from t"));
    memo->Select(7, 0);
    SelectFields({Id, Order});
    FForm->Insertatcursor1->trigger();
    // The names are joined by a comma with no space, and each is quoted, even the plain id.
    EXPECT_EQ(memo->Text(), S("select \"id\",\"order\" from t"));
}

TEST_F(EditorTemplates, CommandsWithoutWhatTheyNeedLeaveTheEditorAlone)
{
    TSyntaxMemo* memo = Memo();
    memo->SetText(S("kept"));
    // With the undo history cleared, CanUndo at the end shows that no command edited the text,
    // even one that wrote the same text.
    memo->ClearUndo();
    // Without a field or a table, or off SQL Server, the others have nothing to write either.
    FForm->FieldsListBox->clearSelection();
    FForm->FieldsListBox->setCurrentRow(-1);
    // Run with no field selected. CreateProcedure1 and Execute2 run on a SQLite connection, not on
    // SQL Server.
    for (QAction* a : {FForm->Insertatcursor1, FForm->AddToSelectWhere1, FForm->SelectFieldFromTable1,
                       FForm->UpdateTableSetField1, FForm->CreateProcedure1, FForm->Execute2})
        a->trigger();
    // With the current table cleared too, the table templates have no name to write.
    FForm->TablesListBox->setCurrentRow(-1);
    for (QAction* a : {FForm->SelectFromTable1, FForm->SelectFromTableWHERE1, FForm->InsertInto1,
                       FForm->UpdateTableWhere1, FForm->OpenTable2, FForm->CountTableRows1})
        a->trigger();
    EXPECT_EQ(memo->Text(), S("kept"));
    EXPECT_FALSE(memo->CanUndo());
}

// "Insert into (col,col) Values" serves one selected column as well as several; SQLite takes
// the statement once its placeholder is filled.
TEST_F(EditorTemplates, InsertIntoColumnsWorksWithOneColumn)
{
    TSyntaxMemo* memo = Memo();
    SelectFields({Id});
    FForm->InsertintocolcolValues1->trigger();
    EXPECT_EQ(memo->Lines(), (QStringList{S("insert into \"Order Details\" "), S("\t(\"id\") "), S("\tvalues ("),
                                          S("\t\t     /* id */"), S("\t\t"), S("\t)")}));
    // Replaces the blank with 7 and keeps the spacing before the comment, so the statement stays
    // well formed.
    const QString filled = memo->Text().replace(S("\t\t     /*"), S("\t\t7    /*"));
    // Executed through the connection directly and counted through the client, not through the
    // window's results.
    OveltDM1->MainADOConnection->Execute(filled);
    EXPECT_EQ(SqliteClientRows(FSqliteFile, S("select count(*) from \"Order Details\" where id = 7")),
              QStringList{S("1")});
}

TEST_F(EditorTemplates, QuoteCharacterSettingWritesTheEmptyValues)
{
    SelectFields({Order, FirstName});
    const struct {
        const char* setting;
        const char* text;
    } cases[] = {
        {"", "update \"Order Details\" set \n\t\"order\" = '', \n\t\"first name\" = ''\n  where"},
        {" ", "update \"Order Details\" set \n\t\"order\" = '', \n\t\"first name\" = ''\n  where"},
        {"\"", "update \"Order Details\" set \n\t\"order\" = \"\", \n\t\"first name\" = \"\"\n  where"},
    };
    for (const auto& c : cases) {
        // An empty or blank setting falls back to single quotes; a double quote writes "" instead.
        FForm->QuoteCharEdit->setText(S(c.setting));
        FForm->UpdateTableSetField1->trigger();
        EXPECT_EQ(Memo()->Text(), S(c.text)) << c.setting;
    }
}

TEST_F(EditorTemplates, MenusHoldTheTemplatesAndTheProcsPageDisablesTheColumnOnes)
{
    // Separators are skipped, so the lists compare captions only.
    auto captions = [](const QMenu* menu) {
        QStringList texts;
        for (const QAction* a : menu->actions())
            if (!a->isSeparator())
                texts << a->text();
        return texts;
    };
    // Only the leading entries are checked; more may follow them.
    EXPECT_EQ(captions(FForm->TablesPopUp).mid(0, 6),
              (QStringList{S("Select * from [Table]"), S("Select * From [Table] WHERE"), S("Insert Into values()"),
                           S("Update [Table] WHERE"), S("Open Table"), S("Count Table Rows")}));
    EXPECT_EQ(captions(FForm->FieldsPopUp).mid(0, 5),
              (QStringList{S("Insert at cursor"), S("Select [Field] From [Table]"), S("Add To Select/Where"),
                           S("Update [Table] Set [Field]"), S("Insert into (col,col) Values")}));
    const QStringList procs = captions(FForm->ProcsPopUp);
    EXPECT_EQ(procs.first(), S("Alter Procedure"));
    const qsizetype create = procs.indexOf(S("Create New Procedure"));
    ASSERT_GE(create, 0);
    // Execute must come right after Create New Procedure.
    EXPECT_EQ(procs.mid(create, 2), (QStringList{S("Create New Procedure"), S("Execute")}));

    for (bool procsPage : {true, false}) {
        FForm->PageControl2->setTabVisible(FForm->PageControl2->indexOf(FForm->ProcsTab), true);
        FForm->PageControl2->setCurrentWidget(procsPage ? FForm->ProcsTab : FForm->TablesTab);
        // Called directly to recompute the enabled states, as opening the menu does. The column
        // templates are disabled only on the procedures page; Insert at cursor stays enabled on
        // both.
        FForm->FieldsPopUpPopup();
        for (QAction* a : {FForm->SelectFieldFromTable1, FForm->UpdateTableSetField1, FForm->InsertintocolcolValues1})
            EXPECT_EQ(a->isEnabled(), !procsPage) << a->text().toStdString();
        EXPECT_TRUE(FForm->Insertatcursor1->isEnabled());
    }
}

// ---- SQL Server's procedures through the management objects ---------------------------------

class ProcedureTemplates : public Templates {
protected:
    void SetUp() override
    {
        Templates::SetUp();
        // The fake server accepts one login. Its Sales database gets two procedures: spTotal, with
        // an int, a varchar(20) and a decimal(18,2) output parameter, and one whose name holds a
        // space.
        TFakeDMOServer& s = FFake.Server();
        s.AcceptedLogins.insert(S("sa"), S("secret"));
        TFakeDMODatabase& sales = s.AddDatabase(S("Sales"));
        sales.Procedures = {{S("spTotal"),
                             S("dbo"),
                             false,
                             S("create procedure spTotal @id int, @name varchar(20), @total decimal(18,2) output "
                               "as select 4"),
                             {{S("@id"), S("int"), 4, false, 10, 0},
                              {S("@name"), S("varchar"), 20, false},
                              {S("@total"), S("decimal"), 9, true, 18, 2}}},
                            {S("my proc"), S("dbo"), false, S("create procedure [my proc] as select 1"), {}}};
        // A failed connect fails the test in setup, before the window is given the server.
        ASSERT_TRUE(ConnectDMOServer(FServer, S("srv"), S("sa"), S("secret")));
        CurrentDatabase = S("Sales");
        // The window gets the management server and a SQL Server kind. The procedure list is
        // filled by hand, not by a listing.
        FForm->SetDMOServer(FServer);
        FForm->UseConnection(skMSSQL7);
        FForm->StoredProcsListBox->clear();
        FForm->StoredProcsListBox->addItems({S("spTotal"), S("my proc")});
        FForm->PageControl2->setTabVisible(FForm->PageControl2->indexOf(FForm->ProcsTab), true);
        FForm->PageControl2->setCurrentWidget(FForm->ProcsTab);
    }
    void PickProcedure(const char* name)
    {
        FForm->StoredProcsListBox->setCurrentItem(
            FForm->StoredProcsListBox->findItems(S(name), Qt::MatchExactly).first());
        // The click loads the procedure's parameters into the fields list; spTotal's third row is
        // @total.
        FForm->StoredProcsListBoxClick();
    }

    // Declared before FServer, so it is destroyed after the server pointer.
    TFakeDMOInstall FFake;
    dmo::TSQLServerPtr FServer;
};

TEST_F(ProcedureTemplates, ExecuteCallsThePickedProcedureWithItsParameters)
{
    PickProcedure("spTotal");
    Memo()->SetText(S("old"));
    FForm->Execute2->trigger();
    // Each parameter is declared with a trailing underscore and set in a commented line, a string
    // one with ''. Only the decimal parameter carries output in the call.
    EXPECT_EQ(Memo()->Lines(),
              (QStringList{S("declare @ReturnCode int"), S("declare @id_ int"), S("declare @name_ varchar(20)"),
                           S("declare @total_ decimal(18,2)"), S("--set @id_ ="), S("--set @name_ = ''"),
                           S("--set @total_ ="), S("exec @ReturnCode = spTotal"), S("     @id = @id_,"),
                           S("     @name = @name_,"), S("     @total = @total_ output"),
                           S("--select 'Return code = ' + CAST(@ReturnCode as char(10))")}));
    // One undo brings back "old", so writing the script is a single edit.
    Memo()->Undo();
    EXPECT_EQ(Memo()->Text(), S("old"));

    // The parameters' names go in as they are, without their "(output)" mark.
    FForm->FieldsListBox->setCurrentRow(2);
    FForm->FieldsListBox->item(2)->setSelected(true);
    Memo()->SetText(QString());
    FForm->Insertatcursor1->trigger();
    // Row 2 is @total; the name goes in bare.
    EXPECT_EQ(Memo()->Text(), S("@total"));

    PickProcedure("my proc");
    FForm->Execute2->trigger();
    EXPECT_EQ(Memo()->Line(1), S("exec @ReturnCode = [my proc]"));
}

TEST_F(ProcedureTemplates, CreateNewProcedurePutsTheCaretBehindTheHeader)
{
    Memo()->SetText(S("old"));
    FForm->CreateProcedure1->trigger();
    EXPECT_EQ(Memo()->Lines(),
              (QStringList{S("/*---------------------------------"), S("  Stored Procedure Notes/Comments  "),
                           S("---------------------------------*/"), S("create procedure "), S("  --@param1 int,"),
                           S("  --@param2 varchar(),"), S("as")}));
    // Column 17 is the end of "create procedure ": six letters, a space, nine letters and a space.
    EXPECT_EQ(Memo()->CaretPos(), (TCaretPos{3, 17}));
    FForm->activateWindow();
    // Waits up to 5000 ms for the window to become active, so the focus check below means
    // something.
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == FForm; }, 5000));
    // The editor holds the keyboard focus, so the user can type the name at once.
    EXPECT_EQ(QApplication::focusWidget(), Memo());
    Memo()->Undo();
    EXPECT_EQ(Memo()->Text(), S("old"));
}

} // namespace
