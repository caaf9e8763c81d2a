// Where tavlo keeps its settings in the settings store.
#pragma once

#include <QString>

// The settings key of tavlo under HKEY_CURRENT_USER.
extern const QString SettingsKey;
