/*
 * Wraps a settings backend with the program's error policy and the one-time writing of defaults.
 * Reads and writes go through string values only. A missing value reads as empty text. An
 * unavailable key is reported to the user and also reads as empty. A stored value of another type
 * throws. Free helpers turn stored text into flags and integers, and FlagText writes flags in a
 * form FlagFromText accepts.
 */
#include "settings/settings_store.h"

#include "core/action_reports.h"
#include "core/channels.h"
#include "core/error.h"
#include "settings/settings_keys.h"

#include <cmath>
#include <utility>

namespace orvex {

SettingsStore::SettingsStore(std::unique_ptr<SettingsBackend> backend, Prompts& prompts)
    : backend_(std::move(backend)), prompts_(prompts) {}

// Callers cannot tell an absent value from an empty one or from an unavailable key; all three give
// empty text.
QString SettingsStore::ReadSetting(const QString& key, const QString& name) {
  const SettingsBackend::Result<QString> result = backend_->readString(key, name);
  switch (result.status) {
    case SettingsBackend::Status::Ok:
      return result.value;
    case SettingsBackend::Status::Missing:
      return {};
    case SettingsBackend::Status::KeyUnavailable:
      ReportUnavailableKey(key);
      return {};
    case SettingsBackend::Status::WrongType:
      throw Error(u"Invalid data type for '" + name + u"'");
  }
  // Reached only for a status outside the four handled above.
  return {};
}

void SettingsStore::WriteSetting(const QString& key, const QString& name, const QString& text) {
  // Only an unavailable key is reported; every other write status passes silently.
  if (backend_->writeString(key, name, text) == SettingsBackend::Status::KeyUnavailable) {
    ReportUnavailableKey(key);
  }
}

// Returns true when the defaults were written. The marker goes in first, so a run that stops
// partway leaves it set, and the remaining defaults are not written on a later start.
bool SettingsStore::RunFirstRunStep() {
  // An unavailable root key reads as empty here, so the defaults are attempted again and each
  // failing write is reported.
  if (ReadSetting(RootKey, FirstRunMarkerName) == FirstRunMarkerText) return false;

  WriteSetting(RootKey, FirstRunMarkerName, FirstRunMarkerText);
  for (const ChannelInfo& channel : kChannels) {
    WriteSetting(RootKey, channel.enableValue.toString(), FlagText(false));
  }
  WriteSetting(RootKey, TimingName, DefaultTimingText);
  for (const QString& name : DigitalInputEnableNames) WriteSetting(RootKey, name, FlagText(false));
  for (const ChannelInfo& channel : kChannels) {
    // Only channels with an offset get one, matching the two Tmp names.
    if (HasOffset(channel.id)) {
      WriteSetting(RootKey, channel.offsetValue.toString(), DefaultTemperatureOffsetText);
    }
  }

  WriteSetting(SettingsKey, RenameName, NoChoiceText);
  for (const ChannelInfo& channel : kChannels) {
    WriteSetting(SettingsKey, channel.rangeValue.toString(), NoChoiceText);
  }
  for (const ChannelInfo& channel : kChannels) {
    if (HasAcDcFlag(channel.id))
      WriteSetting(SettingsKey, channel.acDcValue.toString(), DcFlagText);
  }

  for (const ChannelInfo& channel : kChannels) {
    WriteSetting(InstrumentNamesKey, channel.nameValue.toString(), channel.defaultName.toString());
  }

  WriteSetting(RootKey, InterfaceIpName, DefaultInterfaceIp);
  for (std::size_t i = 0; i < InputNameNames.size(); ++i) {
    WriteSetting(RootKey, InputNameNames[i], DefaultInputNames[i]);
  }
  for (std::size_t i = 0; i < OutputNameNames.size(); ++i) {
    WriteSetting(RootKey, OutputNameNames[i], DefaultOutputNames[i]);
  }
  return true;
}

void SettingsStore::ReportUnavailableKey(const QString& key) {
  // One box per user action: a handler that reads or writes many values of an
  // unavailable key shows the key once, with the count.
  ActionReports::Report(prompts_, u"Error opening/creating key : " + key,
                        QStringLiteral("%1 settings could not be read or stored."));
}

// Any finite number counts, nonzero as true: AcFlagText "-1" gives true and DcFlagText "0" gives
// false. Other text must be "true" or "false" in any case; anything else, "inf" included, throws.
bool FlagFromText(const QString& text, const QLocale& locale) {
  // A number in the locale's own notation only: "1.000" is no number where the
  // full stop groups thousands.
  QLocale numeric = locale;
  numeric.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
  bool isNumber = false;
  const double number = numeric.toDouble(text, &isNumber);
  if (isNumber && std::isfinite(number)) return number != 0.0;

  if (text.compare(u"true", Qt::CaseInsensitive) == 0) return true;
  if (text.compare(u"false", Qt::CaseInsensitive) == 0) return false;
  throw Error(u"'" + text + u"' is not a valid boolean value");
}

// Accepts an optional sign followed by at least one ASCII digit and nothing else. "007" gives 7,
// while "", "+", " 5" and "5 " throw.
int IntegerFromText(const QString& text) {
  qsizetype digitsFrom = 0;
  if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) digitsFrom = 1;
  bool wellFormed = text.size() > digitsFrom;
  for (qsizetype i = digitsFrom; wellFormed && i < text.size(); ++i) {
    wellFormed = text.at(i) >= u'0' && text.at(i) <= u'9';
  }
  bool inRange = false;
  // inRange stays false for malformed text, and toInt clears it on overflow, so "2147483648"
  // throws while "-2147483648" passes.
  const int value = wellFormed ? text.toInt(&inRange, 10) : 0;
  if (!inRange) throw Error(u"'" + text + u"' is not a valid integer value");
  return value;
}

QString FlagText(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace orvex
