// The object of one hit inside a stored procedure's text.
#pragma once

#include "core/search/SearchHit.h"

#include <QString>

#include <cstdint>

struct TProcSearchInfo : TSearchHit {
    std::int32_t Line = 0;     // from 1
    std::int32_t Position = 0; // in the whole text, from 1, each line break counting two
    std::int32_t Column = 0;   // in its line, from 1
    QString ProcedureName;
    QString ProcedureOwner; // its schema: one name may stand for a procedure in each of two schemas
    QString SearchText;
    QString DatabaseName;
};
