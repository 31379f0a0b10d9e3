#pragma once

#include <QString>

#include <cstdint>

namespace orvex {

// When to try a lost link again: after 1 s, then 2, 4, 8, 16 and then every
// 30 s. A second in tests may be shorter (`secondMs`). Pure.
class ReconnectSchedule {
 public:
  explicit ReconnectSchedule(std::int64_t secondMs = 1000) : secondMs_(secondMs) {}

  // The wait before attempt `attempt` (0 for the first), in seconds.
  static int DelaySeconds(int attempt);

  // The wait before the next attempt, in milliseconds; counts the attempt.
  std::int64_t next();
  // After a connection: the next loss starts again at 1 s.
  void reset() { attempts_ = 0; }
  int attempts() const { return attempts_; }
  std::int64_t secondMs() const { return secondMs_; }

 private:
  std::int64_t secondMs_;
  int attempts_ = 0;
};

// The text of the label beside the connection LED while waiting for the next
// attempt: "Reconnecting in 8 s: connection refused".
QString ReconnectingText(int seconds, const QString& reason);

// Why a link ended or an attempt failed, in a few lower-case words, for a
// Winsock error number of the link; 0 means the device closed the link.
QString LinkLossReason(int errorCode);

}  // namespace orvex
