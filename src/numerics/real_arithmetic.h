#pragma once

// The arithmetic of Real, included by real.h. Every operation forms its
// result's magnitude in a 48-bit working field with a binary scale and ends in
// RoundField, which alone rounds, packs and decides overflow and underflow.
//
// A field W with exponent e stands for W * 2^(e - 176): a significand M with
// the same exponent is the field W = M << 8, so the eight bits below the
// significand are the ones rounding looks at.

#include <bit>
#include <cstdint>

#include "numerics/real.h"

namespace numerics {

// The width of the working field, and its bits below the significand.
inline constexpr int kFieldBits = 48;
inline constexpr int kGuardBits = kFieldBits - kSignificandBits;  // 8
// Half a unit of the significand's last bit, in the field.
inline constexpr std::uint64_t kRoundingHalf = std::uint64_t{1} << (kGuardBits - 1);
// The bits a significand may occupy; anything above them is not part of a Real.
inline constexpr std::uint64_t kSignificandMask = (std::uint64_t{1} << kSignificandBits) - 1;
// The smallest exponent byte that no Real has: a rounded magnitude of 2^127.
inline constexpr int kOverflowExponent = 256;

// A Real's significand as a field; the field's exponent is the Real's own.
inline std::uint64_t FieldOf(Real x) { return (x.significand & kSignificandMask) << kGuardBits; }

// Rounds a field (below 2^48; normalised, 2^47 <= field, for every Real
// operand) to 40 bits, half a unit up so that exact ties go away from zero,
// and packs it with `exponent` (any int; the scale the field stands at).
// A carry into bit 40 moves the exponent up. After rounding, an exponent of
// 256 or more is an overflow, one of 0 or less is +0 (so a field that rounds
// up to 2^-128 gives the smallest Real).
inline Rounded RoundField(std::uint64_t field, int exponent, bool negative) {
  std::uint64_t significand = (field + kRoundingHalf) >> kGuardBits;  // at most 2^40
  const auto carry = static_cast<unsigned>(significand >> kSignificandBits);
  significand >>= carry;
  exponent += static_cast<int>(carry);
  if (static_cast<unsigned>(exponent - 1) >= static_cast<unsigned>(kOverflowExponent - 1))
      [[unlikely]] {
    if (exponent >= kOverflowExponent) return {Real{}, true};
    return {Real{}, false};
  }
  return {Real{significand, static_cast<std::uint8_t>(exponent), negative}, false};
}

// Orders magnitudes: exponent first, then significand.
inline std::uint64_t MagnitudeKey(Real x) {
  return (std::uint64_t{x.exponent} << kSignificandBits) | (x.significand & kSignificandMask);
}

inline Rounded RoundedAdd(Real a, Real b) {
  if (b.exponent == 0) return {a, false};
  if (a.exponent == 0) return {b, false};
  const bool a_larger = MagnitudeKey(a) >= MagnitudeKey(b);
  const Real large = a_larger ? a : b;
  const Real small = a_larger ? b : a;
  // Align the smaller operand's field; the bits shifted out are dropped.
  const unsigned distance = static_cast<unsigned>(large.exponent - small.exponent);  // 0..254
  const std::uint64_t aligned = distance < kFieldBits ? FieldOf(small) >> distance : 0;
  const std::uint64_t field = FieldOf(large);
  if (a.negative == b.negative) {
    std::uint64_t sum = field + aligned;  // below 2^49
    // A sum of 2^48 or more loses its lowest bit to fit the field.
    const auto carry = static_cast<unsigned>(sum >> kFieldBits);
    sum >>= carry;
    return RoundField(sum, large.exponent + static_cast<int>(carry), large.negative);
  }
  const std::uint64_t difference = field - aligned;  // below 2^48
  if (difference == 0) return {Real{}, false};
  const int lead = std::countl_zero(difference) - (64 - kFieldBits);  // 0..47
  return RoundField(difference << lead, large.exponent - lead, large.negative);
}

inline Rounded RoundedSub(Real a, Real b) {
  b.negative = !b.negative;  // a zero b is passed over by the addition
  return RoundedAdd(a, b);
}

__extension__ typedef unsigned __int128 Wide;

inline Rounded RoundedMul(Real a, Real b) {
  if (a.exponent == 0 || b.exponent == 0) return {Real{}, false};
  // The exact product of two significands lies in [2^78, 2^80).
  const Wide product = Wide{a.significand & kSignificandMask} * (b.significand & kSignificandMask);
  const auto wide = static_cast<unsigned>(product >> (2 * kSignificandBits - 1));  // 80 bits
  const auto field = static_cast<std::uint64_t>(product >> (2 * kSignificandBits - kFieldBits - 1 + wide));
  return RoundField(field, a.exponent + b.exponent - kExponentBias + static_cast<int>(wide),
                    a.negative != b.negative);
}

// Division by a significand other than 2^39, in real.cpp.
Rounded RoundedQuotient(Real a, Real b);

inline Rounded RoundedDiv(Real a, Real b) {
  if (b.exponent == 0 || (b.significand & kSignificandMask) == 0) [[unlikely]]
    return {Real{}, true};
  if (a.exponent == 0) return {Real{}, false};
  // A divisor of significand 2^39 is a power of two: the quotient's field is
  // exactly the dividend's, only its scale changes.
  if ((b.significand & kSignificandMask) == kSignificandTop)
    return RoundField(FieldOf(a), a.exponent - b.exponent + kExponentBias,
                      a.negative != b.negative);
  return RoundedQuotient(a, b);
}

inline Real Checked(Rounded r, console::Location at) {
  if (r.overflow) [[unlikely]]
    console::RuntimeError(console::kErrorRealOverflow, at);
  return r.value;
}

inline Real Add(Real a, Real b, console::Location at) { return Checked(RoundedAdd(a, b), at); }
inline Real Sub(Real a, Real b, console::Location at) { return Checked(RoundedSub(a, b), at); }
inline Real Mul(Real a, Real b, console::Location at) { return Checked(RoundedMul(a, b), at); }
inline Real Div(Real a, Real b, console::Location at) { return Checked(RoundedDiv(a, b), at); }

inline Real RealFromWhole(std::uint16_t n) {
  if (n == 0) return Real{};
  const int width = std::bit_width(n);  // 1..16
  return Real{std::uint64_t{n} << (kSignificandBits - width),
              static_cast<std::uint8_t>(kExponentBias + width - 1), false};
}

} // namespace numerics
