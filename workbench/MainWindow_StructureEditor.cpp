// The structure editor of the MySQL administration page: the grid's states, the combo boxes laid
// over its cells, the rules for its cells, the question before the tree leaves unsaved edits, and
// the ALTER and CREATE statements "Commit/Alter" builds and runs.
#include "core/catalog/CatalogLists.h"
#include "core/catalog/GridRoutines.h"
#include "core/catalog/MySqlStructureEditing.h"
#include "platform/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/SyntaxMemo.h"
#include "platform/ui/TreeView.h"
#include "workbench/MainWindow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidgetItemIterator>

namespace {

// The rows of the column detail.
constexpr int OrderRow = 0, NameRow = 1, TypeRow = 2, SizeRow = 3, NullRow = 4, KeyRow = 5, DefaultRow = 6,
              ExtraRow = 7;
// The columns of the table grid.
constexpr int NameCol = 1, TypeCol = 2, SizeCol = 3, NullCol = 4, KeyCol = 5, DefaultCol = 6, ExtraCol = 7;

// The grid's own drawing and editing, where the page takes part.
class TAdminGridDelegate : public QStyledItemDelegate {
public:
    TAdminGridDelegate(TOveltForm* form, QObject* parent) : QStyledItemDelegate(parent), FForm(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!FForm->sgAdminStructDrawCell(painter, option, index))
            QStyledItemDelegate::paint(painter, option, index);
    }
    // Only a line edit's text passes through sgAdminStructSetEditText, which may rewrite it before
    // it is stored; other editors store their value the default way. For example, in the size row
    // of the column detail of a varchar, "300" is stored as "255".
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        // A copy, because sgAdminStructSetEditText takes it by reference and may change it.
        QString value = line->text();
        FForm->sgAdminStructSetEditText(index.column(), index.row(), value);
        model->setData(index, value, Qt::EditRole);
    }

private:
    // The page is held, not owned; the delegate itself belongs to its Qt parent.
    TOveltForm* FForm;
};

// Leaving a combo box hands its text to the cell; opening its list, which the window system may
// make a window of its own, is no leaving.
class TComboExit : public QObject {
public:
    // Parented to the combo box, so the filter is deleted with it. The same filter also watches
    // the box's line edit.
    TComboExit(QComboBox* combo, std::function<void()> exit) : QObject(combo), FCombo(combo), FExit(std::move(exit)) {}
    // The event is never consumed: focus handling goes on as usual after the exit callback.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
            // A focus-out counts as leaving only when its reason is neither a popup nor a change
            // of active window, and the drop-down list is not showing. A second call, from the
            // line edit and the box both losing focus, does nothing because TakeCellCombo returns
            // once the box is hidden.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !FCombo->view()->isVisible())
                FExit();
        }
        return QObject::eventFilter(watched, e);
    }

private:
    QComboBox* FCombo;
    std::function<void()> FExit;
};

// The type's name without its attributes ("int unsigned" is an int).
TMySQLColType TypeCodeOf(const QString& typeText)
{
    QString name, attributes;
    // Only the name part decides the code; the attributes are dropped.
    SplitTypeAttributes(typeText, name, attributes);
    return GetMySQLColType(name);
}

// Types whose size is a precision and scale ("10,2"), which the size cell may then hold.
bool HasPrecision(TMySQLColType code)
{
    return code == mctDecimal || code == mctNumeric || code == mctFloat || code == mctDouble || code == mctReal;
}

// A field's type, size and value list from the texts of a type cell and a size cell.
void SetFieldType(TMysqlField& field, const QString& typeText, const QString& sizeText)
{
    // Length, Values and Size are all reset first, so only one of them holds anything afterwards.
    // Set and enum keep the quoted value list, types with a length keep the number read by
    // SafeStrToInt, and any other type keeps the trimmed size text as it is.
    SplitTypeAttributes(typeText, field.TypeName, field.Attributes);
    field.TypeCode = GetMySQLColType(field.TypeName);
    field.Length = 0;
    field.Values.clear();
    field.Size.clear();
    if (field.TypeCode == mctSet || field.TypeCode == mctEnum)
        field.Values = QuoteValueList(sizeText);
    else if (!MySQLTypeHasNoLength(field.TypeCode))
        field.Length = SafeStrToInt(sizeText);
    else
        field.Size = sizeText.trimmed();
}

// A field from the texts of its cells: name, type, size or values, null, key, default and extra.
// The default keeps its case: 'Abc' is not 'abc'.
TMysqlField FieldFromCells(const QStringList& cells)
{
    // Missing cells read as empty strings through QStringList::value, so a short list gives an
    // empty, non-null field rather than an error.
    TMysqlField field;
    field.Name = cells.value(0);
    SetFieldType(field, cells.value(1), cells.value(2));
    // Only "yes" in any case and with spaces allows null, so "NO", an empty cell or anything else
    // means NOT NULL.
    field.AllowNull = cells.value(3).trimmed().toLower() == QLatin1String("yes");
    field.Key = cells.value(4).toLower();
    field.Default = cells.value(5);
    field.Extra = cells.value(6).toLower();
    return field;
}

// Walks every item of the tree, so a node is deleted only if it is still part of it.
bool TreeHolds(QTreeWidget* tree, const QTreeWidgetItem* node)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (*it == node)
            return true;
    return false;
}

} // namespace

void TOveltForm::CreateStructureEditorControls()
{
    // The combo boxes are children of the viewport, so a cell's visualRect places them exactly
    // over that cell.
    QWidget* cells = sgAdminStruct->viewport();
    auto combo = [&](QComboBox*& box, const char* name, const QStringList& items, bool editable) {
        box = new QComboBox(cells);
        box->setObjectName(QLatin1String(name));
        box->setEditable(editable);
        // Typed text is never added to the list.
        box->setInsertPolicy(QComboBox::NoInsert);
        // Inline completion turned a typed "date" into "DateTime": what is typed stays as typed.
        if (editable)
            box->setCompleter(nullptr);
        box->addItems(items);
        box->hide();
    };
    combo(TypeComboBox, "TypeComboBox",
          {"Tinyint",
           "Smallint",
           "Mediumint",
           "Int",
           "Integer",
           "Bigint",
           "Float(4)",
           "Float(8)",
           "Float",
           "Double",
           "Double Precision",
           "Real",
           "Decimal",
           "Numeric",
           "DateTime",
           "Date",
           "TimeStamp",
           "Time",
           "Year",
           "Char",
           "Varchar",
           "Text",
           "TinyBlob",
           "TinyText",
           "MediumBlob",
           "MediumText",
           "LongBlob",
           "LongText",
           "Enum",
           "Set"},
          true);
    combo(ExtraComboBox, "ExtraComboBox", {QStringLiteral("auto_increment")}, true);
    combo(NullComboBox, "NullComboBox", {QStringLiteral("YES"), QStringLiteral("NO")}, false);
    // The rows are as high as the combo boxes laid over them.
    sgAdminStruct->verticalHeader()->setDefaultSectionSize(TypeComboBox->sizeHint().height());
    // With a single selection, the current cell is the one a combo box was shown over and the one
    // TakeCellCombo writes to.
    sgAdminStruct->setSelectionMode(QAbstractItemView::SingleSelection);
    sgAdminStruct->setItemDelegate(new TAdminGridDelegate(this, sgAdminStruct));

    // Choosing an item runs the change handler. Losing focus or pressing Return runs the exit
    // handler, each inside Guarded. The filter also sits on an editable box's line edit, because
    // the focus is there while typing.
    auto wire = [&](QComboBox* box, void (TOveltForm::*change)(), void (TOveltForm::*exit)()) {
        connect(box, &QComboBox::activated, this, [this, change] { Guarded([&] { (this->*change)(); }); });
        auto* filter = new TComboExit(box, [this, exit] { Guarded([&] { (this->*exit)(); }); });
        box->installEventFilter(filter);
        if (box->lineEdit()) {
            box->lineEdit()->installEventFilter(filter);
            connect(box->lineEdit(), &QLineEdit::returnPressed, this,
                    [this, exit] { Guarded([&] { (this->*exit)(); }); });
        }
    };
    wire(TypeComboBox, &TOveltForm::TypeComboBoxChange, &TOveltForm::TypeComboBoxExit);
    wire(NullComboBox, &TOveltForm::NullComboBoxChange, &TOveltForm::NullComboBoxExit);
    wire(ExtraComboBox, &TOveltForm::ExtraComboBoxChange, &TOveltForm::ExtraComboBoxExit);

    // canSelect starts true, and sgAdminStructSelectCell turns it off for cells that may not be
    // chosen, such as the order row.
    sgAdminStruct->OnSelectCell = [this](int col, int row) {
        bool canSelect = true;
        Guarded([&] { sgAdminStructSelectCell(col, row, canSelect); });
        return canSelect;
    };
    // A click on the cell already chosen opens its combo box again.
    connect(sgAdminStruct, &QTableWidget::cellClicked, this, [this](int row, int col) {
        // While a box is showing, the click is ignored so the box is not laid out again over the
        // cell.
        if (TypeComboBox->isVisible() || NullComboBox->isVisible() || ExtraComboBox->isVisible())
            return;
        bool canSelect = true;
        Guarded([&] { sgAdminStructSelectCell(col, row, canSelect); });
    });
    connect(btnEditStructure, &QPushButton::clicked, this, [this] { Guarded([this] { btnEditStructureClick(); }); });
    connect(btnCommitAlter, &QPushButton::clicked, this, [this] { Guarded([this] { btnCommitAlterClick(); }); });
    connect(btnCancelEditStruct, &QPushButton::clicked, this,
            [this] { Guarded([this] { btnCancelEditStructClick(); }); });
    SetAdminEditState(aeReadOnly);
    // The read-only state enables the Edit button, so it is turned off again here.
    btnEditStructure->setEnabled(false);
}

bool TOveltForm::AdminDetailShown() const
{
    // The column detail is a two-column grid of labels and values. Any other column count is the
    // table grid, where each row is a column.
    return FAdminItemSelected && sgAdminStruct->ColCount() == 2;
}

void TOveltForm::SetAdminEditState(int State)
{
    // Every combo box is hidden before the state changes, so none is left over a cell of the grid
    // the new state shows.
    for (QComboBox* box : {TypeComboBox, NullComboBox, ExtraComboBox})
        if (box->isVisible()) {
            box->clearFocus();
            box->hide();
        }
    auto editing = [this](bool on) {
        sgAdminStruct->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                                          : QAbstractItemView::NoEditTriggers);
        sgAdminStruct->setTabKeyNavigation(on);
        btnCommitAlter->setEnabled(on);
        btnCancelEditStruct->setEnabled(on);
        btnEditStructure->setEnabled(!on);
    };
    switch (State) {
    case aeReadOnly:
        FAdminEditState = State;
        AdminStatusPanel->setText(QStringLiteral("Read Only"));
        editing(false);
        break;
    // The edit triggers and buttons are left as they were; only the status and the focus change.
    case aeEditingTable:
        FAdminEditState = State;
        AdminStatusPanel->setText(QStringLiteral("Editing Table"));
        sgAdminStruct->setFocus();
        break;
    case aeEditingColumn:
    case aeAddingColumn:
        FAdminEditState = State;
        // Row 1, column 1 is the value cell of the name row in the column detail.
        sgAdminStruct->setCurrentCell(1, 1);
        editing(true);
        AdminStatusPanel->setText(State == aeEditingColumn ? QStringLiteral("Editing Column")
                                                           : QStringLiteral("Adding Column"));
        sgAdminStruct->setFocus();
        break;
    case aeNewTable: {
        QString name = FNewTableName;
        // The dialog opens with the last name given. Cancelling returns to read-only.
        if (!Dialogs().InputQuery(QStringLiteral("New Table Name"), QStringLiteral("Enter new table name:"), name)) {
            SetAdminEditState(aeReadOnly);
            return;
        }
        FNewTableName = name;
        FAdminEditState = State;
        // The grid is the table grid now, whatever node was last shown.
        FAdminItemSelected = false;
        IndexInfoPanel->hide();
        sgAdminStruct->show();
        SetupColumnGrid(sgAdminStruct);
        // Everything below the header row and right of column 0 is emptied.
        ClearGridFrom(sgAdminStruct, 1, 1);
        editing(true);
        break;
    }
    // For an unknown state nothing is recorded or repainted, though the combo boxes are already
    // hidden.
    default: return;
    }
    // A repaint, since sgAdminStructDrawCell picks its text colour from the state.
    sgAdminStruct->viewport()->update();
}

void TOveltForm::btnEditStructureClick()
{
    QTreeWidgetItem* node = DBTreeView->currentItem();
    const int level = AdminNodeLevel(node);
    // Depth 3 enters table editing. Depth 5 enters column editing only when the node's parent is
    // the Columns node.
    if (level == 3)
        SetAdminEditState(aeEditingTable);
    // A key node has no column detail to edit.
    else if (level == 5 && node->parent()->text(0) == QLatin1String("Columns"))
        SetAdminEditState(aeEditingColumn);
}

void TOveltForm::btnCancelEditStructClick()
{
    SetAdminEditState(aeReadOnly);
}

// The return value tells whether the tree may move to another node. A false answer keeps the edit
// and the current node.
bool TOveltForm::DBTreeViewChanging(QTreeWidgetItem* node)
{
    Q_UNUSED(node);
    // Changes the page makes to the tree itself never ask.
    if (FAdminTreeUpdating)
        return true;
    const auto ask = [](const QString& text) {
        return Dialogs().MessageDlg(text, mtConfirmation, TMsgDlgButtons(mbYes | mbNo)) == mrYes;
    };
    switch (FAdminEditState) {
    case aeEditingTable:
    case aeEditingColumn:
    case aeNewTable:
        // The grid is about to show another node: edits left on would apply to it.
        if (!ask(QStringLiteral("Abort Changes?")))
            return false;
        SetAdminEditState(aeReadOnly);
        return true;
    case aeAddingColumn: {
        if (!ask(QStringLiteral("Cancel new column?")))
            return false;
        SetAdminEditState(aeReadOnly);
        // Removed once the selection has left it.
        QTreeWidgetItem* doomed = FAdminNode;
        FAdminNode = nullptr;
        // Deletion waits for the event loop, because the selection is still leaving the node now.
        // It happens only if the node is still in the tree and not current. FAdminNode is cleared
        // first, so a later commit cannot rename a deleted node.
        QTimer::singleShot(0, this, [this, doomed] {
            if (doomed && TreeHolds(DBTreeView, doomed) && DBTreeView->currentItem() != doomed)
                delete doomed;
        });
        return true;
    }
    default: return true;
    }
}

void TOveltForm::ShowCellCombo(QComboBox* Combo, int Col, int Row)
{
    const QRect rect = sgAdminStruct->visualRect(sgAdminStruct->model()->index(Row, Col));
    Combo->setGeometry(rect);
    // For an editable box this sets the shown text. For a fixed list it only works on an exact
    // item, hence the search below.
    Combo->setCurrentText(sgAdminStruct->Cells(Col, Row));
    if (!Combo->isEditable()) {
        // A case-insensitive exact match, so "yes" selects "YES". With no match the index is -1
        // and the box shows nothing.
        const int i = Combo->findText(sgAdminStruct->Cells(Col, Row), Qt::MatchFixedString);
        Combo->setCurrentIndex(i);
    }
    Combo->show();
    Combo->raise();
    Combo->setFocus();
}

void TOveltForm::TakeCellCombo(QComboBox* Combo)
{
    // FTakingCombo stops the re-entry that the focus change and hide below cause through the exit
    // handlers.
    if (!Combo->isVisible() || FTakingCombo)
        return;
    FTakingCombo = true;
    const int col = sgAdminStruct->currentColumn();
    const int row = sgAdminStruct->currentRow();
    // Written to the current cell, which is the one the box was laid over.
    sgAdminStruct->SetCells(col, row, Combo->currentText());
    // The grid first: a focused combo box that hides hands the focus on, and the grid would take
    // it as a Tab to the next cell.
    sgAdminStruct->setFocus();
    Combo->hide();
    FTakingCombo = false;
}

void TOveltForm::sgAdminStructSelectCell(int Col, int Row, bool& CanSelect)
{
    const QString text = sgAdminStruct->Cells(Col, Row);
    // A tooltip appears only for text longer than 12 characters; shorter text clears it.
    sgAdminStruct->setToolTip(text.size() > 12 ? text : QString());
    if (FAdminEditState == aeReadOnly)
        return;
    if (!AdminDetailShown()) {
        // In the table grid, row 0 is the header, and only the type, null and extra columns get a
        // combo box.
        if (Row > 0) {
            if (Col == TypeCol)
                ShowCellCombo(TypeComboBox, Col, Row);
            else if (Col == NullCol)
                ShowCellCombo(NullComboBox, Col, Row);
            else if (Col == ExtraCol)
                ShowCellCombo(ExtraComboBox, Col, Row);
        }
        return;
    }
    if (Row == OrderRow) {
        CanSelect = false;
        return;
    }
    // Only the value column of the detail is handled; the label column is selectable but does
    // nothing.
    if (Col != 1)
        return;
    if (Row == TypeRow) {
        ShowCellCombo(TypeComboBox, Col, Row);
    } else if (Row == NullRow) {
        ShowCellCombo(NullComboBox, Col, Row);
    } else if (Row == ExtraRow) {
        ShowCellCombo(ExtraComboBox, Col, Row);
    } else if (Row == SizeRow) {
        // The size row is relabelled "Values" for enum and set. It cannot be chosen for a type
        // with no length and no precision.
        const TMySQLColType code = TypeCodeOf(sgAdminStruct->Cells(1, TypeRow));
        if (code == mctEnum || code == mctSet)
            sgAdminStruct->SetCells(0, SizeRow, QStringLiteral("Values"));
        else if (MySQLTypeHasNoLength(code) && !HasPrecision(code))
            CanSelect = false;
    }
}

void TOveltForm::sgAdminStructSetEditText(int Col, int Row, QString& Value)
{
    // A size for a type with a length must be an integer from 1 to 255. "abc" becomes empty, "0"
    // becomes "1", "300" becomes "255", and an empty value stays empty.
    if (AdminDetailShown() && Col == 1 && Row == SizeRow && !Value.isEmpty() &&
        !MySQLTypeHasNoLength(TypeCodeOf(sgAdminStruct->Cells(1, TypeRow)))) {
        bool ok = false;
        const int n = Value.trimmed().toInt(&ok);
        if (!ok)
            Value.clear();
        else if (n < 1)
            Value = QStringLiteral("1");
        else if (n > 255)
            Value = QStringLiteral("255");
    }
    // Typing a name into the last row of a new table adds a row, so an empty row always stays at
    // the bottom.
    if (FAdminEditState == aeNewTable && Col == NameCol && Row == sgAdminStruct->RowCount() - 1 && !Value.isEmpty())
        sgAdminStruct->SetRowCount(sgAdminStruct->RowCount() + 1);
}

bool TOveltForm::sgAdminStructDrawCell(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    // False leaves the table grid to the default painting.
    if (!AdminDetailShown())
        return false;
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
    // Gray text marks a read-only detail. Black is used while editing, or the highlight text
    // colour when selected.
    QColor pen = FAdminEditState == aeReadOnly ? QColor(Qt::gray) : QColor(Qt::black);
    if (selected && FAdminEditState != aeReadOnly)
        pen = option.palette.highlightedText().color();
    painter->setPen(pen);
    painter->setFont(option.font);
    const QRect text = option.rect.adjusted(1, 1, -1, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
    painter->restore();
    return true;
}

void TOveltForm::TypeComboBoxChange()
{
    // Only a combo box laid over a cell has a cell to set.
    if (!TypeComboBox->isVisible())
        return;
    TakeCellCombo(TypeComboBox);
    // Runs after the cell is set, so the size row follows the type just chosen.
    ApplyTypeSizeRule(TypeComboBox->currentText());
}

void TOveltForm::ApplyTypeSizeRule(const QString& Type)
{
    if (!AdminDetailShown())
        return;
    const TMySQLColType code = TypeCodeOf(Type);
    // Only types without a plain length change the size row. Other types keep whatever size was
    // there.
    if (MySQLTypeHasNoLength(code)) {
        sgAdminStruct->SetCells(1, SizeRow,
                                HasPrecision(code) && code != mctDouble ? QStringLiteral("10,2") : QString());
        sgAdminStruct->SetCells(0, SizeRow,
                                code == mctEnum || code == mctSet ? QStringLiteral("Values") : QStringLiteral("Size"));
    }
}

void TOveltForm::TypeComboBoxExit()
{
    if (!TypeComboBox->isVisible() || FTakingCombo)
        return;
    // A typed name is the type of that name, spelt as the list spells it.
    const int item = TypeComboBox->findText(TypeComboBox->currentText().trimmed(), Qt::MatchFixedString);
    if (item >= 0)
        TypeComboBox->setCurrentIndex(item);
    TakeCellCombo(TypeComboBox);
    ApplyTypeSizeRule(TypeComboBox->currentText());
}

void TOveltForm::NullComboBoxChange()
{
    // Choosing and leaving do the same for the null and extra boxes: the box's text goes into the
    // cell.
    TakeCellCombo(NullComboBox);
}

void TOveltForm::NullComboBoxExit()
{
    TakeCellCombo(NullComboBox);
}

void TOveltForm::ExtraComboBoxChange()
{
    TakeCellCombo(ExtraComboBox);
}

void TOveltForm::ExtraComboBoxExit()
{
    TakeCellCombo(ExtraComboBox);
}

TMysqlField TOveltForm::AdminDetailField(bool ReadOrder)
{
    auto cell = [this](int row) { return sgAdminStruct->Cells(1, row); };
    // Reads the value column of each detail row, in the order FieldFromCells expects.
    TMysqlField field = FieldFromCells(
        {cell(NameRow), cell(TypeRow), cell(SizeRow), cell(NullRow), cell(KeyRow), cell(DefaultRow), cell(ExtraRow)});
    if (ReadOrder) {
        bool ok = false;
        // "3" gives position 3. Anything that is not an integer, including an empty cell, throws.
        field.Position = cell(OrderRow).trimmed().toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(cell(OrderRow)));
    }
    return field;
}

bool TOveltForm::RunAlterStatement(const QString& Statement)
{
    if (FShowAlterQueries) {
        const QString text = SyntaxMemo1->Text();
        // Example: a memo ending in "SELECT 1" gets a line break first, so the statement starts on
        // its own line.
        const bool needsBreak =
            !text.isEmpty() && !text.endsWith(QLatin1Char('\n')) && !text.endsWith(QLatin1Char('\r'));
        SyntaxMemo1->append(
            SyntaxMemo1->WithEditorLineBreaks((needsBreak ? QStringLiteral("\n") : QString()) + Statement));
    }
    // Logged before it runs, so a failing statement is logged too.
    LogSessionQuery(Statement, true, false);
    QString error;
    if (ExecMySQLStatement(Statement, &error))
        return true;
    // The grid keeps what was typed, so the statement can be corrected and committed again.
    Dialogs().MessageDlg(error, mtError, TMsgDlgButtons(mbOK));
    return false;
}

void TOveltForm::btnCommitAlterClick()
{
    // Any visible box's text goes into its cell before the cells are read.
    for (QComboBox* box : {TypeComboBox, NullComboBox, ExtraComboBox})
        TakeCellCombo(box);
    switch (FAdminEditState) {
    case aeEditingColumn:
    case aeAddingColumn: {
        // A new column's order cell is empty (and cannot be chosen): only an edited column's is read.
        TMysqlField field = AdminDetailField(FAdminEditState == aeEditingColumn);
        QString statement;
        if (FAdminEditState == aeEditingColumn)
            BuildAlterColumn(FAdminTablePath, FAdminItemName, field, statement);
        else
            BuildAddColumn(FAdminTablePath, field, statement);
        // On failure the edit state stays, and so do the cells.
        if (!RunAlterStatement(statement))
            return;
        if (FAdminNode)
            FAdminNode->setText(0, field.Name);
        FAdminItemName = field.Name;
        SetAdminEditState(aeReadOnly);
        // The grid shows what the server now holds, so the column can be edited again at once.
        ShowMySQLColumnDetail(FAdminTablePath, field.Name, sgAdminStruct);
        break;
    }
    case aeNewTable: {
        QList<TMysqlField> fields;
        // The last row is the empty row sgAdminStructSetEditText keeps. For example, names in rows
        // 1 to 3 with row 4 empty give a RowCount of 5, and the loop stops at row 3.
        for (int row = 1; row <= sgAdminStruct->RowCount() - 2; ++row) {
            auto cell = [&](int col) { return sgAdminStruct->Cells(col, row); };
            // A row left empty is no column.
            if (cell(NameCol).trimmed().isEmpty())
                continue;
            TMysqlField field = FieldFromCells({cell(NameCol), cell(TypeCol), cell(SizeCol), cell(NullCol),
                                                cell(KeyCol), cell(DefaultCol), cell(ExtraCol)});
            // Positions follow grid rows, so a skipped empty row leaves a gap in them.
            field.Position = row;
            fields << field;
        }
        if (!RunAlterStatement(BuildCreateTable(MySQLTablePath(FNewTableDatabase, FNewTableName), fields)))
            return;
        // Without a tables node for the database, the tree is left as it is.
        if (QTreeWidgetItem* tables = AdminTablesNode(FNewTableDatabase)) {
            if (tables->childCount() == 0) {
                // Never listed: the new table alone would look like the database's only one.
                DBTreeViewDblClick(tables);
            } else {
                auto* node = new QTreeWidgetItem(tables, QStringList{FNewTableName});
                node->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
            }
            tables->setExpanded(true);
        }
        SetAdminEditState(aeReadOnly);
        break;
    }
    default: break;
    }
}
