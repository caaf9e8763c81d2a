// Where the system keeps its files, and the one safe way it replaces a file.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Per-user settings folder: $TAVLO_CONFIG_DIR, else $XDG_CONFIG_HOME/tavlo, else ~/.config/tavlo.
// Not created here; writers call EnsureDirectory(ConfigDir(), 0700).
QString ConfigDir();

// Shipped data folder (stands in for the Windows directory): $TAVLO_SYSTEM_DIR, else
// <folder of the running executable>/../share/tavlo, which the build tree mirrors.
QString SystemDir();

// Folder of the running executable, from /proc/self/exe.
QString ExecutableDir();

// Creates the folder and any missing parents, each new one with the given mode.
// True when the folder exists afterwards.
bool EnsureDirectory(const QString& path, mode_t mode);

// Replaces the file at path with data so that readers see either the old or the new file,
// never a mix: temp file in the same folder, write, fsync, rename, fsync of the folder.
// The file gets the given mode. On failure the old file is untouched, the temp file is
// removed, false is returned and *error (when given) says why.
bool WriteFileAtomic(const QString& path, const QByteArray& data, mode_t mode, QString* error = nullptr);
