/*
 * Integrates power into energy from a time-ordered stream of samples. add first refreshes each
 * channel's value, holding the newest voltage for up to kMaxGapMs. It then forms array, load and
 * battery power and the battery direction, integrates the span since the previous sample through
 * count, moves to a new local day when one is due, and updates the day's extremes. count splits a
 * span that crosses midnight so that each day gets its own share, and countSpan applies the
 * trapezoid rule to each power present at both ends.
 */
#include "insight/energy_counter.h"

#include <QDateTime>

#include <cmath>

namespace orvex {

namespace {

constexpr double kMsPerHour = 3600.0 * 1000.0;

// A power needs both factors; if either is missing the power stays empty.
std::optional<double> Product(const std::optional<double>& a, const std::optional<double>& b) {
  if (a && b) return *a * *b;
  return std::nullopt;
}

// Linear interpolation at fraction. It stays empty unless both ends exist, so a power missing on
// one side is also missing at midnight.
std::optional<double> Between(const std::optional<double>& a, const std::optional<double>& b,
                              double fraction) {
  if (a && b) return *a + (*b - *a) * fraction;
  return std::nullopt;
}

// Area under a straight line, e.g. 100 W to 200 W over 0.5 h gives 75 Wh.
double Trapezoid(double a, double b, double hours) { return (a + b) * 0.5 * hours; }

}  // namespace

EnergyTotals& EnergyTotals::operator+=(const EnergyTotals& other) {
  arrayWh += other.arrayWh;
  loadWh += other.loadWh;
  batteryWh += other.batteryWh;
  batteryAh += other.batteryAh;
  batteryInWh += other.batteryInWh;
  batteryOutWh += other.batteryOutWh;
  batteryInAh += other.batteryInAh;
  batteryOutAh += other.batteryOutAh;
  return *this;
}

EnergyCounter::EnergyCounter(QTimeZone zone) : zone_(std::move(zone)) {}

void EnergyCounter::add(const InsightSample& sample) {
  const std::int64_t t = sample.utcMs;

  for (const ChannelId channel : kAllChannels) {
    auto& value = now_[IndexOf(channel)];
    const bool enabled = sample.enabled[channel];
    const auto& reading = sample.values[channel];
    if (KindOf(channel) != ChannelKind::Voltage) {
      // Currents and temperatures count only on a frame that refreshed them, and only while they
      // are enabled.
      value = enabled && reading ? std::optional<double>(*reading) : std::nullopt;
      continue;
    }
    // A voltage comes on every second frame: the currents between pair with
    // the newest one, as long as it is not older than a gap.
    auto& latest = voltages_[channel];
    // Disabling a voltage forgets it, so after re-enabling, new currents are not paired with an
    // old value.
    if (!enabled) {
      latest.reset();
    } else if (reading) {
      latest = Point{t, *reading};
    }
    // The t >= check keeps a voltage stamped after this sample from pairing with it.
    value = latest && t - latest->utcMs <= kMaxGapMs && t >= latest->utcMs
                ? std::optional<double>(latest->value)
                : std::nullopt;
  }

  const auto at = [this](ChannelId channel) -> const std::optional<double>& {
    return now_[IndexOf(channel)];
  };
  Powers powers;
  powers.array = Product(at(ChannelId::Volt1), at(ChannelId::Ampere1));
  powers.load = Product(at(ChannelId::Volt3), at(ChannelId::Ampere4));
  powers.battery = Product(at(ChannelId::Volt2), at(ChannelId::Ampere3));
  powers.batteryAmps = at(ChannelId::Ampere3);
  // The direction is Ampere2 minus Ampere4; a positive result reads as Charging below.
  if (at(ChannelId::Ampere2) && at(ChannelId::Ampere4)) {
    powers.direction = *at(ChannelId::Ampere2) - *at(ChannelId::Ampere4);
  }
  now_[IndexOf(Quantity::ArrayPower)] = powers.array;
  now_[IndexOf(Quantity::LoadPower)] = powers.load;
  now_[IndexOf(Quantity::BatteryPower)] = powers.battery;
  direction_ = !powers.direction       ? BatteryDirection::Unknown
               : *powers.direction > 0 ? BatteryDirection::Charging
               : *powers.direction < 0 ? BatteryDirection::Discharging
                                       : BatteryDirection::Idle;

  // No trapezoid is counted for the first sample, for a time equal to or earlier than the previous
  // one, or after a gap over 5000 ms; the previous powers are simply replaced.
  if (lastMs_ && t > *lastMs_ && t - *lastMs_ <= kMaxGapMs) {
    count(last_, powers, *lastMs_, t);
  }
  // The span above has already gone to the old day, or been split at its midnight. A time before
  // the day's start also starts a new day.
  if (!day_.isValid() || t >= dayEndMs_ || t < dayStartMs_) startDay(t);

  for (std::size_t i = 0; i < kQuantityCount; ++i) {
    if (!now_[i]) continue;
    const double value = *now_[i];
    auto& extreme = extremes_[i];
    // The first value of the day sets both ends at its time. Because the comparisons are strict, a
    // later equal value keeps the earlier time.
    if (!extreme) {
      extreme = Extreme{value, t, value, t};
      continue;
    }
    if (value < extreme->min) {
      extreme->min = value;
      extreme->minUtcMs = t;
    }
    if (value > extreme->max) {
      extreme->max = value;
      extreme->maxUtcMs = t;
    }
  }
  last_ = powers;
  lastMs_ = t;
}

void EnergyCounter::startDay(std::int64_t utcMs) {
  const QDate day = QDateTime::fromMSecsSinceEpoch(utcMs, zone_).date();
  // Today's totals become yesterday only when the new day directly follows the old one. After a
  // longer jump yesterday is zero, and on the same date it is kept. Today and the extremes restart
  // in every case.
  if (day_.isValid() && day == day_.addDays(1)) {
    yesterday_ = today_;
  } else if (day != day_) {
    yesterday_ = {};
  }
  today_ = {};
  extremes_ = {};
  day_ = day;
  // The bounds come from the zone's start of each day, so a 23 or 25 hour day gets matching
  // bounds.
  dayStartMs_ = day.startOfDay(zone_).toMSecsSinceEpoch();
  dayEndMs_ = day.addDays(1).startOfDay(zone_).toMSecsSinceEpoch();
}

void EnergyCounter::count(const Powers& before, const Powers& after, std::int64_t fromMs,
                          std::int64_t toMs) {
  EnergyTotals span;
  const std::int64_t midnightMs = dayEndMs_;
  // Example: samples two seconds before and two seconds after midnight give a fraction of 0.5, so
  // two seconds go to each day.
  if (day_.isValid() && fromMs < midnightMs && toMs > midnightMs) {
    // Midnight lies inside: each day gets its own part of the trapezoid, the
    // power at midnight taken on the straight line between the two samples.
    const double fraction =
        static_cast<double>(midnightMs - fromMs) / static_cast<double>(toMs - fromMs);
    Powers midnight;
    midnight.array = Between(before.array, after.array, fraction);
    midnight.load = Between(before.load, after.load, fraction);
    midnight.battery = Between(before.battery, after.battery, fraction);
    midnight.batteryAmps = Between(before.batteryAmps, after.batteryAmps, fraction);
    midnight.direction = Between(before.direction, after.direction, fraction);
    // The first part is added to the old day's totals before startDay moves them into yesterday.
    countSpan(before, midnight, static_cast<double>(midnightMs - fromMs) / kMsPerHour, span);
    today_ += span;
    total_ += span;
    startDay(midnightMs);
    // Cleared so that the additions below put only the part after midnight into the new day.
    span = {};
    countSpan(midnight, after, static_cast<double>(toMs - midnightMs) / kMsPerHour, span);
  } else {
    countSpan(before, after, static_cast<double>(toMs - fromMs) / kMsPerHour, span);
  }
  today_ += span;
  total_ += span;
}

void EnergyCounter::countSpan(const Powers& before, const Powers& after, double hours,
                              EnergyTotals& into) {
  if (before.array && after.array) into.arrayWh += Trapezoid(*before.array, *after.array, hours);
  if (before.load && after.load) into.loadWh += Trapezoid(*before.load, *after.load, hours);
  double wh = 0;
  double ah = 0;
  // wh and ah stay zero when either end is missing, so the split below adds nothing for them.
  if (before.battery && after.battery) {
    wh = Trapezoid(*before.battery, *after.battery, hours);
    into.batteryWh += wh;
  }
  if (before.batteryAmps && after.batteryAmps) {
    ah = Trapezoid(*before.batteryAmps, *after.batteryAmps, hours);
    into.batteryAh += ah;
  }
  // The sum of both ends decides the split, so a span whose direction changes sign goes wholly to
  // the side with the larger magnitude. A zero sum or a missing direction counts toward neither
  // side, so throughput can exceed in plus out.
  if (before.direction && after.direction) {
    const double direction = *before.direction + *after.direction;
    if (direction > 0) {
      into.batteryInWh += wh;
      into.batteryInAh += ah;
    } else if (direction < 0) {
      into.batteryOutWh += wh;
      into.batteryOutAh += ah;
    }
  }
}

}  // namespace orvex
