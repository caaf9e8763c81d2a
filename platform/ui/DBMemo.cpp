#include "platform/ui/DBMemo.h"

#include "platform/ui/Application.h"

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
    if (text != toPlainText()) {
        FLoading = true;
        setPlainText(text);
        FLoading = false;
    }
}

void TDBMemo::WriteBack()
{
    TField* field = Field();
    if (!field || isReadOnly())
        return;
    FWriting = true;
    try {
        field->DataSet()->Edit();
        field->SetAsString(toPlainText());
    } catch (const Exception& e) {
        FWriting = false;
        LoadMemo();
        if (TApplication* app = Application())
            app->HandleException(e);
        return;
    }
    FWriting = false;
}
