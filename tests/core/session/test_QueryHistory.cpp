/*
 * Checks the query history, kept as a ring of numbered registry values that each hold
 * "generation:statement", together with an overwrite flag. Ring() reads those values back sorted
 * by slot, so each expectation can compare the whole ring. Every test adds through
 * AddToQueryHistory with a slot limit, then checks the ring, the flag, the entries returned,
 * deletions or the list-widget lines. One test runs a child process that adds while the parent
 * adds, to show that concurrent adds lose nothing.
 */
#include "core/session/QueryHistory.h"

#include "core/util/SettingsKey.h"
#include "platform/Registry.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QListWidget>

#include <gtest/gtest.h>

namespace {

class QueryHistory : public ::testing::Test {
protected:
    // The ring as "slot=value" texts in slot order.
    static QStringList Ring()
    {
        TRegistry reg;
        QStringList out;
        // A key that cannot be opened reads as an empty ring.
        if (!reg.OpenKeyReadOnly(SettingsKey + QStringLiteral("\\Query History")))
            return out;
        QStringList names;
        reg.GetValueNames(names);
        // Names are sorted by their number, not as text, since text order would put "10" before
        // "2" once there are ten or more slots.
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        for (const QString& n : names)
            out << n + QLatin1Char('=') + reg.ReadString(n);
        return out;
    }

    TempEnvironment FEnv;
};

TEST_F(QueryHistory, RingWrapsInSlotOrderWithGenerations)
{
    struct Step {
        const char* add;
        QStringList ring;
        const char* flag;
    };
    // With a limit of 3 the writes fill slots 0 to 2 and then wrap to slot 0. Each pass round the
    // ring writes the other generation digit, and the flag reads "1" only after the second wrap,
    // at G.
    const Step steps[] = {
        {"A", {"0=0:A"}, "0"},
        {"B", {"0=0:A", "1=0:B"}, "0"},
        {"C", {"0=0:A", "1=0:B", "2=0:C"}, "0"},
        {"D", {"0=1:D", "1=0:B", "2=0:C"}, "0"},
        {"E", {"0=1:D", "1=1:E", "2=0:C"}, "0"},
        {"F", {"0=1:D", "1=1:E", "2=1:F"}, "0"},
        {"G", {"0=0:G", "1=1:E", "2=1:F"}, "1"},
        {"H", {"0=0:G", "1=0:H", "2=1:F"}, "1"},
    };
    for (const Step& s : steps) {
        AddToQueryHistory(QString::fromUtf8(s.add), 3, false);
        EXPECT_EQ(Ring(), s.ring) << "after " << s.add;
        EXPECT_EQ(ReadOverwriteFlag(), QLatin1String(s.flag)) << "after " << s.add;
    }
}

TEST_F(QueryHistory, DuplicatesAndWholeStatements)
{
    // Leading and trailing blanks are trimmed and the duplicate match ignores case, so the
    // upper-case repeat adds nothing. The colon inside the statement survives because only the
    // first colon separates the generation.
    AddToQueryHistory(QStringLiteral("  select a:b from t  "), 255, false);
    AddToQueryHistory(QStringLiteral("SELECT A:B FROM T"), 255, false);
    EXPECT_EQ(Ring(), QStringList{QStringLiteral("0=0:select a:b from t")});
    EXPECT_TRUE(FindInQueryHistory(QStringLiteral("Select a:b From t")));
    // With the third argument true the repeat is stored anyway, in a second slot.
    AddToQueryHistory(QStringLiteral("SELECT A:B FROM T"), 255, true);
    EXPECT_EQ(Ring().size(), 2);

    int argc = 0;
    // Widgets need a QApplication, and argc stays a named variable because QApplication keeps a
    // reference to it.
    QApplication app(argc, nullptr);
    QListWidget list;
    list.addItem(QStringLiteral("old"));
    // Loading replaces what the list held: "old" is gone and exactly the two stored statements
    // remain.
    LoadQueryHistory(&list);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("select a:b from t"));
}

TEST_F(QueryHistory, LimitsAndClearing)
{
    // A limit of one keeps a ring of one entry.
    for (const char* s : {"a", "b", "c"})
        AddToQueryHistory(QString::fromUtf8(s), 1, false);
    EXPECT_EQ(Ring().size(), 1);
    // mid(4) drops "0=", the one-digit generation and its colon, which leaves the statement of the
    // last add.
    EXPECT_EQ(Ring()[0].mid(4), QStringLiteral("c"));

    // Clearing starts again at slot 0 and keeps the flag.
    WriteOverwriteFlag(QStringLiteral("1"));
    ClearQueryHistory();
    EXPECT_TRUE(Ring().isEmpty());
    AddToQueryHistory(QStringLiteral("x"), 255, false);
    EXPECT_EQ(Ring(), QStringList{QStringLiteral("0=1:x")});
    EXPECT_EQ(ReadOverwriteFlag(), QStringLiteral("1"));

    // A lowered limit deletes nothing: the ring keeps its size and is overwritten in turn.
    ClearQueryHistory();
    WriteOverwriteFlag(QStringLiteral("0"));
    for (const char* s : {"1", "2", "3", "4"})
        AddToQueryHistory(QString::fromUtf8(s), 10, false);
    AddToQueryHistory(QStringLiteral("5"), 2, false);
    // Under a limit of 2 the next write still lands at slot 0 with generation 1, and slots 1 to 3
    // from the limit-10 pass stay as they were.
    EXPECT_EQ(Ring(), (QStringList{"0=1:5", "1=0:2", "2=0:3", "3=0:4"}));
    // The capacity never exceeds 255 slots.
    EXPECT_EQ(GetHistoryGeneration(QStringLiteral("no colon")), QStringLiteral("0"));
    // A value without a colon reads as generation "0" with an empty statement. With several colons
    // only the first one splits, so "1:a:b" gives "a:b".
    EXPECT_EQ(GetHistoryStatement(QStringLiteral("no colon")), QString());
    EXPECT_EQ(GetHistoryStatement(QStringLiteral("1:a:b")), QStringLiteral("a:b"));
}

TEST_F(QueryHistory, RingNeverGrowsPast255Slots)
{
    // These are 300 adds under a limit of 1000. s0 to s254 fill slots 0 to 254, and s255, the
    // 256th add, is the first to wrap: it lands at slot 0 with generation 1.
    for (int i = 0; i < 300; ++i)
        AddToQueryHistory(QStringLiteral("s%1").arg(i), 1000, false);
    const QStringList ring = Ring();
    EXPECT_EQ(ring.size(), 255);
    EXPECT_EQ(ring.first(), QStringLiteral("0=1:s255"));
}

TEST_F(QueryHistory, EntriesNameTheValueTheyWroteAndDeleteOnlyThatValue)
{
    // The entry names the slot and the exact value stored there, trimmed here to "0:A".
    const THistoryEntry a = AddToQueryHistory(QStringLiteral(" A "), 2, false);
    EXPECT_EQ(a.Name, QStringLiteral("0"));
    EXPECT_EQ(a.Value, QStringLiteral("0:A"));
    const THistoryEntry b = AddToQueryHistory(QStringLiteral("B"), 2, false);
    // A duplicate names the value that holds it already.
    const THistoryEntry again = AddToQueryHistory(QStringLiteral("a"), 2, false);
    EXPECT_EQ(again.Name, a.Name);
    EXPECT_EQ(again.Value, a.Value);
    // The ring comes round: slot 0 now holds C, so A's entry deletes nothing.
    const THistoryEntry c = AddToQueryHistory(QStringLiteral("C"), 2, false);
    EXPECT_EQ(c.Name, a.Name);
    // Deleting compares the stored value as well as the slot. Slot 0 now reads "1:C", so A's "0:A"
    // matches nothing and is left alone.
    EXPECT_FALSE(DeleteQueryHistoryValue(a));
    EXPECT_EQ(Ring(), (QStringList{"0=1:C", "1=0:B"}));
    EXPECT_TRUE(DeleteQueryHistoryValue(b));
    EXPECT_FALSE(DeleteQueryHistoryValue(b));
    // A default entry names no value and deletes nothing.
    EXPECT_FALSE(DeleteQueryHistoryValue({}));
    EXPECT_EQ(Ring(), QStringList{"0=1:C"});

    // A line shows the start of its statement on one line; its data keep the whole.
    int argc = 0;
    QApplication app(argc, nullptr);
    QListWidget list;
    const QString longStatement = QStringLiteral("select\n") + QString(300, QLatin1Char('x'));
    AddHistoryLine(&list, c, longStatement);
    // The line break becomes a space, and the shown text keeps its first 256 characters ("select "
    // plus 249 x) before "...".
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("select ") + QString(249, QLatin1Char('x')) + QStringLiteral("..."));
    EXPECT_EQ(list.item(0)->data(HistoryStatementRole).toString(), longStatement);
    EXPECT_EQ(list.item(0)->data(HistoryNameRole).toString(), c.Name);
    EXPECT_EQ(HistoryLineText(QStringLiteral("select\t1")), QStringLiteral("select 1"));
}

TEST_F(QueryHistory, TwoProcessesAddingAtOnceLoseNoEntry)
{
    constexpr int kEach = 120;
    auto add = [](const char* who) {
        for (int i = 0; i < kEach; ++i)
            AddToQueryHistory(QStringLiteral("select '%1 %2'").arg(QLatin1String(who)).arg(i), 255, false);
        return true;
    };
    // Each process adds 120 distinct statements. The limit of 255 is above their 240, so no slot
    // wraps and every statement must survive.
    const int child = SpawnChild([&] { return add("child"); });
    add("parent");
    ASSERT_TRUE(ReapChild(child));
    QStringList statements;
    for (const QString& line : Ring())
        statements << GetHistoryStatement(line.section(QLatin1Char('='), 1));
    statements.removeDuplicates();
    EXPECT_EQ(statements.size(), 2 * kEach);
}

} // namespace
