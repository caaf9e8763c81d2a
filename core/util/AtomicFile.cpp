#include "core/util/AtomicFile.h"

#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFileInfo>

void WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (path.isEmpty() || QFileInfo(path).isDir())
        throw Exception(
            QStringLiteral("Cannot create file \"%1\". %2")
                .arg(shown, path.isEmpty() ? QStringLiteral("No file name") : QStringLiteral("Not a file")));
    // The rename replaces the file itself: it keeps the old file's mode, not a default one.
    TAtomicFileWriter file;
    if (!file.Open(path, ReplacedFileMode(path)) || !file.Write(bytes) || !file.Commit())
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(shown, file.Error()));
}
