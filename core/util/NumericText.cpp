/*
 * Character-class tests and conversions for digit texts. IsNumericStr checks only which characters
 * occur, and StrToIntIfNumeric builds on it.
 */
#include "core/util/NumericText.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <climits>

bool IsDigitChar(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsNumberChar(QChar c, bool AllowSign)
{
    return IsDigitChar(c) || c == u'.' || (AllowSign && (c == u'+' || c == u'-'));
}

bool IsNumericStr(const QString& Text, bool AllowDecimal, bool AllowSign)
{
    if (Text.isEmpty())
        return false;
    // Only the character classes are checked: "1.2.3" passes with AllowDecimal on purpose.
    return std::all_of(Text.begin(), Text.end(),
                       [&](QChar c) { return AllowDecimal ? IsNumberChar(c, AllowSign) : IsDigitChar(c); });
}

int StrToIntIfNumeric(const QString& Text)
{
    if (!IsNumericStr(Text, false, false))
        return 0;
    long long value = 0;
    for (QChar c : Text) {
        // The check runs after each digit, so the value never exceeds INT_MAX * 10 + 9, which fits
        // a long long.
        value = value * 10 + (c.unicode() - u'0');
        if (value > INT_MAX)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    }
    return static_cast<int>(value);
}

QString ExtractNumberChars(const QString& Text)
{
    QString result;
    for (QChar c : Text)
        if (IsDigitChar(c) || c == u'.' || c == u',')
            result += c;
    return result;
}
