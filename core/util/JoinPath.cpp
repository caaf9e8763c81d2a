/*
 * Joins path parts into one path. Each part but the last loses its trailing separators and gets
 * one "/", and each part but the first loses its leading ones. For example, {"a/", "\b", "c"}
 * gives "a/b/c", and {"a", "", "b"} gives "a/b", because an empty part adds nothing.
 */
#include "core/util/JoinPath.h"

namespace {
bool IsPathSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}
} // namespace

QString JoinPath(const QStringList& Parts)
{
    QString result;
    const qsizetype last = Parts.size() - 1;
    for (qsizetype i = 0; i <= last; ++i) {
        QString part = Parts[i];
        if (i < last && !part.isEmpty()) {
            qsizetype end = part.size();
            while (end > 0 && IsPathSeparator(part[end - 1]))
                --end;
            part.truncate(end);
            part += u'/';
        }
        if (i > 0 && !part.isEmpty()) {
            qsizetype start = 0;
            while (start < part.size() && IsPathSeparator(part[start]))
                ++start;
            part.remove(0, start);
        }
        result += part;
    }
    return result;
}

QString JoinPath(std::initializer_list<QString> Parts)
{
    return JoinPath(QStringList(Parts));
}
