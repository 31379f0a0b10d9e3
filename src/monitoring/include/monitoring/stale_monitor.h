#pragma once

#include "stale_watch.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace orvex {

// Runs a StaleWatch on a timer: tells when the data turns stale or fresh, and
// while stale, once a second, how long no data has come. GUI thread only.
class StaleMonitor : public QObject {
  Q_OBJECT

 public:
  // Milliseconds of a monotonic clock; the steady clock unless a test gives one.
  using Clock = std::function<std::int64_t()>;

  // `secondMs`: the length of a second of the text (shorter in tests).
  explicit StaleMonitor(std::int64_t staleAfterMs, std::int64_t secondMs = 1000, Clock clock = {},
                        QObject* parent = nullptr);

  void setStaleAfter(std::int64_t staleAfterMs);
  void linkUp();
  void linkDown();
  void frameReceived();

  bool stale() const { return watch_.stale(); }
  // How long no frame has come, while the link is up; -1 otherwise.
  std::int64_t silenceMs() const;
  // "No data for 12 s" while stale, empty otherwise.
  QString text() const;

  // Looks at the clock now; the timer calls it when something can change.
  void check();

 Q_SIGNALS:
  void staleChanged(bool stale);
  void textChanged(const QString& text);

 private:
  void apply(StaleWatch::Change change);
  void arm();

  Clock clock_;
  std::int64_t secondMs_;
  StaleWatch watch_;
  QTimer timer_;
  QString text_;
};

}  // namespace orvex
