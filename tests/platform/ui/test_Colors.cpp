// Colour names and the "$" form, the palette behind system colours and the channel order.
#include "platform/ui/Colors.h"

#include "tests/support/TestSupport.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// Initialising a namespace-scope constant makes UseTestApplication run during static
// initialisation, before any test in this file runs; the stored value is never read here.
const bool registered = UseTestApplication();

// One expected row: the spelling that must be read and written, the library constant, and the raw
// 32-bit number written out independently so that a change to either the constant or the name
// table shows up as a mismatch.
struct NamedColor {
    const char* Name;
    TColor Constant;
    quint32 Value;
};

// Written out from the values the settings store uses, not from the code's own table.
const NamedColor kNamedColors[] = {
    {"clScrollBar", clScrollBar, 0x80000000},
    {"clBackground", clBackground, 0x80000001},
    {"clActiveCaption", clActiveCaption, 0x80000002},
    {"clInactiveCaption", clInactiveCaption, 0x80000003},
    {"clMenu", clMenu, 0x80000004},
    {"clWindow", clWindow, 0x80000005},
    {"clWindowFrame", clWindowFrame, 0x80000006},
    {"clMenuText", clMenuText, 0x80000007},
    {"clWindowText", clWindowText, 0x80000008},
    {"clCaptionText", clCaptionText, 0x80000009},
    {"clActiveBorder", clActiveBorder, 0x8000000A},
    {"clInactiveBorder", clInactiveBorder, 0x8000000B},
    {"clAppWorkSpace", clAppWorkSpace, 0x8000000C},
    {"clHighlight", clHighlight, 0x8000000D},
    {"clHighlightText", clHighlightText, 0x8000000E},
    {"clBtnFace", clBtnFace, 0x8000000F},
    {"clBtnShadow", clBtnShadow, 0x80000010},
    {"clGrayText", clGrayText, 0x80000011},
    {"clBtnText", clBtnText, 0x80000012},
    {"clInactiveCaptionText", clInactiveCaptionText, 0x80000013},
    {"clBtnHighlight", clBtnHighlight, 0x80000014},
    {"cl3DDkShadow", cl3DDkShadow, 0x80000015},
    {"cl3DLight", cl3DLight, 0x80000016},
    {"clInfoText", clInfoText, 0x80000017},
    {"clInfoBk", clInfoBk, 0x80000018},
    {"clHotLight", clHotLight, 0x8000001A},
    {"clGradientActiveCaption", clGradientActiveCaption, 0x8000001B},
    {"clGradientInactiveCaption", clGradientInactiveCaption, 0x8000001C},
    {"clMenuHighlight", clMenuHighlight, 0x8000001D},
    {"clMenuBar", clMenuBar, 0x8000001E},
    {"clBlack", clBlack, 0x000000},
    {"clMaroon", clMaroon, 0x000080},
    {"clGreen", clGreen, 0x008000},
    {"clOlive", clOlive, 0x008080},
    {"clNavy", clNavy, 0x800000},
    {"clPurple", clPurple, 0x800080},
    {"clTeal", clTeal, 0x808000},
    {"clGray", clGray, 0x808080},
    {"clSilver", clSilver, 0xC0C0C0},
    {"clRed", clRed, 0x0000FF},
    {"clLime", clLime, 0x00FF00},
    {"clYellow", clYellow, 0x00FFFF},
    {"clBlue", clBlue, 0xFF0000},
    {"clFuchsia", clFuchsia, 0xFF00FF},
    {"clAqua", clAqua, 0xFFFF00},
    {"clWhite", clWhite, 0xFFFFFF},
    {"clMoneyGreen", clMoneyGreen, 0xC0DCC0},
    {"clSkyBlue", clSkyBlue, 0xF0CAA6},
    {"clCream", clCream, 0xF0FBFF},
    {"clMedGray", clMedGray, 0xA4A0A0},
    {"clNone", clNone, 0x1FFFFFFF},
    {"clDefault", clDefault, 0x20000000},
};

// For every row it checks that the constant has the expected number, that the number is written
// back as exactly this spelling, and that four spellings read as the number: as written, upper
// case, lower case, and padded with surrounding whitespace.
TEST(Colors, EveryNameReadsAsItsValueInAnyCaseAndIsWrittenBack)
{
    for (const NamedColor& c : kNamedColors) {
        SCOPED_TRACE(c.Name);
        const QString name = QLatin1String(c.Name);
        EXPECT_EQ(static_cast<quint32>(c.Constant), c.Value);
        EXPECT_EQ(ColorToString(static_cast<TColor>(c.Value)), name);
        // The fourth text has a leading space and tab and two trailing spaces, so reading must
        // trim whitespace on both sides before matching.
        for (const QString& text : {name, name.toUpper(), name.toLower(), QStringLiteral(" \t") + name + "  "}) {
            // 12345 (0x3039) is not a value in the table, so a call that reported success without
            // storing anything would fail the next comparison.
            TColor color = 12345;
            ASSERT_TRUE(StringToColor(text, color)) << text.toStdString();
            EXPECT_EQ(static_cast<quint32>(color), c.Value) << text.toStdString();
        }
    }
}

// The two aliases read as the same values as clSilver and clGray, but writing turns each value
// into one name only, the table's own; for example clLtGray reads as clSilver and is written back
// as "clSilver".
TEST(Colors, SecondNamesReadButTheFirstNameIsWritten)
{
    struct Case {
        const char* Alias;
        TColor Value;
        const char* Written;
    };
    for (const Case& c : {Case{"clLtGray", clSilver, "clSilver"}, Case{"clDkGray", clGray, "clGray"}}) {
        // Starting from clNone means a successful read must overwrite the variable, because
        // neither expected value is clNone.
        TColor color = clNone;
        ASSERT_TRUE(StringToColor(QLatin1String(c.Alias), color)) << c.Alias;
        EXPECT_EQ(color, c.Value) << c.Alias;
        EXPECT_EQ(ColorToString(color), QLatin1String(c.Written));
    }
}

// "$" followed by hex digits in either case reads as the number, and short forms are zero-padded;
// for example "$aBc" reads as 0x00000ABC. When writing, a value that has a name gets the name, and
// any other value becomes "$" plus eight upper-case digits.
TEST(Colors, HexFormReadsAnyValueAndUnnamedValuesAreWrittenInIt)
{
    struct Case {
        const char* Text;
        quint32 Value;
        const char* Written;
    };
    // The rows cover a name winning over hex ("$00FF0000" comes back as "clBlue"), lower- and
    // mixed-case digits, the shortest form "$0", trimming around a system value, and values with
    // the top bit set that have no name.
    const Case cases[] = {
        {"$00FF0000", 0x00FF0000, "clBlue"},
        {"$00123456", 0x00123456, "$00123456"},
        {"$00abcdef", 0x00ABCDEF, "$00ABCDEF"},
        {"$aBc", 0x00000ABC, "$00000ABC"},
        {"$0", 0, "clBlack"},
        {"  $80000008 ", 0x80000008, "clWindowText"},
        // System numbers without a name of their own, and a value with the top bit only.
        {"$80000019", 0x80000019, "$80000019"},
        {"$8000001F", 0x8000001F, "$8000001F"},
        {"$FFFFFFFF", 0xFFFFFFFF, "$FFFFFFFF"},
    };
    for (const Case& c : cases) {
        TColor color = clNone;
        ASSERT_TRUE(StringToColor(QLatin1String(c.Text), color)) << c.Text;
        EXPECT_EQ(static_cast<quint32>(color), c.Value) << c.Text;
        EXPECT_EQ(ColorToString(color), QLatin1String(c.Written)) << c.Text;
    }
}

// Each text is refused and the output variable is left as it was. "$123456789" and "$00000000F"
// both have nine digits, so the limit is on the digit count even when the value would fit in 32
// bits. Signs, a "0x" prefix, inner spaces, "#" forms and bare words are all refused.
TEST(Colors, TextsThatAreNeitherANameNorAHexNumberAreRefused)
{
    const char* const bad[] = {
        "",    "  ",       "$",       "$123456789", "$00000000F", "$12 34",     "$-1",     "$+1",  "$0x12",
        "$G0", "clNoSuch", "clBlue2", "cl Blue",    "12",         "0x00FF0000", "#FF0000", "blue",
    };
    for (const char* text : bad) {
        // clMedGray serves as a sentinel: a refused text must not touch the output, whatever
        // partial parsing happened first.
        TColor color = clMedGray;
        EXPECT_FALSE(StringToColor(QString::fromUtf8(text), color)) << text;
        EXPECT_EQ(color, clMedGray) << text;
    }
    // Digits of other scripts are no hexadecimal digits.
    TColor color = clMedGray;
    // The same sentinel check is repeated for a "$" followed by two full-width digit characters.
    EXPECT_FALSE(StringToColor(QStringLiteral("$\uFF11\uFF12"), color));
    EXPECT_EQ(color, clMedGray);
}

// A plain value is laid out 0x00BBGGRR: for example 0x00123456 gives red 0x56, green 0x34 and blue
// 0x12. Each row is checked in both directions, ColorToQColor and QColorToColor.
TEST(Colors, PlainColoursKeepRedInTheLowByte)
{
    struct Case {
        TColor Color;
        QColor Expected;
    };
    const Case cases[] = {
        {clRed, QColor(255, 0, 0)},
        {clBlue, QColor(0, 0, 255)},
        {clLime, QColor(0, 255, 0)},
        {clNavy, QColor(0, 0, 128)},
        {clMaroon, QColor(128, 0, 0)},
        {clSkyBlue, QColor(0xA6, 0xCA, 0xF0)},
        {TColor(0x00123456), QColor(0x56, 0x34, 0x12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ColorToString(c.Color).toStdString());
        // An empty QPalette is passed to ColorToQColor because plain colours must not depend on
        // any palette.
        EXPECT_EQ(ColorToQColor(c.Color, QPalette()), c.Expected);
        EXPECT_EQ(QColorToColor(c.Expected), c.Color);
    }
    // Alpha is no part of the value.
    EXPECT_EQ(QColorToColor(QColor(0x56, 0x34, 0x12, 7)), TColor(0x00123456));
    // An invalid QColor has no channels to pack, so it converts to the clNone marker rather than
    // to black.
    EXPECT_EQ(QColorToColor(QColor()), clNone);
}

// A palette whose every group and role has a colour of its own, so a wrong role or group shows.
QPalette DistinctPalette()
{
    // The loop walks all three groups over every role, and each entry gets the colour (n, 255-n,
    // 7n mod 256). For example, the first Active role gets (1, 254, 7) and the next gets (2, 253,
    // 14). The red channel alone keeps the entries apart as long as n stays at or below 255.
    QPalette palette;
    int n = 1;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int role = 0; role < QPalette::NColorRoles; ++role, ++n)
            palette.setColor(group, static_cast<QPalette::ColorRole>(role), QColor(n, 255 - n, (n * 7) % 256));
    return palette;
}

// Each row ties a system colour to the exact group and role it must read. Several colours share a
// role but differ by group: clHighlight reads Active Highlight, clInactiveCaption reads Inactive
// Highlight, and clGrayText reads Disabled Text.
TEST(Colors, SystemColoursComeFromTheMatchingPaletteEntry)
{
    const QPalette palette = DistinctPalette();
    struct Case {
        TColor Color;
        QPalette::ColorGroup Group;
        QPalette::ColorRole Role;
    };
    const Case cases[] = {
        {clWindow, QPalette::Active, QPalette::Base},
        {clWindowText, QPalette::Active, QPalette::Text},
        {clBtnFace, QPalette::Active, QPalette::Button},
        {clBtnText, QPalette::Active, QPalette::ButtonText},
        {clHighlight, QPalette::Active, QPalette::Highlight},
        {clHighlightText, QPalette::Active, QPalette::HighlightedText},
        {clInactiveCaption, QPalette::Inactive, QPalette::Highlight},
        {clInactiveCaptionText, QPalette::Inactive, QPalette::HighlightedText},
        {clGrayText, QPalette::Disabled, QPalette::Text},
        {clInfoBk, QPalette::Active, QPalette::ToolTipBase},
        {clInfoText, QPalette::Active, QPalette::ToolTipText},
        {clBtnShadow, QPalette::Active, QPalette::Dark},
        {clBtnHighlight, QPalette::Active, QPalette::Light},
        {cl3DLight, QPalette::Active, QPalette::Midlight},
        {cl3DDkShadow, QPalette::Active, QPalette::Shadow},
        {clMenu, QPalette::Active, QPalette::Window},
        {clMenuText, QPalette::Active, QPalette::WindowText},
        {clHotLight, QPalette::Active, QPalette::Link},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorToQColor(c.Color, palette), palette.color(c.Group, c.Role))
            << ColorToString(c.Color).toStdString();

    // Every named system colour paints as one of the palette's colours.
    QList<QColor> entries;
    // This gathers every palette entry so the check below can accept any role for the system
    // colours that have no row of their own above.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            entries << palette.color(group, static_cast<QPalette::ColorRole>(role));
    for (const NamedColor& c : kNamedColors) {
        // The top bit marks a system colour. In the table this selects exactly the named entries
        // from 0x80000000 to 0x8000001E; clNone and clDefault do not have it set.
        if (c.Value & 0x80000000u) {
            EXPECT_TRUE(entries.contains(ColorToQColor(c.Constant, palette))) << c.Name;
        }
    }
    // The application's palette stands behind the one-argument form.
    EXPECT_EQ(ColorToQColor(clWindow), QGuiApplication::palette().color(QPalette::Active, QPalette::Base));
}

// clNone, clDefault, the system numbers that have no name, and the all-ones value must each give
// an invalid QColor rather than some palette entry. A fresh distinct palette is built for each
// value.
TEST(Colors, MarkersAndUnknownSystemNumbersPaintNothing)
{
    for (const quint32 value : {quint32(clNone), quint32(clDefault), 0x80000019u, 0x8000001Fu, 0xFFFFFFFFu})
        EXPECT_FALSE(ColorToQColor(static_cast<TColor>(value), DistinctPalette()).isValid()) << std::hex << value;
}

} // namespace
