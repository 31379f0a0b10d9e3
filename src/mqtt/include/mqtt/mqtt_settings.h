#pragma once

#include <QString>

namespace orvex {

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

// Reads every value of MqttKey. May show the store's message for a key that
// cannot be opened (then every value reads as its default).
MqttSettings ReadMqttSettings(SettingsStore& store);
// Writes every value of MqttKey.
void WriteMqttSettings(SettingsStore& store, const MqttSettings& settings);

// Empty when the settings can be used to publish; otherwise what is wrong, as a
// sentence for the user. Settings that are not enabled are never wrong.
QString MqttSettingsProblem(const MqttSettings& settings);

// Whether `prefix` can start a topic: not empty, no wildcard ("+", "#"), no
// leading or trailing "/", no NUL.
bool IsUsableTopicPrefix(const QString& prefix);

}  // namespace orvex
