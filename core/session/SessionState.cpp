/*
 * Defines the session globals shared by the core routines; back-tick quoting starts off.
 */
#include "core/session/SessionState.h"

QString InstallDir;
QString CurrentDatabase;
bool UseBacktickQuotes = false;
