#pragma once

#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <span>

namespace orvex {

// The nine analog channels, in the order of the fields of a measurement frame,
// of the stored per-channel values, of the settings dialog's instruments and of
// the log's measurement columns.
enum class ChannelId { Volt1, Volt2, Volt3, Ampere1, Ampere2, Ampere3, Ampere4, Temp1, Temp2 };

// The kind alone decides a channel's conversion, read-out cut and refresh rule.
enum class ChannelKind { Voltage, Current, Temperature };

inline constexpr std::size_t kChannelCount = 9;

inline constexpr std::array<ChannelId, kChannelCount> kAllChannels = {
    ChannelId::Volt1,   ChannelId::Volt2,   ChannelId::Volt3,
    ChannelId::Ampere1, ChannelId::Ampere2, ChannelId::Ampere3,
    ChannelId::Ampere4, ChannelId::Temp1,   ChannelId::Temp2};

// The position of a channel in ChannelId order.
constexpr std::size_t IndexOf(ChannelId channel) { return static_cast<std::size_t>(channel); }

// One value per channel, indexed by ChannelId; iterates in ChannelId order.
template <typename T>
struct ChannelMap {
  std::array<T, kChannelCount> values{};

  constexpr T& operator[](ChannelId channel) { return values[IndexOf(channel)]; }
  constexpr const T& operator[](ChannelId channel) const { return values[IndexOf(channel)]; }
  constexpr auto begin() { return values.begin(); }
  constexpr auto end() { return values.end(); }
  constexpr auto begin() const { return values.begin(); }
  constexpr auto end() const { return values.end(); }
  bool operator==(const ChannelMap&) const = default;
};

// One item of an instrument's range choice: its caption and the scale ends it
// gives the gauge. The maximum is set first, then the minimum where there is
// one, so that no step puts a meter's maximum below its minimum.
struct RangeItem {
  QStringView caption;
  double max;
  std::optional<double> min;  // none: the gauge keeps its minimum
};

// The ends of a gauge's scale.
struct ScaleSpan {
  double min;
  double max;
};

inline constexpr std::array<RangeItem, 4> kVoltageRanges = {{
    {u"0-50V", 50, std::nullopt},
    {u"0-100V", 100, std::nullopt},
    {u"0-200V", 200, std::nullopt},
    {u"0-400V", 400, std::nullopt},
}};

// The middle item is the 50 A range; its caption has always read "0-50V".
inline constexpr std::array<RangeItem, 3> kCurrentRanges = {{
    {u"0-20A", 20, std::nullopt},
    {u"0-50V", 50, std::nullopt},
    {u"0-100A", 100, std::nullopt},
}};

// The battery current runs both ways; every span is symmetric about 0.
inline constexpr std::array<RangeItem, 3> kSignedCurrentRanges = {{
    {u"-20A - 20A", 20, -20},
    {u"-50A - 50V", 50, -50},
    {u"-100 - 100A", 100, -100},
}};

inline constexpr std::array<RangeItem, 4> kTemperatureRanges = {{
    {u"-50\u00B0C -  50\u00B0C", 50.0, -50.0},
    {u"-20\u00B0C -  100\u00B0C", 100.0, -20.0},
    {u"0\u00B0C -- 50\u00B0C", 50.0, 0.0},
    {u"0\u00B0C - 100\u00B0C", 100.0, 0.0},
}};

// Everything the program names per channel. Texts are the program's own:
// objectNames, hints, stored value names and captions. An empty text means the
// channel has no such thing (a thermometer has no AC/DC label, a meter no name
// label and no offset field).
struct ChannelInfo {
  ChannelId id;
  ChannelKind kind;

  // The measure panel's widgets.
  QStringView gauge;       // meter or thermometer
  QStringView readout;     // the numeric read-out
  QStringView enableBox;   // the "Enable" check box
  QStringView acDcLabel;   // the AC/DC label on a meter's face
  QStringView nameLabel;   // the label above a thermometer that shows its name
  QStringView gaugeHint;
  QStringView readoutHint;
  QStringView enableHint;  // empty: the box has no hint
  ScaleSpan initialScale;

  // The measurement settings dialog's controls.
  QStringView rangeGroup;   // the range choice; its initial caption is renameEntry + " range"
  QStringView renameEntry;  // the instrument's initial entry in the rename list
  QStringView acDcBox;
  std::span<const RangeItem> ranges;

  // The Input/Output panel's offset field of a thermometer, and how many
  // characters the user may type into it (0: no limit).
  QStringView offsetField;
  int offsetTypingLimit;

  // Stored values: the enable flag and the offset under the root key, the range
  // and AC/DC flag under the settings key, the name under the names key.
  QStringView enableValue;
  QStringView offsetValue;
  QStringView rangeValue;
  QStringView acDcValue;
  QStringView nameValue;
  // The instrument's caption at start and its first-run stored name.
  QStringView defaultName;

  // The header of the channel's column in the measurement log.
  QStringView logHeader;
};

inline constexpr std::array<ChannelInfo, kChannelCount> kChannels = {{
    {ChannelId::Volt1, ChannelKind::Voltage,
     u"Volt1", u"DigVmeter1", u"EnVolt1", u"V1AcDc", {},
     u"Displays analog value for  voltage", u"Displays digital value for solar voltage",
     u"Enables or disables Solar voltage measurement", {0, 100},
     u"V1Range", u"Voltage 1", u"AcDcV1", kVoltageRanges,
     {}, 0,
     u"Volt 1 enable", {}, u"Volt 1 range", u"Volt 1 AC/DC", u"Volt 1 name", u"Voltage 1",
     u"Solar Voltage"},
    {ChannelId::Volt2, ChannelKind::Voltage,
     u"Volt2", u"DigVmeter2", u"EnVolt2", u"V2AcDc", {},
     u"Displays analog value for  voltage", u"Displays digital value for battery voltage",
     u"Enables or disables Battery voltage measurement", {0, 100},
     u"V2Range", u"Voltage 2", u"AcDcV2", kVoltageRanges,
     {}, 0,
     u"Volt 2 enable", {}, u"Volt 2 range", u"Volt 2 AC/DC", u"Volt 2 name", u"Voltage 2",
     u"Battery voltage"},
    {ChannelId::Volt3, ChannelKind::Voltage,
     u"Volt3", u"DigVmeter3", u"EnVolt3", u"V3AcDc", {},
     u"Displays analog value for  voltage", u"Displays digital value for load voltage",
     u"Enables or disables Load voltage measurement", {0, 100},
     u"V3Range", u"Voltage 3", u"AcDcV3", kVoltageRanges,
     {}, 0,
     u"Volt 3 enable", {}, u"Volt 3 range", u"Volt 3 AC/DC", u"Volt 3 name", u"Voltage 3",
     u"Load voltage"},
    {ChannelId::Ampere1, ChannelKind::Current,
     u"Ameter1", u"DIgAmeter1", u"EnAmp1", u"A1AcDc", {},
     u"Displays analog value for  amperage", u"Displays digital value for solar amperage",
     u"Enables or disables Solar amperage measurement", {0, 100},
     u"A1Range", u"Amperage 1", u"AcDcA1", kCurrentRanges,
     {}, 0,
     u"Ampere 1 enable", {}, u"Ampere 1 range", u"Ampere 1 AC/DC", u"Ampere 1 name", u"Ampere 1",
     u"Solar amp"},
    {ChannelId::Ampere2, ChannelKind::Current,
     u"Ameter2", u"DIgAmeter2", u"EnAmp2", u"A2AcDc", {},
     u"Displays analog value for  amperage", u"Displays digital value for regulator amperage",
     u"Enables or disables regulator amperage measurement", {0, 100},
     u"A2Range", u"Amperage 2", u"AcDcA2", kCurrentRanges,
     {}, 0,
     u"Ampere 2 enable", {}, u"Ampere 2 range", u"Ampere 2 AC/DC", u"Ampere 2 name", u"Ampere 2",
     u"Reg amp"},
    // The battery current is the one signed scale; its Enable box has no hint.
    {ChannelId::Ampere3, ChannelKind::Current,
     u"Ameter3", u"DIgAmeter3", u"EnAmp3", u"A3AcDc", {},
     u"Displays analog value for  amperage", u"Displays digital value for battery amperage",
     {}, {-100, 100},
     u"A3Range", u"Amperage 3", u"AcDcA3", kSignedCurrentRanges,
     {}, 0,
     u"Ampere 3 enable", {}, u"Ampere 3 range", u"Ampere 3 AC/DC", u"Ampere 3 name", u"Ampere 3",
     u"Battery amp"},
    {ChannelId::Ampere4, ChannelKind::Current,
     u"Ameter4", u"DIgAmeter4", u"EnAmp4", u"A4AcDc", {},
     u"Displays analog value for  amperage", u"Displays digital value for load amperage",
     u"Enables or disables Load amperage measurement", {0, 100},
     u"A4Range", u"Amperage 4", u"AcDcA4", kCurrentRanges,
     {}, 0,
     u"Ampere 4 enable", {}, u"Ampere 4 range", u"Ampere 4 AC/DC", u"Ampere 4 name", u"Ampere 4",
     u"Load amp"},
    {ChannelId::Temp1, ChannelKind::Temperature,
     u"Thermo1", u"DigTemp1", u"EnTemp1", {}, u"Label1",
     u"Displays analog value for temperature 1", u"Displays digital value for temperature 1",
     u"Enables or disables temperature 1 measurement", {-20, 100},
     u"Temp1Range", u"Temp 1", {}, kTemperatureRanges,
     u"Tmp1", 4,
     u"Temperature 1 enable", u"Tmp1", u"Temp 1 range", {}, u"Temperature 1 name", u"Temp 1",
     u"Temperature 1"},
    {ChannelId::Temp2, ChannelKind::Temperature,
     u"Thermo2", u"Digtemp2", u"EnTemp2", {}, u"Label2",
     u"Displays analog value for temperature 2", u"Displays digital value for temperature 2",
     u"Enables or disables temperature 2 measurement", {-20, 100},
     u"Temp2Range", u"Temp 2", {}, kTemperatureRanges,
     u"Tmp2", 0,
     u"Temperature 2 enable", u"Tmp2", u"Temp 2 range", {}, u"Temperature 2 name", u"Temp 2",
     u"Temperature 2"},
}};

constexpr const ChannelInfo& Channel(ChannelId channel) { return kChannels[IndexOf(channel)]; }
constexpr ChannelKind KindOf(ChannelId channel) { return Channel(channel).kind; }
// Voltage and current channels carry an AC/DC flag; thermometers do not.
constexpr bool HasAcDcFlag(ChannelId channel) { return !Channel(channel).acDcValue.isEmpty(); }
// Temperature channels add the offset of their own field.
constexpr bool HasOffset(ChannelId channel) { return !Channel(channel).offsetValue.isEmpty(); }

// The caption of an AC/DC flag: "AC" when set, "DC" when cleared.
constexpr QStringView AcDcText(bool ac) { return ac ? QStringView(u"AC") : QStringView(u"DC"); }

static_assert([] {
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    if (IndexOf(kAllChannels[i]) != i || IndexOf(kChannels[i].id) != i) return false;
  }
  return true;
}());

}  // namespace orvex
