/*
 * Covers how error text becomes box text, and how RunGuarded and ConnectGuarded turn exceptions
 * thrown by a handler into error boxes and a false result.
 */
#include "core/error.h"
#include "core/guard.h"
#include "support/fake_prompts.h"
#include "support/test_printers.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace orvex {
namespace {

TEST(ErrorBoxText, AppendsFullStopOnlyAfterCharactersSortingAfterIt) {
  struct Case {
    QString text;
    QString shown;
  };
  // The rule goes by character order: a full stop is added only when the last character sorts
  // after '.', so digits, letters and '/' get one, while ')', '-', '!' and '.' itself do not;
  // empty text stays empty.
  const Case cases[] = {
      {"'' is not a valid boolean value", "'' is not a valid boolean value."},
      {"File does not exist.", "File does not exist."},
      {"Asynchronous socket error 10054", "Asynchronous socket error 10054."},
      {"Unable to open com port (Error: 2)", "Unable to open com port (Error: 2)"},  // ')' < '.'
      {"ends in a dash -", "ends in a dash -"},                                      // '-' < '.'
      {"ends in a slash /", "ends in a slash /."},                                   // '/' > '.'
      {"Failed to join network !", "Failed to join network !"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorBoxText(c.text), c.shown) << c.text.toStdString();
  }
}

TEST(RunGuarded, ShowsRaisedErrorsAndReportsFailure) {
  test::FakePrompts prompts;
  EXPECT_TRUE(RunGuarded(prompts, [] {}));
  EXPECT_TRUE(prompts.boxes.empty());

  EXPECT_FALSE(RunGuarded(prompts, [] { throw Error("'x' is not a valid integer value"); }));
  // An exception other than Error is shown too, under the same full stop rule.
  EXPECT_FALSE(RunGuarded(prompts, [] { throw std::runtime_error("plain failure"); }));
  ASSERT_EQ(prompts.boxes.size(), 2u);
  EXPECT_EQ(prompts.boxes[0].kind, test::FakePrompts::Kind::Error);
  EXPECT_EQ(prompts.boxes[0].text, "'x' is not a valid integer value.");
  EXPECT_EQ(prompts.boxes[1].text, "plain failure.");
}

// A receiver whose handler is a member function.
class Counter : public QObject {
 public:
  void Fail() {
    ++runs;
    throw Error("member failed");
  }
  int runs = 0;
};

TEST(ConnectGuarded, RunsTheHandlerThroughTheGuardWhileTheReceiverLives) {
  test::FakePrompts prompts;
  QObject sender;
  auto receiver = std::make_unique<QObject>();
  int runs = 0;
  // The signal's argument is not the handler's business.
  ConnectGuarded(&sender, &QObject::objectNameChanged, receiver.get(), prompts, [&runs] {
    if (++runs == 2) throw Error("second run failed");
  });

  sender.setObjectName("a");
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(prompts.boxes.empty());
  sender.setObjectName("b");
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(prompts.texts(), std::vector<QString>{"second run failed."});

  // Destroying the receiver ends the connection, so the third name change runs nothing.
  receiver.reset();
  sender.setObjectName("c");
  EXPECT_EQ(runs, 2);

  Counter counter;
  // A member function is called on the receiver object and goes through the same guard.
  ConnectGuarded(&sender, &QObject::objectNameChanged, &counter, prompts, &Counter::Fail);
  sender.setObjectName("d");
  EXPECT_EQ(counter.runs, 1);
  EXPECT_EQ(prompts.texts(), (std::vector<QString>{"second run failed.", "member failed."}));
}

}  // namespace
}  // namespace orvex
