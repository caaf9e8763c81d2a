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
};

// A default as MySQL's "show columns" reports it for a column of the type text: the server gives
// strings unquoted (except for text and blob columns, which MariaDB shows as literals), so the
// column's type tells a string "007" from the number 7.
TDefaultValue MySQLColumnDefault(const QString& TypeText, const QString& Default);
// A default as MS Access keeps it: an expression, strings in double quotes, dates between "#".
TDefaultValue AccessColumnDefault(const QString& Default);
// The default as a literal for SQL of the kind: strings with EscapeQuotes for MySQL (apostrophes
// and backslashes doubled), with the apostrophe doubled for Access; numbers and expressions as
// they are.
QString DefaultLiteral(const TDefaultValue& Default, TServerKind Kind);

// The text with every "*/" broken up, so that it cannot end the comment it is put in.
QString CommentSafeText(const QString& Text);
