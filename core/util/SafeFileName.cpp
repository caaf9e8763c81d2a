/*
 * Turns database names into file names that stay inside one folder. It keeps the file names of one
 * run distinct by claiming each one in a shared set.
 */
#include "core/util/SafeFileName.h"

#include <QSet>

std::optional<QString> SafeFileName(const QString& Name)
{
    QString safe = Name;
    for (QChar& c : safe)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            c = QLatin1Char('_');
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        return std::nullopt;
    return safe;
}

std::vector<std::optional<QString>> DistinctSafeFileNames(const QStringList& Names, const QString& Suffix)
{
    std::vector<std::optional<QString>> files(Names.size());
    QSet<QString> taken;
    auto claim = [&](qsizetype i, const QString& safe) {
        QString file = safe + Suffix;
        // Example with the suffix ".sql": "a/b" and "a_b" both become "a_b". Pass 0 claims
        // "a_b.sql" for the unchanged name. Pass 1 finds it taken and tries n = 2, giving "a_b
        // (2).sql".
        for (int n = 2; taken.contains(file); ++n)
            file = QStringLiteral("%1 (%2)%3").arg(safe).arg(n).arg(Suffix);
        taken.insert(file);
        files[i] = file;
    };
    // Names that need no change claim their files first, so a table "a_b" keeps "a_b.sql".
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype i = 0; i < Names.size(); ++i) {
            const std::optional<QString> safe = SafeFileName(Names[i]);
            if (safe && (*safe == Names[i]) == (pass == 0))
                claim(i, *safe);
        }
    }
    // Entries for unusable names were never claimed and stay empty.
    return files;
}
