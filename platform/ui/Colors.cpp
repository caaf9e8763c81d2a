// Colour names, the "$" text form and the mapping of system colours onto the palette.
#include "platform/ui/Colors.h"

#include "platform/SysUtils.h"

#include <QGuiApplication>

#include <iterator>
#include <optional>

namespace {

// One name of the text form with its value; a value may have two entries (clSilver and clLtGray),
// but each name appears once.
struct TColorName {
    const char* Name;
    TColor Value;
};

// The order decides which of two names for one value is written: the first.
constexpr TColorName kColorNames[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clLtGray", clLtGray},
    {"clDkGray", clDkGray},
    {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen},
    {"clSkyBlue", clSkyBlue},
    {"clCream", clCream},
    {"clMedGray", clMedGray},
    {"clNone", clNone},
    {"clDefault", clDefault},
    {"clScrollBar", clScrollBar},
    {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText},
    {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder},
    {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk},
    {"clHotLight", clHotLight},
    {"clGradientActiveCaption", clGradientActiveCaption},
    {"clGradientInactiveCaption", clGradientInactiveCaption},
    {"clMenuHighlight", clMenuHighlight},
    {"clMenuBar", clMenuBar},
};

// Bit 31, set in every system colour and in no plain colour or marker; the bits below it are the
// system number that indexes kSystemRoles.
constexpr TColor kSystemFlag = TColor(0x80000000u);

// Where a system colour is read from: a QPalette colour group (active, inactive or disabled) and a
// role in it.
struct TSystemRole {
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

// The palette entry that plays each system colour's part, by system number; number 25 has no
// element of its own on the desktop.
constexpr std::optional<TSystemRole> kSystemRoles[] = {
    TSystemRole{QPalette::Active, QPalette::Button},            // scroll bar track
    TSystemRole{QPalette::Active, QPalette::Shadow},            // desktop
    TSystemRole{QPalette::Active, QPalette::Highlight},         // active title bar
    TSystemRole{QPalette::Inactive, QPalette::Highlight},       // inactive title bar
    TSystemRole{QPalette::Active, QPalette::Window},            // menu
    TSystemRole{QPalette::Active, QPalette::Base},              // window (edit field) background
    TSystemRole{QPalette::Active, QPalette::Shadow},            // window frame
    TSystemRole{QPalette::Active, QPalette::WindowText},        // menu text
    TSystemRole{QPalette::Active, QPalette::Text},              // window (edit field) text
    TSystemRole{QPalette::Active, QPalette::HighlightedText},   // active title text
    TSystemRole{QPalette::Active, QPalette::Mid},               // active border
    TSystemRole{QPalette::Inactive, QPalette::Mid},             // inactive border
    TSystemRole{QPalette::Active, QPalette::Mid},               // MDI work space
    TSystemRole{QPalette::Active, QPalette::Highlight},         // selection
    TSystemRole{QPalette::Active, QPalette::HighlightedText},   // selected text
    TSystemRole{QPalette::Active, QPalette::Button},            // button face
    TSystemRole{QPalette::Active, QPalette::Dark},              // button shadow
    TSystemRole{QPalette::Disabled, QPalette::Text},            // disabled text
    TSystemRole{QPalette::Active, QPalette::ButtonText},        // button text
    TSystemRole{QPalette::Inactive, QPalette::HighlightedText}, // inactive title text
    TSystemRole{QPalette::Active, QPalette::Light},             // button highlight
    TSystemRole{QPalette::Active, QPalette::Shadow},            // 3D dark shadow
    TSystemRole{QPalette::Active, QPalette::Midlight},          // 3D light
    TSystemRole{QPalette::Active, QPalette::ToolTipText},       // tooltip text
    TSystemRole{QPalette::Active, QPalette::ToolTipBase},       // tooltip background
    std::nullopt,                                               // number 25
    TSystemRole{QPalette::Active, QPalette::Link},              // hot-tracked item
    TSystemRole{QPalette::Active, QPalette::Highlight},         // active title gradient
    TSystemRole{QPalette::Inactive, QPalette::Highlight},       // inactive title gradient
    TSystemRole{QPalette::Active, QPalette::Highlight},         // highlighted menu item
    TSystemRole{QPalette::Active, QPalette::Window},            // menu bar
};

} // namespace

// The names are searched first, so a value with a name never takes the hex form; the table order
// picks clSilver over clLtGray for 0x00C0C0C0.
QString ColorToString(TColor color)
{
    for (const TColorName& entry : kColorNames)
        if (entry.Value == color)
            return QLatin1String(entry.Name);
    // The unsigned value, zero-padded to eight digits and upper-cased: 0x00123ABC gives
    // "$00123ABC", and the unnamed system number 0x80000019 gives "$80000019".
    return QStringLiteral("$%1").arg(static_cast<quint32>(color), 8, 16, QLatin1Char('0')).toUpper();
}

bool StringToColor(const QString& text, TColor& color)
{
    const QString s = Trim(text);
    if (s.startsWith(QLatin1Char('$'))) {
        const QStringView digits = QStringView(s).mid(1);
        // A bare "$" and more than eight digits are refused, so the digits always fit the 32 bits
        // and no shift below loses any.
        if (digits.isEmpty() || digits.size() > 8)
            return false;
        quint32 value = 0;
        for (const QChar c : digits) {
            // The digit's value is its position in the lower-case digit string; letters are
            // lowered first, so "A" and "a" both give 10, and any other character gives -1.
            const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
            if (digit < 0)
                return false;
            // Each digit shifts the value four bits up: "$1F" gives 0x1, then 0x1F, which is 31.
            value = value << 4 | static_cast<quint32>(digit);
        }
        // The bits are taken as they stand: "$80000005" yields clWindow and "$FF" yields clRed.
        color = static_cast<TColor>(value);
        return true;
    }
    // Names match in any case; "clLtGray" and "clSilver" read as the same value.
    for (const TColorName& entry : kColorNames)
        if (s.compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0) {
            color = entry.Value;
            return true;
        }
    return false;
}

QColor ColorToQColor(TColor color, const QPalette& palette)
{
    // Without this test clNone would fall through to the plain branch and its low bytes, FF FF FF,
    // would paint white.
    if (color == clNone || color == clDefault)
        return {};
    if (color & kSystemFlag) {
        // Clearing bit 31 leaves the system number: clBtnFace, 0x8000000F, gives 15, the active
        // Button role.
        const quint32 index = static_cast<quint32>(color) & ~static_cast<quint32>(kSystemFlag);
        // Numbers past the table (31 and up) and number 25, which has no entry, give an invalid
        // QColor.
        if (index >= std::size(kSystemRoles) || !kSystemRoles[index])
            return {};
        return palette.color(kSystemRoles[index]->Group, kSystemRoles[index]->Role);
    }
    // Red sits in the low byte: clMaroon, 0x00000080, gives red 128, green 0, blue 0; a high byte
    // other than the system flag is ignored.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QColor ColorToQColor(TColor color)
{
    // The application-wide palette, not any widget's own one, decides the system colours here.
    return ColorToQColor(color, QGuiApplication::palette());
}

TColor QColorToColor(const QColor& color)
{
    // An invalid QColor maps to the marker for no colour, the counterpart of ColorToQColor's
    // invalid result for clNone.
    if (!color.isValid())
        return clNone;
    const QRgb rgb = color.rgb();
    // Packs into 0x00BBGGRR: QColor(255, 128, 0) gives 0x000080FF; a colour that came from a
    // system colour comes back as a plain one.
    return static_cast<TColor>(qRed(rgb) | qGreen(rgb) << 8 | qBlue(rgb) << 16);
}
