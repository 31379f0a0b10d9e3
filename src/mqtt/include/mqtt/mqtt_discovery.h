#pragma once

#include "core/channels.h"
#include "mqtt/mqtt_topics.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace orvex {

// One sensor announced to Home Assistant. The channels are sensors; further
// figures (power, energy) are announced the same way with their own classes.
struct SensorSpec {
  QString objectId;     // its key in the state and the last level of its config topic
  QString name;         // shown by Home Assistant: the instrument's name
  QString unit;         // unit_of_measurement
  QString deviceClass;  // voltage, current, temperature, power, energy
  QString stateClass;   // measurement; total_increasing for energy
  int displayPrecision = 2;
  bool available = true;  // false: announced as unavailable (a channel switched off)

  bool operator==(const SensorSpec&) const = default;
};

// The sensor of a channel, named `name`.
SensorSpec ChannelSensor(ChannelId channel, const QString& name, bool available);

// A retained message; an empty payload removes what the topic held.
struct RetainedMessage {
  QByteArray topic;
  QByteArray payload;

  bool operator==(const RetainedMessage&) const = default;
};

// Everything Home Assistant is told about one device.
struct DiscoveryInput {
  MqttTopics topics;
  QString address;  // the device's address, part of the device's name
  std::vector<SensorSpec> sensors;
  std::array<QString, 3> inputNames;
  // Digital inputs as switches that take commands; otherwise as binary sensors.
  bool control = false;
};

// The retained messages that announce a device: for every sensor its config
// (with the device's availability topic, or for a sensor that is not
// available its own availability topic holding "offline"), and for every
// digital input a switch or a binary sensor config.
std::vector<RetainedMessage> DiscoveryMessages(const DiscoveryInput& input);

// What to publish to move the broker from `before` to `after`: every message of
// `after` that is new or changed, then an empty payload for every topic of
// `before` that `after` no longer has.
std::vector<RetainedMessage> DiscoveryChanges(const std::vector<RetainedMessage>& before,
                                              const std::vector<RetainedMessage>& after);

// Empty payloads for every topic of `messages`: removes them all.
std::vector<RetainedMessage> Removals(const std::vector<RetainedMessage>& messages);

}  // namespace orvex
