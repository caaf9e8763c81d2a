/*
 * Builds the section paths of the settings store from one root key and opens the options section.
 */
#include "core/util/SettingsKey.h"

#include "platform/Registry.h"

const QString SettingsKey = QStringLiteral("\\Software\\Varnholt Research\\Tavlo");

QString InitializationKey()
{
    return SettingsKey + QStringLiteral("\\Initialization");
}

QString StatsKey()
{
    return SettingsKey + QStringLiteral("\\stats");
}

QString IncidentKey()
{
    return SettingsKey + QStringLiteral("\\incident");
}

bool OpenInitializationForWriting(TRegistry& reg)
{
    // This is checked before OpenKey, because OpenKey with true creates the key, and afterwards a
    // new section could not be told from an old one.
    const bool existed = reg.KeyExists(InitializationKey());
    if (!reg.OpenKey(InitializationKey(), true))
        return false;
    if (!existed && !reg.ValueExists(QStringLiteral("EncryptVer")))
        reg.WriteString(QStringLiteral("EncryptVer"), QStringLiteral("1"));
    return true;
}
