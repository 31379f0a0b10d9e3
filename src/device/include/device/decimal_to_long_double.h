#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvex {

// The value digits * 10^exponent, correctly rounded (to nearest, ties to even)
// to the 80-bit extended format of long double on x86 (64-bit significand),
// subnormals included. `digits` holds ASCII decimal digits only; leading and
// trailing zeros are allowed, no digits or only zeros give a zero of the sign.
// Nothing when the value is too large for the format (it would round to
// infinity). Exact for any number of digits and any exponent, independent of
// the process locale, the floating-point environment and the C library, so
// every platform gives the same bits.
std::optional<long double> DecimalToLongDouble(bool negative, std::string_view digits,
                                               std::int64_t exponent);

}  // namespace orvex
