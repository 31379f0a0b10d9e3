#pragma once

#include "core/channels.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace orvex {

// A channel's stable id in the published messages (its publishedId): "volt1" …
// "volt3", "ampere1" … "ampere4", "temp1", "temp2".
QString ChannelObjectId(ChannelId channel);

// A figure published beside the channels, such as a power or an energy: its key
// in the state (an id like the channels', ASCII) and its value in SI units.
struct StateFigure {
  std::string_view key;
  std::optional<double> value;  // empty: not known, published as null
};

// What one state message tells about the device.
struct DeviceState {
  // When the newest frame behind the values was received (UTC, ms since the
  // epoch); 0 before the first frame, published as null.
  qint64 frameUtcMs = 0;
  bool stale = false;
  // The newest reading of each channel, in V, A or °C; empty (null) for a
  // channel that is switched off or has no reading yet.
  ChannelMap<std::optional<float>> channels;
  // The wanted states of digital inputs 1 to 3, as the command line sends them.
  std::array<bool, 3> inputs{};
  // Further figures, after the inputs, in this order.
  std::vector<StateFigure> figures;
};

// The state as one JSON object:
//   {"time":"2024-05-01T10:15:30.250Z","stale":false,"volt1":13.2,…,"temp2":null,
//    "din1":false,"din2":true,"din3":false, <figures>}
// Each value is written in the shortest form that reads back to the same
// single-precision number; values that are not finite are null. Never uses the
// locale.
QByteArray StateJson(const DeviceState& state);

// `utcMs` as ISO 8601 in UTC with milliseconds: "2024-05-01T10:15:30.250Z".
QByteArray IsoUtcText(qint64 utcMs);

}  // namespace orvex
