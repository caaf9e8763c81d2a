// The data-aware memo: shows one field of the current record of a data source's data set, and
// follows the record as it moves. Where the data set writes its rows back, typing or pasting
// edits the field (posted as the data set posts: when the record moves, or Post); elsewhere it
// is read-only.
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
    // Reads the field of the current record again.
    void LoadMemo();

signals:
    // The memo shows a field it cannot write (read-only) or one it can.
    void ReadOnlyChanged(bool readOnly);

private:
    void WriteBack();
    bool FLoading = false;
    bool FWriting = false;
    int FReported = -1; // the state last told, -1 before any field
    QPointer<TDataSource> FSource;
    QMetaObject::Connection FEvents, FChanged;
    QString FDataField;
};
