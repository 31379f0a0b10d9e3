// The device session of the Windows build against the Linux device simulator
// over TCP on 127.0.0.1. Runs inside with-simulator.sh, which starts the
// simulator on a free port (ORVEX_SIM_PORT) and collects what it prints
// (ORVEX_SIM_OUTPUT, a Linux path, reached through Wine's drive Z:).
#include "device/device_session.h"

#include "pv_day.h"
#include "settings/ini_settings_backend.h"
#include "settings/settings_store.h"
#include "support/fake_prompts.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace orvex {
namespace {

using Frame = std::array<std::uint8_t, kFrameSize>;

// The simulator's output so far, one entry a line.
QStringList SimulatorLines() {
  QFile file(
      QDir::fromNativeSeparators(QStringLiteral("Z:") + qEnvironmentVariable("ORVEX_SIM_OUTPUT")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class SimulatorSessionTest : public ::testing::Test {
 protected:
  SimulatorSessionTest()
      : store_(std::make_unique<IniSettingsBackend>(dir_.filePath(QStringLiteral("orvex.ini"))),
               prompts_) {}

  void SetUp() override {
    port_ = quint16(qEnvironmentVariableIntValue("ORVEX_SIM_PORT"));
    ASSERT_NE(port_, 0) << "run inside with-simulator.sh (ORVEX_SIM_PORT)";
    for (ChannelId channel : kAllChannels) channels_.setEnabled(channel, true);
    channels_.setOffsetText(ChannelId::Temp1, QStringLiteral("0"));
    // In the locale the session reads numbers in (under Wine, the prefix's).
    channels_.setOffsetText(ChannelId::Temp2,
                            QStringLiteral("-1") + QLocale().decimalPoint() + QStringLiteral("5"));
    session_ = std::make_unique<DeviceSession>(store_, prompts_, channels_, port_);
    session_->wifi().setHost(QStringLiteral("127.0.0.1"));
    QObject::connect(session_.get(), &DeviceSession::linkStateChanged,
                     [this](LinkState state, LinkChange) { states_.push_back(state); });
    QObject::connect(session_.get(), &DeviceSession::readingsReceived,
                     [this](const FrameReadings& readings) { frames_.push_back(readings); });
  }

  QTemporaryDir dir_;
  test::FakePrompts prompts_;
  SettingsStore store_;
  ChannelSettings channels_;
  quint16 port_ = 0;
  std::unique_ptr<DeviceSession> session_;
  std::vector<LinkState> states_;
  std::vector<FrameReadings> frames_;
};

TEST_F(SimulatorSessionTest, ConnectsReceivesTheSimulatedDayAndSendsCommands) {
  session_->ConnectClick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return session_->state() == LinkState::Connected; }, 10000))
      << "prompts: " << prompts_.texts().size();
  ASSERT_TRUE(QTest::qWaitFor([&] { return frames_.size() >= 3; }, 20000));

  // The simulator's frames, in order and whole, computed as on Linux.
  const PvDay day(8.0, 60.0);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto expected = day.frame(i);
    EXPECT_EQ(frames_[i].bytes, expected) << "frame " << i;
    EXPECT_TRUE(frames_[i].complete);
    const FrameReadings again = ComputeFrame(expected, channels_.enabledFlags(),
                                             channels_.offsetTexts(), frames_[i].parity, QLocale());
    EXPECT_EQ(frames_[i].error.toStdString(), "");
    for (ChannelId channel : kAllChannels) {
      ASSERT_EQ(frames_[i].readings[channel].has_value(), again.readings[channel].has_value());
      if (frames_[i].readings[channel]) {
        EXPECT_EQ(frames_[i].readings[channel]->text, again.readings[channel]->text);
      }
    }
  }
  // Voltages on every second frame, from the second (FrameParity starts at 0).
  EXPECT_FALSE(frames_[0].readings[ChannelId::Volt1].has_value());
  EXPECT_TRUE(frames_[1].readings[ChannelId::Volt1].has_value());
  EXPECT_TRUE(frames_[1].readings[ChannelId::Ampere1].has_value());

  // A command line reaches the simulator, which prints what it received.
  session_->wifi().SendText(QByteArrayLiteral("CMD101\r"));
  EXPECT_TRUE(QTest::qWaitFor(
      [] {
        for (const QString& line : SimulatorLines()) {
          if (line.contains(QLatin1String("CMD101"))) return true;
        }
        return false;
      },
      10000));

  session_->ConnectClick();  // connected: the user closes the link
  EXPECT_EQ(session_->state(), LinkState::Disconnected);
  EXPECT_EQ(states_, (std::vector<LinkState>{LinkState::Connecting, LinkState::Connected,
                                             LinkState::Disconnected}));
  EXPECT_TRUE(prompts_.boxes.empty());
}

}  // namespace
}  // namespace orvex
