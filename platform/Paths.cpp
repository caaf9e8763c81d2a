#include "platform/Paths.h"

#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
QString ErrnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

bool WriteAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}
} // namespace

QString ConfigDir()
{
    const QString own = qEnvironmentVariable("TAVLO_CONFIG_DIR");
    if (!own.isEmpty())
        return QDir::cleanPath(own);
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty())
        return QDir::cleanPath(xdg + QStringLiteral("/tavlo"));
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.config/tavlo"));
}

QString ExecutableDir()
{
    char buf[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0)
        return QDir::currentPath();
    return QFileInfo(QFile::decodeName(QByteArray(buf, n))).absolutePath();
}

QString UserDataDir()
{
    return ConfigDir() + QStringLiteral("/data");
}

QString SystemDir()
{
    const QString own = qEnvironmentVariable("TAVLO_SYSTEM_DIR");
    if (!own.isEmpty())
        return QDir::cleanPath(own);
    return QDir::cleanPath(ExecutableDir() + QStringLiteral("/../share/tavlo"));
}

bool EnsureDirectory(const QString& path, mode_t mode)
{
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    struct stat st;
    if (::stat(native.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const qsizetype slash = native.lastIndexOf('/');
    if (slash > 0 && !EnsureDirectory(QFile::decodeName(native.left(slash)), mode))
        return false;
    if (::mkdir(native.constData(), mode) != 0 && errno != EEXIST)
        return false;
    // mkdir is subject to the umask; the mode asked for is what the caller relies on.
    ::chmod(native.constData(), mode);
    return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteFileAtomic(const QString& path, const QByteArray& data, mode_t mode, QString* error, bool replace)
{
    const QFileInfo info(path);
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    QByteArray tmpl = QFile::encodeName(info.absoluteFilePath()) + ".tmp-XXXXXX";
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };

    // mkostemp creates the file 0600, so nobody can read it before its mode is set.
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(ErrnoText(errno));
    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(tmpl.constData());
        return fail(ErrnoText(err));
    };
    if (::fchmod(fd, mode) != 0)
        return abandon(errno);
    if (!WriteAll(fd, data.constData(), data.size()))
        return abandon(errno);
    if (::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        return fail(ErrnoText(err));
    }
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    int renamed = replace ? ::rename(tmpl.constData(), target.constData())
                          : ::renameat2(AT_FDCWD, tmpl.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (!replace && renamed != 0 && errno == EINVAL) {
        // A file system without RENAME_NOREPLACE: a hard link also refuses an existing name.
        renamed = ::link(tmpl.constData(), target.constData());
        if (renamed == 0)
            ::unlink(tmpl.constData());
    }
    if (renamed != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        errno = err;
        return fail(ErrnoText(err));
    }
    // The rename itself is only durable once the folder is synced.
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

TFileReadOutcome ReadRegularFile(const QString& path, QByteArray& bytes, QString* error, struct stat* status,
                                 qint64 maxSize)
{
    bytes.clear();
    const QByteArray native = QFile::encodeName(path);
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return TFileReadOutcome::Failed;
    };
    auto failErrno = [&](int err) { return fail(QStringLiteral("Unable to read %1: %2").arg(path, ErrnoText(err))); };
    const QString notRegular = QStringLiteral("%1 is not a regular file").arg(path);
    const QString tooLarge = QStringLiteral("%1 is larger than %2 MB").arg(path).arg(maxSize / (1024 * 1024));

    // Looked at before opening: opening a FIFO waits for a writer, and opening a device may act.
    struct stat st;
    if (::stat(native.constData(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            return TFileReadOutcome::Missing;
        return failErrno(err);
    }
    if (!S_ISREG(st.st_mode))
        return fail(notRegular);
    if (st.st_size > maxSize)
        return fail(tooLarge);

    // O_NONBLOCK in case the file was swapped for a FIFO since the look.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        return err == ENOENT ? TFileReadOutcome::Missing : failErrno(err);
    }
    auto closeAnd = [fd](TFileReadOutcome outcome) {
        ::close(fd);
        return outcome;
    };
    if (::fstat(fd, &st) != 0)
        return closeAnd(failErrno(errno));
    if (!S_ISREG(st.st_mode))
        return closeAnd(fail(notRegular));
    if (st.st_size > maxSize)
        return closeAnd(fail(tooLarge));
    bytes.reserve(static_cast<qsizetype>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            bytes.clear();
            return closeAnd(failErrno(err));
        }
        if (n == 0)
            break;
        // A file that grows while it is read is held to the same limit.
        if (bytes.size() + n > maxSize) {
            bytes.clear();
            return closeAnd(fail(tooLarge));
        }
        bytes.append(buf, n);
    }
    if (status)
        *status = st;
    return closeAnd(TFileReadOutcome::Ok);
}

QByteArray ReadBoundedFile(const QString& path, qint64 maxSize)
{
    QByteArray bytes;
    QString error;
    switch (ReadRegularFile(path, bytes, &error, nullptr, maxSize)) {
    case TFileReadOutcome::Ok: break;
    case TFileReadOutcome::Missing: throw Exception(QStringLiteral("%1 does not exist").arg(path));
    case TFileReadOutcome::Failed: throw Exception(error);
    }
    return bytes;
}

TFileLock::TFileLock(const QString& lockPath, int waitMs)
{
    FFd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (FFd < 0) {
        FError = ErrnoText(errno);
        return;
    }
    int waitedMs = 0, sleepMs = 1;
    while (::flock(FFd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err != EWOULDBLOCK && err != EINTR) {
            FError = ErrnoText(err);
            break;
        }
        if (waitedMs >= waitMs) {
            FError = QStringLiteral("another process holds the lock");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        waitedMs += sleepMs;
        sleepMs = std::min(sleepMs * 2, 20);
    }
    if (!FError.isEmpty()) {
        ::close(FFd);
        FFd = -1;
        return;
    }
    FLocked = true;
}

TFileLock::~TFileLock()
{
    if (FFd >= 0)
        ::close(FFd);
}

int RemoveStaleTempFiles(const QString& path, const QString& lockPath)
{
    const QFileInfo info(path);
    const QDir dir = info.absoluteDir();
    if (!dir.exists())
        return 0;
    // The names mkostemp gives: six characters after ".tmp-".
    const QRegularExpression pattern(
        QStringLiteral("^%1(\\.[^/]+)?\\.tmp-[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(info.fileName())));
    QStringList stale;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (pattern.match(name).hasMatch())
            stale.append(name);
    if (stale.isEmpty())
        return 0;
    TFileLock lock(lockPath, 0);
    if (!lock.Locked())
        return 0;
    int removed = 0;
    for (const QString& name : stale)
        if (::unlink(QFile::encodeName(dir.filePath(name)).constData()) == 0)
            ++removed;
    return removed;
}
