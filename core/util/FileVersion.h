// The version text that our executables carry in their version section.
#pragma once

#include <QString>

// "File not found" for a missing file; the version text of one of our executables; else "".
QString GetFileVersionText(const QString& FileName);
