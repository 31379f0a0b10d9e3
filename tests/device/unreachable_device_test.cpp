// Connection attempts into networks that fail in a known way, each inside a
// network namespace of the test's own: the attempt runs in a child process
// (ORVEX_SESSION_ATTEMPT) started by `unshare --net`, after `ip` has set up the
// namespace's links and routes.

#include "support/test_printers.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

namespace orvex {
namespace {

const QString kFailedToJoin = QStringLiteral("information: Failed to join network !");
const QString kDisconnected = QStringLiteral("caption: DisConnected");
// The exit code of the namespace's set-up when one of its commands failed.
constexpr int kSetupFailed = 97;

struct Network {
  const char* name;
  // Shell commands that shape the namespace, after its loopback is up.
  const char* setup;
  const char* host;
  // The link's own time-out in milliseconds; empty for one longer than the system's.
  const char* timeoutMs;
  QStringList lines;  // what the attempt prints: its boxes in order, then its caption
};

void PrintTo(const Network& row, std::ostream* os) { *os << row.name; }

// Why this machine cannot make a network namespace, or empty when it can.
QString NamespacesRefused() {
  QProcess probe;
  probe.start(QStringLiteral("unshare"),
              {QStringLiteral("--net"), QStringLiteral("--"), QStringLiteral("true")});
  if (!probe.waitForFinished(10000)) return probe.errorString();
  if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
    return QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
  }
  return {};
}

class UnreachableDeviceTest : public ::testing::TestWithParam<Network> {};

TEST_P(UnreachableDeviceTest, ShowsTheSystemsOwnNumber) {
  const QString refused = NamespacesRefused();
  if (!refused.isEmpty()) {
    GTEST_SKIP() << "the system refuses a network namespace of the test's own: "
                 << refused.toStdString();
  }
  const Network& row = GetParam();
  const QString script =
      QStringLiteral(
          "PATH=\"$PATH:/sbin:/usr/sbin\"; ip link set lo up && { %1 ; } || exit %2; "
          "exec \"$@\"")
          .arg(QLatin1String(row.setup))
          .arg(kSetupFailed);
  QStringList attempt = {QStringLiteral(ORVEX_SESSION_ATTEMPT), QLatin1String(row.host)};
  if (row.timeoutMs != nullptr) attempt << QLatin1String(row.timeoutMs);

  QProcess process;
  process.start(QStringLiteral("unshare"),
                QStringList{QStringLiteral("--net"), QStringLiteral("--"), QStringLiteral("sh"),
                            QStringLiteral("-c"), script, QStringLiteral("sh")} +
                    attempt);
  // Generous: the outcome does not depend on it, only how long a broken run hangs.
  ASSERT_TRUE(process.waitForFinished(120000)) << "the attempt did not end";
  const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
  if (process.exitCode() == kSetupFailed) {
    GTEST_SKIP() << "the namespace could not be set up here: " << errors.toStdString();
  }
  ASSERT_EQ(process.exitCode(), 0) << errors.toStdString();
  const QStringList lines =
      QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  EXPECT_EQ(lines, row.lines) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    , UnreachableDeviceTest,
    ::testing::Values(
        // Only the loopback: no route leads to the device's network.
        Network{"NoRoute",
                "true",
                "10.1.2.3",
                nullptr,
                {kFailedToJoin, "error: Asynchronous socket error 10051.", kDisconnected}},
        Network{"UnreachableRoute",
                "ip route add unreachable 10.9.9.0/24",
                "10.9.9.1",
                nullptr,
                {kFailedToJoin, "error: Asynchronous socket error 10065.", kDisconnected}},
        // A link whose far end never answers the address resolution: the host
        // turns out unreachable after the attempt has begun.
        Network{"NoNeighbourAnswers",
                "ip link add v0 type veth peer name v1 && ip addr add 10.5.0.1/24 dev v0 && "
                "ip link set v0 up && ip link set v1 up && "
                "echo 100 > /proc/sys/net/ipv4/neigh/v0/retrans_time_ms",
                "10.5.0.2",
                nullptr,
                {kFailedToJoin, "error: Asynchronous socket error 10065.", kDisconnected}},
        // The connection requests go out and are never answered: the attempt
        // times out, silently but for the box that says so.
        Network{"RequestsUnanswered",
                "ip link add v0 type veth peer name v1 && ip addr add 10.5.0.1/24 dev v0 && "
                "ip link set v0 up && ip link set v1 up && "
                "ip neigh add 10.5.0.3 lladdr 02:00:00:00:00:01 dev v0 nud permanent",
                "10.5.0.3",
                "1000",
                {kFailedToJoin, kDisconnected}},
        Network{"ProhibitedRoute",
                "ip route add prohibit 10.9.8.0/24",
                "10.9.8.1",
                nullptr,
                {kFailedToJoin, "error: Asynchronous socket error 10013.", kDisconnected}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvex
