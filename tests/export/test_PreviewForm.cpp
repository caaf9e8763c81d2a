// The preview window over recorded pages: page label and navigation, the zoom box's factors and
// the zoom tool's steps, two pages side by side, the grid and the go-to-page dialog.
#include "export/PreviewForm.h"

#include "export/GoPageForm.h"
#include "export/PreviewPrinter.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const bool registered = UseTestApplication();

class PreviewForm : public ::testing::Test {
protected:
    // A document of `pages` pages, each with its number drawn on it.
    std::unique_ptr<TPreviewForm> Preview(int pages)
    {
        FPrinter.PrinterInstalled = [] { return true; };
        FPrinter.PrinterMetrics = [](QPageLayout::Orientation) { return TDeviceMetrics{600, 600, 5100, 6600, 0, 0}; };
        FPrinter.BeginDoc();
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                FPrinter.NewPage();
            FPrinter.Canvas().fillRect(600, 600, 3900, 600, Qt::black);
        }
        FPrinter.EndDoc();
        auto form = FPrinter.CreatePreviewForm();
        form->setWindowState(Qt::WindowNoState);
        form->resize(900, 700);
        form->show();
        return form;
    }
    // Whether the page box shows anything but white.
    static bool Drawn(QWidget* box)
    {
        const QImage image = box->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != Qt::white)
                    return true;
        return false;
    }
    TPreviewPrinter FPrinter;
};

TEST_F(PreviewForm, OnePageDisablesEveryNavigationButton)
{
    auto form = Preview(1);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Preview Form"));
    EXPECT_EQ(form->CurPageLabel->text(), QStringLiteral("Page 1 of 1"));
    for (QToolButton* b : {form->NextPageBut, form->PrevPageBut, form->FirstPageSpeed, form->PrevPageSpeed,
                           form->NextPageSpeed, form->LastPageSpeed, form->PageNumSpeed})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(form->ZoomCursorBut->isChecked());
    EXPECT_TRUE(form->OnePageBut->isChecked());
    EXPECT_EQ(form->ZoomBox->currentText(), QStringLiteral("Fit To Page"));
    EXPECT_TRUE(Drawn(form->PB1));
}

TEST_F(PreviewForm, NavigationFollowsTheCurrentPage)
{
    auto form = Preview(3);
    struct {
        void (TPreviewForm::*Move)();
        int Page;
        bool Prev, Next;
    } const steps[] = {{&TPreviewForm::NextPage, 1, true, true},  {&TPreviewForm::NextPage, 2, true, false},
                       {&TPreviewForm::NextPage, 2, true, false}, {&TPreviewForm::FirstPage, 0, false, true},
                       {&TPreviewForm::LastPage, 2, true, false}, {&TPreviewForm::PrevPage, 1, true, true}};
    EXPECT_TRUE(form->PageNumSpeed->isEnabled());
    for (const auto& s : steps) {
        (form.get()->*s.Move)();
        EXPECT_EQ(form->CurrentPage, s.Page);
        EXPECT_EQ(form->CurPageLabel->text(), QStringLiteral("Page %1 of 3").arg(s.Page + 1));
        EXPECT_EQ(form->PrevPageBut->isEnabled(), s.Prev);
        EXPECT_EQ(form->FirstPageSpeed->isEnabled(), s.Prev);
        EXPECT_EQ(form->NextPageBut->isEnabled(), s.Next);
        EXPECT_EQ(form->LastPageSpeed->isEnabled(), s.Next);
    }

    // Go to page: the dialog starts at the current page and allows no page past the last.
    WhenModal([](QWidget* w) {
        auto* go = qobject_cast<TGoPageForm*>(w);
        ASSERT_NE(go, nullptr);
        EXPECT_EQ(go->windowTitle(), QStringLiteral("Go to Page Number"));
        EXPECT_EQ(go->PageNum->value(), 2);
        EXPECT_EQ(go->PageNum->maximum(), 3);
        go->PageNum->setValue(3);
        go->accept();
    });
    form->GoToPage();
    EXPECT_EQ(form->CurrentPage, 2);

    // Two pages with the last one current: the second box stays empty.
    form->TwoPageBut->click();
    EXPECT_TRUE(form->PagePanel2->isVisible());
    EXPECT_TRUE(Drawn(form->PB1));
    EXPECT_FALSE(Drawn(form->PB2));
    form->FirstPage();
    EXPECT_TRUE(Drawn(form->PB2));
}

TEST_F(PreviewForm, ZoomBoxFactorsAndTheZoomTool)
{
    auto form = Preview(2);
    const double ppi = form->WindowPixelsPerInch();
    const QSize client = form->ScrollBox1->viewport()->size();
    EXPECT_NEAR(form->Zoom(), (client.height() - 20) / ppi / 11.0, 1e-9);
    EXPECT_TRUE(form->FitPageBut->isChecked());
    EXPECT_EQ(form->PB1->height(), static_cast<int>(ppi * form->Zoom() * 11.0));

    form->ZoomBox->setCurrentIndex(1); // "Fit To Width"
    EXPECT_NEAR(form->Zoom(), (form->ScrollBox1->viewport()->width() - 20) / ppi / 8.5, 1e-9);
    EXPECT_TRUE(form->FitWidthBut->isChecked());
    EXPECT_FALSE(form->FitPageBut->isChecked());

    struct {
        int Entry;
        double Zoom;
        const char* Label;
    } const steps[] = {{3, 0.25, "25%"}, {6, 1.0, "100%"}, {8, 1.5, "150%"}, {11, 4.0, "400%"}};
    for (const auto& s : steps) {
        form->ZoomBox->setCurrentIndex(s.Entry);
        EXPECT_DOUBLE_EQ(form->Zoom(), s.Zoom);
        EXPECT_EQ(form->ZoomLabel->text(), QString::fromLatin1(s.Label));
        EXPECT_EQ(form->PB1->width(), static_cast<int>(ppi * s.Zoom * 8.5));
    }

    // From 100%, two clicks with the zoom tool: 225%, the zoom box on "Custom"; the right button
    // zooms out again. Any zoom but fit-to-page shows one page.
    form->TwoPageBut->click();
    form->ZoomBox->setCurrentIndex(6);
    EXPECT_TRUE(form->OnePageBut->isChecked());
    form->ZoomAt({10, 10}, Qt::LeftButton);
    form->ZoomAt({10, 10}, Qt::LeftButton);
    EXPECT_EQ(form->ZoomLabel->text(), QStringLiteral("225%"));
    EXPECT_EQ(form->ZoomBox->currentText(), QStringLiteral("Custom"));
    form->ZoomAt({10, 10}, Qt::RightButton);
    EXPECT_EQ(form->ZoomLabel->text(), QStringLiteral("150%"));
}

TEST_F(PreviewForm, TheGridDrawsInchLines)
{
    auto form = Preview(1);
    // An empty page: only the grid can draw.
    FPrinter.BeginDoc();
    FPrinter.Canvas();
    FPrinter.EndDoc();
    form->SetCurrentPage(0);
    EXPECT_FALSE(Drawn(form->PB1));
    form->GridBut->click();
    EXPECT_TRUE(Drawn(form->PB1));
    // The printer's ShowGrid presses the button of a new window.
    FPrinter.ShowGrid = true;
    EXPECT_TRUE(FPrinter.CreatePreviewForm()->GridBut->isChecked());
}

} // namespace
