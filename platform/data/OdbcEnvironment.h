// What the driver manager knows of the ODBC set-up: the data sources and the installed drivers.
#pragma once

#include <QStringList>

// The names of the data sources the driver manager lists (SQLDataSources): the user's
// (ODBCINI, else ~/.odbc.ini) then the system's (ODBCSYSINI/odbc.ini, else /etc/odbc.ini), each
// name once, in the driver manager's order.
QStringList OdbcDataSourceNames();
// The names of the installed ODBC drivers (SQLDrivers), in the driver manager's order.
QStringList OdbcDriverNames();
