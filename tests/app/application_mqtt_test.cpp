/*
 * Runs the program against two child processes, a device simulator and an MQTT broker, and checks
 * what reaches the broker through an MqttSubscriber. SetUp writes the first-run defaults and then
 * overrides some of them in the store: every channel except Temp2 is on, and Ampere 3 is renamed.
 * Tests that publish call EnableMqtt before Start, and they wait for the broker link before
 * pressing Connect for the device link. Each test covers one path: the discovery configs and state
 * numbers, going offline when the link ends or the device goes quiet, input commands sent from the
 * broker, and enabling MQTT from its settings panel.
 */
#include "application_fixture.h"

#include "core/channels.h"
#include "device/device_session.h"
#include "device/measurement_frame.h"
#include "device/sim_process.h"
#include "mqtt/broker_process.h"
#include "mqtt/mqtt_publisher.h"
#include "mqtt/mqtt_subscriber.h"
#include "settings/settings_keys.h"
#include "ui/main/io_panel.h"
#include "ui/mqtt/mqtt_settings_panel.h"
#include "ui/mqtt/mqtt_status_mark.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <map>

namespace orvex::test {
namespace {

const QByteArray kState = "orvex/127_0_0_1/state";
const QByteArray kAvailability = "orvex/127_0_0_1/availability";
// This is a prefix only. Each channel's discovery topic is this prefix, then the channel's
// publishedId, then "/config".
const QByteArray kConfigs = "homeassistant/sensor/orvex_127_0_0_1/";
// Every wait in this file uses this bound of 15 seconds, because the broker and the simulator are
// separate processes that have to start first.
constexpr int kWaitMs = 15000;

// For a payload that is not a JSON object, QJsonDocument gives an empty object, so later value()
// lookups come back undefined and the expectation fails instead of crashing.
QJsonObject Json(const QByteArray& payload) { return QJsonDocument::fromJson(payload).object(); }

// The program against the device simulator and a mosquitto broker, both
// children of the test on free loopback ports, watched by a subscriber.
class ApplicationMqttTest : public ApplicationTest {
 protected:
  // Temp2 is the only channel left off, so the switched-off path gets its own checks. Ampere 3
  // gets a stored name, so its discovery name must differ from the default.
  void SetUp() override {
    ApplicationTest::SetUp();
    // A fatal failure here skips the test body, because nothing can be published without a running
    // broker.
    ASSERT_TRUE(broker_.running());
    MakeStore()->RunFirstRunStep();
    Store(RootKey, InterfaceIpName, QStringLiteral("127.0.0.1"));
    for (const ChannelInfo& channel : kChannels) {
      Store(RootKey, channel.enableValue.toString(), FlagText(channel.id != ChannelId::Temp2));
    }
    Store(InstrumentNamesKey, QStringLiteral("Ampere 3 name"), QStringLiteral("Battery"));
  }

  // Control is off by default, so commands from the broker are ignored unless a test passes true.
  // The port is taken from the broker that was started for this fixture.
  void EnableMqtt(bool control = false) {
    Store(MqttKey, MqttEnabledName, QStringLiteral("true"));
    Store(MqttKey, MqttHostName, QStringLiteral("127.0.0.1"));
    Store(MqttKey, MqttPortName, QString::number(broker_.port()));
    Store(MqttKey, MqttPublishEveryName, QStringLiteral("0"));
    Store(MqttKey, MqttAllowControlName, FlagText(control));
  }

  // This waits for the broker link, not the device link. The two are reached and checked
  // separately.
  static bool WaitForConnected(Application& app) {
    return QTest::qWaitFor([&] { return app.mqtt().status().state == MqttState::Connected; },
                           kWaitMs);
  }

  // The device's Connect button only reports success by changing its text to "Connected", so the
  // wait is on that text.
  bool PressConnect() {
    QTest::mouseClick(Find<QPushButton>("Connect"), Qt::LeftButton);
    auto* button = Find<QPushButton>("Connect");
    return QTest::qWaitFor([&] { return button->text() == "Connected"; }, kWaitMs);
  }

  // The broker is constructed with the fixture, before SetUp, so its port is known by the time
  // EnableMqtt stores it.
  BrokerProcess broker_;
};

// Every discovery config must give the channel's name and availability topic. Every state payload
// must match the read-outs as they stood after the frame whose receive time it carries.
TEST_F(ApplicationMqttTest, HomeAssistantSeesTheSensorsAndTheStateCarriesTheReadoutsNumbers) {
  EnableMqtt();
  SimProcess sim({QStringLiteral("--rate"), QStringLiteral("5")});
  ASSERT_NE(sim.port(), 0);
  // The subscriber listens on every topic and subscribes before Start, so it sees what the program
  // publishes while it connects.
  MqttSubscriber sub(broker_.port(), "#");
  ASSERT_TRUE(sub.waitSubscribed());
  Application& app = Start(sim.port());

  // The read-outs as each frame left them, by the frame's receive time, and
  // whether a channel had been refreshed by then.
  struct Shown {
    ChannelMap<QString> texts;
    ChannelMap<bool> refreshed;
  };
  // The map is keyed by receivedUtcMs, and a state's "time" field is later parsed back to
  // milliseconds to find the same entry.
  std::map<qint64, Shown> readouts;
  // A channel keeps showing its last value on frames that do not carry it. This flag therefore
  // accumulates across frames and is copied into each entry.
  ChannelMap<bool> refreshedSoFar;
  // The read-out texts are taken as they stand when the signal is delivered. A second frame with
  // the same receive time would overwrite the entry rather than add one.
  QObject::connect(&app.session(), &DeviceSession::readingsReceived, app.mainWindow(),
                   [&](const FrameReadings& frame) {
                     Shown& shown = readouts[frame.receivedUtcMs];
                     for (const ChannelInfo& channel : kChannels) {
                       if (frame.readings[channel.id]) refreshedSoFar[channel.id] = true;
                       shown.texts[channel.id] =
                           Find<QLineEdit>(channel.readout.toString())->text();
                     }
                     shown.refreshed = refreshedSoFar;
                   });

  // The discovery configs are published once the broker link is up, before any device link exists,
  // so they are checked first.
  ASSERT_TRUE(WaitForConnected(app));
  for (const ChannelInfo& channel : kChannels) {
    const QByteArray topic = kConfigs + channel.publishedId.toLatin1() + "/config";
    ASSERT_TRUE(QTest::qWaitFor([&] { return sub.last(topic).has_value(); }, kWaitMs))
        << topic.toStdString();
    const QJsonObject config = Json(*sub.last(topic));
    // Only Ampere 3 has a stored name (Battery, from SetUp). Every other channel must be published
    // under its default name.
    const QString name = channel.id == ChannelId::Ampere3 ? QStringLiteral("Battery")
                                                          : channel.defaultName.toString();
    EXPECT_EQ(config.value(QStringLiteral("name")).toString(), name);
    const QString availability = config.value(QStringLiteral("availability_topic")).toString();
    // Temp2 is disabled, so it gets an availability topic of its own that reads offline, while
    // every other channel shares kAvailability.
    if (channel.id == ChannelId::Temp2) {
      EXPECT_EQ(availability, QStringLiteral("orvex/127_0_0_1/temp2/availability"));
      EXPECT_EQ(sub.last(availability.toLatin1()), QByteArray("offline"));
    } else {
      EXPECT_EQ(availability, QString::fromLatin1(kAvailability));
    }
  }
  EXPECT_EQ(sub.last(kAvailability), QByteArray("offline")) << "no link to the device yet";

  ASSERT_TRUE(PressConnect());
  EXPECT_TRUE(sub.waitForLast(kAvailability, "online"));
  // Six states: voltages have come (every second frame) and changed.
  ASSERT_TRUE(sub.waitForCount(kState, 6, kWaitMs));
  int compared = 0;
  for (const QByteArray& payload : sub.payloads(kState)) {
    const QJsonObject state = Json(payload);
    // Parsing with milliseconds lets the time match receivedUtcMs exactly. A state whose time has
    // no matching frame fails the count check below.
    const qint64 time =
        QDateTime::fromString(state.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs)
            .toMSecsSinceEpoch();
    ASSERT_EQ(readouts.count(time), 1u) << payload.toStdString();
    for (const ChannelInfo& channel : kChannels) {
      const QJsonValue value = state.value(channel.publishedId.toString());
      const Shown& shown = readouts[time];
      // A channel that had not yet been refreshed by that frame must be published as null, not as
      // the zero the read-out holds.
      if (!shown.refreshed[channel.id]) {
        // Switched off (Temp2), or not refreshed yet (a voltage on the first frame).
        EXPECT_TRUE(value.isNull()) << channel.publishedId.toString().toStdString();
        continue;
      }
      ASSERT_TRUE(value.isDouble()) << payload.toStdString();
      // The number the read-out shows, to its last digit.
      EXPECT_EQ(ReadoutText(channel.kind, static_cast<float>(value.toDouble()), QLatin1Char(',')),
                shown.texts[channel.id])
          << channel.publishedId.toString().toStdString() << " in " << payload.toStdString();
      ++compared;
    }
  }
  // Requiring more than 36 numeric comparisons keeps the loop from passing on states that are
  // mostly nulls.
  EXPECT_GT(compared, 6 * 6);

  // The user ends the link: the device is offline.
  QTest::mouseClick(Find<QPushButton>("Connect"), Qt::LeftButton);
  // The second click on Connect ends the device link, and the shared availability topic must go
  // back to offline.
  EXPECT_TRUE(sub.waitForLast(kAvailability, "offline"));
}

TEST_F(ApplicationMqttTest, ALinkTheDeviceEndsMakesItOffline) {
  EnableMqtt();
  SimProcess sim({QStringLiteral("--rate"), QStringLiteral("10"), QStringLiteral("--close-after"),
                  QStringLiteral("20")});
  // Only the availability topic is subscribed to, since nothing else is checked here.
  MqttSubscriber sub(broker_.port(), kAvailability);
  ASSERT_TRUE(sub.waitSubscribed());
  Application& app = Start(sim.port());
  ASSERT_TRUE(WaitForConnected(app));
  ASSERT_TRUE(PressConnect());
  ASSERT_TRUE(sub.waitForLast(kAvailability, "online"));
  // The simulator closes the link after 20 frames.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return app.session().state() == LinkState::Disconnected; }, kWaitMs));
  // The session has to reach Disconnected first, so the offline message is tied to the link that
  // the simulator closed.
  EXPECT_TRUE(sub.waitForLast(kAvailability, "offline"));
}

TEST_F(ApplicationMqttTest, ASilentDeviceIsOfflineWhileStaleAndOnlineWithTheNextFrame) {
  EnableMqtt();
  // Shortening the monitoring interval lets staleness show up within the test's wait, instead of
  // after seconds.
  monitoringSecondMs_ = 20;  // stale after 60 ms of silence
  SimProcess sim({QStringLiteral("--rate"), QStringLiteral("50"), QStringLiteral("--silence-after"),
                  QStringLiteral("10"), QStringLiteral("--silence-for"), QStringLiteral("1")});
  MqttSubscriber sub(broker_.port(), kAvailability);
  ASSERT_TRUE(sub.waitSubscribed());
  Application& app = Start(sim.port());
  ASSERT_TRUE(WaitForConnected(app));
  ASSERT_TRUE(PressConnect());
  ASSERT_TRUE(sub.waitForLast(kAvailability, "online"));
  ASSERT_TRUE(sub.waitForLast(kAvailability, "offline")) << "stale while the link stays up";
  // The program went offline while the device link stayed Connected, so staleness and
  // disconnection are separate causes.
  EXPECT_EQ(app.session().state(), LinkState::Connected);
  EXPECT_TRUE(sub.waitForLast(kAvailability, "online")) << "fresh again with the next frame";
  EXPECT_TRUE(prompts_.boxes.empty());
}

TEST_F(ApplicationMqttTest, ACommandSwitchesAnInputOnlyWithControlAllowed) {
  // Each pass builds its own simulator, subscriber and program, so the pass with control on leaves
  // no state behind for the pass with control off.
  for (const bool control : {true, false}) {
    SCOPED_TRACE(control ? "control on" : "control off");
    EnableMqtt(control);
    // Input 2 starts off, so a command that turns it on makes a visible difference on the device,
    // the widgets and the store.
    Store(RootKey, QStringLiteral("Digital input 2 enable"), QStringLiteral("false"));
    SimProcess sim({QStringLiteral("--rate"), QStringLiteral("2")});
    MqttSubscriber sub(broker_.port(), "homeassistant/#");
    ASSERT_TRUE(sub.waitSubscribed());
    Application& app = Start(sim.port());
    ASSERT_TRUE(WaitForConnected(app));
    ASSERT_TRUE(PressConnect());
    // Waiting for the first all-off command line ensures the program is already sending before the
    // broker command arrives.
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("command: CMD000"), kWaitMs));

    // The program should pick this message up, because the subscriber publishes it on the input's
    // set topic.
    sub.publish("orvex/127_0_0_1/din2/set", "ON");
    auto* box = Find<QCheckBox>("Din2");
    if (control) {
      // The next command line carries it, and it is stored and shown as a click would.
      EXPECT_TRUE(sim.waitForLine(QStringLiteral("command: CMD010"), kWaitMs));
      EXPECT_TRUE(box->isChecked());
      EXPECT_EQ(Stored(RootKey, QStringLiteral("Digital input 2 enable")), QStringLiteral("true"));
      EXPECT_EQ(Find<QFrame>("Din21")->palette().color(QPalette::Window), IoPanel::kOnColor);
    } else {
      // Three more command lines after the command went out: all unchanged.
      const int lines = static_cast<int>(sim.lines().size());
      // Three more lines give the program several chances to carry the command, and every command
      // line among them must still be all off.
      ASSERT_TRUE(QTest::qWaitFor([&] { return sim.lines().size() >= lines + 3; }, kWaitMs));
      for (const QString& line : sim.lines().mid(lines)) {
        if (line.startsWith(QLatin1String("command:"))) {
          EXPECT_EQ(line, QStringLiteral("command: CMD000"));
        }
      }
      EXPECT_FALSE(box->isChecked());
    }
    EXPECT_TRUE(prompts_.boxes.empty());
    // The program is destroyed inside the pass, before this pass's simulator and subscriber go out
    // of scope, so the next Start builds a new one.
    app_.reset();
  }
}

// EnableMqtt is not called, so MQTT stays off in the store. No subscriber is made either, so the
// program is the only client the broker could log.
TEST_F(ApplicationMqttTest, OffUntilTheUserEnablesItAndThenOneConnection) {
  const QString connected = QStringLiteral("New client connected");
  SimProcess sim({QStringLiteral("--rate"), QStringLiteral("5")});
  Application& app = Start(sim.port());
  ASSERT_TRUE(PressConnect());
  auto* mark = app.mqttMark();
  ASSERT_NE(mark, nullptr);
  // The status mark stays hidden while publishing is off.
  EXPECT_FALSE(mark->isVisibleTo(app.mainWindow())) << "nothing to see while publishing is off";
  EXPECT_EQ(app.mqtt().status().state, MqttState::Off);
  // The program runs, frames and command lines flow; no connection is made.
  ASSERT_TRUE(sim.waitForLine(QStringLiteral("command: CMD000"), kWaitMs));

  // The user turns it on in the MQTT window.
  QTest::mouseClick(Find<QToolButton>("MqttButton"), Qt::LeftButton);
  MqttSettingsPanel* panel = app.mqttSettings();
  ASSERT_TRUE(panel->isVisible());
  panel->findChild<QCheckBox*>(QStringLiteral("MqttEnabled"))->setChecked(true);
  panel->findChild<QLineEdit*>(QStringLiteral("MqttHost"))->setText(QStringLiteral("127.0.0.1"));
  panel->findChild<QSpinBox*>(QStringLiteral("MqttPort"))->setValue(broker_.port());
  // Apply is clicked, so the settings go through the panel and are stored, as a user's would be.
  QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("MqttApply")), Qt::LeftButton);
  EXPECT_EQ(Stored(MqttKey, MqttEnabledName), QStringLiteral("true"));

  ASSERT_TRUE(broker_.waitForLog(connected, kWaitMs));
  // One logged connection proves nothing connected before the user enabled MQTT, and that Apply
  // did not connect twice.
  EXPECT_EQ(broker_.countLog(connected), 1) << "the first connection is the one just enabled";
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return app.mqtt().status().state == MqttState::Connected; }, kWaitMs));
  EXPECT_TRUE(mark->isVisibleTo(app.mainWindow()));
  // The mark's tooltip and the panel's label both show the broker's address and port once the link
  // is up.
  EXPECT_EQ(mark->toolTip(), QStringLiteral("MQTT: Connected to 127.0.0.1:%1").arg(broker_.port()));
  EXPECT_EQ(panel->statusLabel()->text(),
            QStringLiteral("Connected to 127.0.0.1:%1").arg(broker_.port()));
  EXPECT_TRUE(prompts_.boxes.empty());
}

}  // namespace
}  // namespace orvex::test
