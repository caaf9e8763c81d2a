// The command lines of the user's own Help menu items, and the SQL Server help file.
#pragma once

#include <QString>

// Stores the command line of user help item Number under the settings key's "UserHelp" section,
// as the value named by the number in decimal. A store that cannot be written raises
// ERegistryException.
void WriteUserHelpEntry(int Number, const QString& Text);
// The command line of user help item Number; "Error reading query" when none is stored.
QString ReadUserHelpEntry(int Number);

// The Transact-SQL help file of an installed SQL Server client: "binn/helpsql.hlp" below the
// client's "SQLPath" when that value is set, else the first of the client's two usual places;
// empty when the file in question does not exist.
QString GetSQLServerHelpFile();
