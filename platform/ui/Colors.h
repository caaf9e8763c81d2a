// Colour values as the system's code and its settings store know them, and their text form.
//
// A colour is a 32-bit value: a plain colour 0x00BBGGRR (red in the low byte), a system colour
// 0x80000000 | n whose real colour the desktop theme decides (here: the palette), or one of the
// two markers clNone and clDefault. The settings store writes a colour by its name, or as "$" and
// eight hexadecimal digits when it has none.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

using TColor = qint32;

// System colours, numbered as the desktop numbers the colours of its elements.
inline constexpr TColor clScrollBar = TColor(0x80000000u);
inline constexpr TColor clBackground = TColor(0x80000001u);
inline constexpr TColor clActiveCaption = TColor(0x80000002u);
inline constexpr TColor clInactiveCaption = TColor(0x80000003u);
inline constexpr TColor clMenu = TColor(0x80000004u);
inline constexpr TColor clWindow = TColor(0x80000005u);
inline constexpr TColor clWindowFrame = TColor(0x80000006u);
inline constexpr TColor clMenuText = TColor(0x80000007u);
inline constexpr TColor clWindowText = TColor(0x80000008u);
inline constexpr TColor clCaptionText = TColor(0x80000009u);
inline constexpr TColor clActiveBorder = TColor(0x8000000Au);
inline constexpr TColor clInactiveBorder = TColor(0x8000000Bu);
inline constexpr TColor clAppWorkSpace = TColor(0x8000000Cu);
inline constexpr TColor clHighlight = TColor(0x8000000Du);
inline constexpr TColor clHighlightText = TColor(0x8000000Eu);
inline constexpr TColor clBtnFace = TColor(0x8000000Fu);
inline constexpr TColor clBtnShadow = TColor(0x80000010u);
inline constexpr TColor clGrayText = TColor(0x80000011u);
inline constexpr TColor clBtnText = TColor(0x80000012u);
inline constexpr TColor clInactiveCaptionText = TColor(0x80000013u);
inline constexpr TColor clBtnHighlight = TColor(0x80000014u);
inline constexpr TColor cl3DDkShadow = TColor(0x80000015u);
inline constexpr TColor cl3DLight = TColor(0x80000016u);
inline constexpr TColor clInfoText = TColor(0x80000017u);
inline constexpr TColor clInfoBk = TColor(0x80000018u);
inline constexpr TColor clHotLight = TColor(0x8000001Au);
inline constexpr TColor clGradientActiveCaption = TColor(0x8000001Bu);
inline constexpr TColor clGradientInactiveCaption = TColor(0x8000001Cu);
inline constexpr TColor clMenuHighlight = TColor(0x8000001Du);
inline constexpr TColor clMenuBar = TColor(0x8000001Eu);

// Plain colours, 0x00BBGGRR.
inline constexpr TColor clBlack = 0x00000000;
inline constexpr TColor clMaroon = 0x00000080;
inline constexpr TColor clGreen = 0x00008000;
inline constexpr TColor clOlive = 0x00008080;
inline constexpr TColor clNavy = 0x00800000;
inline constexpr TColor clPurple = 0x00800080;
inline constexpr TColor clTeal = 0x00808000;
inline constexpr TColor clGray = 0x00808080;
inline constexpr TColor clSilver = 0x00C0C0C0;
inline constexpr TColor clRed = 0x000000FF;
inline constexpr TColor clLime = 0x0000FF00;
inline constexpr TColor clYellow = 0x0000FFFF;
inline constexpr TColor clBlue = 0x00FF0000;
inline constexpr TColor clFuchsia = 0x00FF00FF;
inline constexpr TColor clAqua = 0x00FFFF00;
inline constexpr TColor clWhite = 0x00FFFFFF;
inline constexpr TColor clMoneyGreen = 0x00C0DCC0;
inline constexpr TColor clSkyBlue = 0x00F0CAA6;
inline constexpr TColor clCream = 0x00F0FBFF;
inline constexpr TColor clMedGray = 0x00A4A0A0;
// Second names of two of them; they read, but the first names are written.
inline constexpr TColor clLtGray = clSilver;
inline constexpr TColor clDkGray = clGray;

// No colour at all, and the control's own default colour.
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// The colour's name ("clBlue", "clWindowText"), else "$" and eight upper-case hexadecimal digits.
// Of two names for one value the first one (clSilver, clGray) is written.
QString ColorToString(TColor color);
// Reads a colour name (in any case) or "$" and one to eight hexadecimal digits, blanks around
// allowed; false, color unchanged, for any other text.
bool StringToColor(const QString& text, TColor& color);

// The colour to paint with: a system colour from the palette's role for that element, any other
// value from its low three bytes. clNone, clDefault and system numbers the desktop does not have
// give an invalid QColor.
QColor ColorToQColor(TColor color, const QPalette& palette);
// The same with the application's palette.
QColor ColorToQColor(TColor color);
// A plain colour of the QColor's red, green and blue (its alpha dropped); clNone for an invalid QColor.
TColor QColorToColor(const QColor& color);
