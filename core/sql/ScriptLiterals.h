// Texts that table scripts put into SQL: column defaults written by the kind of their literal,
// and names placed inside comments.
#pragma once

#include "core/session/ServerKind.h"

#include <QString>

// How a column default is written: a number bare, a string, date or time as a quoted literal,
// a keyword or an expression (CURRENT_TIMESTAMP, current_timestamp(), NULL, (1 + 2)) as it is.
enum class TDefaultKind { Number, Text, Expression };

struct TDefaultValue {
    TDefaultKind Kind = TDefaultKind::Text;
    QString Value; // unquoted for Text
    // A Text default as the server itself spelled the literal ('it''s', 'ab\0'), written as it is
    // for MySQL; empty when the value was not read as a literal of the server's.
    QString Literal;
};

// A default as MySQL's "show columns" reports it for a column of the type text: the server gives
// strings unquoted (except for text and blob columns, which MariaDB shows as literals), so the
// column's type tells a string "007" from the number 7. Nothing tells a string default that looks
// like a call ("now()", "a(b)") or reads "NULL" from an expression there, so every default of a
// character, binary, enum or set column is a literal.
TDefaultValue MySQLColumnDefault(const QString& TypeText, const QString& Default);
// A default as MariaDB 10.2.7 and later write it in information_schema.COLUMNS.COLUMN_DEFAULT:
// a literal in quotes, anything else (NULL, a number, an expression) bare.
TDefaultValue MySQLSchemaDefault(const QString& ColumnDefault);
// True when the text is one MySQL string literal in single quotes, backslash escapes and doubled
// quotes read as the server reads them; Value is then its text.
bool ParseMySQLStringLiteral(const QString& Text, QString& Value);
// A default as MS Access keeps it: an expression, strings in double quotes, dates between "#".
TDefaultValue AccessColumnDefault(const QString& Default);
// The default as a literal for SQL of the kind: strings with EscapeQuotes for MySQL (apostrophes
// and backslashes doubled), with the apostrophe doubled for Access; numbers and expressions as
// they are.
QString DefaultLiteral(const TDefaultValue& Default, TServerKind Kind);

// A text as a MySQL string literal: in apostrophes, with EscapeQuotes.
QString MySQLStringLiteral(const QString& Text);

// The text with every "*/" broken up, so that it cannot end the comment it is put in.
QString CommentSafeText(const QString& Text);
