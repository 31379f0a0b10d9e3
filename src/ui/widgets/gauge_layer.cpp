/*
 * Helpers for painting gauge layers into off-screen pixmaps. PaintLayer renders a paint callback
 * into a transparent image at the device pixel ratio, optionally maps each pixel to grey, then
 * flattens the result onto an opaque background when one is given. CopyLayer copies only the
 * repainted rectangles of such a layer onto a widget. ChangesTheLayers names the events after
 * which a layer must be painted again.
 */
#include "gauge_layer.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QRegion>

namespace orvex {

namespace {

// Halves the grey level and lifts it by 64, so results fall in 64..191: black becomes 64 and white
// 191.
int GreyLevel(int red, int green, int blue) { return 64 + qGray(red, green, blue) / 2; }

}  // namespace

QColor Greyed(const QColor& colour) {
  const int grey = GreyLevel(colour.red(), colour.green(), colour.blue());
  return QColor(grey, grey, grey, colour.alpha());
}

QPixmap PaintLayer(QSize size, qreal ratio, bool greyed,
                   const std::function<void(QPainter&)>& paint, const QColor& background) {
  if (size.isEmpty()) return {};
  // The image is sized in device pixels, e.g. 100×50 at ratio 1.5 gives 150×75.
  QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    paint(painter);
  }
  // The background goes under what was drawn after the greying, which is for
  // the gauge alone.
  const auto underlay = [&] {
    if (!background.isValid()) return;
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.setDevicePixelRatio(ratio);
    opaque.fill(background);
    QPainter painter(&opaque);
    painter.drawImage(QPointF(0, 0), image);
    painter.end();
    image = std::move(opaque);
  };
  if (greyed) {
    // Greying works on unpremultiplied pixels so the colour channels are not scaled by alpha. The
    // image is converted back to premultiplied afterwards.
    image.convertTo(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const int grey = GreyLevel(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
        line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
      }
    }
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
  }
  underlay();
  return QPixmap::fromImage(std::move(image));
}

void CopyLayer(QPainter& painter, const QPixmap& layer, const QRegion& region) {
  const qreal ratio = layer.devicePixelRatio();
  for (const QRect& rect : region) {
    // The source rectangle is scaled by the layer's ratio because the region is in widget
    // coordinates while the pixmap's pixels are device pixels.
    painter.drawPixmap(QRectF(rect), layer,
                       QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio));
  }
}

bool ChangesTheLayers(const QEvent& event) {
  switch (event.type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::LocaleChange:
    case QEvent::StyleChange:
      return true;
    default:
      return false;
  }
}

}  // namespace orvex
