/*
 * Scales built-in pixel sizes by the application font's average character width over the design
 * width.
 */
#include "platform/ui/UiScale.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

double UiScaleFactor(const QFont& font)
{
    const double average = QFontMetricsF(font).averageCharWidth();
    // An average of 7.5 px gives 1.5; a zero, negative or non-finite width falls back to 1.
    return average > 0 && std::isfinite(average) ? average / kDesignAverageCharWidth : 1.0;
}

double UiScaleFactor()
{
    return UiScaleFactor(QApplication::font());
}

int Scaled(int pixels, double factor)
{
    // lround rounds halves away from zero: 75 px at 1.5 gives 113.
    return std::max(0, static_cast<int>(std::lround(pixels * factor)));
}

int Scaled(int pixels)
{
    return Scaled(pixels, UiScaleFactor());
}

QSize Scaled(QSize size)
{
    const double factor = UiScaleFactor();
    return {Scaled(size.width(), factor), Scaled(size.height(), factor)};
}
