#include "exact_model.h"

#include <array>
#include <cstdint>

#include "real/uint128.h"

namespace model {
namespace {

using real::Real;
namespace uint128 = real::uint128;
using Wide = uint128::Uint128;

// An unsigned integer of 320 bits, little-endian limbs: wide enough for any
// Real as a multiple of 2^-176 (the lowest bit a working field can hold) and
// for the sum of two of them.
struct Big {
  std::array<std::uint64_t, 5> limb{};
};

Big BigFromShifted(Wide value, int shift) { // value * 2^shift, shift >= 0
  Big r;
  for (int bit = 0; bit < 128; ++bit) {
    if ((uint128::Low(uint128::ShiftRight(value, bit)) & 1) == 0) continue;
    const int at = bit + shift;
    r.limb[static_cast<std::size_t>(at / 64)] |= std::uint64_t{1} << (at % 64);
  }
  return r;
}

bool Bit(const Big& x, int at) {
  return ((x.limb[static_cast<std::size_t>(at / 64)] >> (at % 64)) & 1) != 0;
}

int BitLength(const Big& x) {
  for (int at = 319; at >= 0; --at)
    if (Bit(x, at)) return at + 1;
  return 0;
}

int Compare(const Big& x, const Big& y) {
  for (int i = 4; i >= 0; --i) {
    const auto k = static_cast<std::size_t>(i);
    if (x.limb[k] != y.limb[k]) return x.limb[k] < y.limb[k] ? -1 : 1;
  }
  return 0;
}

Big Plus(const Big& x, const Big& y) {
  Big r;
  unsigned carry = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    const Wide s = uint128::Add(uint128::From(x.limb[i]),
                                uint128::Add(uint128::From(y.limb[i]), uint128::From(carry)));
    r.limb[i] = uint128::Low(s);
    carry = static_cast<unsigned>(uint128::High(s));
  }
  return r;
}

Big Minus(const Big& x, const Big& y) { // x >= y
  Big r;
  unsigned borrow = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    const std::uint64_t d = x.limb[i] - y.limb[i] - borrow;
    borrow = (x.limb[i] < y.limb[i] || (x.limb[i] == y.limb[i] && borrow)) ? 1 : 0;
    r.limb[i] = d;
  }
  return r;
}

// floor(x / 2^shift) as 64 bits (the caller knows it fits).
std::uint64_t ShiftedDown(const Big& x, int shift) {
  std::uint64_t r = 0;
  for (int bit = 0; bit < 64 && bit + shift < 320; ++bit)
    if (Bit(x, bit + shift)) r |= std::uint64_t{1} << bit;
  return r;
}

// x rounded up to a multiple of 2^k.
Big CeilToMultiple(const Big& x, int k) {
  bool below = false;
  for (int at = 0; at < k; ++at) below = below || Bit(x, at);
  Big r = x;
  for (int at = 0; at < k; ++at)
    r.limb[static_cast<std::size_t>(at / 64)] &= ~(std::uint64_t{1} << (at % 64));
  if (below) r = Plus(r, BigFromShifted(uint128::From(1), k));
  return r;
}

// A Real from a 40-bit significand (or 2^40, the carry) and the exponent it
// has as value = significand * 2^(exponent - 168), with the limits applied.
Result Pack(std::uint64_t significand, int exponent, bool negative) {
  if (significand == std::uint64_t{1} << 40) {
    significand >>= 1;
    ++exponent;
  }
  if (exponent >= 256) return {Real{}, true};
  if (exponent <= 0) return {Real{}, false};
  return {Real{significand, static_cast<std::uint8_t>(exponent), negative}, false};
}

// x * 2^scale rounded to 40 significant bits, half up.
Result Round(const Big& x, int scale, bool negative) {
  const int length = BitLength(x);
  if (length == 0) return {Real{}, false};
  const int drop = length - 40;
  std::uint64_t significand = 0;
  if (drop > 0) {
    significand = (ShiftedDown(x, drop - 1) + 1) >> 1; // one bit more, then half up
  } else {
    significand = ShiftedDown(x, 0) << -drop; // exact
  }
  // significand * 2^(drop + scale) = significand * 2^(exponent - 168)
  return Pack(significand, drop + scale + 168, negative);
}

// |x| as a multiple of 2^-176.
Big Units(Real x) { return BigFromShifted(uint128::From(x.significand), x.exponent + 8); }
constexpr int kUnitScale = -176;

Real Negated(Real x) {
  x.negative = !x.negative;
  return x;
}

Result Sum(Real a, Real b) {
  if (b.exponent == 0) return {a, false};
  if (a.exponent == 0) return {b, false};
  const Big ua = Units(a);
  const Big ub = Units(b);
  if (a.negative == b.negative) return Round(Plus(ua, ub), kUnitScale, a.negative);
  const int order = Compare(ua, ub);
  if (order == 0) return {Real{}, false};
  const Real& larger = order > 0 ? a : b;
  const Big difference = order > 0 ? Minus(ua, ub) : Minus(ub, ua);
  // The unit of the larger operand's field is 2^(e - 176), that is 2^e units.
  return Round(CeilToMultiple(difference, larger.exponent), kUnitScale, larger.negative);
}

Result Product(Real a, Real b) {
  if (a.exponent == 0 || b.exponent == 0) return {Real{}, false};
  const Wide p = uint128::Multiply(a.significand, b.significand);
  return Round(BigFromShifted(p, 0), a.exponent + b.exponent - 336, a.negative != b.negative);
}

Result Quotient(Real a, Real b) {
  if (b.exponent == 0) return {Real{}, true};
  if (a.exponent == 0) return {Real{}, false};
  // Ma / Mb * 2^k lies in [2^39, 2^40); rounding half up is
  // floor((2 * Ma * 2^k + Mb) / (2 * Mb)).
  const int k = a.significand < b.significand ? 40 : 39;
  const Wide numerator = uint128::Add(uint128::ShiftLeft(uint128::From(a.significand), k + 1),
                                      uint128::From(b.significand));
  // The divisor is below 2^41, the quotient below 2^40.
  const std::uint64_t significand = uint128::Low(uint128::Divide(numerator, b.significand << 1));
  // a / b = significand * 2^(-k) * 2^(ea - eb)
  return Pack(significand, a.exponent - b.exponent - k + 168, a.negative != b.negative);
}

} // namespace

Result Apply(Op op, Real a, Real b) {
  switch (op) {
  case Op::kAdd:
    return Sum(a, b);
  case Op::kSub:
    return Sum(a, b.exponent == 0 ? b : Negated(b));
  case Op::kMul:
    return Product(a, b);
  case Op::kDiv:
    return Quotient(a, b);
  }
  return {};
}

} // namespace model
