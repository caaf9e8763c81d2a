// The export source over a data set: one item per record, one column per exported field, the
// column kind taken from the field type.
#pragma once

#include "export/ExportComponent.h"
#include "platform/data/DB.h"

#include <QPointer>

class TExportDataSet : public TExportXComponent {
    Q_OBJECT

public:
    explicit TExportDataSet(QObject* owner = nullptr);

    // Width in characters of exported column i when entry i is present and not blank. Raises for
    // an entry that is not a whole number above 0; the old list stays then.
    const QStringList& ColWidths() const { return FColWidths; }
    void SetColWidths(const QStringList& value);

    TDataSet* DataSet() const { return FDataSet; }

    virtual int GetFieldCount() = 0;
    virtual TField* GetField(int i) = 0;
    virtual bool IsFieldExported(TField* field);
    // Whether the user's settings show the field, whatever its type.
    virtual bool IsFieldShown(TField* field);

    void OpenSource() override;
    void CloseSource() override;
    void GetColumns(TExportColumnList& list) override;
    void GetLeftOutColumns(QStringList& captions) override;
    void ReadItemValues(TAutoCleanupStringList& values) override;
    bool HasMoreItems() override;
    bool EndOfSource() override;
    int ConfiguredColumnWidth(int k) const override;

    // The data set's record count when it can be had cheaply; -1 for every data set here.
    int DataSetRecordCount() const { return -1; }

    // The column kind of a field, and of a date-time field by its display format.
    static std::uint8_t FieldKind(const TField* field);
    static std::uint8_t DateTimeKind(const QString& displayFormat);
    static bool IsExportedType(TFieldType type);

protected:
    QPointer<TDataSet> FDataSet;
    int Bookmark = 0;

private:
    QStringList FColWidths;
    // The fields of the current run, in column order.
    std::vector<TField*> FExportedFields;
    // The regional settings the display texts of the current run follow.
    TFormatSettings FSettings;
};
