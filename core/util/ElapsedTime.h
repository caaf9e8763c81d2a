// Elapsed-time texts. The four arguments are hours, minutes, seconds and hundredths of a
// second of the time of day, as texts of at least two digits ("%s:%s:%s.%s").
#pragma once

#include "platform/SysUtils.h"

#include <QString>

#include <cstdint>

QString FormatTimeDiff(const QString& Fmt, TDateTime T1, TDateTime T2);
double MSecsBetween(TDateTime T1, TDateTime T2);
QString FormatMSecs(const QString& Fmt, double MSecs);
// Days, hours, minutes and seconds as four integer arguments ("%.2d:%.2d:%.2d:%.2d").
QString FormatSecondsDHMS(const QString& Fmt, int64_t Seconds);
// 0 hour, 1 minute, 2 second, 3 millisecond of Time's time of day; other parts give 0.
int GetTimePart(unsigned char Part, TDateTime Time);
QString PadTwoDigits(const QString& Text);
