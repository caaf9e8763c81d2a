/*
 * Shows a DataSetModel in a QTableView and keeps the view's current row and the data set's current
 * record in step: currentChanged moves the record when the user moves, FollowCursor moves the cell
 * when the cursor moves, and FMovingCursor stops each from answering the other. Columns are
 * addressed by display position and mapped to model columns through the horizontal header; their
 * looks live in the model, and the layout survives a reset that keeps the same store. The delegate
 * records the open editor for EndInput, which the data source's InputEnding signal triggers and
 * which learns of refused values through OnEditError.
 */
#include "platform/ui/DBGrid.h"

#include "platform/ui/Dialogs.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QUrl>

namespace {

// First line of every saved layout; ParseColumns refuses text whose first line, with blanks
// trimmed, is anything else.
const QByteArray kLayoutHeader = QByteArrayLiteral("Tavlo grid layout 1");

// Percent-encodes names and titles so that tabs, newlines and percent signs inside them cannot
// break the line-and-tab format; the listed characters stay as they are.
QByteArray Encoded(const QString& text)
{
    return QUrl::toPercentEncoding(text, " ()[]$#@!*+,;:=&'");
}

QString Decoded(const QByteArray& text)
{
    return QUrl::fromPercentEncoding(text);
}

// Only the three horizontal alignments have names; any other value, 0 included, is saved as
// "default", which ParseColumns reads back as 0.
QByteArray AlignmentName(int alignment)
{
    switch (alignment) {
    case Qt::AlignLeft: return "left";
    case Qt::AlignRight: return "right";
    case Qt::AlignHCenter: return "center";
    default: return "default";
    }
}

// #AARRGGBB for a set colour, an empty field for an invalid one, which ParseColumns reads back as
// invalid.
QByteArray ColorName(const QColor& color)
{
    return color.isValid() ? color.name(QColor::HexArgb).toLatin1() : QByteArray();
}

[[noreturn]] void NotALayout(int line)
{
    throw Exception(QStringLiteral("The grid layout is not valid (line %1).").arg(line));
}

} // namespace

// Draws as the view does, then lets the grid's owner draw over the cell.
class TDBGridDelegate : public QStyledItemDelegate {
public:
    explicit TDBGridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!FGrid->OnDrawColumnCell)
            return;
        // The handler gets the display column, so a column the user moved keeps its meaning for
        // it.
        const int column = FGrid->horizontalHeader()->visualIndex(index.column());
        // selected means the current cell, not the view's selection.
        const bool selected = index == FGrid->currentIndex();
        // Saving and restoring keep what the handler changes on the painter out of the next cell's
        // drawing.
        painter->save();
        // The record the row shows: a record being inserted shifts the rows below it.
        const DataSetModel* model = FGrid->Model();
        const qsizetype record = model ? model->RecordOfRow(index.row()) : index.row();
        FGrid->OnDrawColumnCell(painter, option, static_cast<int>(record), column, selected);
        painter->restore();
    }

    // The editor open now, so that what it holds can be taken before the record is acted on.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // FEditor is a QPointer, so EndInput sees null once this editor has been destroyed.
        FGrid->FEditor = editor;
        return editor;
    }

private:
    TDBGrid* FGrid;
};

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent)
{
    setItemDelegate(new TDBGridDelegate(this));
    // Typing a key starts an edit too, not only double click and the edit key.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    horizontalHeader()->setSectionsMovable(true);
    // A column may be as narrow as its widest examined value, however narrow that is.
    horizontalHeader()->setMinimumSectionSize(2);
    // Every row is as high as the first: the view never measures the rows of a large result.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Cell clicks and header clicks are reported by display column, as every grid event is.
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (OnCellClick && index.isValid())
            OnCellClick(horizontalHeader()->visualIndex(index.column()));
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (OnTitleClick)
            OnTitleClick(horizontalHeader()->visualIndex(logical));
    });
}

void TDBGrid::SetModel(DataSetModel* model)
{
    // Drops every connection from the old model to this grid, the lambdas below included, so a
    // replaced model no longer drives it.
    if (FModel)
        disconnect(FModel, nullptr, this, nullptr);
    FModel = model;
    setModel(model);
    if (!model)
        return;
    // Edits of the shown rows reset the model too: those keep the user's column layout, while
    // another result starts with its own columns.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Taken before the reset, while the header still holds the old order, widths and
        // visibility.
        FStoreBeforeReset = FModel->Store();
        FKeptColumns = Columns();
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // Only a reset that keeps the same non-null store restores the columns; another store
        // keeps the columns the reset gave it.
        if (FModel->Store() && FModel->Store() == FStoreBeforeReset)
            SetColumns(FKeptColumns);
        FKeptColumns.clear();
        // A reset forgets the current cell, so it is put back on the cursor's row.
        FollowCursor();
    });
    connect(model, &DataSetModel::CursorChanged, this, [this] { FollowCursor(); });
    connect(model, &DataSetModel::DataSourceChanged, this, [this](TDataSource* source) { BindInput(source); });
    BindInput(model->DataSource());
    // A write error sets the flag that EndInput checks after commitData, and is shown to the user.
    model->OnEditError = [this](const Exception& e) {
        FInputRefused = true;
        ReportError(e);
    };
}

void TDBGrid::BindInput(TDataSource* source)
{
    // Only one source is listened to at a time; disconnecting an empty connection does nothing.
    disconnect(FInputEnding);
    if (source)
        FInputEnding = connect(source, &TDataSource::InputEnding, this, [this](bool keep, bool& refused) {
            if (!EndInput(keep))
                refused = true;
        });
}

bool TDBGrid::EndInput(bool Keep)
{
    QWidget* editor = FEditor;
    // With no editor open there is nothing to end, which counts as success.
    if (!editor || state() != QAbstractItemView::EditingState)
        return true;
    if (!Keep) {
        // RevertModelCache closes the editor without writing its text.
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        return true;
    }
    // Cleared before the write so that only a refusal from this commit counts.
    FInputRefused = false;
    commitData(editor);
    if (FInputRefused)
        return false;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void TDBGrid::ReportError(const Exception& e) const
{
    Dialogs().MessageDlg(e.Message(), mtError, mbOK);
}

int TDBGrid::ColumnCount() const
{
    return FModel ? FModel->columnCount() : 0;
}

int TDBGrid::LogicalColumn(int index) const
{
    // Display index to model column, -1 for an index outside 0..ColumnCount()-1; each caller here
    // checks for -1.
    return index >= 0 && index < ColumnCount() ? horizontalHeader()->logicalIndex(index) : -1;
}

TColumn TDBGrid::Column(int index) const
{
    // A default TColumn comes back for an index outside the grid.
    TColumn c;
    const int logical = LogicalColumn(index);
    if (logical < 0)
        return c;
    c.FieldName = FModel->Store()->ColumnAt(logical).Name;
    c.Width = columnWidth(logical);
    c.Visible = !isColumnHidden(logical);
    // A column with no look keeps the default title, alignment and colours.
    if (const DataSetModel::TColumnLook* look = FModel->ColumnLook(logical)) {
        c.Title = look->Title;
        c.Alignment = look->Alignment;
        c.Color = look->Color;
        c.FontColor = look->FontColor;
    }
    return c;
}

QList<TColumn> TDBGrid::Columns() const
{
    QList<TColumn> list;
    for (int i = 0, n = ColumnCount(); i < n; ++i)
        list << Column(i);
    return list;
}

TField* TDBGrid::ColumnField(int index) const
{
    TDataSet* ds = DataSet();
    const int logical = LogicalColumn(index);
    // The logical column is also the field number, and must lie below the data set's FieldCount as
    // well.
    return ds && logical >= 0 && logical < ds->FieldCount() ? ds->Fields(logical) : nullptr;
}

void TDBGrid::SetColumnWidth(int index, int width)
{
    const int logical = LogicalColumn(index);
    if (logical >= 0)
        setColumnWidth(logical, width);
}

int TDBGrid::ColumnWidth(int index) const
{
    const int logical = LogicalColumn(index);
    return logical >= 0 ? columnWidth(logical) : 0;
}

void TDBGrid::SetColumns(const QList<TColumn>& columns)
{
    const TRecordStore* store = FModel ? FModel->Store() : nullptr;
    if (!store)
        return;
    const int count = store->ColumnCount();
    QHeaderView* header = horizontalHeader();
    // One look per store column, defaulted; columns the list does not name keep an empty look.
    std::vector<DataSetModel::TColumnLook> looks(static_cast<std::size_t>(count));
    std::vector<bool> named(static_cast<std::size_t>(count), false);
    int position = 0;
    for (const TColumn& c : columns) {
        const int logical = store->ColumnIndex(c.FieldName);
        // An unknown field name or a second entry for a field is skipped: only the first settings
        // for a field count.
        if (logical < 0 || named[static_cast<std::size_t>(logical)])
            continue;
        named[static_cast<std::size_t>(logical)] = true;
        // Named columns take display positions in list order: for [B, A] over fields A, B, C, B
        // moves to 0, A stays at 1, and C ends at 2, hidden below.
        header->moveSection(header->visualIndex(logical), position++);
        // Width 0 keeps the column's current width.
        if (c.Width > 0)
            setColumnWidth(logical, c.Width);
        setColumnHidden(logical, !c.Visible);
        looks[static_cast<std::size_t>(logical)] = {c.Title, c.Alignment, c.Color, c.FontColor};
    }
    for (int logical = 0; logical < count; ++logical)
        if (!named[static_cast<std::size_t>(logical)])
            setColumnHidden(logical, true);
    FModel->SetColumnLooks(std::move(looks));
}

void TDBGrid::RebuildColumns()
{
    const int count = ColumnCount();
    QHeaderView* header = horizontalHeader();
    for (int logical = 0; logical < count; ++logical) {
        // Moving logical i to position i in ascending order undoes any reordering: after each step
        // positions 0..i hold logical 0..i.
        header->moveSection(header->visualIndex(logical), logical);
        setColumnHidden(logical, false);
        setColumnWidth(logical, header->defaultSectionSize());
    }
    if (FModel)
        FModel->SetColumnLooks({});
}

QByteArray TDBGrid::SaveColumns() const
{
    // One line per column in display order with seven tab-separated fields: name, title, width, 1
    // or 0 for visible, alignment, background and text colour, as in
    // "Price\tCost\t80\t1\tright\t\t".
    QByteArray text = kLayoutHeader + '\n';
    for (const TColumn& c : Columns()) {
        text += Encoded(c.FieldName) + '\t' + Encoded(c.Title) + '\t' + QByteArray::number(c.Width) + '\t' +
                (c.Visible ? "1" : "0") + '\t' + AlignmentName(c.Alignment) + '\t' + ColorName(c.Color) + '\t' +
                ColorName(c.FontColor) + '\n';
    }
    return text;
}

QList<TColumn> TDBGrid::ParseColumns(const QByteArray& layout)
{
    // Split on newline only: a trailing newline gives a last empty line, skipped below, and a CR
    // left by CRLF text is cut off each line.
    QList<QByteArray> lines = layout.split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != kLayoutHeader)
        NotALayout(1);
    QList<TColumn> columns;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split('\t');
        // Exactly seven fields; the colour fields may be empty but must be present.
        if (parts.size() != 7)
            NotALayout(i + 1);
        TColumn c;
        c.FieldName = Decoded(parts[0]);
        c.Title = Decoded(parts[1]);
        bool ok = false;
        c.Width = parts[2].toInt(&ok);
        // A non-number, a width outside 0..99999 or an empty field name fails the line; width 0
        // loads, and SetColumns then keeps the current width.
        if (!ok || c.Width < 0 || c.Width > 99999 || c.FieldName.isEmpty())
            NotALayout(i + 1);
        if (parts[3] != "0" && parts[3] != "1")
            NotALayout(i + 1);
        c.Visible = parts[3] == "1";
        const QByteArray& align = parts[4];
        if (align == "left")
            c.Alignment = Qt::AlignLeft;
        else if (align == "right")
            c.Alignment = Qt::AlignRight;
        else if (align == "center")
            c.Alignment = Qt::AlignHCenter;
        else if (align != "default")
            NotALayout(i + 1);
        for (int k : {5, 6}) {
            if (parts[k].isEmpty())
                continue;
            // Any text QColor::fromString accepts loads, not only the #AARRGGBB that SaveColumns
            // writes.
            const QColor color = QColor::fromString(QLatin1String(parts[k]));
            if (!color.isValid())
                NotALayout(i + 1);
            (k == 5 ? c.Color : c.FontColor) = color;
        }
        columns << c;
    }
    return columns;
}

void TDBGrid::LoadColumns(const QByteArray& layout)
{
    // The whole text is parsed before any column is touched, so text that fails leaves the layout
    // as it was.
    SetColumns(ParseColumns(layout));
}

int TDBGrid::SelectedIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? horizontalHeader()->visualIndex(current.column()) : -1;
}

TField* TDBGrid::SelectedField() const
{
    return ColumnField(SelectedIndex());
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Set while the grid moves the cell itself, here or in FollowCursor, so that move does not go
    // back to the data set.
    if (FMovingCursor)
        return;
    TDataSet* ds = DataSet();
    // Only a change of row moves the record; moving within the row does not.
    if (ds && current.isValid() && FModel->CursorRow() != current.row()) {
        FMovingCursor = true;
        try {
            // Leaving an edited row posts it; a refused post keeps the user on that row. Once a
            // new record is posted, each view row is the record of its number.
            ds->SetRecNo(current.row() + 1);
            // A post reloads the rows, which forgets the view's current cell.
            if (currentIndex() != current)
                setCurrentIndex(FModel->index(current.row(), current.column()));
        } catch (const Exception& e) {
            // A refused move, such as a failed post, is shown and the cell returns to where it
            // was.
            ReportError(e);
            if (previous.isValid())
                setCurrentIndex(previous);
        }
        FMovingCursor = false;
    }
    // Not raised for moves the grid makes itself (the early return above); for any other move it
    // fires whenever the column changes.
    if (current.column() != previous.column() && OnColEnter)
        OnColEnter();
}

void TDBGrid::FollowCursor()
{
    TDataSet* ds = DataSet();
    const int row = FModel->CursorRow();
    if (!ds || FMovingCursor || row < 0)
        return;
    const QModelIndex current = currentIndex();
    // Already on the cursor's row: the cell and its column stay.
    if (current.isValid() && current.row() == row)
        return;
    FMovingCursor = true;
    // Keeps the current column; with no current cell, the column shown first.
    const int column = current.isValid() ? current.column() : horizontalHeader()->logicalIndex(0);
    // With no columns logicalIndex gives -1, and the max turns it into 0.
    setCurrentIndex(FModel->index(row, std::max(column, 0)));
    FMovingCursor = false;
}

bool TDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Only the three user triggers count, and only when the grid lets that trigger edit, the cell
    // is read-only and no editor is open.
    const bool asked = trigger == DoubleClicked || trigger == EditKeyPressed || trigger == AnyKeyPressed;
    if (asked && OnEditRefused && index.isValid() && (editTriggers() & trigger) &&
        !(index.flags() & Qt::ItemIsEditable) && state() != EditingState)
        OnEditRefused(horizontalHeader()->visualIndex(index.column()));
    // The base class still decides whether an editor opens.
    return QTableView::edit(index, trigger, event);
}

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    // Esc drops the edits of the current row that were not written back.
    TDataSet* ds = DataSet();
    // Only outside a cell editor, so an Esc that the open editor receives is not taken here.
    if (event->key() == Qt::Key_Escape && state() != QAbstractItemView::EditingState && ds &&
        (ds->State() == dsEdit || ds->State() == dsInsert)) {
        ds->Cancel();
        event->accept();
        return;
    }
    // The keys of a data-aware grid whose rows can be written back: Insert opens a new row at
    // the current one, Ctrl+Delete deletes the current row once the user agreed.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool insert = event->key() == Qt::Key_Insert && modifiers == Qt::NoModifier;
    const bool remove = event->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier;
    if ((insert || remove) && state() != QAbstractItemView::EditingState && ds && ds->Active() &&
        ds->State() == dsBrowse && FModel && FModel->Editable()) {
        event->accept();
        try {
            if (insert)
                ds->Insert();
            else if (!ds->IsEmpty() &&
                     Dialogs().MessageDlg(QStringLiteral("Delete record?"), mtConfirmation, mbOK | mbCancel) == mrOk)
                ds->Delete();
        } catch (const Exception& e) {
            // The key is consumed even when the action failed; the error is shown instead.
            ReportError(e);
        }
        return;
    }
    QTableView::keyPressEvent(event);
}
