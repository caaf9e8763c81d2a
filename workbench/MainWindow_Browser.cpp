// The object browser of the main window: picking tables, procedures and functions, their
// sources into the editor, the lists' pop-up menus and the names they copy to the clipboard.
#include "core/catalog/CatalogLists.h"
#include "core/catalog/GridRoutines.h"
#include "core/catalog/ListItemObjects.h"
#include "core/catalog/SqlServerCatalog.h"
#include "core/catalog/TableAndFieldDefs.h"
#include "core/catalog/TableStructureGrid.h"
#include "core/connect/ConnectDialog.h"
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "core/sql/ProcedureHeader.h"
#include "core/sql/Quoting.h"
#include "core/sql/StatementText.h"
#include "core/util/CommaText.h"
#include "core/util/ScreenCursor.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/SyntaxMemo.h"
#include "workbench/MainWindow.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>

namespace {

const QString OutputMark = QStringLiteral(" (output)");

// Hands the painting of a view's items to a handler of the main window.
class TDrawItemDelegate : public QStyledItemDelegate {
public:
    using TDraw = std::function<void(QPainter*, const QStyleOptionViewItem&, const QModelIndex&)>;
    TDrawItemDelegate(QObject* parent, TDraw draw) : QStyledItemDelegate(parent), FDraw(std::move(draw)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        FDraw(painter, opt, index);
    }

private:
    TDraw FDraw;
};

QString SelectedText(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentRow() >= 0 ? list->currentItem() : nullptr;
    return item ? item->text() : QString();
}

QStringList SelectedTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            texts.append(list->item(i)->text());
    return texts;
}

QStringList AllTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

void SetClipboardText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void ShowGrid(TStringGrid* grid)
{
    grid->setVisible(true);
}

} // namespace

QAbstractItemDelegate*
TOveltForm::NewDrawDelegate(QObject* parent,
                            std::function<void(QPainter*, const QStyleOptionViewItem&, const QModelIndex&)> draw)
{
    return new TDrawItemDelegate(parent, std::move(draw));
}

// Adds the pop-up menus' entries, then routes every action, menu opening, click and arrow-key pick
// through Guarded. A right-click first moves the pick with PickForPopUp and only then pops the
// menu, so the aboutToShow handlers read the new current row.
void TOveltForm::WireBrowserControls()
{
    ShowViewSource1 = TablesPopUp->addAction(QStringLiteral("Show View Source"));
    ShowViewSource1->setObjectName(QStringLiteral("ShowViewSource1"));
    QMenu* tablesCopy = TablesPopUp->addMenu(QStringLiteral("Copy to Clipboard..."));
    SelectedTableOnly1 = tablesCopy->addAction(QStringLiteral("Selected Table Only"));
    SelectedTableOnly1->setObjectName(QStringLiteral("SelectedTableOnly1"));
    AsList1 = tablesCopy->addAction(QStringLiteral("All Tables as List"));
    AsList1->setObjectName(QStringLiteral("AsList1"));
    AsCommaList1 = tablesCopy->addAction(QStringLiteral("All Tables as Comma List"));
    AsCommaList1->setObjectName(QStringLiteral("AsCommaList1"));

    Alter1 = ProcsPopUp->addAction(QStringLiteral("Alter Procedure"));
    Alter1->setObjectName(QStringLiteral("Alter1"));
    ShowSource1 = ProcsPopUp->addAction(QStringLiteral("Show Source"));
    ShowSource1->setObjectName(QStringLiteral("ShowSource1"));

    QMenu* fieldsCopy = FieldsPopUp->addMenu(QStringLiteral("Copy to Clipboard..."));
    ToClipboard1 = fieldsCopy->addAction(QStringLiteral("As List"));
    ToClipboard1->setObjectName(QStringLiteral("ToClipboard1"));
    AsCommaList = fieldsCopy->addAction(QStringLiteral("As Comma List"));
    AsCommaList->setObjectName(QStringLiteral("AsCommaList"));

    // The fields list is drawn by the window, one line per item.
    FieldsListBox->setUniformItemSizes(true);
    // Uniform item sizes fit the delegate, which draws each entry as one unwrapped line.
    FieldsListBox->setItemDelegate(
        NewDrawDelegate(FieldsListBox, [this](QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) {
            FieldsListBoxDrawItem(p, o, i);
        }));

    auto on = [this](QAction* action, void (TOveltForm::*handler)()) {
        // The handler is captured by value; the inner lambda may capture by reference because
        // Guarded runs it before the slot returns.
        connect(action, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    on(ShowViewSource1, &TOveltForm::ShowViewSource1Click);
    on(SelectedTableOnly1, &TOveltForm::SelectedTableOnly1Click);
    on(AsList1, &TOveltForm::AsList1Click);
    on(AsCommaList1, &TOveltForm::AsCommaList1Click);
    on(Alter1, &TOveltForm::Alter1Click);
    on(ShowSource1, &TOveltForm::ShowSource1Click);
    on(ToClipboard1, &TOveltForm::ToClipboard1Click);
    on(AsCommaList, &TOveltForm::AsCommaListClick);

    connect(TablesPopUp, &QMenu::aboutToShow, this, [this] { Guarded([&] { TablesPopUpPopup(); }); });
    connect(ProcsPopUp, &QMenu::aboutToShow, this, [this] { Guarded([&] { ProcsPopUpPopup(); }); });
    connect(FieldsPopUp, &QMenu::aboutToShow, this, [this] { Guarded([&] { FieldsPopUpPopup(); }); });
    const std::pair<QListWidget*, QMenu*> popups[] = {
        {TablesListBox, TablesPopUp}, {StoredProcsListBox, ProcsPopUp}, {FieldsListBox, FieldsPopUp}};
    for (const auto& [list, menu] : popups) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        // The init-captures copy the pointers out of the structured binding, which a plain capture
        // could not name before C++20.
        connect(list, &QWidget::customContextMenuRequested, this, [this, list = list, menu = menu](const QPoint& pos) {
            Guarded([&] { PickForPopUp(list, pos); });
            menu->popup(list->viewport()->mapToGlobal(pos));
        });
    }

    connect(TablesListBox, &QListWidget::itemClicked, this, [this] { Guarded([&] { TablesListBoxClick(); }); });
    connect(FieldsListBox, &QListWidget::itemClicked, this, [this] { Guarded([&] { FieldsListBoxClick(); }); });
    connect(StoredProcsListBox, &QListWidget::itemClicked, this,
            [this] { Guarded([&] { StoredProcsListBoxClick(); }); });
    connect(UDFListBox, &QListWidget::itemClicked, this, [this] { Guarded([&] { UDFListBoxClick(); }); });
    // A pick with the arrow keys loads what a click loads.
    const std::pair<QListWidget*, void (TOveltForm::*)()> picks[] = {
        {TablesListBox, &TOveltForm::TablesListBoxClick},
        {FieldsListBox, &TOveltForm::FieldsListBoxClick},
        {StoredProcsListBox, &TOveltForm::StoredProcsListBoxClick},
        {UDFListBox, &TOveltForm::UDFListBoxClick}};
    // Only lists that are TListBox get a key pick; any other list loads on a click alone.
    for (const auto& [list, handler] : picks)
        if (auto* box = qobject_cast<TListBox*>(list))
            box->OnKeyPick = [this, handler = handler] { Guarded([&] { (this->*handler)(); }); };
}

void TOveltForm::PickForPopUp(QListWidget* List, const QPoint& Pos)
{
    // A right-click picks the entry under the mouse as a left click would, so that the menu's
    // commands act on what the user pointed at rather than on the entry picked before.
    QListWidgetItem* item = List->itemAt(Pos);
    // Nothing under the mouse: the earlier pick stays and the menu still opens for it.
    if (!item)
        return;
    if (List == FieldsListBox) {
        // A right-click inside a selection of several columns keeps that selection.
        if (!item->isSelected())
            List->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
        return;
    }
    // The functions list gets the new pick but loads nothing here; only tables and procedures
    // reload.
    List->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    if (List == TablesListBox)
        TablesListBoxClick();
    else if (List == StoredProcsListBox)
        StoredProcsListBoxClick();
}

// The hourglass shows while the table is loaded. FTableHintInfo is emptied first, so a kind or
// branch that sets nothing leaves no earlier table's information in the hint.
void TOveltForm::TablesListBoxClick()
{
    THourglass hourglass;
    FTableHintInfo.clear();
    const int row = TablesListBox->currentRow();
    if (row >= 0) {
        // The fields list is emptied before loading, so the new columns never add to the old ones.
        FreeListBoxObjects(FieldsListBox);
        FieldsListBox->clear();
        const QString table = TablesListBox->item(row)->text();
        // Rows are counted only when hints and their count are both switched on.
        const bool countRows = Options.ShowTableHints && Options.ShowTableHintCount;
        switch (FServerKind) {
        case skMSSQL:
            LoadMSSQLColumns(table, FieldsListBox);
            ShowColumnGrid(skMSSQL, table, StringGrid1, FieldsListBox);
            ShowGrid(StringGrid1);
            TableInfoTree->setVisible(true);
            TableInfoSplitter->setVisible(true);
            break;
        case skMSSQL7: {
            // With no table object the entry is handled as a table, not a view.
            const TSimpleTableDef* def = ItemObject<TSimpleTableDef>(TablesListBox, row);
            const bool isView = def && def->IsView;
            LoadDMOColumns(FDMOServer.get(), CurrentDatabase, table, isView, FieldsListBox);
            ShowDMOColumnGrid(FDMOServer.get(), CurrentDatabase, table, isView, StringGrid1);
            ShowGrid(StringGrid1);
            if (isView) {
                // A view has no indexes: the previous table's must not stay behind.
                ClearStringGrid(StringGrid2, 0, 0, false);
                AddTableInfoNodes(FDMOServer.get(), CurrentDatabase, table);
            } else {
                ShowDMOIndexGrid(FDMOServer.get(), CurrentDatabase, table, StringGrid2);
                QString info;
                BuildTableInfoTree(FDMOServer.get(), CurrentDatabase, info, table);
                // Every ':' in the built text becomes '=', the same Name=value form as the "Rows="
                // text the other kinds write.
                FTableHintInfo = info.replace(QLatin1Char(':'), QLatin1Char('='));
            }
            TableInfoTree->setVisible(true);
            TableInfoSplitter->setVisible(true);
            ShowGrid(StringGrid2);
            break;
        }
        case skMySQL:
            LoadMySQLColumns(table, FieldsListBox);
            ShowColumnGrid(skMySQL, table, StringGrid1, FieldsListBox);
            ShowGrid(StringGrid1);
            ShowIndexGrid(table, StringGrid2);
            ShowGrid(StringGrid2);
            if (countRows) {
                // The count is a courtesy of the hint: any failure only marks it unknown.
                try {
                    TZMySqlQuery* q = OveltDM1->MySQLInfoQuery;
                    q->Close();
                    // The name is quoted for MySQL, so a table name with spaces or keywords still
                    // counts.
                    q->SQL() = QStringList{QStringLiteral("select count(*) from ") + QuoteIdentifier(table, skMySQL)};
                    q->Open();
                    FTableHintInfo = QStringLiteral("Rows=") + q->Fields(0)->AsString();
                    q->Close();
                } catch (...) {
                    FTableHintInfo = QStringLiteral("Rows=??");
                }
            }
            break;
        case skStandard:
            LoadADOColumns(table, FieldsListBox);
            DisplayTableStructure(OveltDM1->Table1, table, StringGrid1);
            ShowGrid(StringGrid1);
            if (countRows)
                FTableHintInfo = QStringLiteral("Rows=%1").arg(GetRowCount(table));
            break;
        case skAccess:
            LoadSchemaColumns(table, FieldsListBox);
            ShowColumnGrid(skAccess, table, StringGrid1, FieldsListBox);
            ShowGrid(StringGrid1);
            ShowSchemaIndexGrid(table, StringGrid2);
            ShowGrid(StringGrid2);
            if (countRows)
                FTableHintInfo = QStringLiteral("Rows=%1").arg(GetRowCount(table));
            break;
        // Any other kind loads nothing and leaves the fields list empty.
        default: break;
        }
    }
    // The hint follows the pick, also when none is left: it then names no table.
    if (Options.ShowTableHints)
        FillTableHint(row >= 0 ? TablesListBox->item(row)->text() : QString());
}

void TOveltForm::FieldsListBoxClick()
{
    // Set on each click so several columns can be picked for the copy commands.
    FieldsListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const int row = FieldsListBox->currentRow();
    if (row < 0)
        return;
    const TSimpleFieldDef* def = ItemObject<TSimpleFieldDef>(FieldsListBox, row);
    if (!def)
        return;
    // For example TypeName "varchar" with Size 50 gives "varchar 50" on every kind but MySQL,
    // which shows the type alone; a size of 0 is left out. On the procedures tab, Extra is added
    // after a space.
    QString hint = def->TypeName;
    if (FServerKind != skMySQL && def->Size != 0)
        hint += QLatin1Char(' ') + QString::number(def->Size);
    if (PageControl2->currentWidget() == ProcsTab)
        hint += QLatin1Char(' ') + def->Extra;
    FieldsListBox->setToolTip(hint);
    QToolTip::showText(QCursor::pos(), hint, FieldsListBox);
}

// Paints one fields entry. Entries holding OutputMark are bold in the chosen output colour, also
// when selected; the others use the palette's normal or highlighted text colour.
void TOveltForm::FieldsListBoxDrawItem(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    // Save and restore keep the pen, font and clip of this entry from reaching the next one.
    painter->save();
    painter->fillRect(option.rect, selected ? pal.highlight() : pal.base());
    QFont font = option.font;
    if (text.contains(OutputMark)) {
        font.setBold(true);
        painter->setPen(ColorToQColor(Options.OutputParamColor));
    } else {
        font.setBold(false);
        painter->setPen(selected ? pal.highlightedText().color() : pal.windowText().color());
    }
    painter->setFont(font);
    painter->setClipRect(option.rect);
    painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter->restore();
}

void TOveltForm::StoredProcsListBoxClick()
{
    const QString procedure = SelectedText(StoredProcsListBox);
    if (StoredProcsListBox->currentRow() < 0)
        return;
    FreeListBoxObjects(FieldsListBox);
    FieldsListBox->clear();
    // The owner is read from the list item, so two procedures of the same name but other owners
    // load their own parameters.
    LoadProcedureParameters(FDMOServer.get(), CurrentDatabase, procedure, FieldsListBox,
                            ProcedureOwnerOf(StoredProcsListBox->currentItem()));
}

void TOveltForm::UDFListBoxClick()
{
    if (UDFListBox->currentRow() < 0 || !FActiveMemo)
        return;
    // Functions came with SQL Server 8.0.
    const std::int32_t version = SQLConnectForm ? SQLConnectForm->ServerVersion : 0;
    // Without the connect dialog the version counts as 0 and nothing loads.
    if (version <= 0x7FFFF)
        return;
    QString text;
    GetFunctionText(FDMOServer.get(), CurrentDatabase, SelectedText(UDFListBox), text);
    // Unlike the view and procedure sources, the memo is not cleared first.
    FActiveMemo->SetText(text);
}

void TOveltForm::TablesPopUpPopup()
{
    const int row = TablesListBox->currentRow();
    // With no pick, or no table object, the entry keeps the visibility it had last.
    if (const TSimpleTableDef* def = row >= 0 ? ItemObject<TSimpleTableDef>(TablesListBox, row) : nullptr)
        ShowViewSource1->setVisible(def->IsView);
}

void TOveltForm::ProcsPopUpPopup()
{
    // With no pick, the entry keeps its last caption.
    if (StoredProcsListBox->currentRow() >= 0)
        Alter1->setText(QStringLiteral("Alter ") + SelectedText(StoredProcsListBox));
}

void TOveltForm::FieldsPopUpPopup()
{
    const bool columns = PageControl2->currentWidget() != ProcsTab;
    // Missing actions are skipped; the column statements are enabled only while the columns page,
    // not the procedures tab, is shown.
    for (QAction* action : {SelectFieldFromTable1, UpdateTableSetField1, InsertintocolcolValues1})
        if (action)
            action->setEnabled(columns);
}

void TOveltForm::ShowViewSource1Click()
{
    if (!FActiveMemo || TablesListBox->currentRow() < 0)
        return;
    QString text;
    GetViewText(FDMOServer.get(), CurrentDatabase, SelectedText(TablesListBox), text);
    ClearActiveMemo();
    FActiveMemo->SetText(text);
}

void TOveltForm::ShowSource1Click()
{
    ShowProcedureSource(false);
}

void TOveltForm::Alter1Click()
{
    ShowProcedureSource(true);
}

// Loads the picked procedure's source into the active editor, as a create text or, for asAlter,
// with its create header turned into an alter header.
void TOveltForm::ShowProcedureSource(bool asAlter)
{
    if (!FActiveMemo || StoredProcsListBox->currentRow() < 0)
        return;
    QString text;
    GetProcedureText(FDMOServer.get(), CurrentDatabase, SelectedText(StoredProcsListBox), text,
                     ProcedureOwnerOf(StoredProcsListBox->currentItem()));
    ClearActiveMemo();
    if (asAlter) {
        int start = 0;
        // FindCreateProc sets start and returns the position behind the header. Both are used by
        // the replace below: with start 5 and behind 21, the 16 characters from index 4 become
        // "alter procedure".
        const int behind = FindCreateProc(text, start);
        // Without a usable span the text stays as it came.
        if (start > 0 && start < behind)
            text.replace(start - 1, behind - start, QStringLiteral("alter procedure"));
    }
    // The caret goes to the start and the editor takes the focus, so the source can be edited at
    // once.
    FActiveMemo->SetText(StripTrailingGo(text));
    FActiveMemo->SetSelStart(0);
    FActiveMemo->setFocus();
}

void TOveltForm::OutputParamColorPanelClick()
{
    QColor color = ColorToQColor(Options.OutputParamColor);
    // Only a confirmed colour is stored and shown; Cancel keeps the old one.
    if (Dialogs().ColorDialog(color)) {
        Options.OutputParamColor = QColorToColor(color);
        ShowOutputParamColor();
    }
}

void TOveltForm::ToClipboard1Click()
{
    QString text;
    // Names come in list order, each followed by CRLF, the last one too: "a","b" gives
    // "a\r\nb\r\n". With nothing selected the clipboard gets empty text.
    for (const QString& name : SelectedTexts(FieldsListBox))
        text += name + QStringLiteral("\r\n");
    SetClipboardText(text);
}

void TOveltForm::AsCommaListClick()
{
    // The names are joined as they stand, without quoting: "a","b" gives "a,b".
    SetClipboardText(SelectedTexts(FieldsListBox).join(QLatin1Char(',')));
}

void TOveltForm::SelectedTableOnly1Click()
{
    if (TablesListBox->currentRow() >= 0)
        SetClipboardText(SelectedText(TablesListBox));
}

void TOveltForm::AsList1Click()
{
    QString text;
    for (const QString& name : AllTexts(TablesListBox))
        text += name + QStringLiteral("\r\n");
    SetClipboardText(text);
}

void TOveltForm::AsCommaList1Click()
{
    // Takes every table, selected or not.
    SetClipboardText(CommaText(AllTexts(TablesListBox)));
}

void TOveltForm::FreeListBoxObjects(QListWidget* ListBox)
{
    // The items own their objects and free them when the list is cleared or destroyed.
    Q_UNUSED(ListBox);
}

void TOveltForm::ClearActiveMemo()
{
    if (FActiveMemo)
        FActiveMemo->Clear();
}
