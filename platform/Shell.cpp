/*
 * Implements the two file-association services and the process-wide slot holding the one in use.
 * The registry service reads HKEY_CLASSES_ROOT through short-lived read-only TRegistry objects:
 * the extension key's default value names a class, and CanOpen and AssociatedIcon walk below that
 * class's key; an exception from the store reads as no association. The desktop service maps an
 * extension to a MIME type and asks xdg-mime for a default application, caching that answer per
 * lower-cased extension under a mutex.
 */
#include "platform/Shell.h"

#include "platform/Registry.h"

#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QProcess>

namespace {

class TRegistryFileAssociations : public TFileAssociations {
public:
    QString FileClass(const QString& extension) override
    {
        if (extension.isEmpty())
            return {};
        try {
            TRegistry reg(HKEY_CLASSES_ROOT);
            // A leading "\" starts the path at the root, so "txt" opens "\.txt"; a missing key
            // means no class.
            if (!reg.OpenKeyReadOnly(QStringLiteral("\\.") + extension))
                return {};
            return reg.ValueExists(QString()) ? reg.ReadString(QString()) : QString();
        } catch (const Exception&) {
            return {};
        }
    }

    bool CanOpen(const QString& extension) override
    {
        const QString cls = FileClass(extension);
        // A class holding "\" would be split by OpenKey into several components and reach some
        // other key, so it counts as none, as does a blank one.
        if (cls.trimmed().isEmpty() || cls.contains(QLatin1Char('\\')))
            return false;
        try {
            TRegistry reg(HKEY_CLASSES_ROOT);
            // The later opens are relative to the key opened before, walking to
            // "<class>\shell\open"; && stops at the first missing key, which stays harmless
            // because a failed open leaves the previous key open.
            return reg.OpenKeyReadOnly(QLatin1Char('\\') + cls) && reg.OpenKeyReadOnly(QStringLiteral("shell")) &&
                   reg.OpenKeyReadOnly(QStringLiteral("open"));
        } catch (const Exception&) {
            return false;
        }
    }

    // The class's "DefaultIcon" holds the file, a comma and the index.
    void AssociatedIcon(const QString& extension, QString& file, int& index) override
    {
        file.clear();
        index = 0;
        const QString cls = FileClass(extension);
        if (cls.trimmed().isEmpty() || cls.contains(QLatin1Char('\\')))
            return;
        try {
            TRegistry reg(HKEY_CLASSES_ROOT);
            if (!reg.OpenKeyReadOnly(QLatin1Char('\\') + cls) || !reg.OpenKeyReadOnly(QStringLiteral("DefaultIcon")) ||
                !reg.ValueExists(QString()))
                return;
            const QString value = reg.ReadString(QString());
            // "app.ico, 2" gives file "app.ico" and index 2; a non-numeric index as in "app.ico,x"
            // gives 0, and a value without a comma gives no file.
            const qsizetype comma = value.indexOf(QLatin1Char(','));
            if (comma < 0)
                return;
            file = value.left(comma).trimmed();
            bool ok = false;
            const int n = value.mid(comma + 1).trimmed().toInt(&ok);
            index = ok ? n : 0;
        } catch (const Exception&) {
            file.clear();
        }
    }
};

class TDesktopFileAssociations : public TFileAssociations {
public:
    QString FileClass(const QString& extension) override
    {
        if (extension.isEmpty())
            return {};
        // Only the made-up name is matched, so no file needs to exist; the default type, meaning
        // unknown content, counts as no class.
        const QMimeType type =
            QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
        return type.isValid() && !type.isDefault() ? type.name() : QString();
    }

    bool CanOpen(const QString& extension) override
    {
        if (const std::optional<bool> known = KnownCanOpen(extension))
            return *known;
        const bool can = AskDesktop(FileClass(extension));
        // The mutex guards only the store, not the slow query, so two threads asking about the
        // same new extension may both run it, the later insert replacing the earlier.
        const QMutexLocker lock(&FMutex);
        FCanOpen.insert(extension.toLower(), can);
        return can;
    }

    std::optional<bool> KnownCanOpen(const QString& extension) override
    {
        // An extension without a MIME type is answered false at once, without asking the desktop
        // or filling the cache.
        if (FileClass(extension).isEmpty())
            return false;
        const QMutexLocker lock(&FMutex);
        const auto found = FCanOpen.constFind(extension.toLower());
        return found == FCanOpen.constEnd() ? std::nullopt : std::optional<bool>(*found);
    }

private:
    // Asked once per extension and run: the desktop's answer takes up to seconds.
    static bool AskDesktop(const QString& mime)
    {
        if (mime.isEmpty())
            return false;
        QProcess query;
        query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mime});
        // A desktop without xdg-utils, or one that does not answer, has no viewer to offer.
        if (!query.waitForStarted(3000))
            return false;
        // After a timeout the child is killed and briefly reaped, so no query keeps running past
        // this call.
        if (!query.waitForFinished(5000)) {
            query.kill();
            query.waitForFinished(1000);
            return false;
        }
        return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
               !query.readAllStandardOutput().trimmed().isEmpty();
    }

public:
    // The MIME type's theme icon.
    void AssociatedIcon(const QString& extension, QString& file, int& index) override
    {
        index = 0;
        file.clear();
        if (extension.isEmpty())
            return;
        const QMimeType type =
            QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
        if (type.isValid() && !type.isDefault())
            file = type.iconName();
    }

private:
    QMutex FMutex;
    QHash<QString, bool> FCanOpen;
};

std::unique_ptr<TFileAssociations>& Current()
{
    static std::unique_ptr<TFileAssociations> service;
    return service;
}

} // namespace

TFileAssociations& FileAssociations()
{
    auto& s = Current();
    // Also reached after SetFileAssociations installed null, which is how null brings back the
    // desktop service.
    if (!s)
        s = CreateDesktopFileAssociations();
    return *s;
}

std::unique_ptr<TFileAssociations> SetFileAssociations(std::unique_ptr<TFileAssociations> service)
{
    // The caller now owns the previous service; a reference FileAssociations returned earlier
    // refers to it and is valid only while the caller keeps it.
    auto old = std::move(Current());
    Current() = std::move(service);
    return old;
}

std::unique_ptr<TFileAssociations> CreateRegistryFileAssociations()
{
    return std::make_unique<TRegistryFileAssociations>();
}

std::unique_ptr<TFileAssociations> CreateDesktopFileAssociations()
{
    return std::make_unique<TDesktopFileAssociations>();
}
