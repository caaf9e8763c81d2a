// The CREATE TABLE scripts of the tables list's pop-up menu (the selected table in the
// connection's own dialect or in the other one, put into the active query editor) and the
// scripting dialog for many tables.
#include "core/catalog/ScriptForm.h"
#include "core/catalog/SqlServerLoginAndScripts.h"
#include "core/catalog/StructureScripts.h"
#include "core/catalog/TableScripters.h"
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "platform/ui/SyntaxMemo.h"
#include "workbench/MainWindow.h"
#include "workbench/MessagesPanel.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>

namespace {

QString SelectedTable(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentRow() >= 0 ? list->currentItem() : nullptr;
    return item ? item->text() : QString();
}

} // namespace

void TOveltForm::CreateScriptCommands()
{
    TablesPopUp->addSeparator();
    BuildScriptsMySQL1 = TablesPopUp->addAction(QStringLiteral("Build Script"));
    BuildScriptsMySQL1->setObjectName(QStringLiteral("BuildScriptsMySQL1"));
    BuildScriptsMySQL1->setVisible(false);
    BuildScriptAsMenu = TablesPopUp->addMenu(QStringLiteral("Build Script As"));
    BuildScriptAsMenu->setObjectName(QStringLiteral("BuildScriptAsMenu"));
    BuildScriptAs1 = BuildScriptAsMenu->menuAction();
    BuildScriptAs1->setObjectName(QStringLiteral("BuildScriptAs1"));
    BuildScriptAs1->setVisible(false);
    MySQL1 = BuildScriptAsMenu->addAction(QStringLiteral("MySQL"));
    MySQL1->setObjectName(QStringLiteral("MySQL1"));
    MSAccess1 = BuildScriptAsMenu->addAction(QStringLiteral("MS Access"));
    MSAccess1->setObjectName(QStringLiteral("MSAccess1"));
    // There is no script of SQL Server's dialect from another kind.
    MicrosoftSQL1 = BuildScriptAsMenu->addAction(QStringLiteral("Microsoft SQL Server"));
    MicrosoftSQL1->setObjectName(QStringLiteral("MicrosoftSQL1"));
    MicrosoftSQL1->setVisible(false);

    auto on = [this](QAction* action, void (TOveltForm::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    on(BuildScriptsMySQL1, &TOveltForm::BuildScriptsMySQL1Click);
    on(MySQL1, &TOveltForm::MySQL1Click);
    on(MSAccess1, &TOveltForm::MSAccess1Click);
    on(BuildScripts1, &TOveltForm::BuildScripts1Click);
}

namespace {

// A script in the other dialect keeps its own quoting, which this connection's splitter does not
// know: its header says whose it is, so nobody takes it for one to run here.
void BuildOtherDialectScript(TBasicScripter& scripter, TScriptTarget target, const QString& table)
{
    scripter.Target = target;
    AppendScriptHeader(scripter.PreLines, target, table);
    scripter.Options = TBasicScripter::soPreLines;
    scripter.BuildScript(table);
}

} // namespace

// Returns true only for the three server kinds it scripts, and then `lines` holds the CREATE TABLE
// script; any other kind returns false and leaves `lines` as it was. MySQL picks its builder by
// server version, and both builders get ssWriteKeys.
bool TOveltForm::NativeTableScript(const QString& table, QStringList& lines)
{
    switch (FServerKind) {
    // SQL Server 7 scripts through the DMO server in the current database; the fourth argument is
    // passed empty.
    case skMSSQL7: ScriptDMOTable(FDMOServer.get(), CurrentDatabase, table, QString(), &lines); return true;
    case skMySQL:
        if (MySQLServerHasShowCreateTable(FMySQLVersion))
            BuildMySQLCreateScript(table, lines, ssWriteKeys);
        else
            BuildMySQLTableScript(table, lines, ssWriteKeys);
        return true;
    case skAccess: BuildAccessTableScript(table, lines, 0); return true;
    default: return false;
    }
}

void TOveltForm::ReplaceActiveMemoText(const QStringList& lines)
{
    // The lines are joined with a bare '\n' and then turned into the editor's own line breaks, so
    // the editor keeps one kind of break whatever the scripter produced.
    FActiveMemo->ReplaceWholeText(FActiveMemo->WithEditorLineBreaks(lines.join(QLatin1Char('\n'))));
}

void TOveltForm::BuildScriptsMySQL1Click()
{
    const QString table = SelectedTable(TablesListBox);
    if (!FActiveMemo || table.isEmpty())
        return;
    // A failing script leaves the editor's text as it was.
    QStringList lines;
    if (NativeTableScript(table, lines))
        ReplaceActiveMemoText(lines);
}

// On a MySQL connection this is the native script. On Access it builds a MySQL-dialect script from
// Access's schema through the main ADO connection. Any other kind does nothing.
void TOveltForm::MySQL1Click()
{
    const QString table = SelectedTable(TablesListBox);
    if (!FActiveMemo || table.isEmpty())
        return;
    if (FServerKind == skMySQL) {
        BuildScriptsMySQL1Click();
    } else if (FServerKind == skAccess) {
        TMSAccessScripter scripter;
        scripter.Connection = OveltDM1->MainADOConnection;
        scripter.SchemaDataSet = OveltDM1->ADOExtraDataSet;
        // This runs without the native path's success test: whatever the scripter leaves in Script
        // replaces the editor's text.
        BuildOtherDialectScript(scripter, stMySQL, table);
        ReplaceActiveMemoText(scripter.Script);
    }
}

// Mirrors MySQL1Click: native on Access, and an Access-dialect script built from MySQL's
// information query on a MySQL connection.
void TOveltForm::MSAccess1Click()
{
    const QString table = SelectedTable(TablesListBox);
    if (!FActiveMemo || table.isEmpty())
        return;
    if (FServerKind == skAccess) {
        BuildScriptsMySQL1Click();
    } else if (FServerKind == skMySQL) {
        TMySQLScripter scripter;
        scripter.Query = OveltDM1->MySQLInfoQuery;
        BuildOtherDialectScript(scripter, stMSAccess, table);
        ReplaceActiveMemoText(scripter.Script);
    }
}

// Hands the connection's state and every table of the list to the scripting dialog, not just the
// selected one. Only an accepted dialog with auto-open checked opens the saved script in a new
// query tab.
void TOveltForm::BuildScripts1Click()
{
    if (!ScriptForm)
        return;
    ScriptForm->ServerKind = FServerKind;
    // Database name and DMO server are set only for SQL Server 7; on other kinds the form keeps
    // whatever an earlier call left there.
    if (FServerKind == skMSSQL7) {
        ScriptForm->DatabaseName = CurrentDatabase;
        ScriptForm->SQLServer = FDMOServer;
    }
    ScriptForm->ServerVersion = FMySQLVersion;
    // Cleared first so that opening the dialog again does not list each table twice.
    ScriptForm->lbTables->clear();
    for (int i = 0; i < TablesListBox->count(); ++i)
        ScriptForm->lbTables->addItem(TablesListBox->item(i)->text());
    if (ScriptForm->exec() != QDialog::Accepted || !ScriptForm->cbxAutoOpenScript->isChecked())
        return;
    TQueryPage* page = NewQueryTab();
    if (!page)
        return;
    const QString file = ScriptForm->SaveDialog1.FileName;
    // The tab is titled with the file's name alone, e.g. "C:/scripts/orders.sql" becomes
    // "orders.sql".
    PageControl1->setTabText(PageControl1->indexOf(page), QFileInfo(file).fileName());
    // Only the page's first TSyntaxMemo loads the file; a page without one is still titled and
    // made current.
    if (auto* memo = page->findChild<TSyntaxMemo*>())
        memo->LoadFromFile(file);
    PageControl1->setCurrentWidget(page);
}
