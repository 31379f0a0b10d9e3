/*
 * Draws a round LED in the colour picked by the active flag, with a darkened rim and a white
 * glint; the setters request a repaint only when a value actually changes.
 */
#include "ui/widgets/led.h"

#include <QPainter>

#include <algorithm>

namespace orvex {

Led::Led(QWidget* parent) : QWidget(parent) {}

void Led::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  update();
}

void Led::setColors(const QColor& onColor, const QColor& offColor) {
  if (onColor == onColor_ && offColor == offColor_) return;
  onColor_ = onColor;
  offColor_ = offColor;
  update();
}

QSize Led::sizeHint() const { return {24, 24}; }

void Led::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  // The radius leaves one pixel of margin and never drops below 1; a 24 × 24 widget gives 12 - 1 =
  // 11.
  const double radius = std::max(1.0, std::min(width(), height()) / 2.0 - 1.0);
  const QPointF centre = QRectF(rect()).center();
  const QColor color = active_ ? onColor_ : offColor_;

  // A dark rim, the lens in its colour darkening towards the edge, and a soft
  // reflection towards the upper left that stays clear of the centre.
  painter.setPen(QPen(QColor(0x30, 0x30, 0x30), std::clamp(radius / 10, 1.0, 2.5)));
  // The lens keeps its full colour out to 60 % of the radius, then darkens towards the rim.
  QRadialGradient lens(centre, radius);
  lens.setColorAt(0.0, color);
  lens.setColorAt(0.6, color);
  lens.setColorAt(1.0, color.darker(220));
  painter.setBrush(lens);
  painter.drawEllipse(centre, radius, radius);

  // For radius 11 the glint is centred about 5.9 px from the lens centre with radius 4.6, so its
  // edge stops about 1.3 px short of that centre.
  const QPointF glintCentre = centre - QPointF(radius * 0.38, radius * 0.38);
  const double glintRadius = radius * 0.42;
  QRadialGradient glint(glintCentre, glintRadius);
  glint.setColorAt(0.0, QColor(255, 255, 255, 210));
  glint.setColorAt(1.0, QColor(255, 255, 255, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(glint);
  painter.drawEllipse(glintCentre, glintRadius, glintRadius);
}

}  // namespace orvex
