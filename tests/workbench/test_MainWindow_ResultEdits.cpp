// What the user types into a result grid stays his, as he meets it in the window: a value left in
// an open cell editor goes with the row when a navigator button is clicked or the statement is
// run again, on a live MariaDB result and on a further result of a SQL Server batch; Cancel drops
// it; a row the server refuses is not dropped without a word.
#include "workbench/MainWindow.h"

#include "platform/data/DataSetModel.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/workbench/ResultsTestSupport.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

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
    auto lastOf = [&](const char* verb) {
        const auto all = LoggedStatements(log);
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->first.startsWith(QLatin1String(verb)))
                return *it;
        return std::pair<QString, QVariantList>();
    };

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
