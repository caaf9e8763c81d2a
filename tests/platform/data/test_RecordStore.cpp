#include "platform/data/RecordStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TRecordStore::Column Col(const char* name, TFieldType type)
{
    TRecordStore::Column c;
    c.Name = QString::fromUtf8(name);
    c.Type = type;
    c.Kind = TRecordStore::StorageFor(type);
    return c;
}

} // namespace

// Integers are held as narrow as their values allow; a value that needs more room widens the
// column, and every value before it, NULLs among them, reads back as it was added.
TEST(RecordStore, IntegersKeepTheirValuesAcrossEveryWidth)
{
    const std::int64_t values[] = {0,
                                   1,
                                   -1,
                                   127,
                                   -128,
                                   128,
                                   -129,
                                   32767,
                                   -32768,
                                   32768,
                                   -32769,
                                   std::numeric_limits<std::int32_t>::max(),
                                   std::numeric_limits<std::int32_t>::min(),
                                   std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1,
                                   std::int64_t(std::numeric_limits<std::int32_t>::min()) - 1,
                                   std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min(),
                                   42};
    // Each value once as the column's widest so far and once after a wider one.
    TRecordStore s({Col("n", ftLargeint), Col("flag", ftBoolean)});
    for (std::int64_t v : values) {
        s.AddInt64(v);
        s.AddNull();
        s.AddNull();
        s.AddInt64(v != 0);
    }
    ASSERT_EQ(s.RowCount(), 2 * static_cast<qsizetype>(std::size(values)));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const auto row = static_cast<qsizetype>(2 * i);
        EXPECT_EQ(s.Int64At(row, 0), values[i]) << i;
        EXPECT_EQ(s.TextAt(row, 0), QString::number(values[i])) << i;
        EXPECT_FALSE(s.IsNull(row, 0)) << i;
        EXPECT_TRUE(s.IsNull(row + 1, 0)) << i;
        EXPECT_TRUE(s.IsNull(row, 1)) << i;
        EXPECT_EQ(s.VariantAt(row + 1, 1), QVariant(values[i] != 0)) << i;
    }
}

// Doubles come back bit for bit: a zero, a negative zero, a NaN and the extremes.
TEST(RecordStore, DoublesKeepEveryBit)
{
    const double values[] = {0.0,
                             -0.0,
                             1.5,
                             -2.25e-300,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             3.0};
    TRecordStore s({Col("d", ftFloat)});
    for (double v : values)
        s.AddDouble(v);
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const double got = s.DoubleAt(static_cast<qsizetype>(i), 0);
        EXPECT_EQ(std::memcmp(&got, &values[i], sizeof got), 0) << i;
    }
}

// The end offsets of text values widen as the column's text grows past 127 bytes, 32 kB and
// 2 GB would need; empty values and NULLs keep their places.
TEST(RecordStore, TextValuesKeepTheirBoundsAsTheColumnGrows)
{
    TRecordStore s({Col("t", ftMemo), Col("b", ftBlob)});
    std::vector<QByteArray> texts;
    for (int i = 0; i < 600; ++i) {
        QByteArray t = i % 7 == 0 ? QByteArray() : QByteArray(i % 300, static_cast<char>('a' + i % 26));
        texts.push_back(t);
        if (i % 5 == 0)
            s.AddNull();
        else
            s.AddText(QByteArrayView(t));
        s.AddText(QByteArrayView("\x00\xff", 2));
    }
    s.Squeeze();
    for (int i = 0; i < 600; ++i) {
        EXPECT_EQ(s.IsNull(i, 0), i % 5 == 0) << i;
        if (i % 5 != 0) {
            EXPECT_EQ(s.BytesAt(i, 0).toByteArray(), texts[static_cast<std::size_t>(i)]) << i;
        }
        EXPECT_EQ(s.BytesAt(i, 1).toByteArray(), QByteArray("\x00\xff", 2)) << i;
    }
}

// Regression: every integer and every text offset took eight bytes, so a result of small
// numbers and short texts held far more than its text form.
TEST(RecordStore, SmallValuesTakeTheRoomTheyNeed)
{
    constexpr int rows = 100000;
    TRecordStore s({Col("id", ftInteger), Col("flag", ftBoolean), Col("code", ftString)});
    for (int r = 0; r < rows; ++r) {
        s.AddInt64(r);
        s.AddInt64(r % 2);
        s.AddText(QByteArrayView("abcde"));
    }
    s.Squeeze();
    // 4 bytes of id, 1 of flag, 5 of text and 4 of its end offset.
    EXPECT_LE(s.MemoryUsed(), static_cast<std::size_t>(rows) * 14 + 4096);
    EXPECT_EQ(s.Int64At(rows - 1, 0), rows - 1);
    EXPECT_EQ(s.TextAt(rows - 1, 2), QStringLiteral("abcde"));
}

// A column of values of several kinds keeps each value's kind through edits: a value the edit
// left as it was keeps its own, a new one takes its variant's (a number's, else text).
TEST(RecordStore, EachValueOfAMixedColumnKeepsItsKindThroughEdits)
{
    using Storage = TRecordStore::Storage;
    TRecordStore s({Col("v", ftString), Col("w", ftString)});
    for (const char* v : {"42", "42", "X'00'"}) {
        s.AddText(QByteArrayView(v));
        s.AddText(QByteArrayView(v));
    }
    s.AddNull();
    s.AddNull();
    s.SetValueKinds(0, {Storage::Int64, Storage::Text, Storage::Bytes, Storage::Text});
    ASSERT_TRUE(s.ColumnAt(0).Mixed);
    EXPECT_FALSE(s.ColumnAt(1).Mixed);
    EXPECT_EQ(s.ValueKindAt(0, 0), Storage::Int64);
    EXPECT_EQ(s.ValueKindAt(2, 0), Storage::Bytes);
    EXPECT_EQ(s.ValueKindAt(0, 1), Storage::Text);

    s.ReplaceRow(0, {s.VariantAt(0, 0), QVariant(QStringLiteral("changed"))});
    s.ReplaceRow(1, {QVariant(2.5), s.VariantAt(1, 1)});
    s.InsertRow(1, {QVariant(qlonglong(7)), QVariant()});
    s.RemoveRow(3);
    const std::vector<Storage> kinds{Storage::Int64, Storage::Int64, Storage::Double, Storage::Text};
    for (qsizetype r = 0; r < s.RowCount(); ++r)
        EXPECT_EQ(s.ValueKindAt(r, 0), kinds[static_cast<std::size_t>(r)]) << r;
    EXPECT_EQ(s.TextAt(0, 0), QStringLiteral("42"));
    EXPECT_EQ(s.TextAt(1, 0), QStringLiteral("7"));
    EXPECT_EQ(s.TextAt(0, 1), QStringLiteral("changed"));
}
