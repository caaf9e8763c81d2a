// The object browser's searches: columns by name, procedures by name and by text, in one or in
// every database; their hits in the messages window, and a double click on a hit opening it.
#include "core/catalog/CatalogLists.h"
#include "core/catalog/ColumnDescriptions.h"
#include "core/catalog/SqlServerCatalog.h"
#include "core/search/FindObjectDialog.h"
#include "core/search/ProcSearchInfo.h"
#include "core/search/SearcherForKind.h"
#include "core/session/SessionState.h"
#include "core/sql/StatementText.h"
#include "core/util/ScreenCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"
#include "workbench/MainWindow.h"
#include "workbench/MessagesWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>

#include <algorithm>

void TOveltForm::CreateSearchCommands()
{
    // Each action is owned by its menu and inserted before `before`, or appended when that is
    // null. Its handler runs inside Guarded.
    auto item = [this](QMenu* menu, QAction* before, const char* name, const QString& caption,
                       void (TOveltForm::*handler)()) {
        auto* action = new QAction(caption, menu);
        action->setObjectName(QLatin1String(name));
        menu->insertAction(before, action);
        connect(action, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
        return action;
    };
    // Before the clipboard commands of each menu, behind a separator of their own.
    QAction* tablesEnd = TablesPopUp->actions().isEmpty() ? nullptr : TablesPopUp->actions().last();
    FindColumn1 =
        item(TablesPopUp, tablesEnd, "FindColumn1", QStringLiteral("Find Column..."), &TOveltForm::FindColumn1Click);
    // The separator lands between Find Column and the menu's former last action. On an empty menu
    // `tablesEnd` is null, so both are appended.
    TablesPopUp->insertSeparator(tablesEnd);
    ProcsPopUp->addSeparator();
    FindProcedure1 = item(ProcsPopUp, nullptr, "FindProcedure1", QStringLiteral("Find Procedure..."),
                          &TOveltForm::FindProcedure1Click);
    FindinProcedures1 = item(ProcsPopUp, nullptr, "FindinProcedures1", QStringLiteral("Find in Procedures..."),
                             &TOveltForm::FindinProcedures1Click);
    // Find Column starts hidden.
    FindColumn1->setVisible(false);
}

void TOveltForm::WireSearchHits(TMessagesForm* window)
{
    // A null window is ignored; otherwise every double click on a hit memo runs inside Guarded.
    if (window)
        window->OnFindMemoDoubleClick = [this](TFindMemo* sender) {
            Guarded([&] { MessagesFindMemoDoubleClick(sender); });
        };
}

// ---------------------------------------------------------------------------------------------
// The three commands

bool TOveltForm::AskFindObject(int kind, QString& text, bool& includeTypeInfo, bool& excludeSystem, bool& allDatabases)
{
    // Returns false, leaving every output untouched, when there is no form or the dialog is
    // cancelled. Kind 0 asks for columns and 1 for procedures.
    if (!FindObjectForm)
        return false;
    FindObjectForm->SetSearchKind(kind);
    if (FindObjectForm->exec() != QDialog::Accepted)
        return false;
    // The text is taken as typed; RunObjectSearch trims it.
    text = FindObjectForm->FindCombo->currentText();
    includeTypeInfo = FindObjectForm->cbxIncludeColDef->isChecked();
    excludeSystem = FindObjectForm->cbxExcludeSystem->isChecked();
    allDatabases = FindObjectForm->cbxSearchAll->isChecked();
    // The hits land in the messages window of the page of the last statement: bring it up.
    if (FQueryPage)
        PageControl1->setCurrentWidget(FQueryPage);
    return true;
}

void TOveltForm::FindColumn1Click()
{
    QString text;
    bool typeInfo = false, excludeSystem = false, all = false;
    if (AskFindObject(0, text, typeInfo, excludeSystem, all))
        SearchColumns(text, typeInfo, excludeSystem, all);
}

void TOveltForm::FindProcedure1Click()
{
    QString text;
    bool typeInfo = false, excludeSystem = false, all = false;
    if (AskFindObject(1, text, typeInfo, excludeSystem, all))
        SearchProcedureNames(text, typeInfo, excludeSystem, all);
}

void TOveltForm::FindinProcedures1Click()
{
    QString text;
    bool typeInfo = false, excludeSystem = false, all = false;
    // Uses the same dialog kind as Find Procedure; only the search that follows differs.
    if (AskFindObject(1, text, typeInfo, excludeSystem, all))
        SearchProcedureText(text, typeInfo, excludeSystem, all);
}

void TOveltForm::SearchColumns(const QString& Text, bool IncludeTypeInfo, bool ExcludeSystemObjects,
                               bool SearchAllDatabases)
{
    RunObjectSearch(osColumns, Text, IncludeTypeInfo, ExcludeSystemObjects, SearchAllDatabases);
}

void TOveltForm::SearchProcedureNames(const QString& Text, bool IncludeTypeInfo, bool ExcludeSystemObjects,
                                      bool SearchAllDatabases)
{
    RunObjectSearch(osProcedureNames, Text, IncludeTypeInfo, ExcludeSystemObjects, SearchAllDatabases);
}

void TOveltForm::SearchProcedureText(const QString& Text, bool IncludeTypeInfo, bool ExcludeSystemObjects,
                                     bool SearchAllDatabases)
{
    RunObjectSearch(osProcedureText, Text, IncludeTypeInfo, ExcludeSystemObjects, SearchAllDatabases);
}

void TOveltForm::RunObjectSearch(int search, const QString& Text, bool IncludeTypeInfo, bool ExcludeSystemObjects,
                                 bool SearchAllDatabases)
{
    // CreateSearcher gets the trimmed text; a null searcher, for a search this server kind cannot
    // run, ends the command silently.
    std::unique_ptr<TGenericDBSearcher> searcher = CreateSearcher(static_cast<TObjectSearch>(search), FServerKind,
                                                                  Text.trimmed(), CurrentDatabase, FDMOServer.get());
    if (!searcher)
        return;
    searcher->SearchAllDatabases = SearchAllDatabases;
    searcher->IncludeTypeInfo = IncludeTypeInfo;
    searcher->ExcludeSystemObjects = ExcludeSystemObjects;
    // Partial matching is always on, whatever the dialog asked.
    searcher->PartialMatch = true;
    // The window is brought forward and repainted, with pending events other than user input
    // processed, so it is redrawn before the blocking Run. The hourglass's scope ends when Run
    // returns or throws.
    ForceForegroundWindow();
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    {
        THourglass hourglass;
        searcher->Run();
    }
    // Results whose Line is empty do not count as hits. In that case the message names the trimmed
    // text, e.g. "  foo " gives "foo not found.", and the messages window keeps its old content.
    const bool anyLine = std::any_of(searcher->Results.begin(), searcher->Results.end(),
                                     [](const TSearchResult& r) { return !r.Line.isEmpty(); });
    if (!anyLine) {
        Dialogs().MessageDlg(Text.trimmed() + QStringLiteral(" not found."), mtInformation, mbOK);
        return;
    }
    // Old messages are cleared only once there are hits to show. The results are moved out, and
    // the searcher is not read afterwards.
    FRouter.ClearMessages(true);
    FRouter.AddSearchResults(std::move(searcher->Results));
    FRouter.ShowMessagesWindow(Text);
}

// ---------------------------------------------------------------------------------------------
// Opening a hit

void TOveltForm::MessagesFindMemoDoubleClick(TFindMemo* Sender)
{
    if (!Sender)
        return;
    // The hit is the object of the caret's line; an object that is neither a procedure nor a
    // column is ignored.
    TSearchHit* hit = Sender->Object(Sender->CaretLine());
    auto* proc = dynamic_cast<TProcSearchInfo*>(hit);
    auto* column = dynamic_cast<TBasicColumnInfo*>(hit);
    if (!proc && !column)
        return;
    // Read before a database change: rebuilding the lists may clear the hits with their objects.
    const QString database = proc ? proc->DatabaseName : column->DatabaseName;
    // An empty database name means the hit is in the current database.
    if (!database.isEmpty() && database != CurrentDatabase) {
        // Copies and the isProc flag stand in for the pointers, which are not touched after
        // ChangeDatabase.
        const TProcSearchInfo procHit = proc ? *proc : TProcSearchInfo();
        const TBasicColumnInfo columnHit = column ? *column : TBasicColumnInfo();
        const bool isProc = proc != nullptr;
        ChangeDatabase(FServerKind, database);
        // CurrentDatabase is set before the kind's rebinding. Kinds without a case here, e.g.
        // skAccess, are not rebound.
        CurrentDatabase = database;
        switch (FServerKind) {
        case skMSSQL: BindMSSQLConnection(); break;
        case skMSSQL7: BindMSSQL7Connection(database, false); break;
        case skMySQL: BindMySQLConnection(database, false); break;
        case skStandard: BindStandardConnection(); break;
        default: break;
        }
        // The field list's objects are freed and the list cleared, so no field of the old
        // database's table stays listed.
        FreeListBoxObjects(FieldsListBox);
        FieldsListBox->clear();
        if (isProc)
            OpenProcedureHit(procHit);
        else
            OpenColumnHit(columnHit);
        return;
    }
    if (proc)
        OpenProcedureHit(*proc);
    else
        OpenColumnHit(*column);
}

void TOveltForm::OpenProcedureHit(const TProcSearchInfo& hit)
{
    PageControl2->setCurrentWidget(ProcsTab);
    // A procedure the list's masks leave out is still opened: the search found it.
    const auto found = StoredProcsListBox->findItems(hit.ProcedureName, Qt::MatchFixedString);
    const auto inSchema = std::find_if(found.begin(), found.end(), [&hit](const QListWidgetItem* item) {
        return ProcedureOwnerOf(item).compare(hit.ProcedureOwner, Qt::CaseInsensitive) == 0;
    });
    if (!found.isEmpty()) {
        StoredProcsListBox->setCurrentItem(inSchema != found.end() ? *inSchema : found.first());
        StoredProcsListBoxClick();
    }
    // Without an active editor only the list is updated.
    if (!FActiveMemo)
        return;
    QString text;
    GetProcedureText(FDMOServer.get(), CurrentDatabase, hit.ProcedureName, text, hit.ProcedureOwner);
    // Position - Line is the match's offset where each line break counts one character; in the
    // editor a break may take two (CR LF).
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QString plain = StripTrailingGo(text);
    plain.replace(lineBreak, QStringLiteral("\n"));
    // The offset is clamped to the text, so a stored position out of range selects from the start
    // or the end.
    const int offset = std::clamp(hit.Position - hit.Line, 0, int(plain.size()));
    const int breaksBefore = int(QStringView(plain).left(offset).count(QLatin1Char('\n')));
    FActiveMemo->SetText(FActiveMemo->WithEditorLineBreaks(plain));
    // Each break before the match adds the editor break's extra length. E.g. plain "a\nbc\nd" with
    // offset 5 (the "d") has 2 breaks before it; with CR LF breaks the start becomes 5 + 2 × 1 =
    // 7, the "d" of "a\r\nbc\r\nd".
    FActiveMemo->SetSelStart(offset +
                             breaksBefore * (int(FActiveMemo->WithEditorLineBreaks(QStringLiteral("\n")).size()) - 1));
    // The selection is as long as the searched text.
    FActiveMemo->SetSelLength(static_cast<int>(hit.SearchText.size()));
    FActiveMemo->setFocus();
}

// The table is found by name case-insensitively; with none found only the tab changes. The column
// is then looked up in the field list as TablesListBoxClick leaves it.
void TOveltForm::OpenColumnHit(const TBasicColumnInfo& hit)
{
    PageControl2->setCurrentWidget(TablesTab);
    const auto table = TablesListBox->findItems(hit.TableName, Qt::MatchFixedString);
    if (table.isEmpty())
        return;
    TablesListBox->setCurrentItem(table.first());
    TablesListBoxClick();
    for (int i = 0; i < FieldsListBox->count(); ++i) {
        if (FieldsListBox->item(i)->text().compare(hit.ColumnName, Qt::CaseInsensitive) == 0) {
            // The first case-insensitive name match is selected; with none, the field list gets
            // focus without a new selection.
            FieldsListBox->setCurrentRow(i);
            break;
        }
    }
    FieldsListBox->setFocus();
    FieldsListBox->viewport()->update();
}
