/*
 * Drives automatic reconnection as a small state machine. wait() takes the next delay from the
 * schedule, shows it and starts a repeating timer of one schedule second. Each tick counts down,
 * and at zero the timer stops, attempting_ is set and attemptDue is emitted. The caller then
 * reports attemptFailed (a longer wait follows) or connected (the schedule is reset). linkLost
 * resets the schedule first, so a fresh loss always starts at the shortest wait.
 */
#include "monitoring/reconnector.h"

#include <chrono>

namespace orvex {

Reconnector::Reconnector(std::int64_t secondMs, QObject* parent)
    : QObject(parent), schedule_(secondMs) {
  countdown_.setInterval(std::chrono::milliseconds(secondMs));
  countdown_.setTimerType(Qt::PreciseTimer);
  connect(&countdown_, &QTimer::timeout, this, &Reconnector::tick);
}

void Reconnector::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled_) stop();
}

void Reconnector::linkLost(const QString& reason) {
  attempting_ = false;
  if (!enabled_) return;
  schedule_.reset();
  wait(reason);
}

void Reconnector::attemptFailed(const QString& reason) {
  // A failure report with no attempt under way, e.g. after stop(), is ignored and starts no
  // countdown.
  if (!attempting_) return;
  attempting_ = false;
  if (enabled_) wait(reason);
}

void Reconnector::connected() {
  attempting_ = false;
  countdown_.stop();
  schedule_.reset();
  setText({});
}

void Reconnector::stop() {
  attempting_ = false;
  countdown_.stop();
  schedule_.reset();
  setText({});
}

void Reconnector::wait(const QString& reason) {
  reason_ = reason;
  // The delay is read before next() advances the count. The countdown then counts it down in timer
  // ticks of one schedule second.
  secondsLeft_ = ReconnectSchedule::DelaySeconds(schedule_.attempts());
  schedule_.next();
  setText(ReconnectingText(secondsLeft_, reason_));
  countdown_.start();
}

void Reconnector::tick() {
  // For an 8 s wait the label shows 8, then 7 down to 1, and the eighth tick starts the attempt.
  if (--secondsLeft_ > 0) {
    setText(ReconnectingText(secondsLeft_, reason_));
    return;
  }
  countdown_.stop();
  attempting_ = true;
  setText(QStringLiteral("Reconnecting: ") + reason_);
  Q_EMIT attemptDue();
}

void Reconnector::setText(const QString& text) {
  // textChanged fires only when the text really changes.
  if (text == text_) return;
  text_ = text;
  Q_EMIT textChanged(text_);
}

}  // namespace orvex
