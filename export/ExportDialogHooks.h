// The two option dialogs that the grid's begin-export handler shows: the export options dialog
// (every type but HTML) and the HTML export dialog. Each dialog's own unit installs itself here;
// without one the request is answered OK with what it was given, so an export runs on with the
// component's own settings.
#pragma once

#include "export/ExportComponent.h"

#include <functional>

// What the export options dialog is given and returns.
struct TExportOptionsChoice {
    TExportType ExportType = xText;
    TExportOptions Options;
    TXL_Options XL_Options;
    QStringList HeaderLines;
    QStringList FooterLines;
    QString Title;
};
// Returns the dialog's modal result (mrOk, mrCancel, ...).
using TExportOptionsDialog = std::function<int(TExportOptionsChoice& Choice)>;
void SetExportOptionsDialog(TExportOptionsDialog dialog);
int ShowExportOptionsDialog(TExportOptionsChoice& Choice);

// What the HTML export dialog is given and returns.
struct TExportHTMLChoice {
    THTML_Template HTMLTemplate = htClassic; // htClassic until an entry of the list was chosen
    bool UseCustomTemplate = false;
    QString CustomTemplate;
    THTML_Options HTMLOptions;
    TExportOptions Options;
    QString Title;
};
using TExportHTMLDialog = std::function<int(TExportHTMLChoice& Choice)>;
void SetExportHTMLDialog(TExportHTMLDialog dialog);
int ShowExportHTMLDialog(TExportHTMLChoice& Choice);
