// The data-aware memo: shows one field of the current record of a data source's data set, and
// follows the record as it moves. Read-only: large texts are read here, not edited.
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

private:
    QPointer<TDataSource> FSource;
    QMetaObject::Connection FEvents, FChanged;
    QString FDataField;
};
