// What the user types into a result grid stays his, as he meets it in the window: a value left in
// an open cell editor goes with the row when a navigator button is clicked or the statement is
// run again, on a live MariaDB result and on a further result of a SQL Server batch; Cancel drops
// it; a row the server refuses is not dropped without a word; a pending edit shows what its post
// will write; the window's questions and messages come above the memo and image viewers.
#include "workbench/MainWindow.h"

#include "platform/data/DataSetModel.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/workbench/ResultsTestSupport.h"
#include "workbench/ImageViewer.h"
#include "workbench/MemoViewer.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

class ResultEdits : public ResultsWindowTest {
protected:
    void SetUp() override
    {
        ResultsWindowTest::SetUp();
        FForm->activateWindow();
        QApplication::setActiveWindow(FForm);
    }
    // The cell editor open in the grid; null while none is.
    static QWidget* OpenEditor(TDBGrid* grid)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* w : grid->viewport()->findChildren<QWidget*>())
            if (!w->isHidden() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w)))
                return w;
        return nullptr;
    }
    // Clicks the cell, opens its editor with F2 and types the text over what it holds; the editor
    // stays open, as when the user reaches for a button next.
    static QWidget* TypeIntoCell(TDBGrid* grid, int row, int column, const QString& text)
    {
        const QModelIndex index = grid->model()->index(row, grid->horizontalHeader()->logicalIndex(column));
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget* editor = OpenEditor(grid);
        if (!editor)
            return nullptr;
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        return editor;
    }
    // Types into the cell and commits it with Enter, as the user does before the next cell.
    static void EnterIntoCell(TDBGrid* grid, int row, int column, const QString& text)
    {
        QWidget* editor = TypeIntoCell(grid, row, column, text);
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits an Enter once the key's event is done.
        QCoreApplication::processEvents();
    }
    void Click(TDBNavigator::TNavigateBtn button) const
    {
        QToolButton* b = FForm->DBNavigator1->Button(button);
        ASSERT_TRUE(b->isEnabled()) << b->toolTip().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // F5 where the user is, the editor of a cell still open: the window's shortcut runs the
    // query editor's text again.
    void PressF5() const
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : FForm;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        WaitFor([&] { return !FForm->QueryRunning(); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    QString Errors() const { return FDialogs->Texts().join(u'|'); }
};

QStringList TypedRows()
{
    return MariaDbClientRows(S("select id, a from rg_typed order by id"));
}

// The last statement of the TDS test server's request log that starts with verb, with its values.
std::pair<QString, QVariantList> LastLogged(const QString& log, const char* verb)
{
    const auto all = LoggedStatements(log);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->first.startsWith(QLatin1String(verb)))
            return *it;
    return {};
}

} // namespace

// Regression: the navigator's ✓ posted a new row without the value still in its cell editor (the
// INSERT left that column out), ">" moved on and left the value to a row nobody posted, and "x"
// left the editor open, so the value it dropped came back once the user clicked elsewhere.
TEST_F(ResultEdits, AValueInAnOpenCellEditorGoesWithTheRowTheNavigatorActsOn)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    MySqlExec(S("drop table if exists rg_typed"));
    MySqlExec(S("create table rg_typed (id int primary key, a varchar(20))"));
    MySqlExec(S("insert into rg_typed values (1, 'one'), (2, 'two')"));
    FForm->ActiveMemo()->SetText(S("select live id, a from rg_typed order by id"));
    Run(FForm->ActiveMemo()->Text());
    TDBGrid* grid = FForm->DBResultsGrid;
    ASSERT_TRUE(FForm->DBResultsModel->Editable());

    const struct {
        const char* What;
        bool NewRow;
        int Row;
        TDBNavigator::TNavigateBtn Button;
        const char* Typed;
        QStringList Rows;
    } cases[] = {
        {"a new row posted with the check mark",
         true,
         1,
         TDBNavigator::nbPost,
         "typed",
         {S("1\tone"), S("2\ttwo"), S("3\ttyped")}},
        {"an edited row left with the next button",
         false,
         0,
         TDBNavigator::nbNext,
         "edited",
         {S("1\tedited"), S("2\ttwo"), S("3\ttyped")}},
        {"an edit cancelled",
         false,
         1,
         TDBNavigator::nbCancel,
         "dropped",
         {S("1\tedited"), S("2\ttwo"), S("3\ttyped")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        int row = c.Row;
        if (c.NewRow) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                              grid->visualRect(grid->model()->index(c.Row, 0)).center());
            Click(TDBNavigator::nbInsert);
            row = grid->currentIndex().row();
            EnterIntoCell(grid, row, 0, S("3"));
            ASSERT_EQ(grid->DataSet()->State(), dsInsert);
        } else {
            // A cell typed and committed makes the row an edited one, which the buttons act on.
            EnterIntoCell(grid, row, 1, S("first"));
            ASSERT_EQ(grid->DataSet()->State(), dsEdit);
        }
        ASSERT_TRUE(TypeIntoCell(grid, row, 1, S(c.Typed)));
        Click(c.Button);
        EXPECT_TRUE(FDialogs->Messages.empty()) << Errors().toStdString();
        EXPECT_EQ(OpenEditor(grid), nullptr) << "the editor is closed";
        EXPECT_EQ(grid->DataSet()->State(), dsBrowse);
        EXPECT_EQ(TypedRows(), c.Rows);
        // Clicking elsewhere afterwards writes nothing more.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(grid->model()->index(2, 0)).center());
        EXPECT_EQ(grid->DataSet()->State(), dsBrowse);
        EXPECT_EQ(TypedRows(), c.Rows);
    }
    MySqlExec(S("drop table rg_typed"));
}

// Regression: F5, Disconnect or closing the window with a cell editor open replaced or closed the
// result and the edit was gone, the server never having seen it.
TEST_F(ResultEdits, RunningAgainOrClosingPostsTheEditOfTheOpenCellFirst)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    MySqlExec(S("drop table if exists rg_typed"));
    MySqlExec(S("create table rg_typed (id int primary key, a varchar(20))"));
    MySqlExec(S("insert into rg_typed values (1, 'one'), (2, 'two')"));
    const struct {
        const char* What;
        std::function<void()> Act;
    } cases[] = {
        {"F5", [&] { PressF5(); }},
        {"Disconnect", [&] { FForm->Disconnect1Click(); }},
        {"closing the window", [&] { FForm->close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        if (!FForm->Connected()) {
            ASSERT_TRUE(ConnectMySQL());
        }
        FForm->ActiveMemo()->SetText(S("select live id, a from rg_typed order by id"));
        FForm->ActiveMemo()->SetModified(false);
        Run(FForm->ActiveMemo()->Text());
        ASSERT_TRUE(TypeIntoCell(FForm->DBResultsGrid, 1, 1, S(c.What)));
        c.Act();
        EXPECT_TRUE(FDialogs->Messages.empty()) << Errors().toStdString();
        EXPECT_EQ(TypedRows(), (QStringList{S("1\tone"), S("2\t") + S(c.What)}));
    }
    EXPECT_FALSE(FForm->isVisible());
    MySqlExec(S("drop table rg_typed"));
}

// Regression: on a "Result #2" tab the check mark inserted the new row without the name still in
// its editor, and F5 dropped a pending edit of that tab without a word.
TEST_F(ResultEdits, AFurtherResultKeepsWhatWasTypedIntoItsCells)
{
    const QString log = QDir(FEnv.WorkDir()).filePath(QStringLiteral("requests.jsonl"));
    const QString problem =
        ConnectWindowToTds(FForm, FTds, QJsonDocument::fromJson(QByteArray(kKeyedItemsScenario)).object(),
                           {QStringLiteral("--log-file"), log});
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    FForm->ActiveMemo()->SetText(kKeyedItemsBatch);
    Run(kKeyedItemsBatch);
    ASSERT_EQ(FForm->ResultsPageControl->count(), 2);
    FForm->ResultsPageControl->setCurrentIndex(1);
    auto* grid = FForm->ResultsPageControl->widget(1)->findChild<TDBGrid*>();
    ASSERT_TRUE(grid);
    // The statements and batches the server was sent, in order.
    auto statements = [&] {
        QStringList out;
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QJsonObject e = QJsonDocument::fromJson(line).object();
            const QString kind = e.value(QStringLiteral("kind")).toString();
            if (kind == QLatin1String("statement") || kind == QLatin1String("batch"))
                out << e.value(QStringLiteral("sql")).toString();
        }
        return out;
    };
    auto lastOf = [&](const char* verb) { return LastLogged(log, verb); };

    // The new row's name is still in its editor when the check mark is clicked.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->visualRect(grid->model()->index(1, 0)).center());
    Click(TDBNavigator::nbInsert);
    const int at = grid->currentIndex().row();
    EnterIntoCell(grid, at, 0, S("3"));
    ASSERT_TRUE(TypeIntoCell(grid, at, 1, S("three")));
    Click(TDBNavigator::nbPost);
    EXPECT_TRUE(FDialogs->Messages.empty()) << Errors().toStdString();
    const auto insert = lastOf("INSERT");
    EXPECT_EQ(insert.first, S("INSERT INTO [shop].[dbo].[items] ([id], [name]) VALUES (@P1, @P2)"));
    EXPECT_EQ(insert.second, (QVariantList{3, S("three")}));

    // A value typed, then another tab shown: the value stays in the row, which F5 posts before
    // the batch.
    ASSERT_TRUE(TypeIntoCell(grid, 0, 1, S("renamed")));
    auto* tabs = FForm->ResultsPageControl->findChild<QTabBar*>();
    ASSERT_TRUE(tabs);
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
    ASSERT_EQ(FForm->ResultsPageControl->currentIndex(), 0);
    EXPECT_EQ(OpenEditor(grid), nullptr);
    EXPECT_EQ(grid->DataSet()->State(), dsEdit);
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), S("renamed"));
    const qsizetype before = statements().size();
    PressF5();
    EXPECT_TRUE(FDialogs->Messages.empty()) << Errors().toStdString();
    QStringList since = statements().mid(before);
    ASSERT_GE(since.size(), 2) << since.join(u'\n').toStdString();
    EXPECT_EQ(since.first(), S("UPDATE [shop].[dbo].[items] SET [name] = @P1 WHERE [id] = @P2"));
    EXPECT_EQ(lastOf("UPDATE").second, (QVariantList{S("renamed"), 1}));
    EXPECT_TRUE(since.contains(kKeyedItemsBatch)) << since.join(u'\n').toStdString();

    // A row the server refuses: the user is asked, No being the default. No keeps the edit and
    // runs nothing; Yes drops it and runs the batch.
    FForm->ResultsPageControl->setCurrentIndex(1);
    grid = FForm->ResultsPageControl->widget(1)->findChild<TDBGrid*>();
    ASSERT_TRUE(grid);
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        FDialogs->Messages.clear();
        FDialogs->Answers.push_back(answer);
        if (answer == IDNO) {
            ASSERT_TRUE(TypeIntoCell(grid, 1, 0, S("1")));
        }
        const qsizetype count = statements().size();
        PressF5();
        ASSERT_EQ(FDialogs->Messages.size(), 1u) << Errors().toStdString();
        EXPECT_TRUE(FDialogs->Messages[0].Text.startsWith(S("The row edited on \"Result #2\" could not be written "
                                                            "back: ")))
            << Errors().toStdString();
        EXPECT_TRUE(FDialogs->Messages[0].Text.contains(S("Violation of PRIMARY KEY constraint")));
        EXPECT_TRUE(FDialogs->Messages[0].BoxFlags & MB_DEFBUTTON2);
        since = statements().mid(count);
        EXPECT_EQ(since.contains(kKeyedItemsBatch), answer == IDYES) << since.join(u'\n').toStdString();
        if (answer == IDNO) {
            ASSERT_EQ(FForm->ResultsPageControl->count(), 2);
            EXPECT_EQ(FForm->ResultsPageControl->currentIndex(), 1) << "the tab of the edit is on show";
            EXPECT_EQ(grid->DataSet()->State(), dsEdit);
            EXPECT_EQ(grid->model()->index(1, 0).data().toInt(), 1);
        }
    }
}

namespace {

// A further result of one keyed table with a NULL text and a number; the row is read back as
// the server holds it after the typed values were written.
const char* const kPendingBatch = R"json({
  "databases": ["master", "shop"],
  "database": "master",
  "statements": [
    {"sql": "select 1 as a select id, a, n from pending",
     "response": [{"columns": [{"name": "a", "type": "INT"}], "rows": [[1]]},
                  {"table": ["shop", "dbo", "pending"],
                   "columns": [{"name": "id", "type": "INT", "nullable": false, "key": true},
                               {"name": "a", "type": "NVARCHAR(20)"}, {"name": "n", "type": "INT"}],
                   "rows": [[1, null, 7], [2, "two", 8]]}]},
    {"regex": "update .*", "response": {"rowcount": 1}},
    {"regex": "select .* where \\[id\\] = @P1",
     "response": {"columns": [{"name": "id", "type": "INT"}, {"name": "a", "type": "NVARCHAR(20)"},
                              {"name": "n", "type": "INT"}],
                  "rows": [[1, "typed", null]]}}
  ],
  "procedures": [
    {"name": "sp_pkeys", "params": {"@table_name": "pending"},
     "response": [{"rows": [["shop", "dbo", "pending", "id", 1, "PK_pending"]]}]}
  ]
})json";

} // namespace

// Regression: a value typed into a NULL cell showed the null text again whenever the grid drew
// the row anew (after a page or result-tab switch, a message box) while the edit waited for its
// post, and a number emptied to NULL showed as an empty cell; the post wrote what was typed.
TEST_F(ResultEdits, APendingEditShowsWhatItsPostWillWrite)
{
    const QString log = QDir(FEnv.WorkDir()).filePath(QStringLiteral("requests.jsonl"));
    const struct {
        const char* What;
        // Connects and shows the result; the grid, or null (and why) when the server is not there.
        std::function<TDBGrid*(QString& problem)> Show;
        // What the server was given or holds after the post, and what it should be.
        std::function<QString()> Written;
        const char* Expected;
    } routes[] = {
        {"MariaDB, the main result",
         [&](QString& problem) -> TDBGrid* {
             if (!ConnectMySQL()) {
                 problem = S("MariaDB test server not reachable");
                 return nullptr;
             }
             MySqlExec(S("drop table if exists rg_pending"));
             MySqlExec(S("create table rg_pending (id int primary key, a varchar(20), n int)"));
             MySqlExec(S("insert into rg_pending values (1, null, 7), (2, 'two', 8)"));
             Run(S("select live id, a, n from rg_pending order by id"));
             return FForm->DBResultsGrid;
         },
         [] { return MariaDbClientRows(S("select id, a, n from rg_pending where id = 1")).join(u'|'); },
         "1\ttyped\tNULL"},
        {"SQL Server, a further result",
         [&](QString& problem) -> TDBGrid* {
             FForm->DisconnectFromDatabase();
             problem = ConnectWindowToTds(FForm, FTds, QJsonDocument::fromJson(QByteArray(kPendingBatch)).object(),
                                          {QStringLiteral("--log-file"), log});
             if (!problem.isEmpty())
                 return nullptr;
             Run(S("select 1 as a select id, a, n from pending"));
             FForm->ResultsPageControl->setCurrentIndex(1);
             return FForm->ResultsPageControl->widget(1)->findChild<TDBGrid*>();
         },
         [&] {
             QStringList values;
             for (const QVariant& v : LastLogged(log, "UPDATE").second)
                 values << (v.isNull() ? S("NULL") : v.toString());
             return values.join(u'\t');
         },
         "typed\tNULL\t1"},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.What);
        QString problem;
        TDBGrid* grid = route.Show(problem);
        if (!grid)
            GTEST_SKIP() << problem.toStdString();
        const auto look = [&](int column) {
            grid->scrollTo(grid->model()->index(0, column));
            return grid->viewport()->grab(grid->visualRect(grid->model()->index(0, column))).toImage();
        };
        const auto clickIdCell = [&] {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                              grid->visualRect(grid->model()->index(0, 0)).center());
        };
        EnterIntoCell(grid, 0, 1, S("typed"));
        QWidget* editor = TypeIntoCell(grid, 0, 2, QString());
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        clickIdCell();
        ASSERT_EQ(grid->DataSet()->State(), dsEdit) << "the edit waits for its post";
        // The user looks elsewhere and comes back.
        FForm->PageControl1->setCurrentWidget(FForm->QueryTab);
        FForm->PageControl1->setCurrentWidget(FForm->ResultsTab);
        if (FForm->ResultsPageControl->count() > 1) {
            FForm->ResultsPageControl->setCurrentIndex(0);
            FForm->ResultsPageControl->setCurrentIndex(1);
        }
        const QImage pending[] = {look(1), look(2)};
        Click(TDBNavigator::nbPost);
        EXPECT_TRUE(FDialogs->Messages.empty()) << Errors().toStdString();
        ASSERT_EQ(grid->DataSet()->State(), dsBrowse);
        EXPECT_EQ(route.Written(), S(route.Expected));
        clickIdCell();
        EXPECT_TRUE(pending[0] == look(1)) << "the typed text showed as it shows once written";
        EXPECT_TRUE(pending[1] == look(2)) << "the emptied number showed as the NULL it is once written";
    }
    MariaDbClientRows(S("drop table tavlo_test.rg_pending"));
}

// Regression: the memo and image viewers stayed on top of every window, so the main window's
// boxes opened under them: at Exit the "Save changes" question lay under "Memo Contents" and could
// not be answered, and so did "Row cannot be located for updating". A viewer stays above the main
// window as its tool window; a box, opened later over the same window, comes above it.
TEST_F(ResultEdits, QuestionsAndMessagesComeAboveTheViewers)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "BMP"));
    MySqlExec(S("drop table if exists rg_viewed"));
    MySqlExec(S("create table rg_viewed (id int primary key, v varchar(20), body text, img blob)"));
    MySqlExec(S("insert into rg_viewed values (1, 'one', 'memo one', x'%1'), (2, 'two', 'memo two', null)")
                  .arg(QString::fromLatin1(bmp.toHex())));
    FForm->ActiveMemo()->SetText(S("select live id, v, body, img from rg_viewed order by id"));
    Run(FForm->ActiveMemo()->Text());
    TDBGrid* grid = FForm->DBResultsGrid;
    // Both viewers opened from the grid's pop-up menu, over the main window.
    const auto fromMenu = [&](int column, QAction* item) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(grid->model()->index(0, column)).center());
        emit FForm->ResultsGridPopUp->aboutToShow();
        item->trigger();
    };
    fromMenu(2, FForm->ViewMemo1);
    fromMenu(3, FForm->ViewBLOB1);
    ASSERT_TRUE(DBMemoFrm && DBMemoFrm->isVisible());
    ASSERT_TRUE(DBImageFrm && DBImageFrm->isVisible());
    ASSERT_FALSE(DBImageFrm->Image1->pixmap().isNull()) << "the picture is shown";
    FForm->activateWindow();
    QApplication::setActiveWindow(FForm);

    // The boxes as the user meets them, not scripted ones.
    std::unique_ptr<TDialogService> scripted = SetDialogService(CreateQtDialogService());
    const struct {
        const char* What;
        std::function<void()> Act;
        const char* Asked;
    } cases[] = {
        {"the question at Exit",
         [&] {
             FForm->ActiveMemo()->SetModified(true);
             FForm->close();
         },
         "Save changes to Query/SQL?"},
        {"a post that finds its row gone",
         [&] {
             MariaDbClientRows(S("delete from tavlo_test.rg_viewed where id = 1"));
             EnterIntoCell(grid, 0, 1, S("edited"));
             Click(TDBNavigator::nbPost);
         },
         "Row cannot be located for updating"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QString asked;
        QStringList onTop;
        std::vector<const QWindow*> viewersOver;
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) {
                modal->close();
                return;
            }
            asked = box->text();
            // What puts one window over another: the window manager keeps a window that stays
            // on top above every other one, and a tool window above the window it belongs to.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != box && w->isVisible() &&
                    (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ||
                     (w->windowHandle() && w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint))))
                    onTop << w->objectName();
            for (QWidget* viewer : {static_cast<QWidget*>(DBMemoFrm), static_cast<QWidget*>(DBImageFrm)})
                viewersOver.push_back(viewer->isVisible() && viewer->windowHandle()
                                          ? viewer->windowHandle()->transientParent()
                                          : nullptr);
            QAbstractButton* cancel = box->button(QMessageBox::Cancel);
            (cancel ? cancel : box->button(QMessageBox::Ok))->click();
        });
        c.Act();
        ASSERT_TRUE(WaitFor([&] { return !asked.isEmpty(); }, 5000)) << "no box was shown";
        EXPECT_EQ(asked, S(c.Asked));
        EXPECT_EQ(onTop, QStringList()) << "windows kept over the box: " << onTop.join(u',').toStdString();
        for (const QWindow* over : viewersOver)
            EXPECT_EQ(over, FForm->windowHandle()) << "a viewer stays over the main window";
    }
    EXPECT_TRUE(FForm->isVisible()) << "Cancel kept the window open";
    grid->DataSet()->Cancel();
    SetDialogService(std::move(scripted));
    MySqlExec(S("drop table rg_viewed"));
}
