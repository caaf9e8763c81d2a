/*
 * Keeps one replaceable clock function in a function-local static; while it is empty, the system
 * clock is read.
 */
#include "core/util/Clock.h"

namespace {
TClockFunction& InstalledClock()
{
    static TClockFunction clock;
    return clock;
}
} // namespace

QDateTime ClockNow()
{
    const TClockFunction& clock = InstalledClock();
    return clock ? clock() : QDateTime::currentDateTime();
}

TClockFunction SetClock(TClockFunction clock)
{
    TClockFunction previous = std::move(InstalledClock());
    InstalledClock() = std::move(clock);
    return previous;
}
