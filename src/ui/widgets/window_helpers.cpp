/*
 * Small window helpers: one sets a control's tool tip and status tip together, one centres a
 * window's frame on its screen's available area, and one shows, raises and activates a window.
 */
#include "ui/widgets/window_helpers.h"

#include <QScreen>
#include <QWidget>

namespace orvex {

void SetHint(QWidget* widget, const QString& hint) {
  widget->setToolTip(hint);
  widget->setStatusTip(hint);
}

void CentreOnScreen(QWidget* window) {
  const QScreen* screen = window->screen();
  if (!screen) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

void ShowWindow(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace orvex
