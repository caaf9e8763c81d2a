/*
 * Reads column defaults, as MySQL, MariaDB and Access catalogues report them, into a TDefaultValue
 * of kind Number, Text or Expression, and writes such a value back with DefaultLiteral. The
 * readers trim the text and try a string literal or quoted form first, then a number; what is left
 * becomes an expression or a text, chosen by the column's type. A MySQL Text default read from the
 * server's own literal keeps that spelling in Literal, and DefaultLiteral reuses it unchanged.
 */
#include "core/sql/ScriptLiterals.h"

#include "core/session/QueryExporter.h"

#include <QRegularExpression>

namespace {

bool IsNumber(const QString& text)
{
    // Matches "7", "-1.5e3", ".5" and "5."; "1e", "0x0f" and an empty text fail.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number.match(text).hasMatch();
}

// Keywords with or without their parentheses, a function call and a parenthesised expression.
bool IsExpression(const QString& text)
{
    static const QRegularExpression keyword(
        QStringLiteral("^(null|current_timestamp|current_date|current_time|localtime|localtimestamp)(\\(\\d*\\))?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression call(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*\\s*\\(.*\\)$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    // The call pattern checks only the two ends, so "f(1) + g(2)" also counts as one expression.
    if (keyword.match(text).hasMatch() || call.match(text).hasMatch())
        return true;
    return text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')'));
}

bool Enclosed(const QString& text, QChar quote)
{
    return text.size() >= 2 && text.startsWith(quote) && text.endsWith(quote);
}

// The text inside quote characters, doubled quotes made single.
QString Unquoted(const QString& text, QChar quote)
{
    QString inner = text.mid(1, text.size() - 2);
    inner.replace(QString(2, quote), QString(quote));
    return inner;
}

} // namespace

bool ParseMySQLStringLiteral(const QString& Text, QString& Value)
{
    const qsizetype n = Text.size();
    if (n < 2 || Text.front() != QLatin1Char('\'') || Text.back() != QLatin1Char('\''))
        return false;
    QString value;
    value.reserve(n);
    // Example: 'it''s' gives it's, and 'a\nb' gives a, a line feed, b; 'a'b' is refused at its
    // lone inner quote.
    for (qsizetype i = 1; i < n - 1; ++i) {
        const QChar c = Text[i];
        if (c == QLatin1Char('\'')) {
            // Only a doubled quote may stand inside; a lone one would end the literal early.
            if (i + 1 >= n - 1 || Text[i + 1] != QLatin1Char('\''))
                return false;
            value += c;
            ++i;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 >= n - 1)
                return false; // the backslash would take the closing quote
            const QChar e = Text[++i];
            switch (e.unicode()) {
            case u'0': value += QChar(0); break;
            case u'b': value += QChar(8); break;
            case u'n': value += QChar(10); break;
            case u'r': value += QChar(13); break;
            case u't': value += QChar(9); break;
            case u'Z': value += QChar(26); break;
            // The pattern characters keep their backslash, as the server keeps it.
            case u'%':
            case u'_': value += c; value += e; break;
            default: value += e;
            }
        } else {
            value += c;
        }
    }
    // On failure Value keeps what it held, because it is assigned only here.
    Value = std::move(value);
    return true;
}

TDefaultValue MySQLSchemaDefault(const QString& ColumnDefault)
{
    const QString value = ColumnDefault.trimmed();
    QString text;
    // Example: '007' gives Text 007 with Literal '007', 7 gives Number, and current_timestamp()
    // falls through to Expression.
    if (ParseMySQLStringLiteral(value, text))
        return {TDefaultKind::Text, text, value};
    if (IsNumber(value))
        return {TDefaultKind::Number, value, {}};
    return {TDefaultKind::Expression, value, {}};
}

TDefaultValue MySQLColumnDefault(const QString& TypeText, const QString& Default)
{
    const QString type = TypeText.trimmed().toLower();
    const QString value = Default.trimmed();
    static const QRegularExpression textual(
        QStringLiteral("^(var)?char|^(var)?binary|^(tiny|medium|long)?(text|blob)|^enum|^set|^json|^uuid|^inet"));
    static const QRegularExpression temporal(QStringLiteral("^(date|datetime|timestamp|time)\\b"));
    static const QRegularExpression longType(QStringLiteral("^(tiny|medium|long)?(text|blob)\\b"));
    // The textual pattern has no word end, so char(10), varchar(20), enum('a','b') and set('x')
    // all match by their beginning.
    if (textual.match(type).hasMatch()) {
        // MariaDB shows the defaults of text and blob columns as literals already.
        QString text;
        if (longType.match(type).hasMatch() && ParseMySQLStringLiteral(value, text))
            return {TDefaultKind::Text, text, value};
        // The untrimmed Default is kept, since blanks at either end belong to the string.
        return {TDefaultKind::Text, Default, {}};
    }
    // Checked before the temporal type, so current_timestamp(3) on a timestamp column stays an
    // Expression rather than a quoted text.
    if (IsExpression(value))
        return {TDefaultKind::Expression, value, {}};
    if (temporal.match(type).hasMatch())
        return {TDefaultKind::Text, value, {}};
    if (IsNumber(value))
        return {TDefaultKind::Number, value, {}};
    // Bit and hexadecimal literals (b'1', x'0f', 0x0f) of numeric columns.
    static const QRegularExpression bits(QStringLiteral("^([bBxX]'[0-9a-fA-F]*'|0x[0-9a-fA-F]+|0b[01]+)$"));
    if (bits.match(value).hasMatch())
        return {TDefaultKind::Expression, value, {}};
    return {TDefaultKind::Text, value, {}};
}

TDefaultValue AccessColumnDefault(const QString& Default)
{
    const QString value = Default.trimmed();
    // Double quotes are tried first, and doubled quotes inside become single, so "a""b" gives a"b.
    if (Enclosed(value, QLatin1Char('"')))
        return {TDefaultKind::Text, Unquoted(value, QLatin1Char('"')), {}};
    if (Enclosed(value, QLatin1Char('\'')))
        return {TDefaultKind::Text, Unquoted(value, QLatin1Char('\'')), {}};
    // The text between the "#" markers is kept as it is, with no undoubling, and is quoted as text
    // later.
    if (Enclosed(value, QLatin1Char('#')))
        return {TDefaultKind::Text, value.mid(1, value.size() - 2), {}};
    if (IsNumber(value))
        return {TDefaultKind::Number, value, {}};
    // Example: 5 gives Number, while Now() and Date() give Expression.
    return {TDefaultKind::Expression, value, {}};
}

QString DefaultLiteral(const TDefaultValue& Default, TServerKind Kind)
{
    if (Default.Kind != TDefaultKind::Text)
        return Default.Value;
    // Reusing the server's spelling keeps escapes such as \0 as the server wrote them instead of
    // escaping the decoded text again.
    if (Kind == skMySQL && !Default.Literal.isEmpty())
        return Default.Literal;
    if (Kind == skMySQL)
        return MySQLStringLiteral(Default.Value);
    // Every kind other than MySQL only doubles the apostrophe: it's becomes 'it''s'.
    QString value = Default.Value;
    value.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

QString MySQLStringLiteral(const QString& Text)
{
    return QLatin1Char('\'') + EscapeQuotes(Text) + QLatin1Char('\'');
}

QString CommentSafeText(const QString& Text)
{
    QString text = Text;
    text.replace(QLatin1String("*/"), QLatin1String("* /"));
    return text;
}
