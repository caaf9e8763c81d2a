// The main window's print preview of a query editor, on the one preview printer it keeps.
#include "workbench/MainWindow.h"

#include "export/PreviewPrinter.h"
#include "platform/ui/SyntaxMemo.h"

#include <QPrinter>

void TOveltForm::ShowPrintPreview(TSyntaxMemo* memo)
{
    if (!memo)
        return;
    if (!FPreviewPrinter)
        PageSetup();
    PreviewMemo(*FPreviewPrinter, memo, SyntaxMemo1->Font(), FPageSetup,
                FPreviewPrinter->Printer().pageLayout().orientation());
}
