#include "core/util/VersionNumbers.h"

#include "core/util/NumericText.h"
#include "platform/SysUtils.h"

#include <QStringList>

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

TVersionNumbers MySQLVersionNumbers(const QString& versionText)
{
    std::int32_t parts[4] = {0, 0, 0, 0};
    const QStringList pieces = versionText.trimmed().split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < pieces.size(); ++i) {
        const QString& piece = pieces.at(i);
        qsizetype digits = 0;
        while (digits < piece.size() && digits < 9 && piece.at(digits).isDigit() && piece.at(digits).unicode() < 128)
            ++digits;
        parts[i] = digits > 0 ? piece.left(digits).toInt() : 0;
        // A suffix ends the number: what follows ("-0ubuntu0.22.04.1") is no part of it.
        if (digits < piece.size())
            break;
    }
    return {parts[0], parts[1], parts[2], parts[3]};
}

bool MariaDBQuotesColumnDefaults(const QString& versionText)
{
    if (!versionText.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive))
        return false;
    // An old client may see MariaDB's version behind the replication prefix "5.5.5-".
    QString text = versionText.trimmed();
    if (text.startsWith(QLatin1String("5.5.5-")))
        text.remove(0, 6);
    return MySQLVersionNumbers(text) >= TVersionNumbers{10, 2, 7, 0};
}
