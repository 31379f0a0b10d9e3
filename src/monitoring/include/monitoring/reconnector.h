#pragma once

#include "reconnect_schedule.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace orvex {

// Tries a lost link again by itself, when switched on: counts down the waits
// of a ReconnectSchedule, asks for an attempt with attemptDue, and says what
// it is doing in one line of text ("Reconnecting in 8 s: connection refused").
// It knows nothing of sockets: the caller tells it what happened to the link
// and starts the attempts. GUI thread only.
class Reconnector : public QObject {
  Q_OBJECT

 public:
  // `secondMs`: the length of a second of the schedule (shorter in tests).
  explicit Reconnector(std::int64_t secondMs = 1000, QObject* parent = nullptr);

  void setEnabled(bool enabled);
  bool enabled() const { return enabled_; }

  // The link was lost, not by the user's press of Connect: wait, then try.
  void linkLost(const QString& reason);
  // The automatic attempt failed: wait longer, then try again.
  void attemptFailed(const QString& reason);
  // A link is up: the next loss starts again with the shortest wait.
  void connected();
  // The user pressed Connect: automatic attempts end here.
  void stop();

  // An automatic attempt is under way (attemptDue was emitted, no outcome yet).
  bool attempting() const { return attempting_; }
  // Waiting for the next attempt.
  bool waiting() const { return countdown_.isActive(); }
  QString text() const { return text_; }

 Q_SIGNALS:
  // Time for an automatic attempt; the caller starts it and reports its outcome.
  void attemptDue();
  void textChanged(const QString& text);

 private:
  void wait(const QString& reason);
  void tick();
  void setText(const QString& text);

  ReconnectSchedule schedule_;
  QTimer countdown_;
  bool enabled_ = false;
  bool attempting_ = false;
  int secondsLeft_ = 0;
  QString reason_;
  QString text_;
};

}  // namespace orvex
