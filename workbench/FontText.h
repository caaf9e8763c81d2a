// The text form in which the settings store keeps a font: "\"Name\", size, [styles], [colour]",
// the styles being "Bold", "Italic", "Underline" and "Strikeout" joined by "|", the colour a
// colour name or "$" and eight hexadecimal digits.
#pragma once

#include "platform/ui/Colors.h"

#include <QFont>
#include <QString>

struct TFontSpec {
    QString Name = QStringLiteral("Courier");
    int Size = 9; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikeout = false;
    // A font's colour is no part of a QFont: whoever draws with the font applies it.
    TColor Color = clWindowText;

    QFont ToQFont() const;
    static TFontSpec FromQFont(const QFont& font, TColor color = clWindowText);
    bool operator==(const TFontSpec&) const = default;
};

QString FontToString(const TFontSpec& font);
// Reads the form back by position; false, with font unchanged, for a text not of that form.
bool StringToFont(const QString& text, TFontSpec& font);
