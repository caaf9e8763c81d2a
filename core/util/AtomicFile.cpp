#include "core/util/AtomicFile.h"

#include "platform/SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

void WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (path.isEmpty() || QFileInfo(path).isDir())
        throw Exception(
            QStringLiteral("Cannot create file \"%1\". %2")
                .arg(shown, path.isEmpty() ? QStringLiteral("No file name") : QStringLiteral("Not a file")));
    // The rename replaces the file itself: its mode would otherwise become the default one.
    const QFileInfo existing(path);
    QSaveFile file(path);
    // Unbuffered, so a short write (a full disk, a size limit) shows in write's count: the
    // buffered flush inside commit takes a short write for a complete one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(shown, file.errorString()));
    if (existing.exists())
        file.setPermissions(existing.permissions());
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(shown, file.errorString()));
}
