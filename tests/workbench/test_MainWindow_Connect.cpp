// Connecting and disconnecting the main window end to end: the real connect dialog shown modally
// and driven as a user would, against MariaDB, the bundled SQLite sample over ODBC, an Access
// file through MDB Tools and the TDS test server as SQL Server 6.5 and 7 or later.
#include "workbench/MainWindow.h"

#include "core/connect/ConnectDialog.h"
#include "core/connect/SavedConnectionCombo.h"
#include "core/connect/SavedConnections.h"
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "core/util/SettingsKey.h"
#include "core/util/VersionNumbers.h"
#include "platform/Registry.h"
#include "platform/data/ADODB.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"
#include "platform/ui/UiScale.h"
#include "tests/support/DmoTdsScenario.h"
#include "tests/support/FakeDmo.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

// Collects the item texts in display order so a whole list can be compared with one QStringList
// equality or searched with contains(); an empty widget gives an empty list.
QStringList Items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Gathers only the combo's item texts. Text typed into an editable combo's line edit is not
// included unless it is also an item, so the tests read currentText() for that.
QStringList Items(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Keeps only the Text of each session log entry, in log order, so tests can match whole entries
// with contains() or find their position with indexOf().
QStringList LogTexts(const TOveltForm* f)
{
    QStringList out;
    for (const auto& line : f->SessionLog())
        out << line.Text;
    return out;
}

// A SQL Server of the given product version with two databases, its tables and its own
// "select @@version" answer (no row when versionText is empty).
QJsonObject SqlServerScenario(int productVersion, const QString& versionText)
{
    // The outer array is the row list and the inner array is one row with one cell, so an empty
    // versionText gives a column but zero rows. Those are the silent cases that make the window
    // ask its version question.
    const QJsonArray versionRows = versionText.isEmpty() ? QJsonArray{} : QJsonArray{QJsonArray{versionText}};
    // sa/pw is the only login. sp_tables returns a TABLE, a SYSTEM TABLE and a VIEW row; the tests
    // expect only "orders" and "order view" in the list. sp_databases gives master and shop. %1
    // fills xp_msver's Internal_Value and %2 its Character_Value. For example, 0x80000 | 2039 is
    // at least 0x80000 and gets "8.00.2039", while 0x60032 is below it and gets "6.50.201".
    const QString json = QStringLiteral(R"json({
      "users": {"sa": "pw"},
      "procedures": [
        {"name": "sp_tables", "response": [{"rows": [
          ["shop", "dbo", "orders", "TABLE", null],
          ["shop", "dbo", "sysobjects", "SYSTEM TABLE", null],
          ["shop", "dbo", "order view", "VIEW", null]]}]},
        {"name": "sp_databases", "response": [{"columns": [{"name": "DATABASE_NAME", "type": "SYSNAME"},
          {"name": "DATABASE_SIZE", "type": "INT"}, {"name": "REMARKS", "type": "VARCHAR(254)"}],
          "rows": [["master", 1, null], ["shop", 2, null]]}]}
      ],
      "statements": [
        {"sql": "master.dbo.xp_msver productversion", "response": [{"columns": [
          {"name": "Index", "type": "SMALLINT"}, {"name": "Name", "type": "NVARCHAR(50)"},
          {"name": "Internal_Value", "type": "INT"}, {"name": "Character_Value", "type": "NVARCHAR(100)"}],
          "rows": [[2, "ProductVersion", %1, "%2"]]}]},
        {"sql": "select @@servername", "response": [{"columns": [{"name": "", "type": "NVARCHAR(128)"}],
          "rows": [["SALES01"]]}]}
      ]
    })json")
                             .arg(productVersion)
                             .arg(productVersion >= 0x80000 ? QStringLiteral("8.00.2039") : QStringLiteral("6.50.201"));
    // QJsonDocument::fromJson returns a null document on a parse error, and object() on it is
    // empty. A typing slip in the raw text above would therefore give a scenario with no users or
    // statements rather than a compile error.
    QJsonObject scenario = QJsonDocument::fromJson(json.toUtf8()).object();
    // The @@version statement is built from QJson values instead of spliced into the raw text. The
    // version text then needs no JSON escaping, and an empty text can become an empty row list.
    QJsonArray statements = scenario.value(QStringLiteral("statements")).toArray();
    statements.append(
        QJsonObject{{QStringLiteral("sql"), QStringLiteral("select @@version")},
                    {QStringLiteral("response"),
                     QJsonObject{{QStringLiteral("columns"),
                                  QJsonArray{QJsonObject{{QStringLiteral("name"), QString()},
                                                         {QStringLiteral("type"), QStringLiteral("NVARCHAR(200)")}}}},
                                 {QStringLiteral("rows"), versionRows}}}});
    // toArray() returned a copy, so the extended array has to be inserted back under "statements"
    // or the appended statement would be lost.
    scenario.insert(QStringLiteral("statements"), statements);
    return scenario;
}

// Gives each test a scripted dialog service, a fresh data module, connect dialog and main window,
// and a temporary working directory. It also sets the globals OveltDM1, SQLConnectForm,
// CurrentDatabase and InstallDir, and clears or resets each of them in TearDown.
class Connect : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FDialogs keeps a non-owning pointer to the scripted service while ownership passes to
        // SetDialogService. The pointer stays valid only until TearDown hands the previous service
        // back.
        auto scripted = std::make_unique<TScriptedDialogs>();
        FDialogs = scripted.get();
        FOldDialogs = SetDialogService(std::move(scripted));
        // The global data module is created before the window at 126 and deleted after it in
        // TearDown, so the window never outlives it.
        OveltDM1 = new TOveltDM1();
        // Clearing the global here stops a database chosen in an earlier test from satisfying this
        // test's CurrentDatabase expectations.
        CurrentDatabase.clear();
        // The saved connections lie in the data directory.
        InstallDir = FEnv.WorkDir();
        // Copies the source tree's driver configuration into the working directory that InstallDir
        // now names. The saved connections themselves go to tavlodb.conf through
        // WriteSavedConnections.
        QFile::copy(SourceDir() + QStringLiteral("/data/tavlodrv.conf"),
                    FEnv.WorkDir() + QStringLiteral("/tavlodrv.conf"));
        // The dialog is created before the window, and tests compare modal widgets against this
        // global instance (see 267).
        SQLConnectForm = new TSQLConnectForm;
        // The window is constructed with the single argument "tavlo" and no switches; switches are
        // exercised separately through ConnectFromCommandLine.
        FForm = new TOveltForm({QStringLiteral("tavlo")});
    }
    void TearDown() override
    {
        // If a worker thread exists, waiting until no query is running keeps the form from being
        // deleted while a statement is still executing on it.
        if (FForm->QueryThread())
            WaitFor([&] { return !FForm->QueryRunning(); });
        // Deletion runs in reverse order of creation: window, dialog, then data module. The
        // globals are nulled so later code in the process sees no dangling pointers.
        delete FForm;
        delete SQLConnectForm;
        SQLConnectForm = nullptr;
        delete OveltDM1;
        OveltDM1 = nullptr;
        InstallDir.clear();
        // Restores the service saved in SetUp. The returned unique_ptr, which is the scripted
        // service here, is discarded and so destroyed.
        SetDialogService(std::move(FOldDialogs));
    }

    void WriteSavedConnections(const QString& text) const
    {
        // Replaces the saved-connections file with this text. The tests write INI-style sections
        // with CRLF line ends and keys such as driver, conn-str, host, port, user, pass, catalog
        // and command.
        FEnv.WriteFile(QStringLiteral("tavlodb.conf"), text.toUtf8());
    }

    // Shows the window off-line, as after a start without the connect dialog.
    void ShowOffLine()
    {
        // With the startup dialog switched off, FormActivate leaves the window off-line instead of
        // opening the modal connect dialog. CancelAtStartUpWorksOffLine keeps the default to see
        // that dialog.
        FForm->Options.AutoConnectDialog = false;
        FForm->show();
        // FormActivate is called directly, as a first activation of the window would run it.
        FForm->FormActivate();
    }

    // Runs the connect command; in the dialog, choose() picks the way and Connect is pressed.
    // A failure of the drivers is recorded and the dialog cancelled.
    void RunConnect(const std::function<void(TSQLConnectForm*)>& choose)
    {
        // Cleared first so that an empty FConnectError afterwards means this attempt raised
        // nothing and no other dialog appeared.
        FConnectError.clear();
        // The handler is registered before Connect1Click at 175 because the dialog runs modally.
        // Connect1Click does not return until the handler has clicked Connect, rejected the dialog
        // or closed some other modal window.
        WhenModal([this, choose](QWidget* w) {
            auto* dialog = qobject_cast<TSQLConnectForm*>(w);
            // Any other modal widget, such as an error box, is recorded and closed so the modal
            // loop ends and the test fails instead of hanging.
            if (!dialog) {
                FConnectError = QStringLiteral("another dialog was shown");
                w->close();
                return;
            }
            // Both choose() and the Connect click may throw Exception. choose() can also catch and
            // rethrow, as the failed-attempt test does, and the message is kept for the
            // assertions.
            try {
                choose(dialog);
                dialog->ConnectBtn->click();
            } catch (const Exception& e) {
                FConnectError = e.Message();
            }
            // A successful connect has already closed the dialog. Otherwise it is rejected so that
            // exec returns and Connect1Click takes its off-line path, which the tests see as the
            // "Database not connected." message.
            if (dialog->isVisible())
                dialog->reject();
        });
        FForm->Connect1Click();
    }

    void ConnectSaved(const QString& name)
    {
        RunConnect(
            [name](TSQLConnectForm* d) { d->TavloAliasCombo1->setCurrentIndex(d->TavloAliasCombo1->findText(name)); });
    }

    void RunAndWait(const QString& text)
    {
        // RunQuery can hand the statement to a worker thread (see the Access test), so the helper
        // polls until no query is running.
        FForm->RunQuery(text);
        // A fatal assertion inside this void helper only leaves the helper; the calling test keeps
        // running unless it checks HasFatalFailure.
        ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
    }

    // Sends only a KeyPress, with no release. The text argument carries the typed character, which
    // is why letters are sent as Qt::Key_unknown with text at 410, while Return and Tab need no
    // text.
    static void Key(QWidget* target, int key, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
    }

    // For menu actions this is the action's visible property, which the window sets per server
    // kind; it does not depend on whether the menu is open.
    bool Shown(QAction* a) const { return a->isVisible(); }
    // Asks whether the tab of this page is shown; the page is looked up by index, so a page
    // outside the tab widget counts as not shown.
    bool PageShown(QTabWidget* tabs, QWidget* page) const { return tabs->isTabVisible(tabs->indexOf(page)); }

    // Every component of the data module is closed.
    void ExpectAllClosed()
    {
        EXPECT_FALSE(OveltDM1->MainADOConnection->Connected());
        EXPECT_TRUE(OveltDM1->MainADOConnection->ConnectionString().isEmpty());
        // Each failing dataset is named in the failure output through its objectName.
        for (TDataSet* q : std::initializer_list<TDataSet*>{
                 OveltDM1->ADOQuery, OveltDM1->MainQuery, OveltDM1->InfoQuery, OveltDM1->ADOInfoQuery,
                 OveltDM1->MSSQLQuery, OveltDM1->MySQLQuery1, OveltDM1->MySQLInfoQuery})
            EXPECT_FALSE(q->Active()) << q->objectName().toStdString();
        EXPECT_FALSE(OveltDM1->MySQLDatabase1->Connected());
        // The management server object is only checked when one exists. Status 0 is the logged-out
        // value, against the 1 the SQL Server 7 tests expect while connected.
        if (FForm->DMOServer()) {
            EXPECT_EQ(FForm->DMOServer()->Status(), 0);
        }
        EXPECT_TRUE(FForm->TablesListBox->count() == 0 && FForm->FieldsListBox->count() == 0 &&
                    FForm->StoredProcsListBox->count() == 0 && FForm->UDFListBox->count() == 0);
        EXPECT_FALSE(FForm->Connected());
        EXPECT_TRUE(FForm->WorkingOffLine());
        EXPECT_TRUE(FForm->Connect1->isEnabled());
        EXPECT_FALSE(FForm->Disconnect1->isEnabled());
        EXPECT_TRUE(FForm->WorkOffLine1->isChecked());
        EXPECT_FALSE(FForm->WorkOffLine1->isEnabled());
        EXPECT_TRUE(FForm->dbcombobox->isHidden());
        EXPECT_EQ(FForm->dbcombobox->count(), 0);
        EXPECT_TRUE(CurrentDatabase.isEmpty());
        EXPECT_TRUE(FForm->StatusPanelText(4).isEmpty());
        EXPECT_TRUE(FForm->ConnectionAlias().isEmpty());
    }

    // Temporary environment whose WorkDir holds the copied driver configuration, the saved
    // connections and any scratch files. It lives as long as the fixture.
    TempEnvironment FEnv;
    // Non-owning; the object belongs to the dialog service installed in SetUp.
    TScriptedDialogs* FDialogs = nullptr;
    // The service in place before SetUp, put back in TearDown.
    std::unique_ptr<TDialogService> FOldDialogs;
    TOveltForm* FForm = nullptr;
    // Message of the last failed connect attempt, or a note that an unexpected dialog appeared;
    // empty means success.
    QString FConnectError;
};

// ---------------------------------------------------------------------------------------------

TEST(ConnectRules, MySQLVersionsAndBacktickQuotes)
{
    // Each case gives the server's version text, the four numbers MySQLVersionNumbers must parse
    // from it, and whether BacktickQuotesFor must allow backtick quoting for them.
    struct Case {
        const char* Text;
        TVersionNumbers Version;
        bool Backticks;
    };
    const Case cases[] = {
        {"3.23.49", {3, 23, 49, 0}, true},
        {"3.23.6", {3, 23, 6, 0}, true},
        {"3.23.5-log", {3, 23, 5, 0}, false},
        {"3.22.99", {3, 22, 99, 0}, false},
        // Later versions whose minor or release part is small still quote.
        {"4.0.12", {4, 0, 12, 0}, true},
        {"10.11.6-MariaDB-0+deb12u1", {10, 11, 6, 0}, true},
        {"8.0.36-0ubuntu0.22.04.1", {8, 0, 36, 0}, true},
        {"", {0, 0, 0, 0}, false},
        {"garbage", {0, 0, 0, 0}, false},
    };
    // Every case is checked even after a failure, and its text labels any mismatch.
    for (const Case& c : cases) {
        const TVersionNumbers v = TOveltForm::MySQLVersionNumbers(QString::fromLatin1(c.Text));
        EXPECT_EQ(v, c.Version) << c.Text;
        EXPECT_EQ(TOveltForm::BacktickQuotesFor(v), c.Backticks) << c.Text;
    }
}

// Here AutoConnectDialog keeps its default, so the first FormActivate opens the connect dialog.
// The handler cancels it and the window must end off-line with a single notice.
TEST_F(Connect, CancelAtStartUpWorksOffLine)
{
    // The first activation shows the dialog, as "Display Connection Dialog at Startup" says.
    bool dialogShown = false;
    WhenModal([&](QWidget* w) {
        // The dialog shown must be the global instance from SetUp, not some other modal window.
        dialogShown = w == SQLConnectForm;
        // Cancel is clicked inside the modal loop, which ends the dialog before FormActivate goes
        // on to its off-line path.
        SQLConnectForm->CancelBtn->click();
    });
    FForm->show();
    FForm->FormActivate();
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(FDialogs->Texts(), QStringList{QStringLiteral("Database not connected.  Editor set to work off line.")});
    EXPECT_FALSE(FForm->Connected());
    EXPECT_TRUE(FForm->WorkingOffLine());
    EXPECT_TRUE(FForm->WorkOffLine1->isChecked());
    EXPECT_TRUE(FForm->WorkOffLine1->isEnabled());
    EXPECT_FALSE(FForm->Disconnect1->isEnabled());
    // After the cancel the window is no longer busy, so commands are not held back by a connect
    // still in progress.
    EXPECT_FALSE(FForm->Busy());
    const QStringList log = LogTexts(FForm);
    // indexOf returns -1 when the entry is missing. The assertion stops before value(initiating +
    // 1) would read the wrong entry, and prints the whole log.
    const qsizetype initiating = log.indexOf(QStringLiteral("Initiating connection."));
    ASSERT_GE(initiating, 0) << log.join(QLatin1Char('\n')).toStdString();
    // The two entries must be adjacent: the window announces the connect attempt and then shows
    // the dialog, with nothing logged between them.
    EXPECT_EQ(log.value(initiating + 1), QStringLiteral("Showing connection window."));

    // The menu item toggles the off-line mode.
    FForm->WorkOffLine1->trigger();
    EXPECT_FALSE(FForm->WorkingOffLine());
    FForm->WorkOffLine1->trigger();
    EXPECT_TRUE(FForm->WorkingOffLine());
}

TEST_F(Connect, AFailedAttemptKeepsTheDialogOpenThenCancelWorksOffLine)
{
    // Way 2 is the directory way (the Access test logs "Connecting via directory."). Pointing it
    // at a missing .mdb makes the Connect click throw.
    ShowOffLine();
    bool stayedOpen = false;
    RunConnect([&](TSQLConnectForm* d) {
        d->SetItemIndex(2);
        d->DirectoryEdit->setText(FEnv.WorkDir() + QStringLiteral("/missing.mdb"));
        // The exception is caught only to check that the dialog is still visible at that moment.
        // It is then rethrown, so RunConnect records the message and rejects the dialog.
        try {
            d->ConnectBtn->click();
        } catch (const Exception&) {
            stayedOpen = d->isVisible();
            throw;
        }
    });
    // A non-empty message shows that the driver failure reached RunConnect rather than being
    // swallowed inside the dialog.
    EXPECT_FALSE(FConnectError.isEmpty());
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(OveltDM1->MainADOConnection->Connected());
    EXPECT_EQ(FDialogs->Texts(), QStringList{QStringLiteral("Database not connected.  Editor set to work off line.")});
    EXPECT_FALSE(FForm->Connected());
    EXPECT_TRUE(FForm->WorkingOffLine());
    EXPECT_FALSE(FForm->Busy());
}

TEST_F(Connect, SampleOverOdbcRunsDisconnectsAndConnectsAgain)
{
    // One saved connection, Sample, over ODBC to the SQLite3 driver on the build's sample.db, with
    // an empty on-connect command.
    WriteSavedConnections(QStringLiteral("[Sample]\r\ndriver=odbc/ado\r\n"
                                         "conn-str=Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;"
                                         "Database=%1\"\r\ncommand=\r\n")
                              .arg(BuildDataDir() + QStringLiteral("/sample.db")));
    ShowOffLine();
    // Two rounds show that a disconnect leaves a state from which the same saved connection
    // connects again with the same results.
    for (int round = 0; round < 2; ++round) {
        ConnectSaved(QStringLiteral("Sample"));
        ASSERT_TRUE(FConnectError.isEmpty()) << FConnectError.toStdString();
        ASSERT_TRUE(FForm->Connected());
        EXPECT_EQ(FForm->ServerKind(), skStandard);
        // Both the window caption and the application title carry the saved connection's name.
        EXPECT_EQ(FForm->windowTitle(), QStringLiteral("Tavlo - Sample"));
        EXPECT_EQ(TestApplication().Title(), QStringLiteral("Tavlo Utility - Sample"));
        // A connection picked from the saved list reports way 3, next to ways 0 to 2 chosen with
        // SetItemIndex in other tests.
        EXPECT_EQ(FForm->ConnectWay(), 3);
        const QStringList tables = Items(FForm->TablesListBox);
        EXPECT_TRUE(tables.contains(QStringLiteral("customers")) && tables.contains(QStringLiteral("orders")))
            << tables.join(QLatin1Char(',')).toStdString();
        EXPECT_FALSE(tables.contains(QStringLiteral("sample"))) << "the file itself is no table";
        EXPECT_FALSE(FForm->Connect1->isEnabled());
        EXPECT_TRUE(FForm->Disconnect1->isEnabled());
        EXPECT_FALSE(FForm->WorkOffLine1->isChecked());
        EXPECT_FALSE(FForm->WorkOffLine1->isEnabled());
        EXPECT_TRUE(FForm->Export1->isEnabled());
        // A standard connection shows none of the script, server status or find-column commands
        // that the MySQL, Access and SQL Server kinds add.
        EXPECT_FALSE(Shown(FForm->BuildScripts1) || Shown(FForm->BuildScriptsMySQL1) || Shown(FForm->BuildScriptAs1) ||
                     Shown(FForm->ServerStatus1) || Shown(FForm->FindColumn1));
        EXPECT_TRUE(FForm->IndexPanel->isHidden());
        EXPECT_FALSE(PageShown(FForm->PageControl1, FForm->MySQLAdminTab));
        EXPECT_TRUE(FForm->dbcombobox->isHidden()) << "a standard connection lists no databases";

        // After the query the window switches to the Results page by itself; the next lines go
        // back to the Query page on purpose.
        RunAndWait(QStringLiteral("select name from customers order by name"));
        EXPECT_GT(FForm->DBResultsModel->rowCount(), 0);
        EXPECT_EQ(FForm->PageControl1->currentWidget(), FForm->ResultsTab);

        // With the Query page current and the editor's tooltip holding a path, the caption after
        // the disconnect shows that path in brackets instead of a connection name.
        FForm->PageControl1->setCurrentWidget(FForm->QueryTab);
        FForm->SyntaxMemo1->setToolTip(QStringLiteral("/tmp/q.sql"));
        FForm->Disconnect1->trigger();
        ExpectAllClosed();
        EXPECT_EQ(FForm->windowTitle(), QStringLiteral("Tavlo [/tmp/q.sql]"));
        // contains() matches the whole entry, so the log text must end in exactly this trailing
        // space.
        EXPECT_TRUE(LogTexts(FForm).contains(QStringLiteral("Disconnected from database ")));
    }
}

TEST_F(Connect, MariaDbListsSwitchesDatabasesAndKeepsTheAdminList)
{
    {
        // The probe lives in its own block, so its session closes before the window connects. An
        // unreachable server skips the test rather than failing it.
        TZMySqlDatabase probe;
        if (!ConnectMySQLTestServer(&probe))
            GTEST_SKIP() << "MariaDB test server not reachable";
    }
    // The process id in the table name keeps concurrent runs against the shared test database from
    // clashing.
    const QString table = QStringLiteral("wbc_connect_%1").arg(QCoreApplication::applicationPid());
    // The password is stored in its protected form, as the saved-connections file keeps it. The
    // second section, "MySQL use", differs only in its on-connect command, which is exercised at
    // 450.
    const QString saved = QStringLiteral("[MySQL]\r\ndriver=MySQL\r\nhost=127.0.0.1\r\nport=%1\r\nuser=tavlo\r\n"
                                         "pass=%2\r\ncatalog=tavlo_test\r\n")
                              .arg(MySqlTestPort(), ProtectPassword(QStringLiteral("tavlo-test")));
    WriteSavedConnections(saved + QStringLiteral("[MySQL use]\r\ndriver=MySQL\r\nhost=127.0.0.1\r\nport=%1\r\n"
                                                 "user=tavlo\r\npass=%2\r\ncatalog=tavlo_test\r\n"
                                                 "command=use information_schema\r\n")
                                      .arg(MySqlTestPort(), ProtectPassword(QStringLiteral("tavlo-test"))));
    {
        // Seeds the administration list of alias "MySQL", kept as value names under
        // AliasInfo\MySQL with empty data. After the connect it should show tavlo_test, and that
        // name should be missing from the available list.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(SettingsKey + QStringLiteral("\\DBInfo\\AliasInfo\\MySQL"), true));
        reg.WriteString(QStringLiteral("tavlo_test"), QString());
    }
    ShowOffLine();
    ConnectSaved(QStringLiteral("MySQL"));
    ASSERT_TRUE(FConnectError.isEmpty()) << FConnectError.toStdString();
    ASSERT_TRUE(FForm->Connected());
    RunAndWait(QStringLiteral("create table %1 (id int)").arg(table));
    EXPECT_TRUE(Items(FForm->TablesListBox).contains(table)) << "a command refreshes the lists";

    EXPECT_EQ(FForm->ServerKind(), skMySQL);
    EXPECT_TRUE(FForm->StatusPanelText(4).startsWith(QStringLiteral("MySQL Server ")));
    // The version reaches status panel 4 as "MySQL Server ..." while ServerVersionText is empty,
    // so the panel is the place to read it.
    EXPECT_TRUE(FForm->ServerVersionText().isEmpty()) << "the binding empties it; the panel keeps it";
    EXPECT_GE(FForm->MySQLVersion().Major, 5);
    // A MariaDB of major version 5 or later passes BacktickQuotesFor, so the global switch is on
    // after the connect.
    EXPECT_TRUE(UseBacktickQuotes);
    EXPECT_EQ(CurrentDatabase, QStringLiteral("tavlo_test"));
    EXPECT_EQ(FForm->dbcombobox->currentText(), QStringLiteral("tavlo_test"));
    EXPECT_TRUE(Items(FForm->dbcombobox).contains(QStringLiteral("information_schema")));
    EXPECT_EQ(Items(FForm->lbAdminDatabases), QStringList{QStringLiteral("tavlo_test")});
    EXPECT_FALSE(Items(FForm->lbAvailableDatabases).contains(QStringLiteral("tavlo_test")));
    EXPECT_TRUE(Items(FForm->lbAvailableDatabases).contains(QStringLiteral("information_schema")));
    EXPECT_TRUE(Shown(FForm->BuildScripts1) && Shown(FForm->BuildScriptsMySQL1) && Shown(FForm->BuildScriptAs1) &&
                Shown(FForm->ServerStatus1) && Shown(FForm->MySQLVariables1) && Shown(FForm->FindColumn1));
    EXPECT_TRUE(PageShown(FForm->PageControl1, FForm->MySQLAdminTab));
    EXPECT_FALSE(FForm->IndexPanel->isHidden());
    EXPECT_FALSE(FForm->dbcombobox->isHidden());
    EXPECT_EQ(FForm->windowTitle(), QStringLiteral("Tavlo - MySQL"));
    const QStringList log = LogTexts(FForm);
    EXPECT_TRUE(log.contains(QStringLiteral("Default Database: tavlo_test")));
    EXPECT_TRUE(log.contains(QStringLiteral("MySQL")));

    // Typed text switches nothing until Enter.
    QLineEdit* edit = FForm->dbcombobox->lineEdit();
    // The edit text is cleared and the name is typed one character at a time. The combo only
    // records that a name was typed; CurrentDatabase stays tavlo_test until Return commits it.
    FForm->dbcombobox->setEditText(QString());
    for (QChar c : QStringLiteral("information_schema"))
        Key(edit, Qt::Key_unknown, QString(c));
    EXPECT_EQ(FForm->dbcombobox->currentText(), QStringLiteral("information_schema"));
    EXPECT_TRUE(FForm->DatabaseTyped());
    EXPECT_EQ(CurrentDatabase, QStringLiteral("tavlo_test"));
    // Return commits the typed name: the flag clears, the database changes, the tables list is
    // reloaded from information_schema and the change is logged.
    Key(edit, Qt::Key_Return);
    EXPECT_FALSE(FForm->DatabaseTyped());
    EXPECT_EQ(CurrentDatabase, QStringLiteral("information_schema"));
    EXPECT_TRUE(Items(FForm->TablesListBox).contains(QStringLiteral("TABLES")));
    EXPECT_TRUE(LogTexts(FForm).contains(QStringLiteral("Changed Database to information_schema")));

    // A name the server refuses is reported and switches nothing.
    FDialogs->Messages.clear();
    FForm->dbcombobox->setEditText(QStringLiteral("wbc_no_such_database"));
    // Tab commits the typed name as Return does. A name the server rejects produces exactly one
    // message and leaves the database and tables list as they were.
    Key(edit, Qt::Key_Tab);
    EXPECT_EQ(FDialogs->Messages.size(), 1U);
    EXPECT_EQ(CurrentDatabase, QStringLiteral("information_schema"));
    EXPECT_TRUE(Items(FForm->TablesListBox).contains(QStringLiteral("TABLES")));

    // A pick from the list switches at once.
    FForm->dbcombobox->setCurrentIndex(FForm->dbcombobox->findText(QStringLiteral("tavlo_test")));
    emit FForm->dbcombobox->activated(FForm->dbcombobox->currentIndex());
    EXPECT_EQ(CurrentDatabase, QStringLiteral("tavlo_test"));
    EXPECT_TRUE(Items(FForm->TablesListBox).contains(table));
    RunAndWait(QStringLiteral("drop table %1").arg(table));

    // Disconnecting writes the administration list back and closes the native session too.
    FForm->lbAdminDatabases->addItem(QStringLiteral("information_schema"));
    // Disconnecting writes the list back and also empties the widget, which ExpectAllClosed does
    // not cover and the next line checks.
    FForm->Disconnect1Click();
    ExpectAllClosed();
    EXPECT_EQ(Items(FForm->lbAdminDatabases), QStringList{});
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly(SettingsKey + QStringLiteral("\\DBInfo\\AliasInfo\\MySQL")));
        QStringList names;
        reg.GetValueNames(names);
        // Registry value names come back in no promised order, so they are sorted before the
        // comparison.
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("information_schema"), QStringLiteral("tavlo_test")}));
    }

    // An on-connect "use" switches the database once connected.
    ConnectSaved(QStringLiteral("MySQL use"));
    ASSERT_TRUE(FConnectError.isEmpty()) << FConnectError.toStdString();
    EXPECT_EQ(CurrentDatabase, QStringLiteral("information_schema"));
    EXPECT_EQ(FForm->dbcombobox->currentText(), QStringLiteral("information_schema"));
    EXPECT_TRUE(Items(FForm->TablesListBox).contains(QStringLiteral("TABLES")));
    EXPECT_TRUE(LogTexts(FForm).contains(QStringLiteral("OnConnectCommand: use information_schema")));
    FForm->Disconnect1Click();
    ExpectAllClosed();
}

// Regression: the administration list of a saved connection named only with backslashes was
// kept under DBInfo\AliasInfo itself, so disconnecting deleted every stored login there and
// connecting listed the logins' names as databases.
TEST_F(Connect, AliasThatMakesNoKeyLeavesTheStoredLoginsAlone)
{
    {
        TZMySqlDatabase probe;
        if (!ConnectMySQLTestServer(&probe))
            GTEST_SKIP() << "MariaDB test server not reachable";
    }
    // The value seeded here stands for another saved connection's stored login directly under
    // AliasInfo. It must survive every connect and disconnect below.
    const QString loginsKey = SettingsKey + QStringLiteral("\\DBInfo\\AliasInfo");
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(loginsKey, true));
        reg.WriteString(QStringLiteral("other saved"), QStringLiteral("ann|x"));
    }
    // The C++ literals are one backslash and three backslashes. Neither gives a usable subkey
    // name, and each alias is tried in turn with the same checks.
    for (const QString& alias : {QStringLiteral("\\"), QStringLiteral("\\\\\\")}) {
        WriteSavedConnections(QStringLiteral("[%1]\r\ndriver=MySQL\r\nhost=127.0.0.1\r\nport=%2\r\nuser=tavlo\r\n"
                                             "pass=%3\r\ncatalog=tavlo_test\r\n")
                                  .arg(alias, MySqlTestPort(), ProtectPassword(QStringLiteral("tavlo-test"))));
        // The saved file is rewritten before each connect, so the combo offers only the alias
        // under test.
        ShowOffLine();
        ConnectSaved(alias);
        ASSERT_TRUE(FConnectError.isEmpty()) << FConnectError.toStdString();
        ASSERT_TRUE(FForm->Connected());
        // The stored login's name must not turn up as an administration database.
        EXPECT_FALSE(Items(FForm->lbAdminDatabases).contains(QStringLiteral("other saved"))) << alias.toStdString();
        // The name added before the disconnect must not be written into AliasInfo itself; 492
        // checks that no such value appeared there.
        FForm->lbAdminDatabases->addItem(QStringLiteral("tavlo_test"));
        FForm->Disconnect1Click();
        ExpectAllClosed();

        TRegistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly(loginsKey)) << alias.toStdString();
        EXPECT_EQ(reg.ReadString(QStringLiteral("other saved")), QStringLiteral("ann|x")) << alias.toStdString();
        EXPECT_FALSE(reg.ValueExists(QStringLiteral("tavlo_test"))) << alias.toStdString();
    }
}

// Regression: the splitter knew only the end of the text as a delimiter, and knew no server's
// own reading of a literal; now each connection sets it up for the server it reaches.
TEST_F(Connect, EachConnectionSplitsScriptsAsItsServerReadsThem)
{
    {
        TZMySqlDatabase probe;
        if (!ConnectMySQLTestServer(&probe))
            GTEST_SKIP() << "MariaDB test server not reachable";
    }
    // A new file in the working directory, so table k only exists once this script creates it.
    const QString file = QDir(FEnv.WorkDir()).filePath(QStringLiteral("kinds.db"));
    const QString table = QStringLiteral("wbc_kinds_%1").arg(QCoreApplication::applicationPid());
    WriteSavedConnections(QStringLiteral("[Lite]\r\ndriver=odbc/ado\r\nconn-str=Provider=MSDASQL.1;Extended "
                                         "Properties=\"Driver=SQLite3;Database=%1\"\r\n"
                                         "[MySQL]\r\ndriver=MySQL\r\nhost=127.0.0.1\r\nport=%2\r\nuser=tavlo\r\n"
                                         "pass=%3\r\ncatalog=tavlo_test\r\n")
                              .arg(file, MySqlTestPort(), ProtectPassword(QStringLiteral("tavlo-test"))));
    ShowOffLine();
    // Elsewhere a backslash is a character of its own: 'C:\' ends there.
    ConnectSaved(QStringLiteral("Lite"));
    ASSERT_TRUE(FConnectError.isEmpty()) << FConnectError.toStdString();
    ASSERT_EQ(FForm->ServerKind(), skStandard);
    // In C++ source 'C:\\' is the SQL literal 'C:\', and to SQLite the quote after the backslash
    // closes it. The following semicolon ends the statement, while the one inside 'x;y' must not,
    // which gives three statements.
    FForm->SyntaxMemo1->SetText(QStringLiteral("create table k (v varchar(20));\ninsert into k values ('C:\\');\n"
                                               "insert into k values ('x;y')"));
    FForm->RunButtonClick();
    // Any message box raised while the script ran would mean a statement was cut in the wrong
    // place.
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    // Read back through a separate SQLite client in sorted order; "C:\" sorts before "x;y" because
    // 'C' comes before 'x'.
    EXPECT_EQ(SqliteClientRows(file, QStringLiteral("select v from k order by v")),
              (QStringList{QStringLiteral("C:\\"), QStringLiteral("x;y")}));
    FForm->Disconnect1->trigger();

    // On MySQL it escapes the quote behind it.
    ConnectSaved(QStringLiteral("MySQL"));
    ASSERT_TRUE(FConnectError.isEmpty()) << FConnectError.toStdString();
    ASSERT_EQ(FForm->ServerKind(), skMySQL);
    // Here 'don\'t; stop' is a single literal because MySQL reads \' as an escaped quote. The
    // semicolon after "don't" must stay inside it, which gives four statements.
    FForm->SyntaxMemo1->SetText(
        QStringLiteral("drop table if exists %1;\ncreate table %1 (v varchar(20));\n"
                       "insert into %1 values ('don\\'t; stop');\ninsert into %1 values ('x;y')")
            .arg(table));
    FForm->RunButtonClick();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    // Checked with a separate MariaDB client; "don't; stop" sorts before "x;y".
    EXPECT_EQ(MariaDbClientRows(QStringLiteral("select v from %1 order by v").arg(table)),
              (QStringList{QStringLiteral("don't; stop"), QStringLiteral("x;y")}));
    RunAndWait(QStringLiteral("drop table %1").arg(table));
}

// Regression: the status panels kept their widths for a font of 5-pixel characters, so the
// window here showed the server version cut short.
TEST_F(Connect, TheServerVersionShowsWholeAtTheWindowsBuiltSize)
{
    {
        TZMySqlDatabase probe;
        if (!ConnectMySQLTestServer(&probe))
            GTEST_SKIP() << "MariaDB test server not reachable";
    }
    WriteSavedConnections(QStringLiteral("[MySQL]\r\ndriver=MySQL\r\nhost=127.0.0.1\r\nport=%1\r\nuser=tavlo\r\n"
                                         "pass=%2\r\ncatalog=tavlo_test\r\n")
                              .arg(MySqlTestPort(), ProtectPassword(QStringLiteral("tavlo-test"))));
    ShowOffLine();
    ConnectSaved(QStringLiteral("MySQL"));
    ASSERT_TRUE(FConnectError.isEmpty()) << FConnectError.toStdString();
    ASSERT_TRUE(FForm->Connected());
    // Lets pending layout and resize events run before the sizes are measured.
    QApplication::processEvents();
    // The size the settings give a first start.
    EXPECT_EQ(FForm->size(), Scaled(QSize(620, 480)));
    const QLabel* panel = FForm->StatusPanels[4];
    ASSERT_TRUE(panel->text().startsWith(QStringLiteral("MySQL Server "))) << panel->text().toStdString();
    // The text fits inside the label's contents rectangle, so the version is not clipped.
    EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel->text()));
    // The room the label asks for, its frame and indent included.
    EXPECT_GE(panel->width(), panel->sizeHint().width());
    FForm->Disconnect1Click();
}

TEST_F(Connect, AccessFileByDirectory)
{
    const QString file = FEnv.WorkDir() + QStringLiteral("/shop.mdb");
    // The Access fixture is copied into the working directory under a new name. The test is
    // skipped when the fixture is absent.
    if (!QFile::copy(QStringLiteral("/work/shared/fixtures/access/testV2000.mdb"), file))
        GTEST_SKIP() << "the Access fixture is missing";
    ShowOffLine();
    RunConnect([&](TSQLConnectForm* d) {
        // Way 2 connects by a file path typed into the directory field, and the caption then names
        // that path.
        d->SetItemIndex(2);
        d->DirectoryEdit->setText(file);
    });
    ASSERT_TRUE(FConnectError.isEmpty()) << FConnectError.toStdString();
    ASSERT_TRUE(FForm->Connected());
    EXPECT_EQ(FForm->ServerKind(), skAccess);
    EXPECT_TRUE(FForm->StatusPanelText(4).startsWith(QStringLiteral("MS Access Version ")));
    EXPECT_EQ(FForm->windowTitle(), QStringLiteral("Tavlo - ") + file);
    const QStringList log = LogTexts(FForm);
    EXPECT_TRUE(log.contains(QStringLiteral("Connecting via directory.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Connected to ") + file));
    ASSERT_GT(FForm->TablesListBox->count(), 0);
    // Access shows the three script commands but not the server status or find-column commands.
    EXPECT_TRUE(Shown(FForm->BuildScripts1) && Shown(FForm->BuildScriptsMySQL1) && Shown(FForm->BuildScriptAs1));
    EXPECT_FALSE(Shown(FForm->ServerStatus1) || Shown(FForm->FindColumn1));
    EXPECT_FALSE(FForm->IndexPanel->isHidden());
    EXPECT_FALSE(FForm->dbcombobox->isHidden());

    // Statements of Access connections run on the worker.
    RunAndWait(QStringLiteral("select * from [%1]").arg(FForm->TablesListBox->item(0)->text()));
    EXPECT_EQ(FForm->PageControl1->currentWidget(), FForm->ResultsTab);
    FForm->Disconnect1Click();
    ExpectAllClosed();
}

TEST_F(Connect, SqlServerVersionsDecideTheKind)
{
    // Points the FreeTDS library at the test configuration for the whole process; the variable is
    // left set after the test.
    qputenv("FREETDSCONF", (SourceDir() + QStringLiteral("/tests/tds/freetds.conf")).toUtf8());
    struct Case {
        const char* Name;
        int ProductVersion;
        QString VersionText;
        // The first answer queued in the scripted dialogs; it is only used when the server returns
        // no version row.
        int Answer; // to "Could not determine MSSQL Version."
        TServerKind Kind;
        QString Panel;
    };
    // In each case the product version 0x60032 is below 0x80000, so xp_msver reports "6.50.201".
    // When @@version answers, the panel shows that text with "Version" added and the parenthesised
    // part dropped. When it is silent, Cancel keeps 6.5 and Ok takes 7.x.
    const Case cases[] = {
        {"6.5 answering", 0x60032, QStringLiteral("Microsoft SQL Server  6.50 - 6.50.201 (Intel X86)"), mrOk, skMSSQL,
         QStringLiteral("Microsoft SQL Server Version 6.50 - 6.50.201 ")},
        {"6.5 silent, taken as 6.5", 0x60032, QString(), mrCancel, skMSSQL,
         QStringLiteral("Server did not report version.(6.5?)")},
        {"6.5 silent, taken as 7.x", 0x60032, QString(), mrOk, skMSSQL7,
         QStringLiteral("Server did not report version.(7.x?)")},
    };
    ShowOffLine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh TDS server for each case, stopped when the iteration ends. A start failure skips
        // the remaining cases as well.
        TdsServer server;
        if (const QString why = server.Start(SqlServerScenario(c.ProductVersion, c.VersionText)); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        WriteSavedConnections(QStringLiteral("[Old]\r\ndriver=odbc/ado\r\nconn-str=%1\r\n")
                                  .arg(server.ConnectionString(QStringLiteral("sa"), QStringLiteral("pw"))));
        FDialogs->Messages.clear();
        // Exactly one answer is queued; only the silent cases ask the question, which the message
        // count at 632 confirms.
        FDialogs->Answers = {c.Answer};
        ConnectSaved(QStringLiteral("Old"));
        ASSERT_TRUE(FConnectError.isEmpty()) << FConnectError.toStdString();
        ASSERT_TRUE(FForm->Connected());
        EXPECT_EQ(FForm->ServerKind(), c.Kind);
        EXPECT_EQ(FForm->StatusPanelText(4), c.Panel);
        EXPECT_EQ(FDialogs->Messages.size(), c.VersionText.isEmpty() ? 1U : 0U);
        EXPECT_TRUE(Shown(FForm->FindColumn1));
        // Of the three rows sp_tables returns, the SYSTEM TABLE row is dropped and the view is
        // kept.
        EXPECT_EQ(Items(FForm->TablesListBox), (QStringList{QStringLiteral("orders"), QStringLiteral("order view")}))
            << "system tables are filtered";
        // As a 6.5 server the databases come from sp_databases into the combo, and script building
        // and the index panel stay hidden. Taken as 7.x without a management install, the
        // procedure list stays empty.
        if (c.Kind == skMSSQL) {
            EXPECT_EQ(Items(FForm->dbcombobox), (QStringList{QStringLiteral("master"), QStringLiteral("shop")}));
            EXPECT_FALSE(Shown(FForm->BuildScripts1));
            EXPECT_TRUE(FForm->IndexPanel->isHidden());
        } else {
            // Without a management login there is nothing of it to list.
            EXPECT_EQ(FForm->StoredProcsListBox->count(), 0);
            EXPECT_TRUE(Shown(FForm->BuildScripts1));
        }
        // The Procs page stays hidden in all three cases; the management test below is where it
        // appears.
        EXPECT_FALSE(PageShown(FForm->PageControl2, FForm->ProcsTab));
        FForm->Disconnect1Click();
        ExpectAllClosed();
    }
}

TEST_F(Connect, SqlServer7ListsThroughTheManagementObjects)
{
    qputenv("FREETDSCONF", (SourceDir() + QStringLiteral("/tests/tds/freetds.conf")).toUtf8());
    TdsServer server;
    // The session starts in the login's default database, as the server does it.
    QJsonObject scenario = SqlServerScenario(0x80000 | 2039, QString());
    // The session starts in Sales, so CurrentDatabase comes from the server session and not from
    // any saved catalog.
    scenario.insert(QStringLiteral("database"), QStringLiteral("Sales"));
    if (const QString why = server.Start(scenario); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // A fake management layer in place of the real one: it accepts sa/pw, gives sa the default
    // database Sales, and holds two procedures and one function in Sales, plus a master database.
    TFakeDMOInstall fake;
    fake.Server().AcceptedLogins.insert(QStringLiteral("sa"), QStringLiteral("pw"));
    fake.Server().Logins = {{QStringLiteral("sa"), QStringLiteral("Sales")}};
    TFakeDMODatabase& sales = fake.Server().AddDatabase(QStringLiteral("Sales"));
    for (const char* name : {"spOrders", "spTotals"}) {
        dmo::TDMOProcedureFacts p;
        p.Name = QLatin1String(name);
        p.Owner = QStringLiteral("dbo");
        sales.Procedures.push_back(p);
    }
    dmo::TDMOFunctionFacts fn;
    fn.Name = QStringLiteral("fnTax");
    fn.Owner = QStringLiteral("dbo");
    sales.Functions.push_back(fn);
    fake.Server().AddDatabase(QStringLiteral("master"));
    WriteSavedConnections(QStringLiteral("[Sales]\r\ndriver=odbc/ado\r\nconn-str=%1\r\n")
                              .arg(server.ConnectionString(QStringLiteral("sa"), QStringLiteral("pw"))));
    ShowOffLine();
    ConnectSaved(QStringLiteral("Sales"));
    ASSERT_TRUE(FConnectError.isEmpty()) << FConnectError.toStdString();
    ASSERT_TRUE(FForm->Connected());
    EXPECT_EQ(FForm->ServerKind(), skMSSQL7);
    EXPECT_EQ(FForm->StatusPanelText(4), QStringLiteral("MSSQL Server Version 8.00.2039"));
    EXPECT_EQ(CurrentDatabase, QStringLiteral("Sales")) << "the session's database";
    EXPECT_EQ(Items(FForm->StoredProcsListBox), (QStringList{QStringLiteral("spOrders"), QStringLiteral("spTotals")}));
    // One checked-out flag per listed procedure, in list order, and neither procedure is checked
    // out.
    EXPECT_EQ(FForm->CheckedOutProcs(), (std::vector<bool>{false, false}));
    EXPECT_EQ(Items(FForm->UDFListBox), QStringList{QStringLiteral("fnTax")});
    EXPECT_TRUE(PageShown(FForm->PageControl2, FForm->ProcsTab));
    EXPECT_TRUE(PageShown(FForm->PageControl2, FForm->UDFTab));
    // Sales is added before master, yet the combo lists master first, and the names come from the
    // management layer's databases rather than from sp_databases.
    EXPECT_EQ(Items(FForm->dbcombobox), (QStringList{QStringLiteral("master"), QStringLiteral("Sales")}));
    EXPECT_EQ(FForm->dbcombobox->currentText(), QStringLiteral("Sales"));
    EXPECT_EQ(Items(FForm->TablesListBox), (QStringList{QStringLiteral("orders"), QStringLiteral("order view")}));
    EXPECT_TRUE(Shown(FForm->BuildScripts1) && Shown(FForm->BuildScriptsMySQL1) && Shown(FForm->FindColumn1));
    EXPECT_FALSE(Shown(FForm->BuildScriptAs1) || Shown(FForm->ServerStatus1));
    EXPECT_FALSE(FForm->IndexPanel->isHidden());
    ASSERT_TRUE(FForm->DMOServer());
    // The management server is logged in (status 1) while connected. It still exists after the
    // disconnect, at status 0 (see 699).
    EXPECT_EQ(FForm->DMOServer()->Status(), 1);
    FForm->Disconnect1Click();
    ExpectAllClosed();
    EXPECT_EQ(FForm->DMOServer()->Status(), 0);
}

// The developer switches decide the kind with the connect dialog's routines: SQL Server by its
// version, MySQL over ODBC as a standard connection, skMySQL for the native client alone.
TEST_F(Connect, CommandLineSwitchesDecideTheKindAsTheDialogDoes)
{
    qputenv("FREETDSCONF", (SourceDir() + QStringLiteral("/tests/tds/freetds.conf")).toUtf8());
    // The probe stays open for the whole test, so onMaria can create the table before the cases
    // and drop it afterwards.
    TZMySqlDatabase probe;
    const bool maria = ConnectMySQLTestServer(&probe);
    auto onMaria = [&probe](const QString& sql) {
        TZMySqlQuery q;
        q.SetDatabase(&probe);
        q.SetSQL({sql});
        q.ExecSQL();
    };
    if (maria)
        onMaria(QStringLiteral("create table if not exists tavlo_test.switch_t (id int)"));
    // Two TDS servers run at once: one as 6.5 with a version answer, and one at or above 0x80000
    // with a silent @@version.
    TdsServer old, current;
    if (const QString why =
            old.Start(SqlServerScenario(0x60032, QStringLiteral("Microsoft SQL Server  6.50 - 6.50.201")));
        !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    if (const QString why = current.Start(SqlServerScenario(0x80000 | 2039, QString())); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // SQL Server 2000 gets the management login, as through the dialog.
    TFakeDMOInstall fake;
    fake.Server().AcceptedLogins.insert(QStringLiteral("sa"), QStringLiteral("pw"));
    fake.Server().AddDatabase(QStringLiteral("master"));
    // The connection string leaves the password out. Each case passes it as the second argument of
    // ConnectFromCommandLine.
    auto withoutPassword = [](const TdsServer& server) {
        return QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;User ID=sa").arg(server.Port());
    };
    // Each case gives the switch and its value, the separate password, the kind the window must
    // reach and one table the list must show. The value of --mysql is host:port:user:database.
    const struct {
        const char* name;
        QStringList arguments;
        QString password;
        TServerKind kind;
        QString table; // one the tables list shows
    } cases[] = {
        {"SQL Server 6.5",
         {QStringLiteral("--connect"), withoutPassword(old)},
         QStringLiteral("pw"),
         skMSSQL,
         QStringLiteral("orders")},
        {"SQL Server 2000",
         {QStringLiteral("--connect"), withoutPassword(current)},
         QStringLiteral("pw"),
         skMSSQL7,
         QStringLiteral("orders")},
        {"SQLite over ODBC",
         {QStringLiteral("--connect"),
          QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"")
              .arg(BuildDataDir() + QStringLiteral("/sample.db"))},
         QString(),
         skStandard,
         QStringLiteral("customers")},
        {"MariaDB over ODBC",
         {QStringLiteral("--connect"),
          QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB Unicode};Server=127.0.0.1;"
                         "Port=%1;Database=tavlo_test\";User ID=tavlo")
              .arg(MySqlTestPort())},
         QStringLiteral("tavlo-test"),
         skStandard,
         QStringLiteral("switch_t")},
        {"MariaDB natively",
         {QStringLiteral("--mysql"), QStringLiteral("127.0.0.1:%1:tavlo:tavlo_test").arg(MySqlTestPort())},
         QStringLiteral("tavlo-test"),
         skMySQL,
         QStringLiteral("switch_t")},
    };
    ShowOffLine();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table name doubles as the marker for the MariaDB cases, which are skipped when the
        // probe could not connect.
        if (!maria && c.table == QLatin1String("switch_t"))
            continue; // the MariaDB test server cannot be reached
        ASSERT_NO_THROW(FForm->ConnectFromCommandLine(c.arguments, c.password));
        EXPECT_TRUE(FForm->Connected());
        EXPECT_EQ(FForm->ServerKind(), c.kind);
        EXPECT_TRUE(Items(FForm->TablesListBox).contains(c.table))
            << Items(FForm->TablesListBox).join(u',').toStdString();
        // The native MySQL session is open only for the skMySQL case; MariaDB over ODBC uses the
        // ADO connection.
        EXPECT_EQ(OveltDM1->MySQLDatabase1->Connected(), c.kind == skMySQL);
        // The caption names the connection, and no longer once it is closed, on any page.
        const QString title = FForm->windowTitle();
        if (c.kind == skMySQL) {
            EXPECT_EQ(title, QStringLiteral("Tavlo - 127.0.0.1"));
        } else {
            // "Tavlo - " is 8 characters, so a size above 10 means the caption names at least 3
            // characters of the connection.
            EXPECT_TRUE(title.startsWith(QStringLiteral("Tavlo - ")) && title.size() > 10) << title.toStdString();
        }
        // The Results page is made current before disconnecting. The caption must still drop back
        // to just "Tavlo", whichever page is showing.
        FForm->PageControl1->setCurrentWidget(FForm->ResultsTab);
        FForm->Disconnect1Click();
        EXPECT_EQ(FForm->windowTitle(), QStringLiteral("Tavlo"));
        ExpectAllClosed();
    }
    if (maria)
        onMaria(QStringLiteral("drop table tavlo_test.switch_t"));
}

// PostgreSQL's ODBC driver reads a braced data source or user name braces and all. The window
// connects to a data source of it through the dialog's "By Alias" and through "--connect" with an
// MSDASQL string and its password from the environment, and the session is the data source's
// database as the user given; the tables list is the database's own.
TEST_F(Connect, PostgreSqlDataSourceByAliasAndFromTheCommandLine)
{
    // A test server that was started but is not usable fails the test; one that was never started
    // skips it.
    if (const QString why = PostgreSqlTestServerProblem(); !why.isEmpty()) {
        if (PostgreSqlTestServerStarted())
            FAIL() << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    // A separate ODBC session prepares the table, so the window's own tables list must find it.
    TADOConnection admin;
    admin.SetConnectionString(PostgreSqlOdbcConnectionString());
    admin.Open();
    admin.Execute(QStringLiteral("drop table if exists pg_window_t"));
    admin.Execute(QStringLiteral("create table pg_window_t (id int)"));
    // A DSN PgShop pointing at the test database, written into the working directory; WriteFile
    // returns the file's path for ODBCINI.
    const QString ini = FEnv.WriteFile(QStringLiteral("odbc.ini"),
                                       QStringLiteral("[PgShop]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\n"
                                                      "Port=%1\nDatabase=tavlo_test\n")
                                           .arg(PostgreSqlTestPort())
                                           .toUtf8());
    // The previous ODBCINI is kept and put back after the loop, before the table is dropped.
    const QByteArray oldIni = qgetenv("ODBCINI");
    qputenv("ODBCINI", QFile::encodeName(ini));
    ShowOffLine();
    // The same data source is reached through the dialog's alias way and through --connect. Each
    // must reach the same session user and database.
    const struct {
        const char* way;
        std::function<void()> connect;
    } ways[] = {
        {"By Alias",
         [this] {
             RunConnect([](TSQLConnectForm* d) {
                 d->AliasCombo->LoadDataSources(); // the dialog was made before the test's odbc.ini
                 // Way 1 is "By Alias"; the user and password typed here are the ones the session
                 // must run as.
                 d->SetItemIndex(1);
                 d->AliasCombo->setCurrentIndex(d->AliasCombo->findText(QStringLiteral("PgShop")));
                 d->UserEdit->setText(QStringLiteral("tavlo"));
                 d->PasswordEdit->setText(QStringLiteral("tavlo-test"));
             });
         }},
        {"--connect",
         [this] {
             // This list starts with the program name, while the switch test above passes lists
             // that start at "--connect"; the file uses both shapes.
             FForm->ConnectFromCommandLine({QStringLiteral("tavlo"), QStringLiteral("--connect"),
                                            QStringLiteral("Provider=MSDASQL.1;Data Source=PgShop;User ID=tavlo")},
                                           QStringLiteral("tavlo-test"));
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        // The EXPECT forms let the second way still run after the first fails; 846 skips the
        // checks that need a live connection.
        EXPECT_NO_THROW(w.connect());
        EXPECT_TRUE(FConnectError.isEmpty()) << FConnectError.toStdString();
        EXPECT_TRUE(FForm->Connected());
        if (!FForm->Connected())
            continue;
        EXPECT_EQ(FForm->ServerKind(), skStandard);
        // The query runs on the window's own connection and reads row 0: column 0 is the session
        // user and column 1 the database.
        TADOQuery q;
        q.SetConnection(OveltDM1->MainADOConnection);
        q.SQL() << QStringLiteral("select current_user, current_database()");
        q.Open();
        EXPECT_EQ(q.StorePtr()->TextAt(0, 0), QStringLiteral("tavlo"));
        EXPECT_EQ(q.StorePtr()->TextAt(0, 1), QStringLiteral("tavlo_test"));
        q.Close();
        EXPECT_TRUE(Items(FForm->TablesListBox).contains(QStringLiteral("pg_window_t")))
            << Items(FForm->TablesListBox).join(u',').toStdString();
        FForm->Disconnect1Click();
        ExpectAllClosed();
    }
    qputenv("ODBCINI", oldIni);
    admin.Execute(QStringLiteral("drop table pg_window_t"));
}

// A SQL Server 2019 whose session starts in Shop, answering the management layer's catalogue
// queries (one procedure, one function) and the window's own questions.
QJsonObject ManagedSqlServerScenario()
{
    using namespace dmotds;
    // The rules describe the server version and its database list, plus one catalogue row each for
    // procedures ('P') and for function types 'FN', 'IF' and 'TF'. Each row holds a name, an owner
    // and 0.
    TRules r;
    r.Server(QStringLiteral("15.0.2000.5"), 15 << 16, {QStringLiteral("master"), QStringLiteral("Shop")});
    r.Objects(QStringLiteral("'P'"), {QJsonArray{QStringLiteral("AddOrder"), QStringLiteral("dbo"), 0}});
    r.Objects(QStringLiteral("'FN', 'IF', 'TF'"), {QJsonArray{QStringLiteral("fnTax"), QStringLiteral("dbo"), 0}});
    // The data layer asks for the version in its own words.
    r.Exact(QStringLiteral("master.dbo.xp_msver productversion"),
            ResultSet({"Index:INT", "Name:SYSNAME", "Internal_Value:INT", "Character_Value:NVARCHAR(128)"},
                      {QJsonArray{2, QStringLiteral("ProductVersion"), 15 << 16, QStringLiteral("15.0.2000.5")}}));
    // The @@version answer is appended to the generated rules. Its single column has an empty
    // name, written as ":NVARCHAR(200)".
    QJsonArray rules = r.Rules();
    rules.append(
        QJsonObject{{QStringLiteral("sql"), QStringLiteral("select @@version")},
                    {QStringLiteral("response"),
                     ResultSet({QStringLiteral(":NVARCHAR(200)")},
                               {QJsonArray{QStringLiteral("Microsoft SQL Server 2019 (RTM) - 15.0.2000.5 (X64)")}})}});
    // sp_tables returns one TABLE row, orders, in Shop. The users, databases and starting database
    // sit beside the statement rules.
    return QJsonObject{
        {QStringLiteral("users"), QJsonObject{{QStringLiteral("sa"), QStringLiteral("pw")}}},
        {QStringLiteral("databases"), QJsonArray{QStringLiteral("master"), QStringLiteral("Shop")}},
        // The session starts in Shop, not in the master the management layer logs in to.
        {QStringLiteral("database"), QStringLiteral("Shop")},
        {QStringLiteral("procedures"),
         QJsonArray{QJsonObject{
             {QStringLiteral("name"), QStringLiteral("sp_tables")},
             {QStringLiteral("response"),
              QJsonArray{QJsonObject{
                  {QStringLiteral("rows"),
                   QJsonArray{QJsonArray{QStringLiteral("Shop"), QStringLiteral("dbo"), QStringLiteral("orders"),
                                         QStringLiteral("TABLE"), QJsonValue()}}}}}}}}},
        {QStringLiteral("statements"), rules}};
}

// Regression: "--connect" to SQL Server took the connection over without the management login,
// so the Procs and UDFs pages stayed hidden, the status bar showed the driver's version and the
// caption named nothing. Both ways in give the same session, managed through the real management
// layer over FreeTDS.
TEST_F(Connect, CommandLineSqlServerGetsTheDialogsSession)
{
    const QJsonObject scenario = ManagedSqlServerScenario();
    TdsServer server;
    if (const QString why = server.Start(scenario); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // The management layer logs in to the server by the name the server gives itself.
    QJsonObject named = scenario;
    named.insert(QStringLiteral("server_name"), QStringLiteral("127.0.0.1,%1").arg(server.Port()));
    ASSERT_TRUE(server.Update(named));
    // The same address is used for the saved connection (with its password) and for --connect
    // (without it, the password passed separately).
    const QString address =
        QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;User ID=sa").arg(server.Port());
    WriteSavedConnections(QStringLiteral("[Shop]\r\ndriver=odbc/ado\r\nconn-str=%1;Password=pw\r\n").arg(address));

    // The dialog caption names the saved connection, while the command-line caption names the
    // address. Every other expectation is the same for both ways in.
    const struct {
        const char* name;
        std::function<void()> connect;
        QString caption;
    } cases[] = {
        {"connect dialog", [this] { ConnectSaved(QStringLiteral("Shop")); }, QStringLiteral("Tavlo - Shop")},
        {"command line",
         [this, &address] {
             FForm->ConnectFromCommandLine({QStringLiteral("tavlo"), QStringLiteral("--connect"), address},
                                           QStringLiteral("pw"));
         },
         QStringLiteral("Tavlo - 127.0.0.1,%1").arg(server.Port())},
    };
    ShowOffLine();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_THROW(c.connect());
        ASSERT_TRUE(FConnectError.isEmpty()) << FConnectError.toStdString();
        ASSERT_TRUE(FForm->Connected());
        EXPECT_EQ(FForm->ServerKind(), skMSSQL7);
        ASSERT_TRUE(FForm->DMOServer());
        EXPECT_EQ(FForm->DMOServer()->Status(), 1) << "the management connection is logged in";
        EXPECT_EQ(FForm->StatusPanelText(4), QStringLiteral("MSSQL Server Version 15.0.2000.5"));
        EXPECT_EQ(FForm->windowTitle(), c.caption);
        EXPECT_EQ(CurrentDatabase, QStringLiteral("Shop"));
        EXPECT_EQ(FForm->dbcombobox->currentText(), QStringLiteral("Shop"));
        EXPECT_EQ(Items(FForm->dbcombobox), (QStringList{QStringLiteral("master"), QStringLiteral("Shop")}));
        EXPECT_TRUE(PageShown(FForm->PageControl2, FForm->ProcsTab));
        EXPECT_TRUE(PageShown(FForm->PageControl2, FForm->UDFTab));
        EXPECT_EQ(Items(FForm->StoredProcsListBox), QStringList{QStringLiteral("AddOrder")});
        // One flag for the one procedure listed, AddOrder, and it is not checked out.
        EXPECT_EQ(FForm->CheckedOutProcs(), std::vector<bool>{false});
        EXPECT_EQ(Items(FForm->UDFListBox), QStringList{QStringLiteral("fnTax")});
        EXPECT_EQ(Items(FForm->TablesListBox), QStringList{QStringLiteral("orders")});
        EXPECT_TRUE(Shown(FForm->FindColumn1) && Shown(FForm->BuildScripts1));
        FForm->Disconnect1Click();
        ExpectAllClosed();
    }
}

// Regression: when the name the server gives itself (@@servername) did not answer, the management
// login failed ("Error connecting to MSSQL via DMO. ... Unable to connect to data source"), so
// "--connect" and a saved connection string ended without a connection, while the dialog's
// "MSSQL Server" way, given the address, connected to the same server. The management login
// now goes to the address the user gave.
TEST_F(Connect, AServerNameThatDoesNotAnswerLogsInAtTheAddressGiven)
{
    QJsonObject scenario = ManagedSqlServerScenario();
    // The server names itself "NOSUCHHOST\SQL" (one backslash in the text), a name that does not
    // resolve to this server.
    scenario.insert(QStringLiteral("server_name"), QStringLiteral("NOSUCHHOST\\SQL"));
    TdsServer server;
    if (const QString why = server.Start(scenario); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString port = QString::number(server.Port());
    const QString oleDb = QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;User ID=sa").arg(port);
    const QString odbc = QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={FreeTDS};Server=127.0.0.1;"
                                        "Port=%1;TDS_Version=7.4;Encryption=off\";User ID=sa")
                             .arg(port);
    WriteSavedConnections(QStringLiteral("[Shop]\r\ndriver=odbc/ado\r\nconn-str=%1;Password=pw\r\n").arg(oleDb));
    // Builds a connect action for a command-line string. Like RunConnect, it records a thrown
    // Exception in FConnectError instead of letting it end the test.
    auto fromCommandLine = [this](const QString& connectionString) {
        return [this, connectionString] {
            FConnectError.clear();
            try {
                FForm->ConnectFromCommandLine({QStringLiteral("tavlo"), QStringLiteral("--connect"), connectionString},
                                              QStringLiteral("pw"));
            } catch (const Exception& e) {
                FConnectError = e.Message();
            }
        };
    };
    // Four ways to the same server. Only the dialog's MSSQL Server way takes the typed address as
    // the server name; the saved string and both --connect forms keep the name the server reports.
    const struct {
        const char* name;
        std::function<void()> connect;
        QString serverName; // what the caption and the source-control map are named after
    } cases[] = {
        {"the dialog's MSSQL Server way",
         [&] {
             RunConnect([&](TSQLConnectForm* d) {
                 // Way 0 takes a server field of the form address,port together with a user and
                 // password, with no connection string at all.
                 d->SetItemIndex(0);
                 d->ServerEdit->setText(QStringLiteral("127.0.0.1,") + port);
                 d->UserEdit->setText(QStringLiteral("sa"));
                 d->PasswordEdit->setText(QStringLiteral("pw"));
             });
         },
         QStringLiteral("127.0.0.1,") + port},
        {"a saved connection string", [this] { ConnectSaved(QStringLiteral("Shop")); },
         QStringLiteral("NOSUCHHOST\\SQL")},
        {"--connect, OLE DB form", fromCommandLine(oleDb), QStringLiteral("NOSUCHHOST\\SQL")},
        {"--connect, ODBC form", fromCommandLine(odbc), QStringLiteral("NOSUCHHOST\\SQL")},
    };
    ShowOffLine();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case: any message here, such as an error from the management login, fails
        // the case at 1012.
        FDialogs->Messages.clear();
        c.connect();
        ASSERT_TRUE(FConnectError.isEmpty()) << FConnectError.toStdString();
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(u'|').toStdString();
        ASSERT_TRUE(FForm->Connected());
        EXPECT_EQ(FForm->ServerKind(), skMSSQL7);
        ASSERT_TRUE(FForm->DMOServer());
        EXPECT_EQ(FForm->DMOServer()->Status(), 1) << "the management connection is logged in";
        // Listed through the management connection, from the server.
        EXPECT_EQ(Items(FForm->StoredProcsListBox), QStringList{QStringLiteral("AddOrder")});
        EXPECT_EQ(Items(FForm->UDFListBox), QStringList{QStringLiteral("fnTax")});
        EXPECT_EQ(FForm->dbcombobox->currentText(), QStringLiteral("Shop"));
        EXPECT_EQ(FForm->ServerName(), c.serverName);
        FForm->Disconnect1Click();
        ExpectAllClosed();
    }
}

} // namespace
