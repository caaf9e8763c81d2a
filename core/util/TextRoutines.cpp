/*
 * Splits a text into a list at a separator, and form-encodes a text byte by byte from its UTF-8
 * form.
 */
#include "core/util/TextRoutines.h"

#include <QByteArray>

void SplitToList(QChar Separator, const QString& Text, QStringList* List)
{
    // A null list is ignored; a given list is only appended to, never cleared.
    if (!List)
        return;
    // QString::split keeps empty pieces, a trailing one too, exactly as callers expect.
    List->append(Text.split(Separator, Qt::KeepEmptyParts));
}

QString EncodeURLText(const QString& Text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = Text.toUtf8();
    QString result;
    result.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == ' ')
            result += u'+';
        else if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))
            result += QChar(b);
        else {
            // Other bytes become "%" and two upper-case hex digits; for example, "-" (0x2D) gives
            // "%2D" and "é" gives "%C3%A9".
            result += u'%';
            result += QChar(hex[b >> 4]);
            result += QChar(hex[b & 0xF]);
        }
    }
    return result;
}
