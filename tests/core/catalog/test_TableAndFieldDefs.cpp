/*
 * Checks two things here: how MySQL column text and MS SQL type names map to field types, and the
 * owning list of field descriptions. MySQLColumnFieldType ignores letter case and tests for
 * substrings, so the first kind found in the text decides, even inside an enum value list.
 * MSSQLColumnFieldType matches whole names only, in any letter case. TSimpleFields owns what it
 * holds: Extract hands one description to the caller, and Clear and destruction free the rest,
 * which the tests observe through shared QString data. Sort orders by OrdinalPosition with swaps
 * that can reorder equal positions.
 */
#include "core/catalog/TableAndFieldDefs.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(MySQLColumnFieldType, Table)
{
    struct Case {
        const char* Text;
        TFieldType Want;
    };
    // longtext maps to ftBlob while the other text kinds map to ftMemo. year(4) counts as a date,
    // and numeric types map to ftUnknown.
    const Case cases[] = {
        {"varchar(40)", ftString},
        {"varchar(40) binary", ftString},
        {"VARCHAR(40)", ftString},
        {"char(2)", ftString},
        {"tinyblob", ftBlob},
        {"blob", ftBlob},
        {"mediumblob", ftBlob},
        {"longblob", ftBlob},
        {"longtext", ftBlob},
        {"tinytext", ftMemo},
        {"mediumtext", ftMemo},
        {"text", ftMemo},
        {"enum('y','n')", ftString},
        {"set('a','b')", ftString},
        {"SET('a','b')", ftString},
        {"datetime", ftDateTime},
        {"timestamp(14)", ftDateTime},
        {"timestamp", ftDateTime},
        {"date", ftDate},
        {"time", ftTime},
        {"year(4)", ftDate},
        {"int(11)", ftUnknown},
        {"bigint(20) unsigned", ftUnknown},
        {"decimal(9,2)", ftUnknown},
        {"double", ftUnknown},
        {"enum", ftUnknown}, // without its value list it is not an enumeration
        {"", ftUnknown},
        // The first substring that matches decides, whatever else the text holds.
        {"enum('date','blob')", ftBlob},
        {"set('time')", ftString},
        {"enum('text')", ftMemo},
    };
    // Each failure names the column text of the failing row.
    for (const Case& c : cases)
        EXPECT_EQ(MySQLColumnFieldType(QString::fromLatin1(c.Text)), c.Want) << c.Text;
}

TEST(MSSQLColumnFieldType, Table)
{
    struct Case {
        const char* Name;
        TFieldType Want;
    };
    // Only exact names match, in any letter case. A size suffix, a leading space, ntext, datetime2
    // or date all give ftUnknown.
    const Case cases[] = {
        {"binary", ftBlob},       {"varbinary", ftBlob},
        {"image", ftBlob},        {"IMAGE", ftBlob},
        {"char", ftString},       {"varchar", ftString},
        {"nchar", ftString},      {"NVarChar", ftString},
        {"datetime", ftDateTime}, {"smalldatetime", ftDateTime},
        {"DateTime", ftDateTime}, {"text", ftMemo},
        {"Text", ftMemo},         {"int", ftUnknown},
        {"ntext", ftUnknown},     {"money", ftUnknown},
        {"datetime2", ftUnknown}, {"varchar(40)", ftUnknown},
        {" char", ftUnknown},     {"date", ftUnknown},
        {"", ftUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MSSQLColumnFieldType(QString::fromLatin1(c.Name)), c.Want) << c.Name;
}

TEST(SimpleTableDef, StartsEmpty)
{
    const TSimpleTableDef def;
    EXPECT_TRUE(def.Name.isEmpty());
    EXPECT_FALSE(def.IsView);
}

// A description whose name shares the marker's text: while the description lives the marker
// is not detached, so the test sees exactly which descriptions a list has freed.
std::unique_ptr<TSimpleFieldDef> MarkedDef(const QString& marker, int ordinal)
{
    auto def = std::make_unique<TSimpleFieldDef>();
    // Assigning shares the marker's data and raises its reference count. marker.isDetached()
    // therefore stays false until this description is destroyed.
    def->Name = marker;
    def->OrdinalPosition = ordinal;
    return def;
}

QString Marker(const char* text)
{
    return QString::fromLatin1(text); // a heap copy, so sharing is seen
}

std::vector<int> Ordinals(const TSimpleFields& list)
{
    // Reads the positions through GetItem in index order, so the vector shows the list's current
    // order.
    std::vector<int> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.GetItem(i)->OrdinalPosition);
    return out;
}

TEST(SimpleFields, AddsInOrderAndFreesWhatItOwns)
{
    // The markers live outside the inner block, so they can still be checked after the list is
    // destroyed at its closing brace.
    const QString m5 = Marker("five"), m6 = Marker("six"), m7 = Marker("seven"), m8 = Marker("eight");
    {
        TSimpleFields list;
        EXPECT_EQ(list.Count(), 0);
        // The raw-pointer overload of Add also takes ownership and returns the stored item, the
        // same pointer GetItem(0) gives.
        TSimpleFieldDef* first = list.Add(MarkedDef(m5, 5).release());
        list.Add(MarkedDef(m6, 6));
        list.Add(MarkedDef(m7, 7));
        ASSERT_EQ(list.Count(), 3);
        EXPECT_EQ(list.GetItem(0), first);
        EXPECT_EQ(Ordinals(list), (std::vector<int>{5, 6, 7}));
        // Each marker is shared with a description the list still holds, so none is detached.
        EXPECT_FALSE(m5.isDetached() || m6.isDetached() || m7.isDetached());

        // Handed on to a list item: no longer the collection's to free.
        TSimpleFieldDef* second = list.GetItem(1);
        // Extract removes index 1 and passes ownership to the caller. Later items shift down,
        // leaving positions 5 and 7.
        std::unique_ptr<TSimpleFieldDef> handedOn = list.Extract(1);
        EXPECT_EQ(handedOn.get(), second);
        EXPECT_EQ(Ordinals(list), (std::vector<int>{5, 7}));

        // Clear destroys the two descriptions the list still owns. The extracted one lives on in
        // handedOn, so m6 stays shared.
        list.Clear();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_TRUE(m5.isDetached());
        EXPECT_TRUE(m7.isDetached());
        EXPECT_FALSE(m6.isDetached());

        // A cleared list can be filled again. Resetting handedOn is what finally frees the
        // extracted description.
        list.Add(MarkedDef(m8, 8));
        handedOn.reset();
        EXPECT_TRUE(m6.isDetached());
        EXPECT_FALSE(m8.isDetached());
    }
    EXPECT_TRUE(m8.isDetached()); // destroying the list freed what it still held
}

TEST(SimpleFields, SortsByOrdinalPosition)
{
    struct Case {
        std::vector<int> In, Out;
    };
    // Covers empty and single-item lists, sorted and reversed input, negative and zero positions,
    // and a duplicated position.
    const Case cases[] = {
        {{3, 1, 2}, {1, 2, 3}},
        {{}, {}},
        {{4}, {4}},
        {{2, 1}, {1, 2}},
        {{1, 2, 3, 4}, {1, 2, 3, 4}},
        {{5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}},
        {{10, -1, 0, 7, 7, 3}, {-1, 0, 3, 7, 7, 10}},
    };
    for (const Case& c : cases) {
        TSimpleFields list;
        for (int ordinal : c.In) {
            auto def = std::make_unique<TSimpleFieldDef>();
            def->OrdinalPosition = ordinal;
            list.Add(std::move(def));
        }
        list.Sort();
        EXPECT_EQ(Ordinals(list), c.Out);
    }
}

TEST(SimpleFields, SortOrdersEqualPositionsAsTheSelectionSwapsDo)
{
    // Positions 2a 2b 1: the 1 swaps with 2a, giving 1 2b 2a; the equal pair is never swapped.
    TSimpleFields list;
    for (auto [name, ordinal] : {std::pair{"a", 2}, std::pair{"b", 2}, std::pair{"c", 1}}) {
        auto def = std::make_unique<TSimpleFieldDef>();
        def->Name = QString::fromLatin1(name);
        def->OrdinalPosition = ordinal;
        list.Add(std::move(def));
    }
    // A stable sort would give c a b. The expected c b a shows that equal positions can change
    // places.
    list.Sort();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetItem(0)->Name, QStringLiteral("c"));
    EXPECT_EQ(list.GetItem(1)->Name, QStringLiteral("b"));
    EXPECT_EQ(list.GetItem(2)->Name, QStringLiteral("a"));

    // Already first among equals: it stays, and the later equal keeps its place.
    TSimpleFields second;
    for (auto [name, ordinal] : {std::pair{"x", 1}, std::pair{"y", 3}, std::pair{"z", 1}}) {
        auto def = std::make_unique<TSimpleFieldDef>();
        def->Name = QString::fromLatin1(name);
        def->OrdinalPosition = ordinal;
        second.Add(std::move(def));
    }
    // x1 y3 z1: x is already the minimum at index 0, so nothing moves. At index 1, z (1) is
    // swapped with y (3), giving x z y.
    second.Sort();
    EXPECT_EQ(second.GetItem(0)->Name, QStringLiteral("x"));
    EXPECT_EQ(second.GetItem(1)->Name, QStringLiteral("z"));
    EXPECT_EQ(second.GetItem(2)->Name, QStringLiteral("y"));
}

} // namespace
