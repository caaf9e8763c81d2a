#include "platform/ui/DBMemo.h"

#include "platform/ui/Application.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// The document makes a block of every one of these, and its raw text holds one paragraph
// separator for each, whatever it was.
qsizetype BreakLength(const QString& text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c == u'\r')
        return i + 1 < text.size() && text.at(i + 1) == u'\n' ? 2 : 1;
    if (c == u'\n' || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) || c == QChar(0xfdd1))
        return 1;
    return 0;
}

// The index in stored that the index shown of its shown form stands for.
qsizetype StoredIndex(const QString& stored, const QString& shown, qsizetype index)
{
    qsizetype i = 0;
    for (qsizetype j = 0; j < index && i < stored.size(); ++j) {
        const qsizetype n = shown.at(j) == QChar::ParagraphSeparator ? BreakLength(stored, i) : 0;
        i += n > 0 ? n : 1;
    }
    return i;
}

// A line break the user types follows the text's own kind.
QString LineBreakOf(const QString& stored)
{
    for (qsizetype i = 0; i < stored.size(); ++i)
        if (stored.at(i) == u'\r' || stored.at(i) == u'\n')
            return stored.mid(i, BreakLength(stored, i));
    return QStringLiteral("\n");
}

} // namespace

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!FLoading)
            WriteBack();
    });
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
    if (text != FStored || document()->toRawText() != FShown)
        ShowStored(text);
}

void TDBMemo::ShowStored(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = BreakLength(text, i);
        shown += n > 0 ? QChar(u'\n') : text.at(i);
        i += n > 0 ? n : 1;
    }
    FLoading = true;
    setPlainText(shown);
    FLoading = false;
    FStored = text;
    FShown = document()->toRawText();
}

QMimeData* TDBMemo::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    // Positions of the document are those of its raw text while that is the shown form of the
    // stored text; otherwise (an edit not taken over) the editor's own copy is the truth.
    if (!cursor.hasSelection() || document()->toRawText() != FShown)
        return QPlainTextEdit::createMimeDataFromSelection();
    const qsizetype from = StoredIndex(FStored, FShown, cursor.selectionStart());
    const qsizetype to = StoredIndex(FStored, FShown, cursor.selectionEnd());
    auto* data = new QMimeData;
    data->setText(FStored.mid(from, to - from));
    return data;
}

void TDBMemo::WriteBack()
{
    TField* field = Field();
    if (!field || isReadOnly())
        return;
    // Only what the user changed is taken over: the plain text would turn every line break into
    // LF and every no-break space into a blank.
    const QString now = document()->toRawText();
    const qsizetype shortest = std::min(now.size(), FShown.size());
    qsizetype head = 0;
    while (head < shortest && now.at(head) == FShown.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < shortest - head && now.at(now.size() - 1 - tail) == FShown.at(FShown.size() - 1 - tail))
        ++tail;
    QString typed = now.mid(head, now.size() - tail - head);
    typed.replace(QChar::ParagraphSeparator, LineBreakOf(FStored));
    const qsizetype from = StoredIndex(FStored, FShown, head);
    const qsizetype to = StoredIndex(FStored, FShown, FShown.size() - tail);
    const QString text = FStored.left(from) + typed + FStored.mid(to);
    FWriting = true;
    try {
        field->DataSet()->Edit();
        field->SetAsString(text);
        FStored = text;
        FShown = now;
    } catch (const Exception& e) {
        FWriting = false;
        LoadMemo();
        if (TApplication* app = Application())
            app->HandleException(e);
        return;
    }
    FWriting = false;
}
