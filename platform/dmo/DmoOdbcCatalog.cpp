// The catalogue back end over T-SQL catalogue queries on a FreeTDS connection of its own.
#include "platform/dmo/SQLDMO.h"

namespace dmo {

std::unique_ptr<TDMOCatalog> CreateOdbcCatalog()
{
    throw EDMOError(QStringLiteral("[SQL-DMO]The SQL Server catalogue is not available."));
}

} // namespace dmo
