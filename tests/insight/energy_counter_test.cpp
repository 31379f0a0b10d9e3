/*
 * Checks EnergyCounter's daily bookkeeping in Berlin time. Feed() turns a table case into samples
 * at a fixed step, skipping gap intervals and, if asked, leaving out the voltage on alternate
 * frames. The counter's yesterday, today and total energies are then compared with integrals
 * worked out by hand. Further tests drive the counter directly: the battery split by its estimated
 * direction, the day's temperature extremes, a day without frames, and how long a voltage may be
 * paired with later currents.
 */
#include "insight/energy_counter.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

namespace orvex {
namespace {

const QTimeZone& Berlin() {
  static const QTimeZone zone("Europe/Berlin");
  return zone;
}

// Turns Berlin wall-clock time into milliseconds since the epoch, so cases can start at local
// midnight or just before it.
std::int64_t BerlinMs(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Berlin())
      .toMSecsSinceEpoch();
}

// The array's voltage and current at a time since the first frame.
struct ArrayProfile {
  std::function<double(double seconds)> volts;
  std::function<double(double seconds)> amps;
};

// 3600 W all along: one watt-hour per second, so counted seconds read directly.
ArrayProfile Constant3600W() {
  // 60 V times 60 A gives 3600 W, which is 1 Wh per counted second, so the expected values equal
  // seconds counted.
  return {[](double) { return 60.0; }, [](double) { return 60.0; }};
}

constexpr double kSineSeconds = 600;  // a day squeezed into ten minutes

// Rises from 0 at 0 s to 1 at 300 s and falls back to 0 at 600 s; over that span it integrates to
// 2 × 600 / π ≈ 382 s.
double Sine(double seconds) { return std::sin(std::numbers::pi * seconds / kSineSeconds); }

struct EnergyCase {
  const char* name;
  std::int64_t startUtcMs;
  std::int64_t durationMs;
  std::int64_t stepMs;
  std::vector<std::pair<std::int64_t, std::int64_t>> gaps;  // [from, to) since start: no frames
  ArrayProfile profile;
  bool voltageEverySecondFrame;
  bool currentEnabled;
  double yesterdayWh;
  double todayWh;
  double tolerance;  // relative where the expectation is not zero, else absolute
};

EnergyCounter Feed(const EnergyCase& c) {
  EnergyCounter counter(Berlin());
  int frame = 0;
  for (std::int64_t at = 0; at <= c.durationMs; at += c.stepMs) {
    bool inGap = false;
    // Gaps are half-open: {6000, 10000} drops the frames at 6 to 9 s and keeps the one at 10 s,
    // which lies exactly 5 s after the frame at 5 s.
    for (const auto& [from, to] : c.gaps) inGap = inGap || (at >= from && at < to);
    if (inGap) continue;
    // Only delivered frames are counted, so with voltageEverySecondFrame the first delivered frame
    // carries no voltage and the second does.
    ++frame;
    InsightSample sample;
    sample.utcMs = c.startUtcMs + at;
    sample.enabled[ChannelId::Volt1] = true;
    sample.enabled[ChannelId::Ampere1] = c.currentEnabled;
    const double seconds = static_cast<double>(at) / 1000.0;
    if (!c.voltageEverySecondFrame || frame % 2 == 0) {
      sample.values[ChannelId::Volt1] = static_cast<float>(c.profile.volts(seconds));
    }
    if (c.currentEnabled)
      sample.values[ChannelId::Ampere1] = static_cast<float>(c.profile.amps(seconds));
    counter.add(sample);
  }
  return counter;
}

void ExpectNear(double actual, double expected, double tolerance, const char* what) {
  // For example, a tolerance of 0.001 on about 25.5 Wh allows about ±0.025 Wh; when zero is
  // expected, the tolerance is an absolute bound.
  const double allowed = expected != 0 ? std::abs(expected) * tolerance : tolerance;
  EXPECT_NEAR(actual, expected, allowed) << what;
}

TEST(EnergyCounterTest, CountsTheArrayEnergyOfEachCase) {
  // 24 V × 10 A × 382 s ≈ 91673 Ws, about 25.46 Wh.
  const double sineCurrentWh = 24.0 * 10.0 * 2.0 * kSineSeconds / std::numbers::pi / 3600.0;
  // (20 + 10 sin) V × 5 sin A over a half period.
  const double sineBothWh =
      5.0 * (20.0 * 2.0 * kSineSeconds / std::numbers::pi + 10.0 * kSineSeconds / 2.0) / 3600.0;
  const auto sineStart = BerlinMs(2026, 6, 15, 10, 0, 0);
  const auto summer = BerlinMs(2026, 6, 15, 10, 0, 0);
  // The 6 s case loses the step from 5 s to 11 s, leaving 20 − 6 = 14 Wh. The hour case keeps 0 to
  // 3600 s and 7200 to 10800 s. The midnight case steps on the half second, so the step from
  // 23:59:59.5 to 00:00:00.5 gives 0.5 Wh to each day: 4.5 yesterday and 5.5 today. The evening
  // case ends its day at that day's own midnight, one hour on each side.
  const std::vector<EnergyCase> cases = {
      {"half sine current, steady voltage on every second frame",
       sineStart,
       static_cast<std::int64_t>(kSineSeconds * 1000),
       1000,
       {},
       {[](double) { return 24.0; }, [](double s) { return 10.0 * Sine(s); }},
       true,
       true,
       0,
       sineCurrentWh,
       0.001},
      {"half sine current and voltage, voltage on every second frame",
       sineStart,
       static_cast<std::int64_t>(kSineSeconds * 1000),
       1000,
       {},
       {[](double s) { return 20.0 + 10.0 * Sine(s); }, [](double s) { return 5.0 * Sine(s); }},
       true,
       true,
       0,
       sineBothWh,
       0.001},
      {"a gap of exactly 5 s is bridged",
       summer,
       20000,
       1000,
       {{6000, 10000}},
       Constant3600W(),
       false,
       true,
       0,
       20,
       1e-9},
      {"a gap of 6 s adds nothing",
       summer,
       20000,
       1000,
       {{6000, 11000}},
       Constant3600W(),
       false,
       true,
       0,
       14,
       1e-9},
      {"an hour without frames adds nothing",
       summer,
       3 * 3600000,
       1000,
       {{3600001, 2 * 3600000}},
       Constant3600W(),
       false,
       true,
       0,
       2 * 3600,
       1e-9},
      {"a disabled current counts nothing",
       summer,
       60000,
       1000,
       {},
       Constant3600W(),
       false,
       false,
       0,
       0,
       1e-12},
      {"midnight splits the step that crosses it",
       BerlinMs(2026, 6, 15, 23, 59, 55, 500),
       10000,
       1000,
       {},
       Constant3600W(),
       false,
       true,
       4.5,
       5.5,
       1e-9},
      {"the spring day has 23 hours",
       BerlinMs(2026, 3, 29, 0, 0, 0),
       23 * 3600000 + 10000,
       1000,
       {},
       Constant3600W(),
       false,
       true,
       23 * 3600,
       10,
       1e-9},
      {"the autumn day has 25 hours",
       BerlinMs(2026, 10, 25, 0, 0, 0),
       25 * 3600000 + 10000,
       1000,
       {},
       Constant3600W(),
       false,
       true,
       25 * 3600,
       10,
       1e-9},
      {"the evening before the spring change ends at midnight",
       BerlinMs(2026, 3, 28, 23, 0, 0),
       2 * 3600000,
       1000,
       {},
       Constant3600W(),
       false,
       true,
       3600,
       3600,
       1e-9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const EnergyCounter counter = Feed(c);
    ExpectNear(counter.yesterday().arrayWh, c.yesterdayWh, c.tolerance, "yesterday");
    ExpectNear(counter.today().arrayWh, c.todayWh, c.tolerance, "today");
    ExpectNear(counter.total().arrayWh, c.yesterdayWh + c.todayWh, c.tolerance, "total");
    EXPECT_EQ(counter.today().loadWh, 0);
  }
}

// Fixes 12 V on Volt2 and an unsigned 2 A on Ampere3; only the regulator current on Ampere2 and
// the load current on Ampere4 change between calls.
InsightSample Battery(std::int64_t utcMs, double regulatorAmps, double loadAmps) {
  InsightSample sample;
  sample.utcMs = utcMs;
  for (const ChannelId channel :
       {ChannelId::Volt2, ChannelId::Ampere2, ChannelId::Ampere3, ChannelId::Ampere4}) {
    sample.enabled[channel] = true;
  }
  sample.values[ChannelId::Volt2] = 12.0f;
  sample.values[ChannelId::Ampere2] = static_cast<float>(regulatorAmps);
  sample.values[ChannelId::Ampere4] = static_cast<float>(loadAmps);
  sample.values[ChannelId::Ampere3] = 2.0f;  // no sign from the device
  return sample;
}

TEST(EnergyCounterTest, SplitsBatteryThroughputByTheEstimatedDirection) {
  EnergyCounter counter(Berlin());
  const auto start = BerlinMs(2026, 6, 15, 12, 0, 0);
  for (int s = 0; s <= 10; ++s) counter.add(Battery(start + s * 1000, 5, 3));
  // With the regulator's 5 A above the load's 3 A the test expects Charging; with 1 A against 3 A
  // below it expects Discharging.
  EXPECT_EQ(counter.batteryDirection(), BatteryDirection::Charging);
  for (int s = 11; s <= 20; ++s) counter.add(Battery(start + s * 1000, 1, 3));
  EXPECT_EQ(counter.batteryDirection(), BatteryDirection::Discharging);

  const EnergyTotals& today = counter.today();
  // 12 V × 2 A = 24 W over 20 one-second steps gives 24 × 20 / 3600 Wh, whichever way the current
  // flowed.
  EXPECT_NEAR(today.batteryWh, 24.0 * 20 / 3600, 1e-12);
  EXPECT_NEAR(today.batteryAh, 2.0 * 20 / 3600, 1e-12);
  // The step where the estimate turns over is in the throughput only.
  EXPECT_NEAR(today.batteryInWh, 24.0 * 10 / 3600, 1e-12);
  // Nine steps out, from 11 s to 20 s, against ten in, from 0 s to 10 s.
  EXPECT_NEAR(today.batteryOutWh, 24.0 * 9 / 3600, 1e-12);
  EXPECT_NEAR(today.batteryInAh, 2.0 * 10 / 3600, 1e-12);
  EXPECT_NEAR(today.batteryOutAh, 2.0 * 9 / 3600, 1e-12);
  ASSERT_TRUE(counter.now()[IndexOf(Quantity::BatteryPower)]);
  EXPECT_EQ(*counter.now()[IndexOf(Quantity::BatteryPower)], 24.0);
}

TEST(EnergyCounterTest, KeepsTodaysExtremesWithTheirTimesAndStartsAfreshAtMidnight) {
  EnergyCounter counter(Berlin());
  const auto noon = BerlinMs(2026, 6, 15, 12, 0, 0);
  const auto feed = [&counter](std::int64_t at, float temp) {
    InsightSample sample;
    sample.utcMs = at;
    sample.enabled[ChannelId::Temp1] = true;
    sample.values[ChannelId::Temp1] = temp;
    counter.add(sample);
  };
  feed(noon, 20);
  feed(noon + 1000, 31);
  feed(noon + 2000, 12);
  feed(noon + 3000, 31);  // the first time the maximum was reached counts
  feed(noon + 4000, 25);
  const auto& today = counter.extreme(Quantity::Temp1);
  ASSERT_TRUE(today);
  EXPECT_EQ(today->min, 12);
  EXPECT_EQ(today->minUtcMs, noon + 2000);
  EXPECT_EQ(today->max, 31);
  EXPECT_EQ(today->maxUtcMs, noon + 1000);
  EXPECT_FALSE(counter.extreme(Quantity::Temp2));

  const auto nextDay = BerlinMs(2026, 6, 16, 0, 0, 1);
  // The first sample of the next local day resets the extremes: 18 becomes both minimum and
  // maximum, timed at that sample.
  feed(nextDay, 18);
  EXPECT_EQ(counter.day(), QDate(2026, 6, 16));
  EXPECT_EQ(counter.extreme(Quantity::Temp1)->max, 18);
  EXPECT_EQ(counter.extreme(Quantity::Temp1)->minUtcMs, nextDay);
}

TEST(EnergyCounterTest, ADayWithoutFramesLeavesYesterdayEmpty) {
  const EnergyCase c{
      "", BerlinMs(2026, 6, 15, 12, 0, 0), 10000, 1000, {}, Constant3600W(), false, true, 0, 10, 0};
  EnergyCounter counter = Feed(c);
  InsightSample later;
  later.utcMs = BerlinMs(2026, 6, 17, 9, 0, 0);
  // This sample has no channel enabled. Arriving two days later, it moves today to the 17th, so
  // yesterday is the 16th, which had no frames, while the total keeps the 10 Wh of the 15th.
  counter.add(later);
  EXPECT_EQ(counter.yesterday().arrayWh, 0);
  EXPECT_EQ(counter.today().arrayWh, 0);
  EXPECT_NEAR(counter.total().arrayWh, 10, 1e-9);
}

TEST(EnergyCounterTest, PairsEachCurrentWithTheNewestVoltageNotOlderThanAGap) {
  EnergyCounter counter(Berlin());
  const auto start = BerlinMs(2026, 6, 15, 12, 0, 0);
  InsightSample sample;
  sample.enabled[ChannelId::Volt1] = true;
  sample.enabled[ChannelId::Ampere1] = true;
  sample.values[ChannelId::Ampere1] = 2.0f;
  sample.utcMs = start;
  sample.values[ChannelId::Volt1] = 30.0f;
  counter.add(sample);
  sample.values[ChannelId::Volt1].reset();
  sample.utcMs = start + 1000;
  counter.add(sample);
  // The 30 V from 1 s earlier pairs with the new 2 A to give 60 W.
  EXPECT_EQ(counter.now()[IndexOf(Quantity::ArrayPower)], 60.0);
  sample.utcMs = start + 5000;
  counter.add(sample);
  // A voltage exactly 5 s old still pairs, the same span as the 5 s gap the table shows being
  // bridged.
  EXPECT_EQ(counter.now()[IndexOf(Quantity::ArrayPower)], 60.0);
  sample.utcMs = start + 5001;
  counter.add(sample);
  // At 5001 ms the voltage is too old, so no power is reported and that step adds nothing: 5 s at
  // 60 W in all.
  EXPECT_FALSE(counter.now()[IndexOf(Quantity::ArrayPower)]);
  EXPECT_NEAR(counter.today().arrayWh, 60.0 * 5 / 3600, 1e-12);
}

}  // namespace
}  // namespace orvex
