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
