// CREATE TABLE scripts from a table's catalogue facts.
#include "platform/dmo/SQLDMO.h"

namespace dmo {

QString ScriptTable(const TDMOTableFacts&, int, int, const QString&)
{
    return {};
}

} // namespace dmo
