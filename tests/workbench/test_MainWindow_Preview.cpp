// The main window's print preview: the one preview printer made at the first preview, the page
// set-up's margins and the memo's pages shown in the preview window.
#include "workbench/MainWindow.h"

#include "export/PreviewForm.h"
#include "export/PreviewPrinter.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/workbench/WorkbenchTestSupport.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

class MainWindowPreview : public WorkbenchWindowTest {};

TEST_F(MainWindowPreview, PreviewsTheEditorOnOnePrinterKeptByTheWindow)
{
    FForm->ShowPrintPreview(nullptr);
    EXPECT_EQ(FForm->PreviewPrinter(), nullptr);
    EXPECT_EQ(FForm->PageSetupMargins().MarginLeft, 0);

    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines << QStringLiteral("select %1 as n;").arg(i);
    FForm->SyntaxMemo1->SetText(lines.join(QLatin1Char('\n')));
    QString label;
    WhenModal([&](QWidget* w) {
        if (auto* preview = qobject_cast<TPreviewForm*>(w))
            label = preview->CurPageLabel->text();
        w->close();
    });
    FForm->ShowPrintPreview(FForm->SyntaxMemo1);
    TPreviewPrinter* printer = FForm->PreviewPrinter();
    ASSERT_NE(printer, nullptr);
    EXPECT_GT(printer->PageCount(), 1);
    EXPECT_EQ(label, QStringLiteral("Page 1 of %1").arg(printer->PageCount()));
    const TPageSetupRecord setup = FForm->PageSetupMargins();
    EXPECT_GT(setup.MarginTop, 0);
    EXPECT_DOUBLE_EQ(printer->TextOptions.MarginTop, setup.MarginTop / 1000.0);
    EXPECT_EQ(printer->TextOptions.BodyFont, FForm->SyntaxMemo1->Font());

    // The next preview uses the same printer.
    WhenModal([](QWidget* w) { w->close(); });
    FForm->ShowPrintPreview(FForm->SyntaxMemo1);
    EXPECT_EQ(FForm->PreviewPrinter(), printer);
}

} // namespace
