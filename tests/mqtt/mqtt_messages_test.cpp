/*
 * Tests the pure message builders behind the MQTT side: the state JSON with its number and time
 * formats, the device id and topic layout, the Home Assistant discovery configs and their change
 * sets, and the reconnect backoff. DiscoveryMessages turns one DiscoveryInput into retained
 * messages, and DiscoveryChanges compares two such lists to find what must be republished or
 * emptied. No broker is involved; every check works on returned bytes or parsed JSON.
 */
#include "mqtt/mqtt_discovery.h"
#include "mqtt/mqtt_state.h"
#include "mqtt/mqtt_topics.h"
#include "mqtt/reconnect_backoff.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace orvex {
namespace {

// Parses a payload that must be one JSON object; on bad JSON it records a test failure and returns
// an empty object, so later lookups fail on their own instead of crashing.
QJsonObject ParseObject(const QByteArray& json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
  EXPECT_TRUE(document.isObject()) << json.toStdString();
  return document.object();
}

TEST(StateJsonTest, ChannelsInputsTimeAndStaleAsJsonNumbersNeverLocaleTexts) {
  // A decimal-comma locale must not leak into the message.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  DeviceState state;
  // The frame time is 10:15:30.250 UTC, which must come out as the ISO text below, milliseconds
  // included.
  state.frameUtcMs =
      QDateTime(QDate(2024, 5, 1), QTime(10, 15, 30, 250), Qt::UTC).toMSecsSinceEpoch();
  state.stale = true;
  // Values with many digits, a negative, a zero and a tiny one exercise the number formatting at
  // full single precision.
  const std::array<float, kChannelCount> values = {19.669921875f, -4.5f, 1579.4758f,
                                                   0.80566406f,   16.5f, 52.799194f,
                                                   0.0f,          24.5f, 9.99999975e-6f};
  for (std::size_t i = 0; i < kChannelCount; ++i) state.channels.values[i] = values[i];
  state.channels[ChannelId::Volt3].reset();  // switched off
  state.inputs = {true, false, true};
  // The JSON is built while the German locale is the default; the C locale is restored right after
  // so later tests do not inherit it.
  const QByteArray json = StateJson(state);
  QLocale::setDefault(QLocale::c());

  const QJsonObject object = ParseObject(json);
  EXPECT_EQ(object.value(QStringLiteral("time")).toString(),
            QStringLiteral("2024-05-01T10:15:30.250Z"));
  EXPECT_EQ(object.value(QStringLiteral("stale")), QJsonValue(true));
  for (const ChannelId channel : kAllChannels) {
    const auto i = static_cast<std::size_t>(channel);
    const QJsonValue value = object.value(ChannelObjectId(channel));
    // Index 2 is Volt3, the channel reset above.
    if (i == 2) {
      EXPECT_TRUE(value.isNull()) << "a channel switched off is null";
      continue;
    }
    ASSERT_TRUE(value.isDouble()) << ChannelObjectId(channel).toStdString();
    // The number reads back to the very single-precision value of the reading.
    EXPECT_EQ(static_cast<float>(value.toDouble()), values[i])
        << ChannelObjectId(channel).toStdString();
  }
  EXPECT_EQ(object.value(QStringLiteral("din1")), QJsonValue(true));
  EXPECT_EQ(object.value(QStringLiteral("din2")), QJsonValue(false));
  EXPECT_EQ(object.value(QStringLiteral("din3")), QJsonValue(true));
  // The raw text is checked too: 19.669921875f is written with the fewest digits that still read
  // back to the same float, 19.669922, with a point and not a comma.
  EXPECT_TRUE(json.contains("\"volt1\":19.669922,")) << json.toStdString();
  // Two fields for time and stale, nine channels and three inputs: 14 keys and nothing more.
  EXPECT_EQ(object.size(), 2 + 9 + 3);
}

// The whole payload is compared byte for byte. Keys come in the order time, stale, then the
// channels in channel order, then the inputs; an unset channel and an unset time are null, and
// whole numbers lose their fraction, so 45.0f is written as 45.
TEST(StateJsonTest, KeysInChannelOrderAndShortestNumbers) {
  DeviceState state;
  state.channels[ChannelId::Volt1] = 45.0f;
  state.channels[ChannelId::Ampere1] = 16.5f;
  state.channels[ChannelId::Temp1] = 25.0625f;
  EXPECT_EQ(StateJson(state),
            QByteArray("{\"time\":null,\"stale\":false,\"volt1\":45,\"volt2\":null,\"volt3\":null,"
                       "\"ampere1\":16.5,\"ampere2\":null,\"ampere3\":null,\"ampere4\":null,"
                       "\"temp1\":25.0625,\"temp2\":null,\"din1\":false,\"din2\":false,"
                       "\"din3\":false}"));
}

TEST(StateJsonTest, FiguresFollowTheInputsAndValuesThatAreNotFiniteAreNull) {
  DeviceState state;
  state.channels[ChannelId::Temp1] = std::numeric_limits<float>::infinity();
  state.figures = {
      {"power_array", 412.5}, {"energy_today", std::nullopt}, {"energy_total", std::nan("")}};
  const QByteArray json = StateJson(state);
  const QJsonObject object = ParseObject(json);
  EXPECT_TRUE(object.value(QStringLiteral("temp1")).isNull());
  EXPECT_EQ(object.value(QStringLiteral("power_array")).toDouble(), 412.5);
  EXPECT_TRUE(object.value(QStringLiteral("energy_today")).isNull());
  EXPECT_TRUE(object.value(QStringLiteral("energy_total")).isNull());
  // Figures are written after the three inputs.
  EXPECT_LT(json.indexOf("din3"), json.indexOf("power_array"));
}

// Each case is checked both ways: IsoUtcText produces the text, and Qt parsing that text gives
// back the same milliseconds, including a leap day and the last millisecond of a day.
TEST(IsoUtcTextTest, MillisecondsInUtc) {
  const struct {
    qint64 ms;
    const char* text;
  } cases[] = {
      {1, "1970-01-01T00:00:00.001Z"},
      {951782400000, "2000-02-29T00:00:00.000Z"},
      {1714558530250, "2024-05-01T10:15:30.250Z"},
      {4102444799999, "2099-12-31T23:59:59.999Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsoUtcText(c.ms), QByteArray(c.text)) << c.ms;
    EXPECT_EQ(
        QDateTime::fromString(QString::fromLatin1(c.text), Qt::ISODateWithMs).toMSecsSinceEpoch(),
        c.ms);
  }
}

// Addresses become ids by trimming, lower-casing and turning '.', ':', '/', '+' and '#' into '_',
// while '-' stays; an empty address yields the fallback "unit".
TEST(DeviceIdTest, AddressMadeSafeForTopicsAndIds) {
  const struct {
    const char* address;
    const char* id;
  } cases[] = {
      {"192.168.1.50", "192_168_1_50"}, {" PV-Unit.local ", "pv-unit_local"},
      {"a/b+c#d", "a_b_c_d"},           {"", "unit"},
      {"fe80::1", "fe80__1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeviceIdOf(QString::fromUtf8(c.address)), QString::fromUtf8(c.id)) << c.address;
  }
}

// State, availability and command topics sit below the base topic and the device id. Configs sit
// below the discovery prefix, with an "orvex_" prefix on the id, and unique ids join that prefixed
// id and the object id with '_'. command(2) addresses input din2.
TEST(MqttTopicsTest, Layout) {
  const MqttTopics topics(QStringLiteral("home/orvex"), QStringLiteral("homeassistant"),
                          QStringLiteral("192_168_1_50"));
  EXPECT_EQ(topics.state(), QByteArray("home/orvex/192_168_1_50/state"));
  EXPECT_EQ(topics.availability(), QByteArray("home/orvex/192_168_1_50/availability"));
  EXPECT_EQ(topics.command(2), QByteArray("home/orvex/192_168_1_50/din2/set"));
  EXPECT_EQ(topics.objectAvailability(QStringLiteral("temp1")),
            QByteArray("home/orvex/192_168_1_50/temp1/availability"));
  EXPECT_EQ(topics.config(QStringLiteral("sensor"), QStringLiteral("volt1")),
            QByteArray("homeassistant/sensor/orvex_192_168_1_50/volt1/config"));
  EXPECT_EQ(topics.uniqueId(QStringLiteral("volt1")), QStringLiteral("orvex_192_168_1_50_volt1"));
}

DiscoveryInput SampleInput(bool control) {
  DiscoveryInput input;
  input.topics = MqttTopics(QStringLiteral("orvex"), QStringLiteral("homeassistant"),
                            DeviceIdOf(QStringLiteral("10.0.0.7")));
  input.address = QStringLiteral("10.0.0.7");
  for (const ChannelId channel : kAllChannels) {
    input.sensors.push_back(
        ChannelSensor(channel, ChannelObjectId(channel).toUpper(), channel != ChannelId::Temp2));
  }
  input.inputNames = {QStringLiteral("Pump"), QStringLiteral("Fan"), QStringLiteral("Light")};
  input.control = control;
  return input;
}

// Linear search by exact topic. The returned pointer refers into messages and is valid only while
// that vector lives; it is nullptr when the topic is absent.
const RetainedMessage* Find(const std::vector<RetainedMessage>& messages, const char* topic) {
  for (const RetainedMessage& m : messages) {
    if (m.topic == topic) return &m;
  }
  return nullptr;
}

// Every channel gets a sensor config with the fields checked below. All of them share one device
// block and the state topic, and each picks its value out of the state JSON by object id.
TEST(DiscoveryTest, SensorConfigsCarryEveryFieldHomeAssistantNeeds) {
  const std::vector<RetainedMessage> messages = DiscoveryMessages(SampleInput(false));
  const struct {
    const char* object;
    const char* unit;
    const char* deviceClass;
  } rows[] = {
      {"volt1", "V", "voltage"},           {"volt2", "V", "voltage"},
      {"volt3", "V", "voltage"},           {"ampere1", "A", "current"},
      {"ampere2", "A", "current"},         {"ampere3", "A", "current"},
      {"ampere4", "A", "current"},         {"temp1", "\u00B0C", "temperature"},
      {"temp2", "\u00B0C", "temperature"},
  };
  for (const auto& row : rows) {
    const QString object = QString::fromLatin1(row.object);
    const QByteArray topic =
        "homeassistant/sensor/orvex_10_0_0_7/" + QByteArray(row.object) + "/config";
    const RetainedMessage* message = Find(messages, topic.constData());
    ASSERT_NE(message, nullptr) << topic.toStdString();
    const QJsonObject config = ParseObject(message->payload);
    EXPECT_EQ(config.value(QStringLiteral("name")).toString(), object.toUpper());
    EXPECT_EQ(config.value(QStringLiteral("unique_id")).toString(),
              QStringLiteral("orvex_10_0_0_7_") + object);
    EXPECT_EQ(config.value(QStringLiteral("state_topic")).toString(),
              QStringLiteral("orvex/10_0_0_7/state"));
    EXPECT_EQ(config.value(QStringLiteral("value_template")).toString(),
              QStringLiteral("{{ value_json.%1 }}").arg(object));
    EXPECT_EQ(config.value(QStringLiteral("unit_of_measurement")).toString(),
              QString::fromUtf8(row.unit));
    EXPECT_EQ(config.value(QStringLiteral("device_class")).toString(),
              QString::fromLatin1(row.deviceClass));
    EXPECT_EQ(config.value(QStringLiteral("state_class")).toString(),
              QStringLiteral("measurement"));
    const QJsonObject device = config.value(QStringLiteral("device")).toObject();
    EXPECT_EQ(device.value(QStringLiteral("identifiers")).toArray(),
              QJsonArray{QStringLiteral("orvex_10_0_0_7")});
    EXPECT_EQ(device.value(QStringLiteral("name")).toString(), QStringLiteral("Orvex 10.0.0.7"));
    EXPECT_FALSE(device.value(QStringLiteral("model")).toString().isEmpty());
    EXPECT_EQ(device.value(QStringLiteral("manufacturer")).toString(), QStringLiteral("Orvex"));
    // Available sensors point at the device's availability topic; an unavailable one points at its
    // own.
    const QString availability = config.value(QStringLiteral("availability_topic")).toString();
    if (object == QLatin1String("temp2")) {
      // Switched off: its own availability topic, which holds "offline".
      EXPECT_EQ(availability, QStringLiteral("orvex/10_0_0_7/temp2/availability"));
      const RetainedMessage* own = Find(messages, "orvex/10_0_0_7/temp2/availability");
      ASSERT_NE(own, nullptr);
      EXPECT_EQ(own->payload, QByteArray("offline"));
    } else {
      EXPECT_EQ(availability, QStringLiteral("orvex/10_0_0_7/availability"));
    }
  }
}

// The inputs' component depends on control: a switch with a command topic when control is allowed,
// otherwise a binary_sensor without one, and never both for the same input.
TEST(DiscoveryTest, InputsAreSwitchesOnlyWithControl) {
  for (const bool control : {false, true}) {
    const std::vector<RetainedMessage> messages = DiscoveryMessages(SampleInput(control));
    const RetainedMessage* asSwitch =
        Find(messages, "homeassistant/switch/orvex_10_0_0_7/din2/config");
    const RetainedMessage* asSensor =
        Find(messages, "homeassistant/binary_sensor/orvex_10_0_0_7/din2/config");
    ASSERT_EQ(asSwitch != nullptr, control);
    ASSERT_EQ(asSensor != nullptr, !control);
    const QJsonObject config = ParseObject((control ? asSwitch : asSensor)->payload);
    EXPECT_EQ(config.value(QStringLiteral("name")).toString(), QStringLiteral("Fan"));
    EXPECT_EQ(config.value(QStringLiteral("unique_id")).toString(),
              QStringLiteral("orvex_10_0_0_7_din2"));
    EXPECT_EQ(config.value(QStringLiteral("state_topic")).toString(),
              QStringLiteral("orvex/10_0_0_7/state"));
    EXPECT_EQ(config.value(QStringLiteral("availability_topic")).toString(),
              QStringLiteral("orvex/10_0_0_7/availability"));
    EXPECT_EQ(config.contains(QStringLiteral("command_topic")), control);
    if (control) {
      EXPECT_EQ(config.value(QStringLiteral("command_topic")).toString(),
                QStringLiteral("orvex/10_0_0_7/din2/set"));
    }
  }
}

TEST(DiscoveryTest, EnergyIsAnnouncedLikeAChannelWithItsOwnClasses) {
  DiscoveryInput input = SampleInput(false);
  // A sensor given field by field instead of through ChannelSensor; its config comes out on the
  // same sensor topic pattern, carrying its own state class.
  input.sensors = {{QStringLiteral("energy_today"), QStringLiteral("Array energy today"),
                    QStringLiteral("Wh"), QStringLiteral("energy"),
                    QStringLiteral("total_increasing"), 0, true}};
  const std::vector<RetainedMessage> messages = DiscoveryMessages(input);
  const RetainedMessage* message =
      Find(messages, "homeassistant/sensor/orvex_10_0_0_7/energy_today/config");
  ASSERT_NE(message, nullptr);
  const QJsonObject config = ParseObject(message->payload);
  EXPECT_EQ(config.value(QStringLiteral("state_class")).toString(),
            QStringLiteral("total_increasing"));
  EXPECT_EQ(config.value(QStringLiteral("value_template")).toString(),
            QStringLiteral("{{ value_json.energy_today }}"));
}

// DiscoveryChanges returns the messages of after that are new or differ from before, plus an empty
// payload for each topic of before that after no longer has, which clears the retained copy on the
// broker.
TEST(DiscoveryTest, ChangesPublishWhatIsNewAndEmptyWhatIsGone) {
  const std::vector<RetainedMessage> before = DiscoveryMessages(SampleInput(false));
  DiscoveryInput renamed = SampleInput(true);
  // Renaming volt1 changes its config payload. Making temp2 available changes its config and drops
  // its own availability message. Control moves the din configs from binary_sensor topics to
  // switch topics.
  renamed.sensors[0].name = QStringLiteral("Array");
  renamed.sensors[8].available = true;  // temp2 switched on
  const std::vector<RetainedMessage> after = DiscoveryMessages(renamed);
  const std::vector<RetainedMessage> changes = DiscoveryChanges(before, after);

  std::vector<QByteArray> published;
  std::vector<QByteArray> removed;
  for (const RetainedMessage& m : changes)
    (m.payload.isEmpty() ? removed : published).push_back(m.topic);
  const std::vector<QByteArray> expectedPublished = {
      "homeassistant/sensor/orvex_10_0_0_7/volt1/config",
      "homeassistant/sensor/orvex_10_0_0_7/temp2/config",
      "homeassistant/switch/orvex_10_0_0_7/din1/config",
      "homeassistant/switch/orvex_10_0_0_7/din2/config",
      "homeassistant/switch/orvex_10_0_0_7/din3/config",
  };
  const std::vector<QByteArray> expectedRemoved = {
      "orvex/10_0_0_7/temp2/availability",
      "homeassistant/binary_sensor/orvex_10_0_0_7/din1/config",
      "homeassistant/binary_sensor/orvex_10_0_0_7/din2/config",
      "homeassistant/binary_sensor/orvex_10_0_0_7/din3/config",
  };
  EXPECT_EQ(published, expectedPublished);
  EXPECT_EQ(removed, expectedRemoved);
  // Equal lists produce no messages at all.
  EXPECT_TRUE(DiscoveryChanges(after, after).empty());
}

// The wait starts at 1 s and doubles; 32 doubled would be 64, which is held to the 60 s ceiling,
// and reset restarts the sequence from 1.
TEST(ReconnectBackoffTest, OneSecondDoublingToSixtyAndBackToOneAfterAConnection) {
  ReconnectBackoff backoff;
  std::vector<int> waits;
  for (int i = 0; i < 9; ++i) waits.push_back(backoff.next());
  EXPECT_EQ(waits, (std::vector<int>{1, 2, 4, 8, 16, 32, 60, 60, 60}));
  backoff.reset();
  EXPECT_EQ(backoff.next(), 1);
  EXPECT_EQ(backoff.next(), 2);
}

}  // namespace
}  // namespace orvex
