/*
 * Drives StaleWatch through scripted steps of link changes, frames, checks and setting changes,
 * and after each step checks both the Change it returned and the stale flag; a separate test reads
 * the silence and the moment the watch turns stale.
 */
#include "monitoring/stale_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvex {
namespace {

using Change = StaleWatch::Change;

// One step of a scenario: what happens at which moment (ms), and what the
// watch must say then.
struct Step {
  // Which StaleWatch method the step calls; value is read only by SetStaleAfter.
  enum Kind { Up, Down, Frame, Check, SetStaleAfter } kind;
  std::int64_t at;
  Change change;
  bool stale;
  std::int64_t value = 0;  // SetStaleAfter
};

// Routes a step to its method and returns what that method reported; Up, Frame, Check and
// SetStaleAfter pass the step's time, while Down takes none.
Change Apply(StaleWatch& watch, const Step& step) {
  switch (step.kind) {
    case Step::Up:
      return watch.linkUp(step.at);
    case Step::Down:
      return watch.linkDown();
    case Step::Frame:
      return watch.frameReceived(step.at);
    case Step::Check:
      return watch.check(step.at);
    case Step::SetStaleAfter:
      return watch.setStaleAfter(step.value, step.at);
  }
  return Change::None;
}

TEST(StaleWatch, FollowsFramesLinkAndSetting) {
  struct Scenario {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Scenario> scenarios = {
      {"stale only after more than the stale time",
       {{Step::Up, 0, Change::None, false},
        {Step::Frame, 100, Change::None, false},
        {Step::Check, 3100, Change::None, false},
        {Step::Check, 3101, Change::BecameStale, true},
        {Step::Check, 9000, Change::None, true},
        {Step::Frame, 9500, Change::BecameFresh, false},
        {Step::Check, 9600, Change::None, false}}},
      {"no frame since the link came up counts from then",
       {{Step::Up, 1000, Change::None, false},
        {Step::Check, 4000, Change::None, false},
        {Step::Check, 4001, Change::BecameStale, true}}},
      {"a lost link ends the stale state and nothing turns stale while down",
       {{Step::Up, 0, Change::None, false},
        {Step::Check, 5000, Change::BecameStale, true},
        {Step::Down, 5100, Change::BecameFresh, false},
        {Step::Check, 99000, Change::None, false},
        {Step::Up, 100000, Change::None, false},
        {Step::Check, 102000, Change::None, false}}},
      {"0 turns the marking off, also while stale",
       {{Step::Up, 0, Change::None, false},
        {Step::Check, 4000, Change::BecameStale, true},
        {Step::SetStaleAfter, 4100, Change::BecameFresh, false, 0},
        {Step::Check, 60000, Change::None, false},
        {Step::SetStaleAfter, 60001, Change::BecameStale, true, 10000}}},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    // Each scenario starts from a fresh watch with a 3000 ms stale time, so the first one turns
    // stale at 3101: a frame at 100 plus more than 3000.
    StaleWatch watch(3000);
    for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = scenario.steps[i];
      EXPECT_EQ(Apply(watch, step), step.change);
      EXPECT_EQ(watch.stale(), step.stale);
    }
  }
}

TEST(StaleWatch, TellsTheSilenceAndWhenItTurnsStale) {
  StaleWatch watch(3000);
  EXPECT_FALSE(watch.silenceMs(10));
  EXPECT_FALSE(watch.staleAt());
  watch.linkUp(1000);
  watch.frameReceived(2000);
  // Silence counts from the last frame, not from the link: 14999 - 2000 = 12999.
  EXPECT_EQ(watch.silenceMs(14999), 12999);
  // 2000 + 3000 + 1, because stale needs strictly more than the stale time.
  EXPECT_EQ(watch.staleAt(), 5001);
  watch.check(5001);
  // Once stale, there is no future moment left to report.
  EXPECT_FALSE(watch.staleAt());
}

TEST(StaleWatch, NoDataTextCountsWholeSeconds) {
  // Whole seconds are truncated: 12999 ms gives 12, and 3001 ms gives 3.
  EXPECT_EQ(NoDataText(12999), QStringLiteral("No data for 12 s"));
  EXPECT_EQ(NoDataText(3001), QStringLiteral("No data for 3 s"));
}

}  // namespace
}  // namespace orvex
