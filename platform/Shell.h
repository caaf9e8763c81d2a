// File associations: which file class a file extension belongs to and whether the desktop has a
// program that opens it. The system asks through one replaceable service: the one over the
// settings store's HKEY_CLASSES_ROOT hive reads the keys as the system expects them (".ext"
// naming a class whose key has "shell\open"); the one over the freedesktop MIME database asks
// the desktop's default application for the extension's MIME type.
#pragma once

#include <QString>

#include <memory>
#include <optional>

class TFileAssociations {
public:
    virtual ~TFileAssociations() = default;
    // The file class registered for the extension (without the dot); empty when there is none.
    virtual QString FileClass(const QString& extension) = 0;
    // True when that class has an "open" action, that is, a program that views the file. May
    // take seconds (the desktop asks a program): safe to call from any thread.
    virtual bool CanOpen(const QString& extension) = 0;
    // CanOpen's answer when it is at hand without waiting; none when only CanOpen can tell.
    virtual std::optional<bool> KnownCanOpen(const QString& extension) { return CanOpen(extension); }
    // The icon of the extension's class: a picture file (or, on the desktop, a theme icon name)
    // and the index of the icon in it; an empty file when none is registered.
    virtual void AssociatedIcon(const QString& extension, QString& file, int& index) = 0;
};

// The service in use: the desktop one unless a test or the start-up replaced it.
TFileAssociations& FileAssociations();
// Installs a service (null restores the desktop one); returns the previous one.
std::unique_ptr<TFileAssociations> SetFileAssociations(std::unique_ptr<TFileAssociations> service);
// Over HKEY_CLASSES_ROOT of the settings store, keys opened read-only; a failure reads as none.
std::unique_ptr<TFileAssociations> CreateRegistryFileAssociations();
// Over the freedesktop MIME database and `xdg-mime query default`.
std::unique_ptr<TFileAssociations> CreateDesktopFileAssociations();
