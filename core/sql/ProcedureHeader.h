// Finding the "create proc" or "create procedure" header of a stored procedure's text, so the
// object browser can turn the text into an "alter procedure" statement.
#pragma once

#include <QString>

// Looks for the first "create proc" or "create procedure" (any case, one blank between the words)
// outside "--" and "/* */" comments. StartPos is the header's first character counted from 1, 0
// when none was found; the result is the position right behind the header (StartPos + 11 or
// StartPos + 16), 0 when none was found. String literals are not recognised.
int FindCreateProc(const QString& Text, int& StartPos);
