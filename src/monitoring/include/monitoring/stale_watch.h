#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace orvex {

// Decides when the data shown is stale: while the link is up and no whole frame
// has come for longer than the stale time. Counts from the last frame, or from
// the moment the link came up when no frame has come on it yet. The first frame
// or a lost link ends the stale state. Pure: the caller passes the time, in
// milliseconds of a monotonic clock.
class StaleWatch {
 public:
  enum class Change { None, BecameStale, BecameFresh };

  // `staleAfterMs` 0 turns the marking off.
  explicit StaleWatch(std::int64_t staleAfterMs = 3000) : staleAfterMs_(staleAfterMs) {}

  Change setStaleAfter(std::int64_t staleAfterMs, std::int64_t now);
  Change linkUp(std::int64_t now);
  Change linkDown();
  Change frameReceived(std::int64_t now);
  // Looks at the clock: the timer's tick.
  Change check(std::int64_t now);

  bool stale() const { return stale_; }
  bool linkIsUp() const { return up_; }
  std::int64_t staleAfterMs() const { return staleAfterMs_; }
  // How long no frame has come, while the link is up.
  std::optional<std::int64_t> silenceMs(std::int64_t now) const;
  // The moment check() will turn the state stale, while fresh and watching.
  std::optional<std::int64_t> staleAt() const;

 private:
  Change become(bool stale);

  std::int64_t staleAfterMs_;
  bool up_ = false;
  bool stale_ = false;
  std::int64_t lastSign_ = 0;  // the last frame, or the link coming up
};

// The text of the label beside the connection LED while data is stale:
// "No data for 12 s" (whole seconds, rounded down).
QString NoDataText(std::int64_t silenceMs);

}  // namespace orvex
