// MySQL column-type helpers of the administration page.
#pragma once

#include <QString>

// The parts of a MySQL type text such as "int(11) unsigned".
struct MySQLColTypeLengthRec {
    QString TypeName;
    QString Length;
};

// Without "(" the whole text is the type name and the length "n/a"; with "(" and a later ")"
// the type name is the text before the first "(" and the length what lies between it and the
// last ")" (an enum's quoted value list); with "(" but no ")" both stay empty.
void SplitMySQLColType(const QString& TypeText, MySQLColTypeLengthRec& Rec);
