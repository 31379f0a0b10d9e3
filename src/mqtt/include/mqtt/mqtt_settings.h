#pragma once

#include <QString>

namespace orvex {

class SettingsBackend;
class SettingsStore;

// What the user set for publishing the readings to an MQTT broker, kept as
// texts in MqttKey. A value that is absent, or that does not convert, reads as
// its default.
struct MqttSettings {
  static constexpr int kDefaultPort = 1883;
  static constexpr int kDefaultPublishEverySeconds = 5;
  static constexpr int kMaxPublishEverySeconds = 86400;
  static inline const QString kDefaultTopicPrefix = QStringLiteral("orvex");
  static inline const QString kDefaultDiscoveryPrefix = QStringLiteral("homeassistant");

  bool enabled = false;
  QString host;
  int port = kDefaultPort;
  bool tls = false;
  // No login when empty.
  QString user;
  QString password;
  QString topicPrefix = kDefaultTopicPrefix;
  QString discoveryPrefix = kDefaultDiscoveryPrefix;
  // The state goes out at most this often; 0: with every frame.
  int publishEverySeconds = kDefaultPublishEverySeconds;
  // Whether the digital inputs may be switched through the broker.
  bool allowControl = false;

  bool operator==(const MqttSettings&) const = default;
};

// Reads every value of MqttKey, quietly: a key that cannot be opened, or a
// value that is not a string, reads as the defaults. So with publishing off no
// read of these settings ever shows a box.
MqttSettings ReadMqttSettings(SettingsBackend& backend);
// Writes every value of MqttKey; the store reports a key it cannot open.
void WriteMqttSettings(SettingsStore& store, const MqttSettings& settings);

// Empty when the settings can be used to publish; otherwise what is wrong, as a
// sentence for the user. Settings that are not enabled are never wrong.
QString MqttSettingsProblem(const MqttSettings& settings);

// Whether `prefix` can start a topic: not empty, no wildcard ("+", "#"), no
// leading or trailing "/", no NUL.
bool IsUsableTopicPrefix(const QString& prefix);

}  // namespace orvex
