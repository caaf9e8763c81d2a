// The grid source: columns in the grid's order, hidden columns and fields, rows selected in the
// grid, and the checks before an export.
#include "export/GridExportSource.h"

#include "export/ExportComponent.h"
#include "tests/export/ExportTestSupport.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStandardItemModel>

using namespace exporttest;

namespace {

// Calls UseTestApplication once before any test body; the constant is never read.
const bool registered = UseTestApplication();

// Six columns: 0 id, 1 name, 2 amount, 3 price, 4 born, 5 note. The tests below move and hide
// columns by these indices.
const QString kSelect = QStringLiteral("select id, name, amount, price, born, note from %1 order by id");

// Exports the backend's own rows (four of them, ids 1 to 4) to HTML and reads them back through
// the parser. Failed counts OnExportFailed calls.
class GridSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opening SQLite is required here; a failure fails the test rather than skipping it.
        ASSERT_TRUE(Db.Open(Env.Env.WorkDir(), kSelect).isEmpty());
        Grid = std::make_unique<ResultGrid>(Db.DataSet());
        Export.SetDBGrid(&Grid->View);
        Export.SetViewOnly(false);
        Export.SetExportType(xHTML);
        Export.SetOptions({ShowColHeaders});
        // No HTML options, so cells hold plain text the parser reads directly.
        Export.SetHTML_Options({});
        Export.OnExportFailed = [this](TExportXComponent*) { ++Failed; };
        Target = Env.Env.WorkDir() + QStringLiteral("/grid.htm");
    }

    // The exported table as the HTML parser reads it: captions first.
    std::vector<QStringList> Exported()
    {
        // The target is removed first so a run that writes nothing cannot be mistaken for an
        // earlier run's file.
        QFile::remove(Target);
        Export.SetExportFile(Target);
        EXPECT_TRUE(Export.RunExport());
        const ParsedPage page = ParseHtml(Target);
        EXPECT_TRUE(page.Error.isEmpty()) << page.Error.toStdString();
        return page.Rows;
    }

    // The first cell of every data row.
    QStringList ExportedIds()
    {
        QStringList ids;
        const auto rows = Exported();
        // Starts at 1 to skip the caption row; value(0) gives an empty text for a row without
        // cells.
        for (std::size_t r = 1; r < rows.size(); ++r)
            ids << rows[r].value(0);
        return ids;
    }

    // Row numbers are model rows from 0, so row 1 is id 2. Each row is selected whole, and any
    // earlier selection is cleared first.
    void SelectRows(std::initializer_list<int> rows)
    {
        Grid->View.clearSelection();
        for (int r : rows)
            Grid->View.selectionModel()->select(Grid->Model.index(r, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    ExportEnvironment Env;
    SqliteBackend Db;
    std::unique_ptr<ResultGrid> Grid;
    TExportDBGrid Export;
    QString Target;
    int Failed = 0;
};

TEST_F(GridSource, ColumnsFollowTheGridsOrderAndVisibility)
{
    QHeaderView* header = Grid->View.horizontalHeader();
    // Moves logical column 5 to the first visual position; the export follows the visual order.
    header->moveSection(5, 0);                  // note first
    Grid->View.setColumnHidden(3, true);        // price: a hidden grid column
    // A field hidden in the data set is left out like a hidden grid column.
    Db.DataSet()->Fields(2)->SetVisible(false); // amount: a hidden field

    auto rows = Exported();
    // 5 = captions + four rows. Of six columns, price and amount are gone, leaving four.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("note"), QStringLiteral("id"), QStringLiteral("name"),
                                    QStringLiteral("born")}));
    ASSERT_EQ(rows[1].size(), 4);
    EXPECT_EQ(rows[1].mid(0, 3),
              (QStringList{QStringLiteral("plain"), QStringLiteral("1"), QStringLiteral("Grüße 名 ÿ")}));
    // Only the year is checked, since the date text depends on the field's display format.
    EXPECT_TRUE(rows[1][3].contains(QStringLiteral("2024"))) << rows[1][3].toStdString();

    // ExportInvisibleCols brings back both the hidden grid column and the hidden field, while note
    // stays first.
    Export.SetOptions({ShowColHeaders, ExportInvisibleCols});
    // Captions count grid columns in their order, hidden ones included.
    Export.SetCaptions({QStringLiteral("Text"), QString(), QStringLiteral("Name")});
    rows = Exported();
    // "Text" labels note, now first. The empty caption for id reads back as a non-breaking space.
    // Past the list, captions fall back to the field names.
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("Text"), QStringLiteral("\u00a0"), QStringLiteral("Name"),
                                    QStringLiteral("amount"), QStringLiteral("price"), QStringLiteral("born")}));
}

TEST_F(GridSource, SelectedRowsOnlyExportsTheSelectionOrTheCurrentRow)
{
    // Selected holds model rows from 0, and CurrentRecNo is the data set's record number, which
    // here equals the id. For example, no selection with record 3 current exports only id 3.
    struct Case {
        const char* Name;
        std::initializer_list<int> Selected;
        int CurrentRecNo;
        bool SelectedOnly;
        QStringList Ids;
    };
    // The fourth case selects rows in reverse order; the export still writes ids in data order, 2
    // then 3.
    const Case cases[] = {
        {"nothing selected: the current row", {}, 3, true, {QStringLiteral("3")}},
        {"one selected row, not the current one", {1}, 4, true, {QStringLiteral("2")}},
        {"three rows, the last one the final record",
         {0, 2, 3},
         2,
         true,
         {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")}},
        {"two rows in the middle", {2, 1}, 1, true, {QStringLiteral("2"), QStringLiteral("3")}},
        {"selection ignored without the option",
         {1},
         2,
         false,
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SelectRows(c.Selected);
        // Set after the selection so the export starts from this record. The check below proves
        // the export moves the cursor back to it.
        Db.DataSet()->SetRecNo(c.CurrentRecNo);
        Export.SetOptions(c.SelectedOnly ? TExportOptions{ShowColHeaders, SelectedRowsOnly}
                                         : TExportOptions{ShowColHeaders});
        EXPECT_EQ(ExportedIds(), c.Ids);
        // The data set is back where the user left it, its views told again.
        EXPECT_EQ(Db.DataSet()->RecNo(), c.CurrentRecNo);
        EXPECT_FALSE(Db.DataSet()->ControlsDisabled());
    }
}

TEST_F(GridSource, ChecksBeforeAnExportNameWhatIsMissing)
{
    // Never opened, so the data set is not active.
    TADOQuery closed;
    TDataSource noDataSet;
    // The object names appear in the messages the checks produce.
    noDataSet.setObjectName(QStringLiteral("EmptySource"));
    TDataSource closedSource;
    closedSource.setObjectName(QStringLiteral("ClosedSource"));
    closedSource.SetDataSet(&closed);
    QStandardItemModel plainModel;
    struct Case {
        const char* Name;
        std::function<void()> Setup;
        QString Error;
    };
    // Each case breaks one link of grid, model, data source, data set; the last leaves the data
    // set closed.
    const Case cases[] = {
        {"no grid", [&] { Export.SetDBGrid(nullptr); },
         QStringLiteral("You must assign a TDBGrid before attempting to Export/Print.")},
        {"a model that is not over a data source", [&] { Grid->View.setModel(&plainModel); },
         QStringLiteral("DBResultsGrid has no assigned DataSource")},
        {"no data source", [&] { Grid->Model.SetDataSource(nullptr); },
         QStringLiteral("DBResultsGrid has no assigned DataSource")},
        {"no data set", [&] { Grid->Model.SetDataSource(&noDataSet); },
         QStringLiteral("EmptySource has no assigned DataSet")},
        {"a closed data set", [&] { Grid->Model.SetDataSource(&closedSource); },
         QStringLiteral(
             "Assigned DataSet not Active. Please set the Active property to True before attempting to Export/Print.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Failed = 0;
        c.Setup();
        QString error;
        // The checks throw an Exception. If nothing is thrown, error stays empty and the
        // comparison fails.
        try {
            Export.SetExportFile(Target);
            Export.RunExport();
        } catch (const Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.Error);
        // A check that throws still reports OnExportFailed exactly once and creates no file.
        EXPECT_EQ(Failed, 1);
        EXPECT_FALSE(QFile::exists(Target));
        // Restores the view's model, the model's data source and the grid after each case, since
        // each setup changes shared fixture state.
        Grid->View.setModel(&Grid->Model);
        Grid->Model.SetDataSource(&Grid->Source);
        Export.SetDBGrid(&Grid->View);
    }

    // Freeing the grid forgets it.
    auto view = std::make_unique<QTableView>();
    Export.SetDBGrid(view.get());
    view.reset();
    EXPECT_EQ(Export.DBGrid(), nullptr);
}

TEST_F(GridSource, NothingToExportIsAWarningBeforeAnyFile)
{
    struct Case {
        const char* Name;
        std::function<void()> Setup;
        QString Warning;
    };
    // Declared before the cases so their lambdas can refer to it.
    SqliteBackend empty;
    const Case cases[] = {
        {"an empty result",
         [&] {
             ASSERT_TRUE(
                 empty.Open(Env.Env.WorkDir() + QStringLiteral("/.."), QStringLiteral("select 1 as x where 1 = 0"))
                     .isEmpty());
             Grid->Source.SetDataSet(empty.DataSet());
         },
         QStringLiteral("There is no Data to Export.")},
        {"every column hidden",
         [&] {
             // Puts the original data set back, since the previous case replaced it.
             Grid->Source.SetDataSet(Db.DataSet());
             // All six columns are hidden, so there is data but nothing visible.
             for (int c = 0; c < 6; ++c)
                 Grid->View.setColumnHidden(c, true);
         },
         QStringLiteral("There is no Data to Export.\r\n\r\nPlease ensure your columns are visible and have data.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Env.Dialogs->Messages.clear();
        Failed = 0;
        c.Setup();
        Export.SetExportFile(Target);
        EXPECT_FALSE(Export.RunExport());
        // Exactly one message, a warning. OnExportFailed runs once, no file is made and no save
        // dialog is asked for.
        EXPECT_EQ(Env.Dialogs->Texts(), QStringList{c.Warning});
        EXPECT_EQ(Env.Dialogs->Messages.front().Type, mtWarning);
        EXPECT_EQ(Failed, 1);
        EXPECT_FALSE(QFile::exists(Target));
        EXPECT_TRUE(Env.Dialogs->Questions.empty());
    }
}

TEST_F(GridSource, ColWidthsAcceptPositiveWholeNumbersOnly)
{
    struct Case {
        QStringList In;
        QStringList Stored; // empty with Error set: refused
        QString Error;
    };
    const QString error = QStringLiteral("ColWidths Property Error\r\n\r\n\"%1\" is an Invalid Column Width. It must "
                                         "be a Positive Integer Number greater than Zero.");
    // Entries are trimmed, and blank entries at the end are dropped while an empty one in the
    // middle is kept. For example, " 7 ", "", "3" stores "7", "", "3", and "10", "", "  " stores
    // "10". Text, zero and negatives are refused.
    const Case cases[] = {
        {{QStringLiteral("10"), QString(), QStringLiteral("abc")}, {}, error.arg(QStringLiteral("abc"))},
        {{QStringLiteral("10"), QString(), QStringLiteral("  ")}, {QStringLiteral("10")}, {}},
        {{QStringLiteral(" 7 "), QString(), QStringLiteral("3")},
         {QStringLiteral("7"), QString(), QStringLiteral("3")},
         {}},
        {{QStringLiteral("0")}, {}, error.arg(QStringLiteral("0"))},
        {{QStringLiteral("-4")}, {}, error.arg(QStringLiteral("-4"))},
    };
    for (const Case& c : cases) {
        // Resets to {"5"} before each case so a refused list can be seen to leave the previous one
        // in place.
        Export.SetColWidths({QStringLiteral("5")});
        QString raised;
        try {
            Export.SetColWidths(c.In);
        } catch (const Exception& e) {
            raised = e.Message();
        }
        EXPECT_EQ(raised, c.Error);
        EXPECT_EQ(Export.ColWidths(), c.Error.isEmpty() ? c.Stored : QStringList{QStringLiteral("5")});
    }
    // An empty entry and a column past the end of the list both give width 0.
    Export.SetColWidths({QString(), QStringLiteral("12")});
    EXPECT_EQ(Export.ConfiguredColumnWidth(0), 0);
    EXPECT_EQ(Export.ConfiguredColumnWidth(1), 12);
    EXPECT_EQ(Export.ConfiguredColumnWidth(2), 0);
}

TEST_F(GridSource, ExportAllWhenNoneSelectedNeverSticks)
{
    // Passed together with SelectedRowsOnly, ExportAllWhenNoneSelected is dropped from the stored
    // options.
    Export.SetOptions({SelectedRowsOnly, ExportAllWhenNoneSelected});
    EXPECT_EQ(Export.Options(), (TExportOptions{SelectedRowsOnly}));
}

} // namespace
