// The kind of the open connection and its name in the session log.
#pragma once

#include <QString>

#include <cstdint>

// The kind of the open connection.
enum TServerKind : std::uint8_t {
    skMSSQL = 0,    // SQL Server before 7.0
    skMSSQL7 = 1,   // SQL Server 7.0 or later, with the management layer
    skMySQL = 2,    // MySQL or MariaDB through the native client
    skStandard = 3, // any other ODBC source
    skAccess = 6,   // Access database file
    skUnknown = 8,  // not decided yet
};

QString ServerKindName(TServerKind kind);
