// The program's version and build date as the about box shows them; the in-editor commands
// "version" and "about" read the same texts.
#pragma once

#include <QString>

// The English name of month 1 to 12, or its three-letter form; any other number gives fallback.
QString MonthName(int month, bool shortName, const QString& fallback = QString());
// The four-part file version of the running program; empty without one.
QString ProgramVersionText();
// The last-write day of a file in local time as "5-Jan-2003"; empty when the file is missing.
QString BuildDateText(const QString& fileName);
// "Version " + the program's version.
QString ProgramVersionCaption();
// "Build Date: " + the running program's build date; empty when the program file is missing.
QString ProgramBuildDateCaption();
