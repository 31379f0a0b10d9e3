/*
 * Paints a widget's face either straight onto the widget or, when greyed, first into a transparent
 * offscreen image at the widget's pixel ratio, which is then recoloured to dim greys and copied
 * onto the widget.
 */
#include "greyed_painting.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace orvex {

void PaintMaybeGreyed(QWidget& widget, bool greyed, const std::function<void(QPainter&)>& paint) {
  if (!greyed) {
    QPainter painter(&widget);
    paint(painter);
    return;
  }
  const qreal ratio = widget.devicePixelRatioF();
  QImage image(widget.size() * ratio, QImage::Format_ARGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    paint(painter);
  }
  // Grey, with the contrast halved towards a middle grey.
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // The grey range shrinks to 64..191: a white pixel (gray 255) becomes 64 + 127 = 191 and a
      // black one 64, while alpha is kept.
      const int grey = 64 + qGray(line[x]) / 2;
      line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
    }
  }
  QPainter painter(&widget);
  painter.drawImage(QPointF(0, 0), image);
}

}  // namespace orvex
