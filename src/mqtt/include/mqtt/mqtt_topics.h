#pragma once

#include <QByteArray>
#include <QString>

namespace orvex {

// The device's id in topics and Home Assistant ids: its address as the user
// typed it, lower case, with every character other than a-z, 0-9, "-" and "_"
// made "_" ("192.168.1.50" gives "192_168_1_50"). "unit" for an empty address.
QString DeviceIdOf(const QString& address);

// Where each message of one device goes:
//   <topic prefix>/<device id>/state              the readings, one JSON object
//   <topic prefix>/<device id>/availability       "online" / "offline", retained
//   <topic prefix>/<device id>/<object>/availability  "offline" while a sensor is switched off
//   <topic prefix>/<device id>/din<N>/set         commands for digital input N
//   <discovery prefix>/<component>/orvex_<device id>/<object>/config   Home Assistant discovery
class MqttTopics {
 public:
  MqttTopics() = default;
  MqttTopics(const QString& topicPrefix, const QString& discoveryPrefix, const QString& deviceId);

  // "orvex_<device id>": Home Assistant's node id and the device's identifier.
  const QString& nodeId() const { return nodeId_; }
  // "<node id>_<object>": an entity's unique id.
  QString uniqueId(const QString& objectId) const;

  const QByteArray& state() const { return state_; }
  const QByteArray& availability() const { return availability_; }
  QByteArray objectAvailability(const QString& objectId) const;
  // Digital input `line` (1 to 3).
  QByteArray command(int line) const;
  // component: "sensor", "switch", "binary_sensor".
  QByteArray config(const QString& component, const QString& objectId) const;

  bool operator==(const MqttTopics&) const = default;

 private:
  QString base_;       // <topic prefix>/<device id>
  QString discovery_;  // <discovery prefix>
  QString nodeId_;
  QByteArray state_;
  QByteArray availability_;
};

// The object id of digital input `line` (1 to 3): "din1" … "din3", also its key
// in the state.
QString InputObjectId(int line);

}  // namespace orvex
