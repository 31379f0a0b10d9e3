/*
 * Reads and writes the four monitoring settings under MonitoringKey. ReadFlag and ReadCount turn
 * empty text, text whose conversion throws Error, and counts out of range into nullopt. value_or
 * then keeps the MonitoringSettings default. Writing stores each value as text through the same
 * store.
 */
#include "monitoring/monitoring_settings.h"

#include "core/error.h"

#include <optional>

namespace orvex {

namespace {

// Upper bounds: 86400 seconds is one day, and 36500 days is about a hundred years.
constexpr int kLongestStaleSeconds = 86400;
constexpr int kLongestKeepDays = 36500;

std::optional<bool> ReadFlag(SettingsStore& store, const QString& name) {
  const QString text = store.ReadSetting(MonitoringKey, name);
  // Empty text is taken as absent before any conversion is tried.
  if (text.isEmpty()) return std::nullopt;
  try {
    return FlagFromText(text);
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::optional<int> ReadCount(SettingsStore& store, const QString& name, int highest) {
  const QString text = store.ReadSetting(MonitoringKey, name);
  if (text.isEmpty()) return std::nullopt;
  try {
    const int value = IntegerFromText(text);
    // A negative value or one above `highest` counts as unreadable; a stale time of 90000 reads as
    // the default 3.
    if (value < 0 || value > highest) return std::nullopt;
    return value;
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace

MonitoringSettings ReadMonitoringSettings(SettingsStore& store) {
  MonitoringSettings settings;
  settings.autoReconnect = ReadFlag(store, AutoReconnectName).value_or(settings.autoReconnect);
  settings.staleAfterSeconds =
      ReadCount(store, StaleAfterName, kLongestStaleSeconds).value_or(settings.staleAfterSeconds);
  settings.recorder = ReadFlag(store, RecorderName).value_or(settings.recorder);
  settings.keepDays = ReadCount(store, KeepDaysName, kLongestKeepDays).value_or(settings.keepDays);
  return settings;
}

void WriteMonitoringSettings(SettingsStore& store, const MonitoringSettings& settings) {
  store.WriteSetting(MonitoringKey, AutoReconnectName, FlagText(settings.autoReconnect));
  store.WriteSetting(MonitoringKey, StaleAfterName, QString::number(settings.staleAfterSeconds));
  store.WriteSetting(MonitoringKey, RecorderName, FlagText(settings.recorder));
  store.WriteSetting(MonitoringKey, KeepDaysName, QString::number(settings.keepDays));
}

}  // namespace orvex
