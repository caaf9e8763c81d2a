// The program block of tavlo: what the process creates before its message loop, in order, and
// what it frees after it.
#include "workbench/Startup.h"

#include "core/catalog/AdvancedScriptOptions.h"
#include "core/catalog/DirectoryForm.h"
#include "core/catalog/ScriptForm.h"
#include "core/connect/ConnectDialog.h"
#include "core/connect/SavedConnectionEditor.h"
#include "core/search/FindObjectDialog.h"
#include "core/session/DataFolder.h"
#include "core/session/DataModule.h"
#include "export/ExportChoiceDialog.h"
#include "export/ExportHtmlDialog.h"
#include "export/ExportOptionsDialog.h"
#include "platform/Registry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "workbench/AboutBox.h"
#include "workbench/HelpMenuForm.h"
#include "workbench/MainWindow.h"
#include "workbench/SavedGridLayouts.h"
#include "workbench/SearchDialogs.h"
#include "workbench/SplashWindow.h"

#include <memory>

namespace {

// A dialog reached through its global: the global forgets it when it goes.
template <class T> QObject* Global(T*& global, T* form)
{
    global = form;
    QObject::connect(form, &QObject::destroyed, [&global, form] {
        if (global == form)
            global = nullptr;
    });
    return form;
}

// One status line of the splash window and the dialogs created under it. A dialog joins its
// group's list when it is built; the status lines and their order are fixed.
struct TStartupGroup {
    const char* Status;
    std::vector<std::pair<const char*, std::function<QObject*()>>> Forms;
};

std::vector<TStartupGroup> DialogGroups()
{
    return {
        {"Creating program info window...", {{"TAboutBox", [] { return Global(AboutBox, new TAboutBox); }}}},
        {"Initializing help window(s)...", {{"THelpMenuForm", [] { return Global(HelpMenuForm, new THelpMenuForm); }}}},
        // TScriptForm, TDirectoryForm, TEdFindDlg
        {"Initializing scripg options...",
         {{"TScriptForm", [] { return Global(ScriptForm, new TScriptForm); }},
          {"TDirectoryForm", [] { return Global(DirectoryForm, new TDirectoryForm); }},
          {"TEdFindDlg", [] { return Global(EdFindDlg, new TEdFindDlg); }}}},
        // TExportHTMLForm, TSavedGridsForm, TEdReplDlg
        {"Preparing export features...",
         {{"TExportHTMLForm", [] { return Global(ExportHTMLForm, new TExportHTMLForm); }},
          {"TSavedGridsForm", [] { return Global(SavedGridsForm, new TSavedGridsForm); }},
          {"TEdReplDlg", [] { return Global(EdReplDlg, new TEdReplDlg); }}}},
        // TAdvancedScriptOptions, TExportOptionsForm, TSQLConnectForm, TFindObjectForm,
        // TNewConnectionForm
        {"Creating support forms...",
         {{"TAdvancedScriptOptions", [] { return Global(AdvancedScriptOptions, new TAdvancedScriptOptions); }},
          {"TExportOptionsForm", [] { return Global(ExportOptionsForm, new TExportOptionsForm); }},
          {"TSQLConnectForm", [] { return Global(SQLConnectForm, new TSQLConnectForm); }},
          {"TFindObjectForm", [] { return Global(FindObjectForm, new TFindObjectForm); }},
          {"TNewConnectionForm", [] { return Global(NewConnectionForm, new TNewConnectionForm); }}}},
    };
}

} // namespace

void TTavloProgram::Report(const QString& event) const
{
    if (OnEvent)
        OnEvent(event);
}

void TTavloProgram::Start(const QStringList& arguments)
{
    // Before anything reads or writes the user's files: a write that a killed process left half
    // done is removed, and the data directory is set up.
    RemoveStaleRegistryTempFiles();
    const QStringList problems = PrepareInstallDir();
    if (!problems.isEmpty())
        Dialogs().MessageDlg(problems.join(QLatin1Char('\n')), mtWarning, TMsgDlgButtons(mbOK));

    // The export component asks for its format and shows its progress through its own windows.
    UseExportWindows();

    // Created directly, not as a form of the program, so it can never become the main window.
    auto splash = std::make_unique<TSplashForm>();
    splash->show();
    auto status = [&](const char* text) {
        const QString line = QString::fromLatin1(text);
        splash->SetStatus(line);
        Report(QStringLiteral("status ") + line);
    };

    status("Initializing application data module...");
    FDataModule = new TOveltDM1();
    OveltDM1 = FDataModule;
    Report(QStringLiteral("create TOveltDM1"));

    status("Creating main window...");
    FMainForm = new TOveltForm(arguments);
    FMainForm->setAttribute(Qt::WA_DeleteOnClose, false);
    Report(QStringLiteral("create TOveltForm"));

    for (const TStartupGroup& group : DialogGroups()) {
        status(group.Status);
        for (const auto& [name, make] : group.Forms) {
            FForms.emplace_back(QString::fromLatin1(name), make());
            Report(QStringLiteral("create ") + QString::fromLatin1(name));
        }
    }

    splash->hide();
    splash.reset();
    Report(QStringLiteral("free TSplashForm"));
}

int TTavloProgram::Run()
{
    if (!FMainForm)
        return 1;
    FMainForm->show();
    return QApplication::exec();
}

void TTavloProgram::Finish()
{
    for (auto it = FForms.rbegin(); it != FForms.rend(); ++it) {
        delete it->second.data();
        Report(QStringLiteral("free ") + it->first);
    }
    FForms.clear();
    if (FMainForm) {
        // The window frees the two messages windows it docks before itself.
        delete FMainForm.data();
        Report(QStringLiteral("free TOveltForm"));
    }
    if (FDataModule) {
        delete FDataModule;
        if (OveltDM1 == FDataModule)
            OveltDM1 = nullptr;
        FDataModule = nullptr;
        Report(QStringLiteral("free TOveltDM1"));
    }
}
