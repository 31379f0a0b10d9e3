#pragma once

#include "core/channels.h"
#include "insight/quantities.h"

#include <QDate>
#include <QTimeZone>

#include <cstdint>
#include <optional>

namespace orvex {

// One whole frame as insight sees it: when it came (UTC milliseconds), which
// channels were enabled, and the value of every channel the frame refreshed.
// Voltages come on every second frame only; the other frames leave them empty.
struct InsightSample {
  std::int64_t utcMs = 0;
  ChannelMap<bool> enabled;
  ChannelMap<std::optional<float>> values;
};

// Energy counted over one span of time. The battery current has no sign, so its
// throughput counts both ways; the split into charge and discharge follows the
// estimated direction (regulator current minus load current) and is only an
// estimate.
struct EnergyTotals {
  double arrayWh = 0;
  double loadWh = 0;
  double batteryWh = 0;     // throughput, both ways
  double batteryAh = 0;     // throughput, both ways
  double batteryInWh = 0;   // estimated charge
  double batteryOutWh = 0;  // estimated discharge
  double batteryInAh = 0;
  double batteryOutAh = 0;

  EnergyTotals& operator+=(const EnergyTotals& other);
};

// The lowest and highest value of a quantity since local midnight, with the
// UTC time each was first reached.
struct Extreme {
  double min = 0;
  std::int64_t minUtcMs = 0;
  double max = 0;
  std::int64_t maxUtcMs = 0;
};

// The estimated direction of the battery current.
enum class BatteryDirection { Unknown, Charging, Discharging, Idle };

// Power now, energy by the trapezoid rule, and today's extremes, from a stream
// of samples in time order.
//
// Each current sample pairs with the newest voltage of its circuit. Between two
// samples of a power the energy is the trapezoid of the two; no trapezoid spans
// more than kMaxGapMs (a link lost for an hour adds nothing), and a power whose
// channels are not all enabled and present counts nothing. Days are local days
// of `zone`: a trapezoid that crosses midnight is split there, so a day of 23
// or 25 hours counts exactly its own hours. Pure: no clock, no I/O.
class EnergyCounter {
 public:
  static constexpr std::int64_t kMaxGapMs = 5000;

  explicit EnergyCounter(QTimeZone zone = QTimeZone::systemTimeZone());

  void add(const InsightSample& sample);

  // The values of the last sample: each channel it refreshed (voltages: the
  // newest within kMaxGapMs) and each power whose channels it had.
  const QuantityValues& now() const { return now_; }
  BatteryDirection batteryDirection() const { return direction_; }

  // The local day of the last sample; invalid before the first.
  QDate day() const { return day_; }
  const EnergyTotals& today() const { return today_; }
  // The day before day(); zero when nothing was counted on it.
  const EnergyTotals& yesterday() const { return yesterday_; }
  // Everything counted since this counter was created: a running total.
  const EnergyTotals& total() const { return total_; }
  // Today's extremes; empty for a quantity without a value today.
  const std::optional<Extreme>& extreme(Quantity quantity) const {
    return extremes_[IndexOf(quantity)];
  }

 private:
  struct Point {
    std::int64_t utcMs = 0;
    double value = 0;
  };
  struct Powers {
    std::optional<double> array, load, battery, batteryAmps, direction;
  };

  void startDay(std::int64_t utcMs);
  void count(const Powers& before, const Powers& after, std::int64_t fromMs, std::int64_t toMs);
  void countSpan(const Powers& before, const Powers& after, double hours, EnergyTotals& into);

  QTimeZone zone_;
  QDate day_;
  std::int64_t dayStartMs_ = 0;
  std::int64_t dayEndMs_ = 0;
  ChannelMap<std::optional<Point>> voltages_;
  std::optional<std::int64_t> lastMs_;
  Powers last_;
  QuantityValues now_;
  BatteryDirection direction_ = BatteryDirection::Unknown;
  EnergyTotals today_, yesterday_, total_;
  std::array<std::optional<Extreme>, kQuantityCount> extremes_;
};

}  // namespace orvex
