#include "core/sql/Quoting.h"

#include "core/session/ServerKind.h"
#include "platform/data/Identifiers.h"

#include <algorithm>

QString QuoteIdentifier(const QString& name, TServerKind kind, const QString& odbcQuote)
{
    switch (kind) {
    case skMSSQL:
    case skMSSQL7:
    case skAccess: return DelimitIdentifier(name, QLatin1Char('['));
    case skMySQL: return DelimitIdentifier(name, QLatin1Char('`'));
    default: {
        const QString q = odbcQuote.trimmed();
        return DelimitIdentifier(name, q.size() == 1 ? q[0] : QLatin1Char('"'));
    }
    }
}

QString QuoteStringLiteral(const QString& text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString QuoteStringLiteral(const QString& text, TServerKind kind)
{
    const bool sqlServer = kind == skMSSQL || kind == skMSSQL7;
    return sqlServer ? QLatin1Char('N') + QuoteStringLiteral(text) : QuoteStringLiteral(text);
}

namespace {
bool IsRegularIdentifier(const QString& name)
{
    if (name.isEmpty() || name.at(0).isDigit())
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
               c == QLatin1Char('$');
    });
}
} // namespace

QString QuoteObjectName(const QString& Name)
{
    // Not only a blank breaks a statement: quotes, brackets, dots and the like do too.
    return IsRegularIdentifier(Name) ? Name : QuoteIdentifier(Name, skMSSQL);
}
