#pragma once

#include <compare>
#include <cstdint>

namespace real {

// The six-byte floating-point value. A nonzero Real is a sign, an exponent
// byte e in 1..255 and a 40-bit significand M with its top bit set:
//   value = (-1)^negative * M * 2^(e - 129 - 39).
// exponent 0 is zero; then significand is 0 and negative is false (a zero is
// never negative).
struct Real {
  std::uint64_t significand = 0;
  std::uint8_t exponent = 0;
  bool negative = false;
};

inline constexpr int kExponentBias = 129;
inline constexpr int kSignificandBits = 40;
inline constexpr std::uint64_t kSignificandTop = std::uint64_t{1} << 39;
// The unit of a significand at exponent byte e is 2^(e - kUnitExponent).
inline constexpr int kUnitExponent = kExponentBias + kSignificandBits - 1; // 168

// Exact conversions.
inline Real RealFromWhole(std::uint16_t n);
// d must be zero or a value that a Real holds exactly (a negative zero gives +0).
inline Real RealFromDouble(double d);
// Every Real is exactly a double.
inline double ToDouble(Real x);

// Exact comparisons.
bool operator==(Real a, Real b);
std::partial_ordering operator<=>(Real a, Real b);

// The four operations, each rounded as one operation: the rounded value, or
// overflow set (and value +0) for a rounded magnitude of 2^127 or more. One
// below 2^-128 becomes +0. A division by zero counts as an overflow (its
// quotient is beyond every limit). What an overflow does to the program is
// for the caller to say (the area: area/area_operations.h).
struct Rounded {
  Real value;
  bool overflow = false;
};
inline Rounded RoundedAdd(Real a, Real b);
inline Rounded RoundedSub(Real a, Real b);
inline Rounded RoundedMul(Real a, Real b);
inline Rounded RoundedDiv(Real a, Real b);

// The one rounding step behind each of them, and behind reading a Real from
// its text: a 48-bit working field W at a binary scale `exponent` (W stands
// for W * 2^(exponent - 176), 2^47 <= W < 2^48) rounded to the nearest Real,
// exact ties away from zero, with the same limits.
inline Rounded RoundField(std::uint64_t field, int exponent, bool negative);
// The same for a field that may have one bit more (2^47 <= W < 2^49): a field
// of 2^48 or more first loses its lowest bit and moves up one exponent.
inline Rounded RoundWideField(std::uint64_t field, int exponent, bool negative);

} // namespace real

// The operations are inline so that a loop of them is not a chain of calls.
#include "real/real_arithmetic.h"
