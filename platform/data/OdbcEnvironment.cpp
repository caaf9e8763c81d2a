/*
 * Holds the one ODBC environment of the process, allocated on first use and set to ODBC 3
 * behaviour, and lists data source and driver names through it. Environment raises when allocation
 * failed; EnvironmentOrNull returns SQL_NULL_HENV instead, so the two lists come back empty rather
 * than raising.
 */
#include "platform/data/OdbcEnvironment.h"

#include "platform/data/DB.h"
#include "platform/data/OdbcEnvironment_p.h"

#include <sqlext.h>

namespace odbc {

SQLHENV Environment()
{
    // A function-local static is initialised once even across threads. A failed allocation is kept
    // as well, so later calls raise without trying again.
    static SQLHENV env = [] {
        SQLHENV e = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e)))
            return SQLHENV(SQL_NULL_HENV);
        // The version is set before any connection is allocated on this environment; its result is
        // not checked.
        SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return e;
    }();
    if (env == SQL_NULL_HENV)
        throw EDatabaseError(QStringLiteral("The ODBC driver manager could not be initialised."));
    return env;
}

SQLHENV EnvironmentOrNull() noexcept
{
    try {
        return Environment();
    } catch (const EDatabaseError&) {
        return SQL_NULL_HENV;
    }
}

} // namespace odbc

using odbc::EnvironmentOrNull;

QStringList OdbcDataSourceNames()
{
    QStringList names;
    const SQLHENV env = EnvironmentOrNull();
    if (env == SQL_NULL_HENV)
        return names;
    // Four bytes per character leave room for multibyte UTF-8 names.
    SQLCHAR dsn[SQL_MAX_DSN_LENGTH * 4 + 1];
    SQLCHAR description[1024];
    SQLSMALLINT dsnLength = 0, descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSources(env, direction, dsn, SQLSMALLINT(sizeof dsn), &dsnLength, description,
                                        SQLSMALLINT(sizeof description), &descriptionLength))) {
        // Switched after the first call so that the loop walks the rest of the list.
        direction = SQL_FETCH_NEXT;
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(dsn));
        // The driver manager also lists the settings section "[ODBC]" of odbc.ini; that and the
        // index section are no data sources. One defined for user and system is one name.
        if (name.isEmpty() || name.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("ODBC Data Sources"), Qt::CaseInsensitive) == 0)
            continue;
        // A name defined for both the user and the system is kept once, in its first spelling.
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

QStringList OdbcDriverNames()
{
    QStringList names;
    const SQLHENV env = EnvironmentOrNull();
    if (env == SQL_NULL_HENV)
        return names;
    SQLCHAR driver[512];
    SQLCHAR attributes[2048];
    SQLSMALLINT driverLength = 0, attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDrivers(env, direction, driver, SQLSMALLINT(sizeof driver), &driverLength, attributes,
                                    SQLSMALLINT(sizeof attributes), &attributesLength))) {
        direction = SQL_FETCH_NEXT;
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(driver));
        // Empty names are skipped, and duplicates are compared ignoring case, as for data sources.
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}
