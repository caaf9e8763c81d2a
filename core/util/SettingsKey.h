// Where tavlo keeps its settings in the settings store.
#pragma once

#include <QString>

class TRegistry;

// The settings key of tavlo under HKEY_CURRENT_USER.
extern const QString SettingsKey;
// Its options section, SettingsKey + "\Initialization", its running statistics' section and
// the incident report's section.
QString InitializationKey();
QString StatsKey();
QString IncidentKey();

// Opens the options section for writing, creating it when missing. A section that tavlo creates
// itself belongs to a fresh installation, which has no logins of an older form to convert, so it
// is marked as converted ("EncryptVer") from the start. False when it cannot be opened.
bool OpenInitializationForWriting(TRegistry& reg);
