#include "platform/ui/DBMemo.h"

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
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
    TField* field = Field();
    const QString text = field && !field->IsNull() ? field->AsString() : QString();
    if (text != toPlainText())
        setPlainText(text);
}
