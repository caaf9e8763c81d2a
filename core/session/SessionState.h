// State of the open session that the core routines share.
#pragma once

#include <QString>

// The data directory and the current database of the open connection.
extern QString InstallDir;
extern QString CurrentDatabase;
// MySQL names are quoted with back-ticks.
extern bool UseBacktickQuotes;
