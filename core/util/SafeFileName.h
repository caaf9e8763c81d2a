// A name from a database (a table name, say) as the name of a file inside a chosen folder.
#pragma once

#include <QString>

#include <optional>

// The name with "/", "\" and NUL each replaced by "_", so it cannot reach outside the folder;
// nothing for a name that stays unusable ("", "." and "..").
std::optional<QString> SafeFileName(const QString& Name);
