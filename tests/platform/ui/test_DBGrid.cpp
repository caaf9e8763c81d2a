// The data-aware grid's column collection over a data set: layouts as text and back, the refusal
// of text that is not a layout, and a layout that survives edits of the shown rows.
#include "platform/ui/DBGrid.h"

#include "platform/data/ADODB.h"
#include "tests/support/TestSupport.h"

#include <QHeaderView>

#include <gtest/gtest.h>

namespace {

// This runs UseTestApplication during static initialisation, before any grid widget is created.
const bool registered = UseTestApplication();

// Builds a one-row store with three columns. The middle column's name contains a tab, while layout
// text separates its fields with tabs, so the save and load round trip has to carry that tab
// through.
TRecordStorePtr Rows()
{
    std::vector<TRecordStore::Column> columns(3);
    columns[0].Name = QStringLiteral("id");
    columns[0].Type = ftInteger;
    columns[0].Kind = TRecordStore::Storage::Int64;
    columns[1].Name = QStringLiteral("name\twith tab");
    columns[1].Type = ftString;
    columns[2].Name = QStringLiteral("price");
    columns[2].Type = ftFloat;
    columns[2].Kind = TRecordStore::Storage::Double;
    // Values are added in column order, one per column: the Int64 id, the one-character text, then
    // the double price.
    auto store = std::make_shared<TRecordStore>(columns);
    store->AddInt64(1);
    store->AddText("a", 1);
    store->AddDouble(2.5);
    return store;
}

// Members are constructed in declaration order, so each wiring target already exists when the
// constructor points to it. Destruction runs in reverse order, so the view goes before the model,
// and the model before the source and data set it reads.
struct Grid {
    TADODataSet DataSet;
    TDataSource Source;
    DataSetModel Model;
    TDBGrid View;
    Grid()
    {
        DataSet.AssignStore(Rows());
        Source.SetDataSet(&DataSet);
        Model.SetDataSource(&Source);
        View.SetModel(&Model);
    }
};

} // namespace

// The layout reorders the fields and names the middle one with a different case. Columns() must
// give back the field's own spelling, and the title and background colour must reach the model's
// header and cell data.
TEST(DBGrid, ColumnsRoundTripThroughTheirText)
{
    Grid g;
    QList<TColumn> layout{
        {QStringLiteral("price"), QStringLiteral("Price (€)"), 77, true, Qt::AlignRight, QColor(Qt::yellow), QColor()},
        {QStringLiteral("NAME\twith tab"), QStringLiteral("Name\nsecond line"), 150, false, 0, {}, QColor(1, 2, 3)},
        {QStringLiteral("id"), {}, 40, true, Qt::AlignHCenter, {}, {}},
    };
    g.View.SetColumns(layout);
    const QList<TColumn> shown = g.View.Columns();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], layout[0]);
    EXPECT_EQ(shown[1].FieldName, QStringLiteral("name\twith tab")) << "the field's own spelling";
    EXPECT_FALSE(shown[1].Visible);
    // The model keeps the fields' order, so price is still section 2 there, even though the layout
    // put it first in the grid.
    EXPECT_EQ(g.Model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Price (€)"));
    EXPECT_EQ(g.Model.index(0, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));

    Grid other;
    // Saving one grid's layout as text and loading it into a fresh grid over the same fields must
    // reproduce the same column list.
    other.View.LoadColumns(g.View.SaveColumns());
    EXPECT_EQ(other.View.Columns(), shown);

    // Back to the fields' own columns.
    other.View.RebuildColumns();
    EXPECT_EQ(other.View.Column(0).FieldName, QStringLiteral("id"));
    EXPECT_TRUE(other.View.Column(1).Visible);
    EXPECT_TRUE(other.View.Column(2).Title.isEmpty());
}

// "gone" matches no field and is skipped, so price becomes Column(0). isColumnHidden takes the
// model's section numbers, not the layout's order: sections 0 (id) and 1 (name) are hidden because
// the layout does not name them, and section 2 (price) stays visible.
TEST(DBGrid, AFieldTheLayoutDoesNotNameIsHiddenAndAnUnknownOneSkipped)
{
    Grid g;
    g.View.SetColumns(
        {{QStringLiteral("gone"), {}, 10, true, 0, {}, {}}, {QStringLiteral("price"), {}, 60, true, 0, {}, {}}});
    EXPECT_EQ(g.View.Column(0).FieldName, QStringLiteral("price"));
    EXPECT_TRUE(g.View.isColumnHidden(0));
    EXPECT_TRUE(g.View.isColumnHidden(1));
    EXPECT_FALSE(g.View.isColumnHidden(2));
}

// A layout is a header line followed by one line per column with seven tab-separated fields:
// field, title, width, visibility as 0 or 1, an alignment word, and two colours. Each text breaks
// one of these rules.
TEST(DBGrid, TextThatIsNotALayoutIsRefused)
{
    const char* texts[] = {
        "",
        "some other file\n",
        "Tavlo grid layout 1\nid\t\t10\t1\tdefault\t\n",           // six fields
        "Tavlo grid layout 1\nid\t\tten\t1\tdefault\t\t\n",        // width not a number
        "Tavlo grid layout 1\nid\t\t10\tyes\tdefault\t\t\n",       // visibility
        "Tavlo grid layout 1\nid\t\t10\t1\tdiagonal\t\t\n",        // alignment
        "Tavlo grid layout 1\nid\t\t10\t1\tdefault\tnocolour\t\n", // colour
        "Tavlo grid layout 1\n\t\t10\t1\tdefault\t\t\n",           // no field
    };
    for (const char* text : texts)
        EXPECT_THROW(TDBGrid::ParseColumns(QByteArray(text)), Exception) << text;
    // A header with a CRLF ending and no column lines is a valid, empty layout, so a CR before the
    // line break is accepted.
    EXPECT_TRUE(TDBGrid::ParseColumns("Tavlo grid layout 1\r\n").isEmpty());
}
