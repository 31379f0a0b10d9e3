/*
 * Turns attempt numbers into waits and link errors into short texts. Attempts 0 to 4 wait 1, 2, 4,
 * 8 and 16 seconds, and every later attempt waits 30. next() scales that wait by secondMs and
 * counts the attempt; with secondMs 1000, attempt 3 gives 8000 ms.
 */
#include "monitoring/reconnect_schedule.h"

#include "device/socket_errors.h"

#include <algorithm>
#include <array>

namespace orvex {

int ReconnectSchedule::DelaySeconds(int attempt) {
  static constexpr std::array<int, 5> kFirst = {1, 2, 4, 8, 16};
  // A negative attempt gets the shortest wait.
  if (attempt < 0) return kFirst.front();
  return attempt < static_cast<int>(kFirst.size()) ? kFirst[static_cast<std::size_t>(attempt)] : 30;
}

std::int64_t ReconnectSchedule::next() {
  const int seconds = DelaySeconds(attempts_);
  // The counter stops at 1000 so a long outage cannot overflow it; any count from 5 on gives 30 s
  // anyway.
  attempts_ = std::min(attempts_ + 1, 1000);
  return seconds * secondMs_;
}

QString ReconnectingText(int seconds, const QString& reason) {
  const QString text = QStringLiteral("Reconnecting in %1 s").arg(seconds);
  // With an empty reason the text ends after "s", with no colon.
  return reason.isEmpty() ? text : text + QStringLiteral(": ") + reason;
}

QString LinkLossReason(int errorCode) {
  switch (errorCode) {
    case 0:
      return QStringLiteral("closed by the device");
    case winsock::kNoAddress:
      return QStringLiteral("no address");
    case winsock::kNetworkUnreachable:
      return QStringLiteral("network unreachable");
    case winsock::kConnectionReset:
      return QStringLiteral("connection reset");
    case winsock::kConnectionAborted:
      return QStringLiteral("connection aborted");
    case winsock::kNetworkDown:
      return QStringLiteral("network down");
    case winsock::kHostUnreachable:
      return QStringLiteral("host unreachable");
    case winsock::kConnectionTimedOut:
      return QStringLiteral("connection timed out");
    case winsock::kConnectionRefused:
      return QStringLiteral("connection refused");
    case winsock::kHostNotFound:
      return QStringLiteral("host not found");
    default:
      // Codes not listed show their number, e.g. "socket error 10050".
      return QStringLiteral("socket error %1").arg(errorCode);
  }
}

}  // namespace orvex
