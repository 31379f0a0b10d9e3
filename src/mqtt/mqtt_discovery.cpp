/*
 * Builds the retained Home Assistant discovery messages for one device and works out what must be
 * published or cleared to move the broker from one announcement to the next. DiscoveryMessages
 * turns a DiscoveryInput into topic and payload pairs. DiscoveryChanges compares two such lists by
 * exact topic and payload. Removals reuses DiscoveryChanges with an empty target.
 */
#include "mqtt/mqtt_discovery.h"

#include "mqtt/mqtt_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace orvex {
namespace {

const QString kOffline = QStringLiteral("offline");

// The device block repeated in every config, so all entities share the one identifier taken from
// the node id.
QJsonObject DeviceObject(const DiscoveryInput& input) {
  return QJsonObject{
      {QStringLiteral("identifiers"), QJsonArray{input.topics.nodeId()}},
      {QStringLiteral("name"), QString(QStringLiteral("Orvex ") + input.address.trimmed())},
      {QStringLiteral("model"), QStringLiteral("PV monitoring and charge-control unit")},
      {QStringLiteral("manufacturer"), QStringLiteral("Orvex")},
  };
}

// QJsonObject keeps its keys sorted, so the same config always gives the same bytes, and an
// unchanged config compares equal in DiscoveryChanges.
QByteArray Compact(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A template reading one key of the state object: "volt1" gives "{{ value_json.volt1 }}".
QString ValueTemplate(const QString& key) { return QStringLiteral("{{ value_json.%1 }}").arg(key); }

// Turns the boolean din key of the state into the "ON" or "OFF" that payload_on and payload_off
// declare below.
QString OnOffTemplate(const QString& key) {
  return QStringLiteral("{{ 'ON' if value_json.%1 else 'OFF' }}").arg(key);
}

}  // namespace

SensorSpec ChannelSensor(ChannelId channel, const QString& name, bool available) {
  SensorSpec sensor;
  sensor.objectId = ChannelObjectId(channel);
  sensor.name = name;
  sensor.stateClass = QStringLiteral("measurement");
  sensor.available = available;
  // Temperature alone shows one decimal; voltage and current keep the default of 2.
  switch (KindOf(channel)) {
    case ChannelKind::Voltage:
      sensor.unit = QStringLiteral("V");
      sensor.deviceClass = QStringLiteral("voltage");
      break;
    case ChannelKind::Current:
      sensor.unit = QStringLiteral("A");
      sensor.deviceClass = QStringLiteral("current");
      break;
    case ChannelKind::Temperature:
      sensor.unit = QStringLiteral("\u00B0C");
      sensor.deviceClass = QStringLiteral("temperature");
      sensor.displayPrecision = 1;
      break;
  }
  return sensor;
}

std::vector<RetainedMessage> DiscoveryMessages(const DiscoveryInput& input) {
  const MqttTopics& topics = input.topics;
  const QJsonObject device = DeviceObject(input);
  const QString deviceAvailability = QString::fromUtf8(topics.availability());
  const QString state = QString::fromUtf8(topics.state());

  std::vector<RetainedMessage> messages;
  for (const SensorSpec& sensor : input.sensors) {
    QString availability = deviceAvailability;
    // A switched-off channel gets its own availability topic holding "offline", pushed just before
    // its config, and the config points there, so only that entity shows as unavailable.
    if (!sensor.available) {
      const QByteArray own = topics.objectAvailability(sensor.objectId);
      messages.push_back({own, kOffline.toUtf8()});
      availability = QString::fromUtf8(own);
    }
    const QJsonObject config{
        {QStringLiteral("name"), sensor.name},
        {QStringLiteral("unique_id"), topics.uniqueId(sensor.objectId)},
        {QStringLiteral("device"), device},
        {QStringLiteral("state_topic"), state},
        {QStringLiteral("value_template"), ValueTemplate(sensor.objectId)},
        {QStringLiteral("availability_topic"), availability},
        {QStringLiteral("unit_of_measurement"), sensor.unit},
        {QStringLiteral("device_class"), sensor.deviceClass},
        {QStringLiteral("state_class"), sensor.stateClass},
        {QStringLiteral("suggested_display_precision"), sensor.displayPrecision},
    };
    messages.push_back({topics.config(QStringLiteral("sensor"), sensor.objectId), Compact(config)});
  }

  for (int line = 1; line <= 3; ++line) {
    const QString objectId = InputObjectId(line);
    QJsonObject config{
        {QStringLiteral("name"), input.inputNames[line - 1]},
        {QStringLiteral("unique_id"), topics.uniqueId(objectId)},
        {QStringLiteral("device"), device},
        {QStringLiteral("state_topic"), state},
        {QStringLiteral("value_template"), OnOffTemplate(objectId)},
        {QStringLiteral("payload_on"), QStringLiteral("ON")},
        {QStringLiteral("payload_off"), QStringLiteral("OFF")},
        {QStringLiteral("availability_topic"), deviceAvailability},
    };
    // The component is part of the config topic, so allowing or forbidding control moves each
    // input's config to another topic, and DiscoveryChanges clears the old one.
    QString component = QStringLiteral("binary_sensor");
    if (input.control) {
      component = QStringLiteral("switch");
      config.insert(QStringLiteral("command_topic"), QString::fromUtf8(topics.command(line)));
    }
    messages.push_back({topics.config(component, objectId), Compact(config)});
  }
  return messages;
}

std::vector<RetainedMessage> DiscoveryChanges(const std::vector<RetainedMessage>& before,
                                              const std::vector<RetainedMessage>& after) {
  std::vector<RetainedMessage> changes;
  QSet<QByteArray> kept;
  // A message counts as unchanged only when both its topic and its payload match one in `before`.
  // Example: when a channel is enabled again, its config changes and is published, and its own
  // availability topic is no longer in `after`, so it gets an empty payload.
  for (const RetainedMessage& message : after) {
    kept.insert(message.topic);
    if (std::find(before.begin(), before.end(), message) == before.end()) {
      changes.push_back(message);
    }
  }
  for (const RetainedMessage& message : before) {
    if (!kept.contains(message.topic)) changes.push_back({message.topic, {}});
  }
  return changes;
}

// With an empty target, every topic of `messages` comes back in order with an empty payload.
std::vector<RetainedMessage> Removals(const std::vector<RetainedMessage>& messages) {
  return DiscoveryChanges(messages, {});
}

}  // namespace orvex
