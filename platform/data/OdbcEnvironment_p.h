// The one ODBC environment of the process, shared by every connection and by the lists of data
// sources and drivers. Internal to platform/data: only source files include this header (and
// with it sql.h).
#pragma once

#include <sql.h>

namespace odbc {

// Allocated at first use; raises EDatabaseError when the driver manager cannot be initialised.
SQLHENV Environment();
// The same, or SQL_NULL_HENV instead of raising.
SQLHENV EnvironmentOrNull() noexcept;

} // namespace odbc
