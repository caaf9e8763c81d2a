// The user's regional settings: numbers, currency, dates and times as the system formats and
// reads them. They come from the desktop's locale; each value can be overridden under HKCU
// "Control Panel\International" with the Windows value names (sDecimal, sThousand, sDate, sTime,
// sShortDate, sLongDate, sTimeFormat, sShortTime, s1159, s2359, sCurrency, iCurrency, iNegCurr,
// iCurrDigits), so a test or a user gets the same results on every machine.
#pragma once

#include "platform/SysUtils.h"

#include <QLocale>

// The settings of the given locale, without the overrides.
TFormatSettings LocaleFormatSettings(const QLocale& locale);
// The system locale's settings with the overrides of the settings store, read afresh.
TFormatSettings RegionalSettings();

// A date or time pattern of the Windows settings ("M/d/yyyy", "h:mm:ss tt") or of Qt
// ("d/M/yy", "HH:mm:ss AP") in the letters of FormatDateTime.
QString WindowsDatePattern(const QString& pattern);
QString WindowsTimePattern(const QString& pattern);
