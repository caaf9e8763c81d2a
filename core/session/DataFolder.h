// The data directory InstallDir and the user's files in it.
#pragma once

#include <QStringList>

// Sets InstallDir at start-up: the value InstallDir of "Initialization" when the settings hold
// one, else the user's data folder (UserDataDir()), which receives a copy of each shipped file
// the user changes (the sample database, then the saved connections naming it by absolute path)
// that it lacks. The shipped folder is only read. Returns what could not be done, one text each.
QStringList PrepareInstallDir();
