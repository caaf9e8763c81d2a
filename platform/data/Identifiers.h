// Names in the SQL the program writes. Each kind of server has one way of delimiting a name, and
// every name goes in whole through it, whatever characters it holds: a name that looks quoted
// already ("[x]", "`x`") is still only a name, and a "." in it is part of it (a qualified name is
// put together from its separately quoted parts by whoever knows where the parts end).
#pragma once

#include <QChar>
#include <QString>

// The name between quote and its closing partner ("[" closes with "]", any other character with
// itself), the closing character doubled inside: [a]]b] for SQL Server and Access, `a``b` for
// MySQL, "a""b" for the standard's double quote.
QString DelimitIdentifier(const QString& name, QChar quote);

// A name inside a comment of a generated script. The comment cannot end before its end nor run
// into the next line: "*/" and "/*" are broken by a blank (SQL Server nests block comments), and
// line breaks and other control characters become blanks, which also keeps a "--" comment on
// its line.
QString CommentSafe(const QString& text);
