/*
 * Checks the wait sequence of ReconnectSchedule and the label texts built from a link-loss error
 * code.
 */
#include "monitoring/reconnect_schedule.h"
#include "device/socket_errors.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvex {
namespace {

TEST(ReconnectSchedule, WaitsOneTwoFourEightSixteenThenEveryThirtySeconds) {
  ReconnectSchedule schedule(10);  // a second of 10 ms
  std::vector<std::int64_t> waits;
  for (int i = 0; i < 9; ++i) waits.push_back(schedule.next());
  // Each wait doubles from one unit of 10 ms; 160 doubled would be 320, which is held to 300, the
  // thirty-second ceiling, and it stays there.
  EXPECT_EQ(waits, (std::vector<std::int64_t>{10, 20, 40, 80, 160, 300, 300, 300, 300}));
  schedule.reset();
  EXPECT_EQ(schedule.next(), 10);
}

TEST(ReconnectSchedule, TextsForTheLabel) {
  EXPECT_EQ(ReconnectingText(8, LinkLossReason(winsock::kConnectionRefused)),
            QStringLiteral("Reconnecting in 8 s: connection refused"));
  const std::vector<std::pair<int, QString>> reasons = {
      {0, QStringLiteral("closed by the device")},
      {winsock::kConnectionTimedOut, QStringLiteral("connection timed out")},
      {winsock::kConnectionReset, QStringLiteral("connection reset")},
      {winsock::kHostNotFound, QStringLiteral("host not found")},
      {winsock::kHostUnreachable, QStringLiteral("host unreachable")},
      {10013, QStringLiteral("socket error 10013")},
  };
  // Code 0 means the device closed the link, each known socket code gets a phrase, and any other
  // code falls back to its number.
  for (const auto& [code, text] : reasons) EXPECT_EQ(LinkLossReason(code), text) << code;
}

}  // namespace
}  // namespace orvex
