// Built-in pixel sizes in the UI font's own measure.
//
// The window layouts' sizes (window, panels, status panels, grid columns) were chosen for the
// classic system font, 8 pt "MS Sans Serif" at 96 dpi, whose average character is 5 pixels wide.
// The UI fonts here are wider, so every built-in size and default goes through Scaled(), which
// stretches it by the ratio of the UI font's average character width to those 5 pixels. A size
// the user made (read from the settings store, a saved grid layout, a typed width) is already in
// this font's pixels and never goes through here.
#pragma once

#include <QSize>

class QFont;

// The average character width, in pixels, that the built-in sizes were made for.
inline constexpr double kDesignAverageCharWidth = 5.0;

// The font's average character width over the design's; 1 for a font that reports none.
double UiScaleFactor(const QFont& font);
// The factor of the application's font.
double UiScaleFactor();

// A built-in size in pixels of the given factor, or of the application's font; rounded to whole
// pixels, never below 0.
int Scaled(int pixels, double factor);
int Scaled(int pixels);
QSize Scaled(QSize size);
