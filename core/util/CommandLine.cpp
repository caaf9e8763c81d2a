/*
 * Looks through the command-line parameters from 1 upward and gives the index of the first that is
 * the switch. Only parameters up to SHRT_MAX are looked at, so the index always fits the short
 * result.
 */
#include "core/util/CommandLine.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <climits>

short FindCmdSwitch(const QString& Switch, const QString& SwitchChars, bool IgnoreCase)
{
    const int count = std::min(ParamCount(), static_cast<int>(SHRT_MAX));
    for (int i = 1; i <= count; ++i) {
        QString param = ParamStr(i);
        // "--name" is the same switch as "-name".
        if (SwitchChars.contains(u'-') && param.startsWith(QLatin1String("--")))
            param.remove(0, 1);
        if (param.isEmpty() || (!SwitchChars.isEmpty() && !SwitchChars.contains(param[0])))
            continue;
        // The first character is always dropped as the switch character, even when SwitchChars is
        // empty. For example, "-Verbose" matches Switch "verbose" when IgnoreCase is set.
        if (QStringView(param).mid(1).compare(Switch, IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0)
            return static_cast<short>(i);
    }
    return -1;
}
