// The data-aware memo: shows one field of the current record of a data source's data set, and
// follows the record as it moves. Where the data set writes its rows back, typing or pasting
// edits the field (posted as the data set posts: when the record moves, or Post); elsewhere it
// is read-only. The field's text is kept as stored: the editor shows each line break (CR LF, CR,
// LF, U+2029) as a line, and an edit changes only the characters the user changed, so CR LF, a
// lone CR, U+2028 and no-break spaces stay as they were.
#pragma once

#include "platform/data/DB.h"

#include <QPlainTextEdit>
#include <QPointer>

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

signals:
    // The memo shows a field it cannot write (read-only) or one it can.
    void ReadOnlyChanged(bool readOnly);

protected:
    // A copy carries the selected text as stored, not the editor's plain text.
    QMimeData* createMimeDataFromSelection() const override;

private:
    void WriteBack();
    void ShowStored(const QString& text);
    QString FStored; // the field's text as stored
    QString FShown;  // the document's raw text for FStored, the edits since not counted
    bool FLoading = false;
    bool FWriting = false;
    int FReported = -1; // the state last told, -1 before any field
    QPointer<TDataSource> FSource;
    QMetaObject::Connection FEvents, FChanged;
    QString FDataField;
};
