/*
 * Builds text for generated SQL: DelimitIdentifier wraps a name in a server's quote pair, and
 * CommentSafe rewrites text so it stays within a comment.
 */
#include "platform/data/Identifiers.h"

QString DelimitIdentifier(const QString& name, QChar quote)
{
    const QChar close = quote == QLatin1Char('[') ? QLatin1Char(']') : quote;
    QString inner = name;
    // Example with quote '[': a]b becomes [a]]b]; only the closing character is doubled, so an
    // inner '[' stays single.
    inner.replace(close, QString(2, close));
    return quote + inner + close;
}

QString CommentSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const bool lineEnd = c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
                             c == QChar::ParagraphSeparator || c == QChar(0x85);
        const QChar next = lineEnd ? QLatin1Char(' ') : c;
        // "*/" would end the comment, "/*" open a nested one: a blank goes between them.
        if (!out.isEmpty() && ((out.back() == QLatin1Char('*') && next == QLatin1Char('/')) ||
                               (out.back() == QLatin1Char('/') && next == QLatin1Char('*'))))
            out += QLatin1Char(' ');
        out += next;
    }
    return out;
}
