// The wall clock that the workbench's timings read: statement times, the elapsed-time label and
// the session log's stamps. A test puts a scripted clock in its place.
#pragma once

#include <QDateTime>

#include <functional>

using TClockFunction = std::function<QDateTime()>;

// The time now, from the clock in use.
QDateTime ClockNow();
// Installs a clock (null restores the system clock); returns the previous one (null for the
// system clock).
TClockFunction SetClock(TClockFunction clock);
