/*
 * A spin box whose read-only text moves by one per step between kMinimum and kMaximum and reports
 * each change through textChanged; the mouse wheel and PageUp/PageDown never step it.
 */
#include "ui/main/timing_spin_edit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

#include <algorithm>

namespace orvex {

TimingSpinEdit::TimingSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  lineEdit()->setReadOnly(true);
  lineEdit()->setText(QStringLiteral("5"));
  setAccelerated(false);
}

void TimingSpinEdit::setText(const QString& text) { lineEdit()->setText(text); }

void TimingSpinEdit::stepBy(int steps) {
  bool ok = false;
  const int current = text().toInt(&ok);
  // Any step count moves by exactly one: text "5" with steps 3 gives 6. Text that is not a number
  // starts from kMinimum. The wider type keeps the sum from overflowing.
  const long long next = static_cast<long long>(ok ? current : kMinimum) + (steps > 0 ? 1 : -1);
  const QString stepped = QString::number(std::clamp<long long>(next, kMinimum, kMaximum));
  // At a limit the clamped text equals the current one, so no signal is emitted.
  if (stepped == text()) return;
  setText(stepped);
  Q_EMIT textChanged(stepped);
}

QAbstractSpinBox::StepEnabled TimingSpinEdit::stepEnabled() const {
  return StepUpEnabled | StepDownEnabled;
}

void TimingSpinEdit::wheelEvent(QWheelEvent* event) { event->ignore(); }

void TimingSpinEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
    event->ignore();
    return;
  }
  QAbstractSpinBox::keyPressEvent(event);
}

}  // namespace orvex
