// What a MySQL or MariaDB server's version text tells.
#pragma once

#include "core/util/VersionNumbers.h"

#include <QString>

// The version text ("10.11.6-MariaDB-0+deb12u1") as numbers: the digits that begin each dotted
// part, up to the first part that holds anything else.
TVersionNumbers MySQLVersionNumbers(const QString& versionText);
// True for MariaDB 10.2.7 and later, whose information_schema.COLUMNS.COLUMN_DEFAULT writes a
// literal default in quotes and an expression bare.
bool MariaDBQuotesColumnDefaults(const QString& versionText);
