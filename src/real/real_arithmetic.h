#pragma once

// The arithmetic of Real, included by real.h. Every operation forms its
// result's magnitude in a 48-bit working field with a binary scale and ends in
// RoundField, which alone rounds, packs and decides overflow and underflow.
//
// A field W with exponent e stands for W * 2^(e - 176): a significand M with
// the same exponent is the field W = M << 8, so the eight bits below the
// significand are the ones rounding looks at.
//
// The operations take any bit pattern without undefined behaviour: shift
// counts are bounded by construction or by a comparison, so a struct that is
// not a Real (a significand without its top bit, or wider than 40 bits) gives
// some value, never a fault.

#include <bit>
#include <cstdint>

#include "real/real.h"
#include "real/uint128.h"

// The hot operations are forced inline: the area loop is then one stretch of
// code in which the compiler sees the constant operands (1.0, 2.0).
#define REAL_INLINE [[gnu::always_inline]] inline

namespace real {

// The width of the working field, and its bits below the significand.
inline constexpr int kFieldBits = 48;
inline constexpr int kGuardBits = kFieldBits - kSignificandBits; // 8
inline constexpr std::uint64_t kFieldLimit = std::uint64_t{1} << kFieldBits;
// Half a unit of the significand's last bit, in the field.
inline constexpr std::uint64_t kRoundingHalf = std::uint64_t{1} << (kGuardBits - 1);
inline constexpr std::uint64_t kSignificandLimit = std::uint64_t{1} << kSignificandBits;
// The smallest exponent byte that no Real has: a rounded magnitude of 2^127.
inline constexpr int kOverflowExponent = 256;

// A Real's significand as a field; the field's exponent is the Real's own.
REAL_INLINE std::uint64_t FieldOf(Real x) { return x.significand << kGuardBits; }

// Rounds a field (normalised, 2^47 <= field < 2^48, for Real operands) to 40
// bits, half a unit up so that exact ties go away from zero, and packs it
// with `exponent` (any int: the scale the field stands at). A carry into bit
// 40 moves the exponent up. Then, and only then, the limits: an exponent of
// 256 or more is an overflow, one of 0 or less gives +0 (so a field that
// rounds up to 2^-128 gives the smallest Real).
REAL_INLINE Rounded RoundField(std::uint64_t field, int exponent, bool negative) {
  std::uint64_t rounded = (field + kRoundingHalf) >> kGuardBits;
  if (rounded >= kSignificandLimit) [[unlikely]] { // the carry: 2^40 becomes 2^39
    rounded >>= 1;
    ++exponent;
  }
  if (static_cast<unsigned>(exponent - 1) >= static_cast<unsigned>(kOverflowExponent - 1))
      [[unlikely]] {
    if (exponent >= kOverflowExponent) return {Real{}, true};
    return {Real{}, false};
  }
  return {Real{rounded, static_cast<std::uint8_t>(exponent), negative}, false};
}

REAL_INLINE Rounded RoundWideField(std::uint64_t field, int exponent, bool negative) {
  // floor(floor(z) / 2) = floor(z / 2): the halved field is still the floor.
  if (field >= kFieldLimit) return RoundField(field >> 1, exponent + 1, negative);
  return RoundField(field, exponent, negative);
}

// Orders magnitudes: exponent first, then significand.
REAL_INLINE std::uint64_t MagnitudeKey(Real x) {
  return (std::uint64_t{x.exponent} << kSignificandBits) + x.significand;
}

// The sum of two nonzero Reals, `large` the one with the larger exponent.
REAL_INLINE Rounded AddOrdered(Real large, Real small) {
  // Align the smaller exponent's field; the bits shifted out are dropped (all
  // of them from a distance of 48 on, as the field has 48 bits).
  const auto distance = static_cast<unsigned>(large.exponent - small.exponent); // 0..254
  const std::uint64_t field = FieldOf(large);
  const std::uint64_t aligned = distance < kFieldBits ? FieldOf(small) >> distance : 0;
  if (large.negative == small.negative) {
    // A sum of 2^48 or more loses its lowest bit to fit the field.
    return RoundWideField(field + aligned, large.exponent, large.negative);
  }
  // The smaller magnitude from the larger, whose sign the result takes; only
  // at equal exponents can the aligned one be the larger.
  std::uint64_t difference = field - aligned;
  bool negative = large.negative;
  if (field < aligned) {
    difference = aligned - field;
    negative = small.negative;
  }
  if (difference == 0) return {Real{}, false};
  // Shifted left until bit 47 is the top one.
  const int lead = std::countl_zero(difference);
  return RoundField((difference << lead) >> (64 - kFieldBits),
                    large.exponent + (64 - kFieldBits) - lead, negative);
}

REAL_INLINE Rounded RoundedAdd(Real a, Real b) {
  if (b.exponent == 0) return {a, false};
  if (a.exponent == 0) return {b, false};
  // Each order has its own copy of the code, so neither moves values around
  // (which way it goes is mostly the same from one pass of a loop to the
  // next).
  if (a.exponent >= b.exponent) return AddOrdered(a, b);
  return AddOrdered(b, a);
}

// RoundedAdd of two Reals that are not negative (either may be 0), without
// a branch on which is the larger or on a sum that needs a wider field: for
// a row of sums whose order and carries no processor predicts. The choices
// are masks, so that the compiler makes no branches of them.
REAL_INLINE Rounded RoundedAddOfPositives(Real a, Real b) {
  // At equal exponents either order gives the same sum; a zero, with
  // exponent and significand 0, adds nothing.
  const int ea = a.exponent, eb = b.exponent;
  const std::uint64_t a_larger = 0 - std::uint64_t{ea > eb}; // all ones, or none
  const std::uint64_t large = (a.significand & a_larger) | (b.significand & ~a_larger);
  const std::uint64_t small = (b.significand & a_larger) | (a.significand & ~a_larger);
  // The smaller's field aligned: a distance of 48 or more leaves nothing of
  // it, and 63 is the largest shift.
  const int larger = ea > eb ? ea : eb;
  const auto distance = static_cast<unsigned>(2 * larger - ea - eb);
  const std::uint64_t field =
      (large << kGuardBits) + ((small << kGuardBits) >> (distance < 63 ? distance : 63));
  const int wide = field >= kFieldLimit ? 1 : 0;
  return RoundField(field >> wide, larger + wide, false);
}

REAL_INLINE Rounded RoundedSub(Real a, Real b) {
  b.negative = !b.negative; // a zero b is passed over by the addition
  return RoundedAdd(a, b);
}

// The bits of a product of two significands that a field takes: the exact
// product truncated by 31 bits (2 * 40 - 1 - 48).
inline constexpr int kProductCut = 2 * kSignificandBits - 1 - kFieldBits;

// floor(a * b / 2^31) for a and b below 2^40, by two 64-bit products: with b
// = b1 * 2^20 + b0 (b1, b0 below 2^20) each of a * b1 and a * b0 is below
// 2^60, and floor(a * b / 2^20) = a * b1 + floor(a * b0 / 2^20) exactly. For
// the processors without a 64-bit product's high half (32-bit ones,
// WebAssembly), where a 128-bit product is a library call. Wider operands
// give some value.
inline constexpr int kProductHalf = kSignificandBits / 2;
REAL_INLINE std::uint64_t ProductFieldByHalves(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kHalfMask = (std::uint64_t{1} << kProductHalf) - 1;
  // Each half of b as the 32-bit value it is, so that a 32-bit processor
  // takes a * half as two 32-bit products.
  const auto b1 = static_cast<std::uint32_t>(b >> kProductHalf);
  const auto b0 = static_cast<std::uint32_t>(b & kHalfMask);
  return (a * b1 + ((a * b0) >> kProductHalf)) >> (kProductCut - kProductHalf);
}

// The same by the 128-bit product, where the processor has it.
REAL_INLINE std::uint64_t ProductField(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__) && __SIZEOF_POINTER__ == 8 && !defined(REAL_PORTABLE_UINT128)
  return uint128::Low(uint128::ShiftRight(uint128::Multiply(a, b), kProductCut));
#else
  return ProductFieldByHalves(a, b);
#endif
}

REAL_INLINE Rounded RoundedMul(Real a, Real b) {
  if (a.exponent == 0 || b.exponent == 0) return {Real{}, false};
  // The exact product of two significands lies in [2^78, 2^80); truncated to
  // the field by 31 bits, and by one more for an 80-bit product.
  const std::uint64_t top = ProductField(a.significand, b.significand);
  const int exponent = a.exponent + b.exponent - kExponentBias;
  const bool negative = a.negative != b.negative;
  return RoundWideField(top, exponent, negative);
}

// Division by a significand other than 2^39, in real.cpp.
Rounded RoundedQuotient(Real a, Real b);

REAL_INLINE Rounded RoundedDiv(Real a, Real b) {
  if (b.exponent == 0) [[unlikely]]
    return {Real{}, true}; // no quotient is within the limits
  if (a.exponent == 0) return {Real{}, false};
  // A divisor of significand 2^39 is a power of two: the quotient's field is
  // exactly the dividend's, only its scale changes.
  if (b.significand == kSignificandTop)
    return RoundField(FieldOf(a), a.exponent - b.exponent + kExponentBias,
                      a.negative != b.negative);
  return RoundedQuotient(a, b);
}

// The conversions of what is not a Real's bit pattern (a significand
// without its top bit) and of a double below the normal range, which no
// Real is, by frexp and ldexp in real.cpp: some value, never a fault.
Real RealFromDoubleByParts(double d);
double ToDoubleByParts(Real x);

// A double's fields, and a Real's exponent byte beside a double's biased
// exponent: both stand for the same power of two at the top bit.
inline constexpr int kDoubleFractionBits = 52;
inline constexpr std::uint64_t kDoubleFraction = (std::uint64_t{1} << kDoubleFractionBits) - 1;
inline constexpr int kDoubleExponentMask = 0x7FF;
inline constexpr int kDoubleBiasOverReal = 1023 - kExponentBias;
// The bits of a double's significand below a Real's 40.
inline constexpr int kDoubleBelowReal = kDoubleFractionBits - (kSignificandBits - 1);

// By the fields, exponent arithmetic and shifts: what a call to frexp and
// ldexp gives, without them.
REAL_INLINE Real RealFromDouble(double d) {
  const auto bits = __builtin_bit_cast(std::uint64_t, d);
  const auto biased = static_cast<int>(bits >> kDoubleFractionBits) & kDoubleExponentMask;
  if ((bits << 1) == 0) return Real{}; // either zero
  if (biased == 0) [[unlikely]]
    return RealFromDoubleByParts(d);
  if (biased == kDoubleExponentMask) [[unlikely]]
    return Real{}; // infinite, or not a number: no Real at all
  const std::uint64_t significand = ((bits & kDoubleFraction) | (kDoubleFraction + 1)) >>
                                    kDoubleBelowReal; // cut toward zero, as the cast of ldexp
  return Real{significand, static_cast<std::uint8_t>(biased - kDoubleBiasOverReal),
              (bits >> 63) != 0};
}

REAL_INLINE double ToDouble(Real x) {
  if (x.exponent == 0) return 0.0;
  if ((x.significand >> (kSignificandBits - 1)) != 1) [[unlikely]]
    return ToDoubleByParts(x);
  const std::uint64_t bits =
      (std::uint64_t{x.negative} << 63) |
      (std::uint64_t(x.exponent + kDoubleBiasOverReal) << kDoubleFractionBits) |
      ((x.significand << kDoubleBelowReal) & kDoubleFraction);
  return __builtin_bit_cast(double, bits);
}

REAL_INLINE Real RealFromWhole(std::uint16_t n) {
  if (n == 0) return Real{};
  const int width = std::bit_width(n); // 1..16
  return Real{std::uint64_t{n} << (kSignificandBits - width),
              static_cast<std::uint8_t>(kExponentBias + width - 1), false};
}

} // namespace real

#undef REAL_INLINE
