/*
 * LogoPixmap scales a painter so the fixed design coordinates fill a transparent pixmap of the
 * asked-for size, then draws the sun, its rays, the panel with its grid lines and two lines of
 * text. LogoLabel calls it from redraw when built, on each resize and on each palette change,
 * choosing a size from its bounds and light lettering when the palette is dark.
 */
#include "logo.h"

#include "ui/widgets/theme_colours.h"

#include <QEvent>

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

namespace orvex {

namespace {

// The logo is laid out on 160 x 56 units: a sun over a solar panel, the name
// and a line beneath it. Painted rather than loaded, so that no image format
// plug-in is needed on any platform.
constexpr qreal kWidth = 160;
constexpr qreal kHeight = 56;

// The text becomes a path at 100 px and is then scaled by size / 100: size 22 gives 0.22. addText
// at (0, 0) puts the baseline on the origin, so `baseline` is where the text sits.
void PaintText(QPainter& painter, QPointF baseline, const QString& text, qreal size, bool bold,
               const QColor& colour) {
  QFont font;
  font.setFamilies(
      {QStringLiteral("DejaVu Sans"), QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setBold(bold);
  font.setPixelSize(100);  // scaled down below, so fractional sizes keep their shape
  QPainterPath path;
  path.addText(QPointF(0, 0), font, text);
  // save and restore keep the translation and scale from reaching the drawing that follows.
  painter.save();
  painter.translate(baseline);
  painter.scale(size / 100, size / 100);
  painter.fillPath(path, colour);
  painter.restore();
}

}  // namespace

QPixmap LogoPixmap(QSize size, bool onDark) {
  QPixmap pixmap(size);
  // A new pixmap's contents are undefined, so it is cleared to transparent before drawing.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The two axes scale apart: 96 x 34 gives 0.6 and about 0.607, so a size of another aspect
  // stretches the logo.
  painter.scale(size.width() / kWidth, size.height() / kHeight);

  QRadialGradient sun(QPointF(20, 17), 10);
  sun.setColorAt(0, QColor(0xff, 0xf3, 0xa0));
  sun.setColorAt(1, QColor(0xf5, 0xa3, 0x00));
  painter.setPen(Qt::NoPen);
  painter.setBrush(sun);
  painter.drawEllipse(QPointF(20, 17), 10, 10);

  QPen ray(QColor(0xf5, 0xa3, 0x00), 2.2, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(ray);
  painter.drawLine(QPointF(20, 2), QPointF(20, 4.5));
  painter.drawLine(QPointF(5, 17), QPointF(7.5, 17));
  painter.drawLine(QPointF(9.4, 6.4), QPointF(11.2, 8.2));
  painter.drawLine(QPointF(30.6, 6.4), QPointF(28.8, 8.2));
  painter.drawLine(QPointF(35, 17), QPointF(32.5, 17));

  QLinearGradient panel(QPointF(0, 30), QPointF(0, 50));
  panel.setColorAt(0, QColor(0x2d, 0x5f, 0xa8));
  panel.setColorAt(1, QColor(0x17, 0x34, 0x5f));
  const QColor frame(0xc8, 0xd6, 0xea);
  painter.setPen(QPen(frame, 1.2));
  painter.setBrush(panel);
  painter.drawPolygon(
      QPolygonF({QPointF(10, 50), QPointF(20, 30), QPointF(50, 30), QPointF(42, 50)}));
  painter.setPen(QPen(frame, 0.8));
  painter.drawLine(QPointF(15, 40), QPointF(46, 40));
  painter.drawLine(QPointF(20.5, 30), QPointF(15.5, 50));
  painter.drawLine(QPointF(30.3, 30), QPointF(26, 50));
  painter.drawLine(QPointF(40.1, 30), QPointF(34, 50));

  // On a dark background the dark blue lettering is drawn in light blues.
  PaintText(painter, QPointF(58, 33), QStringLiteral("Orvex"), 22, true,
            onDark ? QColor(0xb8, 0xd0, 0xf5) : QColor(0x1f, 0x3f, 0x73));
  PaintText(painter, QPointF(59, 47), QStringLiteral("PV controller"), 9.5, false,
            onDark ? QColor(0x9d, 0xb8, 0xe0) : QColor(0x4a, 0x6a, 0x9a));
  return pixmap;
}

LogoLabel::LogoLabel(QSize largest, QSize smallest, QWidget* parent)
    : QLabel(parent), largest_(largest), smallest_(smallest) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setAlignment(Qt::AlignCenter);
  redraw();
}

void LogoLabel::redraw() {
  // For a 120 x 80 label the bound is 120 x 56 and the aspect-kept result 120 x 42; an 80-wide
  // label gives 80 x 28, below the smallest width, so 96 x 34 is used.
  QSize size = largest_.scaled(this->size().boundedTo(largest_), Qt::KeepAspectRatio);
  if (size.width() < smallest_.width()) size = smallest_;
  setPixmap(LogoPixmap(size, IsDarkPalette(palette())));
}

void LogoLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  redraw();
}

void LogoLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) redraw();
}

}  // namespace orvex
