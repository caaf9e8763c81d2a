// The result grid over large results: the time from a result being stored to the grid's first
// painted rows (for 10,000 and 1,000,000 rows, side by side), to scroll to the last row, and to
// auto-size all columns; and the memory the grid adds to the stored result.
#include "bench/BenchSupport.h"
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/sql/StatementText.h"
#include "platform/ProcessLocale.h"
#include "platform/data/ADODB.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "workbench/MainWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct Figures {
    bool Ok = false;
    long Rows = 0;
    double TakeRowsMs = 0; // the grid taking the rows, before it paints
    double FirstPaintMs = 0;
    double ScrollMs = 0;
    double AutoSizeMs = 0;
    long StoreKb = 0;
    long GridKb = 0; // resident growth from showing the stored result
};

double Ms(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

Figures Measure(int rows)
{
    Figures f;
    TZMySqlDatabase db;
    ConnectBenchServer(db);
    db.SetConnected(false);
    db.SetDatabase(QStringLiteral("tavlo_bench"));
    db.Connect();
    TZMySqlQuery fetch;
    fetch.SetDatabase(&db);
    fetch.SQL() << QStringLiteral("select * from t limit %1").arg(rows);
    fetch.Open();
    const TRecordStorePtr store = fetch.StorePtr();
    f.Rows = static_cast<long>(store->RowCount());
    f.StoreKb = static_cast<long>(store->MemoryUsed() / 1024);

    OveltDM1 = new TOveltDM1();
    auto* form = new TOveltForm({QStringLiteral("bench_result_grid")});
    form->resize(1000, 700);
    form->show();
    form->FormActivate();
    form->UseConnection(skStandard);
    form->PageControl1->setCurrentWidget(form->ResultsTab);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const long before = ProcStatusKb("VmRSS:");

    // Stored: the data set takes the rows; the grid paints its first screen.
    QElapsedTimer t;
    t.start();
    OveltDM1->MainQuery->AssignStore(store);
    f.TakeRowsMs = Ms(t);
    form->DBResultsGrid->viewport()->repaint();
    f.FirstPaintMs = Ms(t);

    t.restart();
    form->DBResultsGrid->scrollToBottom();
    form->DBResultsGrid->viewport()->repaint();
    f.ScrollMs = Ms(t);

    t.restart();
    form->AutoSizeGridColumns(form->DBResultsGrid, -1);
    form->DBResultsGrid->viewport()->repaint();
    f.AutoSizeMs = Ms(t);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    f.GridKb = ProcStatusKb("VmRSS:") - before;

    delete form;
    delete OveltDM1;
    OveltDM1 = nullptr;
    f.Ok = true;
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    UseProcessLocale();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window keeps its history and settings in a folder of its own, not the user's.
    QTemporaryDir config;
    qputenv("TAVLO_CONFIG_DIR", config.path().toUtf8());
    PrepareFetchTable(1000000);
    InitOveltCommon();
    Figures small, large;
    {
        TApplication app(argc, argv);
        try {
            // The small result first: the large one's pages are not yet in the process.
            small = Measure(10000);
            large = Measure(1000000);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
    DoneOveltCommon();
    if (!small.Ok || !large.Ok || small.Rows != 10000 || large.Rows != 1000000)
        BenchFail("the result grid was not measured (see above)");
    std::printf("Result grid, 8 columns (auto-size examines the first 5000 rows; no goals set)\n");
    std::printf("                              %12s %12s\n", "10k rows", "1M rows");
    std::printf("  rows                        %12ld %12ld\n", small.Rows, large.Rows);
    std::printf("  grid takes the rows (ms)    %12.1f %12.1f\n", small.TakeRowsMs, large.TakeRowsMs);
    std::printf("  stored to first paint (ms)  %12.1f %12.1f\n", small.FirstPaintMs, large.FirstPaintMs);
    std::printf("  scroll to last row (ms)     %12.1f %12.1f\n", small.ScrollMs, large.ScrollMs);
    std::printf("  auto-size all columns (ms)  %12.1f %12.1f\n", small.AutoSizeMs, large.AutoSizeMs);
    std::printf("  stored result (MB)          %12.1f %12.1f\n", small.StoreKb / 1024.0, large.StoreKb / 1024.0);
    std::printf("  resident added by grid (MB) %12.1f %12.1f\n", small.GridKb / 1024.0, large.GridKb / 1024.0);
    return 0;
}
