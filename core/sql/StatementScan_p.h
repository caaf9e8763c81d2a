// Scanning helpers shared by the statement text routines and the statement runners.
#pragma once

#include <QString>
#include <QStringView>

struct TLexicalRules;

bool IsWhite(QChar c);
bool At(QStringView t, qsizetype i, char a, char b);
// Index of the first character that is neither white space nor part of a comment, as the rules
// read them.
qsizetype SkipWhiteAndComments(QStringView t, qsizetype i, const TLexicalRules& rules);
// StripHashComments over a whole text that keeps the text's own line breaks, so that a literal
// spanning lines reaches the server as written.
QString StripHashCommentsKeepingBreaks(const QString& text, const TLexicalRules& rules);
