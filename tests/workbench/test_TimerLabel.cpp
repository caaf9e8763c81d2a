// The elapsed-time label: its text for the digits it shows, its start, stop and reset on a
// scripted clock, and the main window's label over a statement on the worker.
#include "workbench/TimerLabel.h"

#include "core/util/Clock.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

class TimerLabel : public ::testing::Test {
protected:
    // The fixture swaps the clock for one that returns FNow, so each test moves time by changing
    // FNow; the destructor restores the old clock.
    TimerLabel() : FOld(SetClock([this] { return FNow; })) {}
    ~TimerLabel() override { SetClock(std::move(FOld)); }
    QDateTime FNow = QDateTime(QDate(2024, 5, 1), QTime(10, 0));
    TClockFunction FOld;
};

TEST_F(TimerLabel, ShowsThousandthsAsThousandths)
{
    struct Case {
        qint64 Ms;
        const char* Text;
    };
    // 3723004 ms is 1 h, 2 min, 3 s and 4 ms, and 90000000 ms gives "25:00:00.000", since the
    // hours do not wrap at 24.
    const Case cases[] = {
        {0, "00:00:00.000"},    {5, "00:00:00.005"},     {50, "00:00:00.050"},      {1005, "00:00:01.005"},
        {1500, "00:00:01.500"}, {59999, "00:00:59.999"}, {3723004, "01:02:03.004"}, {90000000, "25:00:00.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TTimerLabel::FormatElapsed(c.Ms), QString::fromLatin1(c.Text)) << c.Ms;
}

TEST_F(TimerLabel, CountsBetweenStartAndStop)
{
    TTimerLabel label;
    EXPECT_EQ(label.text(), QStringLiteral("00:00:00.000"));
    // The 5 ms display timer stays idle until Start.
    EXPECT_EQ(label.Timer()->interval(), 5);
    EXPECT_FALSE(label.Timer()->isActive());

    label.Start();
    EXPECT_TRUE(label.Running());
    EXPECT_TRUE(label.Timer()->isActive());
    FNow = FNow.addMSecs(1005);
    EXPECT_EQ(label.ElapsedTime(), QStringLiteral("00:00:01.005"));
    // A reset while running starts the count again.
    label.Reset();
    FNow = FNow.addMSecs(1500);
    label.Stop();
    EXPECT_FALSE(label.Running());
    EXPECT_FALSE(label.Timer()->isActive());
    EXPECT_EQ(label.text(), QStringLiteral("00:00:01.500"));
    // Stopped, the time stays where it stopped.
    FNow = FNow.addSecs(60);
    EXPECT_EQ(label.ElapsedTime(), QStringLiteral("00:00:01.500"));
    // A second Stop leaves the stopped text as it is.
    label.Stop();
    EXPECT_EQ(label.text(), QStringLiteral("00:00:01.500"));
    label.Reset();
    EXPECT_EQ(label.text(), QStringLiteral("00:00:00.000"));
    EXPECT_EQ(label.ElapsedTime(), QStringLiteral("00:00:00.000"));

    label.SetElapsedTime(QStringLiteral("set"));
    EXPECT_EQ(label.text(), QStringLiteral("set"));

    // A new display timer takes over the ticks.
    auto* timer = new QTimer;
    // SetTimer reparents the timer to the label, which then owns and deletes it.
    label.SetTimer(timer);
    EXPECT_EQ(label.Timer(), timer);
    EXPECT_EQ(timer->parent(), &label);
    label.Start();
    FNow = FNow.addMSecs(20);
    EXPECT_TRUE(timer->isActive());
    // A 1 ms interval makes the next tick come quickly; WaitFor polls until the tick shows the 20
    // ms.
    timer->setInterval(1);
    EXPECT_TRUE(WaitFor([&] { return label.text() == QStringLiteral("00:00:00.020"); }));
}

class MainWindowTimerLabel : public WorkbenchWindowTest {
protected:
    MainWindowTimerLabel() : WorkbenchWindowTest(false) {}
    TempEnvironment FEnv;
};

TEST_F(MainWindowTimerLabel, RunsWhileTheStatementRuns)
{
    TTimerLabel* label = FForm->TimerLabel1;
    FForm->SetQueryRunning(true);
    EXPECT_TRUE(label->Running());
    EXPECT_TRUE(WaitFor([&] { return label->text() != QStringLiteral("00:00:00.000"); }));
    FForm->SetQueryRunning(false);
    EXPECT_FALSE(label->Running());
    const QString stopped = label->text();
    // A condition that is never true makes WaitFor a plain pause of the given length.
    WaitFor([] { return false; }, 30);
    EXPECT_EQ(label->text(), stopped);
    // The next statement counts from zero.
    FForm->SetQueryRunning(true);
    // The format is fixed-width and zero-padded, so comparing the strings orders them as
    // durations.
    EXPECT_LT(label->ElapsedTime(), stopped);
    FForm->SetQueryRunning(false);
}

} // namespace
