#include "platform/ui/DBMemo.h"

#include "platform/ui/Application.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// Up to this many lines a line is a block of its own; a text of more is packed, as a block
// costs some microseconds.
constexpr qsizetype MaxLineBlocks = 10000;

bool IsShownBreak(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

qsizetype ShownBreaks(const QChar* from, const QChar* to)
{
    return std::count_if(from, to, IsShownBreak);
}

// The stored characters a break stands for, less the one it takes in the document.
qsizetype ExtraLength(TTextBreak kind)
{
    return kind == TTextBreak::Cut ? -1 : kind == TTextBreak::CrLf || kind == TTextBreak::CrBeforeLf ? 1 : 0;
}

TTextBlockLayout LayoutFor(const QString& text)
{
    qsizetype lines = 0;
    for (qsizetype i = 0; i < text.size() && lines <= MaxLineBlocks;) {
        const qsizetype n = TextBreakAt(text, i);
        lines += n > 0;
        i += n > 0 ? n : 1;
    }
    return lines <= MaxLineBlocks ? TTextBlockLayout::LinePerBlock : TTextBlockLayout::Packed;
}

// The raw text of the document that setPlainText or insertText makes of blocks.
QString RawText(QString blocks)
{
    blocks.replace(QLatin1Char('\n'), QChar(QChar::ParagraphSeparator));
    return blocks;
}

} // namespace

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    connect(document(), &QTextDocument::contentsChange, this, &TDBMemo::DocumentChanged);
}

void TDBMemo::SetDataSource(TDataSource* source)
{
    if (source == FSource)
        return;
    disconnect(FEvents);
    disconnect(FChanged);
    FSource = source;
    if (source) {
        FEvents = connect(source, &TDataSource::DataEvent, this, [this](TDataEvent event) {
            if (event != TDataEvent::StateChange)
                LoadMemo();
        });
        FChanged = connect(source, &TDataSource::DataSetChanged, this, [this] { LoadMemo(); });
    }
    LoadMemo();
}

void TDBMemo::SetDataField(const QString& fieldName)
{
    FDataField = fieldName;
    LoadMemo();
}

TField* TDBMemo::Field() const
{
    TDataSet* ds = FSource ? FSource->DataSet() : nullptr;
    return ds && ds->Active() && !FDataField.isEmpty() ? ds->FindField(FDataField) : nullptr;
}

bool TDBMemo::Writable() const
{
    return !isReadOnly() && Field();
}

void TDBMemo::LoadMemo()
{
    // The memo's own edit comes back as a change of the record: the text is already there.
    if (FWriting)
        return;
    TField* field = Field();
    const bool readOnly = !field || !field->DataSet()->CanModify() || field->ReadOnly();
    setReadOnly(readOnly);
    if (field && (FReported < 0 || readOnly != bool(FReported))) {
        FReported = readOnly;
        emit ReadOnlyChanged(readOnly);
    }
    const QString text = field && !field->IsNull() ? field->AsString() : QString();
    // Drawing the current cell again reloads the same text: the caret and the scroll stay.
    if (text != FStored || FDiverged)
        ShowStored(text);
}

void TDBMemo::ShowStored(const QString& text)
{
    std::vector<TTextBreak> breaks;
    const QString blocks = PlainTextBlocks(text, LayoutFor(text), &breaks);
    FLoading = true;
    setPlainText(blocks);
    setUndoRedoEnabled(false);
    FLoading = false;
    FStored = text;
    FShown = RawText(blocks);
    FBreaks = std::move(breaks);
    FDiverged = false;
    FUndo.clear();
    FRedo.clear();
}

qsizetype TDBMemo::BreaksBefore(qsizetype pos) const
{
    return ShownBreaks(FShown.constData(), FShown.constData() + pos);
}

qsizetype TDBMemo::StoredIndex(qsizetype pos) const
{
    const qsizetype k = BreaksBefore(pos);
    qsizetype index = pos;
    for (qsizetype i = 0; i < k; ++i)
        index += ExtraLength(FBreaks[i]);
    return index;
}

TTextBreak TDBMemo::BreakAt(qsizetype pos) const
{
    return pos >= 0 && pos < FShown.size() && IsShownBreak(FShown.at(pos)) ? FBreaks[BreaksBefore(pos)]
                                                                           : TTextBreak::LineSeparator;
}

// A line break the user types or pastes follows the text's first line break.
TTextBreak TDBMemo::TypedBreak() const
{
    for (const TTextBreak kind : FBreaks) {
        if (kind == TTextBreak::CrLf || kind == TTextBreak::Cr || kind == TTextBreak::Lf)
            return kind;
        if (kind == TTextBreak::CrBeforeLf)
            return TTextBreak::Cr;
    }
    return TTextBreak::Lf;
}

void TDBMemo::DocumentChanged(int position, int removed, int added)
{
    if (FLoading || FDiverged)
        return;
    if (!Writable()) {
        FDiverged = true;
        return;
    }
    const qsizetype length = document()->characterCount() - 1;
    const qsizetype p = position;
    // The document counts its last paragraph end, which its raw text leaves out.
    const qsizetype r = std::min<qsizetype>(removed, FShown.size() - p);
    const qsizetype a = std::min<qsizetype>(added, length - p);
    if (p < 0 || r < 0 || a < 0 || FShown.size() - r + a != length) {
        Resync();
        return;
    }
    QString now;
    if (a > 0) {
        QTextCursor span(document());
        span.setPosition(p);
        span.setPosition(p + a, QTextCursor::KeepAnchor);
        now = span.selectedText();
    }
    if (now.size() != a) {
        Resync();
        return;
    }
    // The document may report more than changed; what it reports of the memo's own insertion
    // is exact.
    qsizetype head = 0;
    qsizetype tail = 0;
    if (!FPending) {
        while (head < r && head < a && FShown.at(p + head) == now.at(head))
            ++head;
        while (tail < r - head && tail < a - head && FShown.at(p + r - 1 - tail) == now.at(a - 1 - tail))
            ++tail;
    }
    const QString typed = now.mid(head, a - head - tail);
    std::vector<TTextBreak> breaks;
    const qsizetype count = ShownBreaks(typed.constData(), typed.constData() + typed.size());
    if (FPending && FPending->size() == std::size_t(count))
        breaks = *FPending;
    else
        breaks.assign(count, TypedBreak());
    Apply(p + head, r - head - tail, typed, std::move(breaks));
}

// Takes the document over when its report cannot be mapped: what differs between the text
// shown before and now, new breaks of the typed kind.
void TDBMemo::Resync()
{
    const QString now = document()->toRawText();
    const qsizetype shortest = std::min(now.size(), FShown.size());
    qsizetype head = 0;
    while (head < shortest && now.at(head) == FShown.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < shortest - head && now.at(now.size() - 1 - tail) == FShown.at(FShown.size() - 1 - tail))
        ++tail;
    const QString typed = now.mid(head, now.size() - tail - head);
    Apply(head, FShown.size() - tail - head, typed,
          std::vector<TTextBreak>(ShownBreaks(typed.constData(), typed.constData() + typed.size()), TypedBreak()));
}

void TDBMemo::Apply(qsizetype pos, qsizetype length, const QString& added, std::vector<TTextBreak> addedBreaks)
{
    if (length == 0 && added.isEmpty())
        return;
    const qsizetype k = BreaksBefore(pos);
    const qsizetype m = ShownBreaks(FShown.constData() + pos, FShown.constData() + pos + length);
    TEdit edit;
    edit.Pos = pos;
    edit.Removed = FShown.mid(pos, length);
    edit.RemovedBreaks.assign(FBreaks.begin() + k, FBreaks.begin() + k + m);
    edit.Added = added;
    edit.AddedBreaks = std::move(addedBreaks);

    qsizetype from = pos;
    for (qsizetype i = 0; i < k; ++i)
        from += ExtraLength(FBreaks[i]);
    qsizetype storedLength = length;
    for (const TTextBreak kind : edit.RemovedBreaks)
        storedLength += ExtraLength(kind);
    QString stored;
    stored.reserve(added.size() + qsizetype(edit.AddedBreaks.size()));
    auto next = edit.AddedBreaks.cbegin();
    for (const QChar c : added)
        stored += IsShownBreak(c) ? TextBreakChars(*next++) : QString(c);

    FShown.replace(pos, length, added);
    FBreaks.erase(FBreaks.begin() + k, FBreaks.begin() + k + m);
    FBreaks.insert(FBreaks.begin() + k, edit.AddedBreaks.begin(), edit.AddedBreaks.end());
    bool changed = storedLength > 0 || !stored.isEmpty();
    FStored.replace(from, storedLength, stored);
    // What follows a break changed at both ends of the edit.
    changed = SettleLoneCr(pos) || changed;
    changed = SettleLoneCr(pos + added.size()) || changed;

    if (!FReplaying) {
        FRedo.clear();
        // Characters typed one after the other are undone together, as the editor does.
        const bool typing =
            !FGrouping && !FPending && edit.Removed.isEmpty() && edit.Added.size() == 1 && edit.AddedBreaks.empty();
        TEdit* last = FUndo.empty() ? nullptr : &FUndo.back();
        if (typing && last && last->Typing && last->Pos + last->Added.size() == pos) {
            last->Added += edit.Added;
        } else {
            edit.Typing = typing;
            edit.Group = FGrouping ? FGroup : ++FGroup;
            FUndo.push_back(std::move(edit));
        }
    }
    if (changed)
        WriteBack();
}

// A lone CR written right before an LF would read back as one CR LF, and the viewer would
// show a line more than the stored text holds: the lone CR that ends nearest before pos
// (over cuts) is written CR LF while an LF follows it, and CR again when not.
bool TDBMemo::SettleLoneCr(qsizetype pos)
{
    qsizetype k = BreaksBefore(pos);
    qsizetype q = pos - 1;
    while (q >= 0 && IsShownBreak(FShown.at(q)) && FBreaks[k - 1] == TTextBreak::Cut) {
        --q;
        --k;
    }
    if (q < 0 || !IsShownBreak(FShown.at(q)))
        return false;
    const qsizetype index = k - 1;
    TTextBreak& kind = FBreaks[index];
    if (kind != TTextBreak::Cr && kind != TTextBreak::CrBeforeLf)
        return false;
    qsizetype next = index + 1;
    qsizetype j = q + 1;
    while (j < FShown.size() && IsShownBreak(FShown.at(j)) && FBreaks[next] == TTextBreak::Cut) {
        ++j;
        ++next;
    }
    const bool lf = j < FShown.size() && IsShownBreak(FShown.at(j)) && FBreaks[next] == TTextBreak::Lf;
    const TTextBreak settled = lf ? TTextBreak::CrBeforeLf : TTextBreak::Cr;
    if (kind == settled)
        return false;
    const qsizetype after = StoredIndex(q) + 1;
    kind = settled;
    if (lf)
        FStored.insert(after, QLatin1Char('\n'));
    else
        FStored.remove(after, 1);
    return true;
}

void TDBMemo::WriteBack()
{
    TField* field = Field();
    if (!field)
        return;
    FWriting = true;
    try {
        field->DataSet()->Edit();
        field->SetAsString(FStored);
    } catch (const Exception& e) {
        FWriting = false;
        FDiverged = true;
        LoadMemo();
        if (TApplication* app = Application())
            app->HandleException(e);
        return;
    }
    FWriting = false;
}

void TDBMemo::InsertShown(QTextCursor& cursor, const QString& shown, const std::vector<TTextBreak>& breaks)
{
    FPending = &breaks;
    if (shown.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(shown);
    FPending = nullptr;
}

void TDBMemo::Replay(const TEdit& edit, bool undo)
{
    QTextCursor cursor(document());
    cursor.setPosition(edit.Pos);
    cursor.setPosition(edit.Pos + (undo ? edit.Added : edit.Removed).size(), QTextCursor::KeepAnchor);
    FReplaying = true;
    InsertShown(cursor, undo ? edit.Removed : edit.Added, undo ? edit.RemovedBreaks : edit.AddedBreaks);
    FReplaying = false;
    setTextCursor(cursor);
}

void TDBMemo::Undo()
{
    if (FUndo.empty() || !Writable() || FDiverged)
        return;
    const int group = FUndo.back().Group;
    while (!FUndo.empty() && FUndo.back().Group == group && !FDiverged) {
        TEdit edit = std::move(FUndo.back());
        FUndo.pop_back();
        Replay(edit, true);
        FRedo.push_back(std::move(edit));
    }
    ensureCursorVisible();
}

void TDBMemo::Redo()
{
    if (FRedo.empty() || !Writable() || FDiverged)
        return;
    const int group = FRedo.back().Group;
    while (!FRedo.empty() && FRedo.back().Group == group && !FDiverged) {
        TEdit edit = std::move(FRedo.back());
        FRedo.pop_back();
        Replay(edit, false);
        FUndo.push_back(std::move(edit));
    }
    ensureCursorVisible();
}

void TDBMemo::MoveSelection(int position)
{
    QTextCursor cursor = textCursor();
    if (!Writable() || FDiverged || !cursor.hasSelection())
        return;
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    if (position >= from && position <= to)
        return;
    const QString shown = FShown.mid(from, to - from);
    const qsizetype k = BreaksBefore(from);
    const std::vector<TTextBreak> breaks(
        FBreaks.begin() + k, FBreaks.begin() + k + ShownBreaks(shown.constData(), shown.constData() + shown.size()));
    // Taken out, then put in: two edits, undone together, and nothing between them touched.
    ++FGroup;
    FGrouping = true;
    cursor.removeSelectedText();
    const int target = position > to ? position - (to - from) : position;
    cursor.setPosition(target);
    InsertShown(cursor, shown, breaks);
    FGrouping = false;
    cursor.setPosition(target);
    cursor.setPosition(target + int(shown.size()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

QMimeData* TDBMemo::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    // Positions of the document are those of FShown unless an edit was not taken over; then the
    // editor's own copy is the truth.
    if (!cursor.hasSelection() || FDiverged)
        return QPlainTextEdit::createMimeDataFromSelection();
    const qsizetype from = StoredIndex(cursor.selectionStart());
    const qsizetype to = StoredIndex(cursor.selectionEnd());
    auto* data = new QMimeData;
    data->setText(FStored.mid(from, to - from));
    return data;
}

void TDBMemo::insertFromMimeData(const QMimeData* source)
{
    if (!Writable() || FDiverged || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Laid out as a loaded text is, so a long pasted line does not hold the window; its line
    // ends take the text's own kind, its U+2028 and U+2029 stay characters.
    const QString text = source->text();
    std::vector<TTextBreak> breaks;
    const QString blocks = PlainTextBlocks(text, LayoutFor(text), &breaks);
    const TTextBreak typed = TypedBreak();
    for (TTextBreak& kind : breaks)
        if (kind == TTextBreak::CrLf || kind == TTextBreak::Cr || kind == TTextBreak::Lf)
            kind = typed;
    QTextCursor cursor = textCursor();
    InsertShown(cursor, RawText(blocks), breaks);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TDBMemo::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Undo || event == QKeySequence::Redo) {
        if (!isReadOnly())
            (event == QKeySequence::Undo) ? Undo() : Redo();
        event->accept();
        return;
    }
    // A cut inside a long line stands for nothing: Backspace and Delete step over it to the
    // character beside.
    QTextCursor cursor = textCursor();
    if (Writable() && !FDiverged && !cursor.hasSelection() && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Backspace && BreakAt(cursor.position() - 1) == TTextBreak::Cut)
            moveCursor(QTextCursor::PreviousCharacter);
        else if (event->key() == Qt::Key_Delete && BreakAt(cursor.position()) == TTextBreak::Cut)
            moveCursor(QTextCursor::NextCharacter);
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TDBMemo::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu(event->pos());
    const bool editable = !isReadOnly() && !FDiverged;
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-undo")) {
            action->setEnabled(editable && CanUndo());
            connect(action, &QAction::triggered, this, &TDBMemo::Undo);
        } else if (action->objectName() == QLatin1String("edit-redo")) {
            action->setEnabled(editable && CanRedo());
            connect(action, &QAction::triggered, this, &TDBMemo::Redo);
        }
    }
    menu->exec(event->globalPos());
    delete menu;
}

void TDBMemo::dropEvent(QDropEvent* event)
{
    // A drag of the memo's own selection, dropped inside it, is a move of that text.
    if (Writable() && !FDiverged && (event->source() == viewport() || event->source() == this) &&
        event->dropAction() == Qt::MoveAction && textCursor().hasSelection()) {
        const int position = cursorForPosition(event->position().toPoint()).position();
        event->acceptProposedAction();
        // The editor's drop caret goes as after its own drop.
        QDragLeaveEvent leave;
        QPlainTextEdit::dragLeaveEvent(&leave);
        MoveSelection(position);
        return;
    }
    QPlainTextEdit::dropEvent(event);
}
