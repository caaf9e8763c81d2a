/*
 * Takes help-page action links apart by plain string search: finding the scheme, extracting and
 * splitting its text, stripping parameters and undoing URL encoding. Nothing is parsed as a URL.
 */
#include "core/util/HelpLinks.h"

#include "platform/SysUtils.h"

#include <QByteArray>

namespace {

const QString kVrhScheme = QStringLiteral("vrhaction://");
const QString kTavloScheme = QStringLiteral("tavlo://");
constexpr qsizetype kMaxLinkText = 255;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool IsActionLink(const QString& url)
{
    return url.contains(kVrhScheme, Qt::CaseInsensitive) || url.contains(kTavloScheme, Qt::CaseInsensitive);
}

QString GetActionLinkText(const QString& url)
{
    for (const QString& scheme : {kVrhScheme, kTavloScheme}) {
        const qsizetype at = url.indexOf(scheme, 0, Qt::CaseInsensitive);
        if (at >= 0)
            return url.mid(at + scheme.size(), kMaxLinkText);
    }
    return QString();
}

QString StripLinkParams(const QString& url)
{
    QString result = url;
    // Only the last ";" counts, so "a;b;c/" becomes "a;b". "x/;p" becomes "x/", then "x".
    const qsizetype semicolon = result.lastIndexOf(QLatin1Char(';'));
    if (semicolon >= 0)
        result.truncate(semicolon);
    if (result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

ControlAssignmentRec ParseControlAssignment(const QString& url)
{
    ControlAssignmentRec rec;
    const QString text = GetActionLinkText(url);
    const qsizetype assign = text.indexOf(QStringLiteral(":="));
    if (assign < 0)
        return rec;
    rec.Control = Trim(text.left(assign));
    rec.Value = Trim(text.mid(assign + 2, kMaxLinkText));
    // With "Grid.Font.Size", Control is "Grid" and PropertyName is "Font.Size".
    const qsizetype dot = rec.Control.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        rec.PropertyName = rec.Control.mid(dot + 1);
        rec.Control.truncate(dot);
    }
    return rec;
}

QString DecodeActionLink(const QString& url)
{
    const QByteArray in = url.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < in.size() && HexDigit(in[i + 1]) >= 0 && HexDigit(in[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(in[i + 1]) * 16 + HexDigit(in[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return QString::fromUtf8(out);
}
