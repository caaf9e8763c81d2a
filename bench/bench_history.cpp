// A statement of 1 MB on the user's road in the workbench window (offscreen): run on a SQLite file,
// then the History page with twenty such statements shown, one picked into the editor and found by
// Locate. Prints the time of each step and of the painting that follows it; picking and Locate
// have a goal for the two together. Exits 1 when a step does not do what it should.
#include "bench/BenchSupport.h"
#include "core/session/DataModule.h"
#include "core/session/QueryHistory.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "platform/ProcessLocale.h"
#include "platform/data/ADODB.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"
#include "workbench/MainWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// Runs a step, then lets the window paint; prints the step's and the painting's milliseconds,
// and, with a goal, whether the two together stay under it.
void Measure(const char* what, const std::function<void()>& step, double goalMs = 0)
{
    QElapsedTimer t;
    t.start();
    step();
    const double stepMs = t.nsecsElapsed() / 1e6;
    t.restart();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const double paintMs = t.nsecsElapsed() / 1e6;
    std::printf("  %-44s %9.1f ms   then painting %8.1f ms", what, stepMs, paintMs);
    if (goalMs > 0)
        std::printf("   (goal together < %.0f ms: %s)", goalMs, GoalVerdict(stepMs + paintMs < goalMs));
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main()
{
    UseProcessLocale();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("TAVLO_CONFIG_DIR", config.path().toUtf8());
    int argc = 1;
    char name[] = "bench_history";
    char* argv[] = {name, nullptr};
    InitOveltCommon();
    {
        TApplication app(argc, argv);
        SetDialogService(std::make_unique<TScriptedDialogs>());
        OveltDM1 = new TOveltDM1();
        auto* form = new TOveltForm({QStringLiteral("bench_history")});
        form->show();
        QCoreApplication::processEvents();
        OveltDM1->MainADOConnection->SetConnectionString(
            QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1/h.db\"")
                .arg(config.path()));
        OveltDM1->MainADOConnection->Open();
        form->UseConnection(skStandard);

        const QString body(1024 * 1024, QLatin1Char('x'));
        std::printf("A statement of %lld characters\n", static_cast<long long>(body.size() + 20));
        Measure("the raw log's line of it", [&] { form->LogMessage(body, 4); });
        Measure("the session tree's node of it", [&] { form->LogSessionQuery(body, false, false); });
        Measure("run it (history, session log, grid)",
                [&] { form->RunQuery(QStringLiteral("select '") + body + QStringLiteral("' as v")); });
        Measure("store one more in the history",
                [&] { AddToQueryHistory(QStringLiteral("select 'again") + body + QLatin1Char('\''), 255, false); });
        for (int i = 0; i < 18; ++i)
            AddToQueryHistory(QStringLiteral("select %1, '").arg(i) + body + QStringLiteral("needle%1'").arg(i), 255,
                              false);
        Measure("show the History page (20 statements)",
                [&] { form->PageControl1->setCurrentWidget(form->HistoryTab); });
        if (form->HistoryListBox->count() != 20)
            BenchFail("the History page lists " + std::to_string(form->HistoryListBox->count()) +
                      " statements, not 20");
        Measure("pick one into the editor", [&] { form->HistoryListBox->setCurrentRow(5); }, 50);
        if (form->HistoryMemo->Text().size() < body.size())
            BenchFail("the picked statement did not reach the editor");
        auto* dialogs = static_cast<TScriptedDialogs*>(&Dialogs());
        dialogs->InputAnswers.push_back(QStringLiteral("needle17"));
        Measure("Locate a text at the end of a statement", [&] { form->Locate1Click(); }, 50);
        const int found = form->HistoryListBox->currentRow();
        std::printf("  found on line %d\n", found);
        if (found < 0 || !form->HistoryMemo->Text().contains(QStringLiteral("needle17")))
            BenchFail("Locate did not find the statement holding needle17");
        Measure("show the Stats/Log page", [&] { form->PageControl1->setCurrentWidget(form->StatsTab); });
        delete form;
        delete OveltDM1;
        OveltDM1 = nullptr;
    }
    DoneOveltCommon();
    return 0;
}
