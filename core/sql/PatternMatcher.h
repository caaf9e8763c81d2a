// The search pattern language of "Find in Procedures": a pattern is compiled once into an
// element string, which is then matched line by line.
//
//   c      itself               .      any one character (CR and LF too)
//   ^      start of the line    $      end of the line (as the pattern's first / last character)
//   [..]   one of the class     [^..]  one not in the class, never the line's last character
//   x*     zero or more x, as many as possible     \t TAB, \c the character c
//
// Inside a class "\" escapes and "a-z" (ASCII letters or digits, first not above second) is a
// range. Letters compare without regard to case (ASCII only) unless asked otherwise.
#pragma once

#include "platform/SysUtils.h"

#include <QString>
#include <QStringView>

// A pattern that cannot be compiled; the message names the pattern and why.
class EPatternError : public Exception {
public:
    using Exception::Exception;
};

// The element string of Pattern from Start (from 1). Raises EPatternError when a "*" repeats
// the start of the line or a repeated element, and when nothing would be left to match (an
// empty pattern, or one that is only an unclosed class), so that no pattern matches every line
// by mistake. A class left open compiles up to its "[".
QString CompileRegExp(const QString& Pattern, int Start = 1);

// The position (from 1) of the first match in Line at or after Start, 0 when there is none;
// MatchLength receives the number of characters matched.
int FindRegExp(QStringView Line, int Start, const QString& Compiled, bool CaseSensitive, int& MatchLength);
