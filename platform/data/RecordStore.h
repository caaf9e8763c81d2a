// The client-side store of one result: every row of a statement, fetched whole and kept
// column by column in flat arrays (numbers as numbers, text as UTF-8 bytes), never as one
// QVariant per cell. Data sets, grids and exporters read it in place.
#pragma once

#include "platform/data/FieldTypes.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

// The blocks of the column arrays. A large block is mapped straight from the system and goes
// straight back to it when freed: on the C library's heap it would stay with the process after
// the result is closed, and grow the heap at each repeat. Small blocks live on the heap.
namespace recordblocks {
// Blocks of at least this many bytes are mapped from the system.
inline constexpr std::size_t kLargeBlock = std::size_t(1) << 20;
// A block of oldBytes (null: none yet) made newBytes long (> 0), its contents kept; null when
// the memory is not there, the old block left as it was.
void* Resize(void* block, std::size_t oldBytes, std::size_t newBytes) noexcept;
void Free(void* block, std::size_t bytes) noexcept;
// Bytes of all the blocks mapped from the system now, for the memory checks.
std::size_t MappedBytes() noexcept;
// After a result of resultBytes was freed, or fetched from a driver that kept a copy of its own:
// when it was large, what the heap holds free (that copy, the fetch's buffers and conversions)
// goes back to the system.
void ReturnFreeHeapAfter(std::size_t resultBytes) noexcept;
} // namespace recordblocks

// A growable array of plain values: large blocks grow by remapping pages, so a result of
// hundreds of megabytes never needs its old and new copy at the same time.
template <typename T> class PodBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PodBuffer() = default;
    PodBuffer(const PodBuffer&) = delete;
    PodBuffer& operator=(const PodBuffer&) = delete;
    PodBuffer(PodBuffer&& o) noexcept : FData(o.FData), FSize(o.FSize), FCapacity(o.FCapacity)
    {
        o.FData = nullptr;
        o.FSize = o.FCapacity = 0;
    }
    PodBuffer& operator=(PodBuffer&& o) noexcept
    {
        if (this != &o) {
            recordblocks::Free(FData, capacityBytes());
            FData = o.FData;
            FSize = o.FSize;
            FCapacity = o.FCapacity;
            o.FData = nullptr;
            o.FSize = o.FCapacity = 0;
        }
        return *this;
    }
    ~PodBuffer() { recordblocks::Free(FData, capacityBytes()); }

    std::size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    const T* data() const { return FData; }
    T* data() { return FData; }
    const T& operator[](std::size_t i) const { return FData[i]; }
    T& operator[](std::size_t i) { return FData[i]; }
    std::size_t capacityBytes() const { return FCapacity * sizeof(T); }

    void push_back(const T& v)
    {
        if (FSize == FCapacity)
            Grow(FSize + 1);
        FData[FSize++] = v;
    }
    void append(const T* p, std::size_t n)
    {
        if (n == 0)
            return;
        if (FSize + n > FCapacity)
            Grow(FSize + n);
        std::memcpy(FData + FSize, p, n * sizeof(T));
        FSize += n;
    }
    void resize(std::size_t n, const T& fill = T())
    {
        if (n > FCapacity)
            Grow(n);
        for (std::size_t i = FSize; i < n; ++i)
            FData[i] = fill;
        FSize = n;
    }
    void erase(std::size_t i)
    {
        std::memmove(FData + i, FData + i + 1, (FSize - i - 1) * sizeof(T));
        --FSize;
    }
    void insert(std::size_t i, const T& v)
    {
        push_back(v);
        std::memmove(FData + i + 1, FData + i, (FSize - i - 1) * sizeof(T));
        FData[i] = v;
    }
    void squeeze()
    {
        if (FCapacity == FSize)
            return;
        if (FSize == 0) {
            recordblocks::Free(FData, capacityBytes());
            FData = nullptr;
            FCapacity = 0;
            return;
        }
        if (T* p = static_cast<T*>(recordblocks::Resize(FData, capacityBytes(), FSize * sizeof(T)))) {
            FData = p;
            FCapacity = FSize;
        }
    }

private:
    void Grow(std::size_t need)
    {
        std::size_t cap = FCapacity < 16 ? 16 : FCapacity + FCapacity / 2;
        if (cap < need)
            cap = need;
        T* p = static_cast<T*>(recordblocks::Resize(FData, capacityBytes(), cap * sizeof(T)));
        if (!p)
            throw std::bad_alloc();
        FData = p;
        FCapacity = cap;
    }

    T* FData = nullptr;
    std::size_t FSize = 0;
    std::size_t FCapacity = 0;
};

// Integers held in the narrowest of 1, 2, 4 or 8 bytes that every value so far fits: the ids,
// counts, flags and text offsets of a result take the room their values need, not eight bytes
// each. A value that does not fit widens the whole array once.
class PackedInts {
public:
    std::size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    std::size_t capacityBytes() const { return FBytes.capacityBytes(); }

    std::int64_t operator[](std::size_t i) const
    {
        const char* p = FBytes.data() + i * FWidth;
        switch (FWidth) {
        case 1: return static_cast<std::int8_t>(*p);
        case 2: return Load<std::int16_t>(p);
        case 4: return Load<std::int32_t>(p);
        default: return Load<std::int64_t>(p);
        }
    }
    void push_back(std::int64_t v)
    {
        const unsigned need = WidthFor(v);
        if (need > FWidth)
            Widen(need);
        switch (FWidth) {
        case 1: Store(static_cast<std::int8_t>(v)); break;
        case 2: Store(static_cast<std::int16_t>(v)); break;
        case 4: Store(static_cast<std::int32_t>(v)); break;
        default: Store(v); break;
        }
        ++FSize;
    }
    void squeeze() { FBytes.squeeze(); }

private:
    template <typename T> static std::int64_t Load(const char* p)
    {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    template <typename T> void Store(T v) { FBytes.append(reinterpret_cast<const char*>(&v), sizeof v); }
    static unsigned WidthFor(std::int64_t v)
    {
        if (v >= INT8_MIN && v <= INT8_MAX)
            return 1;
        if (v >= INT16_MIN && v <= INT16_MAX)
            return 2;
        if (v >= INT32_MIN && v <= INT32_MAX)
            return 4;
        return 8;
    }
    void Widen(unsigned width);

    PodBuffer<char> FBytes;
    std::size_t FSize = 0;
    unsigned FWidth = 1;
};

class TRecordStore {
public:
    // How a column's values are held.
    enum class Storage : std::uint8_t { Int64, Double, Text, Bytes };

    struct Column {
        QString Name;
        TFieldType Type = ftUnknown;
        Storage Kind = Storage::Text;
        int Size = 0;      // characters or bytes, as the source reports it
        int Precision = 0; // digits of numeric columns
        int Scale = 0;
        bool Nullable = true;
        bool AutoIncrement = false;
        bool ReadOnly = false;
        bool Key = false; // part of the base table's primary or unique key
        QString TypeName; // the source's own type text
        QString TableName;
        // The name the statement gave that table (its alias), where the source says: two names
        // over one table are two readings of it, as in a self-join.
        QString TableAlias;
        QString BaseColumnName;
        // Where the base table lives, when the source says (SQL Server: its database and schema).
        QString CatalogName;
        QString SchemaName;
        // A text column of values of several kinds (SQLite's integers, reals, texts and blobs):
        // each is held as its SQLite text (a blob as quote() writes it, X'hex') and keeps its own
        // kind, which ValueKindAt gives.
        bool Mixed = false;
    };

    explicit TRecordStore(std::vector<Column> columns);
    ~TRecordStore();
    TRecordStore(const TRecordStore&) = delete;
    TRecordStore& operator=(const TRecordStore&) = delete;

    // The storage that suits a field type.
    static Storage StorageFor(TFieldType type);

    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    const Column& ColumnAt(int col) const { return FColumns[static_cast<std::size_t>(col)]; }
    int ColumnIndex(const QString& name) const; // case-insensitive; -1 when missing

    // Appending: one value per column, in column order; the row is complete with its last column.
    void AddNull();
    void AddInt64(std::int64_t v);
    void AddDouble(double v);
    void AddText(const char* utf8, std::size_t length); // Text and Bytes columns
    void AddText(QByteArrayView utf8) { AddText(utf8.data(), static_cast<std::size_t>(utf8.size())); }
    // Converts as the column's storage needs; a null variant adds NULL.
    void AddVariant(const QVariant& v);
    // Drops the growth slack once fetching is done.
    void Squeeze();
    // Once fetched, before any edit: a column filled as text takes another type, each value
    // converted from its text (numbers parsed; text and bytes through decode, when given).
    void RetypeColumn(int col, TFieldType type, QByteArray (*decode)(QByteArrayView text) = nullptr);
    void SetPrecision(int col, int precision, int scale);
    // Once fetched, before any edit: a text column holds values of several kinds, one per row.
    void SetValueKinds(int col, const std::vector<Storage>& kinds);
    // The kind of one value: its column's, or in a mixed column its own. A value written by an
    // edit is of the kind of its variant (a number, else text).
    Storage ValueKindAt(qsizetype row, int col) const;

    // Rows as the data set sees them, after edits. Physical rows are only ever appended.
    qsizetype RowCount() const;
    qsizetype PhysicalRow(qsizetype row) const { return FOrdered ? FOrder[static_cast<std::size_t>(row)] : row; }

    // Cell access by row (logical) and column.
    bool IsNull(qsizetype row, int col) const;
    std::int64_t Int64At(qsizetype row, int col) const;
    double DoubleAt(qsizetype row, int col) const;
    QByteArrayView BytesAt(qsizetype row, int col) const; // Text and Bytes columns: the raw bytes
    // The value as text: numbers in C notation, text decoded from UTF-8, bytes as hexadecimal.
    QString TextAt(qsizetype row, int col) const;
    QVariant VariantAt(qsizetype row, int col) const;

    // Edits of the rows seen: a replaced or inserted row is appended physically.
    void ReplaceRow(qsizetype row, const std::vector<QVariant>& values);
    void InsertRow(qsizetype row, const std::vector<QVariant>& values);
    void RemoveRow(qsizetype row);

    // Bytes held, growth slack included.
    std::size_t MemoryUsed() const;

private:
    struct ColumnData {
        PackedInts Ints;                // Int64, and Double as bit patterns
        PodBuffer<char> Bytes;          // Text and Bytes
        PackedInts Ends;                // end offset of each value in Bytes
        PodBuffer<std::uint64_t> Nulls; // one bit per physical row
        PodBuffer<Storage> Kinds;       // of a mixed column: one per physical row
    };

    void AddNullTo(int col);
    void CompleteValue();
    void EnsureOrder();
    qsizetype AppendPhysical(const std::vector<QVariant>& values);

    std::vector<Column> FColumns;
    std::vector<ColumnData> FData;
    int FNextColumn = 0;
    // The kind of the value being added to a mixed column.
    Storage FNextKind = Storage::Text;
    qsizetype FPhysicalRows = 0;
    // Until the first edit row n is physical row n and FOrder stays empty.
    bool FOrdered = false;
    PodBuffer<std::uint32_t> FOrder;
};

using TRecordStorePtr = std::shared_ptr<TRecordStore>;
