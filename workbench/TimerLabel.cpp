/*
 * A label that shows elapsed time: a 5 ms QTimer calls Tick, which rewrites the caption from
 * ElapsedTime while running. Start sets the start instant and starts the timer. Stop fixes the
 * stop instant and shows the final span. Reset restarts the count.
 */
#include "workbench/TimerLabel.h"

#include "core/util/Clock.h"

#include <QTimer>

namespace {
const QString kZero = QStringLiteral("00:00:00.000");
}

TTimerLabel::TTimerLabel(QWidget* parent) : QLabel(parent)
{
    auto* timer = new QTimer(this);
    timer->setInterval(5);
    SetTimer(timer);
    FStart = FStop = ClockNow();
    setText(kZero);
    setStyleSheet(QStringLiteral("color: lime; background-color: black;"));
}

void TTimerLabel::SetTimer(QTimer* timer)
{
    if (timer == FTimer)
        return;
    // A replacement timer inherits the running state, so swapping timers mid-run keeps the display
    // counting.
    const bool active = FTimer && FTimer->isActive();
    delete FTimer.data();
    FTimer = timer;
    if (!timer)
        return;
    timer->setParent(this);
    connect(timer, &QTimer::timeout, this, [this] { Tick(); });
    if (active)
        timer->start();
}

void TTimerLabel::Tick()
{
    setText(ElapsedTime());
}

void TTimerLabel::Start()
{
    FStart = ClockNow();
    FRunning = true;
    if (FTimer)
        FTimer->start();
}

void TTimerLabel::Stop()
{
    if (!FRunning)
        return;
    FStop = ClockNow();
    FRunning = false;
    if (FTimer)
        FTimer->stop();
    // The caption shows the final time, not the last tick's.
    setText(ElapsedTime());
}

void TTimerLabel::Reset()
{
    FStart = ClockNow();
    // While running, only the start moves, so the count restarts from zero and keeps ticking.
    if (FRunning)
        return;
    FStop = FStart;
    setText(kZero);
}

QString TTimerLabel::ElapsedTime()
{
    if (FRunning)
        FStop = ClockNow();
    // A negative span, with the stop before the start, shows as zero.
    FElapsedTime = FormatElapsed(std::max<qint64>(0, FStart.msecsTo(FStop)));
    return FElapsedTime;
}

void TTimerLabel::SetElapsedTime(const QString& text)
{
    FElapsedTime = text;
    setText(text);
}

QString TTimerLabel::FormatElapsed(qint64 msecs)
{
    auto two = [](qint64 n) { return n < 10 ? QLatin1Char('0') + QString::number(n) : QString::number(n); };
    const qint64 ms = msecs % 1000;
    const qint64 s = msecs / 1000 % 60;
    const qint64 m = msecs / 60000 % 60;
    // Hours do not wrap: 90061005 ms gives 25:01:01.005.
    const qint64 h = msecs / 3600000;
    return two(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(s) + QLatin1Char('.') +
           QString::number(ms).rightJustified(3, QLatin1Char('0'));
}
