#include "device/decimal_to_long_double.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <locale.h>
#endif

namespace orvex {
namespace {

using Limits = std::numeric_limits<long double>;

// The ten bytes that make up an x87 extended value.
std::string Bits(long double value) {
  unsigned char bytes[10];
  std::memcpy(bytes, &value, sizeof bytes);
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (int i = 9; i >= 0; --i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

// The C library's conversion in the "C" convention: glibc's strtold_l, or on
// Windows MinGW's strtold while the process keeps the C locale (test main
// sets it; nothing else runs meanwhile).
long double LibraryConversion(const std::string& text) {
#ifdef _WIN32
  return std::strtold(text.c_str(), nullptr);
#else
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtold_l(text.c_str(), nullptr, cLocale);
#endif
}

// Decimal digits of m * 2^e exactly, written with base-10^9 limbs (a different
// representation from the converter's): value = digits * 10^exponent.
struct Decimal {
  std::string digits;
  std::int64_t exponent;
};

Decimal ExactDecimal(std::uint64_t m, int e) {
  std::vector<std::uint32_t> limbs;  // least significant first
  for (std::uint64_t rest = m; rest != 0; rest /= 1'000'000'000) {
    limbs.push_back(static_cast<std::uint32_t>(rest % 1'000'000'000));
  }
  const auto multiply = [&](std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % 1'000'000'000);
      carry = product / 1'000'000'000;
    }
    if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
  };
  // m * 2^e = m * 2^e (e >= 0), or m * 5^-e * 10^e.
  for (int i = 0; i < std::abs(e); ++i) multiply(e >= 0 ? 2 : 5);
  std::string digits = std::to_string(limbs.back());
  for (auto it = limbs.rbegin() + 1; it != limbs.rend(); ++it) {
    const std::string part = std::to_string(*it);
    digits += std::string(9 - part.size(), '0') + part;
  }
  return {digits, e >= 0 ? 0 : e};
}

long double Convert(const Decimal& d, bool negative = false) {
  const auto value = DecimalToLongDouble(negative, d.digits, d.exponent);
  EXPECT_TRUE(value.has_value()) << d.digits.substr(0, 40) << "e" << d.exponent;
  return value.value_or(0.0L);
}

TEST(DecimalToLongDoubleTest, ZerosKeepTheirSign) {
  for (const char* digits : {"", "0", "0000"}) {
    EXPECT_EQ(Bits(*DecimalToLongDouble(false, digits, 7)), Bits(0.0L));
    EXPECT_EQ(Bits(*DecimalToLongDouble(true, digits, -7)), Bits(-0.0L));
  }
}

TEST(DecimalToLongDoubleTest, ExactValuesAndTheEndsOfTheRange) {
  struct Case {
    const char* digits;
    std::int64_t exponent;
    long double expected;
  };
  const Case cases[] = {
      {"15", -1, 1.5L},
      {"000150", -2, 1.5L},
      {"4095", 0, 4095.0L},
      {"27315", -2, 273.15L},
      {"1", -1, 0.1L},
      {"1", 308, 1e308L},
      {"1", 4932, 1e4932L},
      {"1", 99'999'999'999LL, 0.0L},  // checked below: overflow
      {"1", -99'999'999'999LL, 0.0L},
      {"1", -4952, 0.0L},  // below half the least subnormal
  };
  for (const Case& c : cases) {
    const auto value = DecimalToLongDouble(false, c.digits, c.exponent);
    if (c.exponent == 99'999'999'999LL) {
      EXPECT_FALSE(value.has_value());
      continue;
    }
    ASSERT_TRUE(value.has_value()) << c.digits << "e" << c.exponent;
    EXPECT_EQ(Bits(*value), Bits(c.expected)) << c.digits << "e" << c.exponent;
  }
  // The largest value, exactly and just below the point where it would round up.
  const Decimal max = ExactDecimal(~std::uint64_t{0}, 16384 - 64);
  EXPECT_EQ(Bits(Convert(max)), Bits(Limits::max()));
  EXPECT_EQ(Bits(Convert(max, true)), Bits(-Limits::max()));
  // The least subnormal, and the least normal value.
  EXPECT_EQ(Bits(Convert(ExactDecimal(1, -16445))), Bits(Limits::denorm_min()));
  EXPECT_EQ(Bits(Convert(ExactDecimal(std::uint64_t{1} << 63, -16445))), Bits(Limits::min()));
}

// Each neighbour pair x < y of the format: the exact midpoint rounds to the one
// with an even significand, anything above it to y, anything below to x, with
// however many digits the text has.
struct Neighbours {
  std::uint64_t significand;  // of x
  int exponent;               // x = significand * 2^exponent
};

void PrintTo(const Neighbours& n, std::ostream* os) {
  *os << "significand 0x" << std::hex << n.significand << std::dec << " exponent " << n.exponent;
}

class Midpoints : public ::testing::TestWithParam<Neighbours> {};

TEST_P(Midpoints, RoundToNearestWithTiesToEven) {
  const Neighbours n = GetParam();
  const long double x = std::ldexp(static_cast<long double>(n.significand), n.exponent);
  const long double y = std::nextafter(x, Limits::infinity());
  const bool xEven = n.significand % 2 == 0;
  // midpoint = (2 * significand + 1) * 2^(exponent - 1); it needs 65 bits.
  const Decimal low = ExactDecimal(n.significand, n.exponent);
  const Decimal high = ExactDecimal(1, n.exponent - 1);
  // Adds the two exact expansions: low + high, aligned on the smaller exponent.
  const auto add = [](Decimal a, Decimal b) {
    if (a.exponent > b.exponent) std::swap(a, b);
    b.digits += std::string(static_cast<std::size_t>(b.exponent - a.exponent), '0');
    b.exponent = a.exponent;
    if (a.digits.size() < b.digits.size()) std::swap(a, b);
    b.digits.insert(0, a.digits.size() - b.digits.size(), '0');
    int carry = 0;
    for (std::size_t i = a.digits.size(); i-- > 0;) {
      const int sum = (a.digits[i] - '0') + (b.digits[i] - '0') + carry;
      a.digits[i] = static_cast<char>('0' + sum % 10);
      carry = sum / 10;
    }
    if (carry != 0) a.digits.insert(0, 1, '1');
    return a;
  };
  const Decimal midpoint = add(low, high);

  EXPECT_EQ(Bits(Convert(low)), Bits(x));
  if (std::isinf(y)) {
    EXPECT_FALSE(DecimalToLongDouble(false, midpoint.digits, midpoint.exponent).has_value());
    return;
  }
  const std::string tie = Bits(Convert(midpoint));
  EXPECT_EQ(tie, Bits(xEven ? x : y));
  // One unit in the 30th place beyond the last digit above and below.
  const std::string zeros(29, '0');
  EXPECT_EQ(Bits(Convert({midpoint.digits + zeros + "1", midpoint.exponent - 30})), Bits(y));
  Decimal below{midpoint.digits, midpoint.exponent - 30};
  std::size_t at = below.digits.size() - 1;
  while (below.digits[at] == '0') below.digits[at--] = '9';
  --below.digits[at];
  below.digits += std::string(30, '9');
  EXPECT_EQ(Bits(Convert(below)), Bits(x));
  // Far more digits than the converter keeps: a non-zero digit after 13,000
  // zeros still breaks the tie, while only zeros leave it.
  const std::string many(13000, '0');
  EXPECT_EQ(Bits(Convert({midpoint.digits + many, midpoint.exponent - 13000})), tie);
  EXPECT_EQ(Bits(Convert({midpoint.digits + many + "1", midpoint.exponent - 13001})), Bits(y));
}

constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

INSTANTIATE_TEST_SUITE_P(
    , Midpoints,
    ::testing::Values(Neighbours{kTop, -63},                      // 1 and its successor
                      Neighbours{kTop + 1, -63},                  // odd significand
                      Neighbours{0xCCCCCCCCCCCCCCCDull, -67},     // nearest to 0.1
                      Neighbours{0x8888888888888888ull, -55},     // around 273
                      Neighbours{~std::uint64_t{0}, -64},         // just below 1
                      Neighbours{kTop | 12345, 200},              // large integers
                      Neighbours{~std::uint64_t{0}, 16384 - 64},  // the largest: ties overflow
                      Neighbours{kTop, -16382 - 63},              // least normal
                      Neighbours{1, -16445},                      // least subnormals
                      Neighbours{0x7FFFFFFFFFFFFFFFull, -16445},  // largest subnormal
                      Neighbours{12345678901, -16445}));

// Random texts of every length class and the whole exponent range against the
// C library, which rounds exactly too.
TEST(DecimalToLongDoubleTest, AgreesWithTheCLibraryOnRandomTexts) {
  std::mt19937_64 random(20240611);
  int failures = 0;
  for (int i = 0; i < 6000 && failures < 10; ++i) {
    const int length = i < 3000 ? 1 + static_cast<int>(random() % 8)
                                : 1 + static_cast<int>(random() % (i < 5800 ? 40 : 900));
    std::string digits;
    for (int k = 0; k < length; ++k) digits += static_cast<char>('0' + random() % 10);
    const std::int64_t exponent = i < 3000
                                      ? static_cast<std::int64_t>(random() % 16) - 10
                                      : static_cast<std::int64_t>(random() % 9900) - 4950 - length;
    const bool negative = random() % 2 == 0;
    const std::string text = (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
    const long double expected = LibraryConversion(text);
    const auto value = DecimalToLongDouble(negative, digits, exponent);
    const bool agrees =
        std::isinf(expected) ? !value.has_value() : value && Bits(*value) == Bits(expected);
    if (!agrees) {
      ++failures;
      ADD_FAILURE() << text.substr(0, 80) << ": " << (value ? Bits(*value) : "none")
                    << ", the C library " << Bits(expected);
    }
  }
}

}  // namespace
}  // namespace orvex
