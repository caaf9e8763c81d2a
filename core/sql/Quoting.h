// Names and texts quoted for the SQL of a connection kind.
#pragma once

#include "core/session/ServerKind.h"

#include <QString>

// Quotes an identifier for SQL of the connection kind: [name] with "]]" for SQL Server and
// Access, `name` with doubled back-ticks for MySQL, the source's own quote character (doubled
// inside; the connection's IdentifierQuote) for other ODBC sources. Every name our code puts into
// SQL goes through here whole, whatever it begins with.
QString QuoteIdentifier(const QString& name, TServerKind kind, const QString& odbcQuote = QStringLiteral("\""));
// A text as an SQL string literal: in apostrophes, each apostrophe inside doubled.
QString QuoteStringLiteral(const QString& text);
// The same for the connection kind: literals for SQL Server 7 and later are Unicode (N'…'), so
// that a name outside the server's code page still matches; earlier servers get plain '…'.
QString QuoteStringLiteral(const QString& text, TServerKind kind);
// A name for the SQL templates, written the connection kind's way through QuoteIdentifier unless
// it is plain for that kind and may go bare: not a reserved word (IsReservedWord), made of letters,
// digits and "_", not beginning with a digit; SQL Server also takes "@", "#" and "$" inside and a
// leading "#" (a temporary table), MySQL "$". Other ODBC sources always get the name quoted: how
// they fold a bare name's case (PostgreSQL to lower, others to upper) is not known, and the
// catalogue gave the exact name.
QString QuoteObjectName(const QString& Name, TServerKind Kind, const QString& OdbcQuote = QStringLiteral("\""));
