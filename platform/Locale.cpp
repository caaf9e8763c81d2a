/*
 * Builds TFormatSettings from a QLocale, then lets string values under the user's registry key
 * override single fields. LocaleFormatSettings reads separators, patterns, AM/PM texts and the
 * currency layout off how the locale formats sample numbers. WindowsDatePattern and
 * WindowsTimePattern turn Qt patterns into FormatDateTime letters. RegionalSettings starts from
 * the system locale and replaces each field whose registry value is present, so a missing key
 * leaves the locale's settings unchanged.
 */
#include "platform/Locale.h"

#include "platform/Registry.h"

namespace {

const QString kInternationalKey = QStringLiteral("\\Control Panel\\International");

QChar FirstChar(const QString& s)
{
    // An empty string gives the null QChar, not an out-of-range index.
    return s.isEmpty() ? QChar() : s[0];
}

// The first character of a date or time pattern that is not a pattern letter or quote.
QChar SeparatorOf(const QString& pattern, QChar fallback)
{
    // Spaces are skipped too, so "dd.MM.yyyy" gives '.', while "d MMMM yyyy" has no such character
    // and gives the fallback.
    for (QChar c : pattern)
        if (!c.isLetter() && c != QLatin1Char(' ') && c != QLatin1Char('\'') && c != QLatin1Char('"'))
            return c;
    return fallback;
}

// Positive and negative currency formats, read off how the locale writes 1 and -1.
void CurrencyFormats(const QLocale& locale, TFormatSettings& fs)
{
    const QString sym = locale.currencySymbol();
    if (sym.isEmpty())
        return;
    const QString pos = locale.toCurrencyString(1.0, sym, 0);
    const QString one = locale.toString(1);
    // For "$1" the symbol comes first, so the layout is 0, or 2 with a space; "1 €" gives 3.
    const bool before = pos.indexOf(sym) < pos.indexOf(one);
    const bool spaced = pos.contains(QLatin1Char(' ')) || pos.contains(QChar(0xA0)) || pos.contains(QChar(0x202F));
    fs.CurrencyFormat = before ? (spaced ? 2 : 0) : (spaced ? 3 : 1);
    QString neg = locale.toCurrencyString(-1.0, sym, 0);
    // The text is normalised to the table's spelling: every kind of space becomes ' ', the
    // locale's minus becomes '-' and the symbol becomes '$'. So "-€1" turns into "-$1", which is
    // index 1. With no match, NegCurrFormat keeps its earlier value.
    neg.replace(QChar(0xA0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
    neg.replace(locale.negativeSign(), QStringLiteral("-"));
    neg.replace(sym, QStringLiteral("$"));
    static const char* const kNegative[] = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)", "-1$",  "1-$",   "1$-",
                                            "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
    for (int i = 0; i < 16; ++i)
        if (neg == QLatin1String(kNegative[i]))
            fs.NegCurrFormat = i;
}

int CurrencyDecimalsOf(const QLocale& locale)
{
    const QString text = locale.toCurrencyString(1.0);
    // Counts the digits after the last decimal point of the formatted 1, so "$1.00" gives 2; with
    // no decimal point the result is 0.
    const qsizetype dot = text.lastIndexOf(locale.decimalPoint());
    if (dot < 0)
        return 0;
    int digits = 0;
    for (qsizetype i = dot + 1; i < text.size() && text[i].isDigit(); ++i)
        ++digits;
    return digits;
}

QString AmPmPattern(QString pattern)
{
    // Qt's and Windows' AM/PM marks become the settings' strings.
    for (const char* mark : {"AP", "ap", "A", "a", "tt", "t"}) {
        const qsizetype at = pattern.indexOf(QLatin1String(mark));
        if (at >= 0) {
            pattern.replace(at, static_cast<qsizetype>(qstrlen(mark)), QStringLiteral("AMPM"));
            break;
        }
    }
    return pattern;
}

} // namespace

QString WindowsDatePattern(const QString& pattern)
{
    // The letters d, M and y mean the same; only quoting differs, which both write with '.
    return pattern;
}

QString WindowsTimePattern(const QString& pattern)
{
    QString p = AmPmPattern(pattern);
    QString out;
    bool quoted = false;
    // Text between single quotes is copied unchanged; outside quotes H becomes h and m becomes n,
    // so "HH:mm:ss" gives "hh:nn:ss".
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
        } else if (quoted)
            out += c;
        else if (c == QLatin1Char('H'))
            out += QLatin1Char('h');
        else if (c == QLatin1Char('m'))
            out += QLatin1Char('n');
        else
            out += c;
    }
    return out;
}

TFormatSettings LocaleFormatSettings(const QLocale& locale)
{
    TFormatSettings fs;
    fs.DecimalSeparator = FirstChar(locale.decimalPoint());
    fs.ThousandSeparator = FirstChar(locale.groupSeparator());
    fs.ShortDateFormat = WindowsDatePattern(locale.dateFormat(QLocale::ShortFormat));
    fs.LongDateFormat = WindowsDatePattern(locale.dateFormat(QLocale::LongFormat));
    fs.ShortTimeFormat = WindowsTimePattern(locale.timeFormat(QLocale::ShortFormat));
    fs.LongTimeFormat = WindowsTimePattern(locale.timeFormat(QLocale::LongFormat));
    // Qt's long time formats name the time zone, which the system never shows.
    for (QString* f : {&fs.ShortTimeFormat, &fs.LongTimeFormat}) {
        // "AMPM" contains no 't', so the AM/PM mark written by AmPmPattern survives this removal.
        f->remove(QLatin1Char('t'));
        *f = f->trimmed();
    }
    // The separators come from the locale's patterns only; the overrides below change them only
    // through sDate and sTime, never through overridden patterns.
    fs.DateSeparator = SeparatorOf(fs.ShortDateFormat, QLatin1Char('/'));
    fs.TimeSeparator = SeparatorOf(fs.LongTimeFormat, QLatin1Char(':'));
    fs.TimeAMString = locale.amText();
    fs.TimePMString = locale.pmText();
    fs.CurrencyString = locale.currencySymbol();
    fs.CurrencyDecimals = CurrencyDecimalsOf(locale);
    CurrencyFormats(locale, fs);
    return fs;
}

TFormatSettings RegionalSettings()
{
    TFormatSettings fs = LocaleFormatSettings(QLocale::system());
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(kInternationalKey))
        return fs;
    // A value that is missing or not of string type is ignored, leaving the locale's setting in
    // place.
    auto text = [&](const char* name, auto apply) {
        const QString n = QLatin1String(name);
        if (reg.ValueExists(n) && reg.GetDataType(n) == rdString)
            apply(reg.ReadString(n));
    };
    // Accepts only a trimmed decimal within [low, high]; for example an iNegCurr of "16" is
    // ignored.
    auto number = [&](const char* name, int& target, int low, int high) {
        text(name, [&](const QString& v) {
            bool ok = false;
            const int i = v.trimmed().toInt(&ok);
            if (ok && i >= low && i <= high)
                target = i;
        });
    };
    text("sDecimal", [&](const QString& v) { fs.DecimalSeparator = FirstChar(v); });
    text("sThousand", [&](const QString& v) { fs.ThousandSeparator = FirstChar(v); });
    text("sDate", [&](const QString& v) { fs.DateSeparator = FirstChar(v); });
    text("sTime", [&](const QString& v) { fs.TimeSeparator = FirstChar(v); });
    text("sShortDate", [&](const QString& v) { fs.ShortDateFormat = WindowsDatePattern(v); });
    text("sLongDate", [&](const QString& v) { fs.LongDateFormat = WindowsDatePattern(v); });
    // sTimeFormat sets the long time pattern; sShortTime sets the short one.
    text("sTimeFormat", [&](const QString& v) { fs.LongTimeFormat = WindowsTimePattern(v); });
    text("sShortTime", [&](const QString& v) { fs.ShortTimeFormat = WindowsTimePattern(v); });
    text("s1159", [&](const QString& v) { fs.TimeAMString = v; });
    text("s2359", [&](const QString& v) { fs.TimePMString = v; });
    text("sCurrency", [&](const QString& v) { fs.CurrencyString = v; });
    number("iCurrency", fs.CurrencyFormat, 0, 3);
    number("iNegCurr", fs.NegCurrFormat, 0, 15);
    number("iCurrDigits", fs.CurrencyDecimals, 0, 9);
    return fs;
}
