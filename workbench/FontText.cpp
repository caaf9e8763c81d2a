/*
 * Converts fonts between QFont, TFontSpec and the stored text form. The style table pairs each
 * style word with its flag through a member pointer, so writing and reading walk the same four
 * words in the same order. FontToString writes the form; StringToFont parses it by the positions
 * of commas and brackets and fills the caller's spec only once every part has read.
 */
#include "workbench/FontText.h"

#include <QStringList>

namespace {

struct TStyleWord {
    const char* Word;
    // Pointer to one of TFontSpec's bool members, applied with ".*" to set or test that style.
    bool TFontSpec::*Flag;
};
constexpr TStyleWord kStyles[] = {{"Bold", &TFontSpec::Bold},
                                  {"Italic", &TFontSpec::Italic},
                                  {"Underline", &TFontSpec::Underline},
                                  {"Strikeout", &TFontSpec::Strikeout}};

} // namespace

QFont TFontSpec::ToQFont() const
{
    QFont font(Name);
    font.setPointSize(Size);
    font.setBold(Bold);
    font.setItalic(Italic);
    font.setUnderline(Underline);
    font.setStrikeOut(Strikeout);
    return font;
}

TFontSpec TFontSpec::FromQFont(const QFont& font, TColor color)
{
    TFontSpec spec;
    spec.Name = font.family();
    // Falls back to the rounded fractional size when the whole-point size is not positive.
    spec.Size = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
    spec.Bold = font.bold();
    spec.Italic = font.italic();
    spec.Underline = font.underline();
    spec.Strikeout = font.strikeOut();
    spec.Color = color;
    return spec;
}

QString FontToString(const TFontSpec& font)
{
    QStringList styles;
    for (const TStyleWord& s : kStyles)
        if (font.*s.Flag)
            styles << QLatin1String(s.Word);
    // Courier at 9 points, bold and italic, gives "\"Courier\", 9, [Bold|Italic], [" then the
    // colour text and "]"; no styles give "[]".
    return QStringLiteral("\"%1\", %2, [%3], [%4]")
        .arg(font.Name)
        .arg(font.Size)
        .arg(styles.join(QLatin1Char('|')), ColorToString(font.Color));
}

bool StringToFont(const QString& text, TFontSpec& font)
{
    // The name runs from after the opening quote to the quote before the first comma.
    const qsizetype comma1 = text.indexOf(QLatin1Char(','));
    // The closing quote must sit just before the first comma, so a name is read only up to the
    // first comma of the text; comma1 < 2 rejects texts too short to hold both quotes.
    if (!text.startsWith(QLatin1Char('"')) || comma1 < 2 || text.at(comma1 - 1) != QLatin1Char('"'))
        return false;
    const qsizetype comma2 = text.indexOf(QLatin1Char(','), comma1 + 1);
    if (comma2 < 0)
        return false;
    bool ok = false;
    const int size = text.mid(comma1 + 1, comma2 - comma1 - 1).trimmed().toInt(&ok);
    // Sizes that do not read as a whole number, or lie outside 1..1638, are refused.
    if (!ok || size <= 0 || size > 1638)
        return false;
    const qsizetype open1 = text.indexOf(QLatin1Char('['), comma2 + 1);
    const qsizetype close1 = open1 < 0 ? -1 : text.indexOf(QLatin1Char(']'), open1 + 1);
    // The styles come from the first bracket after the size, the colour from the last bracket of
    // the text; open2 <= close1 rejects "\"A\", 9, [Bold]", where both are the same bracket.
    const qsizetype open2 = text.lastIndexOf(QLatin1Char('['));
    const qsizetype close2 = open2 < 0 ? -1 : text.indexOf(QLatin1Char(']'), open2 + 1);
    if (close1 < 0 || close2 < 0 || open2 <= close1)
        return false;
    TColor color = 0;
    if (!StringToColor(text.mid(open2 + 1, close2 - open2 - 1), color))
        return false;

    // Parsing into a fresh spec leaves the caller's font untouched on every failure path above;
    // its style flags start false.
    TFontSpec read;
    read.Name = text.mid(1, comma1 - 2);
    read.Size = size;
    read.Color = color;
    const QStringList words = text.mid(open1 + 1, close1 - open1 - 1).split(QLatin1Char('|'));
    // Each word is trimmed, unknown words are ignored and a repeated word just sets its flag
    // again.
    for (const QString& word : words)
        for (const TStyleWord& s : kStyles)
            if (word.trimmed() == QLatin1String(s.Word))
                read.*s.Flag = true;
    font = read;
    return true;
}
