/*
 * Runtime helpers: trimming, a printf-like Format with index, width and precision, and date-time
 * values kept as a day count from kEpoch with the time of day as the fraction. DateTimeToTimeStamp
 * splits such a value into whole days and milliseconds, and DecodeTime and DateTimeToQDateTime
 * build on that split; FormatDateTime and the StrTo functions go through QDateTime under a
 * TFormatSettings. Params come from SetCommandLineParams once it was called, otherwise from the
 * running process.
 */
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>

#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

Exception::Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}

QString Trim(QStringView s)
{
    // Scans inward over whatever IsBlankOrControl accepts; all-blank input stops with b equal to e
    // and gives an empty string.
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlankOrControl(s[b]))
        ++b;
    while (e > b && IsBlankOrControl(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

QString TrimLeft(QStringView s)
{
    qsizetype b = 0;
    while (b < s.size() && IsBlankOrControl(s[b]))
        ++b;
    return s.mid(b).toString();
}

QStringList MemoLines(const QString& text)
{
    // A trailing newline ends the last line instead of starting an empty one: "a\nb\n" gives two
    // lines and "" an empty list; "\r" is kept.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString TrimRight(QStringView s)
{
    qsizetype e = s.size();
    while (e > 0 && IsBlankOrControl(s[e - 1]))
        --e;
    return s.left(e).toString();
}

namespace {

[[noreturn]] void BadFormat(const QString& format)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

QString Justify(QString text, int width, bool left)
{
    if (width > text.size())
        text = left ? text.leftJustified(width) : text.rightJustified(width);
    return text;
}

// Digits of a whole number with at least `precision` digits, the sign in front of the zeros.
QString IntDigits(bool neg, unsigned long long mag, int precision, int base, bool upper)
{
    QString digits = QString::number(mag, base);
    if (upper)
        digits = digits.toUpper();
    if (precision > digits.size())
        digits = digits.rightJustified(precision, QLatin1Char('0'));
    return neg ? QLatin1Char('-') + digits : digits;
}

// Restoring the default number options makes the C locale write ',' group separators, as in
// "1,234,567.89"; one pass then maps ',' to the thousand separator (dropped when null) and '.' to
// the decimal one, so swapped separators give "1.234.567,89" without the two replacements
// clashing.
QString ThousandsGrouped(double v, int precision, const TFormatSettings& fs)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    QString text = c.toString(v, 'f', precision);
    if (fs.ThousandSeparator == QLatin1Char(',') && fs.DecimalSeparator == QLatin1Char('.'))
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar ch : std::as_const(text)) {
        if (ch == QLatin1Char(',')) {
            if (!fs.ThousandSeparator.isNull())
                out += fs.ThousandSeparator;
        } else if (ch == QLatin1Char('.'))
            out += fs.DecimalSeparator;
        else
            out += ch;
    }
    return out;
}

QString WithDecimal(QString text, const TFormatSettings& fs)
{
    if (fs.DecimalSeparator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), fs.DecimalSeparator);
    return text;
}

const TFormatSettings& CSettings()
{
    // A default-constructed TFormatSettings, built once on first use and shared by every Format
    // call given no settings.
    static const TFormatSettings settings;
    return settings;
}

} // namespace

QString Format(const QString& format, std::initializer_list<FormatArg> args)
{
    return Format(format, args, CSettings());
}

// Each spec is "%[index:][-][width][.precision]type" with type d, u, x, s, f, e, g or n in any
// case ("X" for upper-case hex), "*" taking a number from the next argument, and "%%" writing "%".
// Specs take arguments in turn from next, which an index resets, so Format("%1:s %s", {"a", "b",
// "c"}) gives "b c". A missing or mistyped argument, an unknown type or a number above 100000
// raises EConvertError.
QString Format(const QString& format, std::initializer_list<FormatArg> args, const TFormatSettings& settings)
{
    const FormatArg* argv = args.begin();
    const int argc = static_cast<int>(args.size());
    QString out;
    out.reserve(format.size() + 16 * argc);
    int next = 0;
    const qsizetype n = format.size();

    // The argument for "*" must exist and be an integer, else BadFormat.
    auto intArg = [&](int idx) -> long long {
        if (idx >= argc)
            BadFormat(format);
        if (const auto* p = std::get_if<long long>(&argv[idx].Value()))
            return *p;
        BadFormat(format);
    };

    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = format[i];
        if (ch != QLatin1Char('%')) {
            out += ch;
            continue;
        }
        if (++i >= n)
            BadFormat(format);
        if (format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // Optional "index:", "-", width, ".precision".
        auto readNumber = [&](std::optional<int>& value) {
            if (i < n && format[i] == QLatin1Char('*')) {
                value = static_cast<int>(intArg(next++));
                ++i;
                return;
            }
            int v = 0;
            bool any = false;
            while (i < n && format[i].isDigit() && format[i].unicode() < 128) {
                v = v * 10 + (format[i].unicode() - '0');
                if (v > 100000)
                    BadFormat(format);
                any = true;
                ++i;
            }
            if (any)
                value = v;
        };
        std::optional<int> first;
        readNumber(first);
        // A number before ':' was the argument index, not the width; "%:" alone means index 0. The
        // width is then read afresh after the colon.
        if (i < n && format[i] == QLatin1Char(':')) {
            if (!first)
                first = 0;
            next = *first;
            first.reset();
            ++i;
            readNumber(first);
        }
        bool left = false;
        // '-' is looked for only when no width came first, so "%-8s" pads on the right while
        // "%8-s" fails at "-".
        if (!first && i < n && format[i] == QLatin1Char('-')) {
            left = true;
            ++i;
            readNumber(first);
        }
        std::optional<int> precision;
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            readNumber(precision);
            if (!precision)
                precision = 0;
        }
        if (i >= n)
            BadFormat(format);
        const int width = first.value_or(0);
        // Characters outside ASCII become 0, which no case matches, so they end in BadFormat.
        const char type = static_cast<char>(format[i].toLower().unicode() < 128 ? format[i].toLower().unicode() : 0);
        const bool upper = format[i] == QLatin1Char('X');
        if (next >= argc)
            BadFormat(format);
        const auto& value = argv[next++].Value();
        QString text;
        switch (type) {
        case 'd':
        case 'u':
        case 'x': {
            const auto* p = std::get_if<long long>(&value);
            if (!p)
                BadFormat(format);
            const long long v = *p;
            bool neg = false;
            unsigned long long mag;
            if (v >= 0)
                mag = static_cast<unsigned long long>(v);
            else if (type == 'd') {
                neg = true;
                mag = 0ULL - static_cast<unsigned long long>(v);
            } else if (v >= INT_MIN) // unsigned and hexadecimal forms of a negative 32-bit value
                mag = static_cast<unsigned int>(v);
            else
                mag = static_cast<unsigned long long>(v);
            // For u and x a value from INT_MIN to -1 is read as its 32-bit pattern, so -1 gives
            // "ffffffff" or 4294967295, and lower values as their 64-bit pattern. Precision is the
            // least digit count: "%.4x" of 255 gives "00ff".
            text = IntDigits(neg, mag, precision.value_or(0), type == 'x' ? 16 : 10, upper);
            break;
        }
        case 's': {
            const auto* p = std::get_if<QString>(&value);
            if (!p)
                BadFormat(format);
            // Precision cuts the string to that many characters; width only pads.
            text = precision ? p->left(*precision) : *p;
            break;
        }
        case 'f':
        case 'e':
        case 'g':
        case 'n': {
            double v;
            if (const auto* d = std::get_if<double>(&value))
                v = *d;
            else if (const auto* l = std::get_if<long long>(&value))
                v = static_cast<double>(*l);
            else
                BadFormat(format);
            // Integers are accepted here too. Without a precision f, e and n show 2 decimals and g
            // 15 significant digits.
            const int prec = precision.value_or(type == 'g' ? 15 : 2);
            if (type == 'n')
                text = ThousandsGrouped(v, prec, settings);
            else if (type == 'g')
                text = WithDecimal(QString::number(v, 'g', prec), settings);
            else
                text = WithDecimal(QString::number(v, type, prec), settings);
            break;
        }
        default: BadFormat(format);
        }
        out += Justify(std::move(text), width, left);
    }
    return out;
}

TDateTime Now()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate epoch(1899, 12, 30);
    const double days = static_cast<double>(epoch.daysTo(now.date()));
    return days + static_cast<double>(now.time().msecsSinceStartOfDay()) / MSecsPerDay;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    return (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / MSecsPerDay;
}

TDateTime EncodeDate(int year, int month, int day)
{
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(year, month, day)));
}

TTimeStamp DateTimeToTimeStamp(TDateTime t)
{
    // Rounds to whole milliseconds, then splits into days and time of day. Division truncates
    // toward zero, so -1.25 gives days -1 and minus a quarter of MSecsPerDay, made positive: the
    // day before the epoch with the same time of day that QDateTimeToDateTime encodes as -1.25.
    const long long ms = std::llround(t * MSecsPerDay);
    long long days = ms / MSecsPerDay;
    long long rest = ms % MSecsPerDay;
    if (rest < 0) // times before the epoch count their time of day from the same midnight
        rest = -rest;
    TTimeStamp ts;
    // DateDelta shifts the day count into the stamp's numbering; DateTimeToQDateTime subtracts it
    // again.
    ts.Date = static_cast<int>(DateDelta + days);
    ts.Time = static_cast<int>(rest);
    return ts;
}

double TimeStampToMSecs(const TTimeStamp& ts)
{
    return static_cast<double>(ts.Date) * MSecsPerDay + ts.Time;
}

void DecodeTime(TDateTime t, int& hour, int& min, int& sec, int& msec)
{
    int ms = DateTimeToTimeStamp(t).Time;
    // The time of day in milliseconds splits by fixed units: 45296789 gives 12 h, 34 min, 56 s and
    // 789 ms.
    hour = ms / 3600000;
    ms %= 3600000;
    min = ms / 60000;
    ms %= 60000;
    sec = ms / 1000;
    msec = ms % 1000;
}

namespace {
std::mutex gParamsMutex;
// Set by SetCommandLineParams; while empty, Params reads the process's own arguments on every
// call.
std::optional<QStringList> gParams;

QStringList ProcessParams()
{
    // With an application object its arguments are used, minus the program name at index 0.
    if (QCoreApplication::instance())
        return QCoreApplication::arguments().mid(1);
    QFile f(QStringLiteral("/proc/self/cmdline"));
    QStringList list;
    if (f.open(QIODevice::ReadOnly)) {
        // cmdline ends every argument with NUL, so splitting adds a trailing empty piece:
        // "prog\0a\0\0b\0" gives prog, a, "", b, "", and the loop keeps a, "", b, dropping the
        // program and only that last piece.
        const QList<QByteArray> parts = f.readAll().split('\0');
        for (qsizetype i = 1; i < parts.size(); ++i)
            if (i + 1 < parts.size() || !parts[i].isEmpty())
                list << QString::fromLocal8Bit(parts[i]);
    }
    return list;
}

QStringList Params()
{
    std::lock_guard lock(gParamsMutex);
    return gParams ? *gParams : ProcessParams();
}
} // namespace

int ParamCount()
{
    return static_cast<int>(Params().size());
}

QString ParamStr(int index)
{
    // Index 0 is the program path only when an application object exists; indexes outside 1 to
    // ParamCount give an empty string.
    if (index == 0)
        return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    const QStringList p = Params();
    return index >= 1 && index <= p.size() ? p[index - 1] : QString();
}

void SetCommandLineParams(const QStringList& params)
{
    std::lock_guard lock(gParamsMutex);
    gParams = params;
}

// ---------------------------------------------------------------------------------------------
// Date serials and date-time texts.

namespace {
const QDate kEpoch(1899, 12, 30);

QString Pad(int v, int width)
{
    return QString::number(v).rightJustified(width, QLatin1Char('0'));
}

bool StartsWithCI(QStringView text, qsizetype at, QLatin1StringView what)
{
    return text.mid(at).startsWith(what, Qt::CaseInsensitive);
}

// One pass over a pattern; "c" expands to the short date and long time formats.
void AppendFormatted(QString& out, QStringView f, const QDateTime& dt, const TFormatSettings& fs, int depth)
{
    // Tokens are runs of one letter, case ignored; quoted text is copied without its quotes, an
    // unclosed quote copying the rest. depth lets "ddddd", longer d runs and "c" nest through the
    // settings' formats for two levels only, so a format naming itself stops: at that depth such d
    // runs write nothing and "c" is copied as a letter.
    const QDate d = dt.date();
    const QTime t = dt.time();
    // A pattern holding an AM/PM part shows hours 1 to 12.
    const bool twelve = f.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                        f.contains(QLatin1String("a/p"), Qt::CaseInsensitive) ||
                        f.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
    bool lastWasHour = false;
    const qsizetype n = f.size();
    qsizetype i = 0;
    auto run = [&](QChar c) {
        qsizetype k = i;
        while (k < n && f[k].toLower() == c)
            ++k;
        return k - i;
    };
    while (i < n) {
        const QChar ch = f[i];
        const QChar lc = ch.toLower();
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            qsizetype k = i + 1;
            while (k < n && f[k] != ch)
                ++k;
            out += f.mid(i + 1, k - i - 1);
            i = k < n ? k + 1 : k;
            continue;
        }
        if (lc == QLatin1Char('d')) {
            const qsizetype len = run(lc);
            if (len == 1)
                out += QString::number(d.day());
            else if (len == 2)
                out += Pad(d.day(), 2);
            else if (len == 3)
                out += QLocale::c().dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else if (len == 4)
                out += QLocale::c().dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (len == 5 && depth < 2)
                AppendFormatted(out, fs.ShortDateFormat, dt, fs, depth + 1);
            else if (depth < 2)
                AppendFormatted(out, fs.LongDateFormat, dt, fs, depth + 1);
            i += len;
            lastWasHour = false;
        } else if (lc == QLatin1Char('m')) {
            const qsizetype len = run(lc);
            // Minutes when it follows an hour or comes before seconds.
            qsizetype k = i + len;
            while (k < n && !f[k].isLetter())
                ++k;
            // So "h:mm" and "mm:ss" give minutes while "mm/dd" gives the month; only letter tokens
            // clear lastWasHour, so a separator between hour and m does not. Runs of three or more
            // are always month names.
            const bool minutes = lastWasHour || (k < n && f[k].toLower() == QLatin1Char('s'));
            if (minutes && len <= 2)
                out += len == 1 ? QString::number(t.minute()) : Pad(t.minute(), 2);
            else if (len == 1)
                out += QString::number(d.month());
            else if (len == 2)
                out += Pad(d.month(), 2);
            else if (len == 3)
                out += QLocale::c().monthName(d.month(), QLocale::ShortFormat);
            else
                out += QLocale::c().monthName(d.month(), QLocale::LongFormat);
            i += len;
            lastWasHour = false;
        } else if (lc == QLatin1Char('y')) {
            const qsizetype len = run(lc);
            // One or two y give the year modulo 100 in two digits, three or more the year padded
            // to four.
            out += len <= 2 ? Pad(d.year() % 100, 2) : Pad(d.year(), 4);
            i += len;
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            const qsizetype len = run(lc);
            int h = t.hour();
            if (twelve) {
                // Hour 0 shows as 12 and 13 as 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += len == 1 ? QString::number(h) : Pad(h, 2);
            i += len;
            lastWasHour = true;
        } else if (lc == QLatin1Char('n')) {
            const qsizetype len = run(lc);
            out += len == 1 ? QString::number(t.minute()) : Pad(t.minute(), 2);
            i += len;
            lastWasHour = false;
        } else if (lc == QLatin1Char('s')) {
            const qsizetype len = run(lc);
            out += len == 1 ? QString::number(t.second()) : Pad(t.second(), 2);
            i += len;
            lastWasHour = false;
        } else if (lc == QLatin1Char('z')) {
            const qsizetype len = run(lc);
            // z and zz give milliseconds unpadded, zzz and longer padded to three digits.
            out += len >= 3 ? Pad(t.msec(), 3) : QString::number(t.msec());
            i += len;
            lastWasHour = false;
        } else if (lc == QLatin1Char('a') && StartsWithCI(f, i, QLatin1StringView("am/pm"))) {
            out += t.hour() < 12 ? fs.TimeAMString : fs.TimePMString;
            i += 5;
        } else if (lc == QLatin1Char('a') && StartsWithCI(f, i, QLatin1StringView("a/p"))) {
            // a/p writes a lower-case letter whatever the pattern's case; am/pm and ampm write the
            // settings' strings.
            out += QLatin1Char(t.hour() < 12 ? 'a' : 'p');
            i += 3;
        } else if (lc == QLatin1Char('a') && StartsWithCI(f, i, QLatin1StringView("ampm"))) {
            out += t.hour() < 12 ? fs.TimeAMString : fs.TimePMString;
            i += 4;
        } else if (lc == QLatin1Char('c') && depth < 2) {
            AppendFormatted(out, fs.ShortDateFormat, dt, fs, depth + 1);
            // The time is added only when not exactly midnight, so a bare date prints alone.
            if (t.msecsSinceStartOfDay() != 0) {
                out += QLatin1Char(' ');
                AppendFormatted(out, fs.LongTimeFormat, dt, fs, depth + 1);
            }
            ++i;
        } else if (ch == QLatin1Char('/')) {
            // '/' and ':' stand for the settings' separators and vanish when those are null.
            if (!fs.DateSeparator.isNull())
                out += fs.DateSeparator;
            ++i;
        } else if (ch == QLatin1Char(':')) {
            if (!fs.TimeSeparator.isNull())
                out += fs.TimeSeparator;
            ++i;
        } else {
            out += ch;
            ++i;
        }
    }
}

[[noreturn]] void NotADate(const QString& text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
}

// Reads an unsigned number at pos; false when there is none.
bool ScanNumber(QStringView s, qsizetype& pos, int& value, int& digits)
{
    value = 0;
    digits = 0;
    // The value takes at most the first 9 digits, keeping it inside int, while digits counts them
    // all: "0123456789" gives 12345678 and 10.
    while (pos < s.size() && s[pos].unicode() >= '0' && s[pos].unicode() <= '9') {
        if (digits < 9)
            value = value * 10 + (s[pos].unicode() - '0');
        ++digits;
        ++pos;
    }
    return digits > 0;
}

void SkipBlanks(QStringView s, qsizetype& pos)
{
    while (pos < s.size() && s[pos] == QLatin1Char(' '))
        ++pos;
}

bool ScanChar(QStringView s, qsizetype& pos, QChar c)
{
    SkipBlanks(s, pos);
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// The order of day, month and year in the short date format: "dmy", "mdy" or "ymd".
QString DateOrder(const TFormatSettings& fs)
{
    QString order;
    // Takes each of d, m and y at its first appearance: "dd/mm/yyyy" gives "dmy", "yyyy-mm-dd"
    // gives "ymd"; a format lacking one falls back to "mdy".
    for (QChar c : fs.ShortDateFormat) {
        const QChar l = c.toLower();
        if ((l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y')) && !order.contains(l))
            order += l;
    }
    if (order.size() != 3)
        return QStringLiteral("mdy");
    return order;
}

bool ScanDatePart(QStringView s, qsizetype& pos, const TFormatSettings& fs, QDate& date)
{
    // Accepts two or three numbers joined by the date separator, blanks allowed around it; one
    // number alone is no date.
    int n[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int count = 0;
    SkipBlanks(s, pos);
    if (!ScanNumber(s, pos, n[0], digits[0]))
        return false;
    count = 1;
    while (count < 3) {
        qsizetype save = pos;
        if (!ScanChar(s, pos, fs.DateSeparator)) {
            pos = save;
            break;
        }
        SkipBlanks(s, pos);
        if (!ScanNumber(s, pos, n[count], digits[count]))
            return false;
        ++count;
    }
    if (count < 2)
        return false;
    const QString order = DateOrder(fs);
    const int currentYear = QDate::currentDate().year();
    // Without a year the current one is used and yDigits stays 4, so the century window below does
    // not apply.
    int y = currentYear, m = 0, d = 0, yDigits = 4;
    if (count == 3) {
        for (int k = 0; k < 3; ++k) {
            if (order[k] == QLatin1Char('d'))
                d = n[k];
            else if (order[k] == QLatin1Char('m'))
                m = n[k];
            else {
                y = n[k];
                yDigits = digits[k];
            }
        }
    } else {
        // Day and month without a year, in the order the format has them.
        const bool dayFirst = order.indexOf(QLatin1Char('d')) < order.indexOf(QLatin1Char('m'));
        d = dayFirst ? n[0] : n[1];
        m = dayFirst ? n[1] : n[0];
    }
    if (yDigits <= 2) {
        // A year of up to two digits takes the window year's century. With current year 2030 and
        // window 50 the window year is 1980: "95" gives 1995, "05" gives 1905, below 1980, so
        // 2005. A window of 0 just takes the current century.
        const int window = currentYear - fs.TwoDigitYearCenturyWindow;
        y += (window / 100) * 100;
        if (fs.TwoDigitYearCenturyWindow > 0 && y < window)
            y += 100;
    }
    date = QDate(y, m, d);
    // QDate rejects impossible dates such as 31 February, which then read as no date.
    return date.isValid();
}

bool ScanTimePart(QStringView s, qsizetype& pos, const TFormatSettings& fs, QTime& time)
{
    // Reads h[:m[:s[.ms]]] and an optional AM or PM marker; each optional part that is absent puts
    // pos back before its separator.
    int h = 0, mi = 0, sec = 0, ms = 0, digits = 0;
    SkipBlanks(s, pos);
    if (!ScanNumber(s, pos, h, digits))
        return false;
    qsizetype save = pos;
    bool minutes = false;
    if (ScanChar(s, pos, fs.TimeSeparator)) {
        SkipBlanks(s, pos);
        if (!ScanNumber(s, pos, mi, digits))
            return false;
        minutes = true;
        save = pos;
        if (ScanChar(s, pos, fs.TimeSeparator)) {
            SkipBlanks(s, pos);
            if (!ScanNumber(s, pos, sec, digits))
                return false;
            save = pos;
            if (ScanChar(s, pos, fs.DecimalSeparator)) {
                SkipBlanks(s, pos);
                if (!ScanNumber(s, pos, ms, digits))
                    return false;
                // The fraction scales by its digit count: ".5" gives 500 ms and ".12345" gives
                // 123.
                while (digits > 3) {
                    ms /= 10;
                    --digits;
                }
                while (digits < 3) {
                    ms *= 10;
                    ++digits;
                }
            } else
                pos = save;
        } else
            pos = save;
    } else
        pos = save;
    SkipBlanks(s, pos);
    auto suffix = [&](const QString& mark) {
        return !mark.isEmpty() && s.mid(pos).startsWith(mark, Qt::CaseInsensitive) ? mark.size() : 0;
    };
    // The settings' marker is tried before plain AM or PM in any case. With a marker the hour must
    // be 1 to 12: 12 AM becomes 0, 12 PM stays 12.
    if (const qsizetype am = suffix(fs.TimeAMString); am > 0 || suffix(QStringLiteral("AM")) > 0) {
        if (h == 0 || h > 12)
            return false;
        h %= 12;
        pos += am > 0 ? am : 2;
    } else if (const qsizetype pm = suffix(fs.TimePMString); pm > 0 || suffix(QStringLiteral("PM")) > 0) {
        if (h == 0 || h > 12)
            return false;
        if (h < 12)
            h += 12;
        pos += pm > 0 ? pm : 2;
    } else if (!minutes) {
        // A bare number is no time of day.
        return false;
    }
    time = QTime(h, mi, sec, ms);
    return time.isValid();
}
} // namespace

TDateTime QDateTimeToDateTime(const QDateTime& value)
{
    // Before the epoch the fraction is subtracted, so the day before with fraction 0.25 gives
    // -1.25, which DateTimeToTimeStamp splits back into that day and time.
    const double days = static_cast<double>(kEpoch.daysTo(value.date()));
    const double frac = static_cast<double>(value.time().msecsSinceStartOfDay()) / MSecsPerDay;
    // Before the epoch the fraction still counts forward from that day's midnight.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    const TTimeStamp ts = DateTimeToTimeStamp(value);
    const QDate date = kEpoch.addDays(ts.Date - DateDelta);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(ts.Time));
}

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& settings)
{
    QString out;
    const QDateTime dt = DateTimeToQDateTime(value);
    // An empty format means "c": the short date, plus the long time unless it is midnight.
    AppendFormatted(out, format.isEmpty() ? QStringView(u"c") : QStringView(format), dt, settings, 0);
    return out;
}

TDateTime StrToDate(const QString& text, const TFormatSettings& settings)
{
    qsizetype pos = 0;
    QDate date;
    if (!ScanDatePart(text, pos, settings, date))
        NotADate(text);
    SkipBlanks(text, pos);
    if (pos != text.size())
        NotADate(text);
    return QDateTimeToDateTime(QDateTime(date, QTime(0, 0)));
}

TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings)
{
    qsizetype pos = 0;
    QDate date(kEpoch);
    QTime time(0, 0);
    qsizetype save = pos;
    // When no date reads, the text is read again from the start as a time alone on the epoch day,
    // so "10:30" gives only a fraction; after a date the time is optional.
    if (!ScanDatePart(text, pos, settings, date)) {
        // A time alone.
        date = kEpoch;
        pos = save;
        if (!ScanTimePart(text, pos, settings, time))
            NotADate(text);
    } else {
        SkipBlanks(text, pos);
        if (pos < text.size() && !ScanTimePart(text, pos, settings, time))
            NotADate(text);
    }
    SkipBlanks(text, pos);
    if (pos != text.size())
        NotADate(text);
    return QDateTimeToDateTime(QDateTime(date, time));
}

void SetSafeProcessDefaults()
{
    struct rlimit core;
    if (::getrlimit(RLIMIT_CORE, &core) == 0) {
        // Only the soft limit drops to 0, so a crash writes no core file with the process's
        // memory.
        core.rlim_cur = 0;
        ::setrlimit(RLIMIT_CORE, &core);
    }
    // With SIGXFSZ ignored, a write beyond the file size limit fails with an error instead of
    // ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

QString TakeEnvironmentVariable(const char* name)
{
    char* value = std::getenv(name);
    if (!value)
        return {};
    // Copied before the wipe, which overwrites the environment's storage in place; an unset and an
    // empty variable both give an empty string.
    const QString text = QString::fromLocal8Bit(value);
    // unsetenv only drops the pointer; the text itself stays where the kernel put it.
    ::explicit_bzero(value, std::strlen(value));
    ::unsetenv(name);
    return text;
}

QString TextFromFileBytes(const QByteArray& bytes)
{
    // Strict UTF-8 first; any invalid sequence makes the whole file read as Latin-1, which maps
    // every byte to a character. A leading U+FEFF, the decoded UTF-8 byte order mark, is then
    // dropped.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}
