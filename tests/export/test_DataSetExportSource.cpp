// The data-set source: the column kind of each field and of date-time display formats, and the
// cell values it reads, over a MariaDB result with one column of each kind.
#include "export/DataSetExportSource.h"

#include "export/ExportComponent.h"
#include "export/GridExportSource.h"
#include "tests/export/ExportTestSupport.h"

#include <utility>
#include <vector>

using namespace exporttest;

namespace {

// Holding the result at namespace scope makes the call run during static initialisation, before
// any test starts.
const bool registered = UseTestApplication();

TEST(DateTimeKind, FollowsTheDisplayFormat)
{
    // Only time parts give ckTimeOnly, and only date parts give ckDateOnly. An empty, c or
    // unrecognised format, and one mixing date and time, give ckDateTime.
    const std::pair<const char*, int> cases[] = {
        {"", ckDateTime},
        {"c", ckDateTime},
        {"hh:nn am/pm", ckTimeOnly},
        {"dd/mm/yyyy", ckDateOnly},
        {"dd/mm/yy hh:nn", ckDateTime},
        {"  AMPM ", ckDateTime},
        {"h:n:s a/p", ckTimeOnly},
        {"---", ckDateTime},
        {"mmmm yyyy", ckDateOnly},
        {"tt", ckTimeOnly},
    };
    for (const auto& [format, kind] : cases)
        EXPECT_EQ(TExportDataSet::DateTimeKind(QString::fromLatin1(format)), kind) << format;
}

// Field kinds and cell values over a MariaDB result with one column of each kind.
TEST(ExportDataSetKinds, ColumnKindsAndCellValuesComeFromTheFields)
{
    // Kept for the whole test, so the scripted dialogs and fixed regional settings it installs
    // stay in place until the table is dropped.
    ExportEnvironment env;
    TZMySqlDatabase db;
    if (!ConnectMySQLTestServer(&db))
        GTEST_SKIP() << "MariaDB test server not reachable";
    // The process id in the name keeps tests running in separate processes off each other's table.
    const QString table = QStringLiteral("exp_kinds_%1").arg(QCoreApplication::applicationPid());
    auto exec = [&](const QString& sql) {
        TZMySqlQuery q;
        q.SetDatabase(&db);
        q.SQL() << sql;
        q.ExecSQL();
    };
    // Dropping the table first keeps one left by an earlier run from making the create fail.
    exec(QStringLiteral("drop table if exists %1").arg(table));
    exec(QStringLiteral("create table %1 (i int, s varchar(10), b bigint, m decimal(10,2), f double, d date, t time, "
                        "dt datetime, dt2 datetime, tx text, bl blob, flag bit(1), vb varbinary(8))")
             .arg(table));
    // Row 1 fills every column with flag 1, row 2 is NULL except for flag 0, and row 3 is all
    // NULL. These give the three flag states checked below.
    exec(
        QStringLiteral("insert into %1 values (1, 'x', 5, 2.50, 1.5, '2024-01-02', '10:11:12', '2024-01-02 03:04:05', "
                       "'2024-01-02 03:04:05', 'memo text', x'00ff', b'1', x'01'), (2, null, null, null, null, null, "
                       "null, null, null, null, null, b'0', null), (3, null, null, null, null, null, null, null, null, "
                       "null, null, null, null)")
            .arg(table));
    TZMySqlQuery q;
    q.SetDatabase(&db);
    q.SQL() << QStringLiteral("select * from %1 order by i").arg(table);
    q.Open();
    ResultGrid grid(&q);
    TExportDBGrid source;
    source.SetDBGrid(&grid.View);
    source.SetOptions({});
    // Marking the double as currency turns its kind into ckMoney, and a time-only display format
    // turns the datetime dt2 into ckTimeOnly, as the expected kinds show.
    q.FieldByName(QStringLiteral("f"))->SetCurrency(true);
    q.FieldByName(QStringLiteral("dt2"))->SetDisplayFormat(QStringLiteral("hh:nn am/pm"));

    TExportColumnList columns;
    source.GetColumns(columns);
    QStringList names;
    std::vector<int> kinds;
    for (const TExportColumn& c : columns) {
        names << c.Caption;
        // -1 marks a column that carries no Info.
        kinds.push_back(c.Info ? c.Info->Kind : -1);
    }
    // The blob and the binary string are never exported; the memo is.
    EXPECT_EQ(names, (QStringList{QStringLiteral("i"), QStringLiteral("s"), QStringLiteral("b"), QStringLiteral("m"),
                                  QStringLiteral("f"), QStringLiteral("d"), QStringLiteral("t"), QStringLiteral("dt"),
                                  QStringLiteral("dt2"), QStringLiteral("tx"), QStringLiteral("flag")}));
    EXPECT_EQ(kinds, (std::vector<int>{ckNumber, ckText, ckText, ckNumber, ckMoney, ckDate, ckTime, ckDateTime,
                                       ckTimeOnly, ckMemo, ckBoolean}));

    // The source is opened and its counters reset before HasMoreItems and GetNextItem walk the
    // rows, and it is closed afterwards.
    source.OpenSource();
    source.ResetCounters();
    TAutoCleanupStringList values;
    std::vector<int> boolStates;
    QStringList memo;
    while (source.HasMoreItems()) {
        source.GetNextItem(values);
        ASSERT_EQ(values.size(), 11u);
        boolStates.push_back(values[10].Info->BoolState);
        memo << values[9].Value + QLatin1Char('|') +
                    (values[9].Info->HasText ? QStringLiteral("text") : QStringLiteral("no text"));
    }
    source.CloseSource();
    // BoolState is 2 for bit 1, 1 for bit 0 and 0 for NULL, one entry per row.
    EXPECT_EQ(boolStates, (std::vector<int>{2, 1, 0}));
    // The memo's text comes through as the value, while HasText stays false on every row.
    EXPECT_EQ(memo, (QStringList{QStringLiteral("memo text|no text"), QStringLiteral("|no text"),
                                 QStringLiteral("|no text")}));
    // The query is closed before the table it reads is dropped.
    q.Close();
    exec(QStringLiteral("drop table %1").arg(table));
}

} // namespace
