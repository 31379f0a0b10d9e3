/*
 * Builds the JSON text of a device state: a UTC timestamp, a stale flag, one number per channel
 * under its published id, the three digital inputs and any extra figures, in that fixed order.
 * Keys come from cached byte strings and are appended raw, without escaping.
 */
#include "mqtt/mqtt_state.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace orvex {
namespace {

// The channels' ids as the bytes written into every state.
const ChannelMap<QByteArray>& ChannelKeys() {
  // Built once on the first call and shared afterwards, so the Latin-1 conversion is not repeated
  // for each state.
  static const ChannelMap<QByteArray> keys = [] {
    ChannelMap<QByteArray> result;
    for (const ChannelInfo& channel : kChannels) {
      result[channel.id] = channel.publishedId.toLatin1();
    }
    return result;
  }();
  return keys;
}
constexpr std::array<std::string_view, 3> kInputKeys = {"din1", "din2", "din3"};

void AppendKey(QByteArray& out, std::string_view key) {
  // Writes a leading comma, so it relies on the "time" member always being written first.
  out.append(",\"").append(key.data(), static_cast<qsizetype>(key.size())).append("\":");
}

template <typename Number>
void AppendNumber(QByteArray& out, std::optional<Number> value) {
  // An absent value, a NaN or an infinity is written as null, since JSON has no text for the last
  // two.
  if (!value || !std::isfinite(*value)) {
    out.append("null");
    return;
  }
  char digits[32];
  const auto result = std::to_chars(std::begin(digits), std::end(digits), *value);
  out.append(digits, result.ptr - digits);
}

}  // namespace

QString ChannelObjectId(ChannelId channel) { return Channel(channel).publishedId.toString(); }

QByteArray IsoUtcText(qint64 utcMs) {
  using namespace std::chrono;
  // Splits the time at the day boundary; e.g. 1500 ms gives 1970-01-01T00:00:01.500Z, and floor
  // keeps dates before the epoch correct.
  const sys_time<milliseconds> time{milliseconds{utcMs}};
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  char text[40];
  const int length = std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
      static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return QByteArray(text, length);
}

QByteArray StateJson(const DeviceState& state) {
  QByteArray out;
  out.reserve(320 + 40 * static_cast<qsizetype>(state.figures.size()));
  out.append("{\"time\":");
  // A frame time of zero is written as null rather than as the epoch.
  if (state.frameUtcMs == 0) {
    out.append("null");
  } else {
    out.append('"').append(IsoUtcText(state.frameUtcMs)).append('"');
  }
  out.append(",\"stale\":").append(state.stale ? "true" : "false");
  const ChannelMap<QByteArray>& keys = ChannelKeys();
  for (const ChannelId channel : kAllChannels) {
    const QByteArray& key = keys[channel];
    AppendKey(out, std::string_view(key.constData(), static_cast<std::size_t>(key.size())));
    AppendNumber(out, state.channels[channel]);
  }
  for (std::size_t i = 0; i < kInputKeys.size(); ++i) {
    AppendKey(out, kInputKeys[i]);
    out.append(state.inputs[i] ? "true" : "false");
  }
  for (const StateFigure& figure : state.figures) {
    AppendKey(out, figure.key);
    AppendNumber(out, figure.value);
  }
  out.append('}');
  return out;
}

}  // namespace orvex
