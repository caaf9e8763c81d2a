#include "core/util/VersionNumbers.h"

#include "core/util/NumericText.h"
#include "platform/SysUtils.h"

namespace {

int VersionPart(const QString& part)
{
    try {
        return StrToIntIfNumeric(part);
    } catch (const EConvertError&) {
        return 0; // too large for a version number
    }
}

// The part before the next "." (empty when there is none); removes it with its ".".
QString TakePart(QString& rest)
{
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString part = rest.left(dot);
    rest.remove(0, dot + 1);
    return part;
}

} // namespace

TVersionNumbers ParseVersionNumbers(const QString& text)
{
    TVersionNumbers v;
    if (text.isEmpty())
        return v;
    QString rest = text;
    v.Major = VersionPart(TakePart(rest));
    v.Minor = VersionPart(TakePart(rest));
    if (!rest.contains(QLatin1Char('.'))) {
        v.Release = VersionPart(rest.left(16));
    } else {
        v.Release = VersionPart(TakePart(rest));
        v.Build = VersionPart(rest.left(16));
    }
    return v;
}
