#pragma once

#include <functional>

class QPainter;
class QWidget;

namespace orvex {

// Paints a widget's face with `paint`. When `greyed`, the same drawing is shown
// in dimmed shades of grey: how a gauge shows a value that is no longer fresh
// while keeping it readable. Called from paintEvent.
void PaintMaybeGreyed(QWidget& widget, bool greyed, const std::function<void(QPainter&)>& paint);

}  // namespace orvex
