// Replacing a file's content so that a failed write never costs the old content.
#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes to a temporary file beside path and renames it over path only once everything was
// written; an existing file keeps its permissions. Through a symbolic link, the linked file is
// the one replaced and the link stays (TAtomicFileWriter). Raises Exception with the reason on failure,
// the old file (or none) left as it was.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);
