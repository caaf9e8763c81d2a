// A large result opened and closed five times over: the resident memory with the 1,000,000-row
// table tavlo_bench.t open and after it was closed again. In the workbench window (offscreen)
// the user's road is run: "select * from t" fills the result grid, then "select 1" replaces it;
// natively on a MySQL connection and through the MariaDB ODBC driver. The statement worker's
// road (the SQL Server and Access kinds) is run on the data layer over the same driver, with a
// grid model bound as the result grid is. Each road runs in a child process of its own, so its
// figures start from the same ground.
// Needs the test server (scripts/mariadb-test.sh start); the table is made when missing.
#include "bench/BenchSupport.h"
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "core/session/StatementWorker.h"
#include "core/sql/StatementText.h"
#include "platform/ProcessLocale.h"
#include "platform/data/ADODB.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Application.h"
#include "workbench/MainWindow.h"
#include "workbench/Startup.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

constexpr int Repeats = 5;

struct Figures {
    bool Ok = false;
    long Before = 0; // kB resident before the first large result
    long Open[Repeats] = {};
    long Closed[Repeats] = {};
    long Rows = 0;
};

QString OdbcConnectionString()
{
    return QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB Unicode};Server=127.0.0.1;"
                          "Port=%1;Database=tavlo_bench;CHARSET=utf8mb4\";User ID=tavlo;Password=tavlo-test")
        .arg(BenchMySqlPort());
}

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Opens and closes Repeats times; rows() reads the row count while open.
Figures Cycle(const std::function<void()>& open, const std::function<void()>& close, const std::function<long()>& rows)
{
    Figures f;
    Settle();
    f.Before = ProcStatusKb("VmRSS:");
    for (int i = 0; i < Repeats; ++i) {
        open();
        Settle();
        f.Rows = rows();
        f.Open[i] = ProcStatusKb("VmRSS:");
        close();
        Settle();
        f.Closed[i] = ProcStatusKb("VmRSS:");
    }
    f.Ok = true;
    return f;
}

// The main window as tavlo shows it, connected by connect(), running the user's statements.
Figures Window(const std::function<TServerKind()>& connect)
{
    TTavloProgram program;
    program.Start({QStringLiteral("tavlo")});
    TOveltForm* form = program.MainForm();
    form->Options.AutoConnectDialog = false;
    form->show();
    form->FormActivate();
    form->UseConnection(connect());
    // The ground: the results page shown once, with a small result.
    form->RunQuery(QStringLiteral("select 1"));
    Figures f = Cycle([&] { form->RunQuery(QStringLiteral("select * from t")); },
                      [&] { form->RunQuery(QStringLiteral("select 1")); },
                      [&] { return static_cast<long>(form->DBResultsModel->rowCount()); });
    form->close();
    program.Finish();
    return f;
}

Figures WindowNative()
{
    return Window([] {
        ConfigureBenchDatabase(*OveltDM1->MySQLDatabase1, QStringLiteral("tavlo_bench"));
        OveltDM1->MySQLDatabase1->Connect();
        CurrentDatabase = QStringLiteral("tavlo_bench");
        return skMySQL;
    });
}

Figures WindowOdbc()
{
    return Window([] {
        OveltDM1->MainADOConnection->SetConnectionString(OdbcConnectionString());
        OveltDM1->MainADOConnection->Open();
        return skStandard;
    });
}

Figures Worker()
{
    TADOConnection connection;
    connection.SetConnectionString(OdbcConnectionString());
    connection.Open();
    TADOQuery q;
    q.setObjectName(QStringLiteral("ADOQuery"));
    q.SetConnection(&connection);
    q.SetCommandTimeout(0);
    q.SQL() = QStringList{QStringLiteral("select * from t")};
    TDataSource source;
    source.SetDataSet(&q);
    DataSetModel model;
    model.SetDataSource(&source);
    return Cycle(
        [&] {
            bool done = false;
            auto finish = [&](TSimpleQueryThread*) { done = true; };
            new TSimpleQueryThread(&q, finish, nullptr, finish, qtQuery);
            while (!done)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        },
        [&] { q.Close(); }, [&] { return static_cast<long>(model.rowCount()); });
}

void Print(const char* road, const Figures& f)
{
    if (!f.Ok || f.Rows != 1000000)
        BenchFail(std::string(road) + ": failed (see above)");
    std::printf("\n%s, %ld rows; resident before %.1f MB\n", road, f.Rows, f.Before / 1024.0);
    std::printf("  repeat   result open   after close   kept after close\n");
    for (int i = 0; i < Repeats; ++i)
        std::printf("  %6d   %8.1f MB   %8.1f MB   %+10.1f MB\n", i + 1, f.Open[i] / 1024.0, f.Closed[i] / 1024.0,
                    (f.Closed[i] - f.Before) / 1024.0);
    std::fflush(stdout);
}

template <class Road> Figures InChild(Road road)
{
    return RunInChild([&] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The window keeps its history and settings in a folder of its own, not the user's.
        QTemporaryDir config;
        qputenv("TAVLO_CONFIG_DIR", config.path().toUtf8());
        int argc = 1;
        char name[] = "bench_result_memory";
        char* argv[] = {name, nullptr};
        InitOveltCommon();
        Figures f;
        {
            TApplication app(argc, argv);
            try {
                f = road();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
            }
        }
        DoneOveltCommon();
        return f;
    });
}

} // namespace

int main()
{
    UseProcessLocale();
    PrepareFetchTable(1000000);
    std::printf("resident memory with the result open and after closing it (no goals set)\n");
    Print("Workbench window, MySQL (native)", InChild([] { return WindowNative(); }));
    Print("Workbench window, ODBC (MariaDB driver)", InChild([] { return WindowOdbc(); }));
    Print("Statement worker, ODBC (MariaDB driver), grid model bound", InChild([] { return Worker(); }));
    return 0;
}
