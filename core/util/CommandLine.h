// Switches on the program's command line.
#pragma once

#include <QString>

// Index (from 1) of the first command-line parameter that is the switch, else -1. Each
// character of SwitchChars may introduce a switch; an empty SwitchChars accepts any.
short FindCmdSwitch(const QString& Switch, const QString& SwitchChars, bool IgnoreCase);
