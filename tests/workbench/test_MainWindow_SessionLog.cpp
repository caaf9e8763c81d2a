// The session log of the main window: the raw log's levels and colours, the tree's numbering and
// pop-up menu, the statistics over a scripted series of statements, and the totals that outlive
// the window through the settings store.
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/util/Clock.h"
#include "core/util/SettingsKey.h"
#include "platform/Registry.h"
#include "platform/data/ADODB.h"
#include "platform/data/DB.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/SyntaxMemo.h"
#include "platform/ui/UiScale.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>

namespace {

const bool registered = UseWorkbenchTestApplication();

// A clock that moves only when the test says so.
class ScriptedClock {
public:
    // FNow is declared before FOld, so it already holds the start time when SetClock installs the
    // lambda that reads it; the lambda captures this and returns FNow on each call, and SetClock
    // hands back the clock it replaces.
    ScriptedClock() : FNow(QDateTime(QDate(2024, 5, 1), QTime(10, 0))), FOld(SetClock([this] { return FNow; })) {}
    // Puts the replaced clock back, so later tests see whatever clock was installed before; as a
    // fixture member this runs after TearDown.
    ~ScriptedClock() { SetClock(std::move(FOld)); }
    // The scripted time changes only here; Advance(40) moves every later reading 40 ms on, which
    // is how a statement is given a run time.
    void Advance(qint64 ms) { FNow = FNow.addMSecs(ms); }

private:
    QDateTime FNow;
    TClockFunction FOld;
};

class SessionLog : public WorkbenchWindowTest {
protected:
    SessionLog() : WorkbenchWindowTest(false) {}

    // The texts of the tree's top-level nodes without their numbers' time stamps.
    QStringList TopNodes() const
    {
        QStringList out;
        for (int i = 0; i < FForm->SessionTree->topLevelItemCount(); ++i)
            out << FForm->SessionTree->topLevelItem(i)->text(0);
        return out;
    }
    QTreeWidgetItem* LastNode() const
    {
        // On an empty tree the index is -1 and QTreeWidget returns null; the tests call this only
        // after start-up has added its nodes.
        return FForm->SessionTree->topLevelItem(FForm->SessionTree->topLevelItemCount() - 1);
    }
    QString LastRawLine() const
    {
        // The pane's plain text, trimmed so a trailing line break does not leave an empty last
        // element; on an empty pane the result is an empty string.
        const QString text = FForm->SessionRichEdit->toPlainText();
        return text.trimmed().split(QLatin1Char('\n')).last();
    }
    // Statements on a SQLite file through its ODBC driver, in the GUI thread; each select takes
    // the time set by TakeNext: the clock moves while its data set opens.
    void ConnectSQLite()
    {
        UseSQLiteFile(FForm, QDir(FEnv.WorkDir()).filePath(QStringLiteral("log.db")));
        // Applies the pending time once, then zeroes it: whichever signal of a statement fires
        // first moves the clock, and any further signal for the same statement adds 0 ms.
        auto advance = [this] {
            FClock.Advance(FNext);
            FNext = 0;
        };
        // FForm is the context object, so these connections end when the form is deleted; tests
        // that recreate the form call ConnectSQLite again to connect the new one.
        QObject::connect(OveltDM1->DataSource1, &TDataSource::DataSetChanged, FForm, advance);
        QObject::connect(OveltDM1->DataSource1, &TDataSource::DataEvent, FForm, advance);
    }

    // Must be called before RunQuery; the time is spent while the data set opens, inside the
    // statement's timing.
    void TakeNext(qint64 ms) { FNext = ms; }

    // FEnv is declared before FClock, so the clock is restored before the temporary environment
    // goes away.
    TempEnvironment FEnv;
    ScriptedClock FClock;
    qint64 FNext = 0;
};

TEST_F(SessionLog, LevelsFilterAndColourTheRawLines)
{
    struct Case {
        // Cases show a line is written when its level is at most the chosen index (1 takes 0 and
        // 1, 4 takes 2 to 4, 3 drops 4, 0 drops 1); with nothing chosen it behaves like 2, writing
        // level 2 and dropping 3.
        int Chosen; // item of LogLevelCombo, -1 none
        int Level;
        bool Written;
        QColor Colour;
        bool Bold;
    };
    // Level 0 uses the pane's own text colour, so the expected colour is read from the palette
    // rather than fixed.
    const QColor text = FForm->SessionRichEdit->palette().color(QPalette::Text);
    const QColor maroon(0x80, 0, 0);
    const Case cases[] = {
        {1, 0, true, text, false},     {1, 1, true, Qt::red, true},   {1, 2, false, {}, false},
        {4, 2, true, Qt::blue, false}, {4, 3, true, Qt::blue, false}, {4, 4, true, maroon, false},
        {3, 4, false, {}, false},      {0, 1, false, {}, false},      {-1, 2, true, Qt::blue, false},
        {-1, 3, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chosen " << c.Chosen << ", level " << c.Level);
        FForm->LogLevelCombo->setCurrentIndex(c.Chosen);
        // Each line names its case, so endsWith cannot match a line an earlier case wrote.
        const QString line = QStringLiteral("line %1 %2").arg(c.Chosen).arg(c.Level);
        FForm->LogMessage(line, c.Level);
        const bool written = LastRawLine().endsWith(QStringLiteral(": ") + line);
        ASSERT_EQ(written, c.Written) << LastRawLine().toStdString();
        if (!written)
            continue;
        EXPECT_EQ(FForm->SessionLog().back().Text, line);
        // The stamp is the scripted clock's start time, since nothing advances it in this test.
        EXPECT_EQ(LastRawLine(), QStringLiteral("2024-05-01 10:00:00: ") + line);
        // The last block is the empty one after the final line break, so the written line is the
        // block before it.
        const QTextBlock block = FForm->SessionRichEdit->document()->lastBlock().previous();
        const QTextCharFormat format = block.begin().fragment().charFormat();
        EXPECT_EQ(format.foreground().color(), c.Colour);
        EXPECT_EQ(format.fontWeight() == QFont::Bold, c.Bold);
    }
    // Typed keys never pick a level.
    FForm->LogLevelCombo->setCurrentIndex(4);
    // A key press with text is sent straight to the combo; the index must stay 4 afterwards.
    QKeyEvent m(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, QStringLiteral("m"));
    QApplication::sendEvent(FForm->LogLevelCombo, &m);
    EXPECT_EQ(FForm->LogLevelCombo->currentIndex(), 4);
}

TEST_F(SessionLog, TreeNodesAreNumberedByEveryNodeBefore)
{
    // Start-up wrote "Tavlo Version ..." and "Program started": nodes 0 and 1.
    ASSERT_EQ(FForm->SessionTree->topLevelItemCount(), 2);
    EXPECT_TRUE(TopNodes()[0].startsWith(QStringLiteral("   0: 2024-05-01 10:00:00 Tavlo Version ")));
    EXPECT_EQ(TopNodes()[1], QStringLiteral("   1: 2024-05-01 10:00:00 Program started"));

    // Image is the value stored under Qt::UserRole + 1, which the tree uses to pick the node's
    // icon.
    struct Step {
        std::function<void()> Log;
        QString Node;
        int Image;
        QStringList Children;
    };
    // Numbers count every node before, children included: node 2 has three children, so the error
    // is 2+1+3 = 6; it has two, so the next is 9; then 9+1+1 = 11 and 11+1+1 = 13. The query text
    // is trimmed as a whole and split on LF and CR LF, so "  b" keeps its indent.
    const Step steps[] = {
        {[&] { FForm->LogSessionQuery(QStringLiteral("  select a,\n  b\r\nfrom t  "), false, false); },
         QStringLiteral("   2: 2024-05-01 10:00:00: Executed Query "),
         5,
         {QStringLiteral("select a,"), QStringLiteral("  b"), QStringLiteral("from t")}},
        // Three children counted: the next node is number 6.
        {[&] { FForm->LogSessionError(QStringLiteral("Table missing\nsecond line")); },
         QStringLiteral("   6: 2024-05-01 10:00:00: Error Condition"),
         7,
         {QStringLiteral("Table missing"), QStringLiteral("second line")}},
        {[&] { FForm->LogSessionQuery(QStringLiteral("alter table t add c int"), true, false); },
         QStringLiteral("   9: 2024-05-01 10:00:00: Altered Structure "),
         8,
         {QStringLiteral("alter table t add c int")}},
        {[&] { FForm->LogSessionQuery(QStringLiteral("version"), false, true); },
         QStringLiteral("  11: 2024-05-01 10:00:00: Executed Query "),
         10,
         {QStringLiteral("version")}},
        {[&] { FForm->LogSessionEvent(QStringLiteral("Changed Database to shop")); },
         QStringLiteral("  13: 2024-05-01 10:00:00 Changed Database to shop"),
         6,
         {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Node.toStdString());
        s.Log();
        QTreeWidgetItem* node = LastNode();
        EXPECT_EQ(node->text(0), s.Node);
        // The third argument of LogSessionQuery being true keeps the caption "Executed Query " but
        // gives image 10; the second gives "Altered Structure " with image 8.
        EXPECT_EQ(node->data(0, Qt::UserRole + 1).toInt(), s.Image);
        // Each new node becomes the current item, which the pop-up's copy command works on.
        EXPECT_EQ(FForm->SessionTree->currentItem(), node);
        QStringList children;
        for (int i = 0; i < node->childCount(); ++i)
            children << node->child(i)->text(0);
        EXPECT_EQ(children, s.Children);
    }
    EXPECT_TRUE(LastRawLine().endsWith(QStringLiteral(": Changed Database to shop")));

    // Off: no node and no raw line; on again: the numbering goes on from the tree's count.
    FForm->cbxKeepSessionLog->setChecked(false);
    const int raw = FForm->SessionRichEdit->document()->blockCount();
    FForm->LogSessionEvent(QStringLiteral("lost"));
    FForm->LogSessionQuery(QStringLiteral("select 1"), false, false);
    FForm->LogSessionError(QStringLiteral("lost"));
    // Two start-up nodes plus the five steps; the three calls with logging off added none.
    EXPECT_EQ(FForm->SessionTree->topLevelItemCount(), 7);
    EXPECT_EQ(FForm->SessionRichEdit->document()->blockCount(), raw);
    // The raw log is written even while the tree log is off.
    FForm->LogMessage(QStringLiteral("the raw log goes on"), 0);
    EXPECT_TRUE(LastRawLine().endsWith(QStringLiteral("the raw log goes on")));
    FForm->cbxKeepSessionLog->setChecked(true);
    FForm->LogSessionEvent(QStringLiteral("back"));
    // Node 13 had no children, so the next number is 14: the skipped calls left no trace in the
    // count.
    EXPECT_EQ(LastNode()->text(0), QStringLiteral("  14: 2024-05-01 10:00:00 back"));
}

// Each node of a kind shows the one icon of that kind: an icon made anew per node cost tens of
// kilobytes a statement, and a long session's memory grew with every statement run.
TEST_F(SessionLog, NodesOfAKindShareOneIcon)
{
    ConnectSQLite();
    for (int n = 1; n <= 3; ++n) {
        FForm->RunQuery(QStringLiteral("select %1").arg(n));
        FForm->LogSessionError(QStringLiteral("no such table: t%1").arg(n));
    }
    FForm->LogSessionEvent(QStringLiteral("Changed Database to shop"));
    std::map<int, qint64> iconOfImage;
    std::map<int, int> nodesOfImage;
    for (int i = 0; i < FForm->SessionTree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = FForm->SessionTree->topLevelItem(i);
        const int image = node->data(0, Qt::UserRole + 1).toInt();
        const QIcon icon = node->icon(0);
        ASSERT_FALSE(icon.isNull()) << node->text(0).toStdString();
        ++nodesOfImage[image];
        // emplace keeps the first cache key seen for an image; every later node of that image must
        // show an icon with the same key.
        const auto [known, added] = iconOfImage.emplace(image, icon.cacheKey());
        EXPECT_EQ(known->second, icon.cacheKey()) << node->text(0).toStdString();
    }
    // Statements, errors and events: each kind met more than once.
    for (int image : {5, 6, 7})
        EXPECT_GE(nodesOfImage[image], 2) << image;
    // Images 5, 6 and 7 hold statements, events and errors; distinct keys show the kinds are not
    // all one icon.
    EXPECT_NE(iconOfImage[5], iconOfImage[7]);
    EXPECT_NE(iconOfImage[5], iconOfImage[6]);
}

TEST_F(SessionLog, StatisticsOverAScriptedSeriesOfStatements)
{
    ConnectSQLite();
    TStringGrid* grid = FForm->StatGrid;
    // Widths are given at unscaled size and pass through Scaled, so the test holds at any display
    // scale.
    const int widths[] = {130, 110, 110};
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(grid->ColWidths(c), Scaled(widths[c])) << c;
    // Column 1 is the session, column 2 the cumulative figures; rows 1 to 6 are elapsed time,
    // shortest, longest, total, count and average, as the later checks show.
    EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("00:00:00.0"));
    EXPECT_EQ(grid->Cells(1, 5), QStringLiteral("0"));
    EXPECT_EQ(grid->Cells(2, 0), QStringLiteral("Cummulative"));

    struct Run {
        qint64 Ms;
        bool Logged;
        double Shortest, Longest, Total;
        QString Node;
    };
    // Worked totals: 40, then 0 (shortest 0), then 1234 (longest 1234, total 1274), 5000 unlogged
    // and ignored, then 6 (total 1280); times show in hundredths, so 6 ms reads .00.
    const Run runs[] = {
        {40, true, 40, 40, 40, QStringLiteral(" [00:00:00.04]")},
        {0, true, 0, 40, 40, QStringLiteral(" [00:00:00.00]")},
        {1234, true, 0, 1234, 1274, QStringLiteral(" [00:00:01.23]")},
        // Not logged: counted in the session, but neither timed nor in the averages.
        {5000, false, 0, 1234, 1274, QString()},
        {6, true, 0, 1234, 1280, QStringLiteral(" [00:00:00.00]")},
    };
    int session = 0;
    qint64 logged = 0;
    for (const Run& r : runs) {
        SCOPED_TRACE(r.Ms);
        FForm->cbxKeepSessionLog->setChecked(r.Logged);
        TakeNext(r.Ms);
        FForm->RunQuery(QStringLiteral("select %1").arg(r.Ms));
        ++session;
        // Only logged runs reach the cumulative count, which starts at zero because the store is
        // fresh; for the same reason the cumulative shortest and longest equal the session's.
        logged += r.Logged;
        const TOveltForm::TQueryStatistics s = FForm->QueryStatistics();
        EXPECT_EQ(s.SessionQueryCount, session);
        EXPECT_EQ(s.TotalQueryCount, logged);
        EXPECT_EQ(s.SessionShortest, r.Shortest);
        EXPECT_EQ(s.SessionLongest, r.Longest);
        EXPECT_EQ(s.SessionQueryTime, r.Total);
        EXPECT_EQ(s.TotalShortest, r.Shortest);
        EXPECT_EQ(s.TotalLongest, r.Longest);
        if (r.Logged) {
            EXPECT_TRUE(LastNode()->text(0).endsWith(QStringLiteral("Executed Query ") + r.Node))
                << LastNode()->text(0).toStdString();
            // The result grid's status bar times the same statement.
            EXPECT_EQ(QStringLiteral(" [") + FForm->DBResultsStatusPanels[0]->text().mid(12) + QLatin1Char(']'),
                      r.Node);
            EXPECT_TRUE(FForm->DBResultsStatusPanels[0]->text().startsWith(QStringLiteral("Query Time: ")));
        }
    }
    EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("00:00:00.00"));
    EXPECT_EQ(grid->Cells(1, 3), QStringLiteral("00:00:01.23"));
    EXPECT_EQ(grid->Cells(1, 4), QStringLiteral("00:00:01.28"));
    // The session count includes the unlogged run: five statements, though only four were timed.
    EXPECT_EQ(grid->Cells(1, 5), QStringLiteral("5"));
    // 1280 ms over the four statements that were logged.
    EXPECT_EQ(grid->Cells(1, 6), QStringLiteral("00:00:00.32"));
    EXPECT_EQ(grid->Cells(2, 5), QStringLiteral("4"));
    EXPECT_EQ(grid->Cells(2, 6), QStringLiteral("00:00:00.32"));

    // The clock counts seconds in every case; the grid shows them while logging.
    FForm->Timer1Timer();
    // Each Timer1Timer call counts one second; elapsed time shows with colons in all four fields.
    EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("00:00:00:01"));
    FForm->cbxKeepSessionLog->setChecked(false);
    FForm->Timer1Timer();
    // With logging off the grid keeps its old value, but SessionSeconds still reaches 2.
    EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("00:00:00:01"));
    EXPECT_EQ(FForm->QueryStatistics().SessionSeconds, 2);
}

TEST_F(SessionLog, TotalsSurviveARestartThroughTheSettingsStore)
{
    ConnectSQLite();
    TakeNext(0);
    FForm->RunQuery(QStringLiteral("select 1"));
    TakeNext(250);
    FForm->RunQuery(QStringLiteral("select 2"));
    for (int i = 0; i < 3; ++i)
        FForm->Timer1Timer();
    // Runs of 0 and 250 ms plus three timer seconds give the figures below; counts and elapsed
    // time are stored as text, times as floats.
    FForm->SaveStatistics();

    // Read back by the store itself, in the stored forms.
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly(SettingsKey + QStringLiteral("\\stats")));
        EXPECT_EQ(reg.ReadString(QStringLiteral("ElapsedTime")), QStringLiteral("3"));
        EXPECT_EQ(reg.ReadString(QStringLiteral("TotalQueryCount")), QStringLiteral("2"));
        EXPECT_EQ(reg.ReadFloat(QStringLiteral("MinQueryTime")), 0.0);
        EXPECT_EQ(reg.ReadFloat(QStringLiteral("MaxQueryTime")), 250.0);
        EXPECT_EQ(reg.ReadFloat(QStringLiteral("TotalQueryTime")), 250.0);
    }

    delete FForm;
    // A new form reads the totals back at start-up, while its session figures start at zero.
    FForm = new TOveltForm({QStringLiteral("tavlo")});
    TOveltForm::TQueryStatistics s = FForm->QueryStatistics();
    EXPECT_EQ(s.TotalQueryCount, 2);
    EXPECT_EQ(s.ElapsedSeconds, 3);
    EXPECT_EQ(s.SessionSeconds, 0);
    EXPECT_EQ(s.SessionQueryCount, 0);
    EXPECT_EQ(FForm->StatGrid->Cells(2, 3), QStringLiteral("00:00:00.25"));
    // The cumulative average is 250 ms over 2 statements, 125 ms, shown truncated as .12.
    EXPECT_EQ(FForm->StatGrid->Cells(2, 6), QStringLiteral("00:00:00.12"));
    EXPECT_EQ(FForm->StatGrid->Cells(2, 1), QStringLiteral("00:00:00:03"));
    // A fresh session shows its empty longest with one decimal, as at start.
    EXPECT_EQ(FForm->StatGrid->Cells(1, 3), QStringLiteral("00:00:00.0"));

    // The cumulative shortest stays 0 ms: a longer statement of the new session does not replace it.
    ConnectSQLite();
    TakeNext(70);
    FForm->RunQuery(QStringLiteral("select 3"));
    s = FForm->QueryStatistics();
    // The session's shortest is its one run, 70 ms; the cumulative one stays min(0, 70) = 0.
    EXPECT_EQ(s.SessionShortest, 70);
    EXPECT_EQ(s.TotalShortest, 0);
    EXPECT_EQ(s.TotalQueryCount, 3);

    // Values a damaged store holds read as none.
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(SettingsKey + QStringLiteral("\\stats"), true));
        // Non-numeric text, a negative count and NaN must each read back as zero rather than fail
        // start-up.
        reg.WriteString(QStringLiteral("ElapsedTime"), QStringLiteral("soon"));
        reg.WriteString(QStringLiteral("TotalQueryCount"), QStringLiteral("-4"));
        reg.WriteString(QStringLiteral("MaxQueryTime"), QStringLiteral("long"));
        reg.WriteFloat(QStringLiteral("TotalQueryTime"), std::nan(""));
    }
    delete FForm;
    FForm = new TOveltForm({QStringLiteral("tavlo")});
    s = FForm->QueryStatistics();
    EXPECT_EQ(s.ElapsedSeconds, 0);
    EXPECT_EQ(s.TotalQueryCount, 0);
    EXPECT_EQ(s.TotalLongest, 0);
    EXPECT_EQ(s.TotalQueryTime, 0);
}

// A count past 32 bits (years of statements on a busy machine, or a store another build wrote)
// is read, shown and written back whole, as the decimal text the store keeps.
TEST_F(SessionLog, TotalQueryCountBeyondThirtyTwoBitsIsKeptWhole)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(SettingsKey + QStringLiteral("\\stats"), true));
        // 6000000000 exceeds 2^32 = 4294967296, so a 32-bit read would lose it.
        reg.WriteString(QStringLiteral("TotalQueryCount"), QStringLiteral("6000000000"));
    }
    delete FForm;
    FForm = new TOveltForm({QStringLiteral("tavlo")});
    EXPECT_EQ(FForm->QueryStatistics().TotalQueryCount, Q_INT64_C(6000000000));
    EXPECT_EQ(FForm->StatGrid->Cells(2, 5), QStringLiteral("6000000000"));

    ConnectSQLite();
    TakeNext(10);
    FForm->RunQuery(QStringLiteral("select 1"));
    // One logged run adds exactly one to the large count.
    EXPECT_EQ(FForm->StatGrid->Cells(2, 5), QStringLiteral("6000000001"));
    FForm->SaveStatistics();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(SettingsKey + QStringLiteral("\\stats")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("TotalQueryCount")), QStringLiteral("6000000001"));
}

TEST_F(SessionLog, TotalsAddThisSessionToWhatAnotherWindowSavedMeanwhile)
{
    ConnectSQLite();
    TakeNext(40);
    FForm->RunQuery(QStringLiteral("select 1"));
    TakeNext(250);
    FForm->RunQuery(QStringLiteral("select 2"));
    for (int i = 0; i < 3; ++i)
        FForm->Timer1Timer();
    // Another window on the same store closed after this one started.
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(SettingsKey + QStringLiteral("\\stats"), true));
        // Figures another window saved after this session began; SaveStatistics must merge onto
        // them, not overwrite them with its own start-up values.
        reg.WriteString(QStringLiteral("ElapsedTime"), QStringLiteral("100"));
        reg.WriteString(QStringLiteral("TotalQueryCount"), QStringLiteral("10"));
        reg.WriteFloat(QStringLiteral("MinQueryTime"), 5);
        reg.WriteFloat(QStringLiteral("MaxQueryTime"), 900);
        reg.WriteFloat(QStringLiteral("TotalQueryTime"), 1000);
    }
    FForm->SaveStatistics();
    // Saved twice, the session still counts once.
    FForm->SaveStatistics();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(SettingsKey + QStringLiteral("\\stats")));
    // Merged: 100+3 seconds, 10+2 statements, min(5, 40) = 5, max(900, 250) = 900, and 1000+40+250
    // = 1290 ms.
    EXPECT_EQ(reg.ReadString(QStringLiteral("ElapsedTime")), QStringLiteral("103"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("TotalQueryCount")), QStringLiteral("12"));
    EXPECT_EQ(reg.ReadFloat(QStringLiteral("MinQueryTime")), 5.0);
    EXPECT_EQ(reg.ReadFloat(QStringLiteral("MaxQueryTime")), 900.0);
    EXPECT_EQ(reg.ReadFloat(QStringLiteral("TotalQueryTime")), 1290.0);
}

TEST_F(SessionLog, PopUpCopiesANodeAndSavesTheTree)
{
    FForm->LogSessionQuery(QStringLiteral("select a\nfrom t"), false, false);
    FForm->SessionTreePopUpPopup();
    EXPECT_TRUE(FForm->CopyToClipboard1->isEnabled());
    FForm->CopyToClipboard1Click();
    // A node with children copies each child line ended by CR LF.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("select a\r\nfrom t\r\n"));
    FForm->SessionTree->setCurrentItem(FForm->SessionTree->topLevelItem(1));
    FForm->CopyToClipboard1Click();
    // A node without children copies its own caption, with no line break.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("   1: 2024-05-01 10:00:00 Program started"));
    FForm->SessionTree->setCurrentItem(nullptr);
    FForm->SessionTreePopUpPopup();
    EXPECT_FALSE(FForm->CopyToClipboard1->isEnabled());

    const QString path = QDir(FEnv.WorkDir()).filePath(QStringLiteral("session.txt"));
    // The scripted dialogs take file answers in order; this one answers the save dialog.
    FDialogs->FileAnswers.push_back(path);
    FForm->SaveSessiontoFile1Click();
    const QStringList lines = QString::fromUtf8(ReadFileBytes(path)).split(QStringLiteral("\r\n"));
    // Three top-level nodes, two tab-indented children, and the empty string after the final CR
    // LF.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("   0: ")));
    EXPECT_EQ(lines[2], QStringLiteral("   2: 2024-05-01 10:00:00: Executed Query "));
    EXPECT_EQ(lines[3], QStringLiteral("\tselect a"));
    EXPECT_EQ(lines[4], QStringLiteral("\tfrom t"));

    // An existing file is replaced only when the user says so.
    QFile::resize(path, 3);
    FDialogs->FileAnswers.push_back(path);
    // Answers the overwrite question with No; the file must stay at 3 bytes.
    FDialogs->Answers.push_back(mrNo);
    FForm->SaveSessiontoFile1Click();
    EXPECT_EQ(QFileInfo(path).size(), 3);
    EXPECT_EQ(FDialogs->Texts().last(), QStringLiteral("File exists.  Overwrite?"));
    FDialogs->FileAnswers.push_back(path);
    FDialogs->Answers.push_back(mrYes);
    FForm->SaveSessiontoFile1Click();
    EXPECT_GT(QFileInfo(path).size(), 3);
    // The save remembers the folder of the chosen file.
    EXPECT_EQ(FForm->LastSaveDir(), FEnv.WorkDir());
}

// A long line is held once, as the pane shows it: no undo record and no full copy besides.
TEST_F(SessionLog, ALongLineIsKeptOnceAsThePaneShowsIt)
{
    // Index 4 lets level 2 through, as the levels test shows.
    FForm->LogLevelCombo->setCurrentIndex(4);
    // About a million characters, far past what the pane keeps of one line.
    const QString statement = QStringLiteral("select '%1'").arg(QString(1000 * 1000, u'x'));
    FForm->LogMessage(statement, 2);
    EXPECT_FALSE(FForm->SessionRichEdit->document()->isUndoAvailable());
    const auto lines = FForm->SessionLog();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().Level, 2);
    // The kept text is a prefix of the statement followed by three more characters, and well under
    // the full length.
    EXPECT_TRUE(statement.startsWith(lines.back().Text.chopped(3)));
    EXPECT_LT(lines.back().Text.size(), 10000) << "the log keeps what the pane shows";
}

TEST_F(SessionLog, StartUpAndTheRunRoadWriteTheirLines)
{
    ConnectSQLite();
    FForm->RunQuery(QStringLiteral("select 1"));
    QStringList texts;
    for (const auto& line : FForm->SessionLog())
        texts << line.Text;
    for (const char* expected : {"Creating main form.", "Program started", "Running query: select 1",
                                 "Examining query type...", "Query type: qtQuery", "select 1"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(expected))) << expected;
    // The version line is written once, not once per start-up step.
    EXPECT_TRUE(texts.filter(QStringLiteral("Tavlo Version ")).size() == 1);
}

// Regression: a full disk left the saved tree empty in place of the old file.
TEST_F(SessionLog, SavingTheTreeOnAReadOnlyOrFullFolderKeepsTheOldFileAndSaysWhy)
{
    FForm->LogSessionQuery(QStringLiteral("select a\nfrom t"), false, false);
    ExpectFailedSavesKeepTheOldFile(QStringLiteral("session.txt"), [this](const QString& path) {
        FDialogs->FileAnswers.push_back(path);
        // Agrees to replace, so the save actually tries to write into the spoiled folder.
        FDialogs->Answers.push_back(mrYes); // replace the file
        // The helper expects the error text the save reports, or an empty string when none is
        // raised.
        try {
            FForm->SaveSessiontoFile1Click();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    });
}

} // namespace
