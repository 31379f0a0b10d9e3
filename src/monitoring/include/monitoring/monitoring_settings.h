#pragma once

#include "settings/settings_store.h"

#include <QString>

namespace orvex {

// The key of the unattended-monitoring settings, beside the program's others.
inline const QString MonitoringKey = QStringLiteral("Orvex controller\\Monitoring");
inline const QString AutoReconnectName = QStringLiteral("Auto reconnect");
inline const QString StaleAfterName = QStringLiteral("Stale after");
inline const QString RecorderName = QStringLiteral("Recorder");
inline const QString KeepDaysName = QStringLiteral("Keep days");

struct MonitoringSettings {
  bool autoReconnect = false;
  int staleAfterSeconds = 3;  // 0: data is never marked stale
  bool recorder = true;
  int keepDays = 400;  // 0: history is kept without limit

  bool operator==(const MonitoringSettings&) const = default;
};

// Reads the values; a value that is absent or does not convert reads as its
// default. Writes nothing.
MonitoringSettings ReadMonitoringSettings(SettingsStore& store);
// Writes all four values as texts ("true"/"false", decimal seconds and days).
void WriteMonitoringSettings(SettingsStore& store, const MonitoringSettings& settings);

}  // namespace orvex
