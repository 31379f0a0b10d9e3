#include "logo.h"

#include "ui/widgets/theme_colours.h"

#include <QEvent>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace orvex {

QPixmap LogoPixmap(QSize size, bool onDark) {
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QFile file(QStringLiteral(":/orvex/logo.svg"));
  QByteArray svg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  if (onDark) {
    // The dark blue lettering in light blues.
    svg.replace("#1f3f73", "#b8d0f5");
    svg.replace("#4a6a9a", "#9db8e0");
  }
  QPainter painter(&pixmap);
  QSvgRenderer(svg).render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return pixmap;
}

LogoLabel::LogoLabel(QSize largest, QSize smallest, QWidget* parent)
    : QLabel(parent), largest_(largest), smallest_(smallest) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setAlignment(Qt::AlignCenter);
  redraw();
}

void LogoLabel::redraw() {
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
