// A name from a database (a table name, say) as the name of a file inside a chosen folder.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The name with "/", "\" and NUL each replaced by "_", so it cannot reach outside the folder;
// nothing for a name that stays unusable ("", "." and "..").
std::optional<QString> SafeFileName(const QString& Name);

// Safe names for many files written into one folder in one run, each with the given suffix (an
// extension such as ".sql"): names whose safe forms coincide ("a/b", "a\b", "a_b") get " (2)",
// " (3)", ... before the suffix, so no file of the run overwrites another. A name that is already
// safe keeps its file; the others follow in list order. Nothing for an unusable name.
std::vector<std::optional<QString>> DistinctSafeFileNames(const QStringList& Names, const QString& Suffix);
