// Runtime helpers the system's code expects of its platform: the general exception class,
// blank trimming, Format with printf-style specifiers, date-time values and the command line.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <variant>

// The general exception class: every failure of the system carries a fixed English message.
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// A text that does not convert to the requested number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The text of a file's bytes: UTF-8, or Latin-1 when they are not valid UTF-8 (a file of a
// one-byte code page); a leading byte-order mark is dropped.
QString TextFromFileBytes(const QByteArray& bytes);

// The lines of an edit's text as a memo counts them: a final line break starts no line of its
// own, and an empty text has none.
QStringList MemoLines(const QString& text);

// Blank trimming as the system means it: every character up to and including the blank (32)
// counts, so tabs and line breaks go too, while non-breaking spaces stay.
QString Trim(QStringView s);
QString TrimLeft(QStringView s);
QString TrimRight(QStringView s);
inline bool IsBlankOrControl(QChar c)
{
    return c.unicode() <= 32;
}

// One argument of Format.
class FormatArg {
public:
    FormatArg(int v) : FValue(static_cast<long long>(v)) {}
    FormatArg(unsigned v) : FValue(static_cast<long long>(v)) {}
    FormatArg(long v) : FValue(static_cast<long long>(v)) {}
    FormatArg(long long v) : FValue(v) {}
    FormatArg(double v) : FValue(v) {}
    FormatArg(const QString& v) : FValue(v) {}
    FormatArg(const char* v) : FValue(QString::fromUtf8(v)) {}
    const std::variant<long long, double, QString>& Value() const { return FValue; }

private:
    std::variant<long long, double, QString> FValue;
};

// The regional settings that formatting and parsing follow. The defaults are the C settings;
// platform/Locale gives the user's.
struct TFormatSettings {
    QString CurrencyString = QStringLiteral("$");
    int CurrencyFormat = 0; // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int NegCurrFormat = 0;  // 0 "($1)" ... 15 "(1 $)", as the Windows settings number them
    int CurrencyDecimals = 2;
    QChar ThousandSeparator = QLatin1Char(',');
    QChar DecimalSeparator = QLatin1Char('.');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    // Date-time patterns in the letters FormatDateTime reads (d m y h n s z, "am/pm", "ampm").
    QString ShortDateFormat = QStringLiteral("M/d/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, MMMM d, yyyy");
    QString ShortTimeFormat = QStringLiteral("h:nn AMPM");
    QString LongTimeFormat = QStringLiteral("h:nn:ss AMPM");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    // Century window of two-digit years: a year within 50 years of now.
    int TwoDigitYearCenturyWindow = 50;
};

// Format specifiers "%" [index ":"] ["-"] [width] ["." precision] type, type one of
// d u x X s f e g n; "%%" is a percent sign; "*" takes width or precision from the arguments.
// A wrong or missing argument raises EConvertError. Numbers use "." and "," unless settings are
// given.
QString Format(const QString& format, std::initializer_list<FormatArg> args);
QString Format(const QString& format, std::initializer_list<FormatArg> args, const TFormatSettings& settings);

// Date-time values: days since 30 December 1899, the fraction being the time of day.
using TDateTime = double;
constexpr long long MSecsPerDay = 86400000;
// Days from 1 January of year 1 to 30 December 1899.
constexpr int DateDelta = 693594;

struct TTimeStamp {
    int Time = 0; // milliseconds since midnight
    int Date = 0; // days since 1 January of year 1, plus one
};

TDateTime Now();
// Date serials and Qt dates: whole days since 30 December 1899, the fraction the time of day.
TDateTime QDateTimeToDateTime(const QDateTime& value);
QDateTime DateTimeToQDateTime(TDateTime value);
// The date-time pattern letters of the system: d dd ddd dddd (day, weekday names), m mm mmm
// mmmm (month; minutes right after h or before s), yy yyyy, h hh, n nn, s ss, z zzz, "am/pm",
// "a/p", "ampm" (the settings' strings), "c" (short date and long time), "/" and ":" (the
// separators), quoted text; other characters stand for themselves.
QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& settings);
// Reads a date (or date and time) written in the order of the settings' short date format, with
// its date and time separators and AM/PM strings; raises EConvertError for any other text.
TDateTime StrToDate(const QString& text, const TFormatSettings& settings);
TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDate(int year, int month, int day);
// Hour, minute, second and millisecond of the time of day, rounded to the millisecond.
void DecodeTime(TDateTime t, int& hour, int& min, int& sec, int& msec);
TTimeStamp DateTimeToTimeStamp(TDateTime t);
double TimeStampToMSecs(const TTimeStamp& ts);

// The program's command line without the program itself, as ParamStr(1..ParamCount) reads it.
// Taken from the running application; SetCommandLineParams replaces it (start-up and tests).
int ParamCount();
QString ParamStr(int index);
void SetCommandLineParams(const QStringList& params);

// Process-wide defaults set first thing at start: no core dump (it would hold passwords in clear),
// and a write past the file-size limit fails with EFBIG, reported like any failed write, instead
// of SIGXFSZ ending the process.
void SetSafeProcessDefaults();

// The value of an environment variable, which is then removed from the environment and wiped
// from the memory /proc/<pid>/environ shows: programs started later do not inherit it and other
// readers do not see it. Empty when it is not set.
QString TakeEnvironmentVariable(const char* name);
