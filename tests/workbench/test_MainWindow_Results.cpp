// The Results page against real servers: further result sets of a SQL Server batch on their own
// tabs and their release, the null text, column widths and auto-size, the memo viewer on text
// columns, live edits written back to MariaDB, the pop-up menu, the export handlers, and the
// whole road of an export from the grid.
#include "workbench/MainWindow.h"

#include "export/DataSetExportSource.h"
#include "export/ExportChoiceDialog.h"
#include "export/ExportDialogHooks.h"
#include "export/ExportHtmlDialog.h"
#include "export/ExportOptionsDialog.h"
#include "export/GridExportSource.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/workbench/ExportRoadSupport.h"
#include "tests/workbench/ResultsTestSupport.h"
#include "workbench/MemoViewer.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>

#include <map>

#include <gtest/gtest.h>

namespace {

// Initializing a namespace-scope constant makes the call run during static initialization of this
// file, before gtest starts any test below; only the call matters, since nothing in this file
// reads the value.
const bool registered = UseWorkbenchTestApplication();

// The script for the TDS test server pairs each statement's exact text with its answer, one entry
// per result set or row count. The four statements cover: three result sets, a row count between
// two sets, a NULL in a later set, and a single set that brings the page back to one tab.
const char* const kBatches = R"json({
  "databases": ["master"],
  "database": "master",
  "statements": [
    {"sql": "select 1 as a select 2 as b select 3 as c",
     "response": [{"columns": [{"name": "a", "type": "INT"}], "rows": [[1]]},
                  {"columns": [{"name": "b", "type": "INT"}], "rows": [[2], [22]]},
                  {"columns": [{"name": "c", "type": "NVARCHAR(10)"}], "rows": [["three"]]}]},
    {"sql": "select 1 as a update t set x = 1 select 3 as c",
     "response": [{"columns": [{"name": "a", "type": "INT"}], "rows": [[1]]},
                  {"rowcount": 4},
                  {"columns": [{"name": "c", "type": "INT"}], "rows": [[3]]}]},
    {"sql": "select 1 as a select null as n, 'x' as v",
     "response": [{"columns": [{"name": "a", "type": "INT"}], "rows": [[1]]},
                  {"columns": [{"name": "n", "type": "INT"}, {"name": "v", "type": "NVARCHAR(5)"}],
                   "rows": [[null, "x"]]}]},
    {"sql": "select id from users",
     "response": [{"columns": [{"name": "id", "type": "INT"}], "rows": [[1]]}]}
  ]
})json";

// Collects the captions in tab order, so a single EXPECT_EQ can compare the whole tab bar. A
// widget with no tabs gives an empty list.
QStringList TabCaptions(QTabWidget* tabs)
{
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions << tabs->tabText(i);
    return captions;
}

// Adds nothing to ResultsWindowTest. It gives the tests below the suite name Results while they
// share that fixture's setup.
class Results : public ResultsWindowTest {};

} // namespace

TEST_F(Results, ExtraResultSetsGetTabsThatGoWithTheNextStatement)
{
    // An empty string means the scripted server is up. Any other text is the reason it is not, and
    // the test is skipped with it rather than failed.
    const QString problem = ConnectTds(kBatches);
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    Run(QStringLiteral("select 1 as a select 2 as b select 3 as c"));
    // Set a stays on the first tab. Sets b and c get captions numbered from 2, because the main
    // result counts as #1.
    EXPECT_EQ(TabCaptions(FForm->ResultsPageControl),
              (QStringList{QStringLiteral("Main Results"), QStringLiteral("Result #2"), QStringLiteral("Result #3")}));
    // Each further tab holds its own grid. Set b answered the rows [2] and [22], so row 1, column
    // 0 reads "22".
    auto* second = FForm->ResultsPageControl->widget(1)->findChild<TDBGrid*>();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->model()->rowCount(), 2);
    EXPECT_EQ(second->model()->index(1, 0).data().toString(), QStringLiteral("22"));
    auto* third = FForm->ResultsPageControl->widget(2)->findChild<TDBGrid*>();
    EXPECT_EQ(third->model()->index(0, 0).data().toString(), QStringLiteral("three"));
    // The extra results cannot be written back: their grids are read-only.
    EXPECT_FALSE(second->model()->flags(second->model()->index(0, 0)) & Qt::ItemIsEditable);
    // Nor the main one, fetched by the worker: the page says so once the worker is done.
    EXPECT_EQ(FForm->DBResultsStatusPanels[1]->text(), QStringLiteral("Read-only"));
    // The navigator follows the main result, which is read-only, so it must be disabled.
    EXPECT_FALSE(FForm->DBNavigator1->isEnabled());

    // A row count between the result sets ends the walk.
    Run(QStringLiteral("select 1 as a update t set x = 1 select 3 as c"));
    // The script answers this statement with set a, then {"rowcount": 4}, then set c. Only Main
    // Results remains, so set c after the row count never gets a tab.
    EXPECT_EQ(TabCaptions(FForm->ResultsPageControl), QStringList{QStringLiteral("Main Results")});

    // Each statement frees the last one's tabs with their data sets: nothing grows.
    Run(QStringLiteral("select 1 as a select 2 as b select 3 as c"));
    // The baseline counts are taken after one three-set run. A hundred more runs must leave them
    // unchanged, so each run releases the two extra tabs and data sets of the run before it.
    const auto dataSets = FForm->findChildren<TDataSet*>().size();
    const auto widgets = FForm->findChildren<QWidget*>().size();
    for (int i = 0; i < 100; ++i)
        Run(QStringLiteral("select 1 as a select 2 as b select 3 as c"));
    EXPECT_EQ(FForm->findChildren<TDataSet*>().size(), dataSets);
    EXPECT_EQ(FForm->findChildren<QWidget*>().size(), widgets);
    Run(QStringLiteral("select id from users"));
    EXPECT_EQ(FForm->ResultsPageControl->count(), 1);
    // A one-set statement frees the two further data sets left by the last three-set run. The
    // count must therefore drop by exactly two from the baseline.
    EXPECT_EQ(FForm->findChildren<TDataSet*>().size(), dataSets - 2);
}

TEST_F(Results, NullCellsShowTheNullTextWhileTicked)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    Run(QStringLiteral("select null as n, 'x' as v"));
    // The grid is made large enough that both cells of the single row are inside the grabbed
    // image.
    FForm->DBResultsGrid->resize(400, 200);
    FForm->Options.FilterNullColumns = false;
    // This first image, taken with the option off, is the reference. The second image differs from
    // it only where the option changes the drawing.
    const QImage plain = FForm->DBResultsGrid->grab().toImage();
    FForm->Options.FilterNullColumns = true;
    FForm->Options.DiplayNullsAs = QStringLiteral("<nothing>");
    FForm->DBResultsGrid->viewport()->update();
    const QImage ticked = FForm->DBResultsGrid->grab().toImage();
    const QRect nullCell = FForm->DBResultsGrid->visualRect(FForm->DBResultsModel->index(0, 0));
    const QRect valueCell = FForm->DBResultsGrid->visualRect(FForm->DBResultsModel->index(0, 1));
    // visualRect gives viewport coordinates, while grab() images the whole grid. Shifting by the
    // viewport's position inside the grid maps each cell onto the image.
    const QPoint offset = FForm->DBResultsGrid->viewport()->pos();
    // The NULL cell must change and the 'x' cell must stay pixel-identical. This shows the option
    // touches NULL cells only.
    EXPECT_NE(plain.copy(nullCell.translated(offset)), ticked.copy(nullCell.translated(offset)));
    EXPECT_EQ(plain.copy(valueCell.translated(offset)), ticked.copy(valueCell.translated(offset)));
}

// The further result sets' grids read NULL as the first one's does.
TEST_F(Results, NullCellsOfAFurtherResultSetShowTheNullText)
{
    const QString problem = ConnectTds(kBatches);
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    Run(QStringLiteral("select 1 as a select null as n, 'x' as v"));
    ASSERT_EQ(FForm->ResultsPageControl->count(), 2);
    // The second tab is shown first, so its grid is the one on screen when it is resized and
    // grabbed.
    FForm->ResultsPageControl->setCurrentIndex(1);
    auto* grid = FForm->ResultsPageControl->widget(1)->findChild<TDBGrid*>();
    ASSERT_TRUE(grid);
    grid->resize(400, 200);
    FForm->Options.FilterNullColumns = false;
    const QImage plain = grid->grab().toImage();
    FForm->Options.FilterNullColumns = true;
    FForm->Options.DiplayNullsAs = QStringLiteral("<nothing>");
    grid->viewport()->update();
    const QImage ticked = grid->grab().toImage();
    const QPoint offset = grid->viewport()->pos();
    const QRect nullCell = grid->visualRect(grid->model()->index(0, 0)).translated(offset);
    const QRect valueCell = grid->visualRect(grid->model()->index(0, 1)).translated(offset);
    EXPECT_NE(plain.copy(nullCell), ticked.copy(nullCell));
    EXPECT_EQ(plain.copy(valueCell), ticked.copy(valueCell));
}

TEST_F(Results, SetColumnWidthTakesAtMostFourDigits)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    Run(QStringLiteral("select 1 as a, 2 as b"));
    // Without a chosen column nothing is asked.
    FForm->SetColumnWidth1Click();
    EXPECT_TRUE(FDialogs->Questions.empty());
    // Column 1 (b) becomes the chosen column for every case below.
    SelectCell(0, 1);
    struct Case {
        std::optional<QString> Answer;
        int Width;
    };
    // The cases run in order and each starts from the width the one before left. "9999" sets 9999.
    // "10000" has five digits, and "12a", "", and Cancel are not accepted, so each of these keeps
    // 9999. "0042" is read as 42.
    const Case cases[] = {{QStringLiteral("9999"), 9999}, {QStringLiteral("10000"), 9999},
                          {QStringLiteral("12a"), 9999},  {QStringLiteral(""), 9999},
                          {std::nullopt, 9999},           {QStringLiteral("0042"), 42}};
    for (const Case& c : cases) {
        // Each queued answer is taken by the next question. std::nullopt plays the user pressing
        // Cancel, which the failure message prints as "(cancel)".
        FDialogs->InputAnswers.push_back(c.Answer);
        FForm->SetColumnWidth1Click();
        EXPECT_EQ(FForm->DBResultsGrid->ColumnWidth(1), c.Width) << c.Answer.value_or("(cancel)").toStdString();
    }
    EXPECT_EQ(FDialogs->Questions.front().Caption, QStringLiteral("Display Width"));
    EXPECT_EQ(FDialogs->Questions.front().Prompt, QStringLiteral("Column Width"));
    // The last question came after every rejected case, so the text it offered was the width still
    // set then: 9999.
    EXPECT_EQ(FDialogs->Questions.back().Value, QStringLiteral("9999"));
}

TEST_F(Results, AutoSizeCountsTheTitleAndTheExaminedRows)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    MySqlExec(QStringLiteral("drop table if exists rg_autosize"));
    MySqlExec(QStringLiteral("create table rg_autosize (id int, a_rather_long_column_title int, v varchar(40), "
                             "t text)"));
    MySqlExec(QStringLiteral("insert into rg_autosize values (1, 7, 'short', 'a memo that is long enough'), "
                             "(2, null, 'a much longer value in row two', null)"));
    // A fixed-pitch font at a set pixel size makes the expected widths computable with
    // QFontMetrics in the test itself.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(12);
    FForm->DBResultsGrid->setFont(fixed);
    const QFontMetrics m(fixed);
    // The expected width of a column is the advance of the widest counted text plus 8 pixels, the
    // same constant in every assertion below.
    auto w = [&](const char* text) { return m.horizontalAdvance(QString::fromUtf8(text)) + 8; };
    Run(QStringLiteral("select id, a_rather_long_column_title, v, t from rg_autosize order by id"));

    // With no rows examined, each column fits its title. Column 1's long title sets its width, and
    // column 2 gets only "v".
    FForm->Options.AutoSizeMax = 0; // the titles only
    FForm->AutoSizeColumns1Click();
    EXPECT_EQ(FForm->DBResultsGrid->ColumnWidth(1), w("a_rather_long_column_title"));
    EXPECT_EQ(FForm->DBResultsGrid->ColumnWidth(2), w("v"));

    // Row 1 now counts. 'short' is wider than "v" and widens column 2. Column 3 is TEXT, so its
    // long value in row 1 is ignored and the title "t" sets the width.
    FForm->Options.AutoSizeMax = 1; // the first row only
    FForm->AutoSizeColumns1Click();
    EXPECT_EQ(FForm->DBResultsGrid->ColumnWidth(1), w("a_rather_long_column_title"));
    EXPECT_EQ(FForm->DBResultsGrid->ColumnWidth(2), w("short"));
    EXPECT_EQ(FForm->DBResultsGrid->ColumnWidth(3), w("t")) << "memos do not count";

    FForm->Options.AutoSizeMax = 5000;
    FForm->Options.DiplayNullsAs = QStringLiteral("(nothing at all here)");
    // Only column 2 is resized, and with both rows examined it fits row 2's 30-character value.
    // Column 3 keeps the title width from the previous step.
    SelectCell(1, 2);
    FForm->SelectedColumn1Click();
    EXPECT_EQ(FForm->DBResultsGrid->ColumnWidth(2), w("a much longer value in row two"));
    EXPECT_EQ(FForm->DBResultsGrid->ColumnWidth(3), w("t")) << "only the selected column";
    // For all columns, column 1's row-2 NULL is drawn as "(nothing at all here)", 21 characters,
    // which is narrower than its 26-character title, so the title holds. In column 3 the memo text
    // is still ignored, but the row-2 NULL counts with that null text.
    FForm->AutoSizeColumns1Click();
    EXPECT_EQ(FForm->DBResultsGrid->ColumnWidth(1), w("a_rather_long_column_title")) << "the wider title holds";
    EXPECT_EQ(FForm->DBResultsGrid->ColumnWidth(3), w("(nothing at all here)")) << "a null counts with the null text";
    // After the sizing passes, the query must stand on record 1 again, the row it showed before.
    EXPECT_EQ(OveltDM1->MySQLQuery1->RecNo(), 1) << "back on the first row";
    MySqlExec(QStringLiteral("drop table rg_autosize"));
}

TEST_F(Results, MemoViewerShowsTheTextOfTheCurrentRow)
{
    // The test runs once per engine. If MariaDB is unreachable, continue skips only that pass, so
    // the SQLite pass still runs.
    for (const bool mariadb : {true, false}) {
        SCOPED_TRACE(mariadb ? "MariaDB TEXT" : "SQLite TEXT");
        const QString create = QStringLiteral("create table rg_memo (id int, body text)");
        const QString insert = QStringLiteral("insert into rg_memo values (1, 'first memo'), (2, 'second\nmemo')");
        if (mariadb) {
            if (!ConnectMySQL())
                continue;
            MySqlExec(QStringLiteral("drop table if exists rg_memo"));
            MySqlExec(create);
            MySqlExec(insert);
        } else {
            // The MariaDB connection is closed first, so the SQLite statements and the query below
            // run on the new connection.
            FForm->DisconnectFromDatabase();
            ConnectSQLite();
            OveltDM1->MainADOConnection->Execute(create);
            OveltDM1->MainADOConnection->Execute(insert);
        }
        FForm->Options.AutoShowMemos = true;
        Run(QStringLiteral("select id, body from rg_memo order by id"));
        // The viewer is shown only for memo columns, so both engines must report TEXT as ftMemo
        // for the rest to mean anything.
        ASSERT_EQ(FForm->DBResultsGrid->ColumnField(1)->DataType(), ftMemo);
        ASSERT_TRUE(DBMemoFrm);
        SelectCell(0, 1);
        // The viewer appears when the grid draws the current memo cell. The repaint forces that
        // draw, and WaitFor polls for up to 5000 ms.
        FForm->DBResultsGrid->viewport()->repaint();
        ASSERT_TRUE(WaitFor([] { return DBMemoFrm->isVisible(); }, 5000));
        EXPECT_EQ(DBMemoFrm->DBMemo1->toPlainText(), QStringLiteral("first memo"));
        EXPECT_TRUE(DBMemoFrm->isWindow());
        EXPECT_EQ(DBMemoFrm->windowType(), Qt::Tool);
        // As a tool window whose parent is the main window, the viewer stays above the main
        // window.
        EXPECT_EQ(DBMemoFrm->parentWidget(), FForm) << "it stays above the main window";
        SelectCell(1, 1);
        EXPECT_EQ(DBMemoFrm->DBMemo1->toPlainText(), QStringLiteral("second\nmemo")) << "it follows the row";
        // On the Results page the showing viewer takes Select All and Copy.
        FForm->SelectAll1->trigger();
        FForm->Copy1->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("second\nmemo"));

        // Closed by the user: it stays closed while the cell stays current, however often the
        // grid draws it, and comes back on another cell.
        DBMemoFrm->close();
        // close() from outside counts as the user's close, and the flag records it.
        ASSERT_TRUE(DBMemoFrm->ClosedByUser);
        for (int i = 0; i < 3; ++i) {
            FForm->DBResultsGrid->viewport()->repaint();
            QCoreApplication::processEvents();
            EXPECT_FALSE(DBMemoFrm->isVisible()) << i;
        }
        // Moving to another current cell clears the user's close, so the next draw shows the
        // viewer again.
        SelectCell(0, 1);
        FForm->DBResultsGrid->viewport()->repaint();
        ASSERT_TRUE(WaitFor([] { return DBMemoFrm->isVisible(); }, 5000));
        EXPECT_FALSE(DBMemoFrm->ClosedByUser);

        // Leaving the Results page hides it; coming back shows it again.
        FForm->PageControl1->setCurrentWidget(FForm->QueryTab);
        EXPECT_FALSE(DBMemoFrm->isVisible());
        EXPECT_TRUE(FForm->MemoViewerWasVisible());
        FForm->PageControl1->setCurrentWidget(FForm->ResultsTab);
        EXPECT_TRUE(DBMemoFrm->isVisible());
        // A new statement detaches it from the old rows; left open, it shows the new rows' cell.
        Run(QStringLiteral("select 5 as other"));
        FForm->DBResultsGrid->viewport()->repaint();
        EXPECT_TRUE(WaitFor([] { return DBMemoFrm->DBMemo1->toPlainText() == QStringLiteral("5"); }, 5000));
        EXPECT_EQ(DBMemoFrm->DBMemo1->DataSource(), FForm->DBResultsGrid->DataSource());
        // Only the MariaDB table is dropped; the SQLite table is left in place.
        if (mariadb)
            MySqlExec(QStringLiteral("drop table rg_memo"));
    }
}

TEST_F(Results, MemoViewerTakesPasteWhereTheRowsCanBeWrittenBack)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    MySqlExec(QStringLiteral("drop table if exists rg_paste"));
    MySqlExec(QStringLiteral("create table rg_paste (id int primary key, body text)"));
    MySqlExec(QStringLiteral("insert into rg_paste values (1, 'first'), (2, 'second')"));
    FForm->Options.AutoShowMemos = true;
    // The "live" prefix asks for a result that can be written back. rg_paste has a primary key and
    // the query selects it, so the viewer opens editable.
    Run(QStringLiteral("select live id, body from rg_paste order by id"));
    ASSERT_TRUE(DBMemoFrm);
    SelectCell(0, 1);
    FForm->DBResultsGrid->viewport()->repaint();
    ASSERT_TRUE(WaitFor([] { return DBMemoFrm->isVisible(); }, 5000));
    EXPECT_FALSE(DBMemoFrm->DBMemo1->isReadOnly());
    EXPECT_EQ(DBMemoFrm->windowTitle(), QStringLiteral("Memo Contents"));
    // The user's Select All and Paste on the Results page replace the memo's text.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted 'text' \\ here"));
    FForm->SelectAll1->trigger();
    FForm->Paste1->trigger();
    EXPECT_EQ(DBMemoFrm->DBMemo1->toPlainText(), QStringLiteral("pasted 'text' \\ here"));
    // Moving to the next row posts it, as the grid's own edits are posted.
    SelectCell(1, 1);
    // MariaDbClientRows reads through the client in batch mode, which prints the single stored
    // backslash doubled.
    EXPECT_EQ(MariaDbClientRows(QStringLiteral("select body from rg_paste where id = 1")),
              QStringList{QStringLiteral("pasted 'text' \\\\ here")}); // the client's batch mode escapes "\\"
    EXPECT_EQ(DBMemoFrm->DBMemo1->toPlainText(), QStringLiteral("second"));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();

    // Rows without a key to write back by: read-only, and the caption says so.
    Run(QStringLiteral("select body from rg_paste order by id"));
    SelectCell(0, 0);
    FForm->DBResultsGrid->viewport()->repaint();
    // The wait also requires a bound data source, since the read-only state and caption must come
    // from the new result, not the one before.
    ASSERT_TRUE(WaitFor([] { return DBMemoFrm->isVisible() && DBMemoFrm->DBMemo1->DataSource(); }, 5000));
    EXPECT_TRUE(DBMemoFrm->DBMemo1->isReadOnly());
    EXPECT_EQ(DBMemoFrm->windowTitle(), QStringLiteral("Memo Contents (read-only)"));
    FForm->SelectAll1->trigger();
    FForm->Paste1->trigger();
    EXPECT_EQ(DBMemoFrm->DBMemo1->toPlainText(), QStringLiteral("pasted 'text' \\ here"));
    EXPECT_EQ(MariaDbClientRows(QStringLiteral("select body from rg_paste where id = 2")),
              QStringList{QStringLiteral("second")});
    MySqlExec(QStringLiteral("drop table rg_paste"));
}

// A text with every kind of line break and a no-break space, edited by one typed character in
// the viewer, goes back as the old text plus that character; drawing the cell again while the
// user types keeps the caret and the scroll.
TEST_F(Results, MemoViewerEditsKeepTheStoredLineBreaksAndSpaces)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    // The stored text holds CR LF, a lone CR, a lone LF, a line separator, a paragraph separator
    // and a no-break space, as the words around them say. Then come 60 CR LF lines, so the viewer
    // has to scroll, and a final "last" with no break after it.
    QByteArray stored = "CR LF\r\nlone CR\rLF\nline\xe2\x80\xa8separator\xe2\x80\xa9paragraph\xc2\xa0no-break\r\n";
    for (int i = 0; i < 60; ++i)
        stored += "row " + QByteArray::number(i) + "\r\n";
    stored += "last";
    MySqlExec(QStringLiteral("drop table if exists rg_breaks"));
    MySqlExec(QStringLiteral("create table rg_breaks (id int primary key, body text character set utf8mb4)"));
    // The value travels as a hex literal converted to utf8mb4. Quoting and character set
    // conversion on the client side therefore cannot alter the bytes the server stores.
    MySqlExec(QStringLiteral("insert into rg_breaks values (1, convert(x'%1' using utf8mb4)), (2, 'other')")
                  .arg(QString::fromLatin1(stored.toHex())));
    FForm->Options.AutoShowMemos = true;
    Run(QStringLiteral("select live id, body from rg_breaks order by id"));
    ASSERT_TRUE(DBMemoFrm);
    SelectCell(0, 1);
    FForm->DBResultsGrid->viewport()->repaint();
    ASSERT_TRUE(WaitFor([] { return DBMemoFrm->isVisible(); }, 5000));
    TDBMemo* memo = DBMemoFrm->DBMemo1;
    ASSERT_FALSE(memo->isReadOnly());
    // One line for each break of the five kinds but the line separator, which breaks inside one.
    EXPECT_EQ(memo->document()->blockCount(), 5 + 60 + 1);
    // What the user copies is the text as stored, whole or in part.
    FForm->SelectAll1->trigger();
    FForm->Copy1->trigger();
    // Copy must give back the stored bytes, CR LF and lone CR included, not the viewer's own line
    // ends.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(stored));
    QTextCursor part(memo->document());
    part.setPosition(0);
    // Positions 0 to 4 are "CR LF", position 5 is the block break, and 6 to 9 are "lone". The ten
    // positions copy as "CR LF\r\nlone", with the break restored as the stored CR LF.
    part.setPosition(10, QTextCursor::KeepAnchor);
    memo->setTextCursor(part);
    FForm->Copy1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("CR LF\r\nlone"));

    QTextCursor end = memo->textCursor();
    end.movePosition(QTextCursor::End);
    memo->setTextCursor(end);
    memo->ensureCursorVisible();
    QCoreApplication::processEvents();
    // With the caret at the end, the scroll position is above zero. The lambda below then checks
    // that repaints keep this value.
    const int scrolled = memo->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0) << "the viewer is small enough to scroll";
    // Redrawing the grid's current memo cell must not reload the viewer's text. If it did, the
    // caret would jump and the scroll would reset, both before and after an unposted keystroke.
    auto expectCaretAndScrollKeptByRepaints = [&](const char* when) {
        SCOPED_TRACE(when);
        const int caret = memo->textCursor().position();
        for (int i = 0; i < 3; ++i) {
            FForm->DBResultsGrid->viewport()->repaint();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(memo->textCursor().position(), caret);
        EXPECT_EQ(memo->verticalScrollBar()->value(), scrolled);
    };
    expectCaretAndScrollKeptByRepaints("before typing");
    memo->setFocus();
    // The 'x' is typed at the end, after "last", which is why the expected stored value is the old
    // bytes plus "x".
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(memo, &press);
    expectCaretAndScrollKeptByRepaints("after typing");
    // Moving to the next row posts the edit.
    SelectCell(1, 1);
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    auto storedHex = [] { return MariaDbClientRows(QStringLiteral("select hex(body) from rg_breaks where id = 1")); };
    // hex() on the server gives upper-case digits, so the expected bytes are hex-encoded and
    // upper-cased in the same way.
    EXPECT_EQ(storedHex(), QStringList{QString::fromLatin1((stored + "x").toHex().toUpper())});

    // A line the user adds ends as the text's lines end.
    SelectCell(0, 1);
    memo->moveCursor(QTextCursor::End);
    // Return inserts a break, which is stored as CR LF to match the text's other lines. Together
    // with the earlier "x", the value becomes the old bytes plus "x\r\ny".
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(memo, &enter);
    QKeyEvent y(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
    QCoreApplication::sendEvent(memo, &y);
    SelectCell(1, 1);
    EXPECT_EQ(storedHex(), QStringList{QString::fromLatin1((stored + "x\r\ny").toHex().toUpper())});
    MySqlExec(QStringLiteral("drop table rg_breaks"));
}

TEST_F(Results, LiveEditsGoBackToTheServerUnderAwkwardNames)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    // Inside backticks a doubled backtick is one literal backtick. The table's name therefore
    // holds a backtick, a space and a semicolon, and the column's name holds a double quote and a
    // semicolon.
    MySqlExec(QStringLiteral("drop table if exists `rg we``ird; tab`"));
    MySqlExec(QStringLiteral("create table `rg we``ird; tab` (id int primary key, `co\"l; x` varchar(30), "
                             "u int unique)"));
    MySqlExec(QStringLiteral("insert into `rg we``ird; tab` values (1, 'one', 10), (2, 'two', 20)"));
    Run(QStringLiteral("select live id, `co\"l; x`, u from `rg we``ird; tab` order by id"));
    DataSetModel* model = FForm->DBResultsModel;
    ASSERT_TRUE(model->Editable());
    EXPECT_TRUE(FForm->DBNavigator1->isEnabled());
    // The panel that reads "Read-only" for other results is empty for one that can be written
    // back.
    EXPECT_TRUE(FForm->DBResultsStatusPanels[1]->text().isEmpty());

    // A value with quotes and a backslash arrives as typed, once the row is left.
    const QString awkward = QStringLiteral("it's \"x\" \\ ; drop");
    SelectCell(1, 1);
    // setData alone posts nothing. The UPDATE goes to the server only when SelectCell moves the
    // grid to another row.
    ASSERT_TRUE(model->setData(model->index(1, 1), awkward));
    SelectCell(0, 1);
    EXPECT_EQ(MariaDbClientRows(QStringLiteral("select hex(`co\"l; x`) from `rg we``ird; tab` where id = 2")),
              QStringList{QString::fromLatin1(awkward.toUtf8().toHex().toUpper())});
    EXPECT_TRUE(FDialogs->Messages.empty());

    // A value the server refuses: its message when the row is left, the user kept on it with the
    // value, nothing saved.
    SelectCell(0, 2);
    EXPECT_TRUE(model->setData(model->index(0, 2), 20));
    SelectCell(1, 2);
    EXPECT_EQ(FForm->DBResultsGrid->currentIndex().row(), 0);
    ASSERT_EQ(FDialogs->Messages.size(), 1u);
    EXPECT_TRUE(FDialogs->Messages[0].Text.contains(QStringLiteral("Duplicate")))
        << FDialogs->Messages[0].Text.toStdString();
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("20"));
    EXPECT_EQ(MariaDbClientRows(QStringLiteral("select u from `rg we``ird; tab` where id = 1")),
              QStringList{QStringLiteral("10")});
    // Esc drops the edit; the stored value shows again.
    FForm->DBResultsGrid->setFocus();
    SelectCell(0, 2);
    // Esc goes straight to the grid and drops the pending edit, so the model shows the server's 10
    // again.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(FForm->DBResultsGrid, &esc);
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("10"));

    // A result without a key to write back by is read-only and says so.
    Run(QStringLiteral("select `co\"l; x` from `rg we``ird; tab`"));
    EXPECT_FALSE(model->Editable());
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(FForm->DBNavigator1->isEnabled());
    EXPECT_EQ(FForm->DBResultsStatusPanels[1]->text(), QStringLiteral("Read-only"));
    MySqlExec(QStringLiteral("drop table `rg we``ird; tab`"));
}

// A live result is written back only where one row is surely meant: rows whose unique column is
// NULL, or the two readings of a self-join, are not told apart, and the result says so; an edit
// of a row deleted behind the grid is refused and stays on the user's screen.
TEST_F(Results, LiveEditsActOnlyOnTheRowTheUserSees)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    // In rg_nullkey the unique column is NULL in both rows, so neither row can be told apart.
    // rg_pk is joined to itself below, which reads as two tables.
    MySqlExec(QStringLiteral("drop table if exists rg_nullkey, rg_pk"));
    MySqlExec(QStringLiteral("create table rg_nullkey (u int unique, v varchar(10))"));
    MySqlExec(QStringLiteral("insert into rg_nullkey values (null, 'first'), (null, 'second')"));
    MySqlExec(QStringLiteral("create table rg_pk (id int primary key, v varchar(10))"));
    MySqlExec(QStringLiteral("insert into rg_pk values (1, 'one'), (2, 'two')"));
    DataSetModel* model = FForm->DBResultsModel;
    auto nullKeyRows = [] { return MariaDbClientRows(QStringLiteral("select u, v from rg_nullkey order by v")); };
    auto pkRows = [] { return MariaDbClientRows(QStringLiteral("select id, v from rg_pk order by id")); };

    // Each case pairs a statement with the reason the tooltip must name after "This result cannot
    // be written back: ".
    const struct {
        const char* Sql;
        const char* Reason;
    } readOnly[] = {
        {"select live u, v from rg_nullkey order by v", "no key"},
        {"select live c.id, p.v from rg_pk c join rg_pk p on p.id = c.id + 1", "several tables"},
    };
    for (const auto& c : readOnly) {
        SCOPED_TRACE(c.Sql);
        Run(QString::fromUtf8(c.Sql));
        EXPECT_FALSE(model->Editable());
        EXPECT_FALSE(FForm->DBNavigator1->isEnabled());
        EXPECT_EQ(FForm->DBResultsStatusPanels[1]->text(), QStringLiteral("Read-only"));
        EXPECT_EQ(FForm->DBResultsStatusPanels[1]->toolTip(),
                  QStringLiteral("This result cannot be written back: %1.").arg(QString::fromUtf8(c.Reason)));
        // The user types into the last row and leaves it.
        const int last = model->rowCount() - 1;
        SelectCell(last, 1);
        // The return value is not checked, because only the server's rows matter here: both tables
        // must read exactly as they were inserted.
        model->setData(model->index(last, 1), QStringLiteral("edited"));
        SelectCell(0, 0);
        EXPECT_EQ(nullKeyRows(), (QStringList{QStringLiteral("NULL\tfirst"), QStringLiteral("NULL\tsecond")}));
        EXPECT_EQ(pkRows(), (QStringList{QStringLiteral("1\tone"), QStringLiteral("2\ttwo")}));
    }

    // The key moved onto another row's, of a row deleted behind the grid: our word, the row kept.
    Run(QStringLiteral("select live id, v from rg_pk order by id"));
    ASSERT_TRUE(model->Editable());
    // Row 1 is removed through the client, out of sight of the grid. Moving row 0's key from 1 to
    // 2 then finds no row WHERE id = 1 to update.
    MariaDbClientRows(QStringLiteral("delete from tavlo_test.rg_pk where id = 1"));
    // Earlier messages are dropped, so the size check below counts only the refusal of this edit.
    FDialogs->Messages.clear();
    SelectCell(0, 0);
    ASSERT_TRUE(model->setData(model->index(0, 0), 2));
    SelectCell(1, 0);
    // The grid keeps the user on row 0 with the typed 2 still shown. The server holds only its own
    // row 2 'two'.
    EXPECT_EQ(FForm->DBResultsGrid->currentIndex().row(), 0);
    ASSERT_EQ(FDialogs->Messages.size(), 1u);
    EXPECT_EQ(FDialogs->Messages[0].Text, QStringLiteral("Row cannot be located for updating"));
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("2"));
    EXPECT_EQ(pkRows(), QStringList{QStringLiteral("2\ttwo")});
    MySqlExec(QStringLiteral("drop table rg_nullkey, rg_pk"));
}

// "+" of the navigator opens a new row where the current one stands, the rows below moved down;
// the cells typed fill it without posting, even with NOT NULL columns still empty, and the row
// goes to the server once, when the user leaves it or posts it.
TEST_F(Results, NavigatorInsertShowsItsOwnRowAndPostsItOnceLeftOrPosted)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    MySqlExec(QStringLiteral("drop table if exists rg_insert"));
    MySqlExec(QStringLiteral("create table rg_insert (id int primary key, a varchar(10) not null, b int not null)"));
    MySqlExec(QStringLiteral("insert into rg_insert values (1, 'one', 1), (2, 'two', 2)"));
    Run(QStringLiteral("select live id, a, b from rg_insert order by id"));
    DataSetModel* model = FForm->DBResultsModel;
    ASSERT_TRUE(model->Editable());
    auto rows = [] { return MariaDbClientRows(QStringLiteral("select id, a, b from rg_insert order by id")); };
    const struct {
        const char* How;
        int Id;
    } cases[] = {{"leaving the row", 3}, {"the navigator's post", 4}};
    // Two passes insert id 3 and then id 4. Before the first pass the server holds 2 rows, and
    // before the second it holds 3; each pass must add exactly one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.How);
        SelectCell(1, 1);
        const QString current = model->index(1, 1).data().toString();
        // Inserting at row 1 pushes the old row 1 to row 2. The new row's first cell is empty, and
        // the old row's values move down with it.
        FForm->DBNavigator1->BtnClick(TDBNavigator::nbInsert);
        const int count = model->rowCount();
        const int at = FForm->DBResultsGrid->currentIndex().row();
        EXPECT_EQ(at, 1) << "the new row stands where the current one stood";
        EXPECT_TRUE(model->index(at, 0).data().toString().isEmpty());
        EXPECT_FALSE(model->index(at + 1, 0).data().toString().isEmpty()) << "the old row moved down, not painted over";
        EXPECT_EQ(model->index(at + 1, 1).data().toString(), current);
        {
            // What is drawn over a cell (NULL's text) is the record that row shows.
            TDBGrid* grid = FForm->DBResultsGrid;
            // The wrapper records, for each visual row, the record number the grid passes while
            // drawing, then calls the original handler. Grabbing forces a paint, and the original
            // handler is restored right after.
            auto draw = grid->OnDrawColumnCell;
            std::map<int, int> recordOfRow;
            grid->OnDrawColumnCell = [&](QPainter* p, const QStyleOptionViewItem& o, int record, int column, bool s) {
                recordOfRow[grid->rowAt(o.rect.center().y())] = record;
                draw(p, o, record, column, s);
            };
            grid->viewport()->grab();
            grid->OnDrawColumnCell = draw;
            // The new row draws record -1. The row above draws its own record, and the row below
            // draws record at, the old row 1 moved down.
            EXPECT_EQ(recordOfRow[at], -1);
            EXPECT_EQ(recordOfRow[at - 1], at - 1);
            EXPECT_EQ(recordOfRow[at + 1], at);
        }
        // Each cell as Enter in it commits it: nothing reaches the server yet.
        for (int column = 0; column < 3; ++column) {
            SelectCell(at, column);
            ASSERT_TRUE(model->setData(model->index(at, column),
                                       column == 1 ? QVariant(QStringLiteral("new")) : QVariant(c.Id)));
            EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(u'|').toStdString();
            EXPECT_EQ(rows().size(), c.Id - 1);
        }
        // The first pass posts by leaving the row; the second posts with the navigator's Post
        // button.
        if (c.Id == 3)
            SelectCell(0, 0);
        else
            FForm->DBNavigator1->BtnClick(TDBNavigator::nbPost);
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(u'|').toStdString();
        // id and b both get c.Id, so the inserted row reads as, for example, "3\tnew\t3".
        EXPECT_TRUE(rows().contains(QStringLiteral("%1\tnew\t%1").arg(c.Id))) << rows().join(u'|').toStdString();
        EXPECT_EQ(model->rowCount(), count);
    }
    // Cancelled: the new row goes, the others stay as they were.
    const int before = model->rowCount();
    FForm->DBNavigator1->BtnClick(TDBNavigator::nbInsert);
    EXPECT_EQ(model->rowCount(), before + 1);
    FForm->DBNavigator1->BtnClick(TDBNavigator::nbCancel);
    EXPECT_EQ(model->rowCount(), before);
    EXPECT_EQ(rows().size(), 4);
    MySqlExec(QStringLiteral("drop table rg_insert"));
}

// The keys of a data-aware grid that writes its rows back, as a user presses them in the grid.
TEST_F(Results, InsertKeyOpensARowAndCtrlDeleteDeletesOnceAgreed)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    MySqlExec(QStringLiteral("drop table if exists rg_keys"));
    MySqlExec(QStringLiteral("create table rg_keys (id int primary key, a varchar(10) not null)"));
    MySqlExec(QStringLiteral("insert into rg_keys values (1, 'one'), (2, 'two')"));
    Run(QStringLiteral("select live id, a from rg_keys order by id"));
    DataSetModel* model = FForm->DBResultsModel;
    TDBGrid* grid = FForm->DBResultsGrid;
    ASSERT_TRUE(model->Editable());
    auto rows = [] { return MariaDbClientRows(QStringLiteral("select id, a from rg_keys order by id")); };
    // The key event goes straight to the grid, as a key press made there would.
    auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(grid, &down);
    };

    SelectCell(1, 0);
    press(Qt::Key_Insert, Qt::NoModifier);
    EXPECT_EQ(grid->DataSet()->State(), dsInsert);
    EXPECT_EQ(model->rowCount(), 3);
    // Insert opens the new row at the current row's place, and the old rows move down, giving 3
    // rows on screen.
    EXPECT_EQ(grid->currentIndex().row(), 1) << "the new row stands where the current one stood";
    {
        // Its empty cells are NULLs, and read as the settings' null text like any other.
        grid->resize(400, 200);
        FForm->Options.FilterNullColumns = false;
        const QImage plain = grid->grab().toImage();
        FForm->Options.FilterNullColumns = true;
        FForm->Options.DiplayNullsAs = QStringLiteral("<nothing>");
        grid->viewport()->update();
        const QImage ticked = grid->grab().toImage();
        const QPoint offset = grid->viewport()->pos();
        // Row 1 is the new, empty row, so its cell must change with the null option. Row 2 holds
        // the old 'two', which must stay pixel-identical.
        const QRect newCell = grid->visualRect(model->index(1, 1)).translated(offset);
        const QRect oldCell = grid->visualRect(model->index(2, 1)).translated(offset);
        EXPECT_NE(plain.copy(newCell), ticked.copy(newCell));
        EXPECT_EQ(plain.copy(oldCell), ticked.copy(oldCell));
    }
    ASSERT_TRUE(model->setData(model->index(1, 0), QVariant(3)));
    ASSERT_TRUE(model->setData(model->index(1, 1), QVariant(QStringLiteral("three"))));
    SelectCell(0, 0);
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(u'|').toStdString();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("1\tone"), QStringLiteral("2\ttwo"), QStringLiteral("3\tthree")}));

    // Ctrl+Delete asks first: Cancel keeps the row, OK deletes it on the server.
    const struct {
        int Answer;
        int Left;
    } answers[] = {{mrCancel, 3}, {mrOk, 2}};
    for (const auto& a : answers) {
        FDialogs->Messages.clear();
        FDialogs->Answers.push_back(a.Answer);
        SelectCell(0, 1);
        press(Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(FDialogs->Messages.size(), 1u);
        EXPECT_EQ(FDialogs->Messages.front().Text, QStringLiteral("Delete record?"));
        EXPECT_EQ(rows().size(), a.Left);
        EXPECT_EQ(model->rowCount(), a.Left);
    }
    EXPECT_FALSE(rows().contains(QStringLiteral("1\tone")));

    // A result that cannot be written back takes neither key.
    Run(QStringLiteral("select id, a from rg_keys order by id"));
    ASSERT_FALSE(model->Editable());
    FDialogs->Messages.clear();
    SelectCell(0, 0);
    press(Qt::Key_Insert, Qt::NoModifier);
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_TRUE(FDialogs->Messages.empty());
    MySqlExec(QStringLiteral("drop table rg_keys"));
}

TEST_F(Results, PopUpFollowsTheConnectionTheTabAndTheFieldKind)
{
    // "Export..." lives in the grid's menu, not in the Database menu.
    EXPECT_EQ(FForm->Export1->text(), QStringLiteral("Export..."));
    // The check on Export1's place and the not-connected state runs before ConnectMySQL, so it
    // runs even when the server is unreachable.
    EXPECT_TRUE(FForm->ResultsGridPopUp->actions().contains(FForm->Export1));
    for (QAction* menu : FForm->menuBar()->actions())
        if (menu->menu()) {
            EXPECT_FALSE(menu->menu()->actions().contains(FForm->Export1)) << menu->text().toStdString();
        }
    FForm->ResultsGridPopUpPopup();
    EXPECT_FALSE(FForm->Export1->isEnabled()) << "not connected";

    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    // The columns are: 0 an INT, 1 a CHAR, 2 a binary-collated text, 3 a 70000-character text, 4
    // two bytes of binary, and 5 70000 bytes of binary. The cases check 0, 3 and 5.
    Run(QStringLiteral("select 1 as n, cast('m' as char(10)) as s, convert('text' using utf8mb4) collate "
                       "utf8mb4_bin as x, repeat('a', 70000) as memo, unhex('00ff') as bin, "
                       "cast(repeat('b', 70000) as binary) as blb"));
    struct Case {
        int Column;
        bool Blob, Memo;
    };
    // Of the columns checked, only column 3 enables View Memo and only column 5 enables View BLOB.
    // Export and auto-size stay enabled on every column.
    for (const Case& c : {Case{0, false, false}, Case{3, false, true}, Case{5, true, false}}) {
        SelectCell(0, c.Column);
        FForm->ResultsGridPopUpPopup();
        EXPECT_TRUE(FForm->Export1->isEnabled());
        EXPECT_EQ(FForm->ViewBLOB1->isEnabled(), c.Blob) << c.Column;
        EXPECT_EQ(FForm->ViewMemo1->isEnabled(), c.Memo) << c.Column;
        EXPECT_TRUE(FForm->AutoSizeColumns1->menuAction()->isEnabled());
    }
}

TEST_F(Results, BeginExportCopiesTheDialogsChoicesIntoTheComponent)
{
    TExportDBGrid* c = FForm->ExportDBGrid1;
    // These are the component's settings when the window starts: the types offered, the HTML
    // template, the truncation symbol, and the grid it exports.
    EXPECT_EQ(c->AllowedTypes(), (TExportTypeSet{xHTML, xMicrosoft_Word, xMicrosoft_Excel, xText, xRichText,
                                                 xText_Comma_Delimited, xText_Tab_Delimited, xClipboard}));
    EXPECT_EQ(c->HTML_Template(), htBW);
    EXPECT_EQ(c->TruncateSymbol(), QStringLiteral("-"));
    EXPECT_EQ(c->DBGrid(), FForm->DBResultsGrid);

    // Other types: the options dialog; Cancel marks the export cancelled.
    int answer = mrCancel;
    TExportOptionsChoice seen;
    // The hook stands in for the options dialog. It records the choice it was given, writes its
    // own header, footer, title and options back, and returns the button held in answer.
    SetExportOptionsDialog([&](TExportOptionsChoice& choice) {
        seen = choice;
        choice.HeaderLines = {QStringLiteral("head")};
        choice.FooterLines = {QStringLiteral("foot")};
        choice.Title = QStringLiteral("My title");
        choice.Options = {NumberRows};
        return answer;
    });
    c->SetExportType(xText_Comma_Delimited);
    // The component holds TimeStamp, NumberRows and ShowProgress, but the dialog is offered
    // ShowColHeaders and ShowProgress. TimeStamp and NumberRows are not passed in, and
    // ShowColHeaders is added.
    c->SetOptions({TimeStamp, NumberRows, ShowProgress});
    FForm->ExportDBGrid1BeginExport(c);
    EXPECT_TRUE(c->ExportCancelled());
    EXPECT_EQ(seen.ExportType, xText_Comma_Delimited);
    EXPECT_EQ(seen.Options, (TExportOptions{ShowColHeaders, ShowProgress}));
    EXPECT_EQ(seen.XL_Options.PageFooter, QStringLiteral("Page &P of &N"));
    // The flag is cleared by hand after the Cancel run, so the next run's result shows only what
    // OK does.
    c->SetExportCancelled(false);
    answer = mrOk;
    FForm->ExportDBGrid1BeginExport(c);
    EXPECT_FALSE(c->ExportCancelled());
    EXPECT_EQ(c->Header(), QStringList{QStringLiteral("head")});
    EXPECT_EQ(c->Footer(), QStringList{QStringLiteral("foot")});
    EXPECT_EQ(c->Title(), QStringLiteral("My title"));
    // The dialog returned only NumberRows, yet ShowProgress stays set. The dialog's options are
    // merged with ShowProgress rather than replacing it.
    EXPECT_EQ(c->Options(), (TExportOptions{ShowProgress, NumberRows}));
    SetExportOptionsDialog({});

    // HTML: a custom template holds only while its box is ticked.
    const QString custom = QStringLiteral("a;b;c;d;e;f;g;h;i;j;k");
    bool useCustom = true;
    SetExportHTMLDialog([&](TExportHTMLChoice& choice) {
        choice.HTMLTemplate = htGray;
        choice.UseCustomTemplate = useCustom;
        choice.CustomTemplate = custom;
        choice.HTMLOptions = {htShowGridLines};
        return mrOk;
    });
    c->SetExportType(xHTML);
    FForm->ExportDBGrid1BeginExport(c);
    EXPECT_EQ(c->HTML_Template(), htGray);
    EXPECT_EQ(c->HTML_CustomTemplate(), custom);
    EXPECT_EQ(c->HTML_Options(), THTML_Options{htShowGridLines});
    // The dialog still returns the custom text, but with the box unticked the component's custom
    // template must end up empty.
    useCustom = false;
    FForm->ExportDBGrid1BeginExport(c);
    EXPECT_TRUE(c->HTML_CustomTemplate().isEmpty());
    SetExportHTMLDialog({});
}

TEST_F(Results, ExporterEventsReachTheEditorsAndTheStatusBar)
{
    FForm->SyntaxMemo1->SetText(QStringLiteral("select 1 :>> @tag=1"));
    // Tag 1 appends the message's lines under the editor's text. Tag 0 adds nothing, so the count
    // stays 3.
    FForm->ExportQueryParsed(1, QStringLiteral("Usage: line one\nline two"));
    EXPECT_EQ(FForm->SyntaxMemo1->Lines(),
              (QStringList{QStringLiteral("select 1 :>> @tag=1"), QStringLiteral("Usage: line one"),
                           QStringLiteral("line two")}));
    FForm->ExportQueryParsed(0, QStringLiteral("not shown"));
    EXPECT_EQ(FForm->SyntaxMemo1->LineCount(), 3);

    const QString file = FEnv.WriteFile(QStringLiteral("out.csv"), "a,b\r\n1,2\r\n");
    // Tag 2 loads the exported file into the editor, replacing its text. A path that does not
    // exist loads nothing and leaves the 3 lines.
    FForm->ExportCompleted(2, QDir(FEnv.WorkDir()).filePath(QStringLiteral("missing.csv")));
    EXPECT_EQ(FForm->SyntaxMemo1->LineCount(), 3) << "no file, nothing loaded";
    FForm->ExportCompleted(2, file);
    EXPECT_EQ(FForm->SyntaxMemo1->Line(0), QStringLiteral("a,b"));
    // Tag 3: a new query tab named after the file, holding it, active.
    const int tabs = FForm->PageControl1->count();
    FForm->ExportCompleted(3, file);
    ASSERT_EQ(FForm->PageControl1->count(), tabs + 1);
    QWidget* sheet = FForm->PageControl1->currentWidget();
    EXPECT_EQ(FForm->PageControl1->tabText(FForm->PageControl1->indexOf(sheet)), QStringLiteral("out.csv"));
    ASSERT_TRUE(FForm->FindTabMemo(sheet));
    EXPECT_EQ(FForm->FindTabMemo(sheet)->Line(1), QStringLiteral("1,2"));

    // The status bar's panel 5 shows the running record count during an export.
    FForm->RecordExported(QStringLiteral("1,2"), 41);
    EXPECT_EQ(FForm->StatusPanelText(5), QStringLiteral("Exporting: 41"));
}

// ---- The export road --------------------------------------------------------------------------
// The whole road of an export from the result grid: "Export..." on a MariaDB result, the choice
// dialog, the options or HTML dialog, and the file saved or viewed, for every type the window
// allows. The files are read back by independent readers where one is at hand.

namespace {

// Wraps UTF-8 literals, so texts with non-ASCII letters such as "Grüße" compare as intended.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Export(type, viewed, title) walks the dialogs for one type. It returns true on success, and the
// file name comes from the queued FileAnswers.
TEST_F(ExportRoad, EveryAllowedTypeSavedToAFile)
{
    struct Case {
        TExportType Type;
        const char* Ext;
    };
    const Case cases[] = {
        {xHTML, "htm"},     {xMicrosoft_Word, "doc"},       {xMicrosoft_Excel, "xls"},        {xText, "txt"},
        {xRichText, "rtf"}, {xText_Comma_Delimited, "csv"}, {xText_Tab_Delimited, "tab.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ExportTypeNames[c.Type].toStdString());
        const QString file = QDir(FEnv.WorkDir()).filePath(QStringLiteral("out.") + QLatin1String(c.Ext));
        FDialogs->FileAnswers.push_back(file);
        FDialogs->Messages.clear();
        EXPECT_TRUE(Export(c.Type, false, S("Shop ä")));
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
        EXPECT_GT(QFileInfo(file).size(), 0);
    }
    // Read back by Python's own readers.
    EXPECT_EQ(PythonReads("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],encoding='utf-8',newline='')))\n"
                          "print(rows[-2][1]+'|'+rows[-1][2])",
                          QDir(FEnv.WorkDir()).filePath(QStringLiteral("out.csv"))),
              S("Grüße, \"A\"|3.75"));
    EXPECT_EQ(PythonReads("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],encoding='utf-8',newline=''),"
                          "delimiter='\\t'))\nprint(rows[-1][1])",
                          QDir(FEnv.WorkDir()).filePath(QStringLiteral("out.tab.txt"))),
              S("plain"));
    // Tab-delimited: a TAB after the last caption, none after the last value of a row.
    QFile tab(QDir(FEnv.WorkDir()).filePath(QStringLiteral("out.tab.txt")));
    ASSERT_TRUE(tab.open(QIODevice::ReadOnly));
    // Splitting on CR LF leaves an empty last element, because the file ends with CR LF. Only the
    // caption line ends with a TAB.
    EXPECT_EQ(QString::fromUtf8(tab.readAll()).split(QStringLiteral("\r\n")),
              (QStringList{S("id\tname\tamount\t"), S("1\tGrüße, \"A\"\t2.50"), S("2\tplain\t3.75"), QString()}));
    // The parser keeps only the text nodes that equal one of the expected strings. The title
    // appears twice, once as the page's title and once above the table, before the two cells.
    EXPECT_EQ(PythonReads("import html.parser,sys\nclass P(html.parser.HTMLParser):\n"
                          "  t=[]\n  def handle_data(self,d):\n    self.t.append(d.strip())\n"
                          "p=P();p.feed(open(sys.argv[1],encoding='utf-8',errors='replace').read())\n"
                          "print('|'.join(x for x in p.t if x in ('Shop ä','plain','Grüße, \"A\"')))",
                          QDir(FEnv.WorkDir()).filePath(QStringLiteral("out.htm"))),
              // The page's title and the title shown above the table, then the cells.
              S("Shop ä|Shop ä|Grüße, \"A\"|plain"));
}

TEST_F(ExportRoad, ViewedFormatsOpenWithTheirProgramAndTheClipboardTakesTheRows)
{
    for (TExportType type : {xHTML, xText_Comma_Delimited}) {
        SCOPED_TRACE(ExportTypeNames[type].toStdString());
        FDialogs->Opened.clear();
        EXPECT_TRUE(Export(type, true, S("Viewed")));
        ASSERT_EQ(FDialogs->Opened.size(), 1);
        // Viewed exports are written to a file whose name starts with "exp", and each one is
        // handed once to the program that opens it.
        EXPECT_TRUE(QFileInfo(FDialogs->Opened.first()).fileName().startsWith(S("exp")));
    }
    FDialogs->Messages.clear();
    EXPECT_TRUE(Export(xClipboard, true, S("Clip")));
    EXPECT_EQ(FDialogs->Texts(), QStringList{S("Successfully Exported to Clipboard")});
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(S("plain")));
}

TEST_F(ExportRoad, CancelInEitherDialogExportsNothing)
{
    const QString file = QDir(FEnv.WorkDir()).filePath(QStringLiteral("never.csv"));
    FDialogs->FileAnswers.push_back(file);
    // WhenModal runs the callback on the next modal widget. Here it presses Cancel on the choice
    // form, so Execute must return false.
    WhenModal([](QWidget* w) {
        if (auto* choice = qobject_cast<TExportChoiceForm*>(w))
            choice->CancelBtn->click();
    });
    EXPECT_FALSE(FForm->ExportDBGrid1->Execute());
    WhenModal([](QWidget* w) {
        auto* choice = qobject_cast<TExportChoiceForm*>(w);
        if (!choice)
            return;
        choice->ExportTypeComboBox->setCurrentIndex(
            choice->ExportTypeComboBox->findText(ExportTypeNames[xText_Comma_Delimited]));
        choice->FileRadioButton->click();
        // The hook for the options form is set up before OK is clicked, because OK opens that form
        // modally and the test must already be waiting for it.
        WhenModal([](QWidget* next) {
            if (auto* options = qobject_cast<TExportOptionsForm*>(next))
                options->CancelBtn->click();
        });
        choice->OKBtn->click();
    });
    EXPECT_FALSE(FForm->ExportDBGrid1->Execute());
    // Neither cancellation may leave the queued file behind.
    EXPECT_FALSE(QFileInfo::exists(file));
}

// Regression: binary columns, which the grid shows as 0x..., were left out of every export
// without a word.
TEST_F(ExportRoad, BinaryColumnsLeftOutAreReportedOnceWithTheirNames)
{
    // img and code are the binary columns. Row 2 has a NULL img and an empty code, so the exports
    // must leave out the binary columns even when they hold no value.
    MariaDbClientRows(S("drop table if exists grid_bin;"
                        "create table grid_bin (id int, img blob, name varchar(20), code varbinary(8));"
                        "insert into grid_bin values (1, 0x00FF41, 'Grüße', 0x0102), (2, null, 'plain', '');"));
    Run(S("select * from grid_bin order by id"));
    ASSERT_EQ(FForm->DBResultsModel->rowCount(), 2);
    struct Case {
        TExportType Type;
        // A null File means the export is viewed, not saved. For the clipboard that puts the rows
        // on the clipboard.
        const char* File; // saved to it; none: viewed (the clipboard)
    };
    const Case cases[] = {
        {xText_Comma_Delimited, "bin.csv"},
        {xText_Tab_Delimited, "bin.tab.txt"},
        {xMicrosoft_Excel, "bin.xls"},
        {xHTML, "bin.htm"},
        {xClipboard, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ExportTypeNames[c.Type].toStdString());
        const QString file = c.File ? QDir(FEnv.WorkDir()).filePath(QLatin1String(c.File)) : QString();
        if (c.File)
            FDialogs->FileAnswers.push_back(file);
        FDialogs->Messages.clear();
        EXPECT_TRUE(Export(c.Type, !c.File, S("Bin")));
        QStringList warnings;
        for (const auto& m : FDialogs->Messages)
            if (m.Type == mtWarning)
                warnings << m.Text;
        // Exactly one warning per export, naming both binary columns in column order and starting
        // with the type's own name.
        EXPECT_EQ(warnings, QStringList{ExportTypeNames[c.Type] +
                                        S(" holds no binary values: the columns \"img\", \"code\" were left out.")})
            << FDialogs->Texts().join('|').toStdString();
        if (c.Type == xClipboard) {
            EXPECT_EQ(FDialogs->Texts().first(), S("Successfully Exported to Clipboard"));
            const QString text = QGuiApplication::clipboard()->text();
            // The clipboard must carry the text column but neither the img caption nor any cell
            // drawn as 0x....
            EXPECT_TRUE(text.contains(S("Grüße")) && !text.contains(S("img")) && !text.contains(S("0x")))
                << text.toStdString();
        }
    }
    // The file as Python's csv module reads it: the rows without the binary columns.
    EXPECT_EQ(PythonReads("import csv,sys\nprint(list(csv.reader(open(sys.argv[1],encoding='utf-8',newline=''))))",
                          QDir(FEnv.WorkDir()).filePath(QStringLiteral("bin.csv"))),
              S("[['id', 'name'], ['1', 'Grüße'], ['2', 'plain']]"));
}

} // namespace

namespace {

// A batch whose further result sets name their base tables, as a server in browse mode does: one
// with a key the catalogue knows, one from two tables, one from a table without a key.
const char* const kBrowseBatches = R"json({
  "databases": ["master", "shop"],
  "database": "master",
  "statements": [
    {"sql": "select 1 as a select id, name from items select x, y from a, b select v from nokey",
     "response": [{"columns": [{"name": "a", "type": "INT"}], "rows": [[1]]},
                  {"table": ["shop", "dbo", "it]ems"],
                   "columns": [{"name": "id", "type": "INT", "nullable": false, "key": true},
                               {"name": "name", "type": "NVARCHAR(40)"}],
                   "rows": [[1, "one"], [2, "two"]]},
                  {"tables": ["dbo.a", "dbo.b"],
                   "columns": [{"name": "x", "type": "INT"}, {"name": "y", "type": "INT", "table": 2}],
                   "rows": [[1, 2]]},
                  {"table": "dbo.nokey", "columns": [{"name": "v", "type": "INT"}], "rows": [[5]]}]},
    {"regex": "update \\[shop\\]\\.\\[dbo\\]\\.\\[it\\]\\]ems\\] set \\[name\\] = @P1 where \\[id\\] = @P2",
     "response": {"rowcount": 1}},
    {"regex": "update .* where \\[id\\] = @P2", "response": {"rowcount": 0}},
    {"regex": "insert into \\[shop\\]\\.\\[dbo\\]\\.\\[it\\]\\]ems\\] \\(\\[id\\], \\[name\\]\\) values \\(@P1, @P2\\)",
     "response": {"rowcount": 1}},
    {"regex": "delete from \\[shop\\]\\.\\[dbo\\]\\.\\[it\\]\\]ems\\] where \\[id\\] = @P1", "response": {"rowcount": 1}},
    {"regex": "select \\[id\\], \\[name\\] from \\[shop\\]\\.\\[dbo\\]\\.\\[it\\]\\]ems\\] where \\[id\\] = @P1",
     "response": {"columns": [{"name": "id", "type": "INT"}, {"name": "name", "type": "NVARCHAR(40)"}],
                  "rows": [[1, "as stored"]]}}
  ],
  "procedures": [
    {"name": "sp_pkeys", "params": {"@table_name": "it]ems"},
     "response": [{"rows": [["shop", "dbo", "it]ems", "id", 1, "PK_items"]]}]}
  ]
})json";

} // namespace

TEST_F(Results, FurtherResultSetsFromOneKeyedTableAreWrittenBackAndTheOthersSayWhyNot)
{
    // The TDS test server writes every request it receives to this log. LoggedStatements reads it
    // back as pairs of statement text and parameters.
    const QString log = QDir(FEnv.WorkDir()).filePath(QStringLiteral("requests.jsonl"));
    const QString problem = ConnectWindowToTds(
        FForm, FTds, QJsonDocument::fromJson(QByteArray(kBrowseBatches)).object(), {QStringLiteral("--log-file"), log});
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    Run(QStringLiteral("select 1 as a select id, name from items select x, y from a, b select v from nokey"));
    ASSERT_EQ(FForm->ResultsPageControl->count(), 4);

    // The ones that cannot be written back say so on their tabs, in the status bar while shown,
    // and when the user types into a cell.
    const struct {
        int Tab;
        const char* Reason;
    } readOnly[] = {{2, "several tables"}, {3, "no key"}};
    for (const auto& c : readOnly) {
        FForm->ResultsPageControl->setCurrentIndex(c.Tab);
        EXPECT_EQ(FForm->ResultsPageControl->tabToolTip(c.Tab), QStringLiteral("Read-only: %1").arg(c.Reason));
        EXPECT_EQ(FForm->DBResultsStatusPanels[1]->text(), QStringLiteral("Read-only"));
        EXPECT_TRUE(FForm->DBResultsStatusPanels[1]->toolTip().contains(QLatin1String(c.Reason)));
        auto* grid = FForm->ResultsPageControl->widget(c.Tab)->findChild<TDBGrid*>();
        ASSERT_TRUE(grid);
        EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QKeyEvent key(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
        QCoreApplication::sendEvent(grid, &key);
        EXPECT_EQ(FForm->DBResultsStatusBar->currentMessage(),
                  QStringLiteral("Result #%1 is read-only: %2").arg(c.Tab + 1).arg(c.Reason));
        EXPECT_EQ(grid->DataSet()->State(), dsBrowse);
    }

    FForm->ResultsPageControl->setCurrentIndex(1);
    EXPECT_TRUE(FForm->ResultsPageControl->tabToolTip(1).isEmpty());
    EXPECT_TRUE(FForm->DBResultsStatusPanels[1]->text().isEmpty());
    auto* grid = FForm->ResultsPageControl->widget(1)->findChild<TDBGrid*>();
    ASSERT_TRUE(grid);
    TDataSet* ds = grid->DataSet();
    ASSERT_TRUE(ds);
    ASSERT_TRUE(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable);

    // A cell edited in the grid and posted: one UPDATE with quoted names and parameters, then the
    // row as the server stored it.
    ASSERT_TRUE(grid->model()->setData(grid->model()->index(0, 1), QStringLiteral("it's new"), Qt::EditRole));
    ds->Post();
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("as stored"));
    auto statements = LoggedStatements(log);
    ASSERT_EQ(statements.size(), 2u);
    // A ] inside a bracketed name is doubled, so the table it]ems is written [it]]ems]. The new
    // value comes first among the parameters and the key 1 second.
    EXPECT_EQ(statements[0].first, QStringLiteral("UPDATE [shop].[dbo].[it]]ems] SET [name] = @P1 WHERE [id] = @P2"));
    EXPECT_EQ(statements[0].second, (QVariantList{QStringLiteral("it's new"), 1}));
    EXPECT_EQ(statements[1].first, QStringLiteral("SELECT [id], [name] FROM [shop].[dbo].[it]]ems] WHERE [id] = @P1"));

    // The server finds no row for the second: the edit stays, with the reason.
    ds->Next();
    ds->Edit();
    ds->Fields(0)->SetAsInteger(20);
    EXPECT_THROW(ds->Post(), EDatabaseError);
    EXPECT_EQ(ds->State(), dsEdit);
    ds->Cancel();

    ds->Append();
    ds->Fields(0)->SetAsInteger(3);
    ds->Fields(1)->SetAsString(QStringLiteral("three"));
    ds->Post();
    ds->First();
    ds->Delete();
    statements = LoggedStatements(log);
    ASSERT_GE(statements.size(), 5u);
    // The INSERT is third from the end, with one statement between it and the closing DELETE of
    // row id 1. 2 rows plus 1 inserted minus 1 deleted leaves 2.
    const auto& insert = statements[statements.size() - 3];
    EXPECT_EQ(insert.first, QStringLiteral("INSERT INTO [shop].[dbo].[it]]ems] ([id], [name]) VALUES (@P1, @P2)"));
    EXPECT_EQ(insert.second, (QVariantList{3, QStringLiteral("three")}));
    EXPECT_EQ(statements.back().first, QStringLiteral("DELETE FROM [shop].[dbo].[it]]ems] WHERE [id] = @P1"));
    EXPECT_EQ(statements.back().second, QVariantList{1});
    EXPECT_EQ(ds->RecordCount(), 2);
}

namespace {

// A batch whose second result comes from a keyed table and whose third from a table that only a
// unique index on a nullable column could locate: two rows hold NULL there.
const char* const kNavigatorBatches = R"json({
  "databases": ["master", "shop"],
  "database": "master",
  "statements": [
    {"sql": "select 1 as a select id, name from items select u, v from nulls",
     "response": [{"columns": [{"name": "a", "type": "INT"}], "rows": [[1]]},
                  {"table": ["shop", "dbo", "items"],
                   "columns": [{"name": "id", "type": "INT", "nullable": false, "key": true},
                               {"name": "name", "type": "NVARCHAR(40)"}],
                   "rows": [[1, "one"], [2, "two"]]},
                  {"table": ["shop", "dbo", "nulls"],
                   "columns": [{"name": "u", "type": "INT"}, {"name": "v", "type": "NVARCHAR(10)"}],
                   "rows": [[null, "first"], [null, "second"]]}]},
    {"regex": "update \\[shop\\]\\.\\[dbo\\]\\.\\[items\\] set \\[id\\] = @P1 where \\[id\\] = @P2",
     "response": {"error": {"number": 2627, "severity": 14, "state": 1,
                            "message": "Violation of PRIMARY KEY constraint 'PK_items'. Cannot insert duplicate key in object 'dbo.items'."}}},
    {"regex": "update \\[shop\\]\\.\\[dbo\\]\\.\\[items\\] set \\[id\\] = @P1, \\[name\\] = @P2 where \\[id\\] = @P3",
     "response": {"rowcount": 0}},
    {"regex": "update .*", "response": {"rowcount": 1}},
    {"regex": "insert into \\[shop\\]\\.\\[dbo\\]\\.\\[items\\] \\(\\[id\\], \\[name\\]\\) values \\(@P1, @P2\\)",
     "response": {"rowcount": 1}},
    {"regex": "delete from \\[shop\\]\\.\\[dbo\\]\\.\\[items\\] where \\[id\\] = @P1", "response": {"rowcount": 1}},
    {"regex": "select .* where \\[id\\] = @P1",
     "response": {"columns": [{"name": "id", "type": "INT"}, {"name": "name", "type": "NVARCHAR(40)"}], "rows": []}}
  ],
  "procedures": [
    {"name": "sp_pkeys", "params": {"@table_name": "items"},
     "response": [{"rows": [["shop", "dbo", "items", "id", 1, "PK_items"]]}]},
    {"name": "sp_pkeys", "response": [{"rows": []}]},
    {"name": "sp_statistics", "params": {"@table_name": "nulls"},
     "response": [{"rows": [["shop", "dbo", "nulls", 0, "nulls", "UX_u", 3, 1, "u", "A", 2, 1, null]]}]}
  ]
})json";

} // namespace

// On a further result that can be written back the navigator acts on that result's rows, and the
// status bar counts them; the server's refusal of a moved key keeps the edit. A unique index with
// NULL in two rows locates neither: that result stays read-only.
TEST_F(Results, TheNavigatorAndTheRowCountFollowTheFurtherResultOnShow)
{
    const QString log = QDir(FEnv.WorkDir()).filePath(QStringLiteral("requests.jsonl"));
    const QString problem =
        ConnectWindowToTds(FForm, FTds, QJsonDocument::fromJson(QByteArray(kNavigatorBatches)).object(),
                           {QStringLiteral("--log-file"), log});
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    Run(QStringLiteral("select 1 as a select id, name from items select u, v from nulls"));
    ASSERT_EQ(FForm->ResultsPageControl->count(), 3);
    // Panel 5 counts the rows of the result on show; the main result has 1 row.
    QLabel* count = FForm->StatusPanels[5];
    EXPECT_EQ(count->text(), QStringLiteral("1 row"));

    TDBNavigator* nav = FForm->DBNavigator1;
    // The script's sp_statistics gives a unique index on u, but both rows hold NULL there, so tab
    // 2 stays read-only with the reason "no key".
    FForm->ResultsPageControl->setCurrentIndex(2);
    EXPECT_EQ(FForm->ResultsPageControl->tabToolTip(2), QStringLiteral("Read-only: no key"));
    EXPECT_FALSE(nav->isEnabled());
    auto* readOnly = FForm->ResultsPageControl->widget(2)->findChild<TDBGrid*>();
    ASSERT_TRUE(readOnly);
    readOnly->setFocus();
    readOnly->setCurrentIndex(readOnly->model()->index(1, 1));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    QCoreApplication::sendEvent(readOnly, &key);
    EXPECT_EQ(FForm->DBResultsStatusBar->currentMessage(), QStringLiteral("Result #3 is read-only: no key"));

    // The refusal spoke of the tab left behind.
    FForm->ResultsPageControl->setCurrentIndex(1);
    EXPECT_TRUE(FForm->DBResultsStatusBar->currentMessage().isEmpty());
    auto* grid = FForm->ResultsPageControl->widget(1)->findChild<TDBGrid*>();
    ASSERT_TRUE(grid);
    QAbstractItemModel* model = grid->model();
    TDataSet* ds = grid->DataSet();
    EXPECT_EQ(nav->DataSource(), grid->DataSource());
    EXPECT_TRUE(nav->isEnabled());
    EXPECT_EQ(count->text(), QStringLiteral("2 rows"));
    // Only the first word of each logged statement is kept, such as INSERT or DELETE, for the
    // checks below.
    auto statements = [&] {
        QStringList out;
        for (const auto& s : LoggedStatements(log))
            out << s.first.section(QLatin1Char(' '), 0, 0);
        return out;
    };
    auto errors = [&] { return FDialogs->Texts().join(u'|'); };

    // Insert, fill and post with the navigator: the row goes to this tab's table.
    grid->setCurrentIndex(model->index(1, 0));
    nav->BtnClick(TDBNavigator::nbInsert);
    EXPECT_EQ(ds->State(), dsInsert);
    EXPECT_EQ(model->rowCount(), 3);
    // The new row belongs to this tab's data set only. The main grid keeps its single row.
    EXPECT_EQ(FForm->DBResultsGrid->model()->rowCount(), 1) << "the main result has no new row";
    const int at = grid->currentIndex().row();
    ASSERT_TRUE(model->setData(model->index(at, 0), 3));
    ASSERT_TRUE(model->setData(model->index(at, 1), QStringLiteral("three")));
    nav->BtnClick(TDBNavigator::nbPost);
    EXPECT_TRUE(FDialogs->Messages.empty()) << errors().toStdString();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_TRUE(statements().contains(QStringLiteral("INSERT")));
    EXPECT_EQ(count->text(), QStringLiteral("3 rows"));

    // A key moved onto one the server finds taken, and one of a row the server no longer has:
    // the server's answer is shown and the edit stays until cancelled.
    const struct {
        const char* What;
        bool Rename;
        const char* Error;
    } refused[] = {{"a taken key", false, "Violation of PRIMARY KEY constraint"},
                   {"a row that is gone", true, "Row cannot be located for updating"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.What);
        FDialogs->Messages.clear();
        int two = -1;
        // Row 2 is searched for by its key, because the insert above has moved the rows around.
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toInt() == 2)
                two = r;
        ASSERT_GE(two, 0);
        grid->setCurrentIndex(model->index(two, 0));
        ASSERT_TRUE(model->setData(model->index(two, 0), 1));
        if (c.Rename) {
            ASSERT_TRUE(model->setData(model->index(two, 1), QStringLiteral("moved")));
        }
        nav->BtnClick(TDBNavigator::nbPost);
        EXPECT_TRUE(errors().contains(QLatin1String(c.Error))) << errors().toStdString();
        EXPECT_EQ(ds->State(), dsEdit);
        EXPECT_EQ(model->index(two, 0).data().toInt(), 1);
        nav->BtnClick(TDBNavigator::nbCancel);
        EXPECT_EQ(ds->State(), dsBrowse);
        EXPECT_EQ(model->index(two, 0).data().toInt(), 2);
    }

    // Delete, once agreed.
    FDialogs->Messages.clear();
    // The OK queued for the delete confirmation makes the navigator's Delete go through. The tab's
    // rows and its count drop from 3 to 2.
    FDialogs->Answers.push_back(mrOk);
    grid->setCurrentIndex(model->index(0, 0));
    nav->BtnClick(TDBNavigator::nbDelete);
    EXPECT_EQ(statements().constLast(), QStringLiteral("DELETE"));
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(count->text(), QStringLiteral("2 rows"));

    // The main result's count and navigator come back with its tab.
    FForm->ResultsPageControl->setCurrentIndex(0);
    EXPECT_EQ(count->text(), QStringLiteral("1 row"));
    EXPECT_EQ(nav->DataSource(), FForm->DBResultsGrid->DataSource());
    EXPECT_EQ(FForm->DBResultsGrid->model()->rowCount(), 1);
}

// Regression: PostgreSQL's float Infinity, -Infinity and NaN showed as 0 when they came after a
// long column, and as inf and nan before one. The grid shows them as psql does.
TEST_F(Results, PostgreSqlInfinityAndNaNShowAsPsqlShowsThem)
{
    // When the test run started the PostgreSQL server itself, a problem with it fails the test
    // instead of skipping it.
    if (const QString why = PostgreSqlTestServerProblem(); !why.isEmpty()) {
        if (PostgreSqlTestServerStarted())
            FAIL() << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    const QStringList made =
        Psql(QStringLiteral("drop table if exists results_pg_floats;"
                            "create table results_pg_floats (id int, t text, f8 float8, f4 real);"
                            "insert into results_pg_floats values (1, 'a', 'Infinity', '-Infinity'),"
                            " (2, 'b', '-Infinity', 'NaN'), (3, 'c', 'NaN', 'Infinity'), (4, 'd', 1.5, -2.25)"));
    // The script is expected to print nothing; any output is reported as the failure's text.
    ASSERT_TRUE(made.isEmpty()) << made.join(u'\n').toStdString();
    OveltDM1->MainADOConnection->SetConnectionString(PostgreSqlOdbcConnectionString());
    OveltDM1->MainADOConnection->Open();
    FForm->UseConnection(skStandard);
    // The long column (shown as its kind) before the floats and after them.
    const QStringList expected =
        Psql(QStringLiteral("select f8::text || '|' || f4::text from results_pg_floats order by id"));
    // The text column is placed before the floats in one pass and after them in the other. It is
    // left out of the comparison by its header "t".
    for (const char* columns : {"t, f8, f4", "f8, f4, t"}) {
        SCOPED_TRACE(columns);
        Run(QStringLiteral("select %1 from results_pg_floats order by id").arg(QLatin1String(columns)));
        QStringList shown;
        const QAbstractItemModel* model = FForm->DBResultsGrid->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                if (model->headerData(c, Qt::Horizontal).toString() != QLatin1String("t"))
                    cells << model->index(r, c).data(Qt::DisplayRole).toString();
            shown << cells.join(u'|');
        }
        EXPECT_EQ(shown.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    }
}
