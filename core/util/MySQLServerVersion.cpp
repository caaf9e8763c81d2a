#include "core/util/MySQLServerVersion.h"

#include <QStringList>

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
