#include "core/util/ElapsedTime.h"

#include "core/util/NumericText.h"

#include <cmath>

namespace {
// The four texts of an elapsed time. DecodeTime rounds to whole milliseconds, so the
// hundredths come from an exact count and 65070 ms never shows as .06.
QString FormatTimeOfDay(const QString& Fmt, TDateTime t)
{
    int hour = 0, min = 0, sec = 0, msec = 0;
    DecodeTime(t, hour, min, sec, msec);
    return Format(Fmt, {PadTwoDigits(QString::number(hour)), PadTwoDigits(QString::number(min)),
                        PadTwoDigits(QString::number(sec)), PadTwoDigits(QString::number(msec / 10))});
}
} // namespace

QString FormatTimeDiff(const QString& Fmt, TDateTime T1, TDateTime T2)
{
    return FormatTimeOfDay(Fmt, T2 - T1);
}

double MSecsBetween(TDateTime T1, TDateTime T2)
{
    return std::round(TimeStampToMSecs(DateTimeToTimeStamp(T2))) - TimeStampToMSecs(DateTimeToTimeStamp(T1));
}

QString FormatMSecs(const QString& Fmt, double MSecs)
{
    return FormatTimeOfDay(Fmt, MSecs / 1000 / 60 / 60 / 24);
}

QString FormatSecondsDHMS(const QString& Fmt, int64_t Seconds)
{
    // Keeps the day count within what the callers' layouts were made for.
    const int64_t s = Seconds >= 3500000000LL ? 3499999999LL : Seconds;
    const long long days = s / 86400;
    const long long hours = s % 86400 / 3600;
    const long long minutes = s % 86400 % 3600 / 60;
    const long long seconds = s % 86400 % 3600 % 60;
    return Format(Fmt, {days, hours, minutes, seconds});
}

int GetTimePart(unsigned char Part, TDateTime Time)
{
    int hour = 0, min = 0, sec = 0, msec = 0;
    DecodeTime(Time, hour, min, sec, msec);
    switch (Part) {
    case 0: return hour;
    case 1: return min;
    case 2: return sec;
    case 3: return msec;
    default: return 0;
    }
}

QString PadTwoDigits(const QString& Text)
{
    if (!IsNumericStr(Text, false, false))
        return Text;
    // The value is at most 9 when at most one digit is left after the leading zeros; this
    // needs no conversion, so an over-long digit string cannot overflow.
    qsizetype firstNonZero = 0;
    while (firstNonZero < Text.size() && Text[firstNonZero] == u'0')
        ++firstNonZero;
    return Text.size() - firstNonZero <= 1 ? u'0' + Text : Text;
}
