/*
 * Checks that reports made during a guarded action are gathered into one message box, shown after
 * the action and before any error box it raises. Outside an action, or while a box is already
 * open, each report is shown by itself.
 */
#include "core/action_reports.h"
#include "core/error.h"
#include "core/guard.h"
#include "support/fake_prompts.h"
#include "support/test_printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvex {
namespace {

using test::FakePrompts;
using Kind = FakePrompts::Kind;

// Every report here uses the same repeat pattern, so the counts in the expected texts read "N
// times.".
void Report(Prompts& prompts, const QString& text) {
  ActionReports::Report(prompts, text, QStringLiteral("%1 times."));
}

TEST(ActionReports, OneActionShowsItsReportsInOneBoxBeforeItsError) {
  FakePrompts prompts;
  EXPECT_FALSE(RunGuarded(prompts, [&] {
    Report(prompts, "b");
    Report(prompts, "a");
    Report(prompts, "b");
    Report(prompts, "b");
    EXPECT_TRUE(prompts.boxes.empty()) << "nothing is shown while the action runs";
    throw Error("'x' is not a valid integer value");
  }));
  ASSERT_EQ(prompts.boxes.size(), 2u);
  EXPECT_EQ(prompts.boxes[0].kind, Kind::Message);
  // "b", "a", "b", "b" gives "b" with a count of 3 and then "a": entries keep their first-seen
  // order, and an entry seen once gets no count line.
  EXPECT_EQ(prompts.boxes[0].text, "b\n3 times.\na");
  EXPECT_EQ(prompts.boxes[1].kind, Kind::Error);

  // The next action starts afresh.
  prompts.clear();
  EXPECT_TRUE(RunGuarded(prompts, [&] { Report(prompts, "b"); }));
  EXPECT_TRUE(RunGuarded(prompts, [] {}));
  EXPECT_EQ(prompts.texts(), std::vector<QString>{"b"});
}

TEST(ActionReports, OutsideAnyActionEachReportShowsAtOnce) {
  FakePrompts prompts;
  Report(prompts, "a");
  Report(prompts, "a");
  EXPECT_EQ(prompts.texts(), std::vector<QString>({"a", "a"}));
}

TEST(ActionReports, WhatIsReportedWhileTheBoxIsOpenFollowsInABoxOfItsOwn) {
  FakePrompts prompts;
  // Something that runs in the box's event loop outside any handler of its own.
  prompts.whileOpen = [&](const FakePrompts::Box&) {
    // The hook clears itself first so that the box for "later" does not run it again.
    prompts.whileOpen = nullptr;
    Report(prompts, "later");
  };
  RunGuarded(prompts, [&] { Report(prompts, "first"); });
  EXPECT_EQ(prompts.texts(), std::vector<QString>({"first", "later"}));
  // The action is closed: the next report shows at once.
  Report(prompts, "after");
  EXPECT_EQ(prompts.boxes.size(), 3u);
}

}  // namespace
}  // namespace orvex
