// The SQL templates of the object browser's menus: the names of the lists made into statements in
// the active editor, and the four that run at once in auto-run mode.
#include "core/catalog/ListItemObjects.h"
#include "core/catalog/SqlServerCatalog.h"
#include "core/session/DataModule.h"
#include "platform/data/ADODB.h"
#include "platform/ui/SyntaxMemo.h"
#include "workbench/MainWindow.h"
#include "workbench/SqlTemplates.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>

namespace {

QString CurrentText(const QListWidget* list)
{
    const int row = list->currentRow();
    // Empty when no row is current.
    return row >= 0 && list->item(row) ? list->item(row)->text() : QString();
}

TTemplateQuoting Quoting(const TOveltForm& form)
{
    TTemplateQuoting quoting;
    // The server kind, the driver's quote and the chosen quote character together decide how names
    // are quoted.
    quoting.Kind = form.ServerKind();
    // Sources other than SQL Server, Access and MySQL quote names with their driver's character.
    if (OveltDM1 && OveltDM1->MainADOConnection)
        quoting.OdbcQuote = QString(OveltDM1->MainADOConnection->IdentifierQuote());
    quoting.Q = TemplateQuoteChar(form.Options.QuoteChar);
    return quoting;
}

TTemplateFields Fields(const TOveltForm& form)
{
    const QListWidget* list = form.FieldsListBox;
    TTemplateFields fields;
    // Each field carries its description, which may be null, and whether it is selected.
    for (int i = 0; i < list->count(); ++i) {
        const TSimpleFieldDef* def = ItemObject<TSimpleFieldDef>(list, i);
        // A parameter's item also shows its "(output)" mark; its description holds the name alone.
        fields.Items.push_back({def ? def->Name : list->item(i)->text(), def, list->item(i)->isSelected()});
    }
    // -1 when no field is current.
    fields.ItemIndex = list->currentRow();
    // Fields are taken as procedure parameters while the procedures tab is showing.
    fields.Parameters = form.PageControl2->currentWidget() == form.ProcsTab;
    return fields;
}

QString Table(const TOveltForm& form)
{
    return CurrentText(form.TablesListBox);
}

// The template as the active editor's whole text, one undoable step; run at once when asked and
// "Auto Run Queries" is on.
void Write(TOveltForm& form, const TSqlTemplate& sql, bool runsAtOnce = false, bool focus = false)
{
    TSyntaxMemo* memo = form.ActiveMemo();
    // With no editor or an empty template, nothing changes.
    if (!memo || sql.Text.isEmpty())
        return;
    memo->ReplaceWholeText(memo->WithEditorLineBreaks(sql.Text));
    // A negative caret line leaves the caret where replacing the text put it.
    if (sql.CaretLine >= 0)
        memo->SetCaretPos(sql.CaretLine, sql.CaretColumn);
    if (focus)
        memo->setFocus();
    // Runs only when RunMode() returns 0.
    if (runsAtOnce && form.RunMode() == 0)
        form.RunQuery(memo->Text());
}

QAction* NewAction(QMenu* menu, QAction* before, const char* name, const char* caption)
{
    auto* action = new QAction(QString::fromLatin1(caption), menu);
    action->setObjectName(QString::fromLatin1(name));
    // A null before appends the action to the end of the menu.
    menu->insertAction(before, action);
    return action;
}

} // namespace

void TOveltForm::WireTemplateCommands()
{
    // The templates lead the tables and fields menus; the procedures menu keeps "Alter" first.
    QAction* before = TablesPopUp->actions().value(0);
    SelectFromTable1 = NewAction(TablesPopUp, before, "SelectFromTable1", "Select * from [Table]");
    SelectFromTableWHERE1 = NewAction(TablesPopUp, before, "SelectFromTableWHERE1", "Select * From [Table] WHERE");
    InsertInto1 = NewAction(TablesPopUp, before, "InsertInto1", "Insert Into values()");
    UpdateTableWhere1 = NewAction(TablesPopUp, before, "UpdateTableWhere1", "Update [Table] WHERE");
    OpenTable2 = NewAction(TablesPopUp, before, "OpenTable2", "Open Table");
    CountTableRows1 = NewAction(TablesPopUp, before, "CountTableRows1", "Count Table Rows");
    TablesPopUp->insertSeparator(before);

    before = FieldsPopUp->actions().value(0);
    Insertatcursor1 = NewAction(FieldsPopUp, before, "Insertatcursor1", "Insert at cursor");
    SelectFieldFromTable1 = NewAction(FieldsPopUp, before, "SelectFieldFromTable1", "Select [Field] From [Table]");
    AddToSelectWhere1 = NewAction(FieldsPopUp, before, "AddToSelectWhere1", "Add To Select/Where");
    UpdateTableSetField1 = NewAction(FieldsPopUp, before, "UpdateTableSetField1", "Update [Table] Set [Field]");
    InsertintocolcolValues1 = NewAction(FieldsPopUp, before, "InsertintocolcolValues1", "Insert into (col,col) Values");
    FieldsPopUp->insertSeparator(before);

    ProcsPopUp->addSeparator();
    CreateProcedure1 = NewAction(ProcsPopUp, nullptr, "CreateProcedure1", "Create New Procedure");
    Execute2 = NewAction(ProcsPopUp, nullptr, "Execute2", "Execute");

    // Each action's handler runs inside Guarded.
    const std::pair<QAction*, void (TOveltForm::*)()> handlers[] = {
        {SelectFromTable1, &TOveltForm::SelectFromTable1Click},
        {SelectFromTableWHERE1, &TOveltForm::SelectFromTableWHERE1Click},
        {InsertInto1, &TOveltForm::InsertInto1Click},
        {UpdateTableWhere1, &TOveltForm::UpdateTableWhere1Click},
        {OpenTable2, &TOveltForm::OpenTable2Click},
        {CountTableRows1, &TOveltForm::CountTableRows1Click},
        {Insertatcursor1, &TOveltForm::Insertatcursor1Click},
        {SelectFieldFromTable1, &TOveltForm::SelectFieldFromTable1Click},
        {AddToSelectWhere1, &TOveltForm::AddToSelectWhere1Click},
        {UpdateTableSetField1, &TOveltForm::UpdateTableSetField1Click},
        {InsertintocolcolValues1, &TOveltForm::InsertintocolcolValues1Click},
        {CreateProcedure1, &TOveltForm::CreateProcedure1Click},
        {Execute2, &TOveltForm::Execute2Click},
    };
    for (const auto& [action, handler] : handlers)
        connect(action, &QAction::triggered, this, [this, handler = handler] { Guarded([&] { (this->*handler)(); }); });
    connect(FieldsListBox, &QListWidget::itemDoubleClicked, this,
            [this] { Guarded([&] { AddToSelectWhere1Click(); }); });
}

// ---- table commands

void TOveltForm::SelectFromTable1Click()
{
    // One of the four auto-run templates, along with Open Table, Count Table Rows and Select
    // [Field] From [Table].
    Write(*this, SelectFromTableTemplate(Table(*this), Quoting(*this)), true);
}

void TOveltForm::SelectFromTableWHERE1Click()
{
    Write(*this, SelectFromTableWhereTemplate(Table(*this), Quoting(*this)));
}

void TOveltForm::InsertInto1Click()
{
    Write(*this, InsertIntoTemplate(Table(*this), Fields(*this), Quoting(*this)));
}

void TOveltForm::UpdateTableWhere1Click()
{
    Write(*this, UpdateTableWhereTemplate(Table(*this), Quoting(*this)));
}

void TOveltForm::OpenTable2Click()
{
    Write(*this, OpenTableTemplate(Table(*this), Quoting(*this)), true);
}

void TOveltForm::CountTableRows1Click()
{
    Write(*this, CountTableRowsTemplate(Table(*this), Quoting(*this)), true);
}

// ---- column commands

void TOveltForm::Insertatcursor1Click()
{
    const QString names = FieldNamesAtCursor(Fields(*this), Quoting(*this));
    if (!FActiveMemo || names.isEmpty())
        return;
    // The selection collapses to the caret first, so the names are inserted without replacing
    // selected text.
    FActiveMemo->SetSelStart(FActiveMemo->CaretOffset());
    FActiveMemo->SetSelText(names);
    FActiveMemo->setFocus();
}

void TOveltForm::SelectFieldFromTable1Click()
{
    Write(*this, SelectFieldFromTableTemplate(Table(*this), Fields(*this), Quoting(*this)), true);
}

void TOveltForm::AddToSelectWhere1Click()
{
    QString name = FieldForSelectWhere(Fields(*this), Quoting(*this));
    if (!FActiveMemo || name.isEmpty())
        return;
    name.chop(1); // the "," goes where the line needs one
    const int line = FActiveMemo->CaretPos().Line;
    const QString text = FActiveMemo->Line(line);
    // The caret's line is replaced as one undoable edit.
    FActiveMemo->Select(FActiveMemo->CaretToPos(line, 0), static_cast<int>(text.size()));
    FActiveMemo->SetSelText(LineWithSelectWhereField(text, name));
}

void TOveltForm::UpdateTableSetField1Click()
{
    Write(*this, UpdateTableSetFieldTemplate(Table(*this), Fields(*this), Quoting(*this)));
}

void TOveltForm::InsertintocolcolValues1Click()
{
    Write(*this, InsertIntoColumnsTemplate(Table(*this), Fields(*this), Quoting(*this)));
}

// ---- procedure commands

void TOveltForm::CreateProcedure1Click()
{
    // Only SQL Server kinds get the template; for other kinds nothing happens.
    if (FServerKind == skMSSQL || FServerKind == skMSSQL7)
        Write(*this, CreateProcedureTemplate(), false, true);
}

void TOveltForm::Execute2Click()
{
    const int row = StoredProcsListBox->currentRow();
    // The owner comes from the current procedure's item, and is empty when none is current.
    Write(*this, ExecuteProcedureTemplate(CurrentText(StoredProcsListBox), Fields(*this), Quoting(*this),
                                          row >= 0 ? ProcedureOwnerOf(StoredProcsListBox->item(row)) : QString()));
}
