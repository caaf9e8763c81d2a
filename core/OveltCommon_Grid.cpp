// The shared string-grid and name routines of OveltCommon.
#include "core/OveltCommon.h"

#include "platform/ui/StringGrid.h"

#include <algorithm>

// Doubles each apostrophe and wraps the result in apostrophes: O'Brien becomes 'O''Brien', and an
// empty text gives ''.
QString QuoteStringLiteral(const QString& text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString QuoteStringLiteral(const QString& text, TServerKind kind)
{
    // Only the two SQL Server kinds get the N prefix, giving N'O''Brien'; Access, MySQL and other
    // ODBC sources get the plain literal.
    const bool sqlServer = kind == skMSSQL || kind == skMSSQL7;
    return sqlServer ? QLatin1Char('N') + QuoteStringLiteral(text) : QuoteStringLiteral(text);
}

namespace {
bool IsRegularIdentifier(const QString& name)
{
    // isLetterOrNumber accepts non-ASCII letters too, so a name such as Größe stays bare; an empty
    // name is quoted.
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

void ClearGridCells(TStringGrid* Grid)
{
    ClearGridFrom(Grid, 0, 0);
}

void ClearGridFrom(TStringGrid* Grid, int FirstCol, int FirstRow)
{
    // A null grid is ignored, and negative start indexes count as 0.
    if (!Grid)
        return;
    for (int r = std::max(0, FirstRow); r < Grid->RowCount(); ++r)
        for (int c = std::max(0, FirstCol); c < Grid->ColCount(); ++c)
            Grid->SetCells(c, r, QString());
}
