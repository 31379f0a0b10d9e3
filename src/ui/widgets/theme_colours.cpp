/*
 * Colour helpers for dark themes: sRGB luminance feeds ContrastRatio, and ReadableOn raises a
 * colour's HSL lightness until that ratio reaches 4.5 against the background.
 */
#include "ui/widgets/theme_colours.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

constexpr double kReadableContrast = 4.5;

// Turns a gamma-encoded channel in 0..1 into linear light; up to 0.04045 the curve is a straight
// line.
double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour) {
  return 0.2126 * Linear(colour.redF()) + 0.7152 * Linear(colour.greenF()) +
         0.0722 * Linear(colour.blueF());
}

}  // namespace

bool IsDarkPalette(const QPalette& palette) {
  return palette.color(QPalette::Window).lightness() < 128;
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  // The 0.05 offset keeps the ratio finite on black: white on black gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& colour, const QColor& background) {
  // Lightness 128 of 255 is the same split IsDarkPalette uses, so on a light background the colour
  // comes back untouched.
  if (background.lightness() >= 128) return colour;
  QColor lighter = colour.toHsl();
  const float hue = lighter.hslHueF();
  const float saturation = lighter.hslSaturationF();
  const float alpha = lighter.alphaF();
  // The first lightness, in steps of 1 %, that reads; white at the latest.
  for (float lightness = lighter.lightnessF(); lightness <= 1.0f; lightness += 0.01f) {
    lighter = QColor::fromHslF(hue, saturation, std::min(lightness, 1.0f), alpha);
    if (ContrastRatio(lighter, background) >= kReadableContrast) return lighter.toRgb();
  }
  return QColor::fromRgbF(1, 1, 1, alpha);
}

QColor ReadableOnWindow(const QColor& colour, const QWidget& widget) {
  return ReadableOn(colour, widget.palette().color(QPalette::Window));
}

}  // namespace orvex
