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
// objectNames, hints, stored value names and captions. A member left out of a
// row is empty: the channel has no such thing (a thermometer has no AC/DC
// label, a meter no name label and no offset field).
struct ChannelInfo {
  ChannelId id;
  ChannelKind kind;

  // The measure panel's widgets.
  QStringView gauge = {};      // meter or thermometer
  QStringView readout = {};    // the numeric read-out
  QStringView enableBox = {};  // the "Enable" check box
  QStringView acDcLabel = {};  // the AC/DC label on a meter's face
  QStringView nameLabel = {};  // the label above a thermometer that shows its name
  QStringView gaugeHint = {};
  QStringView readoutHint = {};
  QStringView enableHint = {};  // empty: the box has no hint
  ScaleSpan initialScale;

  // The measurement settings dialog's controls.
  QStringView rangeGroup = {};   // the range choice; its initial caption is renameEntry + " range"
  QStringView renameEntry = {};  // the instrument's initial entry in the rename list
  QStringView acDcBox = {};
  std::span<const RangeItem> ranges;

  // The Input/Output panel's offset field of a thermometer, and how many
  // characters the user may type into it (0: no limit).
  QStringView offsetField = {};
  int offsetTypingLimit = 0;

  // Stored values: the enable flag and the offset under the root key, the range
  // and AC/DC flag under the settings key, the name under the names key.
  QStringView enableValue = {};
  QStringView offsetValue = {};
  QStringView rangeValue = {};
  QStringView acDcValue = {};
  QStringView nameValue = {};
  // The instrument's caption at start and its first-run stored name.
  QStringView defaultName = {};

  // The header of the channel's column in the measurement log.
  QStringView logHeader = {};

  // The channel's stable id where other programs read it (the MQTT state and
  // topics): lower case ASCII, never translated or renamed.
  QStringView publishedId = {};
};

inline constexpr std::array<ChannelInfo, kChannelCount> kChannels = {{
    {.id = ChannelId::Volt1,
     .kind = ChannelKind::Voltage,
     .gauge = u"Volt1",
     .readout = u"DigVmeter1",
     .enableBox = u"EnVolt1",
     .acDcLabel = u"V1AcDc",
     .gaugeHint = u"Displays analog value for  voltage",
     .readoutHint = u"Displays digital value for solar voltage",
     .enableHint = u"Enables or disables Solar voltage measurement",
     .initialScale = {0, 100},
     .rangeGroup = u"V1Range",
     .renameEntry = u"Voltage 1",
     .acDcBox = u"AcDcV1",
     .ranges = kVoltageRanges,
     .enableValue = u"Volt 1 enable",
     .rangeValue = u"Volt 1 range",
     .acDcValue = u"Volt 1 AC/DC",
     .nameValue = u"Volt 1 name",
     .defaultName = u"Voltage 1",
     .logHeader = u"Solar Voltage",
     .publishedId = u"volt1"},
    {.id = ChannelId::Volt2,
     .kind = ChannelKind::Voltage,
     .gauge = u"Volt2",
     .readout = u"DigVmeter2",
     .enableBox = u"EnVolt2",
     .acDcLabel = u"V2AcDc",
     .gaugeHint = u"Displays analog value for  voltage",
     .readoutHint = u"Displays digital value for battery voltage",
     .enableHint = u"Enables or disables Battery voltage measurement",
     .initialScale = {0, 100},
     .rangeGroup = u"V2Range",
     .renameEntry = u"Voltage 2",
     .acDcBox = u"AcDcV2",
     .ranges = kVoltageRanges,
     .enableValue = u"Volt 2 enable",
     .rangeValue = u"Volt 2 range",
     .acDcValue = u"Volt 2 AC/DC",
     .nameValue = u"Volt 2 name",
     .defaultName = u"Voltage 2",
     .logHeader = u"Battery voltage",
     .publishedId = u"volt2"},
    {.id = ChannelId::Volt3,
     .kind = ChannelKind::Voltage,
     .gauge = u"Volt3",
     .readout = u"DigVmeter3",
     .enableBox = u"EnVolt3",
     .acDcLabel = u"V3AcDc",
     .gaugeHint = u"Displays analog value for  voltage",
     .readoutHint = u"Displays digital value for load voltage",
     .enableHint = u"Enables or disables Load voltage measurement",
     .initialScale = {0, 100},
     .rangeGroup = u"V3Range",
     .renameEntry = u"Voltage 3",
     .acDcBox = u"AcDcV3",
     .ranges = kVoltageRanges,
     .enableValue = u"Volt 3 enable",
     .rangeValue = u"Volt 3 range",
     .acDcValue = u"Volt 3 AC/DC",
     .nameValue = u"Volt 3 name",
     .defaultName = u"Voltage 3",
     .logHeader = u"Load voltage",
     .publishedId = u"volt3"},
    {.id = ChannelId::Ampere1,
     .kind = ChannelKind::Current,
     .gauge = u"Ameter1",
     .readout = u"DIgAmeter1",
     .enableBox = u"EnAmp1",
     .acDcLabel = u"A1AcDc",
     .gaugeHint = u"Displays analog value for  amperage",
     .readoutHint = u"Displays digital value for solar amperage",
     .enableHint = u"Enables or disables Solar amperage measurement",
     .initialScale = {0, 100},
     .rangeGroup = u"A1Range",
     .renameEntry = u"Amperage 1",
     .acDcBox = u"AcDcA1",
     .ranges = kCurrentRanges,
     .enableValue = u"Ampere 1 enable",
     .rangeValue = u"Ampere 1 range",
     .acDcValue = u"Ampere 1 AC/DC",
     .nameValue = u"Ampere 1 name",
     .defaultName = u"Ampere 1",
     .logHeader = u"Solar amp",
     .publishedId = u"ampere1"},
    {.id = ChannelId::Ampere2,
     .kind = ChannelKind::Current,
     .gauge = u"Ameter2",
     .readout = u"DIgAmeter2",
     .enableBox = u"EnAmp2",
     .acDcLabel = u"A2AcDc",
     .gaugeHint = u"Displays analog value for  amperage",
     .readoutHint = u"Displays digital value for regulator amperage",
     .enableHint = u"Enables or disables regulator amperage measurement",
     .initialScale = {0, 100},
     .rangeGroup = u"A2Range",
     .renameEntry = u"Amperage 2",
     .acDcBox = u"AcDcA2",
     .ranges = kCurrentRanges,
     .enableValue = u"Ampere 2 enable",
     .rangeValue = u"Ampere 2 range",
     .acDcValue = u"Ampere 2 AC/DC",
     .nameValue = u"Ampere 2 name",
     .defaultName = u"Ampere 2",
     .logHeader = u"Reg amp",
     .publishedId = u"ampere2"},
    // The battery current is the one signed scale; its Enable box has no hint.
    {.id = ChannelId::Ampere3,
     .kind = ChannelKind::Current,
     .gauge = u"Ameter3",
     .readout = u"DIgAmeter3",
     .enableBox = u"EnAmp3",
     .acDcLabel = u"A3AcDc",
     .gaugeHint = u"Displays analog value for  amperage",
     .readoutHint = u"Displays digital value for battery amperage",
     .initialScale = {-100, 100},
     .rangeGroup = u"A3Range",
     .renameEntry = u"Amperage 3",
     .acDcBox = u"AcDcA3",
     .ranges = kSignedCurrentRanges,
     .enableValue = u"Ampere 3 enable",
     .rangeValue = u"Ampere 3 range",
     .acDcValue = u"Ampere 3 AC/DC",
     .nameValue = u"Ampere 3 name",
     .defaultName = u"Ampere 3",
     .logHeader = u"Battery amp",
     .publishedId = u"ampere3"},
    {.id = ChannelId::Ampere4,
     .kind = ChannelKind::Current,
     .gauge = u"Ameter4",
     .readout = u"DIgAmeter4",
     .enableBox = u"EnAmp4",
     .acDcLabel = u"A4AcDc",
     .gaugeHint = u"Displays analog value for  amperage",
     .readoutHint = u"Displays digital value for load amperage",
     .enableHint = u"Enables or disables Load amperage measurement",
     .initialScale = {0, 100},
     .rangeGroup = u"A4Range",
     .renameEntry = u"Amperage 4",
     .acDcBox = u"AcDcA4",
     .ranges = kCurrentRanges,
     .enableValue = u"Ampere 4 enable",
     .rangeValue = u"Ampere 4 range",
     .acDcValue = u"Ampere 4 AC/DC",
     .nameValue = u"Ampere 4 name",
     .defaultName = u"Ampere 4",
     .logHeader = u"Load amp",
     .publishedId = u"ampere4"},
    {.id = ChannelId::Temp1,
     .kind = ChannelKind::Temperature,
     .gauge = u"Thermo1",
     .readout = u"DigTemp1",
     .enableBox = u"EnTemp1",
     .nameLabel = u"Label1",
     .gaugeHint = u"Displays analog value for temperature 1",
     .readoutHint = u"Displays digital value for temperature 1",
     .enableHint = u"Enables or disables temperature 1 measurement",
     .initialScale = {-20, 100},
     .rangeGroup = u"Temp1Range",
     .renameEntry = u"Temp 1",
     .ranges = kTemperatureRanges,
     .offsetField = u"Tmp1",
     .offsetTypingLimit = 4,
     .enableValue = u"Temperature 1 enable",
     .offsetValue = u"Tmp1",
     .rangeValue = u"Temp 1 range",
     .nameValue = u"Temperature 1 name",
     .defaultName = u"Temp 1",
     .logHeader = u"Temperature 1",
     .publishedId = u"temp1"},
    {.id = ChannelId::Temp2,
     .kind = ChannelKind::Temperature,
     .gauge = u"Thermo2",
     .readout = u"Digtemp2",
     .enableBox = u"EnTemp2",
     .nameLabel = u"Label2",
     .gaugeHint = u"Displays analog value for temperature 2",
     .readoutHint = u"Displays digital value for temperature 2",
     .enableHint = u"Enables or disables temperature 2 measurement",
     .initialScale = {-20, 100},
     .rangeGroup = u"Temp2Range",
     .renameEntry = u"Temp 2",
     .ranges = kTemperatureRanges,
     .offsetField = u"Tmp2",
     .enableValue = u"Temperature 2 enable",
     .offsetValue = u"Tmp2",
     .rangeValue = u"Temp 2 range",
     .nameValue = u"Temperature 2 name",
     .defaultName = u"Temp 2",
     .logHeader = u"Temperature 2",
     .publishedId = u"temp2"},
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
