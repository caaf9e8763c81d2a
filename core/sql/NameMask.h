// Name masks as the procedure filters use them: "*" any run of characters, "?" one character,
// "[abc]" and "[a-f]" one character of a set, "[!abc]" one character outside it; letters match
// in any case and a mask matches the whole name.
#pragma once

#include "platform/SysUtils.h"

#include <QString>

#include <vector>

class EMaskException : public Exception {
public:
    using Exception::Exception;
};

class TMask {
public:
    // Raises EMaskException "'<mask>' is an invalid mask at (<position>)" for a mask that is not
    // well formed (an unclosed or empty set, a range without its end).
    explicit TMask(const QString& mask);
    bool Matches(const QString& name) const;

private:
    struct Token {
        enum Kind { Literal, AnyChar, AnyRun, Set } What;
        QChar Char;                                  // Literal
        bool Negated = false;                        // Set
        std::vector<std::pair<QChar, QChar>> Ranges; // Set: inclusive ranges, upper-cased
    };
    std::vector<Token> FTokens;
};

bool MatchesMask(const QString& name, const QString& mask);

// Whether a name passes the ";"-separated include masks and no exclude mask of the first
// include mask it matches; raises EMaskException for a mask that is not well formed.
bool MatchesMaskList(const QString& Name, const QString& IncludeMasks, const QString& ExcludeMasks);
