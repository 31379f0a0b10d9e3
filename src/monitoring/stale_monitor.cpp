/*
 * Runs a StaleWatch against a clock and one single-shot timer. Each entry point passes the clock's
 * time to the watch. apply() then emits staleChanged on a transition, updates the "No data" text
 * and calls arm(), which sets the timer to the next moment something can change. While stale that
 * is the next whole second of silence; while fresh and watching it is the watch's staleAt.
 * Otherwise the timer stops.
 */
#include "monitoring/stale_monitor.h"

#include <algorithm>
#include <chrono>

namespace orvex {

StaleMonitor::StaleMonitor(std::int64_t staleAfterMs, std::int64_t secondMs, Clock clock,
                           QObject* parent)
    : QObject(parent), clock_(std::move(clock)), secondMs_(secondMs), watch_(staleAfterMs) {
  if (!clock_) {
    // Without a test clock, steady_clock milliseconds are used; they never go backwards.
    clock_ = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now().time_since_epoch())
          .count();
    };
  }
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &StaleMonitor::check);
}

void StaleMonitor::setStaleAfter(std::int64_t staleAfterMs) {
  apply(watch_.setStaleAfter(staleAfterMs, clock_()));
}

void StaleMonitor::linkUp() { apply(watch_.linkUp(clock_())); }

void StaleMonitor::linkDown() { apply(watch_.linkDown()); }

void StaleMonitor::frameReceived() {
  const auto change = watch_.frameReceived(clock_());
  // Frames come often: the timer is moved only when the state changes or it
  // would go off before the new deadline anyway (it then re-arms itself).
  if (change != StaleWatch::Change::None || !timer_.isActive()) apply(change);
}

// -1 while the link is down.
std::int64_t StaleMonitor::silenceMs() const { return watch_.silenceMs(clock_()).value_or(-1); }

QString StaleMonitor::text() const { return text_; }

void StaleMonitor::check() { apply(watch_.check(clock_())); }

void StaleMonitor::apply(StaleWatch::Change change) {
  if (change != StaleWatch::Change::None) Q_EMIT staleChanged(watch_.stale());
  // Silence is scaled to schedule seconds for NoDataText's division by 1000. With secondMs 100 and
  // 1250 ms of silence this gives 12500, shown as "No data for 12 s".
  const QString text = watch_.stale() ? NoDataText(silenceMs() * 1000 / secondMs_) : QString();
  if (text != text_) {
    text_ = text;
    Q_EMIT textChanged(text_);
  }
  arm();
}

void StaleMonitor::arm() {
  const std::int64_t now = clock_();
  if (watch_.stale()) {
    // The next whole second of silence, for the text.
    const std::int64_t silence = watch_.silenceMs(now).value_or(0);
    // With 3400 ms of silence and secondMs 1000 the timer fires in 600 ms, at 4000.
    timer_.start(std::chrono::milliseconds(secondMs_ - silence % secondMs_));
  } else if (const auto at = watch_.staleAt()) {
    // A deadline already passed is clamped to 0, so the check runs at once.
    timer_.start(std::chrono::milliseconds(std::max<std::int64_t>(0, *at - now)));
  } else {
    timer_.stop();
  }
}

}  // namespace orvex
