#pragma once

#include "insight/quantities.h"

#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvex {

// The limits of one quantity. No limit set: no alarm.
struct AlarmLimits {
  std::optional<double> low;
  std::optional<double> high;
  // How far back inside a limit the value must come before that limit can
  // raise again; keeps a noisy value at the limit from raising over and over.
  double hysteresis = 0;
  // How long the value must stay beyond a limit before it raises.
  double delaySeconds = 0;

  bool operator==(const AlarmLimits&) const = default;
};

struct AlarmConfig {
  std::array<AlarmLimits, kQuantityCount> limits;
  bool dataStale = false;
  bool linkLost = false;

  bool operator==(const AlarmConfig&) const = default;
  // True when nothing can raise.
  bool empty() const;
};

enum class AlarmKind { Low, High, DataStale, LinkLost };

struct Alarm {
  std::int64_t utcMs = 0;
  AlarmKind kind = AlarmKind::High;
  // The quantity and the value against its limit; for Low and High only.
  Quantity quantity = Quantity::Volt1;
  double value = 0;
  double limit = 0;
};

// Decides when a limit raises an alarm. A value beyond a limit (below the low
// one, above the high one; a value exactly at a limit is inside) raises once
// it has stayed beyond for the delay, measured on the samples' own times. A
// raised limit raises again only after the value came back inside by the
// hysteresis. A missing value (channel disabled, no voltage yet) ends a delay
// under way but does not re-arm a raised limit. Pure: no clock, no I/O.
class AlarmCheck {
 public:
  explicit AlarmCheck(AlarmConfig config = {});

  // Replaces the limits; every limit starts armed again.
  void setConfig(const AlarmConfig& config);
  const AlarmConfig& config() const { return config_; }

  // Checks one sample; appends what it raises to `raised`.
  void check(std::int64_t utcMs, const QuantityValues& values, std::vector<Alarm>& raised);

  // Data went stale or fresh again; the link was lost (not closed by the user).
  std::optional<Alarm> staleChanged(std::int64_t utcMs, bool stale) const;
  std::optional<Alarm> linkLost(std::int64_t utcMs) const;

 private:
  enum class Phase : std::uint8_t { Armed, Pending, Raised };
  struct Side {
    Phase phase = Phase::Armed;
    std::int64_t since = 0;
  };
  bool step(Side& side, bool beyond, bool back, std::int64_t utcMs, std::int64_t delayMs);

  AlarmConfig config_;
  std::array<std::int64_t, kQuantityCount> delayMs_{};
  std::array<Side, kQuantityCount> low_{};
  std::array<Side, kQuantityCount> high_{};
};

}  // namespace orvex

namespace orvex {

// The unit of a quantity: "V", "A", "°C" or "W".
QString UnitOf(Quantity quantity);

// What an alarm says, without its time: "Voltage 2: 10,5 V below the low limit
// 11 V", "No new data from the device", "The link to the device was lost".
// `name` is the quantity's name as the user sees it; numbers in `locale`.
QString AlarmDescription(const Alarm& alarm, const QString& name, const QLocale& locale);

}  // namespace orvex
