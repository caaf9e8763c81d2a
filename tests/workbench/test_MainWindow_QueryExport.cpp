// The export directive run from the main window: the window's hooks reach the exporter, and while
// the export lets the window handle its events no second statement can start.
#include "workbench/MainWindow.h"

#include "core/session/DataModule.h"
#include "core/session/StatementRunners.h"
#include "platform/data/ADODB.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

class QueryExportWindow : public WorkbenchWindowTest {
protected:
    void ConnectSQLite()
    {
        const QString db = QDir(FEnv.WorkDir()).filePath(QStringLiteral("export.db"));
        OveltDM1->MainADOConnection->SetConnectionString(
            QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"").arg(db));
        OveltDM1->MainADOConnection->Open();
        FForm->UseConnection(skStandard);
        OveltDM1->MainADOConnection->Execute(QStringLiteral(
            "create table big as with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
            "select i as id, 'row ' || i as name from n"));
    }
    QString Out(const char* name) const { return QDir(FEnv.WorkDir()).filePath(QString::fromLatin1(name)); }

    TempEnvironment FEnv;
};

TEST_F(QueryExportWindow, ExportCountsAsARunningStatementWhileItHandlesEvents)
{
    ConnectSQLite();
    const QString out = Out("big.csv");
    // The window's own handler is kept so the wrapper below can call it first, letting the window
    // still update its status for every record, and so it can be put back afterwards.
    const TRecordExportedEvent windowHandler = RecordExportedEvent;
    ASSERT_TRUE(windowHandler) << "the window sets its hooks when it is made";
    int rows = 0, whileRunning = 0, runEnabled = 0;
    // The exporter passes the running record count, so count is 1 for the first row and 20000 for
    // the last; each call checks that the window still counts as running and keeps Run disabled.
    RecordExportedEvent = [&](const QString& text, int count) {
        windowHandler(text, count);
        ++rows;
        whileRunning += FForm->QueryRunning() ? 1 : 0;
        runEnabled += FForm->RunButton->isEnabled() ? 1 : 0;
        if (count == 10) {
            // A Run that the window handles meanwhile starts nothing.
            FForm->RunQuery(QStringLiteral("create table second (a int)"));
            QCoreApplication::processEvents();
        }
    };
    FForm->RunQuery(
        QStringLiteral("select id, name from big order by id :>> @outfile=%1 @f=\\; @comment=ids").arg(out));
    // The wrapper captures this test's locals by reference, so the window's handler goes back
    // before those locals go out of scope.
    RecordExportedEvent = windowHandler;

    EXPECT_EQ(rows, 20000);
    EXPECT_EQ(whileRunning, 20000);
    EXPECT_EQ(runEnabled, 0);
    EXPECT_FALSE(FForm->QueryRunning());
    EXPECT_TRUE(FForm->RunButton->isEnabled());
    // Panel 5 keeps the text from the window handler's last call, so 20000 shows it ran for the
    // final record too.
    EXPECT_EQ(FForm->StatusPanelText(5).toStdString(), "Exporting: 20000");
    // The nested RunQuery at record 10 added nothing, so only the export statement counts.
    EXPECT_EQ(FForm->SessionQueryCount(), 1);
    const QByteArray file = ReadFileBytes(out);
    // @f=\; makes ";" the field delimiter, and text fields are quoted while numbers are not; the
    // @comment line ends in CRLF while records end in LF.
    EXPECT_TRUE(file.startsWith("ids\r\n1;\"row 1\"\n2;\"row 2\"\n")) << file.left(40).toStdString();
    EXPECT_TRUE(file.endsWith("\n20000;\"row 20000\"\n"));
    // The nested create table never reached the server, so reading from it fails.
    EXPECT_THROW(OveltDM1->MainADOConnection->Execute(QStringLiteral("select * from second")), Exception);
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
}

TEST_F(QueryExportWindow, FailedExportIsShownAndTheWindowIsFreeAgain)
{
    ConnectSQLite();
    // The file already exists, and the directive below has no @overwrite.
    const QString out = FEnv.WriteFile(QStringLiteral("kept.csv"), "kept\n");
    FForm->SyntaxMemo1->SetText(QStringLiteral("select id from big :>> @outfile=%1").arg(out));
    FForm->RunButtonClick();
    // The refused export leaves the old content byte for byte.
    EXPECT_EQ(ReadFileBytes(out), "kept\n");
    EXPECT_FALSE(FForm->QueryRunning());
    EXPECT_TRUE(FForm->RunButton->isEnabled());
    EXPECT_TRUE(FDialogs->Texts().join('|').contains(QLatin1String("exists and @overwrite was not given")))
        << FDialogs->Texts().join('|').toStdString();
}

TEST_F(QueryExportWindow, TheDirectiveInsideALiteralOrACommentIsTheQuerys)
{
    ConnectSQLite();
    // This is the file ConnectSQLite opened, read again here through a separate client.
    const QString db = QDir(FEnv.WorkDir()).filePath(QStringLiteral("export.db"));
    OveltDM1->MainADOConnection->Execute(QStringLiteral("create table notes (id int, note text)"));
    OveltDM1->MainADOConnection->Execute(QStringLiteral("insert into notes values (1, 'a'), (2, 'b')"));
    // The ":>>" sits inside a string literal, so the whole update runs and stores the text as it
    // stands.
    FForm->RunQuery(QStringLiteral("update notes set note = 'changed :>> here' where id = 2"));
    // The directive sits in a -- comment that ends at the newline, so "where id = 1" on the next
    // line still applies and only row 1 changes.
    FForm->RunQuery(QStringLiteral("update notes set note = 'c' -- not :>> @outfile=x\nwhere id = 1"));
    EXPECT_EQ(SqliteClientRows(db, QStringLiteral("select id || '=' || note from notes order by id")),
              (QStringList{QStringLiteral("1=c"), QStringLiteral("2=changed :>> here")}));
    // A literal holding it before the directive stays whole in the query.
    const QString out = Out("notes.csv");
    // The first ":>>" is inside the literal and belongs to the query; only the one after it is
    // read as the directive.
    FForm->RunQuery(QStringLiteral("select note from notes where note = 'changed :>> here' :>> @outfile=%1").arg(out));
    EXPECT_EQ(ReadFileBytes(out), "\"changed :>> here\"\n");
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
}

// Regression: the directive's reader took a backslash for an escape on every connection, so on
// SQLite a path literal ending in one ran on to the end, the directive went unseen and the whole
// text went to the server.
TEST_F(QueryExportWindow, TheDirectiveBehindALiteralEndingInABackslashExportsOnSqlite)
{
    ConnectSQLite();
    const QString db = QDir(FEnv.WorkDir()).filePath(QStringLiteral("export.db"));
    OveltDM1->MainADOConnection->Execute(QStringLiteral("create table paths (id int, p text)"));
    // The C++ escapes give SQL literals such as 'D:\backup\' whose last character is a backslash,
    // which SQLite takes as plain text.
    OveltDM1->MainADOConnection->Execute(
        QStringLiteral("insert into paths values (1, 'D:\\backup\\'), (2, 'C:\\'), (3, 'see :>> here')"));
    // This query ends with a literal 'D:\' just before the directive is appended.
    const QString sql = QStringLiteral("select id, p, 'D:\\' as drive from paths order by id");
    const QString out = Out("paths.csv");
    FForm->RunQuery(sql + QStringLiteral(" :>> @outfile=%1").arg(out));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    // The sqlite client gives the same query's rows with tab-separated fields, and these serve as
    // the expected values.
    const QStringList client = SqliteClientRows(db, sql);
    ASSERT_EQ(client.size(), 3);
    EXPECT_EQ(client[0], QStringLiteral("1\tD:\\backup\\\tD:\\"));
    EXPECT_EQ(CsvRowsAsPythonReadsThem(out), client);
}

// The README's example of an INSERT file: each statement ends in ";" only with "@row delim=\;\n",
// and the file loads as it stands with the client of the server it came from.
TEST_F(QueryExportWindow, TheReadmesInsertFileLoadsWithEachServersOwnClient)
{
    // In the query text, "@row delim=\;\n" makes each inserted row end in ";" plus a newline, so
    // the file loads as a script.
    const char* const example = "select id, name, note from customers :>> @outfile=%1 @insert @enum @row delim=\\;\\n "
                                "@overwrite";
    const QString table = QStringLiteral("create table customers (id int primary key, name varchar(40), note text);");
    // The rows test quoting: a doubled quote, a backslash, ";" and "--" inside a literal,
    // non-ASCII text, an empty string, an embedded newline and a null.
    const QString rows = QStringLiteral("insert into customers values (1, 'O''Brien', 'C:\\temp; -- not a comment'),"
                                        " (2, 'Grüße', null), (3, '', 'a\nb');");
    // coalesce gives null a visible value in both row lists so it can be compared.
    const QString select = QStringLiteral("select id, name, coalesce(note, 'NULL') from customers order by id");
    const QString count = QStringLiteral("select count(*) from customers");
    const QString out = Out("customers.sql");
    // Messages are cleared on each call, so every server's check sees only the dialogs from its
    // own export.
    const auto exportOnce = [&] {
        FDialogs->Messages.clear();
        FForm->RunQuery(QString::fromUtf8(example).arg(out));
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
        EXPECT_TRUE(ReadFileBytes(out).startsWith("insert into customers (")) << ReadFileBytes(out).toStdString();
    };

    {
        SCOPED_TRACE("SQLite");
        const QString source = Out("source.db"), loaded = Out("loaded.db");
        SqliteClientRows(source, table + rows);
        // The target database gets only the empty table, so its rows can only come from the
        // exported file.
        SqliteClientRows(loaded, table);
        UseSQLiteFile(FForm, source);
        exportOnce();
        SqliteClientRows(loaded, QStringLiteral(".read ") + out);
        EXPECT_EQ(SqliteClientRows(loaded, select), SqliteClientRows(source, select));
        EXPECT_EQ(SqliteClientRows(loaded, count), QStringList{QStringLiteral("3")});
        // Closing here lets the next server block connect from a closed state.
        OveltDM1->MainADOConnection->Close();
    }
    // The PostgreSQL part runs only when the window can connect; otherwise it is skipped.
    if (ConnectWindowToPostgreSql(FForm)) {
        SCOPED_TRACE("PostgreSQL");
        // Both schemas are dropped first so leftovers from an earlier run cannot add rows.
        Psql(QStringLiteral("drop schema if exists export_source cascade; drop schema if exists export_loaded cascade;"
                            "create schema export_source; create schema export_loaded;"));
        Psql(table + rows, {}, QStringLiteral("export_source"));
        Psql(table, {}, QStringLiteral("export_loaded"));
        // The example's unqualified "customers" then resolves to the source schema.
        FForm->RunQuery(QStringLiteral("set search_path to export_source"));
        exportOnce();
        // The exported file is fed to psql in the target schema, and no output rows are expected.
        EXPECT_EQ(Psql({}, out, QStringLiteral("export_loaded")), QStringList{});
        EXPECT_EQ(Psql(select, {}, QStringLiteral("export_loaded")), Psql(select, {}, QStringLiteral("export_source")));
        EXPECT_EQ(Psql(count, {}, QStringLiteral("export_loaded")), QStringList{QStringLiteral("3")});
        OveltDM1->MainADOConnection->Close();
        Psql(QStringLiteral("drop schema export_source cascade; drop schema export_loaded cascade"));
    }
    // MariaDB runs only when its test port answers.
    if (PortOpen(MySqlTestPort().toInt())) {
        SCOPED_TRACE("MariaDB");
        // QString::arg replaces every %1, so one template names the database in all three
        // statements.
        const QString setUp = QStringLiteral("drop database if exists %1; create database %1; use %1; ") + table;
        // MariaDB treats a backslash in a literal as an escape by default, so 'C:\' is doubled to
        // keep the stored value the same as on the other servers.
        MariaDbTool(
            QStringLiteral("mariadb"),
            {QStringLiteral("--execute"), setUp.arg(QStringLiteral("tavlo_export_source")) +
                                              QString(rows).replace(QLatin1String("C:\\"), QLatin1String("C:\\\\")) +
                                              setUp.arg(QStringLiteral("tavlo_export_loaded"))});
        ASSERT_TRUE(ConnectWindowToMariaDb(FForm, QStringLiteral("tavlo_export_source"), false));
        exportOnce();
        MariaDbTool(QStringLiteral("mariadb"), {QStringLiteral("tavlo_export_loaded")}, ReadFileBytes(out));
        // hex compares the stored bytes, so a change in character encoding would show.
        const QString hexed = QStringLiteral("select id, hex(name), hex(note) from %1.customers order by id");
        EXPECT_EQ(MariaDbClientRows(hexed.arg(QStringLiteral("tavlo_export_loaded"))),
                  MariaDbClientRows(hexed.arg(QStringLiteral("tavlo_export_source"))));
        EXPECT_EQ(MariaDbClientRows(QStringLiteral("select count(*) from tavlo_export_loaded.customers")),
                  QStringList{QStringLiteral("3")});
        MariaDbTool(QStringLiteral("mariadb"),
                    {QStringLiteral("--execute"),
                     QStringLiteral("drop database tavlo_export_source; drop database tavlo_export_loaded")});
    }
}

TEST_F(QueryExportWindow, HooksLeadNowhereOnceTheWindowIsGone)
{
    // The window sets all three hooks when it is created.
    EXPECT_TRUE(ExportQueryParsedEvent && ExportCompletedEvent && RecordExportedEvent);
    delete FForm;
    EXPECT_FALSE(ExportQueryParsedEvent || ExportCompletedEvent || RecordExportedEvent);
    // A new window is put in FForm so the fixture still holds a live one after this test.
    FForm = new TOveltForm({QStringLiteral("tavlo")});
}

} // namespace
