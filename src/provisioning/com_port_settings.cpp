/*
 * Maps each serial line setting to and from the texts shown and stored for it, through one
 * constant table per setting, and translates between the flow-control choice and its underlying
 * flags. Table order is the order of the text lists, and lookups by text ignore case. A text or
 * value not in a table yields an empty text or nothing.
 */
#include "provisioning/com_port_settings.h"

#include <algorithm>
#include <array>
#include <utility>

namespace orvex {
namespace {

// Pairs a setting's value with its text; the row order fixes the order of the list that TextsOf
// returns.
template <typename Value, std::size_t N>
using TextTable = std::array<std::pair<Value, const char*>, N>;

constexpr TextTable<BaudRate, 16> kBaudRates{{
    {BaudRate::Custom, "Custom"},
    {BaudRate::Br110, "110"},
    {BaudRate::Br300, "300"},
    {BaudRate::Br600, "600"},
    {BaudRate::Br1200, "1200"},
    {BaudRate::Br2400, "2400"},
    {BaudRate::Br4800, "4800"},
    {BaudRate::Br9600, "9600"},
    {BaudRate::Br14400, "14400"},
    {BaudRate::Br19200, "19200"},
    {BaudRate::Br38400, "38400"},
    {BaudRate::Br56000, "56000"},
    {BaudRate::Br57600, "57600"},
    {BaudRate::Br115200, "115200"},
    {BaudRate::Br128000, "128000"},
    {BaudRate::Br256000, "256000"},
}};

constexpr TextTable<DataBits, 4> kDataBits{{
    {DataBits::Five, "5"},
    {DataBits::Six, "6"},
    {DataBits::Seven, "7"},
    {DataBits::Eight, "8"},
}};

constexpr TextTable<StopBits, 3> kStopBits{{
    {StopBits::One, "1"},
    {StopBits::OneAndHalf, "1.5"},
    {StopBits::Two, "2"},
}};

constexpr TextTable<Parity, 5> kParities{{
    {Parity::None, "None"},
    {Parity::Odd, "Odd"},
    {Parity::Even, "Even"},
    {Parity::Mark, "Mark"},
    {Parity::Space, "Space"},
}};

// Custom has no flags of its own; it names any combination that matches none of the three presets.
constexpr TextTable<FlowControl, 4> kFlowControls{{
    {FlowControl::Hardware, "Hardware"},
    {FlowControl::Software, "Software"},
    {FlowControl::None, "None"},
    {FlowControl::Custom, "Custom"},
}};

template <typename Value, std::size_t N>
QStringList TextsOf(const TextTable<Value, N>& table) {
  QStringList texts;
  for (const auto& [value, text] : table) texts.append(QString::fromLatin1(text));
  return texts;
}

template <typename Value, std::size_t N>
QString TextOf(const TextTable<Value, N>& table, Value wanted) {
  // A linear search; a value missing from the table gives an empty text.
  const auto row = std::find_if(table.begin(), table.end(),
                                [wanted](const auto& entry) { return entry.first == wanted; });
  return row == table.end() ? QString() : QString::fromLatin1(row->second);
}

template <typename Value, std::size_t N>
std::optional<Value> ValueOf(const TextTable<Value, N>& table, const QString& text) {
  for (const auto& [value, name] : table) {
    // The match ignores case, so "none" and "NONE" both give the row named None; e.g. "1.5" gives
    // StopBits::OneAndHalf.
    if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return value;
  }
  return std::nullopt;
}

// The three presets; FlowControlOf and ApplyFlowControl both depend on these exact flag sets.
constexpr FlowFlags kHardwareFlow{RtsControl::Handshake, true, false, false};
constexpr FlowFlags kSoftwareFlow{RtsControl::Inactive, false, true, true};
constexpr FlowFlags kNoFlow{RtsControl::Inactive, false, false, false};

}  // namespace

int BaudRateValue(const ComPortSettings& settings) {
  // A custom choice uses the separately stored rate; any other choice yields the enumerator's own
  // integer value.
  return settings.baudRate == BaudRate::Custom ? settings.customBaudRate
                                               : static_cast<int>(settings.baudRate);
}

const QStringList& BaudRateTexts() {
  // Built once on first use and returned by reference, so every caller shares one list.
  static const QStringList texts = TextsOf(kBaudRates);
  return texts;
}
QString BaudRateText(BaudRate rate) { return TextOf(kBaudRates, rate); }
// Any text not in the table, an empty one included, gives nothing, so the caller picks the
// default.
std::optional<BaudRate> BaudRateFromText(const QString& text) { return ValueOf(kBaudRates, text); }

const QStringList& DataBitsTexts() {
  static const QStringList texts = TextsOf(kDataBits);
  return texts;
}
QString DataBitsText(DataBits bits) { return TextOf(kDataBits, bits); }
std::optional<DataBits> DataBitsFromText(const QString& text) { return ValueOf(kDataBits, text); }

const QStringList& StopBitsTexts() {
  static const QStringList texts = TextsOf(kStopBits);
  return texts;
}
QString StopBitsText(StopBits bits) { return TextOf(kStopBits, bits); }
std::optional<StopBits> StopBitsFromText(const QString& text) { return ValueOf(kStopBits, text); }

const QStringList& ParityTexts() {
  static const QStringList texts = TextsOf(kParities);
  return texts;
}
QString ParityText(Parity parity) { return TextOf(kParities, parity); }
std::optional<Parity> ParityFromText(const QString& text) { return ValueOf(kParities, text); }

const QStringList& FlowControlTexts() {
  static const QStringList texts = TextsOf(kFlowControls);
  return texts;
}
QString FlowControlText(FlowControl flow) { return TextOf(kFlowControls, flow); }
std::optional<FlowControl> FlowControlFromText(const QString& text) {
  return ValueOf(kFlowControls, text);
}

FlowControl FlowControlOf(const FlowFlags& flags) {
  // Compares the whole struct, so a preset with any single flag changed reports Custom.
  if (flags == kHardwareFlow) return FlowControl::Hardware;
  if (flags == kSoftwareFlow) return FlowControl::Software;
  if (flags == kNoFlow) return FlowControl::None;
  return FlowControl::Custom;
}

void ApplyFlowControl(FlowControl choice, FlowFlags& flags) {
  switch (choice) {
    case FlowControl::Hardware:
      flags = kHardwareFlow;
      break;
    case FlowControl::Software:
      flags = kSoftwareFlow;
      break;
    case FlowControl::None:
      flags = kNoFlow;
      break;
    // Custom leaves the flags as they are, so a caller's own combination survives.
    case FlowControl::Custom:
      break;
  }
}

}  // namespace orvex
