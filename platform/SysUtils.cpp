#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <climits>
#include <cmath>
#include <mutex>
#include <optional>

Exception::Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}

QString Trim(QStringView s)
{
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

QString ThousandsGrouped(double v, int precision)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    return c.toString(v, 'f', precision);
}

} // namespace

QString Format(const QString& format, std::initializer_list<FormatArg> args)
{
    const FormatArg* argv = args.begin();
    const int argc = static_cast<int>(args.size());
    QString out;
    out.reserve(format.size() + 16 * argc);
    int next = 0;
    const qsizetype n = format.size();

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
        if (i < n && format[i] == QLatin1Char(':')) {
            if (!first)
                first = 0;
            next = *first;
            first.reset();
            ++i;
            readNumber(first);
        }
        bool left = false;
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
            text = IntDigits(neg, mag, precision.value_or(0), type == 'x' ? 16 : 10, upper);
            break;
        }
        case 's': {
            const auto* p = std::get_if<QString>(&value);
            if (!p)
                BadFormat(format);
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
            const int prec = precision.value_or(type == 'g' ? 15 : 2);
            if (type == 'n')
                text = ThousandsGrouped(v, prec);
            else if (type == 'g')
                text = QString::number(v, 'g', prec);
            else
                text = QString::number(v, type, prec);
            break;
        }
        default:
            BadFormat(format);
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
    const long long ms = std::llround(t * MSecsPerDay);
    long long days = ms / MSecsPerDay;
    long long rest = ms % MSecsPerDay;
    if (rest < 0) // times before the epoch count their time of day from the same midnight
        rest = -rest;
    TTimeStamp ts;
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
    hour = ms / 3600000;
    ms %= 3600000;
    min = ms / 60000;
    ms %= 60000;
    sec = ms / 1000;
    msec = ms % 1000;
}

namespace {
std::mutex gParamsMutex;
std::optional<QStringList> gParams;

QStringList ProcessParams()
{
    if (QCoreApplication::instance())
        return QCoreApplication::arguments().mid(1);
    QFile f(QStringLiteral("/proc/self/cmdline"));
    QStringList list;
    if (f.open(QIODevice::ReadOnly)) {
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
