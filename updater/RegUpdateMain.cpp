#include "updater/RegUpdateMain.h"

#include "core/util/JoinPath.h"
#include "platform/Registry.h"

#include <initializer_list>

std::function<void(const QString& text)> StatusSink;

namespace {

// JoinPath puts "/" between the parts and the store's separator is "\"; no name here holds "/".
QString KeyPath(std::initializer_list<QString> parts)
{
    return JoinPath(parts).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

const QString kMakerKey = QStringLiteral("\\Software\\Varnholt Research");
const QString kCurrentKey = KeyPath({kMakerKey, QStringLiteral("Tavlo")});
const QString kInitializationKey = KeyPath({kCurrentKey, QStringLiteral("Initialization")});
// The earlier installation spelt its options section this way.
const QString kMisspeltKey = KeyPath({kCurrentKey, QStringLiteral("Intialization")});
const QString kEarlierKey = KeyPath({kMakerKey, QStringLiteral("Quenby")});

// tavlo offers to convert the stored logins while this value is missing.
void MarkLoginsConverted(TRegistry& reg)
{
    if (!reg.OpenKey(kInitializationKey, true))
        return;
    reg.WriteString(QStringLiteral("EncryptVer"), QStringLiteral("1"));
    reg.CloseKey();
}

} // namespace

void ShowStatus(const QString& text)
{
    if (StatusSink)
        StatusSink(text);
}

void UpdateRegistryKeys()
{
    try {
        ShowStatus(QStringLiteral("Checking registry entries..."));
        TRegistry reg;
        // Finding neither key without the lock is as good as finding it under the lock, and the
        // lock would create the settings folder of a user who never ran tavlo.
        if (!reg.KeyExists(kCurrentKey) && !reg.KeyExists(kEarlierKey))
            return;
        // A tavlo that saves its options meanwhile must neither lose a value nor make a decision
        // below stale, and a failure half-way must not leave a partial move: so every test is
        // made on the content under the lock, and all changes go in one replace or not at all.
        reg.LockedUpdate([&reg] {
            if (reg.KeyExists(kCurrentKey)) {
                ShowStatus(QStringLiteral("Tavlo 2.x key found, checking for encryption..."));
                if (reg.KeyExists(kInitializationKey))
                    MarkLoginsConverted(reg);
                return;
            }
            if (!reg.KeyExists(kEarlierKey))
                return;
            ShowStatus(QStringLiteral("Pre Tavlo 2.x key found, updating..."));
            reg.MoveKey(kEarlierKey, kCurrentKey, true);
            // An existing "Initialization" wins; the earlier section then stays beside it.
            if (reg.KeyExists(kCurrentKey) && reg.KeyExists(kMisspeltKey))
                reg.MoveKey(kMisspeltKey, kInitializationKey, true);
            if (reg.KeyExists(kInitializationKey))
                MarkLoginsConverted(reg);
        });
    } catch (...) {
        // Nobody waits for the outcome and the store keeps its old content, so nothing is said.
    }
}
