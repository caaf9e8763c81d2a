/*
 * Tests the elapsed-time helpers. PadTwoDigits pads single-digit numbers. FormatMSecs and
 * FormatTimeDiff show the time of day of a millisecond count or of a difference, with hundredths.
 * MSecsBetween counts milliseconds between two TDateTime values. FormatSecondsDHMS splits seconds
 * into days, hours, minutes and seconds under a cap, and GetTimePart picks one time field. Each
 * test runs a table of cases in a loop and streams the input into the failure message.
 */
#include "core/util/ElapsedTime.h"

#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Shows QStrings readably in failure messages.
std::string S(const QString& s)
{
    return s.toStdString();
}

TEST(PadTwoDigits, PrefixesZeroToSingleDigitValues)
{
    // Only a plain digit string whose value is below 10 gains one zero. "07" becomes "007" because
    // its value is 7, while "-5", "1.5" and non-digits stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "00"},
        {"7", "07"},
        {"9", "09"},
        {"10", "10"},
        {"700", "700"},
        // The value, not the length, decides.
        {"07", "007"},
        {"", ""},
        {"x", "x"},
        {"-5", "-5"},
        {"1.5", "1.5"},
        // Over-long digit strings must neither overflow nor raise.
        {"00000000000000000000009", "000000000000000000000009"},
        {"99999999999999999999999", "99999999999999999999999"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(S(PadTwoDigits(QString::fromLatin1(text))), expected) << text;
}

// The four %s slots take hours, minutes, seconds and hundredths, each already padded to two
// digits.
const QString kTimeFormat = QStringLiteral("%s:%s:%s.%s");

TEST(FormatMSecs, ShowsTimeOfDayWithHundredths)
{
    // For example, 65070 ms is 65 s, which shows as 00:01:05, and 70 ms gives 7 hundredths, ".07".
    // For 1005 ms the 5 ms are cut to ".00", not rounded up.
    const std::pair<double, const char*> cases[] = {
        {0, "00:00:00.00"},
        {7, "00:00:00.00"},
        {70, "00:00:00.07"},
        {700, "00:00:00.70"},
        {999, "00:00:00.99"},
        {1005, "00:00:01.00"},
        {65007, "00:01:05.00"},
        {65070, "00:01:05.07"},
        {3599999, "00:59:59.99"},
        {3600000, "01:00:00.00"},
        {45296780, "12:34:56.78"},
        {86399990, "23:59:59.99"},
        // Only the time of day is shown: 25 hours read as 1 hour.
        {90000000, "01:00:00.00"},
        // Fractions of a millisecond round to the nearest one before anything is cut.
        {65069.9999, "00:01:05.07"},
        {59999.6, "00:01:00.00"},
        {1004.4, "00:00:01.00"},
    };
    for (const auto& [ms, expected] : cases)
        EXPECT_EQ(S(FormatMSecs(kTimeFormat, ms)), expected) << ms;
}

// Dividing down to days and back leaves counts like 65069.99999; truncating those showed
// 65070 ms as .06. Every millisecond of the first minutes and the last of the day is checked.
TEST(FormatMSecs, HundredthsNotLostToInexactDayFraction)
{
    // The reference uses integer arithmetic only. For example, 45296780 gives 12 h, 34 min, 56 s
    // and 780 / 10 = 78 hundredths.
    auto expected = [](long long ms) {
        ms %= MSecsPerDay;
        return QString::asprintf("%02lld:%02lld:%02lld.%02lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                                 ms % 1000 / 10);
    };
    std::vector<long long> counts;
    // This loop covers every millisecond of the first 130 seconds, a little over two minutes.
    for (long long ms = 0; ms < 130000; ++ms)
        counts.push_back(ms);
    // This loop adds the last three seconds before midnight, where the day fraction is largest.
    for (long long ms = MSecsPerDay - 3000; ms < MSecsPerDay; ++ms)
        counts.push_back(ms);
    int failures = 0;
    for (long long ms : counts) {
        const QString got = FormatMSecs(kTimeFormat, static_cast<double>(ms));
        // Only the first five mismatches are reported, to keep the output short. Any single
        // mismatch still fails the test.
        if (got != expected(ms) && ++failures <= 5)
            ADD_FAILURE() << ms << " ms gave " << S(got) << ", expected " << S(expected(ms));
    }
}

TEST(FormatTimeDiff, ShowsTimeOfDayOfTheDifference)
{
    // TDateTime counts days with the time as a fraction, so day + 1 is the next midnight.
    const TDateTime day = EncodeDate(2004, 3, 1);
    struct Case {
        TDateTime t1, t2;
        const char* expected;
    };
    // Only the time of day of t2 − t1 is shown. From 23:00 to 01:30 the next day is 02:30, while
    // 08:00 to 09:00 the next day is 25 h, which shows as 01:00.
    const Case cases[] = {
        {day + EncodeTime(10, 0, 0, 0), day + EncodeTime(11, 2, 3, 450), "01:02:03.45"},
        {day + EncodeTime(10, 0, 0, 0), day + EncodeTime(10, 0, 0, 0), "00:00:00.00"},
        {day + EncodeTime(10, 0, 0, 0), day + EncodeTime(10, 1, 5, 70), "00:01:05.07"},
        {day + EncodeTime(10, 0, 0, 0), day + EncodeTime(10, 0, 1, 5), "00:00:01.00"},
        // Across midnight, and more than a day apart.
        {day + EncodeTime(23, 0, 0, 0), day + 1 + EncodeTime(1, 30, 0, 0), "02:30:00.00"},
        {day + EncodeTime(8, 0, 0, 0), day + 1 + EncodeTime(9, 0, 0, 0), "01:00:00.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(FormatTimeDiff(kTimeFormat, c.t1, c.t2)), c.expected);
}

TEST(MSecsBetween, CountsWholeMillisecondsFromT1ToT2)
{
    const TDateTime day = EncodeDate(2010, 6, 15);
    struct Case {
        TDateTime t1, t2;
        double expected;
    };
    // The sign follows t2 − t1. From 23:59:59.999 to the next midnight is 1 ms, and three whole
    // days give 3 × MSecsPerDay.
    const Case cases[] = {
        {day + EncodeTime(12, 0, 0, 0), day + EncodeTime(12, 0, 0, 1), 1},
        {day + EncodeTime(12, 0, 0, 0), day + EncodeTime(12, 1, 5, 70), 65070},
        {day + EncodeTime(12, 0, 0, 1), day + EncodeTime(12, 0, 0, 0), -1},
        {day + EncodeTime(23, 59, 59, 999), day + 1, 1},
        {day, day + 3, 3.0 * MSecsPerDay},
        {EncodeDate(1899, 12, 30), EncodeDate(1899, 12, 30), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MSecsBetween(c.t1, c.t2), c.expected);
}

TEST(FormatSecondsDHMS, SplitsIntoDaysHoursMinutesSeconds)
{
    // "%.2d" pads each number to at least two digits, while the day count may grow wider.
    const QString fmt = QStringLiteral("%.2d:%.2d:%.2d:%.2d");
    // For example, 90061 = 86400 + 3600 + 60 + 1. The cap 3499999999 = 40509 × 86400 + 22399, and
    // 22399 = 6 h + 13 min + 19 s.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "00:00:00:00"},
        {59, "00:00:00:59"},
        {86399, "00:23:59:59"},
        {86400, "01:00:00:00"},
        {90061, "01:01:01:01"},
        // Large counts are capped just below 3,500,000,000 seconds.
        {3499999998LL, "40509:06:13:18"},
        {3499999999LL, "40509:06:13:19"},
        {3500000000LL, "40509:06:13:19"},
        {3600000000LL, "40509:06:13:19"},
        {INT64_MAX, "40509:06:13:19"},
        // Beyond 32 bits but under the cap: no 32-bit truncation on the way.
        {3000000000LL, "34722:05:20:00"},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(S(FormatSecondsDHMS(fmt, seconds)), expected) << seconds;
}

TEST(GetTimePart, PicksOnePartOfTheTimeOfDay)
{
    // Parts 0 to 3 are hour, minute, second and millisecond. Any other index gives 0.
    const TDateTime t = EncodeDate(2001, 2, 3) + EncodeTime(13, 24, 35, 467);
    const std::pair<int, int> cases[] = {{0, 13}, {1, 24}, {2, 35}, {3, 467}, {4, 0}, {9, 0}, {255, 0}};
    for (const auto& [part, expected] : cases)
        EXPECT_EQ(GetTimePart(static_cast<unsigned char>(part), t), expected) << part;
}

} // namespace
