// Built-in pixel sizes in the UI font's measure: rounding, the five-pixel basis, and the factor
// following the application's font.
#include "platform/ui/UiScale.h"

#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {

// Evaluated during static initialisation, before any test runs, because the tests below read and
// set QApplication's font.
const bool registered = UseTestApplication();

TEST(UiScale, ScaledRoundsToWholePixelsAndNeverGoesBelowZero)
{
    struct Case {
        int Pixels;
        double Factor;
        int Expected;
    };
    // Worked values: 190 x 1.2156 = 230.96 gives 231, 73 x 1.5 = 109.5 gives 110, 485 x 0.8 gives
    // 388, and -4 x 1.3 is held at 0.
    const Case cases[] = {
        {190, 1.0, 190}, {190, 1.2156, 231}, {73, 1.5, 110}, {485, 0.8, 388}, {0, 1.3, 0}, {-4, 1.3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scaled(c.Pixels, c.Factor), c.Expected) << c.Pixels << " x " << c.Factor;
}

TEST(UiScale, FollowsTheApplicationFontFromAFivePixelAverageCharacter)
{
    const QFont old = QApplication::font();
    std::vector<double> factors;
    for (int pixelSize : {10, 20}) {
        QFont font = old;
        font.setPixelSize(pixelSize);
        QApplication::setFont(font);
        const double factor = UiScaleFactor();
        // An average character five pixels wide gives a factor of exactly 1.
        EXPECT_DOUBLE_EQ(factor, QFontMetricsF(QApplication::font()).averageCharWidth() / 5.0) << pixelSize;
        // The one-argument forms must use the factor of the current application font.
        EXPECT_EQ(Scaled(190), Scaled(190, factor)) << pixelSize;
        EXPECT_EQ(Scaled(QSize(649, 527)), QSize(Scaled(649, factor), Scaled(527, factor))) << pixelSize;
        factors.push_back(factor);
    }
    // The original font is put back so that later tests see it.
    QApplication::setFont(old);
    // Twice the font, about twice the sizes.
    EXPECT_NEAR(factors[1] / factors[0], 2.0, 0.25);
}

} // namespace
