#pragma once

#include "core/channels.h"

#include <array>
#include <cstddef>
#include <optional>

namespace orvex {

// What insight watches: the nine channels in ChannelId order, then the three
// powers computed from them.
enum class Quantity {
  Volt1,
  Volt2,
  Volt3,
  Ampere1,
  Ampere2,
  Ampere3,
  Ampere4,
  Temp1,
  Temp2,
  ArrayPower,    // Volt1 × Ampere1
  LoadPower,     // Volt3 × Ampere4
  BatteryPower,  // Volt2 × Ampere3, a magnitude: the device sends no sign
};

inline constexpr std::size_t kQuantityCount = 12;

constexpr std::size_t IndexOf(Quantity quantity) { return static_cast<std::size_t>(quantity); }
constexpr Quantity QuantityOf(ChannelId channel) { return static_cast<Quantity>(IndexOf(channel)); }

// One value per quantity, empty where there is none.
using QuantityValues = std::array<std::optional<double>, kQuantityCount>;

}  // namespace orvex
