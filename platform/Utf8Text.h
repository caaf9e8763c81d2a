// UTF-8 text into a string that is used again and again, as the writers of long results do.
#pragma once

#include <QByteArrayView>
#include <QString>

// Sets out to QString::fromUtf8(utf8), in out's own buffer where it can: an ASCII text into a
// string that holds its capacity needs no allocation.
inline void AssignUtf8(QString& out, QByteArrayView utf8)
{
    // Widened as ASCII in one pass; a text that was not decodes as UTF-8 after all.
    const qsizetype n = utf8.size();
    out.resize(n);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    const auto* b = reinterpret_cast<const unsigned char*>(utf8.data());
    unsigned char seen = 0;
    for (qsizetype i = 0; i < n; ++i) {
        seen |= b[i];
        d[i] = b[i];
    }
    if (seen >= 0x80)
        out = QString::fromUtf8(utf8);
}
