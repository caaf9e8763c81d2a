// Scanning helpers shared by the statement text routines and the statement runners.
#pragma once

#include <QString>
#include <QStringView>

struct TLexicalRules;

bool IsWhite(QChar c);
bool IsQuote(QChar c);
// Index just behind the literal whose opening quote is at i.
qsizetype SkipLiteral(QStringView t, qsizetype i);
// Index of the line break that ends the line holding i (or the end of the text).
qsizetype LineEnd(QStringView t, qsizetype i);
bool At(QStringView t, qsizetype i, char a, char b);
// Index of the first character that is neither white space nor part of a comment.
qsizetype SkipWhiteAndComments(QStringView t, qsizetype i);
// StripHashComments over a whole text that keeps the text's own line breaks, so that a literal
// spanning lines reaches the server as written.
QString StripHashCommentsKeepingBreaks(const QString& text, const TLexicalRules& rules);
