#pragma once

#include <QColor>

class QPalette;
class QWidget;

namespace orvex {

// Whether a palette is a dark one: its window background darker than mid grey.
bool IsDarkPalette(const QPalette& palette);

// The contrast ratio of two colours as the accessibility guidelines define it:
// 1 for equal luminance up to 21 for black on white.
double ContrastRatio(const QColor& a, const QColor& b);

// The colour in which to write text meant to be `colour` on `background`. On a
// light background the colour as it is: the designed colours stay. On a dark
// one the colour, lightened with its hue kept, until it reads well there (a
// contrast of at least 4.5 : 1).
QColor ReadableOn(const QColor& colour, const QColor& background);

// ReadableOn the window background of `widget`'s palette.
QColor ReadableOnWindow(const QColor& colour, const QWidget& widget);

}  // namespace orvex
