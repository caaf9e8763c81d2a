// The data-aware memo: shows one field of the current record of a data source's data set, and
// follows the record as it moves. Where the data set writes its rows back, typing or pasting
// edits the field (posted as the data set posts: when the record moves, or Post); elsewhere it
// is read-only. The field's text is kept as stored: the editor shows each line break (CR LF, CR,
// LF, U+2029) as a line and knows which kind each line of the document stands on, so an edit
// changes only what the user changed and CR LF, a lone CR, U+2028 and no-break spaces stay as
// they were. A line break the user types or pastes takes the text's own kind. The text is laid
// out in blocks the editor shows quickly (PlainTextBlocks): a value of many megabytes on one
// line opens at once and is stored whole.
#pragma once

#include "platform/data/DB.h"
#include "platform/ui/PlainTextBlocks.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <vector>

class TDBMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TDBMemo(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return FSource; }
    void SetDataSource(TDataSource* source);
    const QString& DataField() const { return FDataField; }
    void SetDataField(const QString& fieldName);
    // The field shown now; null when the source, its data set or the field is missing.
    TField* Field() const;
    // Reads the field of the current record again; the same text keeps the caret and scroll.
    void LoadMemo();

    // The memo keeps its own undo history: the document's would give back a removed line break
    // as a new one, of the text's kind, not as the one it was.
    bool CanUndo() const { return !FUndo.empty(); }
    bool CanRedo() const { return !FRedo.empty(); }
    void Undo();
    void Redo();
    // Moves the selected text to position (of the document), as a drag inside the memo does:
    // the moved text keeps its own bytes and the text between stays as it was.
    void MoveSelection(int position);

signals:
    // The memo shows a field it cannot write (read-only) or one it can.
    void ReadOnlyChanged(bool readOnly);

protected:
    // A copy carries the selected text as stored, not the editor's plain text.
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // One change of the document: at Pos, Removed (the document's raw text) gave way to Added;
    // the breaks each holds. Edits of one Group are undone together.
    struct TEdit {
        qsizetype Pos = 0;
        QString Removed;
        std::vector<TTextBreak> RemovedBreaks;
        QString Added;
        std::vector<TTextBreak> AddedBreaks;
        int Group = 0;
        bool Typing = false; // one typed character, or a run of them
    };
    bool Writable() const;
    void ShowStored(const QString& text);
    void DocumentChanged(int position, int removed, int added);
    void Resync();
    void Apply(qsizetype pos, qsizetype length, const QString& added, std::vector<TTextBreak> addedBreaks);
    void Replay(const TEdit& edit, bool undo);
    void InsertShown(QTextCursor& cursor, const QString& shown, const std::vector<TTextBreak>& breaks);
    bool SettleLoneCr(qsizetype pos);
    void WriteBack();
    qsizetype BreaksBefore(qsizetype pos) const;
    qsizetype StoredIndex(qsizetype pos) const;
    TTextBreak BreakAt(qsizetype pos) const;
    TTextBreak TypedBreak() const;

    QString FStored;                 // the field's text as stored
    QString FShown;                  // the document's raw text
    std::vector<TTextBreak> FBreaks; // for each U+2028 and U+2029 of FShown, what it stands for
    // The document holds an edit not taken over (the memo was read-only): FShown is not its text.
    bool FDiverged = false;
    std::vector<TEdit> FUndo, FRedo;
    int FGroup = 0;
    bool FGrouping = false;
    // The breaks of the text the memo inserts itself (an undo, a paste, a move), in order.
    const std::vector<TTextBreak>* FPending = nullptr;
    bool FReplaying = false;
    bool FLoading = false;
    bool FWriting = false;
    int FReported = -1; // the state last told, -1 before any field
    QPointer<TDataSource> FSource;
    QMetaObject::Connection FEvents, FChanged;
    QString FDataField;
};
