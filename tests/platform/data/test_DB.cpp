/*
 * Exercises the data layer from the bottom up: the column store and its growable buffers, then the
 * data set cursor, fields and edits over that store, then the data source's change notices and the
 * item model that follows a data set. SampleStore fills a store value by value, seven Add calls
 * per row in column order, and MemoryDataSet hands that same store to Open while logging each
 * write ApplyUpdate receives. Most data set tests rely on the sample's three rows: ids 1 to 3, a
 * null note in the middle row, two bytes in pic and ok alternating false, true, false.
 */
#include "platform/data/DB.h"

#include "platform/data/DataSetModel.h"

#include <gtest/gtest.h>

namespace {

// Seven columns, one of each field type the sample uses, each given the storage kind StorageFor
// picks for its type.
std::vector<TRecordStore::Column> Columns()
{
    auto col = [](const char* name, TFieldType type) {
        TRecordStore::Column c;
        c.Name = QString::fromUtf8(name);
        c.Type = type;
        c.Kind = TRecordStore::StorageFor(type);
        return c;
    };
    return {col("id", ftInteger), col("price", ftFloat), col("name", ftWideString), col("note", ftMemo),
            col("pic", ftBlob),   col("ok", ftBoolean),  col("at", ftDateTime)};
}

// Row r holds id r + 1, price r + 0.5 and ok r % 2, so row 1 has price 1.5, a null note and ok
// true; Squeeze runs once every value is in.
TRecordStorePtr SampleStore()
{
    auto s = std::make_shared<TRecordStore>(Columns());
    for (int r = 0; r < 3; ++r) {
        s->AddInt64(r + 1);
        s->AddDouble(r + 0.5);
        s->AddText(QByteArrayView(QStringLiteral("Grüße %1").arg(r).toUtf8()));
        if (r == 1)
            s->AddNull();
        else
            s->AddText(QByteArrayView("long text"));
        // The length is given because a view built from the bare literal would stop at its leading
        // NUL and hold no bytes.
        s->AddText(QByteArrayView("\x00\xff", 2));
        s->AddInt64(r % 2);
        s->AddText(QByteArrayView("2026-12-16 08:30:15.250"));
    }
    s->Squeeze();
    return s;
}

// A data set over a ready store that accepts edits, recording what it was asked to write.
class MemoryDataSet : public TDataSet {
public:
    // Every Open of this data set returns this one store, so posted edits land in it directly.
    TRecordStorePtr Rows = SampleStore();
    bool Refuse = false;
    std::vector<std::pair<TUpdateKind, qsizetype>> Applied;

    bool CanModify() const override { return true; }

protected:
    TRecordStorePtr DoOpen() override { return Rows; }
    // A refusal throws before anything is logged, so Applied counts only accepted writes. A null
    // id on insert becomes 99, and because values is passed by reference the data set can keep
    // that key after Post.
    void ApplyUpdate(TUpdateKind kind, qsizetype row, std::vector<QVariant>& values) override
    {
        if (Refuse)
            throw EDatabaseError(QStringLiteral("refused"));
        if (kind == TUpdateKind::Insert && values[0].isNull())
            values[0] = 99; // as a server fills in a generated key
        Applied.emplace_back(kind, row);
    }
};

// Rows and columns are zero-based here: Int64At(2, 0) is 3 because id is r + 1. Bytes read as text
// come out as "0x" plus uppercase hex, and a null reads as an invalid QVariant.
TEST(RecordStore, HoldsEveryKindAndNulls)
{
    const TRecordStorePtr s = SampleStore();
    ASSERT_EQ(s->RowCount(), 3);
    EXPECT_EQ(s->Int64At(2, 0), 3);
    EXPECT_DOUBLE_EQ(s->DoubleAt(1, 1), 1.5);
    EXPECT_EQ(s->TextAt(0, 2), QStringLiteral("Grüße 0"));
    EXPECT_TRUE(s->IsNull(1, 3));
    EXPECT_FALSE(s->IsNull(0, 3));
    EXPECT_EQ(s->BytesAt(2, 4).size(), 2);
    EXPECT_EQ(s->TextAt(2, 4), QStringLiteral("0x00FF"));
    EXPECT_EQ(s->VariantAt(1, 5), QVariant(true));
    EXPECT_FALSE(s->VariantAt(1, 3).isValid());
}

TEST(RecordStore, EditsKeepOtherRowsInPlace)
{
    const TRecordStorePtr s = SampleStore();
    // Ids go 1, 2, 3, then 1, 20, 3 after the replace, then 10, 1, 20, 3 after the insert, then
    // 10, 1, 20 once row 3 is removed. The insert names only id, so the other columns of row 0 are
    // null.
    s->ReplaceRow(1, {QVariant(20), QVariant(2.5), QVariant(QStringLiteral("b")), QVariant(), QVariant(),
                      QVariant(false), QVariant()});
    s->InsertRow(0, {QVariant(10)});
    s->RemoveRow(3);
    ASSERT_EQ(s->RowCount(), 3);
    EXPECT_EQ(s->Int64At(0, 0), 10);
    EXPECT_EQ(s->Int64At(1, 0), 1);
    EXPECT_EQ(s->Int64At(2, 0), 20);
    EXPECT_EQ(s->TextAt(2, 2), QStringLiteral("b"));
    EXPECT_TRUE(s->IsNull(0, 2));
    s->RemoveRow(0);
    s->RemoveRow(0);
    s->RemoveRow(0);
    EXPECT_EQ(s->RowCount(), 0) << "removing every row leaves none, not the physical rows";
}

// Regression: a closed large result stayed with the process, since its column blocks lived on
// the C library's heap. Large blocks are mapped from the system and all go back with the store.
TEST(RecordStore, LargeResultGivesAllItsBlocksBack)
{
    // Baseline taken before the store exists, so the final check can require an exact return to
    // it.
    const std::size_t before = recordblocks::MappedBytes();
    {
        auto s = std::make_shared<TRecordStore>(Columns());
        constexpr int rows = 200000;
        for (int r = 0; r < rows; ++r) {
            s->AddInt64(r);
            s->AddDouble(r * 0.25);
            s->AddText(QByteArrayView(QByteArray("name ") + QByteArray::number(r)));
            if (r % 10 == 0)
                s->AddNull();
            else
                s->AddText(QByteArrayView(QByteArray(r % 97, 'n')));
            s->AddText(QByteArrayView("\x01\x02", 2));
            s->AddInt64(r % 2);
            s->AddText(QByteArrayView("2026-12-16 08:30:15.250"));
        }
        s->Squeeze();
        // An edit orders the rows: one more large block.
        s->ReplaceRow(rows / 2, {QVariant(-1)});
        // The columns of 200,000 rows plus the block added by the edit map more than four large
        // blocks beyond the baseline.
        EXPECT_GT(recordblocks::MappedBytes(), before + 4 * recordblocks::kLargeBlock);
        // Growing into mapped blocks and squeezing them kept every value in place.
        for (int r : {0, 1, 63, 64, rows / 2 - 1, rows / 2 + 1, rows - 1}) {
            EXPECT_EQ(s->Int64At(r, 0), r) << r;
            EXPECT_DOUBLE_EQ(s->DoubleAt(r, 1), r * 0.25) << r;
            EXPECT_EQ(s->TextAt(r, 2), QStringLiteral("name %1").arg(r)) << r;
            EXPECT_EQ(s->IsNull(r, 3), r % 10 == 0) << r;
            if (r % 10 != 0) {
                EXPECT_EQ(s->BytesAt(r, 3).size(), r % 97) << r;
            }
        }
        EXPECT_EQ(s->Int64At(rows / 2, 0), -1);
        // A replace that names only id leaves the row's other columns null.
        EXPECT_TRUE(s->IsNull(rows / 2, 2));
    }
    // Once the store is destroyed, every block it mapped has been given back, byte for byte.
    EXPECT_EQ(recordblocks::MappedBytes(), before);
}

// A block moves between the heap and the system as it grows past the large size and is
// squeezed back below it; its contents move with it.
TEST(RecordStore, BlocksKeepTheirContentsAcrossTheLargeSize)
{
    const std::size_t large = recordblocks::kLargeBlock;
    struct Case {
        std::size_t Grown;    // bytes appended
        std::size_t Squeezed; // bytes kept before the squeeze
    };
    // Sizes just below, at and above the large size, then squeezes from above it back to 4096
    // bytes under it and down to a single byte.
    const Case cases[] = {
        {large - 1, large - 1},
        {large, large},
        {large + 1, large + 1},
        {3 * large, 3 * large},
        {large + large / 2, large - 4096},
        {3 * large, 1},
    };
    const std::size_t before = recordblocks::MappedBytes();
    for (const Case& c : cases) {
        {
            PodBuffer<char> b;
            // The i % 251 pattern gives every position a known byte to check after the resize and
            // squeeze.
            for (std::size_t i = 0; i < c.Grown; ++i)
                b.push_back(static_cast<char>(i % 251));
            b.resize(c.Squeezed);
            b.squeeze();
            ASSERT_EQ(b.size(), c.Squeezed);
            EXPECT_EQ(b.capacityBytes(), c.Squeezed);
            // A buffer stays mapped exactly when its squeezed size is at least kLargeBlock; {large
            // + large / 2, large - 4096} therefore ends on the heap.
            EXPECT_EQ(recordblocks::MappedBytes() > before, c.Squeezed >= large) << c.Grown << " / " << c.Squeezed;
            bool same = true;
            for (std::size_t i = 0; i < c.Squeezed; ++i)
                same = same && b[i] == static_cast<char>(i % 251);
            EXPECT_TRUE(same) << c.Grown << " / " << c.Squeezed;
            // The moved-to buffer keeps the size, and leaving the scope must still unmap whatever
            // block it holds.
            PodBuffer<char> moved = std::move(b);
            EXPECT_EQ(moved.size(), c.Squeezed);
        }
        EXPECT_EQ(recordblocks::MappedBytes(), before) << c.Grown << " / " << c.Squeezed;
    }
}

TEST(DataSet, CursorWalksEveryRecordOnce)
{
    MemoryDataSet ds;
    ds.setObjectName(QStringLiteral("Mem"));
    // Moving a closed data set throws.
    EXPECT_THROW(ds.First(), EDatabaseError);
    ds.Open();
    QList<int> ids;
    ds.First();
    while (!ds.Eof()) {
        ids << ds.FieldByName(QStringLiteral("ID"))->AsInteger();
        ds.Next();
    }
    EXPECT_EQ(ids, (QList<int>{1, 2, 3}));
    // Stepping past the last record leaves RecNo at 3. MoveBy(10) from record 2 returns 1, the
    // number of records actually moved.
    EXPECT_EQ(ds.RecNo(), 3);
    ds.Prior();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.MoveBy(10), 1);
    EXPECT_TRUE(ds.Eof());
    ds.SetRecNo(1);
    EXPECT_TRUE(ds.Bof() == false && ds.RecNo() == 1);
    try {
        ds.FieldByName(QStringLiteral("nope"));
        FAIL();
    } catch (const EDatabaseError& e) {
        // The error message is prefixed with the component's object name.
        EXPECT_EQ(e.Message(), QStringLiteral("Mem: Field 'nope' not found"));
    }
}

TEST(DataSet, FieldTextsAndConversions)
{
    MemoryDataSet ds;
    ds.Open();
    // RecNo is one-based, so 2 selects store row 1: price 1.5, a null note and ok true.
    ds.SetRecNo(2);
    struct Case {
        const char* field;
        const char* display;
    };
    const Case cases[] = {
        {"id", "2"},
        {"price", "1.5"},
        {"name", "Grüße 1"},
        {"note", "(memo)"},
        {"pic", "(BLOB)"},
        {"ok", "True"},
        {"at", "2026-12-16 08:30:15.250"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ds.FieldByName(QString::fromUtf8(c.field))->DisplayText(), QString::fromUtf8(c.display)) << c.field;
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("note"))->IsNull());
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("ok"))->AsBoolean());
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("id"))->AsFloat(), 2.0);
    EXPECT_NEAR(ds.FieldByName(QStringLiteral("at"))->AsDateTime(),
                EncodeDate(2026, 12, 16) + EncodeTime(8, 30, 15, 250), 1e-9);
    // Text that is not a number throws EConvertError rather than yielding 0.
    EXPECT_THROW(ds.FieldByName(QStringLiteral("name"))->AsInteger(), EConvertError);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("pic"))->AsBytes(), QByteArray("\x00\xff", 2));
}

TEST(DataSet, EditInsertDeleteGoThroughTheComponent)
{
    MemoryDataSet ds;
    ds.Open();
    ds.SetRecNo(1);
    ds.Edit();
    ds.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("changed"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("changed"));
    ds.Post();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("changed"));

    // Append posts with a null id, ApplyUpdate fills in 99, and the new record becomes record 4.
    ds.Append();
    ds.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("new"));
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("id"))->AsInteger(), 99) << "generated key kept";

    ds.SetRecNo(2);
    // After the delete the cursor rests on the next record, id 3.
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("id"))->AsInteger(), 3);
    // Three writes were accepted: the edit, the insert and the delete.
    ASSERT_EQ(ds.Applied.size(), 3u);

    // A refused write leaves the record in edit state with its changes, and the rows unchanged.
    ds.Refuse = true;
    // Record 2 is now store row 2, so Cancel brings back its stored name, "Grüße 2".
    ds.Edit();
    ds.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("lost?"));
    EXPECT_THROW(ds.Post(), EDatabaseError);
    EXPECT_EQ(ds.State(), dsEdit);
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("Grüße 2"));
}

TEST(DataSet, ReadOnlyDataSetRefusesEdits)
{
    // No CanModify override here, so editing, deleting and setting a value each throw.
    struct ReadOnly : TDataSet {
        TRecordStorePtr DoOpen() override { return SampleStore(); }
    } ds;
    ds.Open();
    EXPECT_THROW(ds.Edit(), EDatabaseError);
    EXPECT_THROW(ds.Delete(), EDatabaseError);
    EXPECT_THROW(ds.Fields(0)->SetValue(1), EDatabaseError);
}

TEST(DataSource, TellsOfMovesAndKeepsQuietWhileDisabled)
{
    MemoryDataSet ds;
    TDataSource source;
    int changes = 0;
    source.OnDataChange = [&](TDataSource*, TField*) { ++changes; };
    source.SetDataSet(&ds);
    // Reset after SetDataSet so only the notices from Open and Next are counted.
    changes = 0;
    ds.Open();
    ds.Next();
    EXPECT_EQ(changes, 2);
    ds.DisableControls();
    ds.Next();
    ds.First();
    EXPECT_EQ(changes, 2);
    ds.EnableControls();
    // Moves made while controls are disabled are reported as one notice when they are enabled
    // again.
    EXPECT_EQ(changes, 3);
}

TEST(DataSetModel, ShowsRowsAndFollowsReopen)
{
    MemoryDataSet ds;
    TDataSource source;
    source.SetDataSet(&ds);
    DataSetModel model;
    model.SetDataSource(&source);
    EXPECT_EQ(model.rowCount(), 0);
    ds.Open();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("Grüße 0"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("price"));
    const TRecordStore* shown = model.Store();
    ds.Close();
    // Close empties the model; the store pointer was taken while the data set was open.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_NE(shown, nullptr);
}

} // namespace
