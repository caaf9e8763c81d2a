#include "platform/Paths.h"

#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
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

mode_t ReplacedFileMode(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    // The umask can only be read by setting it; it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

namespace {
// As the kernel counts a chain of links before it gives up.
constexpr int kMaxLinkHops = 40;

// The native path a write replaces; empty with errno ELOOP for an endless chain.
QByteArray NativeWriteTarget(const QString& path)
{
    QByteArray p = QFile::encodeName(path);
    if (!p.startsWith('/'))
        p = QFile::encodeName(QDir::currentPath()) + '/' + p;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st;
        // Missing (a new file, or the end of a dangling link) or unreadable: the write itself
        // says what is wrong with it.
        if (::lstat(p.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(p.constData(), target.data(), target.size());
        if (n <= 0)
            return p;
        target.truncate(n);
        // A relative target is read from the link's folder, as the kernel reads it. The text is
        // not cleaned: ".." after a folder that is itself a link goes where the kernel goes.
        p = target.startsWith('/') ? target : p.left(p.lastIndexOf('/') + 1) + target;
    }
    errno = ELOOP;
    return {};
}
} // namespace

QString WriteTargetOf(const QString& path)
{
    const QByteArray native = NativeWriteTarget(path);
    return native.isEmpty() ? QString() : QFile::decodeName(native);
}

QString NotRegularFileError(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    return QStringLiteral("%1 is not a regular file").arg(path);
}

TAtomicFileWriter::~TAtomicFileWriter()
{
    Abandon();
}

bool TAtomicFileWriter::Fail(int err)
{
    FError = ErrnoText(err);
    Abandon();
    return false;
}

bool TAtomicFileWriter::Open(const QString& path, mode_t mode, bool replace)
{
    Abandon();
    FError.clear();
    FReplace = replace;
    if (replace) {
        // Through a link the linked file is replaced and the link kept: the temporary file goes
        // beside the linked file, as the rename needs one folder.
        FTarget = NativeWriteTarget(path);
        if (FTarget.isEmpty()) {
            FError = ErrnoText(errno);
            return false;
        }
        struct stat st;
        if (::stat(FTarget.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
            // A FIFO or a device would be swapped for a plain file, a folder cannot be.
            const QString target = QFile::decodeName(FTarget);
            const QString shown = QFileInfo(target).canonicalFilePath();
            FError = QStringLiteral("%1 is not a regular file").arg(shown.isEmpty() ? target : shown);
            FTarget.clear();
            return false;
        }
    } else {
        FTarget = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    }
    FDir = FTarget.left(std::max<qsizetype>(FTarget.lastIndexOf('/'), 1));
    FTemp = FTarget + ".tmp-XXXXXX";
    // mkostemp creates the file 0600, so nobody can read it before its mode is set.
    FFd = ::mkostemp(FTemp.data(), O_CLOEXEC);
    if (FFd < 0) {
        FTemp.clear();
        FError = ErrnoText(errno);
        return false;
    }
    if (::fchmod(FFd, mode) != 0)
        return Fail(errno);
    return true;
}

bool TAtomicFileWriter::Write(const char* data, qsizetype size)
{
    if (FFd < 0) {
        if (FError.isEmpty())
            FError = ErrnoText(EBADF);
        return false;
    }
    if (!WriteAll(FFd, data, size))
        return Fail(errno);
    return true;
}

bool TAtomicFileWriter::WriteAt(QByteArrayView bytes, qint64 offset)
{
    if (FFd < 0) {
        if (FError.isEmpty())
            FError = ErrnoText(EBADF);
        return false;
    }
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::pwrite(FFd, p, static_cast<size_t>(left), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(n < 0 ? errno : ENOSPC);
        p += n;
        left -= n;
        offset += n;
    }
    return true;
}

bool TAtomicFileWriter::Commit()
{
    if (FFd < 0) {
        if (FError.isEmpty())
            FError = ErrnoText(EBADF);
        return false;
    }
    // Every byte is on the disk before the new file takes the old one's name.
    if (::fsync(FFd) != 0)
        return Fail(errno);
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0)
        return Fail(errno);
    int renamed = FReplace ? ::rename(FTemp.constData(), FTarget.constData())
                           : ::renameat2(AT_FDCWD, FTemp.constData(), AT_FDCWD, FTarget.constData(), RENAME_NOREPLACE);
    if (!FReplace && renamed != 0 && errno == EINVAL) {
        // A file system without RENAME_NOREPLACE: a hard link also refuses an existing name.
        renamed = ::link(FTemp.constData(), FTarget.constData());
        if (renamed == 0)
            ::unlink(FTemp.constData());
    }
    if (renamed != 0) {
        const int err = errno;
        Fail(err);
        errno = err;
        return false;
    }
    FTemp.clear();
    // The rename itself is only durable once the folder is synced.
    const int dfd = ::open(FDir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void TAtomicFileWriter::Abandon()
{
    const int err = errno;
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    if (!FTemp.isEmpty())
        ::unlink(FTemp.constData());
    FTemp.clear();
    errno = err;
}

bool WriteFileAtomic(const QString& path, const QByteArray& data, mode_t mode, QString* error, bool replace)
{
    TAtomicFileWriter writer;
    if (writer.Open(path, mode, replace) && writer.Write(data.constData(), data.size()) && writer.Commit())
        return true;
    const int err = errno;
    if (error)
        *error = writer.Error();
    errno = err;
    return false;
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
    // The writer made them beside the file a link leads to.
    const QString target = WriteTargetOf(path);
    const QFileInfo info(target.isEmpty() ? path : target);
    const QDir dir = info.absoluteDir();
    // The writer refuses a special file, so none left anything beside one; no lock goes there.
    if (!dir.exists() || !NotRegularFileError(path).isEmpty())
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
