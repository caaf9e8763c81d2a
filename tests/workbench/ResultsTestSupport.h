// The main window with its Results page connected to a real server: MariaDB (native), SQLite
// through ODBC or the TDS test server as SQL Server 7; the data directory is a scratch folder.
#pragma once

#include "core/session/DataModule.h"
#include "core/session/SessionState.h"
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/DBGrid.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantList>

#include <utility>
#include <vector>

// A TDS test server's batch whose second result comes from a keyed table (its "Result #2" tab
// can be edited); moving a row onto a key that is taken is refused by the server.
inline const char* const kKeyedItemsScenario = R"json({
  "databases": ["master", "shop"],
  "database": "master",
  "statements": [
    {"sql": "select 1 as a select id, name from items",
     "response": [{"columns": [{"name": "a", "type": "INT"}], "rows": [[1]]},
                  {"table": ["shop", "dbo", "items"],
                   "columns": [{"name": "id", "type": "INT", "nullable": false, "key": true},
                               {"name": "name", "type": "NVARCHAR(40)"}],
                   "rows": [[1, "one"], [2, "two"]]}]},
    {"regex": "update \\[shop\\]\\.\\[dbo\\]\\.\\[items\\] set \\[id\\] = @P1 where \\[id\\] = @P2",
     "response": {"error": {"number": 2627, "severity": 14, "state": 1,
                            "message": "Violation of PRIMARY KEY constraint 'PK_items'."}}},
    {"regex": "update .*", "response": {"rowcount": 1}},
    {"regex": "insert into \\[shop\\]\\.\\[dbo\\]\\.\\[items\\] .*", "response": {"rowcount": 1}},
    {"regex": "select .* where \\[id\\] = @P1",
     "response": {"columns": [{"name": "id", "type": "INT"}, {"name": "name", "type": "NVARCHAR(40)"}],
                  "rows": [[3, "as stored"]]}}
  ],
  "procedures": [
    {"name": "sp_pkeys", "params": {"@table_name": "items"},
     "response": [{"rows": [["shop", "dbo", "items", "id", 1, "PK_items"]]}]}
  ]
})json";
inline const QString kKeyedItemsBatch = QStringLiteral("select 1 as a select id, name from items");

// The sql and parameter values of the statements the driver ran through the TDS test server, in
// order, from its request log.
inline std::vector<std::pair<QString, QVariantList>> LoggedStatements(const QString& logFile)
{
    std::vector<std::pair<QString, QVariantList>> out;
    QFile f(logFile);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonObject e = QJsonDocument::fromJson(line).object();
        if (e.value(QStringLiteral("kind")).toString() != QLatin1String("statement"))
            continue;
        QVariantList values;
        for (const QJsonValue& p : e.value(QStringLiteral("params")).toArray())
            values << p.toArray().at(1).toVariant();
        out.emplace_back(e.value(QStringLiteral("sql")).toString(), values);
    }
    return out;
}

class ResultsWindowTest : public WorkbenchWindowTest {
protected:
    void SetUp() override
    {
        WorkbenchWindowTest::SetUp();
        FOldInstallDir = InstallDir;
        InstallDir = FEnv.WorkDir();
    }
    void TearDown() override
    {
        WorkbenchWindowTest::TearDown();
        InstallDir = FOldInstallDir;
    }

    bool ConnectMySQL()
    {
        if (!ConnectMySQLTestServer(OveltDM1->MySQLDatabase1))
            return false;
        FForm->UseConnection(skMySQL);
        return true;
    }
    // Runs SQL on the test database through the product's own connection, outside the window.
    void MySqlExec(const QString& sql) const
    {
        OveltDM1->MySQLInfoQuery->SQL().clear();
        OveltDM1->MySQLInfoQuery->SQL() << sql;
        OveltDM1->MySQLInfoQuery->ExecSQL();
    }

    QString SqliteFile() const { return QDir(FEnv.WorkDir()).filePath(QStringLiteral("results.db")); }
    void ConnectSQLite()
    {
        OveltDM1->MainADOConnection->SetConnectionString(
            QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"").arg(SqliteFile()));
        OveltDM1->MainADOConnection->Open();
        FForm->UseConnection(skStandard);
    }

    // Empty, or why the TDS test server cannot run here.
    QString ConnectTds(const char* scenario)
    {
        return ConnectWindowToTds(FForm, FTds, QJsonDocument::fromJson(QByteArray(scenario)).object());
    }

    // Runs a text as the user does and waits for a worker, when one started.
    void Run(const QString& text)
    {
        FForm->RunQuery(text);
        ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
        // Tabs and viewers let go of what they showed once the events that led there are done.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Makes a cell of the main grid the current one, as a click would.
    void SelectCell(int row, int column)
    {
        TDBGrid* grid = FForm->DBResultsGrid;
        grid->setCurrentIndex(grid->model()->index(row, grid->horizontalHeader()->logicalIndex(column)));
        FForm->DBResultsGridCellClick(grid, column);
    }

    TempEnvironment FEnv;
    TdsServer FTds;
    QString FOldInstallDir;
};
