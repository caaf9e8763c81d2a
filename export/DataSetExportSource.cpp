/*
 * Feeds an export run from a data set. OpenSource fixes the exported fields, saves the current
 * record number and usually rewinds. Each ReadItemValues call fills one value per exported field
 * from the current record and then steps to the next record. CloseSource returns to the saved
 * record and re-enables the data set's controls. GetColumns and OpenSource apply the same
 * IsFieldExported test, so columns and values line up. Column kinds come from field types, and
 * date-time fields refine theirs by display format.
 */
#include "export/DataSetExportSource.h"

#include "export/ExportComponent.h"
#include "export/ExportWriter.h"
#include "platform/Locale.h"
#include "platform/Utf8Text.h"

#include <charconv>

TExportDataSet::TExportDataSet(QObject* owner) : TExportXComponent(owner)
{
    UnsupportedOptions.Include(ExportAllWhenNoneSelected);
    SetOptions(Options());
}

void TExportDataSet::SetColWidths(const QStringList& value)
{
    QStringList list = value;
    // Trailing blank entries are dropped; blank entries between others stay and mean no configured
    // width for that column.
    while (!list.isEmpty() && IsBlank(list.last()))
        list.removeLast();
    for (QString& entry : list) {
        entry = Trim(entry);
        if (entry.isEmpty())
            continue;
        bool ok = false;
        const int width = entry.toInt(&ok);
        // The whole list is checked before FColWidths is assigned, so a bad entry leaves the
        // previous list in place.
        if (!ok || width <= 0)
            throw Exception(Format(QStringLiteral("ColWidths Property Error\r\n\r\n\"%s\" is an Invalid Column Width. "
                                                  "It must be a Positive Integer Number greater than Zero."),
                                   {entry}));
    }
    FColWidths = list;
}

int TExportDataSet::ConfiguredColumnWidth(int k) const
{
    // 0 means no configured width, both for an index out of range and for a blank entry.
    if (k < 0 || k >= FColWidths.size() || IsBlank(FColWidths[k]))
        return 0;
    return FColWidths[k].toInt();
}

bool TExportDataSet::IsExportedType(TFieldType type)
{
    switch (type) {
    case ftUnknown:
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
    case ftADT:
    case ftArray:
    case ftReference:
    // Binary, object and nested types have no text form to export.
    case ftDataSet: return false;
    default: return true;
    }
}

bool TExportDataSet::IsFieldShown(TField* field)
{
    return Options().Contains(ExportInvisibleCols) || field->Visible();
}

bool TExportDataSet::IsFieldExported(TField* field)
{
    return field && IsExportedType(field->DataType()) && IsFieldShown(field);
}

std::uint8_t TExportDataSet::DateTimeKind(const QString& displayFormat)
{
    QString f = displayFormat.toLower().trimmed();
    // AM/PM markers are cut first, because their "m" would otherwise count as a date letter. Only
    // the first occurrence of each marker is removed.
    for (const char* mark : {"am/pm", "a/p", "ampm"}) {
        const qsizetype at = f.indexOf(QLatin1String(mark));
        if (at >= 0)
            f.remove(at, static_cast<qsizetype>(qstrlen(mark)));
    }
    // An empty format, or one containing "c", gives date and time.
    if (f.isEmpty() || f.contains(QLatin1Char('c')))
        return ckDateTime;
    auto any = [&](const char* letters) {
        for (const char* l = letters; *l; ++l)
            if (f.contains(QLatin1Char(*l)))
                return true;
        return false;
    };
    const bool date = any("dmy");
    const bool time = any("hnst");
    if (date && time)
        return ckDateTime;
    if (date)
        return ckDateOnly;
    // Example: "hh:nn am/pm" becomes "hh:nn ", which holds only time letters, so the result is
    // ckTimeOnly.
    if (time)
        return ckTimeOnly;
    return ckDateTime;
}

std::uint8_t TExportDataSet::FieldKind(const TField* field)
{
    const TFieldType type = field->DataType();
    // A float, currency or BCD field flagged as currency counts as money before the switch would
    // call it a number.
    if ((type == ftFloat || type == ftCurrency || type == ftBCD) && field->Currency())
        return ckMoney;
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    // Large integers are exported as text.
    case ftLargeint: return ckText;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc: return ckNumber;
    case ftBoolean: return ckBoolean;
    case ftDate: return ckDate;
    case ftTime: return ckTime;
    case ftDateTime: return DateTimeKind(field->DisplayFormat());
    case ftMemo: return ckMemo;
    case ftFmtMemo: return ckFormattedMemo;
    default: return ckOther;
    }
}

void TExportDataSet::OpenSource()
{
    TExportXComponent::OpenSource();
    FSettings = RegionalSettings();
    OpenedItemCount = GetItemCount();
    FExportedFields.clear();
    for (int i = 0, n = GetFieldCount(); i < n; ++i)
        if (TField* f = GetField(i); IsFieldExported(f))
            FExportedFields.push_back(f);
    if (!FDataSet)
        return;
    // The record number is saved so CloseSource can return to it.
    Bookmark = FDataSet->RecNo();
    FDataSet->DisableControls();
    // With an item count of exactly 1 the current record stays in place; any other count starts
    // from the first record.
    if (OpenedItemCount != 1)
        FDataSet->First();
}

void TExportDataSet::CloseSource()
{
    TExportXComponent::CloseSource();
    FExportedFields.clear();
    if (!FDataSet)
        return;
    // The saved record is restored only when it still lies within the data set's records.
    if (FDataSet->Active() && Bookmark > 0 && Bookmark <= FDataSet->RecordCount())
        FDataSet->SetRecNo(Bookmark);
    FDataSet->EnableControls();
    Bookmark = 0;
}

void TExportDataSet::GetColumns(TExportColumnList& list)
{
    TExportXComponent::GetColumns(list);
    for (int i = 0, n = GetFieldCount(); i < n; ++i) {
        TField* f = GetField(i);
        if (IsFieldExported(f))
            list.push_back(TExportColumn{GetColumnCaption(i), TExportColumnInfo{FieldKind(f)}});
    }
}

void TExportDataSet::GetLeftOutColumns(QStringList& captions)
{
    captions.clear();
    for (int i = 0, n = GetFieldCount(); i < n; ++i) {
        TField* f = GetField(i);
        // Collects the captions of shown fields that are left out only because of their type.
        if (f && !IsExportedType(f->DataType()) && IsFieldShown(f))
            captions << GetColumnCaption(i);
    }
}

namespace {
// The text a stored cell gives (as TRecordStore::TextAt makes it), written into the string's
// own buffer where it can be: whole numbers and ASCII texts, most cells, need no allocation.
void AssignCellText(QString& out, const TRecordStore& store, qsizetype row, int col)
{
    switch (store.ColumnAt(col).Kind) {
    case TRecordStore::Storage::Int64: {
        char digits[24];
        // 24 characters hold any 64-bit integer with its sign, which needs at most 20.
        const auto r = std::to_chars(digits, digits + sizeof digits, store.Int64At(row, col));
        AssignUtf8(out, QByteArrayView(digits, r.ptr - digits));
        return;
    }
    case TRecordStore::Storage::Text: AssignUtf8(out, store.BytesAt(row, col)); return;
    default: out = store.TextAt(row, col);
    }
}
} // namespace

void TExportDataSet::ReadItemValues(TAutoCleanupStringList& values)
{
    TDataSet* ds = FDataSet;
    if (!ds)
        return;
    // Browsing reads the stored cells directly; the texts are those the fields give.
    const TRecordStore* store = ds->Store();
    const qsizetype row = ds->CurrentRow();
    // Direct reading needs a record store, a current row and browse state; otherwise every value
    // comes from the field.
    const bool direct = store && row >= 0 && ds->State() == dsBrowse;
    for (TField* f : FExportedFields) {
        const TFieldType type = f->DataType();
        const int col = f->Index();
        TExportValue& v = NextValue(values);
        if (!v.Info)
            v.Info.emplace();
        TExportItemInfo& info = *v.Info;
        // The display text may share the value's buffer: let go of it before the value is rewritten.
        info.DisplayText = QString();
        bool null;
        if (direct) {
            null = store->IsNull(row, col);
            // A null cell leaves an empty value but keeps the string's buffer.
            if (null)
                v.Value.resize(0);
            else if (type == ftBoolean)
                v.Value = store->Int64At(row, col) ? QStringLiteral("True") : QStringLiteral("False");
            else
                AssignCellText(v.Value, *store, row, col);
        } else {
            null = f->IsNull();
            v.Value = f->AsString();
        }
        info.HasText = type != ftMemo && type != ftFmtMemo;
        if (info.HasText) {
            // Indirect reads and blob types take the field's own display text. Non-null floats
            // format the stored text with the run's regional settings. Other direct values show as
            // stored.
            if (!direct || IsBlobType(type))
                info.DisplayText = f->DisplayText();
            else if (IsFloatType(type) && !null)
                info.DisplayText = NumberDisplayText(v.Value, f->Currency(), FSettings);
            else
                info.DisplayText = v.Value;
        }
        // BoolState is 0 for a null or non-boolean field, 1 for False and 2 for True.
        info.BoolState = type == ftBoolean ? (null ? 0 : (v.Value == QLatin1String("True") ? 2 : 1)) : 0;
    }
    // Each call consumes one record, so Eof turns true after the last one.
    ds->Next();
}

bool TExportDataSet::HasMoreItems()
{
    // When only selected rows are exported, the base class decides.
    if (Options().Contains(SelectedRowsOnly))
        return TExportXComponent::HasMoreItems();
    return FDataSet && !FDataSet->Eof();
}

bool TExportDataSet::EndOfSource()
{
    return !FDataSet || FDataSet->Eof();
}
