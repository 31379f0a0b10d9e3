/*
 * Tests StaleMonitor and Reconnector, the two helpers that watch a device link. StaleMonitor gets
 * an injected clock so silences can be set exactly; it reports staleness and a whole-second text
 * once a frame is late by more than its stale time, and clears both on a frame or a lost link.
 * Reconnector, when enabled, counts down once per second after a lost link, signals attemptDue,
 * and doubles its wait after each failed attempt: 1, 2, then 4 s. A connection clears its text and
 * restarts the wait at 1 s; stop or disabling means no attempt is due.
 */
#include "monitoring/reconnector.h"
#include "monitoring/stale_monitor.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace orvex {
namespace {

TEST(StaleMonitor, AnnouncesStaleAndFreshAndCountsTheSilence) {
  std::int64_t now = 0;
  // The lambda is the clock, so the test sets time by changing now.
  StaleMonitor monitor(3000, 1000, [&] { return now; });
  QSignalSpy changes(&monitor, &StaleMonitor::staleChanged);
  QStringList texts;
  QObject::connect(&monitor, &StaleMonitor::textChanged, [&](const QString& t) { texts << t; });

  monitor.linkUp();
  now = 500;
  monitor.frameReceived();
  // 3500 - 500 = 3000 ms of silence, equal to the stale time, is not yet stale; 3501 is.
  now = 3500;
  monitor.check();
  EXPECT_TRUE(changes.isEmpty());
  now = 3501;
  monitor.check();
  ASSERT_EQ(changes.size(), 1);
  EXPECT_TRUE(monitor.stale());
  // 12100 ms of silence shows as "12 s"; the second check at the same time adds no text.
  now = 12600;
  monitor.check();
  monitor.check();
  now = 13000;
  monitor.frameReceived();
  EXPECT_FALSE(monitor.stale());
  EXPECT_EQ(texts, (QStringList{QStringLiteral("No data for 3 s"),
                                QStringLiteral("No data for 12 s"), QString()}));
  EXPECT_EQ(changes.size(), 2);

  // A lost link ends it too; with the marking off nothing turns stale.
  now = 20000;
  // 7000 ms since the last frame turns the monitor stale again.
  monitor.check();
  EXPECT_TRUE(monitor.stale());
  monitor.linkDown();
  EXPECT_FALSE(monitor.stale());
  EXPECT_EQ(monitor.text(), QString());
  monitor.linkUp();
  // A stale time of 0 turns the marking off.
  monitor.setStaleAfter(0);
  now = 90000;
  monitor.check();
  EXPECT_FALSE(monitor.stale());
}

// The timer alone, on the real clock: stale after a short stale time, once.
TEST(StaleMonitor, ItsTimerFindsTheSilence) {
  // On the real clock with 20 ms stale time, the silence is under a second, hence "0 s".
  StaleMonitor monitor(20);
  QSignalSpy changes(&monitor, &StaleMonitor::staleChanged);
  monitor.linkUp();
  ASSERT_TRUE(changes.wait(5000));
  EXPECT_EQ(changes.first().first(), QVariant(true));
  EXPECT_EQ(monitor.text(), QStringLiteral("No data for 0 s"));
  monitor.frameReceived();
  ASSERT_TRUE(changes.wait(5000));  // and stale again after the next silence
  // Stale, fresh, then stale again.
  EXPECT_EQ(changes.size(), 3);
}

TEST(Reconnector, WaitsLongerAfterEachFailureAndStartsAgainAfterAConnection) {
  Reconnector reconnector(5);
  QStringList texts;
  QObject::connect(&reconnector, &Reconnector::textChanged, [&](const QString& t) { texts << t; });
  QSignalSpy due(&reconnector, &Reconnector::attemptDue);
  reconnector.setEnabled(true);

  reconnector.linkLost(QStringLiteral("closed by the device"));
  // After the countdown the text loses its seconds and attemptDue fires.
  ASSERT_TRUE(due.wait(5000));
  EXPECT_TRUE(reconnector.attempting());
  reconnector.attemptFailed(QStringLiteral("connection refused"));
  ASSERT_TRUE(due.wait(5000));
  reconnector.attemptFailed(QStringLiteral("connection refused"));
  ASSERT_TRUE(due.wait(5000));
  reconnector.connected();
  // Each failure doubles the wait, 1, 2 then 4 s, counted down second by second; connected()
  // clears the text.
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Reconnecting in 1 s: closed by the device"),
                                QStringLiteral("Reconnecting: closed by the device"),
                                QStringLiteral("Reconnecting in 2 s: connection refused"),
                                QStringLiteral("Reconnecting in 1 s: connection refused"),
                                QStringLiteral("Reconnecting: connection refused"),
                                QStringLiteral("Reconnecting in 4 s: connection refused"),
                                QStringLiteral("Reconnecting in 3 s: connection refused"),
                                QStringLiteral("Reconnecting in 2 s: connection refused"),
                                QStringLiteral("Reconnecting in 1 s: connection refused"),
                                QStringLiteral("Reconnecting: connection refused"), QString()}));
  texts.clear();
  reconnector.linkLost(QStringLiteral("connection reset"));
  // After a connection the wait starts again at 1 s.
  EXPECT_EQ(texts, QStringList{QStringLiteral("Reconnecting in 1 s: connection reset")});
}

TEST(Reconnector, DoesNothingWhenOffAndStopsWhenTheUserTakesOver) {
  Reconnector reconnector(5);
  QSignalSpy due(&reconnector, &Reconnector::attemptDue);
  reconnector.linkLost(QStringLiteral("connection reset"));
  // Disabled, a lost link starts no wait and sets no text.
  EXPECT_FALSE(reconnector.waiting());
  EXPECT_EQ(reconnector.text(), QString());

  reconnector.setEnabled(true);
  reconnector.linkLost(QStringLiteral("connection reset"));
  EXPECT_TRUE(reconnector.waiting());
  reconnector.stop();
  EXPECT_FALSE(reconnector.waiting());
  EXPECT_EQ(reconnector.text(), QString());
  // Within 50 ms after stop no attempt comes due.
  QTest::qWait(50);
  EXPECT_TRUE(due.isEmpty());
  // An outcome that comes after the user took over changes nothing.
  reconnector.attemptFailed(QStringLiteral("connection refused"));
  EXPECT_FALSE(reconnector.waiting());
}

}  // namespace
}  // namespace orvex
