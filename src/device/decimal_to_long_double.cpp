#include "device/decimal_to_long_double.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace orvex {

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "long double must be the x87 80-bit extended format");

namespace {

__extension__ typedef unsigned __int128 u128;  // GCC and Clang on 64-bit targets

// The format: 64-bit significand with an explicit integer bit, exponent bias 16383.
constexpr int kBias = 16383;
constexpr int kMinNormalExponent = 1 - kBias;        // -16382
constexpr int kSubnormalUnitExponent = -16382 - 63;  // 2^-16445, the least subnormal
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

// Beyond these decimal exponents of the leading digit the result is infinite or
// zero whatever the digits: the largest value is about 1.19e4932 and half the
// least subnormal about 1.82e-4951.
constexpr std::int64_t kOverflowLead = 4933;
constexpr std::int64_t kUnderflowLead = -4951;

// Every value of the format and every midpoint between two neighbours has at
// most about 11,520 significant decimal digits. Digits beyond this many change
// the result only through whether they are all zero, so they are replaced by
// one non-zero digit.
constexpr std::size_t kMaxDigits = 12000;

// An unsigned integer of any size, 32-bit limbs, least significant first,
// without leading zero limbs.
class BigUnsigned {
 public:
  explicit BigUnsigned(std::uint64_t value = 0) {
    while (value != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(value));
      value >>= 32;
    }
  }

  bool isZero() const { return limbs_.empty(); }

  int bitLength() const {
    if (limbs_.empty()) return 0;
    return static_cast<int>(32 * (limbs_.size() - 1)) + 32 - __builtin_clz(limbs_.back());
  }

  // this = this * factor + addend
  void multiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  void multiplyByPowerOfFive(std::int64_t power) {
    constexpr std::uint32_t kFive13 = 1220703125;  // 5^13, the largest power below 2^32
    for (; power >= 13; power -= 13) multiplyAdd(kFive13, 0);
    std::uint32_t rest = 1;
    for (; power > 0; --power) rest *= 5;
    if (rest != 1) multiplyAdd(rest, 0);
  }

  void shiftLeft(int bits) {
    if (limbs_.empty() || bits == 0) return;
    const std::size_t whole = static_cast<std::size_t>(bits / 32);
    const int part = bits % 32;
    if (part != 0) {
      std::uint32_t carry = 0;
      for (std::uint32_t& limb : limbs_) {
        const std::uint32_t next = limb >> (32 - part);
        limb = (limb << part) | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), whole, 0u);
  }

  // The bits from `shift` upwards, which the caller knows to fit in 128 bits.
  u128 bitsFrom(int shift) const {
    u128 result = 0;
    for (int at = 0; at < 128; at += 32) result |= u128{wordAt(shift + at)} << at;
    return result;
  }

  friend int Compare(const BigUnsigned& a, const BigUnsigned& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

  // this -= other, which is not larger.
  void subtract(const BigUnsigned& other) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t difference = std::int64_t{limbs_[i]} - borrow -
                                (i < other.limbs_.size() ? std::int64_t{other.limbs_[i]} : 0);
      borrow = difference < 0 ? 1 : 0;
      limbs_[i] = static_cast<std::uint32_t>(difference + (borrow << 32));
    }
    trim();
  }

  // this * factor
  BigUnsigned times(std::uint64_t factor) const {
    BigUnsigned low = *this;
    low.multiplyAdd(static_cast<std::uint32_t>(factor), 0);
    BigUnsigned high = *this;
    high.multiplyAdd(static_cast<std::uint32_t>(factor >> 32), 0);
    high.shiftLeft(32);
    low.add(high);
    return low;
  }

 private:
  void add(const BigUnsigned& other) {
    if (limbs_.size() < other.limbs_.size()) limbs_.resize(other.limbs_.size(), 0u);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint64_t sum =
          std::uint64_t{limbs_[i]} + (i < other.limbs_.size() ? other.limbs_[i] : 0u) + carry;
      limbs_[i] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    trim();
  }

  // The 32 bits from bit `position` upwards.
  std::uint32_t wordAt(int position) const {
    const auto index = static_cast<std::size_t>(position / 32);
    const int part = position % 32;
    const auto limb = [this](std::size_t i) { return i < limbs_.size() ? limbs_[i] : 0u; };
    if (part == 0) return limb(index);
    return (limb(index) >> part) | (limb(index + 1) << (32 - part));
  }

  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<std::uint32_t> limbs_;
};

// floor(numerator / denominator) when it is below 2^64, with how the remainder
// compares to half the denominator.
struct Quotient {
  std::uint64_t value;
  int halfCompare;  // <0 below one half, 0 exactly one half, >0 above
};

Quotient Divide(BigUnsigned numerator, const BigUnsigned& denominator) {
  const int length = denominator.bitLength();
  if (length <= 64) {
    const u128 n = numerator.bitsFrom(0);
    const u128 d = denominator.bitsFrom(0);
    const u128 rest = n % d;
    const int half = 2 * rest < d ? -1 : (2 * rest == d ? 0 : 1);  // 2 * rest < 2^65: no overflow
    return {static_cast<std::uint64_t>(n / d), half};
  }
  // The top 64 bits of the denominator, rounded up, give an estimate at most a
  // few units below the quotient; the rest is found by subtraction.
  const int shift = length - 64;
  const u128 topDenominator = denominator.bitsFrom(shift) + 1;
  auto estimate = static_cast<std::uint64_t>(numerator.bitsFrom(shift) / topDenominator);
  numerator.subtract(denominator.times(estimate));
  while (Compare(numerator, denominator) >= 0) {
    numerator.subtract(denominator);
    ++estimate;
  }
  numerator.shiftLeft(1);
  return {estimate, Compare(numerator, denominator)};
}

long double Encode(bool negative, std::uint64_t significand, int biasedExponent) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &significand, sizeof significand);
  const auto signAndExponent =
      static_cast<std::uint16_t>((negative ? 0x8000u : 0u) | static_cast<unsigned>(biasedExponent));
  std::memcpy(bytes + sizeof significand, &signAndExponent, sizeof signAndExponent);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

long double SignedZero(bool negative) { return Encode(negative, 0, 0); }

}  // namespace

std::optional<long double> DecimalToLongDouble(bool negative, std::string_view digits,
                                               std::int64_t exponent) {
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return SignedZero(negative);
  const std::size_t last = digits.find_last_not_of('0');
  // Keeps the exponent arithmetic below far from overflow; such exponents give
  // infinity or zero anyway.
  constexpr std::int64_t kExponentLimit = std::int64_t{1} << 40;
  exponent = std::clamp(exponent, -kExponentLimit, kExponentLimit);
  exponent += static_cast<std::int64_t>(digits.size() - 1 - last);
  digits = digits.substr(first, last - first + 1);

  // value = 0.d1d2... * 10^lead
  const std::int64_t lead = static_cast<std::int64_t>(digits.size()) + exponent;
  if (lead > kOverflowLead) return std::nullopt;
  if (lead <= kUnderflowLead) return SignedZero(negative);

  BigUnsigned numerator;
  const std::size_t kept = std::min(digits.size(), kMaxDigits);
  for (std::size_t i = 0; i < kept;) {  // nine digits at a time
    std::uint32_t chunk = 0;
    std::uint32_t scale = 1;
    for (const std::size_t end = std::min(kept, i + 9); i < end; ++i) {
      chunk = chunk * 10 + static_cast<std::uint32_t>(digits[i] - '0');
      scale *= 10;
    }
    numerator.multiplyAdd(scale, chunk);
  }
  if (kept < digits.size()) {
    // The last digit is not zero, so the dropped ones are not all zero.
    numerator.multiplyAdd(10, 1);
    exponent += static_cast<std::int64_t>(digits.size() - kept) - 1;
  }

  // value = numerator / denominator * 2^binary
  BigUnsigned denominator(1);
  const auto binary = static_cast<int>(exponent);
  if (exponent >= 0) {
    numerator.multiplyByPowerOfFive(exponent);
  } else {
    denominator.multiplyByPowerOfFive(-exponent);
  }

  // The quotient of numerator * 2^scale / denominator, scale chosen so that it
  // has 64 bits; `scale` is then the position of the significand's unit.
  const auto quotientAt = [&](int scale) {
    BigUnsigned n = numerator;
    BigUnsigned d = denominator;
    if (scale >= 0) {
      n.shiftLeft(scale);
    } else {
      d.shiftLeft(-scale);
    }
    return Divide(n, d);
  };
  int scale = 63 - (numerator.bitLength() - denominator.bitLength());
  Quotient quotient = quotientAt(scale);
  if (quotient.value < kIntegerBit) quotient = quotientAt(++scale);
  int leadingExponent = 63 + binary - scale;  // 2^leadingExponent <= value
  if (leadingExponent < kMinNormalExponent) {
    // Subnormal: the significand's unit is fixed at 2^-16445.
    scale = binary - kSubnormalUnitExponent;
    quotient = quotientAt(scale);
    leadingExponent = kMinNormalExponent;
  }

  std::uint64_t significand = quotient.value;
  if (quotient.halfCompare > 0 || (quotient.halfCompare == 0 && (significand & 1) != 0)) {
    if (++significand == 0) {  // carried out of 64 bits
      significand = kIntegerBit;
      ++leadingExponent;
    }
  }
  if (leadingExponent > kBias) return std::nullopt;
  // A subnormal that rounded up to 2^-16382 is the least normal number.
  const int biased = (significand & kIntegerBit) != 0 ? leadingExponent + kBias : 0;
  return Encode(negative, significand, biased);
}

}  // namespace orvex
