/*
 * Implements fields, data sets and data sources over a shared TRecordStore, plus text helpers for
 * dates and numbers. A TDataSet opens through DoOpen and AssignStore, which builds one TField per
 * column and puts the cursor on the first row. Fields read the store at the cursor, or the edit
 * buffer while editing or inserting. Post writes the buffer back through ApplyUpdate before it
 * changes the store, so a failed write leaves the data set in its edit state. Every change goes
 * through Notify as a DataEvent, which TDataSource relays to views and to its callbacks.
 */
#include "platform/data/DB.h"

#include "platform/Locale.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

[[noreturn]] void NotValid(const QString& text, const char* what)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

// Reads exactly count ASCII digits starting at i and advances i past each one; returns -1 at the
// first missing or non-ASCII digit, with i left there. The >127 test is needed because isDigit
// also accepts other scripts' digits. For example, "2024-01-05" with count 4 gives 2024 and i = 4.
int Digits(QStringView s, qsizetype& i, int count)
{
    int v = 0;
    for (int k = 0; k < count; ++k, ++i) {
        if (i >= s.size() || !s[i].isDigit() || s[i].unicode() > 127)
            return -1;
        v = v * 10 + (s[i].unicode() - '0');
    }
    return v;
}

} // namespace

// Accepts "yyyy-mm-dd", optionally followed by a blank or "T" and a time, or a time alone as
// "hh:mm[:ss[.f...]]". Returns false on anything else, and value is then left unchanged.
bool TextToDateTime(QStringView text, TDateTime& value)
{
    const QStringView s = text.trimmed();
    qsizetype i = 0;
    double days = 0;
    bool haveDate = false;
    // A date is only tried when the fifth character is '-', so a text such as "12:30" goes
    // straight to the time.
    if (s.size() >= 10 && s[4] == QLatin1Char('-')) {
        const int y = Digits(s, i, 4);
        ++i;
        const int m = Digits(s, i, 2);
        if (i >= s.size() || s[i] != QLatin1Char('-'))
            return false;
        ++i;
        const int d = Digits(s, i, 2);
        // QDate::isValid rejects days the month lacks, such as 2023-02-30, which the d <= 31 test
        // lets through.
        if (y < 0 || m < 1 || m > 12 || d < 1 || d > 31 || !QDate::isValid(y, m, d))
            return false;
        days = EncodeDate(y, m, d);
        haveDate = true;
        // Any other character after the date makes the time parse below fail: "2024-01-05x" gives
        // h = -1 and returns false.
        if (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('T')))
            ++i;
    }
    double time = 0;
    if (i < s.size()) {
        const int h = Digits(s, i, 2);
        if (h < 0 || i >= s.size() || s[i] != QLatin1Char(':'))
            return false;
        ++i;
        const int mi = Digits(s, i, 2);
        int sec = 0;
        double fraction = 0;
        if (i < s.size() && s[i] == QLatin1Char(':')) {
            ++i;
            sec = Digits(s, i, 2);
            if (i < s.size() && s[i] == QLatin1Char('.')) {
                ++i;
                double scale = 0.1;
                // The fraction takes as many digits as follow: ".5" adds 0.5, and ".125" adds 0.1
                // + 0.02 + 0.005.
                while (i < s.size() && s[i].isDigit()) {
                    fraction += (s[i].unicode() - '0') * scale;
                    scale /= 10;
                    ++i;
                }
            }
        }
        // i != s.size() rejects trailing text, and hours are limited to 0..23.
        if (mi < 0 || sec < 0 || h > 23 || mi > 59 || sec > 59 || i != s.size())
            return false;
        // For example, 12:30:00 gives (720 + 30) * 60 = 45000 seconds, and 45000 / 86400 is about
        // 0.5208 of a day.
        time = ((h * 60.0 + mi) * 60.0 + sec + fraction) / 86400.0;
    } else if (!haveDate) {
        return false;
    }
    // Before the epoch the time of day counts away from zero, as the date-time values do.
    value = days < 0 ? days - time : days + time;
    return true;
}

namespace {
// Large objects show their kind instead of their content, in lower case when null.
QString BlobText(TFieldType type, bool null)
{
    switch (type) {
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob: return null ? QStringLiteral("(memo)") : QStringLiteral("(MEMO)");
    case ftGraphic: return null ? QStringLiteral("(graphic)") : QStringLiteral("(GRAPHIC)");
    default: return null ? QStringLiteral("(blob)") : QStringLiteral("(BLOB)");
    }
}
} // namespace

// Large objects show their kind even when null. Other nulls give empty text, and booleans are
// "True" when the stored integer is non-zero.
QString CellDisplayText(const TRecordStore& store, qsizetype row, int col)
{
    const TFieldType type = store.ColumnAt(col).Type;
    const bool null = store.IsNull(row, col);
    if (IsBlobType(type))
        return BlobText(type, null);
    if (null)
        return {};
    if (type == ftBoolean)
        return store.Int64At(row, col) ? QStringLiteral("True") : QStringLiteral("False");
    return store.TextAt(row, col);
}

QString NumberDisplayText(const QString& text, bool currency, const TFormatSettings& settings)
{
    // Without currency, only the first '.' is swapped for the regional separator.
    if (!currency) {
        if (settings.DecimalSeparator == QLatin1Char('.'))
            return text;
        QString out = text;
        const qsizetype dot = out.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            out[dot] = settings.DecimalSeparator;
        return out;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Text that does not parse, and infinities or NaN, are returned unchanged.
    if (!ok || !std::isfinite(value))
        return text;
    const int decimals = std::clamp(settings.CurrencyDecimals, 0, 9);
    // Formatted from the absolute value, because the sign comes from the pattern chosen below.
    QString digits = QString::number(std::fabs(value), 'f', decimals);
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    QString whole = dot >= 0 ? digits.left(dot) : digits;
    const QString fraction = dot >= 0 ? digits.mid(dot + 1) : QString();
    // A null ThousandSeparator means no grouping. For example, "1234567" gets separators inserted
    // at 4 and then 1, giving "1,234,567".
    if (!settings.ThousandSeparator.isNull())
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, settings.ThousandSeparator);
    QString number = whole;
    if (!fraction.isEmpty())
        number += settings.DecimalSeparator + fraction;
    // The Windows currency formats: "$" stands for the currency string, "1" for the number.
    static const char* const kPositive[] = {"$1", "1$", "$ 1", "1 $"};
    static const char* const kNegative[] = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)", "-1$",  "1-$",   "1$-",
                                            "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
    // Only a value that still has a non-zero digit after rounding counts as negative: -0.001 with
    // two decimals shows as "0.00" in the positive format.
    const bool negative = value < 0 && number.contains(QRegularExpression(QStringLiteral("[1-9]")));
    // Format indices out of range are clamped to the ends of the tables.
    const char* pattern = negative ? kNegative[std::clamp(settings.NegCurrFormat, 0, 15)]
                                   : kPositive[std::clamp(settings.CurrencyFormat, 0, 3)];
    QString out;
    // For example, -1234.5 with two decimals, "$", "," and NegCurrFormat 0 uses "($1)" and gives
    // "($1,234.50)".
    for (const char* c = pattern; *c; ++c) {
        if (*c == '$')
            out += settings.CurrencyString;
        else if (*c == '1')
            out += number;
        else
            out += QLatin1Char(*c);
    }
    return out;
}

// The trailing blank lets an outcome sentence follow directly.
QString EConnectionLost::GivenUp(const QString& cause)
{
    return QStringLiteral("The server's reply could not be read (%1), so that connection is not used any more. ")
        .arg(cause);
}

// An exception that was already reported is returned as it is, so that nested handlers never word
// the loss twice. The copy keeps Reopened and Outcome, and gets SQLSTATE 08S01 from the
// constructor.
EConnectionLost EConnectionLost::Reported(const QString& found, const QString& consequence) const
{
    if (FReported)
        return *this;
    QString text = QStringLiteral("The connection to the server was lost");
    text += found.isEmpty() ? QStringLiteral(".") : QLatin1Char(' ') + found;
    text += QLatin1Char('\n');
    if (!consequence.isEmpty())
        text += consequence + QLatin1Char(' ');
    text += QStringLiteral("Any open transaction was rolled back by the server, and the session's temporary tables "
                           "and settings are gone. ");
    // Without a separate outcome, the whole earlier message is appended instead.
    text += FOutcome.isEmpty() ? Message() : FOutcome;
    EConnectionLost reported(text, FReopened, FOutcome);
    reported.FReported = true;
    return reported;
}

// ---------------------------------------------------------------------------------------------

TField::TField(TDataSet* dataSet, int index) : FDataSet(dataSet), FIndex(index) {}

// TFields exist only while the data set has a store. AssignStore destroys and rebuilds them, so a
// TField pointer kept across it dangles.
const TRecordStore::Column& TField::Column() const
{
    return FDataSet->FStore->ColumnAt(FIndex);
}

const QString& TField::FieldName() const
{
    return Column().Name;
}

TFieldType TField::DataType() const
{
    return Column().Type;
}

int TField::Size() const
{
    return Column().Size;
}

int TField::Precision() const
{
    return Column().Precision;
}

int TField::Scale() const
{
    return Column().Scale;
}

bool TField::Required() const
{
    return !Column().Nullable;
}

bool TField::ReadOnly() const
{
    return Column().ReadOnly;
}

// A width set above 0 wins; otherwise the width in characters depends on the type.
int TField::DisplayWidth() const
{
    if (FDisplayWidth > 0)
        return FDisplayWidth;
    switch (DataType()) {
    case ftString:
    case ftWideString:
    case ftFixedChar: return std::clamp(Size(), 1, 255);
    case ftBoolean: return 5;
    case ftSmallint:
    case ftWord: return 6;
    case ftInteger:
    case ftAutoInc: return 11;
    case ftLargeint: return 20;
    case ftDate: return 10;
    // Room for the fraction of a second the column keeps.
    case ftDateTime:
    // For example, a column with scale 3 gets 19 + 4 = 23 characters, room for "yyyy-mm-dd
    // hh:mm:ss.fff".
    case ftTimeStamp: return 19 + (Scale() > 0 ? Scale() + 1 : 0);
    // A MySQL TIME is a duration from "-838:59:59" to "838:59:59".
    case ftTime: return 10 + (Scale() > 0 ? Scale() + 1 : 0);
    case ftGuid: return 38;
    // Room for every text the grid shows of the number, so that no fixed-width text cuts it:
    // a double's fifteen digits with sign, point and exponent; a decimal's digits, point and sign,
    // and as money its separators, the currency string, a blank and parentheses.
    case ftFloat: return 22;
    case ftBCD:
    case ftFMTBcd:
    case ftCurrency: {
        if (Precision() <= 0)
            return 10;
        // Digits, a point when there is a scale, and a sign: precision 10 and scale 2 give 12.
        int width = Precision() + (Scale() > 0 ? 1 : 0) + 1;
        if (Currency()) {
            const TFormatSettings& s = RegionalSettings();
            const int whole = std::max(Precision() - Scale(), 1);
            // For example, precision 10, scale 2, CurrencyDecimals 2 and "$" give 8 whole digits +
            // 2 separators + 1 point + 2 decimals + 1 + 3 = 17.
            width = whole + (whole - 1) / 3 + 1 + std::max(s.CurrencyDecimals, 0) +
                    static_cast<int>(s.CurrencyString.size()) + 3;
        }
        return std::clamp(width, 10, 255);
    }
    default: return 10;
    }
}

// Outside editing, having no current row counts as null.
bool TField::IsNull() const
{
    if (FDataSet->FState == dsEdit || FDataSet->FState == dsInsert)
        return FDataSet->BufferValue(FIndex).isNull();
    return FDataSet->FRow < 0 || FDataSet->FStore->IsNull(FDataSet->FRow, FIndex);
}

QVariant TField::Value() const
{
    if (FDataSet->FState == dsEdit || FDataSet->FState == dsInsert)
        return FDataSet->BufferValue(FIndex);
    if (FDataSet->FRow < 0)
        return {};
    return FDataSet->FStore->VariantAt(FDataSet->FRow, FIndex);
}

// Doubles get 15 significant digits, so 0.1 shows as "0.1" rather than its binary tail; byte
// arrays are decoded as UTF-8.
QString TField::AsString() const
{
    const QVariant v = Value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// Null gives 0. Doubles are rounded half away from zero (2.5 gives 3). Any other type is parsed
// from its trimmed text, and failure throws EConvertError.
qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::Double: return static_cast<qint64>(std::llround(v.toDouble()));
    default: break;
    }
    const QString text = AsString().trimmed();
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok)
        NotValid(text, "integer value");
    return n;
}

// A value outside int, such as 3000000000, throws instead of wrapping.
int TField::AsInteger() const
{
    const qint64 n = AsLargeInt();
    if (n < INT_MIN || n > INT_MAX)
        NotValid(QString::number(n), "integer value");
    return static_cast<int>(n);
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int ||
        v.typeId() == QMetaType::Bool)
        return v.toDouble();
    const QString text = AsString().trimmed();
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok)
        NotValid(text, "floating point value");
    return d;
}

// Strings accept "true" or "false" in any case, or "1" or "0", and any other string throws. Other
// values are true when their integer value is non-zero, and null gives false.
bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
            return false;
        NotValid(t, "boolean value");
    }
    return v.toLongLong() != 0;
}

TDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    // A double is already a date-time value. Any other value goes through TextToDateTime, and a
    // null gives 0.
    if (v.typeId() == QMetaType::Double)
        return v.toDouble();
    const QString text = v.toString();
    TDateTime t;
    if (!TextToDateTime(text, t))
        NotValid(text, "date and time");
    return t;
}

QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    // Strings give their UTF-8 bytes; a null value gives an empty array.
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

QString TField::DisplayText() const
{
    // While editing, or with no row, the value is shown as AsString gives it, without regional
    // number formatting.
    if (FDataSet->FState == dsEdit || FDataSet->FState == dsInsert || FDataSet->FRow < 0) {
        if (IsBlob())
            return BlobText(DataType(), IsNull());
        return AsString();
    }
    const QString text = CellDisplayText(*FDataSet->FStore, FDataSet->FRow, FIndex);
    if (IsFloatType(DataType()) && !text.isEmpty())
        return NumberDisplayText(text, Currency(), RegionalSettings());
    return text;
}

// Only the edit buffer changes, which notifies RecordChange; the store is changed by Post.
void TField::SetValue(const QVariant& value)
{
    if (FDataSet->FState != dsEdit && FDataSet->FState != dsInsert)
        throw EDatabaseError(QStringLiteral("%1: Not in edit or insert mode").arg(FDataSet->Name()));
    if (ReadOnly())
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(FieldName()));
    FDataSet->SetBufferValue(FIndex, value);
}

// ---------------------------------------------------------------------------------------------

TDataSet::TDataSet(QObject* owner) : QObject(owner)
{
    // The metatypes are registered once per process, because thread-safe static initialisation
    // runs the lambda a single time.
    static const bool registered = [] {
        qRegisterMetaType<TRecordStorePtr>();
        qRegisterMetaType<TDataEvent>();
        return true;
    }();
    (void)registered;
}

TDataSet::~TDataSet() = default;

void TDataSet::BuildFields()
{
    FFields.clear();
    for (int i = 0; i < FStore->ColumnCount(); ++i)
        FFields.push_back(std::make_unique<TField>(this, i));
}

void TDataSet::Open()
{
    // An exception from DoOpen propagates, and the data set stays closed.
    if (Active())
        return;
    AssignStore(DoOpen());
}

void TDataSet::AssignStore(TRecordStorePtr store)
{
    // Clearing comes first, so an unposted edit is dropped and every TField handed out before is
    // destroyed.
    FFields.clear();
    FBuffer.clear();
    FStore = std::move(store);
    if (!FStore) {
        FState = dsInactive;
        FRow = -1;
        FBof = FEof = true;
        StoreAssigned();
        Notify(TDataEvent::LayoutChange);
        return;
    }
    BuildFields();
    FState = dsBrowse;
    // Bof is always set on a new store, and Eof only when it has no rows.
    FRow = FStore->RowCount() > 0 ? 0 : -1;
    FBof = true;
    FEof = FRow < 0;
    // StoreAssigned runs before the views hear LayoutChange.
    StoreAssigned();
    Notify(TDataEvent::LayoutChange);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    DoClose();
    AssignStore(nullptr);
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(Name()));
}

void TDataSet::CheckBrowse()
{
    // A pending edit is posted before any move; if Post throws, the move does not happen.
    CheckActive();
    if (FState == dsEdit || FState == dsInsert)
        Post();
}

int TDataSet::RecordCount() const
{
    return FStore ? static_cast<int>(FStore->RowCount()) : 0;
}

int TDataSet::RecNo() const
{
    if (!Active())
        return -1;
    // For example, row 0 gives 1, and an open but empty set gives 0.
    return static_cast<int>(FRow + 1);
}

void TDataSet::SetCursor(qsizetype row)
{
    const bool moved = row != FRow;
    FRow = row;
    // Scroll is notified only when the row really changes.
    if (moved)
        Notify(TDataEvent::Scroll);
}

void TDataSet::First()
{
    CheckBrowse();
    SetCursor(FStore->RowCount() > 0 ? 0 : -1);
    FBof = true;
    FEof = FRow < 0;
}

void TDataSet::Last()
{
    CheckBrowse();
    // On an empty set this sets the row to -1, so Bof is true as well.
    SetCursor(FStore->RowCount() - 1);
    FEof = true;
    FBof = FRow < 0;
}

void TDataSet::Next()
{
    CheckBrowse();
    if (FRow + 1 < FStore->RowCount()) {
        SetCursor(FRow + 1);
        FBof = false;
        FEof = false;
    } else {
        // At the last row the cursor stays where it is, so a loop of "while not Eof, Next" ends
        // after visiting that row.
        FEof = true;
    }
}

void TDataSet::Prior()
{
    CheckBrowse();
    if (FRow > 0) {
        SetCursor(FRow - 1);
        FEof = false;
        FBof = false;
    } else {
        FBof = true;
    }
}

int TDataSet::MoveBy(int distance)
{
    CheckBrowse();
    const qsizetype count = FStore->RowCount();
    if (count == 0)
        return 0;
    // For example, with 5 rows and the cursor on row 3, MoveBy(4) clamps the target 7 to 4, moves
    // 1, and sets Eof. MoveBy(0) clears both flags.
    const qsizetype target = std::clamp<qsizetype>(FRow + distance, 0, count - 1);
    const int moved = static_cast<int>(target - FRow);
    SetCursor(target);
    FBof = distance < 0 && moved != distance;
    FEof = distance > 0 && moved != distance;
    return moved;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckBrowse();
    const qsizetype count = FStore->RowCount();
    if (count == 0)
        return;
    // Out-of-range numbers are clamped: 0 goes to the first row, and 99 on 5 rows goes to the
    // last.
    SetCursor(std::clamp<qsizetype>(recNo - 1, 0, count - 1));
    FBof = FEof = false;
}

TField* TDataSet::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError(QStringLiteral("%1: Field index out of range").arg(Name()));
    return FFields[static_cast<std::size_t>(index)].get();
}

TField* TDataSet::FindField(const QString& name) const
{
    if (!FStore)
        return nullptr;
    // Name matching is whatever the store's ColumnIndex does; missing names and closed sets give
    // null.
    const int i = FStore->ColumnIndex(name);
    return i < 0 ? nullptr : FFields[static_cast<std::size_t>(i)].get();
}

TField* TDataSet::FieldByName(const QString& name) const
{
    if (TField* f = FindField(name))
        return f;
    throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(Name(), name));
}

void TDataSet::GetFieldNames(QStringList& names) const
{
    names.clear();
    for (const auto& f : FFields)
        names << f->FieldName();
}

void TDataSet::DisableControls()
{
    // Calls nest; each one needs a matching EnableControls.
    ++FDisableCount;
}

void TDataSet::EnableControls()
{
    // Extra calls at zero are ignored. Only the outermost call, and only when something was held
    // back, emits one LayoutChange, whatever the suppressed events were.
    if (FDisableCount > 0 && --FDisableCount == 0 && FPendingChange) {
        FPendingChange = false;
        emit DataEvent(TDataEvent::LayoutChange, FStore);
    }
}

void TDataSet::Notify(TDataEvent event)
{
    // Suppressed events are not queued; they collapse into one flag.
    if (FDisableCount > 0) {
        FPendingChange = true;
        return;
    }
    emit DataEvent(event, FStore);
}

void TDataSet::Edit()
{
    CheckActive();
    if (FState == dsEdit || FState == dsInsert)
        return;
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(Name()));
    // On an empty set, Edit starts an append instead.
    if (FRow < 0) {
        Append();
        return;
    }
    FBuffer.clear();
    for (int c = 0; c < FStore->ColumnCount(); ++c)
        FBuffer.push_back(FStore->VariantAt(FRow, c));
    FState = dsEdit;
    Notify(TDataEvent::StateChange);
}

void TDataSet::Insert()
{
    // A pending edit is posted first.
    CheckBrowse();
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(Name()));
    FBuffer.assign(static_cast<std::size_t>(FStore->ColumnCount()), QVariant());
    // The new row goes before the current one, or at 0 when the set is empty.
    FInsertRow = FRow < 0 ? 0 : FRow;
    FState = dsInsert;
    Notify(TDataEvent::StateChange);
}

void TDataSet::Append()
{
    Insert();
    // Insert has already announced StateChange, so only the position moves to the end.
    FInsertRow = FStore->RowCount();
}

void TDataSet::WriteBack(TUpdateKind kind, qsizetype row, std::vector<QVariant>& values)
{
    // Exceptions other than EConnectionLost pass through unchanged.
    try {
        ApplyUpdate(kind, row, values);
    } catch (const EConnectionLost& e) {
        // Nothing is sent again by itself: posted once more, the row would go to the new
        // session, outside the transaction it was written in.
        if (kind == TUpdateKind::Delete)
            throw e.Reported(QStringLiteral("while the row was deleted."),
                             QStringLiteral("The row may not have been deleted; it is still in the grid."));
        throw e.Reported(kind == TUpdateKind::Insert ? QStringLiteral("while the new row was written back.")
                                                     : QStringLiteral("while the edited row was written back."),
                         QStringLiteral("The row may not have been written; the edit is kept in the grid and is "
                                        "written on the new session only if it is posted again."));
    }
}

void TDataSet::Post()
{
    if (FState == dsEdit) {
        // The store changes only after ApplyUpdate succeeds, with the values it may have filled
        // in.
        WriteBack(TUpdateKind::Modify, FRow, FBuffer);
        FStore->ReplaceRow(FRow, FBuffer);
    } else if (FState == dsInsert) {
        WriteBack(TUpdateKind::Insert, FInsertRow, FBuffer);
        FStore->InsertRow(FInsertRow, FBuffer);
        // The cursor is set directly onto the inserted row, without a Scroll event.
        FRow = FInsertRow;
    } else {
        return;
    }
    FBuffer.clear();
    FState = dsBrowse;
    Notify(TDataEvent::DataChange);
    Notify(TDataEvent::StateChange);
}

void TDataSet::Cancel()
{
    if (FState != dsEdit && FState != dsInsert)
        return;
    // The store and the cursor are left as they were.
    FBuffer.clear();
    FState = dsBrowse;
    Notify(TDataEvent::RecordChange);
    Notify(TDataEvent::StateChange);
}

void TDataSet::Delete()
{
    CheckActive();
    // An unposted insert is just dropped, and the server is never asked.
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    if (FRow < 0)
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(Name()));
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(Name()));
    std::vector<QVariant> values;
    for (int c = 0; c < FStore->ColumnCount(); ++c)
        values.push_back(FStore->VariantAt(FRow, c));
    // The row's stored values are sent, not the edit buffer; an edit in progress is discarded
    // below.
    WriteBack(TUpdateKind::Delete, FRow, values);
    FStore->RemoveRow(FRow);
    FBuffer.clear();
    FState = dsBrowse;
    // The cursor stays on the same index, which is now the next row, or moves to the new last row.
    // Deleting the only row leaves -1 and Eof.
    if (FRow >= FStore->RowCount())
        FRow = FStore->RowCount() - 1;
    FEof = FRow < 0;
    Notify(TDataEvent::DataChange);
}

void TDataSet::ApplyUpdate(TUpdateKind, qsizetype, std::vector<QVariant>&)
{
    // By default nothing can be written back.
    throw EDatabaseError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(Name()));
}

QVariant TDataSet::BufferValue(int col) const
{
    // Columns past the end of the buffer read as null.
    return static_cast<std::size_t>(col) < FBuffer.size() ? FBuffer[static_cast<std::size_t>(col)] : QVariant();
}

void TDataSet::SetBufferValue(int col, const QVariant& v)
{
    if (static_cast<std::size_t>(col) >= FBuffer.size())
        FBuffer.resize(static_cast<std::size_t>(col) + 1);
    FBuffer[static_cast<std::size_t>(col)] = v;
    Notify(TDataEvent::RecordChange);
}

// ---------------------------------------------------------------------------------------------

TDataSource::TDataSource(QObject* owner) : QObject(owner) {}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (FDataSet == dataSet)
        return;
    // The old data set's events stop before the new one is bound. FDataSet becomes null by itself
    // if the data set is destroyed.
    disconnect(FConnection);
    FDataSet = dataSet;
    TRecordStorePtr store;
    if (dataSet) {
        FConnection = connect(dataSet, &TDataSet::DataEvent, this, &TDataSource::HandleEvent);
        store = dataSet->StorePtr();
    }
    // Views get the new store, or a null one when unbound.
    emit DataSetChanged(store);
    if (FEnabled && OnDataChange)
        OnDataChange(this, nullptr);
}

void TDataSource::HandleEvent(TDataEvent event, TRecordStorePtr store)
{
    // Events are relayed to views even while disabled; Enabled only gates the callbacks.
    emit DataEvent(event, store);
    if (event == TDataEvent::LayoutChange)
        emit DataSetChanged(store);
    if (!FEnabled)
        return;
    // Every event except StateChange reaches OnDataChange, with a null field meaning any field.
    if (event == TDataEvent::StateChange) {
        if (OnStateChange)
            OnStateChange(this);
    } else if (OnDataChange) {
        OnDataChange(this, nullptr);
    }
}
