#pragma once

#include "core/channels.h"

#include <QChar>
#include <QLocale>
#include <QString>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace orvex {

// One measurement frame from the device: nine unsigned 16-bit big-endian fields.
constexpr std::size_t kFrameSize = 18;

// The raw value of each channel's field.
ChannelMap<std::uint16_t> DecodeFrame(std::span<const std::uint8_t, kFrameSize> bytes);

// One refreshed channel: value in the channel's unit (V, A or °C), the gauge
// position (the value rounded half to even) and the read-out text.
struct ChannelReading {
  float value;
  std::int32_t position;
  QString text;
};

// Converts one raw field value. `offset` (°C) is added by temperature channels
// only. Throws Error when a temperature offset drives the value beyond the
// single-precision range.
ChannelReading ComputeReading(ChannelId channel, std::uint16_t raw, long double offset,
                              QChar decimalSeparator);

// The read-out text of a value: general decimal format with 15 significant
// digits, then cut to the kind's width (voltages whole, currents 3 characters,
// temperatures 4). Throws Error for a value that is not finite.
QString ReadoutText(ChannelKind kind, float value, QChar decimalSeparator);

// The text of a channel that shows no measurement, whatever the locale.
QString IdleText(ChannelKind kind);

// Whether a frame refreshes a channel: voltages only when enabled and on a
// frame of parity 1, the other kinds whenever enabled.
bool IsRefreshed(ChannelKind kind, bool enabled, int frameParity);

// Whether a frame completed leaves FrameParity as it was or turns 0 into 1 and 1 into 0.
constexpr int NextParity(int frameParity) { return frameParity == 0 ? 1 : 0; }

// One whole frame as the program takes it in: its bytes and raw values, when it
// arrived, what it was computed with, and the readings of the channels it refreshed.
struct FrameReadings {
  std::array<std::uint8_t, kFrameSize> bytes{};
  ChannelMap<std::uint16_t> raw;

  // When the frame was read: the wall clock (UTC, milliseconds since the epoch)
  // and a monotonic clock that no clock change moves.
  qint64 receivedUtcMs = 0;
  std::chrono::steady_clock::time_point receivedAt;

  // What the frame was computed with: FrameParity, the enable flags and, for the
  // temperature channels, the offset texts. `offsets` holds the parsed offset of
  // each temperature channel the frame refreshed.
  int parity = 0;
  ChannelMap<bool> enabled;
  ChannelMap<QString> offsetTexts;
  ChannelMap<std::optional<long double>> offsets;

  // A reading for every channel the frame refreshed, empty for the others.
  ChannelMap<std::optional<ChannelReading>> readings;

  // False when an offset text that is not a number (or a value beyond single
  // precision) stopped the frame at a channel: the channels before it have their
  // readings, those from it on have none, and `error` holds the reason.
  bool complete = false;
  QString error;
};

// The one decode path of a frame: decodes the nine fields and, in ChannelId
// order, computes the reading of every channel the frame refreshes (the refresh
// rule with `frameParity`), parsing a temperature channel's offset text in
// `locale` when that channel is reached. Read-out texts take the locale's
// decimal separator. Never throws: a failure ends the frame as described at
// FrameReadings::complete. The receive time is left to the caller.
FrameReadings ComputeFrame(std::span<const std::uint8_t, kFrameSize> bytes,
                           const ChannelMap<bool>& enabled, const ChannelMap<QString>& offsetTexts,
                           int frameParity, const QLocale& locale);

// Parses the text of a temperature offset field in `locale`: optional blanks,
// an optional sign, digits with at most one decimal separator of the locale, an
// optional exponent ("E" or "e", optional sign, digits), optional blanks.
// The result is the text's value correctly rounded to long double.
// Throws Error "'<text>' is not a valid floating point value" otherwise.
long double ParseOffsetText(const QString& text, const QLocale& locale);

}  // namespace orvex
