/*
 * Tests how raw measurement frames become readings. It covers big-endian decoding of the nine
 * 16-bit fields, the value, rounded position and cut text of each channel kind, the parity refresh
 * rule, whole-frame computation with locale-parsed temperature offsets, and the offset parser.
 * Worked examples pin single cases. The reference namespace then recomputes every raw value of
 * every kind, and a spread of floats across the whole range, with exact 128-bit integer arithmetic
 * written apart from the code under test.
 */
#include "device/measurement_frame.h"

#include "core/error.h"
#include "support/test_printers.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace orvex {
namespace {

// Separators handed to ComputeReading and ReadoutText; kComma pairs with CommaLocale and kStop
// with StopLocale.
const QChar kComma(u',');
const QChar kStop(u'.');

// Names for the test names CTest lists.
const char* ChannelName(ChannelId channel) {
  // Indexed by the ChannelId value, so the order must match the enumeration: Volt1 at 0 through
  // Temp2 at 8.
  static const char* const names[] = {"Volt1",   "Volt2",   "Volt3", "Ampere1", "Ampere2",
                                      "Ampere3", "Ampere4", "Temp1", "Temp2"};
  return names[static_cast<int>(channel)];
}
const char* KindName(ChannelKind kind) {
  static const char* const names[] = {"Voltage", "Current", "Temperature"};
  return names[static_cast<int>(kind)];
}

// Packs nine raw values into a frame with the high byte first, the inverse of DecodeFrame; a first
// value of 258 gives the bytes 0x01, 0x02.
std::array<std::uint8_t, kFrameSize> FrameOf(const std::array<std::uint16_t, kChannelCount>& raw) {
  std::array<std::uint8_t, kFrameSize> bytes{};
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(raw[i] >> 8);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(raw[i] & 0xFF);
  }
  return bytes;
}

// German writes a decimal comma and US English a full stop. ComputeFrame and ParseOffsetText read
// offset texts in the locale they are given.
QLocale CommaLocale() { return QLocale(QLocale::German, QLocale::Germany); }
QLocale StopLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }

// ---------------------------------------------------------------------------
// Decoding

TEST(DecodeFrameTest, FieldsAreBigEndianInChannelOrder) {
  std::array<std::uint8_t, kFrameSize> bytes{};
  // Bytes 6 and 7 are the fourth field, Ampere1: 0x01 × 256 + 0x02 = 258.
  bytes[6] = 0x01;
  bytes[7] = 0x02;
  EXPECT_EQ(DecodeFrame(bytes)[ChannelId::Ampere1], 258);

  const std::array<std::uint8_t, kFrameSize> mixed = {0x00, 0x01, 0x00, 0x02, 0x00, 0x03,
                                                      0x10, 0x04, 0x20, 0x05, 0x30, 0x06,
                                                      0x40, 0x07, 0x80, 0x08, 0xFF, 0xFF};
  // Each pair is read high byte first, so 0x80, 0x08 gives 0x8008 and 0xFF, 0xFF gives 65535: all
  // 16 bits count.
  const ChannelMap<std::uint16_t> expected = {
      {1, 2, 3, 0x1004, 0x2005, 0x3006, 0x4007, 0x8008, 0xFFFF}};
  EXPECT_EQ(DecodeFrame(mixed), expected);
}

TEST(ChannelKindTest, KindsFollowTheChannelOrder) {
  const std::array<ChannelKind, kChannelCount> kinds = {
      ChannelKind::Voltage, ChannelKind::Voltage,     ChannelKind::Voltage,
      ChannelKind::Current, ChannelKind::Current,     ChannelKind::Current,
      ChannelKind::Current, ChannelKind::Temperature, ChannelKind::Temperature};
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    // Also checks that kAllChannels lists channels in enumeration order, which the index-based
    // tables below assume.
    EXPECT_EQ(static_cast<std::size_t>(kAllChannels[i]), i);
    EXPECT_EQ(KindOf(kAllChannels[i]), kinds[i]) << "channel " << i;
  }
}

// ---------------------------------------------------------------------------
// Readings: the worked examples

struct ReadingCase {
  // One worked example: the raw count and offset go in, and the float value, rounded position and
  // display text are expected out.
  ChannelId channel;
  std::uint16_t raw;
  long double offset;
  QChar separator;
  float value;
  std::int32_t position;
  const char16_t* text;
};

void PrintTo(const ReadingCase& c, std::ostream* os) {
  *os << ChannelName(c.channel) << " raw " << c.raw << " offset " << static_cast<double>(c.offset)
      << " separator " << static_cast<char>(c.separator.unicode());
}

class ReadingExamples : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ReadingExamples, ValuePositionAndText) {
  const ReadingCase& c = GetParam();
  const ChannelReading reading = ComputeReading(c.channel, c.raw, c.offset, c.separator);
  // Compares bit patterns, so the float must match exactly, sign of zero included, rather than
  // merely compare equal.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(reading.value), std::bit_cast<std::uint32_t>(c.value))
      << "value " << reading.value << " expected " << c.value;
  EXPECT_EQ(reading.position, c.position);
  EXPECT_EQ(reading.text, QString::fromUtf16(c.text));
}

// A voltage is (raw × 3.3 / 4096 − 0.15) × 30: raw 0 gives −4.5, and raw 2048 gives (1.65 − 0.15)
// × 30 = 45. Positions round to nearest with ties to even (−4.5 → −4). Texts keep at most 15
// significant digits, so 1579.475830078125 shows as 1579,47583007813.
INSTANTIATE_TEST_SUITE_P(
    Voltage, ReadingExamples,
    ::testing::Values(
        ReadingCase{ChannelId::Volt1, 0, 0, kComma, -4.5f, -4, u"-4,5"},
        ReadingCase{ChannelId::Volt2, 1000, 0, kComma, 19.669921875f, 20, u"19,669921875"},
        ReadingCase{ChannelId::Volt3, 2048, 0, kComma, 45.0f, 45, u"45"},
        ReadingCase{ChannelId::Volt1, 4095, 0, kComma, 94.475830078125f, 94, u"94,475830078125"},
        ReadingCase{ChannelId::Volt1, 4096, 0, kComma, 94.5f, 94, u"94,5"},
        ReadingCase{ChannelId::Volt1, 65535, 0, kComma, 1579.475830078125f, 1579,
                    u"1579,47583007813"},
        ReadingCase{ChannelId::Volt1, 186, 0, kComma, -0.0043946206569671630859375f, 0,
                    u"-0,00439462065696716"},
        // Needs the extended-precision steps and the held 0.15; in double
        // precision this would read "0,55151379108429".
        ReadingCase{ChannelId::Volt1, 209, 0, kComma, 0.551513731479644775390625f, 1,
                    u"0,551513731479645"},
        ReadingCase{ChannelId::Volt1, 1000, 0, kStop, 19.669921875f, 20, u"19.669921875"}));

INSTANTIATE_TEST_SUITE_P(
    Current, ReadingExamples,
    ::testing::Values(ReadingCase{ChannelId::Ampere1, 0, 0, kComma, 0.0f, 0, u"0"},
                      ReadingCase{ChannelId::Ampere2, 1, 0, kComma, 0.0008056640625f, 0, u"0,0"},
                      ReadingCase{ChannelId::Ampere3, 1000, 0, kComma, 0.8056640625f, 1, u"0,8"},
                      ReadingCase{ChannelId::Ampere4, 20480, 0, kComma, 16.5f, 16, u"16,"},
                      ReadingCase{ChannelId::Ampere1, 4095, 0, kComma, 3.2991943359375f, 3, u"3,2"},
                      ReadingCase{ChannelId::Ampere1, 65535, 0, kComma, 52.7991943359375f, 53,
                                  u"52,"},
                      ReadingCase{ChannelId::Ampere1, 1000, 0, kStop, 0.8056640625f, 1, u"0.8"},
                      ReadingCase{ChannelId::Ampere1, 20480, 0, kStop, 16.5f, 16, u"16."}));

// A temperature is raw / 16 plus the offset, and its text is cut to four characters. Raw 392 gives
// 24.5 with position 24, but raw 408 gives 25.5 with position 26 (ties to even). Raw 65535 gives
// 4095.9375, which shows as "4095" yet has position 4096.
INSTANTIATE_TEST_SUITE_P(
    Temperature, ReadingExamples,
    ::testing::Values(ReadingCase{ChannelId::Temp1, 0, 0, kComma, 0.0f, 0, u"0"},
                      ReadingCase{ChannelId::Temp1, 392, 0, kComma, 24.5f, 24, u"24,5"},
                      ReadingCase{ChannelId::Temp2, 408, 0, kComma, 25.5f, 26, u"25,5"},
                      ReadingCase{ChannelId::Temp1, 400, 0, kComma, 25.0f, 25, u"25"},
                      ReadingCase{ChannelId::Temp1, 401, 0, kComma, 25.0625f, 25, u"25,0"},
                      ReadingCase{ChannelId::Temp1, 65535, 0, kComma, 4095.9375f, 4096, u"4095"},
                      ReadingCase{ChannelId::Temp1, 400, -1.5L, kComma, 23.5f, 24, u"23,5"},
                      ReadingCase{ChannelId::Temp2, 4000, 2.5L, kComma, 252.5f, 252, u"252,"},
                      // The offset is held in single precision: 1e-5 becomes
                      // 9,99999974737875E-6 before the cut.
                      ReadingCase{ChannelId::Temp1, 0, 1e-5L, kComma, 1e-5f, 0, u"9,99"},
                      ReadingCase{ChannelId::Temp1, 0, -12.25L, kComma, -12.25f, -12, u"-12,"},
                      ReadingCase{ChannelId::Temp1, 392, 0, kStop, 24.5f, 24, u"24.5"}));

TEST(ComputeReadingTest, OffsetIsRoundedToSinglePrecisionBeforeTheSum) {
  // 0.1 held as a float is 0.100000001490116...; raw 1 adds 0.0625 in extended
  // precision and the sum is rounded to single once.
  const ChannelReading reading = ComputeReading(ChannelId::Temp1, 1, 0.1L, kComma);
  // The expected value repeats the rule: the float offset is widened, 0.0625 is added in long
  // double, and the sum is rounded to float once. The text is the first four characters of about
  // 0,1625.
  EXPECT_EQ(reading.value, static_cast<float>(0.0625L + static_cast<long double>(0.1f)));
  EXPECT_EQ(reading.text, QStringLiteral("0,16"));
}

TEST(ComputeReadingTest, OffsetOnlyMattersForTemperatures) {
  // An offset of 100 leaves voltage and current texts exactly as they are with offset 0 in the
  // examples above.
  EXPECT_EQ(ComputeReading(ChannelId::Volt1, 1000, 100.0L, kComma).text,
            QStringLiteral("19,669921875"));
  EXPECT_EQ(ComputeReading(ChannelId::Ampere1, 1000, 100.0L, kComma).text, QStringLiteral("0,8"));
}

TEST(ComputeReadingTest, HugeOffsetSaturatesThePositionAndOverflowIsAnError) {
  // An offset of 3e38 still fits a float, so a reading exists, with its position clamped to
  // INT32_MAX and its text cut to four characters; −3e10 clamps to INT32_MIN. An offset of 1e39
  // exceeds the float range and must throw Error instead of giving a reading.
  const ChannelReading huge = ComputeReading(ChannelId::Temp1, 0, 3e38L, kComma);
  EXPECT_EQ(huge.position, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(huge.text, QStringLiteral("3,00"));
  EXPECT_EQ(ComputeReading(ChannelId::Temp1, 0, -3e10L, kComma).position,
            std::numeric_limits<std::int32_t>::min());

  try {
    ComputeReading(ChannelId::Temp2, 100, 1e39L, kComma);
    FAIL() << "an offset beyond single precision must not give a reading";
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), QStringLiteral("Floating point overflow"));
  }
}

// ---------------------------------------------------------------------------
// Read-out text of arbitrary values

struct TextCase {
  ChannelKind kind;
  float value;
  const char16_t* text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  // Nine significant digits tell every float apart.
  *os << KindName(c.kind) << ' ' << std::setprecision(std::numeric_limits<float>::max_digits10)
      << c.value;
}

class ReadoutTextExamples : public ::testing::TestWithParam<TextCase> {};

// ReadoutText writes at most 15 significant digits, in plain notation while the decimal exponent
// allows it and with E otherwise. It then applies the same per-kind cut as ComputeReading.
TEST_P(ReadoutTextExamples, GeneralFormatThenCut) {
  const TextCase& c = GetParam();
  EXPECT_EQ(ReadoutText(c.kind, c.value, kComma), QString::fromUtf16(c.text))
      << "value " << c.value;
}

// Plain notation reaches up to 15 integer digits (1e14f → 100000000376832) and down to three zeros
// after the separator (0x1p-13f → 0,0001220703125). 0.0001f, slightly below 1e-4, and 2^50 with 16
// digits switch to E notation. Negative zero prints as "0".
INSTANTIATE_TEST_SUITE_P(
    Formats, ReadoutTextExamples,
    ::testing::Values(
        TextCase{ChannelKind::Voltage, 0.0f, u"0"}, TextCase{ChannelKind::Voltage, -0.0f, u"0"},
        TextCase{ChannelKind::Voltage, 1.0f, u"1"}, TextCase{ChannelKind::Voltage, -2.0f, u"-2"},
        TextCase{ChannelKind::Voltage, 0x1p-13f, u"0,0001220703125"},
        TextCase{ChannelKind::Voltage, 0.0001f, u"9,99999974737875E-5"},
        TextCase{ChannelKind::Voltage, 0.5f, u"0,5"},
        TextCase{ChannelKind::Voltage, 100.0f, u"100"},
        TextCase{ChannelKind::Voltage, 1e14f, u"100000000376832"},
        TextCase{ChannelKind::Voltage, 1e15f, u"999999986991104"},
        TextCase{ChannelKind::Voltage, 0x1p50f, u"1,12589990684262E15"},
        TextCase{ChannelKind::Voltage, 1e16f, u"1,00000002725642E16"},
        TextCase{ChannelKind::Voltage, 1.5e30f, u"1,49999994701334E30"},
        TextCase{ChannelKind::Voltage, 1e-30f, u"1,00000000317108E-30"},
        TextCase{ChannelKind::Voltage, -1e-5f, u"-9,99999974737875E-6"},
        // 2^-26 = 1.490116119384765625E-8: the 18-digit rounding is a tie kept
        // even (…62), then the 16th digit 5 rounds up.
        TextCase{ChannelKind::Voltage, 0x1p-26f, u"1,49011611938477E-8"},
        // 0.000491042213980108499527…: 18 digits round to …108500, so the cut
        // rounds up, where rounding straight to 15 digits would not.
        TextCase{ChannelKind::Voltage, 8436041 * 0x1p-34f, u"0,000491042213980109"},
        TextCase{ChannelKind::Voltage, 8478333 * 0x1p-45f, u"2,40968716980206E-7"},
        TextCase{ChannelKind::Voltage, 0x1p-149f, u"1,40129846432482E-45"},
        TextCase{ChannelKind::Voltage, std::numeric_limits<float>::max(), u"3,40282346638529E38"},
        TextCase{ChannelKind::Current, -0.5f, u"-0,"}, TextCase{ChannelKind::Current, 5.0f, u"5"},
        TextCase{ChannelKind::Current, 1e-5f, u"9,9"},
        TextCase{ChannelKind::Temperature, 123456.0f, u"1234"},
        TextCase{ChannelKind::Temperature, -0.125f, u"-0,1"}));

TEST(ReadoutTextTest, NonFiniteValuesAreErrors) {
  // Infinity and NaN have no text: ReadoutText throws Error for both.
  EXPECT_THROW(ReadoutText(ChannelKind::Voltage, std::numeric_limits<float>::infinity(), kComma),
               Error);
  EXPECT_THROW(ReadoutText(ChannelKind::Current, std::numeric_limits<float>::quiet_NaN(), kComma),
               Error);
}

TEST(IdleTextTest, IsOneTextPerKind) {
  // IdleText takes only the kind, so each kind has one fixed text regardless of any value or
  // separator.
  EXPECT_EQ(IdleText(ChannelKind::Voltage), QStringLiteral("0,0"));
  EXPECT_EQ(IdleText(ChannelKind::Current), QStringLiteral("0,0"));
  EXPECT_EQ(IdleText(ChannelKind::Temperature), QStringLiteral("0"));
}

// ---------------------------------------------------------------------------
// Refresh rule and the whole frame

TEST(RefreshRuleTest, VoltagesOnlyOnParityOneOthersWheneverEnabled) {
  struct Row {
    ChannelKind kind;
    bool enabled;
    int parity;
    bool refreshed;
  };
  // The rows cover each kind with both parities. A voltage refreshes only when enabled and the
  // parity is 1; currents and temperatures refresh whenever enabled.
  const Row rows[] = {
      {ChannelKind::Voltage, true, 1, true},     {ChannelKind::Voltage, true, 0, false},
      {ChannelKind::Voltage, false, 1, false},   {ChannelKind::Voltage, false, 0, false},
      {ChannelKind::Current, true, 0, true},     {ChannelKind::Current, true, 1, true},
      {ChannelKind::Current, false, 1, false},   {ChannelKind::Temperature, true, 0, true},
      {ChannelKind::Temperature, true, 1, true}, {ChannelKind::Temperature, false, 0, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(IsRefreshed(row.kind, row.enabled, row.parity), row.refreshed)
        << "kind " << static_cast<int>(row.kind) << " enabled " << row.enabled << " parity "
        << row.parity;
  }
}

ChannelMap<bool> AllEnabled() {
  ChannelMap<bool> enabled;
  // Sets every flag of a default ChannelMap<bool> to true.
  for (bool& flag : enabled) flag = true;
  return enabled;
}

ChannelMap<QString> Offsets(const QString& temp1, const QString& temp2) {
  // Only the two thermometer entries carry text; the other channels keep empty strings.
  ChannelMap<QString> texts;
  texts[ChannelId::Temp1] = temp1;
  texts[ChannelId::Temp2] = temp2;
  return texts;
}

TEST(ComputeFrameTest, AllZeroFrameWithEveryChannelEnabled) {
  const std::array<std::uint8_t, kFrameSize> zero{};
  // With every byte zero and parity 1, each channel has a reading. Voltages sit at their floor of
  // −4,5 (position −4), and currents and temperatures read 0, since the offsets "0" add nothing.
  const FrameReadings result =
      ComputeFrame(zero, AllEnabled(), Offsets("0", "0"), 1, CommaLocale());
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(result.parity, 1);
  for (ChannelId channel : kAllChannels) {
    ASSERT_TRUE(result.readings[channel].has_value()) << "channel " << IndexOf(channel);
    const ChannelReading& r = *result.readings[channel];
    switch (KindOf(channel)) {
      case ChannelKind::Voltage:
        EXPECT_EQ(r.text, QStringLiteral("-4,5"));
        EXPECT_EQ(r.position, -4);
        break;
      case ChannelKind::Current:
      case ChannelKind::Temperature:
        EXPECT_EQ(r.text, QStringLiteral("0"));
        EXPECT_EQ(r.position, 0);
        break;
    }
  }
}

TEST(ComputeFrameTest, EachChannelReadsItsOwnFieldAndEachThermometerItsOwnOffset) {
  // The field values are those of the worked examples above, so each channel's expected text shows
  // it read its own two bytes. Temp1 uses offset −1,5 (400 → 23,5), and Temp2 uses " 2,5 " with
  // spaces (4000 → 252,5, cut to "252,").
  const auto bytes = FrameOf({1000, 2048, 4096, 1, 1000, 20480, 65535, 400, 4000});
  const FrameReadings result =
      ComputeFrame(bytes, AllEnabled(), Offsets("-1,5", " 2,5 "), 1, CommaLocale());
  const char16_t* texts[] = {u"19,669921875", u"45",  u"94,5", u"0,0", u"0,8",
                             u"16,",          u"52,", u"23,5", u"252,"};
  const std::int32_t positions[] = {20, 45, 94, 0, 1, 16, 53, 24, 252};
  const std::uint16_t raw[] = {1000, 2048, 4096, 1, 1000, 20480, 65535, 400, 4000};
  for (ChannelId channel : kAllChannels) {
    const std::size_t i = IndexOf(channel);
    EXPECT_EQ(result.raw[channel], raw[i]) << "channel " << i;
    ASSERT_TRUE(result.readings[channel].has_value()) << "channel " << i;
    EXPECT_EQ(result.readings[channel]->text, QString::fromUtf16(texts[i])) << "channel " << i;
    EXPECT_EQ(result.readings[channel]->position, positions[i]) << "channel " << i;
  }
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), result.bytes.begin()));
  // The frame keeps the offset texts as given, spaces included, alongside their parsed values.
  EXPECT_EQ(result.offsetTexts, Offsets("-1,5", " 2,5 "));
  EXPECT_EQ(result.offsets[ChannelId::Temp1], -1.5L);
  EXPECT_EQ(result.offsets[ChannelId::Temp2], 2.5L);
  EXPECT_TRUE(result.complete);
  EXPECT_TRUE(result.error.isEmpty());
}

TEST(ComputeFrameTest, DisabledChannelsAndVoltagesOnParityZeroStayEmpty) {
  const auto bytes = FrameOf({1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000});
  // Alternating flags disable Volt2, Ampere1, Ampere3 and Temp1. Temp1's offset text is no number,
  // so the frames can only complete because a disabled thermometer's offset is skipped. Odd frames
  // read exactly the enabled channels, and even frames also drop the voltages.
  const ChannelMap<bool> enabled = {{true, false, true, false, true, false, true, false, true}};
  // A disabled thermometer's offset is never read: its text does not matter.
  const ChannelMap<QString> offsets = Offsets("not a number", "0");
  const FrameReadings even = ComputeFrame(bytes, enabled, offsets, 0, CommaLocale());
  const FrameReadings odd = ComputeFrame(bytes, enabled, offsets, 1, CommaLocale());
  EXPECT_TRUE(even.complete && odd.complete);
  EXPECT_EQ(even.enabled, enabled);
  EXPECT_FALSE(odd.offsets[ChannelId::Temp1].has_value());
  for (ChannelId channel : kAllChannels) {
    const bool voltage = KindOf(channel) == ChannelKind::Voltage;
    EXPECT_EQ(odd.readings[channel].has_value(), enabled[channel]) << IndexOf(channel);
    EXPECT_EQ(even.readings[channel].has_value(), enabled[channel] && !voltage) << IndexOf(channel);
  }
}

TEST(ComputeFrameTest, VoltagesFollowEverySecondFrameFromTheFirst) {
  const auto bytes = FrameOf({2048, 2048, 2048, 0, 0, 0, 0, 0, 0});
  // Starting from parity 0 and stepping with NextParity after each frame, voltages appear on
  // frames 2, 4 and 6, while currents appear on every frame.
  int parity = 0;  // as when the session is created
  for (int frame = 1; frame <= 6; ++frame) {
    const FrameReadings result =
        ComputeFrame(bytes, AllEnabled(), Offsets("0", "0"), parity, CommaLocale());
    EXPECT_EQ(result.readings[ChannelId::Volt1].has_value(), frame % 2 == 0) << "frame " << frame;
    EXPECT_TRUE(result.readings[ChannelId::Ampere1].has_value()) << "frame " << frame;
    ASSERT_TRUE(result.complete);
    parity = NextParity(parity);
  }
}

// A text that is no number stops the frame at its channel: what came before
// stands, nothing after it is computed.
struct StoppedFrame {
  const char* name;
  const char16_t* temp1;
  const char16_t* temp2;
  ChannelId stoppedAt;
  const char16_t* error;
};

void PrintTo(const StoppedFrame& row, std::ostream* os) { *os << row.name; }

class StoppedFrameTest : public ::testing::TestWithParam<StoppedFrame> {};

// All channels are enabled and the parity is 1, so each channel before the stopping one must have
// a reading and none from it on. A bad Temp2, for example, keeps indices 0 to 7 and drops 8. The
// frame is marked incomplete and carries the error text.
TEST_P(StoppedFrameTest, KeepsTheReadingsBeforeTheFailingChannel) {
  const StoppedFrame& row = GetParam();
  const auto bytes = FrameOf({1000, 1000, 1000, 1000, 1000, 1000, 1000, 400, 400});
  const FrameReadings result = ComputeFrame(
      bytes, AllEnabled(), Offsets(QString::fromUtf16(row.temp1), QString::fromUtf16(row.temp2)), 1,
      CommaLocale());
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.error, QString::fromUtf16(row.error));
  for (ChannelId channel : kAllChannels) {
    EXPECT_EQ(result.readings[channel].has_value(), IndexOf(channel) < IndexOf(row.stoppedAt))
        << "channel " << IndexOf(channel);
  }
}

// The empty prefix leaves the instance names to the lambda, which uses each row's name. A full
// stop is refused in the comma locale, and 1E39 parses but overflows the float offset.
INSTANTIATE_TEST_SUITE_P(
    , StoppedFrameTest,
    ::testing::Values(StoppedFrame{"Temp1FullStopInACommaLocale", u"1.5", u"0", ChannelId::Temp1,
                                   u"'1.5' is not a valid floating point value"},
                      StoppedFrame{"Temp1Empty", u"", u"0", ChannelId::Temp1,
                                   u"'' is not a valid floating point value"},
                      StoppedFrame{"Temp2Only", u"0", u"x", ChannelId::Temp2,
                                   u"'x' is not a valid floating point value"},
                      StoppedFrame{"Temp2BeyondSinglePrecision", u"0", u"1E39", ChannelId::Temp2,
                                   u"Floating point overflow"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Offset texts

struct ParseCase {
  const char16_t* text;
  long double value;
};

TEST(ParseOffsetTextTest, AcceptsLocaleNumbers) {
  // Comma-locale texts that must be accepted: surrounding spaces, a leading sign, an exponent with
  // either case of e, and a missing integer or fraction part. 1e-5000 underflows to 0 instead of
  // failing, and digits beyond long double precision round to 0,1.
  const ParseCase comma[] = {
      {u"0", 0.0L},
      {u"-1,5", -1.5L},
      {u" 2,5 ", 2.5L},
      {u"1e3", 1000.0L},
      {u"+3", 3.0L},
      {u"1,5E-2", 0.015L},
      {u"-2,5e+1", -25.0L},
      {u",5", 0.5L},
      {u"5,", 5.0L},
      {u"0,1", 0.1L},
      {u"0,00001", 1e-5L},
      {u"  -0,0625", -0.0625L},
      {u"273,15", 273.15L},
      {u"1e-5000", 0.0L},
      {u"0,1000000000000000000000000000000000000001", 0.1L},
  };
  for (const ParseCase& c : comma) {
    EXPECT_EQ(ParseOffsetText(QString::fromUtf16(c.text), CommaLocale()), c.value)
        << QString::fromUtf16(c.text).toStdString();
  }
  const ParseCase stop[] = {{u"1.5", 1.5L}, {u"-0.25", -0.25L}, {u" 12.5e1 ", 125.0L}};
  for (const ParseCase& c : stop) {
    EXPECT_EQ(ParseOffsetText(QString::fromUtf16(c.text), StopLocale()), c.value)
        << QString::fromUtf16(c.text).toStdString();
  }
}

TEST(ParseOffsetTextTest, RejectsAnythingElseWithTheConversionError) {
  struct Row {
    const char16_t* text;
    bool commaLocale;
  };
  // Rejected texts: empty or blank ones, the other locale's separator, group separators (1.000,5
  // and 1 000), incomplete exponents, doubled or detached signs, hexadecimal, inf, nan and
  // 1e99999. Every rejection must give the same message quoting the text.
  const Row rows[] = {
      {u"", true},      {u"   ", true},      {u"1.5", true},     {u"1,2,3", true},
      {u"+", true},     {u"-", true},        {u",", true},       {u"1.000,5", true},
      {u"1 000", true}, {u"1e", true},       {u"1e+", true},     {u"e3", true},
      {u"--1", true},   {u"- 1", true},      {u"1,5x", true},    {u"0x10", true},
      {u"inf", true},   {u"nan", true},      {u"1e99999", true}, {u"\uFF11", true},
      {u"1,5", false},  {u"1,000.5", false}, {u"1.2.3", false},
  };
  for (const Row& row : rows) {
    const QString text = QString::fromUtf16(row.text);
    try {
      ParseOffsetText(text, row.commaLocale ? CommaLocale() : StopLocale());
      ADD_FAILURE() << "accepted '" << text.toStdString() << "'";
    } catch (const Error& e) {
      EXPECT_EQ(e.text(),
                QLatin1Char('\'') + text + QStringLiteral("' is not a valid floating point value"));
    }
  }
}

TEST(ParseOffsetTextTest, DoesNotDependOnTheProcessLocale) {
  // QApplication may switch the C library to the user's locale; a comma
  // locale there must not change what the parser reads.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  const char* commaLocale = nullptr;
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "fr_FR.utf8", "de_DE"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      commaLocale = name;
      break;
    }
  }
  if (commaLocale == nullptr) GTEST_SKIP() << "no C library locale with a decimal comma installed";
  const long double comma = ParseOffsetText(QStringLiteral("2,5"), CommaLocale());
  const long double stop = ParseOffsetText(QStringLiteral("2.5"), StopLocale());
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(comma, 2.5L);
  EXPECT_EQ(stop, 2.5L);
}

// ---------------------------------------------------------------------------
// Every raw value of every kind against a reference written independently:
// exact integer arithmetic on binary significands, rounding by hand, and the
// text from the exact decimal expansion of the float, handled as a string.

namespace reference {

// __int128 is a GCC and Clang extension, and __extension__ keeps pedantic builds from warning
// about it. 128 bits hold products such as a 64-bit mantissa times 65535 exactly.
__extension__ typedef unsigned __int128 u128;
__extension__ typedef __int128 i128;

// (-1)^negative * mantissa * 2^exp2, exactly.
struct Exact {
  bool negative = false;
  u128 mantissa = 0;
  int exp2 = 0;
};

// Number of significant bits, 0 for 0; 258 gives 9.
int BitWidth(u128 x) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<std::uint64_t>(x));
}

// Round to `bits` significant bits, to nearest with ties to even.
Exact RoundTo(Exact x, int bits) {
  // Drops width − bits low bits and rounds to nearest with ties to even. For example, 11 (1011b)
  // to 3 bits is a tie on the odd 101b, so it becomes 110b × 2 = 12. When rounding up carries into
  // a new bit, as 1111b to 3 bits gives 1000b, one more bit is dropped. That is exact, because the
  // low bit is 0.
  const int width = BitWidth(x.mantissa);
  if (width <= bits) return x;
  int drop = width - bits;
  u128 kept = x.mantissa >> drop;
  const u128 rest = x.mantissa - (kept << drop);
  const u128 half = u128{1} << (drop - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  if (BitWidth(kept) > bits) {  // carried into a new power of two; the low bit is 0
    kept >>= 1;
    ++drop;
  }
  return {x.negative, kept, x.exp2 + drop};
}

Exact Add(Exact a, Exact b) {
  // Aligns both values to the smaller exponent by shifting left, so the sum is exact while the
  // shifted mantissas fit 128 bits. With opposite signs it subtracts the smaller magnitude and
  // takes the sign of the larger.
  const int exp2 = std::min(a.exp2, b.exp2);
  const u128 am = a.mantissa << (a.exp2 - exp2);
  const u128 bm = b.mantissa << (b.exp2 - exp2);
  if (a.negative == b.negative) return {a.negative, am + bm, exp2};
  if (am >= bm) return {a.negative, am - bm, exp2};
  return {b.negative, bm - am, exp2};
}

Exact Negate(Exact x) { return {!x.negative, x.mantissa, x.exp2}; }

// The long double nearest to n / d * 2^exp2 for d odd, from the integer quotient.
Exact Nearest64(u128 n, u128 d, int exp2) {
  // With d odd, 2r never equals d, so rounding the quotient half up meets no tie; the quotient is
  // then rounded to 64 bits.
  u128 q = n / d;
  const u128 r = n % d;
  if (2 * r > d) ++q;
  return RoundTo({false, q, exp2}, 64);
}

// K = 3.3 / 4096 = 33 / (5 * 2^13) and 0.15 = 3 / (5 * 2^2), each to 64 bits.
const Exact kK = Nearest64(u128{33} << 61, 5, -74);
const Exact kZero15 = Nearest64(u128{3} << 64, 5, -66);

Exact FromLongDouble(long double x) {
  // Zero keeps its sign and has no exponent to find.
  if (x == 0) return {std::signbit(x), 0, 0};
  int exp2 = 0;
  // frexp gives a fraction in [0.5, 1). For a long double of at most 64 significand bits, scaling
  // it by 2^64 yields an integer, so the value is mantissa × 2^(exp2 − 64).
  const long double fraction = std::frexp(std::fabs(x), &exp2);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  return {x < 0, mantissa, exp2 - 64};
}

float ToFloat(Exact x) {
  // At most 24 bits fit a float significand, so the conversion is exact and ldexp only moves the
  // exponent.
  EXPECT_LE(BitWidth(x.mantissa), 24);
  const float magnitude =
      std::ldexp(static_cast<float>(static_cast<std::uint32_t>(x.mantissa)), x.exp2);
  return x.negative ? -magnitude : magnitude;
}

// Rounds to 64 bits and then to 24, the double rounding of a result held in extended precision and
// then stored as a float. It can differ from one direct rounding to 24 bits when the first
// rounding creates a tie.
Exact Single(Exact x) { return RoundTo(RoundTo(x, 64), 24); }

Exact ChannelValue(ChannelKind kind, std::uint16_t raw, long double offset) {
  switch (kind) {
    case ChannelKind::Voltage: {
      // Voltage: raw × K is rounded to float, the held 0.15 is subtracted with the difference
      // rounded to 64 bits, the mantissa is multiplied by 30 exactly, and the result is rounded to
      // float. Raw 0 thus gives −0.15 × 30 = −4.5.
      const Exact atInput = Single({false, raw * kK.mantissa, kK.exp2});
      Exact difference = RoundTo(Add(atInput, Negate(kZero15)), 64);
      difference.mantissa *= 30;
      return Single(difference);
    }
    case ChannelKind::Current:
      return Single({false, raw * kK.mantissa, kK.exp2});
    case ChannelKind::Temperature: {
      // The offset is first rounded to a float, and raw / 16 is exact as raw × 2^−4.
      const Exact userOffset = RoundTo(FromLongDouble(offset), 24);
      return Single(Add({false, raw, -4}, userOffset));
    }
  }
  return {};
}

std::int32_t Position(Exact x) {
  // Rounds the exact value to the nearest integer with ties to even, so 24.5 → 24 and 25.5 → 26. A
  // shift of 128 or more, which could not be done on a 128-bit value, gives 0.
  u128 whole = 0;
  if (x.exp2 >= 0) {
    whole = x.mantissa << x.exp2;
  } else {
    const int drop = -x.exp2;
    whole = drop >= 128 ? 0 : x.mantissa >> drop;
    const u128 rest = drop >= 128 ? x.mantissa : x.mantissa - (whole << drop);
    const u128 half = drop > 128 ? 0 : u128{1} << (drop - 1);
    if (drop <= 128 && (rest > half || (rest == half && (whole & 1) != 0))) ++whole;
  }
  const auto magnitude = static_cast<std::int64_t>(whole);
  return static_cast<std::int32_t>(x.negative ? -magnitude : magnitude);
}

// The exact decimal digits of a float as a string, with the place of the point:
// value = 0.digits * 10^exponent.
struct ExactDecimal {
  // Digits hold the exact decimal expansion, and the value is 0.digits × 10^exponent; 25.5 is
  // "255" with exponent 2.
  std::string digits;
  int exponent;
};

ExactDecimal Expand(Exact x) {
  // Base 10^9 limbs, least significant first.
  std::vector<std::uint64_t> limbs = {0};
  u128 m = x.mantissa;
  limbs.clear();
  while (m != 0) {
    limbs.push_back(static_cast<std::uint64_t>(m % 1'000'000'000));
    m /= 1'000'000'000;
  }
  const auto multiply = [&](std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs) {
      // Limbs stay below 10^9 and the factors are 2 or 5, so each product fits easily in 64 bits.
      const std::uint64_t product = limb * factor + carry;
      limb = product % 1'000'000'000;
      carry = product / 1'000'000'000;
    }
    while (carry != 0) {
      limbs.push_back(carry % 1'000'000'000);
      carry /= 1'000'000'000;
    }
  };
  int fractionDigits = 0;
  if (x.exp2 >= 0) {
    for (int i = 0; i < x.exp2; ++i) multiply(2);
  } else {
    for (int i = 0; i < -x.exp2; ++i) multiply(5);
    fractionDigits = -x.exp2;
  }
  // Every limb below the top one is padded to nine digits; only the top limb may be shorter, so
  // the string has no leading zero.
  std::string digits = std::to_string(limbs.back());
  for (auto it = limbs.rbegin() + 1; it != limbs.rend(); ++it) {
    const std::string part = std::to_string(*it);
    digits += std::string(9 - part.size(), '0') + part;
  }
  return {digits, static_cast<int>(digits.size()) - fractionDigits};
}

// Keeps the first `count` digits; adds one to them when `up`, carrying.
void Shorten(ExactDecimal& d, std::size_t count, bool up) {
  // Rounding up carries through nines. When every kept digit was 9, "999" becomes "000", a 1 is
  // prefixed, the last digit is dropped to restore the length, and the exponent rises: 0.999
  // rounded up becomes 0.100 × 10^1.
  d.digits.resize(count);
  if (!up) return;
  for (auto i = static_cast<int>(count) - 1; i >= 0; --i) {
    if (d.digits[i] != '9') {
      ++d.digits[i];
      return;
    }
    d.digits[i] = '0';
  }
  d.digits.insert(d.digits.begin(), '1');
  d.digits.pop_back();
  ++d.exponent;
}

// Builds the expected display text as a string from the exact decimal expansion, without any
// floating-point formatting.
QString Text(ChannelKind kind, Exact x, QChar separator) {
  std::string text;
  // Zero of either sign prints as "0", as ReadoutText must for −0.0f.
  if (x.mantissa == 0) {
    text = "0";
  } else {
    ExactDecimal d = Expand(x);
    // The digits go through two roundings: first to 18 significant digits, half to even on the
    // exact tail, then to 15 digits, half up on the 18-digit result. So
    // 0.000491042213980108499527… becomes …108500 at 18 digits and then rounds up to …109 at 15,
    // which a single rounding would not do.
    if (d.digits.size() > 18) {
      const char next = d.digits[18];
      const bool beyond = d.digits.find_first_not_of('0', 19) != std::string::npos;
      const bool odd = (d.digits[17] - '0') % 2 == 1;
      Shorten(d, 18, next > '5' || (next == '5' && (beyond || odd)));
    }
    if (d.digits.size() > 15) Shorten(d, 15, d.digits[15] >= '5');
    // Trailing zeros are dropped, so 45.0 prints "45" and 1.5 prints "1,5".
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
    const int n = static_cast<int>(d.digits.size());
    const int e = d.exponent;
    // '#' marks the separator while the text is a std::string and is replaced at the end, so any
    // QChar can serve as separator.
    const char sep = '#';
    // Plain notation is used while e lies from −3 to 15. For e ≥ 1 the separator follows e digits,
    // padded with zeros (1e14f has e = 15). For e ≤ 0 the text is 0, the separator, −e zeros and
    // the digits (0x1p-13f with e = −3 gives 0,000122…). Otherwise it is one digit, the rest after
    // the separator, then E and e − 1.
    if (e >= -3 && e <= 15) {
      if (e >= 1) {
        text = d.digits.substr(0, e) + std::string(std::max(0, e - n), '0');
        if (n > e) text += sep + d.digits.substr(e);
      } else {
        text = std::string("0") + sep + std::string(-e, '0') + d.digits;
      }
    } else {
      text = d.digits.substr(0, 1);
      if (n > 1) text += sep + d.digits.substr(1);
      text += "E" + std::to_string(e - 1);
    }
    if (x.negative) text.insert(text.begin(), '-');
  }
  QString result = QString::fromStdString(text);
  result.replace(QLatin1Char('#'), separator);
  // Voltage texts stay whole. Currents keep the first three characters and temperatures four,
  // whatever they are: "16,5" becomes "16," and "4095,9375" becomes "4095".
  switch (kind) {
    case ChannelKind::Voltage:
      return result;
    case ChannelKind::Current:
      return result.left(3);
    case ChannelKind::Temperature:
      return result.left(4);
  }
  return result;
}

// Exact value of a float: widening it to long double and rounding to 24 bits changes nothing.
Exact FromFloat(float value) { return RoundTo(FromLongDouble(value), 24); }

}  // namespace reference

TEST(ReferenceTest, HeldConstantsLieWhereStated) {
  using reference::i128;
  using reference::u128;
  // held - exact, scaled to an integer: 0.15 = 3/20 held as m * 2^-66 and
  // K = 33/40960 held as m * 2^-74.
  const auto zeroError = static_cast<long double>(
      static_cast<i128>(reference::kZero15.mantissa * 20) - static_cast<i128>(u128{3} << 66));
  const auto kError = static_cast<long double>(static_cast<i128>(reference::kK.mantissa * 40960) -
                                               static_cast<i128>(u128{33} << 74));
  EXPECT_EQ(reference::kZero15.exp2, -66);
  EXPECT_EQ(reference::kK.exp2, -74);
  // The held 0.15 lies about 5.4e−21 above the exact value and the held K about 1.1e−23 below it.
  // The asserted exponents confirm that neither quotient needed a shift.
  EXPECT_NEAR(static_cast<double>(std::ldexp(zeroError / 20, -66) * 1e21L), 5.4, 0.05);
  EXPECT_NEAR(static_cast<double>(std::ldexp(kError / 40960, -74) * 1e23L), -1.1, 0.05);
}

struct SweepCase {
  ChannelId channel;
  long double offset;
};

void PrintTo(const SweepCase& c, std::ostream* os) {
  *os << ChannelName(c.channel) << " offset " << static_cast<double>(c.offset);
}

class EveryRawValue : public ::testing::TestWithParam<SweepCase> {};

TEST_P(EveryRawValue, MatchesTheReference) {
  const SweepCase& c = GetParam();
  const ChannelKind kind = KindOf(c.channel);
  int failures = 0;
  // The counter is 32 bits wide so the loop can end after 0xFFFF, where a 16-bit counter would
  // wrap. The sweep stops after ten mismatches to keep the output short.
  for (std::uint32_t raw = 0; raw <= 0xFFFF && failures < 10; ++raw) {
    const auto r = static_cast<std::uint16_t>(raw);
    const reference::Exact exact = reference::ChannelValue(kind, r, c.offset);
    // Each raw value is checked three ways against the reference: the float bit for bit, the
    // rounded position and the comma text.
    const float expectedValue = reference::ToFloat(exact);
    const std::int32_t expectedPosition = reference::Position(exact);
    const QString expectedText = reference::Text(kind, exact, kComma);
    const ChannelReading reading = ComputeReading(c.channel, r, c.offset, kComma);
    if (std::bit_cast<std::uint32_t>(reading.value) !=
            std::bit_cast<std::uint32_t>(expectedValue) ||
        reading.position != expectedPosition || reading.text != expectedText) {
      ++failures;
      ADD_FAILURE() << "raw " << raw << ": value " << reading.value << " position "
                    << reading.position << " text " << reading.text.toStdString() << "; expected "
                    << expectedValue << ", " << expectedPosition << ", "
                    << expectedText.toStdString();
    }
  }
}

// The offsets cover none, negative ones, a value not exact in binary (0.1), a large negative
// (−273.15) and a tiny one whose text at raw 0 is in E notation before the cut.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EveryRawValue,
    ::testing::Values(SweepCase{ChannelId::Volt1, 0}, SweepCase{ChannelId::Ampere1, 0},
                      SweepCase{ChannelId::Temp1, 0}, SweepCase{ChannelId::Temp2, -1.5L},
                      SweepCase{ChannelId::Temp1, 0.1L}, SweepCase{ChannelId::Temp2, -273.15L},
                      SweepCase{ChannelId::Temp1, 1e-5L}));

TEST(ReadoutTextSweep, FloatsAcrossTheWholeRangeMatchTheReference) {
  // Every power of two (digit strings ending in ...5, ties included) and a
  // stride through all positive finite bit patterns.
  std::vector<float> values;
  // Covers powers of two and their neighbours on both sides, whose decimal expansions end in 5 and
  // so exercise the tie rules. Stepping 2^−149 toward 0 gives 0, which the loop skips.
  for (int e = -149; e <= 127; ++e) {
    const float power = std::ldexp(1.0f, e);
    values.push_back(power);
    values.push_back(std::nextafter(power, 0.0f));
    values.push_back(std::nextafter(power, std::numeric_limits<float>::infinity()));
  }
  // Steps by 7919 through positive bit patterns below 0x7F800000, the pattern of infinity, so
  // every sample is finite; each is also tried negated.
  for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 7919)
    values.push_back(std::bit_cast<float>(bits));
  int failures = 0;
  for (const float value : values) {
    if (!std::isfinite(value) || value == 0.0f) continue;
    for (const float signedValue : {value, -value}) {
      const QString expected =
          reference::Text(ChannelKind::Voltage, reference::FromFloat(signedValue), kStop);
      const QString actual = ReadoutText(ChannelKind::Voltage, signedValue, kStop);
      // Only the first nine mismatches are printed, but every one is counted for the final check.
      if (actual != expected && ++failures < 10) {
        ADD_FAILURE() << "bits " << std::hex << std::bit_cast<std::uint32_t>(signedValue) << ": "
                      << actual.toStdString() << " expected " << expected.toStdString();
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace orvex
