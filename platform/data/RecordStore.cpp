/*
 * Stores one fetched result column by column in flat arrays, and supplies the page-mapped blocks
 * those arrays grow in. Rows arrive one value at a time through the Add* methods: a cursor
 * (FNextColumn) walks the columns and each completed row bumps FPhysicalRows. Readers address rows
 * logically, and PhysicalRow maps them to storage. The identity map holds until the first edit;
 * after that FOrder holds the mapping, edits append new physical rows, and removals only drop
 * FOrder entries. RetypeColumn and SetValueKinds must run after fetching and before any edit.
 */
#include "platform/data/RecordStore.h"

#include "platform/SysUtils.h"

#include <QDateTime>
#include <QLocale>

#include <sys/mman.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>

namespace recordblocks {

namespace {

std::atomic<std::size_t> Mapped{0};

bool Large(std::size_t bytes)
{
    return bytes >= kLargeBlock;
}

std::size_t Pages(std::size_t bytes)
{
    // The page size is read once, and each size is rounded up to whole pages. With 4096-byte
    // pages, 1,048,577 bytes become 1,052,672.
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

void* Map(std::size_t bytes)
{
    void* p = mmap(nullptr, Pages(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    // Mapped counts the rounded page bytes that were actually mapped, not the bytes requested.
    Mapped += Pages(bytes);
    return p;
}

void Unmap(void* block, std::size_t bytes)
{
    munmap(block, Pages(bytes));
    Mapped -= Pages(bytes);
}

} // namespace

// A block's size class is judged only by its byte count. Every call must therefore pass the same
// oldBytes the block was last sized to, or a heap block would be unmapped, or a mapped one freed.
void* Resize(void* block, std::size_t oldBytes, std::size_t newBytes) noexcept
{
    if (!block)
        oldBytes = 0;
    const bool wasLarge = block && Large(oldBytes);
    // Both sizes under kLargeBlock: the heap grows or shrinks the block itself.
    if (!wasLarge && !Large(newBytes))
        return std::realloc(block, newBytes);
    if (wasLarge && Large(newBytes)) {
        // The kernel moves the pages; nothing is copied.
        void* p = mremap(block, Pages(oldBytes), Pages(newBytes), MREMAP_MAYMOVE);
        if (p == MAP_FAILED)
            return nullptr;
        // The new size is added before the old one is subtracted.
        Mapped += Pages(newBytes);
        Mapped -= Pages(oldBytes);
        return p;
    }
    // The block crosses the threshold in one direction or the other. A block of the other class is
    // made, the kept prefix is copied, and then the old block is released by its own size class.
    void* p = wasLarge ? std::malloc(newBytes) : Map(newBytes);
    if (!p)
        return nullptr;
    if (block) {
        std::memcpy(p, block, std::min(oldBytes, newBytes));
        Free(block, oldBytes);
    }
    return p;
}

// A null block is ignored; otherwise bytes picks munmap or free, just as in Resize.
void Free(void* block, std::size_t bytes) noexcept
{
    if (!block)
        return;
    if (Large(bytes))
        Unmap(block, bytes);
    else
        std::free(block);
}

std::size_t MappedBytes() noexcept
{
    return Mapped.load();
}

void ReturnFreeHeapAfter(std::size_t resultBytes) noexcept
{
    // A result this large leaves as much on the heap: freed, it stays with the process, and the
    // C library trims only the heap's top on its own. Smaller ones are not worth the walk.
    constexpr std::size_t large = std::size_t(16) << 20;
#ifdef __GLIBC__
    // 16 << 20 is 16,777,216 bytes.
    if (resultBytes >= large)
        malloc_trim(0); // every thread's arena, free pages in the middle too
#else
    (void)resultBytes;
#endif
}

} // namespace recordblocks

// Each value is read at the old width through operator[], so FWidth changes only after the copy.
// For example, 1-byte values [5, -3] widened to 2 become 4 bytes holding the same numbers.
void PackedInts::Widen(unsigned width)
{
    PodBuffer<char> wider;
    wider.resize(FSize * width);
    for (std::size_t i = 0; i < FSize; ++i) {
        const std::int64_t v = (*this)[i];
        char* p = wider.data() + i * width;
        switch (width) {
        case 2: {
            const auto n = static_cast<std::int16_t>(v);
            std::memcpy(p, &n, sizeof n);
            break;
        }
        case 4: {
            const auto n = static_cast<std::int32_t>(v);
            std::memcpy(p, &n, sizeof n);
            break;
        }
        // Widths of 8, the only other width WidthFor yields, store the full value.
        default: std::memcpy(p, &v, sizeof v); break;
        }
    }
    FBytes = std::move(wider);
    FWidth = width;
}

namespace {
// The kind an edit's value takes in a mixed column: a number's, else text.
TRecordStore::Storage VariantKind(const QVariant& v)
{
    // Bool counts as an integer, so an edited true or false is recorded as Int64.
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return TRecordStore::Storage::Int64;
    case QMetaType::Double:
    case QMetaType::Float: return TRecordStore::Storage::Double;
    default: return TRecordStore::Storage::Text;
    }
}
} // namespace

// FColumns is declared before FData and so is built first. FData therefore gets one empty
// ColumnData per column.
TRecordStore::TRecordStore(std::vector<Column> columns) : FColumns(std::move(columns)), FData(FColumns.size()) {}

TRecordStore::~TRecordStore()
{
    // The size is taken before the arrays are released, because MemoryUsed reads their capacities.
    const std::size_t used = MemoryUsed();
    FData.clear();
    FOrder = PodBuffer<std::uint32_t>();
    // The large blocks have gone back already; what the heap kept for the fetch goes now.
    recordblocks::ReturnFreeHeapAfter(used);
}

TRecordStore::Storage TRecordStore::StorageFor(TFieldType type)
{
    // Any field type not listed here, dates included, is held as text.
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftAutoInc:
    case ftLargeint: return Storage::Int64;
    case ftFloat: return Storage::Double;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftTypedBinary:
    case ftOraBlob:
    case ftParadoxOle:
    case ftDBaseOle: return Storage::Bytes;
    default: return Storage::Text;
    }
}

int TRecordStore::ColumnIndex(const QString& name) const
{
    // When two columns match, the first in column order wins.
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

void TRecordStore::CompleteValue()
{
    // Only mixed columns record a kind per value. The kind is then reset, so a value added without
    // setting it counts as text.
    if (FColumns[static_cast<std::size_t>(FNextColumn)].Mixed)
        FData[static_cast<std::size_t>(FNextColumn)].Kinds.push_back(FNextKind);
    FNextKind = Storage::Text;
    // After the last column the cursor wraps to 0 and the row counts. With 3 columns, the third
    // value completes the row.
    if (++FNextColumn == ColumnCount()) {
        FNextColumn = 0;
        ++FPhysicalRows;
    }
}

void TRecordStore::AddNullTo(int col)
{
    ColumnData& d = FData[static_cast<std::size_t>(col)];
    const auto row = static_cast<std::size_t>(FPhysicalRows);
    // The null bitmap grows one 64-bit word at a time, only as far as the row being built. Row 130
    // sets bit 2 of word 2.
    if (d.Nulls.size() <= row / 64)
        d.Nulls.resize(row / 64 + 1, 0);
    d.Nulls[row / 64] |= std::uint64_t(1) << (row % 64);
    // A placeholder (0, or a repeat of the last end offset, which makes an empty value) keeps one
    // entry per physical row, so index p still lines up in every array.
    if (FColumns[static_cast<std::size_t>(col)].Kind == Storage::Int64 ||
        FColumns[static_cast<std::size_t>(col)].Kind == Storage::Double)
        d.Ints.push_back(0);
    else
        d.Ends.push_back(static_cast<std::int64_t>(d.Bytes.size()));
}

void TRecordStore::AddNull()
{
    AddNullTo(FNextColumn);
    CompleteValue();
}

void TRecordStore::AddInt64(std::int64_t v)
{
    ColumnData& d = FData[static_cast<std::size_t>(FNextColumn)];
    const Storage kind = FColumns[static_cast<std::size_t>(FNextColumn)].Kind;
    if (kind == Storage::Int64) {
        d.Ints.push_back(v);
    } else if (kind == Storage::Double) {
        // AddDouble and AddText complete the value themselves. The early returns keep
        // CompleteValue from running twice and skipping a column.
        AddDouble(static_cast<double>(v));
        return;
    } else {
        const QByteArray t = QByteArray::number(static_cast<qlonglong>(v));
        AddText(t.constData(), static_cast<std::size_t>(t.size()));
        return;
    }
    CompleteValue();
}

void TRecordStore::AddDouble(double v)
{
    ColumnData& d = FData[static_cast<std::size_t>(FNextColumn)];
    const Storage kind = FColumns[static_cast<std::size_t>(FNextColumn)].Kind;
    if (kind == Storage::Double) {
        std::int64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        d.Ints.push_back(bits);
    } else if (kind == Storage::Int64) {
        // The cast to an integer column drops the fraction toward zero.
        d.Ints.push_back(static_cast<std::int64_t>(v));
    } else {
        // Seventeen significant digits are enough for the text to parse back to the same double.
        const QByteArray t = QByteArray::number(v, 'g', 17);
        AddText(t.constData(), static_cast<std::size_t>(t.size()));
        return;
    }
    CompleteValue();
}

void TRecordStore::AddText(const char* utf8, std::size_t length)
{
    ColumnData& d = FData[static_cast<std::size_t>(FNextColumn)];
    const Storage kind = FColumns[static_cast<std::size_t>(FNextColumn)].Kind;
    if (kind == Storage::Int64) {
        // QByteArrayView::toLongLong gives 0 when the text is not a number.
        d.Ints.push_back(QByteArrayView(utf8, static_cast<qsizetype>(length)).toLongLong());
    } else if (kind == Storage::Double) {
        const double v = QByteArrayView(utf8, static_cast<qsizetype>(length)).toDouble();
        std::int64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        d.Ints.push_back(bits);
    } else {
        // Ends holds running end offsets. Adding "ab" then "cde" leaves Bytes "abcde" and Ends [2,
        // 5].
        d.Bytes.append(utf8, length);
        d.Ends.push_back(static_cast<std::int64_t>(d.Bytes.size()));
    }
    CompleteValue();
}

void TRecordStore::AddVariant(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) {
        AddNull();
        return;
    }
    switch (FColumns[static_cast<std::size_t>(FNextColumn)].Kind) {
    case Storage::Int64:
        // Strings are trimmed before they are parsed as integers.
        AddInt64(v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong() : v.toLongLong());
        return;
    case Storage::Double: AddDouble(v.toDouble()); return;
    case Storage::Bytes: {
        const QByteArray b = v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
        AddText(b.constData(), static_cast<std::size_t>(b.size()));
        return;
    }
    case Storage::Text: {
        // The variant's own kind is noted before AddText runs CompleteValue, which records it and
        // resets it.
        if (FColumns[static_cast<std::size_t>(FNextColumn)].Mixed)
            FNextKind = VariantKind(v);
        QString text;
        // Dates and times are written in a fixed year-first form with milliseconds, not in the
        // locale's form.
        if (v.typeId() == QMetaType::QDateTime)
            text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        else if (v.typeId() == QMetaType::QDate)
            text = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        else if (v.typeId() == QMetaType::QTime)
            text = v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        else
            text = v.toString();
        const QByteArray b = text.toUtf8();
        AddText(b.constData(), static_cast<std::size_t>(b.size()));
        return;
    }
    }
}

void TRecordStore::RetypeColumn(int col, TFieldType type, QByteArray (*decode)(QByteArrayView text))
{
    const auto i = static_cast<std::size_t>(col);
    Column& c = FColumns[i];
    // The old arrays are moved out, and the column is rebuilt from them one physical row at a
    // time. The old column must be text filled, with one Ends entry per physical row.
    ColumnData old = std::move(FData[i]);
    ColumnData& d = FData[i] = ColumnData{};
    c.Type = type;
    c.Kind = StorageFor(type);
    for (qsizetype r = 0; r < FPhysicalRows; ++r) {
        const auto p = static_cast<std::size_t>(r);
        const bool null = p / 64 < old.Nulls.size() && (old.Nulls[p / 64] >> (p % 64) & 1);
        const std::int64_t start = p == 0 ? 0 : old.Ends[p - 1];
        const QByteArrayView text(old.Bytes.data() + start, static_cast<qsizetype>(old.Ends[p] - start));
        switch (c.Kind) {
        // Null rows get 0 or an empty value, and their bits carry over unchanged.
        case Storage::Int64: d.Ints.push_back(null ? 0 : text.toLongLong()); break;
        case Storage::Double: {
            const double v = null ? 0.0 : text.toDouble();
            std::int64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            d.Ints.push_back(bits);
            break;
        }
        case Storage::Text:
        case Storage::Bytes:
            if (!null && decode) {
                const QByteArray b = decode(text);
                d.Bytes.append(b.constData(), static_cast<std::size_t>(b.size()));
            } else if (!null) {
                d.Bytes.append(text.data(), static_cast<std::size_t>(text.size()));
            }
            d.Ends.push_back(static_cast<std::int64_t>(d.Bytes.size()));
            break;
        }
    }
    // The bitmap is indexed by physical row, which is unchanged, so it moves across as it is.
    d.Nulls = std::move(old.Nulls);
    if (c.Kind == Storage::Int64 || c.Kind == Storage::Double)
        d.Ints.squeeze();
    else {
        d.Bytes.squeeze();
        d.Ends.squeeze();
    }
}

void TRecordStore::SetPrecision(int col, int precision, int scale)
{
    Column& c = FColumns[static_cast<std::size_t>(col)];
    c.Precision = precision;
    c.Scale = scale;
}

void TRecordStore::SetValueKinds(int col, const std::vector<Storage>& kinds)
{
    // One kind is needed per physical row, because Kinds is indexed the same way as the other
    // arrays.
    assert(kinds.size() == static_cast<std::size_t>(FPhysicalRows));
    FColumns[static_cast<std::size_t>(col)].Mixed = true;
    PodBuffer<Storage>& k = FData[static_cast<std::size_t>(col)].Kinds;
    // Any earlier kinds are replaced, not appended to.
    k.resize(0);
    k.append(kinds.data(), kinds.size());
}

TRecordStore::Storage TRecordStore::ValueKindAt(qsizetype row, int col) const
{
    const Column& c = FColumns[static_cast<std::size_t>(col)];
    // The logical row is mapped to its physical row before Kinds is indexed.
    return c.Mixed ? FData[static_cast<std::size_t>(col)].Kinds[static_cast<std::size_t>(PhysicalRow(row))] : c.Kind;
}

void TRecordStore::Squeeze()
{
    for (ColumnData& d : FData) {
        d.Ints.squeeze();
        d.Bytes.squeeze();
        d.Ends.squeeze();
        d.Nulls.squeeze();
        d.Kinds.squeeze();
    }
    FOrder.squeeze();
}

qsizetype TRecordStore::RowCount() const
{
    // After the first edit, removed rows leave FOrder but stay stored. The two counts then differ.
    return FOrdered ? static_cast<qsizetype>(FOrder.size()) : FPhysicalRows;
}

bool TRecordStore::IsNull(qsizetype row, int col) const
{
    const auto p = static_cast<std::size_t>(PhysicalRow(row));
    const ColumnData& d = FData[static_cast<std::size_t>(col)];
    // A word beyond the bitmap means no null was added that far. If Nulls has 2 words, row 200
    // reads as not null.
    return p / 64 < d.Nulls.size() && (d.Nulls[p / 64] >> (p % 64) & 1);
}

std::int64_t TRecordStore::Int64At(qsizetype row, int col) const
{
    const Column& c = FColumns[static_cast<std::size_t>(col)];
    const auto p = static_cast<std::size_t>(PhysicalRow(row));
    if (c.Kind == Storage::Int64)
        return FData[static_cast<std::size_t>(col)].Ints[p];
    if (c.Kind == Storage::Double)
        return static_cast<std::int64_t>(DoubleAt(row, col));
    // A text column is parsed from its trimmed bytes.
    return BytesAt(row, col).trimmed().toLongLong();
}

double TRecordStore::DoubleAt(qsizetype row, int col) const
{
    const Column& c = FColumns[static_cast<std::size_t>(col)];
    const auto p = static_cast<std::size_t>(PhysicalRow(row));
    if (c.Kind == Storage::Double) {
        double v;
        const std::int64_t bits = FData[static_cast<std::size_t>(col)].Ints[p];
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    if (c.Kind == Storage::Int64)
        return static_cast<double>(FData[static_cast<std::size_t>(col)].Ints[p]);
    return BytesAt(row, col).trimmed().toDouble();
}

QByteArrayView TRecordStore::BytesAt(qsizetype row, int col) const
{
    const ColumnData& d = FData[static_cast<std::size_t>(col)];
    // Numeric columns keep no Ends, so they give an empty view.
    if (d.Ends.empty())
        return {};
    const auto p = static_cast<std::size_t>(PhysicalRow(row));
    const auto end = static_cast<std::uint64_t>(d.Ends[p]);
    // A value runs from the previous row's end offset to its own. Row 0 starts at 0.
    const auto start = p == 0 ? std::uint64_t(0) : static_cast<std::uint64_t>(d.Ends[p - 1]);
    return QByteArrayView(d.Bytes.data() + start, static_cast<qsizetype>(end - start));
}

QString TRecordStore::TextAt(qsizetype row, int col) const
{
    if (IsNull(row, col))
        return {};
    switch (FColumns[static_cast<std::size_t>(col)].Kind) {
    case Storage::Int64: return QString::number(Int64At(row, col));
    case Storage::Double: {
        // The words the servers that hold them write (PostgreSQL), not the C library's inf and nan.
        const double v = DoubleAt(row, col);
        if (std::isnan(v))
            return QStringLiteral("NaN");
        if (std::isinf(v))
            return v < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
        return QString::number(v, 'g', 15);
    }
    case Storage::Text: return QString::fromUtf8(BytesAt(row, col));
    case Storage::Bytes:
        // Bytes {0x0A, 0xFF} read as "0x0AFF".
        return QLatin1String("0x") + QString::fromLatin1(BytesAt(row, col).toByteArray().toHex().toUpper());
    }
    return {};
}

QVariant TRecordStore::VariantAt(qsizetype row, int col) const
{
    if (IsNull(row, col))
        return {};
    const Column& c = FColumns[static_cast<std::size_t>(col)];
    switch (c.Kind) {
    case Storage::Int64:
        // Boolean columns are stored as integers but read back as bool.
        if (c.Type == ftBoolean)
            return QVariant(Int64At(row, col) != 0);
        return QVariant(static_cast<qlonglong>(Int64At(row, col)));
    case Storage::Double: return QVariant(DoubleAt(row, col));
    case Storage::Text: return QVariant(QString::fromUtf8(BytesAt(row, col)));
    case Storage::Bytes: return QVariant(BytesAt(row, col).toByteArray());
    }
    return {};
}

void TRecordStore::EnsureOrder()
{
    if (FOrdered)
        return;
    // The first edit builds the identity map. From then on every access goes through FOrder's
    // 32-bit entries.
    FOrder.resize(static_cast<std::size_t>(FPhysicalRows));
    for (qsizetype i = 0; i < FPhysicalRows; ++i)
        FOrder[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i);
    FOrdered = true;
}

qsizetype TRecordStore::AppendPhysical(const std::vector<QVariant>& values)
{
    // A row must not be half built, or the values would fall into the wrong columns.
    assert(FNextColumn == 0);
    for (int c = 0; c < ColumnCount(); ++c)
        AddVariant(static_cast<std::size_t>(c) < values.size() ? values[static_cast<std::size_t>(c)] : QVariant());
    return FPhysicalRows - 1;
}

void TRecordStore::ReplaceRow(qsizetype row, const std::vector<QVariant>& values)
{
    EnsureOrder();
    // A value of a mixed column that the edit left as it was keeps its kind.
    std::vector<std::pair<std::size_t, Storage>> kept;
    for (int c = 0; c < ColumnCount(); ++c) {
        const auto i = static_cast<std::size_t>(c);
        // The comparison is made before appending, while row still maps to the old physical row.
        if (FColumns[i].Mixed && i < values.size() && values[i] == VariantAt(row, c))
            kept.emplace_back(i, ValueKindAt(row, c));
    }
    const qsizetype p = AppendPhysical(values);
    for (const auto& [i, kind] : kept)
        FData[i].Kinds[static_cast<std::size_t>(p)] = kind;
    // The old physical row stays stored; only the map moves to the appended one.
    FOrder[static_cast<std::size_t>(row)] = static_cast<std::uint32_t>(p);
}

void TRecordStore::InsertRow(qsizetype row, const std::vector<QVariant>& values)
{
    EnsureOrder();
    const qsizetype p = AppendPhysical(values);
    // The new row sits physically at the end but logically at row, and later logical rows shift by
    // one.
    FOrder.insert(static_cast<std::size_t>(row), static_cast<std::uint32_t>(p));
}

void TRecordStore::RemoveRow(qsizetype row)
{
    EnsureOrder();
    // Only the mapping goes; the row's values remain in the column arrays.
    FOrder.erase(static_cast<std::size_t>(row));
}

std::size_t TRecordStore::MemoryUsed() const
{
    // Capacities are counted, growth slack included, along with the object itself. Column names
    // and other strings are not counted.
    std::size_t n = sizeof(*this) + FOrder.capacityBytes();
    for (const ColumnData& d : FData)
        n += d.Ints.capacityBytes() + d.Bytes.capacityBytes() + d.Ends.capacityBytes() + d.Nulls.capacityBytes() +
             d.Kinds.capacityBytes();
    return n;
}
