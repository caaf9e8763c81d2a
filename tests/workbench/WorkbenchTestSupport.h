// The application of the workbench tests: titled as tavlo is, with the keyword lists of the
// shipped keyword file loaded, since the statement classifier needs them.
#pragma once

#include "core/OveltCommon.h"
#include "tests/support/TestSupport.h"

#include <clocale>

inline bool UseWorkbenchTestApplication()
{
    return UseTestApplication(
        "Tavlo Utility",
        [] {
            std::setlocale(LC_ALL, "");
            const QByteArray old = qgetenv("TAVLO_SYSTEM_DIR");
            qputenv("TAVLO_SYSTEM_DIR", (SourceDir() + QStringLiteral("/data")).toUtf8());
            InitOveltCommon();
            qputenv("TAVLO_SYSTEM_DIR", old);
        },
        [] { DoneOveltCommon(); });
}
