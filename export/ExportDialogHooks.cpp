/*
 * Holds one replaceable function per export dialog, each in a function-local static made on first
 * use; showing a dialog when none is installed leaves the choice untouched and returns mrOk.
 */
#include "export/ExportDialogHooks.h"

#include "platform/ui/Dialogs.h"

namespace {

TExportOptionsDialog& OptionsDialog()
{
    static TExportOptionsDialog dialog;
    return dialog;
}

TExportHTMLDialog& HTMLDialog()
{
    static TExportHTMLDialog dialog;
    return dialog;
}

} // namespace

void SetExportOptionsDialog(TExportOptionsDialog dialog)
{
    OptionsDialog() = std::move(dialog);
}

int ShowExportOptionsDialog(TExportOptionsChoice& Choice)
{
    return OptionsDialog() ? OptionsDialog()(Choice) : mrOk;
}

void SetExportHTMLDialog(TExportHTMLDialog dialog)
{
    HTMLDialog() = std::move(dialog);
}

int ShowExportHTMLDialog(TExportHTMLChoice& Choice)
{
    return HTMLDialog() ? HTMLDialog()(Choice) : mrOk;
}
