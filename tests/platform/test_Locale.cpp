// Regional settings from the locale with the settings store's overrides, and the date, time and
// number texts formatted and read by them.
#include "platform/Locale.h"
#include "platform/Registry.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Overrides written to the user's International key in the temporary store must replace the
// locale's values. An empty s1159 still overrides and clears TimeAMString. A non-numeric
// iCurrDigits and a non-string sTime are skipped, so those fields keep what the locale gave.
TEST(RegionalSettings, OverridesUnderInternationalWinOverTheLocale)
{
    TempEnvironment env;
    // Read inside the same environment before any override exists, so it holds the pure locale
    // values to compare against.
    const TFormatSettings plain = RegionalSettings();
    {
        // The block ends the TRegistry before RegionalSettings reads the store.
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Control Panel\\International"), true));
        reg.WriteString(QStringLiteral("sDecimal"), QStringLiteral(","));
        reg.WriteString(QStringLiteral("sThousand"), QStringLiteral("."));
        reg.WriteString(QStringLiteral("sShortDate"), QStringLiteral("dd.MM.yyyy"));
        reg.WriteString(QStringLiteral("sDate"), QStringLiteral("."));
        reg.WriteString(QStringLiteral("sTimeFormat"), QStringLiteral("HH:mm:ss"));
        reg.WriteString(QStringLiteral("s1159"), QString());
        reg.WriteString(QStringLiteral("sCurrency"), QStringLiteral("€"));
        reg.WriteString(QStringLiteral("iCurrency"), QStringLiteral("3"));
        reg.WriteString(QStringLiteral("iNegCurr"), QStringLiteral("8"));
        reg.WriteString(QStringLiteral("iCurrDigits"), QStringLiteral("x")); // unreadable: the locale's
        reg.WriteInteger(QStringLiteral("sTime"), 5);                        // not a string: ignored
    }
    const TFormatSettings fs = RegionalSettings();
    EXPECT_EQ(fs.DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(fs.ThousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(fs.ShortDateFormat, QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(fs.DateSeparator, QLatin1Char('.'));
    // The stored Windows pattern is converted to the library's letters: HH becomes hh and the
    // minutes mm become nn.
    EXPECT_EQ(fs.LongTimeFormat, QStringLiteral("hh:nn:ss"));
    EXPECT_TRUE(fs.TimeAMString.isEmpty());
    EXPECT_EQ(fs.CurrencyString, QStringLiteral("€"));
    EXPECT_EQ(fs.CurrencyFormat, 3);
    EXPECT_EQ(fs.NegCurrFormat, 8);
    EXPECT_EQ(fs.CurrencyDecimals, plain.CurrencyDecimals);
    EXPECT_EQ(fs.TimeSeparator, plain.TimeSeparator);
}

TEST(RegionalSettings, TakenFromALocale)
{
    const TFormatSettings de = LocaleFormatSettings(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(de.ThousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(de.DateSeparator, QLatin1Char('.'));
    EXPECT_EQ(de.CurrencyString, QStringLiteral("€"));
    EXPECT_EQ(de.CurrencyFormat, 3);
    EXPECT_EQ(de.CurrencyDecimals, 2);
    const TFormatSettings us = LocaleFormatSettings(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(us.CurrencyFormat, 0);
    EXPECT_EQ(us.TimeAMString, QStringLiteral("AM"));
    // The US long time pattern is 12-hour, so after conversion it carries the AMPM marker.
    EXPECT_TRUE(us.LongTimeFormat.contains(QLatin1String("AMPM"))) << us.LongTimeFormat.toStdString();
}

TEST(PatternConversion, WindowsAndQtTimePatternsUseTheSystemsLetters)
{
    // Windows 'tt' and Qt 'AP' both become AMPM, the minutes 'mm' become 'nn', 'HH' becomes 'hh',
    // and quoted text passes through.
    const std::pair<const char*, const char*> cases[] = {
        {"h:mm:ss tt", "h:nn:ss AMPM"}, {"HH:mm", "hh:nn"}, {"h:mm AP", "h:nn AMPM"}, {"HH'h'mm", "hh'h'nn"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(WindowsTimePattern(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(FormatDateTime, WritesEachPatternLetter)
{
    TFormatSettings fs;
    fs.DateSeparator = QLatin1Char('-');
    fs.TimeSeparator = QLatin1Char('.');
    // A TDateTime is a day serial, so adding the time serial gives that moment on that day.
    const TDateTime pm = EncodeDate(2024, 2, 9) + EncodeTime(13, 5, 7, 42);
    const TDateTime am = EncodeDate(1999, 12, 31) + EncodeTime(0, 30, 0, 0);
    struct Case {
        const char* Format;
        TDateTime Value;
        const char* Text;
    };
    // '/' prints DateSeparator and ':' prints TimeSeparator. After 'h', 'mm' means minutes. An
    // am/pm marker switches to 12-hour, so 13:05 prints as 1 and 00:30 as 12. Quoted text is
    // literal. "c" prints the short date and long time, or only the date when the time is zero.
    // Serial 0 is 1899-12-30.
    const Case cases[] = {
        {"d/m/yy", pm, "9-2-24"},
        {"dd/mm/yyyy hh:nn:ss.zzz", pm, "09-02-2024 13.05.07.042"},
        {"h:mm am/pm", pm, "1.05 PM"},
        {"h:mm AMPM", am, "12.30 AM"},
        {"h:n a/p", am, "12.30 a"},
        {"ddd, mmm d", pm, "Fri, Feb 9"},
        {"dddd mmmm", am, "Friday December"},
        {"'d' \"m\" d", pm, "d m 9"},
        {"c", pm, "2-9-2024 1.05.07 PM"},
        {"c", EncodeDate(2024, 2, 9), "2-9-2024"},
        {"yyyy-mm-dd", EncodeDate(1899, 12, 30), "1899-12-30"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromLatin1(c.Format), c.Value, fs), QString::fromLatin1(c.Text)) << c.Format;
}

TEST(StrToDateTime, ReadsTheSettingsOrderAndRefusesTheRest)
{
    // Default settings read month first, as the 2/29/2024 case shows.
    TFormatSettings mdy;
    TFormatSettings dmy;
    dmy.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    dmy.DateSeparator = QLatin1Char('.');
    struct Case {
        const TFormatSettings* Settings;
        const char* Text;
        double Value; // -1: refused
    };
    // A day past the month's end, an hour over 12 with PM, trailing text, an empty text and a lone
    // number are all refused. Two-digit years 99 and 03 become 1999 and 2003.
    const Case cases[] = {
        {&mdy, "2/29/2024", EncodeDate(2024, 2, 29)},
        {&mdy, "2/30/2024", -1},
        {&dmy, "31.12.1999", EncodeDate(1999, 12, 31)},
        {&dmy, "31.12.99", EncodeDate(1999, 12, 31)},
        {&dmy, "1.2.03", EncodeDate(2003, 2, 1)},
        {&mdy, "1/2/2003 1:30 PM", EncodeDate(2003, 1, 2) + EncodeTime(13, 30, 0, 0)},
        {&mdy, "1/2/2003 12:00:01 am", EncodeDate(2003, 1, 2) + EncodeTime(0, 0, 1, 0)},
        {&mdy, "1/2/2003 13:00 PM", -1},
        {&mdy, "23:59:58", EncodeTime(23, 59, 58, 0)},
        {&mdy, "1/2/2003 x", -1},
        {&mdy, "", -1},
        {&mdy, "5", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const QString text = QString::fromLatin1(c.Text);
        if (c.Value < 0) {
            EXPECT_THROW(StrToDateTime(text, *c.Settings), EConvertError);
            continue;
        }
        // EXPECT_NEAR is used because the time part is a fraction of a day and may not come back
        // bit for bit.
        EXPECT_NEAR(StrToDateTime(text, *c.Settings), c.Value, 1e-9);
    }
    // StrToDate refuses a text that also carries a time.
    EXPECT_THROW(StrToDate(QStringLiteral("1/2/2003 1:30"), mdy), EConvertError);
}

TEST(FormatWithSettings, NumbersUseTheSeparatorsGiven)
{
    TFormatSettings fs;
    fs.DecimalSeparator = QLatin1Char(',');
    fs.ThousandSeparator = QLatin1Char('.');
    // %n groups thousands and defaults to two decimals, so 1234567.891 gives "1.234.567,89". %.1f
    // rounds 2.25 to "2,3".
    EXPECT_EQ(Format(QStringLiteral("%n|%.1f|%g|%.0n"), {1234567.891, 2.25, 0.5, 1234.0}, fs),
              QStringLiteral("1.234.567,89|2,3|0,5|1.234"));
    // Without a settings argument, '.' and ',' are used.
    EXPECT_EQ(Format(QStringLiteral("%n"), {1234.5}), QStringLiteral("1,234.50"));
    // A null ThousandSeparator turns grouping off.
    fs.ThousandSeparator = QChar();
    EXPECT_EQ(Format(QStringLiteral("%.0n"), {1234567.0}, fs), QStringLiteral("1234567"));
}

TEST(DateSerials, QtDatesAndSerialsMeetAtTheEpoch)
{
    const QDateTime dt(QDate(2024, 2, 29), QTime(6, 0));
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(dt), 45351.25);
    EXPECT_EQ(DateTimeToQDateTime(45351.25), dt);
    EXPECT_EQ(DateTimeToQDateTime(0).date(), QDate(1899, 12, 30));
    EXPECT_EQ(DateTimeToQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
}

} // namespace
