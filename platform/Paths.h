// Where the system keeps its files, and the one safe way it replaces a file.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

// Per-user settings folder: $TAVLO_CONFIG_DIR, else $XDG_CONFIG_HOME/tavlo, else ~/.config/tavlo.
// Not created here; writers call EnsureDirectory(ConfigDir(), 0700).
QString ConfigDir();

// Shipped data folder (stands in for the Windows directory): $TAVLO_SYSTEM_DIR, else
// <folder of the running executable>/../share/tavlo, which the build tree mirrors.
QString SystemDir();

// Folder of the running executable, from /proc/self/exe.
QString ExecutableDir();

// Per-user data folder: "data" in ConfigDir(). The saved connections, the user's copy of the
// sample database and the other files the user changes live here, never in SystemDir(), which
// may be read-only and is shared by every user.
QString UserDataDir();

// Creates the folder and any missing parents, each new one with the given mode.
// True when the folder exists afterwards.
bool EnsureDirectory(const QString& path, mode_t mode);

// The file a write to path replaces: path itself, or, when path is a symbolic link, the file at
// the end of its chain (a relative target read from the link's own folder), which need not exist
// yet. So a save through a link writes the linked file and keeps the link. Empty, with errno
// ELOOP, for a chain of more than 40 links.
QString WriteTargetOf(const QString& path);

// "<path> is not a regular file" when path is, or leads to, a FIFO, a device or a folder; empty
// when it is a regular file or missing. For writers that must refuse before they make anything
// beside it, such as a lock file.
QString NotRegularFileError(const QString& path);

// The one way the system replaces a file, for writers that stream: the bytes go to a temporary
// file in the target's folder (the folder of the file a link leads to, see WriteTargetOf), which takes the target's
// name (fsync, rename, fsync of the folder) only at Commit, once every byte was written. Until then, and after any
// failure, the old file (or none) stays as it was; the temporary file goes on failure, on Abandon and when the writer
// is destroyed uncommitted. Every call returns false on failure with Error() saying why (the
// system's text: "No space left on device", "File too large", "Read-only file system", ...).
class TAtomicFileWriter {
public:
    TAtomicFileWriter() = default;
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    // The new file gets mode. A path that is, or leads to, something other than a regular file
    // (a FIFO, a device, a folder) is refused: "<file> is not a regular file". With replace
    // false an existing name, a link included, is never replaced or followed: Commit then fails
    // with errno EEXIST.
    bool Open(const QString& path, mode_t mode, bool replace = true);
    bool Write(const char* data, qsizetype size);
    bool Write(QByteArrayView bytes) { return Write(bytes.data(), bytes.size()); }
    // Overwrites bytes written before, at offset from the file's start (a record whose content
    // is known only at the end).
    bool WriteAt(QByteArrayView bytes, qint64 offset);
    bool Commit();
    void Abandon();
    bool IsOpen() const { return FFd >= 0; }
    const QString& Error() const { return FError; }

private:
    bool Fail(int err);

    int FFd = -1;
    bool FReplace = true;
    QByteArray FTarget, FDir, FTemp;
    QString FError;
};

// The mode a replaced file keeps: that of the regular file at path, else the mode a new file gets
// from the umask.
mode_t ReplacedFileMode(const QString& path);

// Replaces the file at path with data so that readers see either the old or the new file,
// never a mix: temp file in the same folder, write, fsync, rename, fsync of the folder.
// Through a link, the linked file is replaced (TAtomicFileWriter). The file gets the given mode. On failure the old
// file is untouched, the temp file is removed, false is returned and *error (when given) says why. With replace false
// an existing file is never replaced: the write then fails with errno EEXIST.
bool WriteFileAtomic(const QString& path, const QByteArray& data, mode_t mode, QString* error = nullptr,
                     bool replace = true);

// Settings and INI files are never read past this size: a file that big is not ours.
inline constexpr qint64 MaxSettingsFileSize = 64 * 1024 * 1024;

enum class TFileReadOutcome { Ok, Missing, Failed };

// Reads a whole file, only when it is a regular file (through links) of at most maxSize bytes;
// a FIFO or a device is refused before anything waits on it or reads from it. Missing: there
// is no such file. Failed: *error says why, as "<path> is not a regular file", "<path> is
// larger than 64 MB" or "Unable to read <path>: <cause>". *st gets the status of the file read.
TFileReadOutcome ReadRegularFile(const QString& path, QByteArray& bytes, QString* error = nullptr,
                                 struct stat* st = nullptr, qint64 maxSize = MaxSettingsFileSize);

// ReadRegularFile for a file the caller needs: its bytes, or Exception with the same message,
// "<path> does not exist" when there is no such file. Every file the program reads beyond the
// settings goes through here or ReadRegularFile, so none can hang or exhaust the program.
QByteArray ReadBoundedFile(const QString& path, qint64 maxSize = MaxSettingsFileSize);

// An exclusive advisory lock (flock) on a lock file, created 0600 when missing, shared by every
// process that writes the file it guards. Waits up to waitMs for another holder. The kernel drops
// the lock when its holder dies, so a killed process never leaves the file locked.
class TFileLock {
public:
    explicit TFileLock(const QString& lockPath, int waitMs = 10000);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    bool Locked() const { return FLocked; }
    // Why the lock could not be had: the system's text, or that another process holds it.
    const QString& Error() const { return FError; }

private:
    int FFd = -1;
    bool FLocked = false;
    QString FError;
};

// Removes the temporary files that WriteFileAtomic leaves when its process is killed mid-write:
// "<name>.tmp-XXXXXX" and "<name>.<suffix>.tmp-XXXXXX" beside the file path leads to. Every writer holds the lock
// of lockPath while its temporary file exists, so they go only when that lock is free at once;
// a live writer's file stays. Returns how many were removed.
int RemoveStaleTempFiles(const QString& path, const QString& lockPath);
