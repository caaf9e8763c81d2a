#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

bool WriteFileAtomic(const QString& path, const QByteArray& data, mode_t mode, QString* error)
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
    if (::rename(tmpl.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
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
