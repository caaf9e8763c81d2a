/*
 * Turns names and texts into SQL for a connection kind. QuoteIdentifier delimits a whole name in
 * the kind's quote, and QuoteStringLiteral wraps a text in apostrophes. QuoteObjectName leaves a
 * name bare only when IsPlainName accepts it for SQL Server, Access or MySQL, and otherwise hands
 * it to QuoteIdentifier.
 */
#include "core/sql/Quoting.h"

#include "core/session/ServerKind.h"
#include "core/sql/ReservedWords.h"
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
        // A quote setting that trims to exactly one character is used; an empty or longer one
        // falls back to the double quote.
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
    // Servers before 7.0 have no Unicode literals and do not read N'…'.
    return kind == skMSSQL7 ? QLatin1Char('N') + QuoteStringLiteral(text) : QuoteStringLiteral(text);
}

namespace {

bool IsPlainName(const QString& name, TServerKind kind)
{
    if (name.isEmpty() || IsReservedWord(name))
        return false;
    const bool sqlServer = kind == skMSSQL || kind == skMSSQL7;
    // "@" in front would make a variable of it, "$" a money literal.
    const QChar first = name.at(0);
    // Example: "#tmp" passes here for SQL Server but not for MySQL or Access, where it is quoted.
    if (!first.isLetter() && first != QLatin1Char('_') && !(sqlServer && first == QLatin1Char('#')))
        return false;
    // Every character, the first included, must pass this test; "a$b" stays bare for MySQL and SQL
    // Server, while Access gets [a$b].
    return std::all_of(name.begin(), name.end(), [&](QChar c) {
        if (c.isLetter() || c.isDigit() || c == QLatin1Char('_'))
            return true;
        if (sqlServer)
            return c == QLatin1Char('@') || c == QLatin1Char('#') || c == QLatin1Char('$');
        return kind == skMySQL && c == QLatin1Char('$');
    });
}

} // namespace

QString QuoteObjectName(const QString& Name, TServerKind Kind, const QString& OdbcQuote)
{
    switch (Kind) {
    case skMSSQL:
    case skMSSQL7:
    case skAccess:
    case skMySQL: return IsPlainName(Name, Kind) ? Name : QuoteIdentifier(Name, Kind);
    default: return QuoteIdentifier(Name, Kind, OdbcQuote);
    }
}
