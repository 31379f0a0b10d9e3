/*
 * Derives a device id from an address and builds every MQTT topic and id from it: state,
 * availability and command topics under prefix/deviceId, and discovery config topics under the
 * discovery prefix with an "orvex_"-prefixed node id.
 */
#include "mqtt/mqtt_topics.h"

namespace orvex {

// Lowercases, then replaces each character outside a-z, 0-9, '-' and '_' with '_'; e.g. " AA:BB "
// gives "aa_bb", and an empty or blank address gives "unit".
QString DeviceIdOf(const QString& address) {
  QString id = address.trimmed().toLower();
  for (QChar& c : id) {
    const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                       (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                       c == QLatin1Char('_');
    if (!plain) c = QLatin1Char('_');
  }
  return id.isEmpty() ? QStringLiteral("unit") : id;
}

MqttTopics::MqttTopics(const QString& topicPrefix, const QString& discoveryPrefix,
                       const QString& deviceId)
    : base_(topicPrefix + QLatin1Char('/') + deviceId),
      discovery_(discoveryPrefix),
      nodeId_(QStringLiteral("orvex_") + deviceId),
      state_((base_ + QStringLiteral("/state")).toUtf8()),
      availability_((base_ + QStringLiteral("/availability")).toUtf8()) {}

QString MqttTopics::uniqueId(const QString& objectId) const {
  return nodeId_ + QLatin1Char('_') + objectId;
}

QByteArray MqttTopics::objectAvailability(const QString& objectId) const {
  return (base_ + QLatin1Char('/') + objectId + QStringLiteral("/availability")).toUtf8();
}

QByteArray MqttTopics::command(int line) const {
  return (base_ + QLatin1Char('/') + InputObjectId(line) + QStringLiteral("/set")).toUtf8();
}

// E.g. discovery "disc", component "switch", device "aa_bb" and object "din1" give
// "disc/switch/orvex_aa_bb/din1/config".
QByteArray MqttTopics::config(const QString& component, const QString& objectId) const {
  return (discovery_ + QLatin1Char('/') + component + QLatin1Char('/') + nodeId_ +
          QLatin1Char('/') + objectId + QStringLiteral("/config"))
      .toUtf8();
}

QString InputObjectId(int line) { return QStringLiteral("din%1").arg(line); }

}  // namespace orvex
