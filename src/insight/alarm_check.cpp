/*
 * Decides when configured limits raise alarms, and words alarms for display. AlarmCheck keeps an
 * armed, pending or raised state for the low and the high side of each quantity, and check drives
 * those states one sample at a time through step. setConfig resets every state and turns the
 * delays into milliseconds. staleChanged and linkLost build the event alarms when they are
 * enabled, and AlarmDescription renders any alarm using UnitOf.
 */
#include "insight/alarm_check.h"

#include <algorithm>
#include <cmath>

namespace orvex {

// Hysteresis and delay are ignored here because they cannot raise anything without a low or high
// limit.
bool AlarmConfig::empty() const {
  return !dataStale && !linkLost &&
         std::all_of(limits.begin(), limits.end(),
                     [](const AlarmLimits& limit) { return !limit.low && !limit.high; });
}

AlarmCheck::AlarmCheck(AlarmConfig config) { setConfig(config); }

void AlarmCheck::setConfig(const AlarmConfig& config) {
  config_ = config;
  for (std::size_t i = 0; i < kQuantityCount; ++i) {
    // A negative delay counts as zero, and seconds round to the nearest millisecond, e.g. 2.5 s
    // gives 2500.
    delayMs_[i] = std::llround(std::max(0.0, config.limits[i].delaySeconds) * 1000.0);
  }
  // Resetting both sides re-arms every limit, so a pending start time from the old limits never
  // carries over.
  low_ = {};
  high_ = {};
}

// A raised side re-arms only when back is true; an armed side starts pending when beyond; a
// pending side falls back to armed once it is not beyond. Returns true on the first sample whose
// time reaches since plus the delay. Example: with a delay of 3000 ms and beyond from t=1000, it
// raises at the first sample at or after 4000. With a zero delay it raises on the same sample.
bool AlarmCheck::step(Side& side, bool beyond, bool back, std::int64_t utcMs,
                      std::int64_t delayMs) {
  switch (side.phase) {
    case Phase::Raised:
      if (back) side.phase = Phase::Armed;
      return false;
    case Phase::Armed:
      if (!beyond) return false;
      side.phase = Phase::Pending;
      side.since = utcMs;
      break;
    case Phase::Pending:
      if (!beyond) {
        side.phase = Phase::Armed;
        return false;
      }
      break;
  }
  if (utcMs - side.since < delayMs) return false;
  side.phase = Phase::Raised;
  return true;
}

void AlarmCheck::check(std::int64_t utcMs, const QuantityValues& values,
                       std::vector<Alarm>& raised) {
  for (std::size_t i = 0; i < kQuantityCount; ++i) {
    const AlarmLimits& limits = config_.limits[i];
    if (!limits.low && !limits.high) continue;
    const auto& value = values[i];
    if (!value) {
      // The value must stay beyond without a break; a raised limit stays raised.
      if (low_[i].phase == Phase::Pending) low_[i].phase = Phase::Armed;
      if (high_[i].phase == Phase::Pending) high_[i].phase = Phase::Armed;
      continue;
    }
    const double v = *value;
    const double hysteresis = std::max(0.0, limits.hysteresis);
    // Low side example: with a low limit of 11 and a hysteresis of 0.5, a value of 10.9 can raise,
    // and the side re-arms only at 11.5 or above.
    if (limits.low &&
        step(low_[i], v < *limits.low, v >= *limits.low + hysteresis, utcMs, delayMs_[i])) {
      raised.push_back(Alarm{utcMs, AlarmKind::Low, static_cast<Quantity>(i), v, *limits.low});
    }
    // This mirrors the low side: beyond means above the limit, and back means at or below the
    // limit minus the hysteresis.
    if (limits.high &&
        step(high_[i], v > *limits.high, v <= *limits.high - hysteresis, utcMs, delayMs_[i])) {
      raised.push_back(Alarm{utcMs, AlarmKind::High, static_cast<Quantity>(i), v, *limits.high});
    }
  }
}

// Only the change to stale raises an alarm; going fresh again gives nothing. Quantity, value and
// limit keep their defaults.
std::optional<Alarm> AlarmCheck::staleChanged(std::int64_t utcMs, bool stale) const {
  if (!stale || !config_.dataStale) return std::nullopt;
  Alarm alarm;
  alarm.utcMs = utcMs;
  alarm.kind = AlarmKind::DataStale;
  return alarm;
}

std::optional<Alarm> AlarmCheck::linkLost(std::int64_t utcMs) const {
  if (!config_.linkLost) return std::nullopt;
  Alarm alarm;
  alarm.utcMs = utcMs;
  alarm.kind = AlarmKind::LinkLost;
  return alarm;
}

}  // namespace orvex

namespace orvex {

// Indexes past the nine channels are the powers, in watts. Each channel takes the unit of its
// kind.
QString UnitOf(Quantity quantity) {
  if (IndexOf(quantity) >= kChannelCount) return QStringLiteral("W");
  switch (KindOf(static_cast<ChannelId>(IndexOf(quantity)))) {
    case ChannelKind::Voltage:
      return QStringLiteral("V");
    case ChannelKind::Current:
      return QStringLiteral("A");
    case ChannelKind::Temperature:
      break;
  }
  return QStringLiteral("°C");
}

QString AlarmDescription(const Alarm& alarm, const QString& name, const QLocale& locale) {
  const QString unit = UnitOf(alarm.quantity);
  // Six significant digits in the locale, then the unit, e.g. 10.5 in a German locale reads "10,5
  // V".
  const auto number = [&locale, &unit](double value) -> QString {
    return locale.toString(value, 'g', 6) + QLatin1Char(' ') + unit;
  };
  switch (alarm.kind) {
    case AlarmKind::Low:
      return QStringLiteral("%1: %2 below the low limit %3")
          .arg(name, number(alarm.value), number(alarm.limit));
    case AlarmKind::High:
      return QStringLiteral("%1: %2 above the high limit %3")
          .arg(name, number(alarm.value), number(alarm.limit));
    case AlarmKind::DataStale:
      return QStringLiteral("No new data from the device");
    case AlarmKind::LinkLost:
      break;
  }
  return QStringLiteral("The link to the device was lost");
}

}  // namespace orvex
