// The version and name of a SQL Server, asked through the data module's queries.
#pragma once

#include <QString>

// SQL Server's product version number (major version in the high 16 bits: 0x70000 is 7.0).
int GetSQLServerVersionNumber();
// "MSSQL Server Version " followed by the server's version text.
QString GetSQLServerVersionText();
// The server's name.
QString GetServerName();
// The database the main connection's session is in, as the server tells it.
QString GetSessionDatabaseName();
