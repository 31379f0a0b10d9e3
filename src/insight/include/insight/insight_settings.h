#pragma once

#include "insight/alarm_check.h"
#include "settings/settings_store.h"

#include <QString>

namespace orvex {

// Alarm limits: "<name> low", "<name> high", "<name> hysteresis", "<name> delay"
// for each quantity (numbers with a full stop), "Data stale" and "Link lost"
// ("true"/"false"). An absent or unreadable value is no alarm; the first start
// writes none.
inline const QString AlarmsKey = QStringLiteral("Orvex controller\\Alarms");
// "Energy strip": "true" shows power and energy on the Measure tab; absent: off.
inline const QString InsightKey = QStringLiteral("Orvex controller\\Insight");
inline const QString EnergyStripName = QStringLiteral("Energy strip");

// The prefix of a quantity's value names, such as "Volt 1" or "Array power".
QString AlarmValuePrefix(Quantity quantity);

AlarmConfig ReadAlarmConfig(SettingsStore& store);
// Writes every value; an empty limit is written as empty text (no alarm).
void WriteAlarmConfig(SettingsStore& store, const AlarmConfig& config);

bool ReadEnergyStrip(SettingsStore& store);
void WriteEnergyStrip(SettingsStore& store, bool shown);

}  // namespace orvex
