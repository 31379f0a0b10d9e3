/*
 * Reads and writes the MQTT connection settings as text values under one settings key, and checks
 * them before use. Reading never fails: a value that is missing, unreadable or malformed falls
 * back to the default that a fresh MqttSettings already holds, while host, user and password
 * simply come back empty. Writing stores every field as text through the settings store.
 * IsUsableTopicPrefix and MqttSettingsProblem judge a settings object, whether it was read or
 * edited, and report only the first problem found.
 */
#include "mqtt/mqtt_settings.h"

#include "core/error.h"
#include "settings/settings_backend.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

namespace orvex {
namespace {

// The store's flag conversion; a text it does not take reads as the default.
bool FlagOr(const QString& text, bool fallback) {
  try {
    return FlagFromText(text);
  } catch (const Error&) {
    return fallback;
  }
}

// Parses in base 10 after trimming and accepts an inclusive range; e.g. " 1883 " gives 1883, while
// "70000" for the port, or "12ab", gives the fallback.
int IntegerOr(const QString& text, int min, int max, int fallback) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok, 10);
  return ok && value >= min && value <= max ? value : fallback;
}

QString TextOr(const QString& text, const QString& fallback) {
  return text.isEmpty() ? fallback : text;
}

}  // namespace

MqttSettings ReadMqttSettings(SettingsBackend& backend) {
  const auto read = [&backend](const QString& name) {
    const SettingsBackend::Result<QString> stored = backend.readString(MqttKey, name);
    // Any status other than Ok becomes an empty text, which the helpers below then turn into the
    // default.
    return stored.status == SettingsBackend::Status::Ok ? stored.value : QString();
  };
  MqttSettings settings;
  settings.enabled = FlagOr(read(MqttEnabledName), settings.enabled);
  settings.host = read(MqttHostName).trimmed();
  settings.port = IntegerOr(read(MqttPortName), 1, 65535, settings.port);
  settings.tls = FlagOr(read(MqttTlsName), settings.tls);
  settings.user = read(MqttUserName);
  settings.password = read(MqttPasswordName);
  // Only an empty text falls back; a text of spaces is kept as it is.
  settings.topicPrefix = TextOr(read(MqttTopicPrefixName), settings.topicPrefix);
  settings.discoveryPrefix = TextOr(read(MqttDiscoveryPrefixName), settings.discoveryPrefix);
  settings.publishEverySeconds =
      IntegerOr(read(MqttPublishEveryName), 0, MqttSettings::kMaxPublishEverySeconds,
                settings.publishEverySeconds);
  settings.allowControl = FlagOr(read(MqttAllowControlName), settings.allowControl);
  return settings;
}

void WriteMqttSettings(SettingsStore& store, const MqttSettings& settings) {
  const auto write = [&store](const QString& name, const QString& text) {
    store.WriteSetting(MqttKey, name, text);
  };
  write(MqttEnabledName, FlagText(settings.enabled));
  write(MqttHostName, settings.host);
  write(MqttPortName, QString::number(settings.port));
  write(MqttTlsName, FlagText(settings.tls));
  write(MqttUserName, settings.user);
  write(MqttPasswordName, settings.password);
  write(MqttTopicPrefixName, settings.topicPrefix);
  write(MqttDiscoveryPrefixName, settings.discoveryPrefix);
  write(MqttPublishEveryName, QString::number(settings.publishEverySeconds));
  write(MqttAllowControlName, FlagText(settings.allowControl));
}

bool IsUsableTopicPrefix(const QString& prefix) {
  // Rejects the MQTT wildcards, a null character and a slash at either end; "a/b" passes, "a/" and
  // "/a" do not, and "a//b" is not caught here.
  return !prefix.isEmpty() && !prefix.contains(QLatin1Char('+')) &&
         !prefix.contains(QLatin1Char('#')) && !prefix.contains(QChar(0)) &&
         !prefix.startsWith(QLatin1Char('/')) && !prefix.endsWith(QLatin1Char('/'));
}

QString MqttSettingsProblem(const MqttSettings& settings) {
  // A disabled connection is never checked, so invalid values can be kept while it is off;
  // otherwise the checks run in order, the first failure's message is returned, and an empty text
  // means none.
  if (!settings.enabled) return {};
  if (settings.host.trimmed().isEmpty())
    return QStringLiteral("Enter the broker's host name or address.");
  if (settings.port < 1 || settings.port > 65535) {
    return QStringLiteral("The broker's port must be between 1 and 65535.");
  }
  if (!IsUsableTopicPrefix(settings.topicPrefix)) {
    return QStringLiteral(
        "The topic prefix must not be empty, contain \"+\" or \"#\", or begin or end with \"/\".");
  }
  if (!IsUsableTopicPrefix(settings.discoveryPrefix)) {
    return QStringLiteral(
        "The discovery prefix must not be empty, contain \"+\" or \"#\", or begin or end with "
        "\"/\".");
  }
  if (settings.publishEverySeconds < 0 ||
      settings.publishEverySeconds > MqttSettings::kMaxPublishEverySeconds) {
    return QStringLiteral("Publish every must be between 0 and 86400 seconds.");
  }
  return {};
}

}  // namespace orvex
