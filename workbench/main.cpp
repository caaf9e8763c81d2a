// Start-up of tavlo: module start-up, the program block, module shut-down.
//
// Developer switches that open a connection instead of the connect dialog (the password never goes
// on the command line; TAVLO_PASSWORD is removed from the environment at start):
//   --connect "<OLE DB connection string>"   opens the ADO connection (password from $TAVLO_PASSWORD)
//   --mysql host:port:user:database          opens MySQL with the password of $TAVLO_PASSWORD
// With TAVLO_REPORT_FIRST_PAINT set, the program prints "first-paint <peak kB>" when the main window
// has painted once and quits (bench/bench_startup).
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "core/sql/StatementText.h"
#include "platform/ProcessLocale.h"
#include "platform/SysUtils.h"
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Application.h"
#include "platform/ui/FirstPaintProbe.h"
#include "workbench/MainWindow.h"
#include "workbench/Startup.h"

#include <cstdio>

namespace {

void ApplyDeveloperConnection(const QStringList& args, const QString& password, TOveltForm* form)
{
    // The password comes from the environment so that it never shows in the process list.
    form->ConnectFromCommandLine(args, password);
}

} // namespace

int main(int argc, char* argv[])
{
    SetSafeProcessDefaults();
    // Taken at once, so that no program the workbench starts inherits it.
    QString password = TakeEnvironmentVariable("TAVLO_PASSWORD");
    // ODBC drivers without wide entry points rely on the C library's locale for UTF-8 text.
    UseProcessLocale();
    InitOveltCommon();
    int rc = 0;
    {
        TApplication app(argc, argv);
        app.SetTitle(QStringLiteral("Tavlo Utility"));
        const QStringList args = QCoreApplication::arguments();
        TTavloProgram program;
        program.Start(args);
        try {
            ApplyDeveloperConnection(args, password, program.MainForm());
        } catch (const Exception& e) {
            app.HandleException(e);
        }
        password.fill(QLatin1Char(' '));
        password.clear();
        TFirstPaintProbe probe;
        if (qEnvironmentVariableIsSet("TAVLO_REPORT_FIRST_PAINT"))
            program.MainForm()->installEventFilter(&probe);
        rc = program.Run();
        program.Finish();
    }
    DoneOveltCommon();
    return rc;
}
