/*
 * Maps each connection kind to its session-log name; Access and the undecided kind get an empty
 * name.
 */
#include "core/session/ServerKind.h"

QString ServerKindName(TServerKind kind)
{
    switch (kind) {
    case skMSSQL: return QStringLiteral("MSSQL");
    case skMSSQL7: return QStringLiteral("MSSQL-7.0");
    case skMySQL: return QStringLiteral("MySQL");
    case skStandard: return QStringLiteral("Standard");
    case skAccess:
    case skUnknown: break;
    }
    return {};
}
