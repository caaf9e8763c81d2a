// The character sets a MySQL or MariaDB statement sets for its session by name: what the session
// reads statements in (character_set_client) and writes results in (character_set_results). A
// dump made with --default-character-set=latin1 begins with /*!40101 SET NAMES latin1 */.
#pragma once

#include "core/sql/LexicalScanner.h"

#include <QString>

struct TSessionCharsets {
    // The names as written, in lower case ("latin1", "null" for character_set_results = NULL);
    // empty when the statement does not set that one by name (a variable or DEFAULT is no name).
    QString Client;
    QString Results;
};

// Read from SET NAMES x, SET CHARACTER SET x (CHARSET x) and the session assignments of
// character_set_client and character_set_results (SET STATEMENT ... FOR included), inside
// executable comments the server runs too; anything else sets none.
TSessionCharsets SessionCharsetsSetBy(QStringView statement, const TLexicalRules& rules);
