/*
 * Writes a string list as comma-separated text and reads it back: an item is quoted when it holds
 * a blank, control character, quote or comma, with inner quotes doubled, and CommaTextItems undoes
 * that.
 */
#include "core/util/CommaText.h"

#include <algorithm>

namespace {

bool IsBlankOrControl(QChar c)
{
    return c.unicode() <= u' ';
}

} // namespace

QString CommaText(const QStringList& items)
{
    // A lone empty item is written as "" so that it does not read back as an empty list; among
    // others an empty item is nothing between commas, and "a," reads as "a" and "".
    if (items.size() == 1 && items.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    parts.reserve(items.size());
    for (const QString& item : items) {
        const bool quote = std::any_of(item.begin(), item.end(),
                                       [](QChar c) { return IsBlankOrControl(c) || c == u'"' || c == u','; });
        if (quote) {
            QString quoted = item;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            parts.append(QLatin1Char('"') + quoted + QLatin1Char('"'));
        } else {
            parts.append(item);
        }
    }
    return parts.join(QLatin1Char(','));
}

QStringList CommaTextItems(const QString& text)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && IsBlankOrControl(text.at(i)))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            // Outside quotes a blank ends an item just as a comma does, so "a b" reads as two
            // items.
            while (i < n && text.at(i) != u',' && !IsBlankOrControl(text.at(i)))
                item += text.at(i++);
        }
        items << item;
        skipBlanks();
        if (i < n && text.at(i) == u',') {
            ++i;
            skipBlanks();
            // A comma at the very end stands for one more, empty item.
            if (i >= n)
                items << QString();
        }
    }
    return items;
}
