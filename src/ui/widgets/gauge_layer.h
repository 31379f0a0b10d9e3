#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>

#include <functional>

class QEvent;
class QPainter;
class QRegion;

namespace orvex {

// The colour in which a gauge whose value is no longer fresh draws `colour`: a
// grey of the same brightness with the contrast halved towards a middle grey,
// alpha kept, so that the drawing stays readable but shows no colour.
QColor Greyed(const QColor& colour);

// A layer of a gauge drawn once and then only copied: `paint` draws it in
// logical pixels on a pixmap of `size` logical pixels at `ratio` device pixels
// per logical pixel. The pixmap starts transparent, or filled with
// `background` where that is given: such a layer has no alpha channel and is
// copied as a plain blit. With `greyed` every pixel `paint` drew is turned as
// Greyed turns a colour. An empty size gives a null pixmap.
QPixmap PaintLayer(QSize size, qreal ratio, bool greyed,
                   const std::function<void(QPainter&)>& paint,
                   const QColor& background = QColor());

// Copies the parts of `layer` (drawn at the widget's origin) that lie in
// `region` of the widget: the cheap way to restore what lies under a moving
// part.
void CopyLayer(QPainter& painter, const QPixmap& layer, const QRegion& region);

// Whether a change event of a gauge makes its drawn layers out of date: a new
// palette, font, locale or style.
bool ChangesTheLayers(const QEvent& event);

}  // namespace orvex
