#include "core/util/SettingsKey.h"

const QString SettingsKey = QStringLiteral("\\Software\\Varnholt Research\\Tavlo");
