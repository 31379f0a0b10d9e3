/*
 * Draws a thermometer from three layers: a cached face pixmap with bezel, tube, scale, peak
 * markers and unit; the column, painted fresh on every paint; and a cached bulb pixmap laid over
 * the column's foot. Layout derives every position from the widget rectangle inset by half a
 * pixel, so face, column and bulb line up whenever they are built from the same rectangle. Setters
 * that alter the face drop it through redrawFace, while setValue repaints only the strip between
 * the old and new column tops. ensureLayers rebuilds both pixmaps at the next paint when the face
 * is missing or was drawn for another size or ratio.
 */
#include "ui/widgets/thermometer.h"

#include "gauge_layer.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

// The column and the bulb share these two reds, so the filled bulb and the column look continuous.
const QColor kColumnColor(0xE0, 0x10, 0x10);
const QColor kColumnShade(0x90, 0x00, 0x00);
const QColor kTextColor(0x20, 0x20, 0x20);
const QColor kFirstPeakColor(0xFF, 0xFF, 0x00);   // yellow
const QColor kSecondPeakColor(0x00, 0xFF, 0xFF);  // aqua

// Slack for steps that land on the scale end only up to rounding.
constexpr double kStepSlack = 1e-9;

// Whole numbers under 1e15 in magnitude print through qint64 as integers, and other values print
// as the shortest text that reads back the same; group separators are left out, so 1000 shows as
// "1000".
QString PlainNumber(double value) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  if (value == std::trunc(value) && std::abs(value) < 1e15) return locale.toString(qint64(value));
  return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

// Number of steps of `step` from `from` that stay within `to`.
double StepCount(double from, double to, double step) {
  // The negated test also yields 0 when either end is NaN. For example, StepCount(-20, 100, 20) =
  // floor(6 + 1e-9) + 1 = 7 steps: -20, 0, 20 … 100.
  if (!(to >= from)) return 0;
  return std::floor((to - from) / step + kStepSlack) + 1;
}

// Where the scale, the tube and the bulb are drawn, in widget pixels.
struct Layout {
  double tubeX;
  double tubeHalfWidth;
  double scaleTop;
  double scaleBottom;
  QPointF bulbCentre;
  double bulbRadius;

  // At the size hint the face is 189 × 415, which gives bulbRadius 16.07, tubeX 102.56, bulb
  // centre y 345.6, scaleBottom 319.2 and scaleTop 66.9: a scale about 252 px tall.
  Layout(const QRectF& face) {
    const double topFree = 0.13 * face.height();
    const double bottomFree = 0.12 * face.height();
    bulbRadius = std::clamp(0.085 * face.width(), 5.0, 0.05 * face.height());
    tubeHalfWidth = 0.45 * bulbRadius;
    tubeX = face.center().x() + 0.04 * face.width();
    bulbCentre = QPointF(tubeX, face.bottom() - bottomFree - bulbRadius - 4);
    scaleBottom = bulbCentre.y() - bulbRadius - 0.025 * face.height();
    scaleTop = face.top() + topFree + 0.03 * face.height();
  }

  // Height in pixels of `value` on the scale, which must be finite and span > 0.
  double yOf(double value, double scaleMin, double scaleMax) const {
    // Values beyond either end are clamped to that end. On -20..100 at the size hint, the value 40
    // is fraction 0.5, so y ≈ 319.2 - 126.1 ≈ 193.1.
    const double fraction =
        (std::clamp(value, scaleMin, scaleMax) - scaleMin) / (scaleMax - scaleMin);
    return scaleBottom - fraction * (scaleBottom - scaleTop);
  }
};

void PaintFace(QPainter& painter, const QRectF& face) {
  QLinearGradient metal(face.topLeft(), face.topRight());
  metal.setColorAt(0.0, QColor(0xB4, 0xB4, 0xB4));
  metal.setColorAt(0.45, QColor(0xE8, 0xE8, 0xE8));
  metal.setColorAt(1.0, QColor(0xA8, 0xA8, 0xA8));
  painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
  painter.setBrush(metal);
  painter.drawRoundedRect(face, 6, 6);
}

// The rounded tube reaches from a little above scaleTop down to the bulb centre and is united with
// the bulb circle; winding fill plus simplified() merge them into one outline, so no seam is
// stroked where they overlap.
void PaintTube(QPainter& painter, const Layout& layout) {
  const double half = layout.tubeHalfWidth;
  QPainterPath glass;
  glass.addRoundedRect(QRectF(layout.tubeX - half, layout.scaleTop - 1.6 * half, 2 * half,
                              layout.bulbCentre.y() - layout.scaleTop + 1.6 * half),
                       half, half);
  glass.addEllipse(layout.bulbCentre, layout.bulbRadius, layout.bulbRadius);
  glass.setFillRule(Qt::WindingFill);
  painter.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.2));
  painter.setBrush(QColor(0xF8, 0xF8, 0xF8));
  painter.drawPath(glass.simplified());
}

QColor MaybeGreyed(const QColor& colour, bool greyed) { return greyed ? Greyed(colour) : colour; }

// The column from `top` down into the bulb.
QRectF ColumnRect(const Layout& layout, double top) {
  // The column is 2 px narrower than the glass on each side, so the tube's outline stays visible,
  // and it runs down to the bulb centre, where the bulb layer hides its foot.
  const double half = layout.tubeHalfWidth - 2.0;
  return {layout.tubeX - half, top, 2 * half, layout.bulbCentre.y() - top};
}

void PaintColumn(QPainter& painter, const Layout& layout, double top, bool greyed) {
  const QRectF column = ColumnRect(layout, top);
  QLinearGradient shade(column.left(), 0, column.right(), 0);
  shade.setColorAt(0.0, MaybeGreyed(kColumnShade, greyed));
  shade.setColorAt(0.4, MaybeGreyed(kColumnColor, greyed));
  shade.setColorAt(1.0, MaybeGreyed(kColumnShade, greyed));
  painter.setPen(Qt::NoPen);
  painter.setBrush(shade);
  painter.drawRect(column);
}

// The filled bulb, drawn over the foot of the column.
double BulbFillRadius(const Layout& layout) { return layout.bulbRadius - 2.5; }

void PaintBulb(QPainter& painter, QPointF centre, double r) {
  // The highlight sits a third of the radius up and to the left, and the gradient reaches 1.3 r,
  // so the lower right edge ends in the dark shade.
  QRadialGradient bulb(centre - QPointF(r / 3, r / 3), r * 1.3);
  bulb.setColorAt(0.0, QColor(0xFF, 0x80, 0x80));
  bulb.setColorAt(0.35, kColumnColor);
  bulb.setColorAt(1.0, kColumnShade);
  painter.setPen(Qt::NoPen);
  painter.setBrush(bulb);
  painter.drawEllipse(centre, r, r);
}

void PaintScale(QPainter& painter, const Layout& layout, double scaleMin, double scaleMax) {
  const double tickRight = layout.tubeX - layout.tubeHalfWidth - 4;
  const double majorLength = 1.1 * layout.bulbRadius;
  const double minorLength = 0.55 * layout.bulbRadius;
  const double height = layout.scaleBottom - layout.scaleTop;

  // Minor ticks only while they stay at least two pixels apart.
  const double minorCount = StepCount(scaleMin, scaleMax, ThermoMeter::kMinorStep);
  // On -20..100 there are 31 minor ticks, so they are drawn only while the scale is at least 62 px
  // tall.
  if (minorCount <= height / 2) {
    painter.setPen(QPen(kTextColor, 1.0));
    for (int i = 0; i < int(minorCount); ++i) {
      const double y = layout.yOf(scaleMin + i * ThermoMeter::kMinorStep, scaleMin, scaleMax);
      painter.drawLine(QPointF(tickRight - minorLength, y), QPointF(tickRight, y));
    }
  }

  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(std::max(8, qRound(0.8 * layout.bulbRadius)));
  font.setBold(true);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  // Labels stay at least 1.2 line heights apart, with no fewer than two allowed; ScaleLabels thins
  // the major steps to fit that count.
  const int maxLabels = std::max(2, int(height / (1.2 * metrics.height())));
  for (const ThermoMeter::ScaleLabel& label :
       ThermoMeter::ScaleLabels(scaleMin, scaleMax, maxLabels)) {
    const double y = layout.yOf(label.value, scaleMin, scaleMax);
    painter.setPen(QPen(kTextColor, 1.6));
    painter.drawLine(QPointF(tickRight - majorLength, y), QPointF(tickRight, y));
    const double right = tickRight - majorLength - 3;
    // Each label is right-aligned in a 100 px box ending 3 px left of its major tick, and
    // vertically centred on it.
    painter.drawText(QRectF(right - 100, y - metrics.height() / 2, 100, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, label.text);
  }
}

void PaintPeakMarker(QPainter& painter, const Layout& layout, double value, double scaleMin,
                     double scaleMax, const QColor& color) {
  // Unlike the column, a marker off the scale is skipped rather than clamped; on -20..100 only the
  // marker at 70 shows.
  if (value < scaleMin || value > scaleMax) return;
  const double y = layout.yOf(value, scaleMin, scaleMax);
  const double tip = layout.tubeX + layout.tubeHalfWidth + 2;
  const double size = 0.7 * layout.bulbRadius;
  const QPointF triangle[] = {{tip, y}, {tip + 1.6 * size, y - size}, {tip + 1.6 * size, y + size}};
  painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.0));
  painter.setBrush(color);
  painter.drawPolygon(triangle, 3);
}

// The unit of the scale, in the column of the labels beside the bulb.
void PaintUnit(QPainter& painter, const Layout& layout, const QString& unit) {
  if (unit.isEmpty()) return;
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(std::max(8, qRound(0.9 * layout.bulbRadius)));
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(kTextColor);
  const QFontMetricsF metrics(font);
  const double right = layout.tubeX - layout.bulbRadius - 6;
  painter.drawText(
      QRectF(right - 100, layout.bulbCentre.y() - metrics.height() / 2, 100, metrics.height()),
      Qt::AlignRight | Qt::AlignVCenter, unit);
}

}  // namespace

ThermoMeter::ThermoMeter(QWidget* parent) : QWidget(parent) {
  // The face layer covers every pixel, its corners in the background's colour:
  // a repaint of the moving part never makes the parent paint beneath it.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Only face_ is cleared; ensureLayers rebuilds the bulb along with it, because its cache test
// looks at face_ alone.
void ThermoMeter::redrawFace() {
  face_ = QPixmap();
  update();
}

double ThermoMeter::columnTop(double value) const {
  // This is the same Layout that ensureLayers and paintEvent build, so the column top agrees with
  // the drawn scale.
  const Layout layout(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  // A value that is not a number shows as the bottom of the scale.
  if (!(scaleMax_ > scaleMin_) || std::isnan(value)) return layout.scaleBottom;
  return layout.yOf(value, scaleMin_, scaleMax_);
}

void ThermoMeter::setStale(bool stale) {
  if (stale == stale_) return;
  stale_ = stale;
  redrawFace();
}

void ThermoMeter::setValue(double value) {
  // The NaN test stops a repaint when NaN is set again, since NaN never compares equal to itself.
  if (value == value_ || (std::isnan(value) && std::isnan(value_))) return;
  const double before = columnTop(value_);
  value_ = value;
  const double after = columnTop(value_);
  // When clamping puts both values at the same height, for example 150 and 200 on a scale ending
  // at 100, nothing is repainted.
  if (before == after || size().isEmpty()) return;
  // Only the stretch of the tube between the two tops changes.
  const Layout layout(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  const QRectF column = ColumnRect(layout, std::min(before, after));
  const QRectF changed(column.left(), std::min(before, after), column.width(),
                       std::abs(after - before));
  // At the size hint, going from 40 to 60 moves the top from about 193 to 151, so a strip about 42
  // px tall is repainted, widened by 2 px on every side for antialiasing.
  update(changed.adjusted(-2, -2, 2, 2).toAlignedRect());
}

void ThermoMeter::setScaleMin(double value) {
  // Non-finite ends are refused, so yOf only ever gets finite numbers. A min at or above the max
  // is accepted; the face then draws no scale or markers, and the column sits at the scale's
  // bottom.
  if (!std::isfinite(value) || value == scaleMin_) return;
  scaleMin_ = value;
  redrawFace();
}

void ThermoMeter::setScaleMax(double value) {
  if (!std::isfinite(value) || value == scaleMax_) return;
  scaleMax_ = value;
  redrawFace();
}

void ThermoMeter::setUnit(const QString& unit) {
  if (unit == unit_) return;
  unit_ = unit;
  redrawFace();
}

std::vector<ThermoMeter::ScaleLabel> ThermoMeter::ScaleLabels(double scaleMin, double scaleMax,
                                                              int maxCount) {
  std::vector<ScaleLabel> labels;
  const double count = StepCount(scaleMin, scaleMax, kMajorStep);
  // An inverted or NaN scale gives a count of 0, and so no labels.
  if (count < 1 || maxCount < 1) return labels;
  // On -20..100 there are 7 steps; with maxCount 3, every = ceil(7 / 3) = 3, which labels -20, 40
  // and 100.
  const double every = std::max(1.0, std::ceil(count / maxCount));
  for (double i = 0; i < count; i += every) {
    const double value = scaleMin + i * kMajorStep;
    labels.push_back({value, PlainNumber(value)});
  }
  return labels;
}

QSize ThermoMeter::sizeHint() const { return {190, 416}; }

void ThermoMeter::ensureLayers() {
  const qreal ratio = devicePixelRatioF();
  // The cache is keyed on the device pixel ratio and the logical size, so moving to a screen with
  // another ratio also rebuilds it.
  if (!face_.isNull() && face_.devicePixelRatio() == ratio &&
      face_.deviceIndependentSize() == QSizeF(size())) {
    return;
  }
  const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const Layout layout(face);
  face_ = PaintLayer(
      size(), ratio, stale_,
      [&](QPainter& painter) {
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        PaintFace(painter, face);
        PaintTube(painter, layout);
        PaintUnit(painter, layout, unit_);
        // With no valid span, the face still shows the bezel, tube and unit, but no scale or
        // markers.
        if (!(scaleMax_ > scaleMin_)) return;
        PaintScale(painter, layout, scaleMin_, scaleMax_);
        PaintPeakMarker(painter, layout, kFirstPeak, scaleMin_, scaleMax_, kFirstPeakColor);
        PaintPeakMarker(painter, layout, kSecondPeak, scaleMin_, scaleMax_, kSecondPeakColor);
      },
      palette().color(backgroundRole()));
  // The bulb's layer starts on a whole pixel, the bulb inside it exactly where
  // it would be drawn on the widget.
  const double r = BulbFillRadius(layout);
  // The layer reaches one pixel beyond the bulb to hold its antialiased edge, and its origin is
  // floored to a whole pixel. At the size hint r = 13.57, the origin is (88, 331) and side =
  // ceil(29.13) + 2 = 32.
  const double extent = r + 1;
  bulbOrigin_ = QPointF(std::floor(layout.bulbCentre.x() - extent),
                        std::floor(layout.bulbCentre.y() - extent));
  const int side = int(std::ceil(2 * extent)) + 2;
  bulb_ = PaintLayer(QSize(side, side), ratio, stale_, [&](QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    // The bulb is drawn at its widget position shifted by the layer's origin, so copying the layer
    // to bulbOrigin_ puts it back exactly.
    PaintBulb(painter, layout.bulbCentre - bulbOrigin_, r);
  });
}

void ThermoMeter::paintEvent(QPaintEvent* event) {
  // With an empty size PaintLayer would give null pixmaps, so nothing is drawn.
  if (size().isEmpty()) return;
  ensureLayers();
  QPainter painter(this);
  // The face is copied for the whole update region, which the opaque-paint attribute requires. The
  // column is painted next and the bulb last, so the bulb covers the column's foot.
  CopyLayer(painter, face_, event->region());
  painter.setRenderHint(QPainter::Antialiasing);
  const Layout layout(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  PaintColumn(painter, layout, columnTop(value_), stale_);
  painter.drawPixmap(bulbOrigin_, bulb_);
}

void ThermoMeter::resizeEvent(QResizeEvent* event) {
  // Only drops the face; the next paint rebuilds both layers for the new size.
  face_ = QPixmap();
  QWidget::resizeEvent(event);
}

void ThermoMeter::changeEvent(QEvent* event) {
  // Palette, font, locale and style changes alter the face's colours, background and text, so it
  // is redrawn.
  if (ChangesTheLayers(*event)) redrawFace();
  QWidget::changeEvent(event);
}

}  // namespace orvex
