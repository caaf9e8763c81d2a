/*
 * Hands the address, unchanged, to the dialog service's shell-open call.
 */
#include "workbench/LaunchURL.h"

#include "platform/ui/Dialogs.h"

void LaunchURL(const QString& url)
{
    Dialogs().ShellOpen(url);
}
