// Numeric text. Only the ASCII digits count: other scripts' digits are not numbers here.
#pragma once

#include <QChar>
#include <QString>

bool IsDigitChar(QChar c);
bool IsNumberChar(QChar c, bool AllowSign);
bool IsNumericStr(const QString& Text, bool AllowDecimal, bool AllowSign);
// The value of an all-digit text, else 0; raises EConvertError beyond the 32-bit range.
int StrToIntIfNumeric(const QString& Text);
QString ExtractNumberChars(const QString& Text);
