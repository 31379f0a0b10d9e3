#pragma once

#include <QLabel>
#include <QPixmap>
#include <QSize>

namespace orvex {

// The maker's logo, drawn from its vector image at `size`. `onDark` draws its
// lettering light, for a dark background.
QPixmap LogoPixmap(QSize size, bool onDark = false);

// The logo as a label that draws it as large as it is laid out, its shape kept,
// between `smallest` and `largest`, and light on a dark palette.
class LogoLabel : public QLabel {
 public:
  LogoLabel(QSize largest, QSize smallest, QWidget* parent = nullptr);

  QSize sizeHint() const override { return largest_; }
  QSize minimumSizeHint() const override { return smallest_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void redraw();

  QSize largest_;
  QSize smallest_;
};

}  // namespace orvex
