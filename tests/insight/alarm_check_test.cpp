/*
 * Checks AlarmCheck on one watched quantity. Each test sets limits for that quantity alone, feeds
 * check() timed values and reads the alarms it appends to a vector the caller owns. A seeded noisy
 * ramp measures how hysteresis holds back repeated alarms, and a table of short sample runs fixes
 * the limit, delay and re-arming boundaries. Two further tests cover separation between quantities
 * and the stale-data and lost-link alarms, which come back as optionals instead of being appended.
 */
#include "insight/alarm_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace orvex {
namespace {

constexpr Quantity kWatched = Quantity::Volt2;

// Only the watched slot is set, possibly to no value, so no other quantity can take part.
QuantityValues Only(std::optional<double> value) {
  QuantityValues values;
  values[IndexOf(kWatched)] = value;
  return values;
}

AlarmConfig Limits(AlarmLimits limits) {
  AlarmConfig config;
  config.limits[IndexOf(kWatched)] = limits;
  return config;
}

// A ramp up and down across a limit, ten times, with noise of less than the
// hysteresis on top.
int AlarmsOfNoisyRamp(double hysteresis) {
  // The fields are low, high, hysteresis and delay, as the edge cases below bear out: here there
  // is no low limit, the high limit is 10 and there is no delay.
  AlarmCheck check(Limits({std::nullopt, 10.0, hysteresis, 0}));
  // A fixed seed makes the noise, and so the alarm counts asserted below, the same on every run.
  std::mt19937 random(13);
  std::uniform_real_distribution<double> noise(-0.45, 0.45);
  std::vector<Alarm> raised;
  std::int64_t t = 0;
  for (int period = 0; period < 10; ++period) {
    for (int step = 0; step < 400; ++step, t += 100) {
      // Each 40 s period climbs from 0 at step 0 to 19.9 at step 199, then falls from 20 at step
      // 200 to 0.1 at step 399, crossing 10 once upward. The noise spans only 0.9, so after a
      // raise the value cannot sink to 9 until the ramp itself comes down.
      const double ramp = step < 200 ? step * 0.1 : (400 - step) * 0.1;
      check.check(t, Only(ramp + noise(random)), raised);
    }
  }
  for (const Alarm& alarm : raised) {
    EXPECT_EQ(alarm.kind, AlarmKind::High);
    EXPECT_EQ(alarm.quantity, kWatched);
    EXPECT_GT(alarm.value, 10.0);
    EXPECT_EQ(alarm.limit, 10.0);
  }
  return static_cast<int>(raised.size());
}

TEST(AlarmCheckTest, ANoisyRampCrossingTenTimesRaisesTenAlarms) {
  EXPECT_EQ(AlarmsOfNoisyRamp(1.0), 10);
  // The same ramp without hysteresis chatters: the noise is what the
  // hysteresis has to hold back.
  EXPECT_GT(AlarmsOfNoisyRamp(0.0), 10);
}

struct EdgeCase {
  const char* name;
  AlarmLimits limits;
  std::vector<std::pair<std::int64_t, std::optional<double>>> samples;
  std::vector<std::pair<std::int64_t, AlarmKind>> expected;
};

TEST(AlarmCheckTest, DelayAndHysteresisEdges) {
  const std::optional<double> none;
  // A delay of 2 means 2000 ms: a value beyond the limit from t = 0 raises at 2000. With delay 1,
  // the value going beyond again at 3000 after a re-arm raises at 4000, not at 3500. With
  // hysteresis 1, the high limit of 10 re-arms only at 9 or below, so 9.5 is not enough but 9.0
  // is. The low limit of 5 re-arms only at 6 or above.
  const std::vector<EdgeCase> cases = {
      {"a value exactly at the high limit is inside", {none, 10, 0, 0}, {{0, 10.0}}, {}},
      {"just above the high limit raises at once",
       {none, 10, 0, 0},
       {{0, 10.001}},
       {{0, AlarmKind::High}}},
      {"a value exactly at the low limit is inside",
       {5, none, 0, 0},
       {{0, 5.0}, {1, 4.999}},
       {{1, AlarmKind::Low}}},
      {"beyond for the whole delay raises when it has passed",
       {none, 10, 0, 2},
       {{0, 11.0}, {1000, 11.0}, {1999, 11.0}, {2000, 11.0}, {3000, 11.0}},
       {{2000, AlarmKind::High}}},
      {"back inside before the delay starts it again",
       {none, 10, 0, 2},
       {{0, 11.0}, {1000, 11.0}, {1999, 9.0}, {2000, 11.0}, {3999, 11.0}, {4000, 11.0}},
       {{4000, AlarmKind::High}}},
      {"a missing value ends a delay under way",
       {none, 10, 0, 2},
       {{0, 11.0}, {1000, none}, {2000, 11.0}, {3000, 11.0}, {4000, 11.0}},
       {{4000, AlarmKind::High}}},
      {"raised again only after coming back by the hysteresis",
       {none, 10, 1, 0},
       {{0, 11.0}, {1, 9.5}, {2, 11.0}, {3, 9.0}, {4, 11.0}},
       {{0, AlarmKind::High}, {4, AlarmKind::High}}},
      {"the low limit's hysteresis lies above it",
       {5, none, 1, 0},
       {{0, 4.0}, {1, 5.5}, {2, 4.0}, {3, 6.0}, {4, 4.0}},
       {{0, AlarmKind::Low}, {4, AlarmKind::Low}}},
      {"a missing value keeps a raised limit raised",
       {none, 10, 1, 0},
       {{0, 11.0}, {1, none}, {2, 11.0}},
       {{0, AlarmKind::High}}},
      {"a raised limit that is re-armed waits for the delay again",
       {none, 10, 1, 1},
       {{0, 11.0}, {1000, 11.0}, {2000, 8.0}, {3000, 11.0}, {3500, 11.0}, {4000, 11.0}},
       {{1000, AlarmKind::High}, {4000, AlarmKind::High}}},
      {"both limits raise each on its own side",
       {5, 10, 0, 0},
       {{0, 11.0}, {1, 4.0}, {2, 11.0}},
       {{0, AlarmKind::High}, {1, AlarmKind::Low}, {2, AlarmKind::High}}},
      {"no limit set raises nothing", {none, none, 0, 0}, {{0, -1e9}, {1, 1e9}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AlarmCheck check(Limits(c.limits));
    std::vector<Alarm> raised;
    // check() appends, so one vector gathers every alarm of the run in order.
    for (const auto& [t, value] : c.samples) check.check(t, Only(value), raised);
    ASSERT_EQ(raised.size(), c.expected.size());
    for (std::size_t i = 0; i < raised.size(); ++i) {
      EXPECT_EQ(raised[i].utcMs, c.expected[i].first);
      EXPECT_EQ(raised[i].kind, c.expected[i].second);
    }
  }
}

TEST(AlarmCheckTest, OtherQuantitiesDoNotTouchAWatchedOne) {
  AlarmConfig config;
  config.limits[IndexOf(Quantity::ArrayPower)].high = 100;
  AlarmCheck check(config);
  std::vector<Alarm> raised;
  QuantityValues values;
  // Volt1 has no limit, so even 1000 raises nothing; only ArrayPower's high limit of 100 counts,
  // and 99 stays inside it.
  values[IndexOf(Quantity::Volt1)] = 1000;
  values[IndexOf(Quantity::ArrayPower)] = 99;
  check.check(0, values, raised);
  EXPECT_TRUE(raised.empty());
  values[IndexOf(Quantity::ArrayPower)] = 150;
  check.check(1, values, raised);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].quantity, Quantity::ArrayPower);
  EXPECT_EQ(raised[0].value, 150);
  EXPECT_EQ(raised[0].limit, 100);
}

TEST(AlarmCheckTest, StaleDataAndALostLinkRaiseOnlyWhenWanted) {
  AlarmCheck off;
  EXPECT_TRUE(off.config().empty());
  // With nothing configured, both calls return an empty optional.
  EXPECT_FALSE(off.staleChanged(5, true));
  EXPECT_FALSE(off.linkLost(5));

  AlarmConfig config;
  config.dataStale = true;
  config.linkLost = true;
  AlarmCheck on(config);
  EXPECT_FALSE(on.config().empty());
  ASSERT_TRUE(on.staleChanged(5, true));
  // A repeated call with the same arguments again returns an alarm. So does each linkLost call
  // below, stamped with the time it was given.
  EXPECT_EQ(on.staleChanged(5, true)->kind, AlarmKind::DataStale);
  EXPECT_FALSE(on.staleChanged(6, false));
  ASSERT_TRUE(on.linkLost(7));
  EXPECT_EQ(on.linkLost(7)->kind, AlarmKind::LinkLost);
  EXPECT_EQ(on.linkLost(7)->utcMs, 7);
}

}  // namespace
}  // namespace orvex
