/*
 * Reads and writes the alarm limits and the energy strip flag through SettingsStore. Each
 * quantity's four values are stored under names built from a fixed prefix, with numbers written as
 * C-locale text with 15 significant digits. Reading treats empty, unparsable or non-finite text as
 * absent and an unreadable flag as false. A damaged file therefore yields fewer alarms rather than
 * an error.
 */
#include "insight/insight_settings.h"

#include "core/error.h"

#include <array>
#include <cmath>
#include <optional>

namespace orvex {

namespace {

// The order must match Quantity because the array is indexed by IndexOf. These texts form the
// stored names, so changing one loses the values saved under it.
constexpr std::array<const char*, kQuantityCount> kPrefixes = {
    "Volt 1",   "Volt 2",        "Volt 3",        "Ampere 1",    "Ampere 2",   "Ampere 3",
    "Ampere 4", "Temperature 1", "Temperature 2", "Array power", "Load power", "Battery power"};

// Blanks around the text are ignored, and infinite or NaN results count as absent.
std::optional<double> ReadNumber(SettingsStore& store, const QString& name) {
  const QString text = store.ReadSetting(AlarmsKey, name).trimmed();
  if (text.isEmpty()) return std::nullopt;
  bool ok = false;
  const double value = text.toDouble(&ok);  // C locale: the file reads the same everywhere
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool ReadFlag(SettingsStore& store, const QString& key, const QString& name) {
  const QString text = store.ReadSetting(key, name);
  if (text.isEmpty()) return false;
  try {
    // FlagFromText throws Error on text it does not accept, and that case reads as false.
    return FlagFromText(text);
  } catch (const Error&) {
    return false;
  }
}

QString NumberText(const std::optional<double>& value) {
  // An empty optional writes empty text, which ReadNumber reads back as absent.
  return value ? QString::number(*value, 'g', 15) : QString();
}

}  // namespace

QString AlarmValuePrefix(Quantity quantity) {
  return QString::fromLatin1(kPrefixes[IndexOf(quantity)]);
}

AlarmConfig ReadAlarmConfig(SettingsStore& store) {
  AlarmConfig config;
  for (std::size_t i = 0; i < kQuantityCount; ++i) {
    const QString prefix = AlarmValuePrefix(static_cast<Quantity>(i));
    AlarmLimits& limits = config.limits[i];
    limits.low = ReadNumber(store, prefix + QStringLiteral(" low"));
    limits.high = ReadNumber(store, prefix + QStringLiteral(" high"));
    // Without a limit, hysteresis and delay stay zero, so stray values for an unused quantity are
    // ignored. Negative values read as zero.
    if (!limits.low && !limits.high) continue;
    limits.hysteresis =
        std::max(0.0, ReadNumber(store, prefix + QStringLiteral(" hysteresis")).value_or(0));
    limits.delaySeconds =
        std::max(0.0, ReadNumber(store, prefix + QStringLiteral(" delay")).value_or(0));
  }
  config.dataStale = ReadFlag(store, AlarmsKey, QStringLiteral("Data stale"));
  config.linkLost = ReadFlag(store, AlarmsKey, QStringLiteral("Link lost"));
  return config;
}

void WriteAlarmConfig(SettingsStore& store, const AlarmConfig& config) {
  for (std::size_t i = 0; i < kQuantityCount; ++i) {
    const QString prefix = AlarmValuePrefix(static_cast<Quantity>(i));
    const AlarmLimits& limits = config.limits[i];
    store.WriteSetting(AlarmsKey, prefix + QStringLiteral(" low"), NumberText(limits.low));
    store.WriteSetting(AlarmsKey, prefix + QStringLiteral(" high"), NumberText(limits.high));
    // Hysteresis and delay are written even without a limit; reading ignores them in that case.
    store.WriteSetting(AlarmsKey, prefix + QStringLiteral(" hysteresis"),
                       NumberText(limits.hysteresis));
    store.WriteSetting(AlarmsKey, prefix + QStringLiteral(" delay"),
                       NumberText(limits.delaySeconds));
  }
  store.WriteSetting(AlarmsKey, QStringLiteral("Data stale"), FlagText(config.dataStale));
  store.WriteSetting(AlarmsKey, QStringLiteral("Link lost"), FlagText(config.linkLost));
}

bool ReadEnergyStrip(SettingsStore& store) { return ReadFlag(store, InsightKey, EnergyStripName); }

void WriteEnergyStrip(SettingsStore& store, bool shown) {
  store.WriteSetting(InsightKey, EnergyStripName, FlagText(shown));
}

}  // namespace orvex
