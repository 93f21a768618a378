#pragma once

// A 128-bit unsigned integer, with the few operations the arithmetic needs:
// the compiler's own type where it has one, two 64-bit halves otherwise (a
// 32-bit processor). Both carry the same functions, so that code written
// against `uint128::` means the same on either; the halves are always
// compiled, so that a test can hold them against the compiler's type.
//
// REAL_PORTABLE_UINT128 chooses the halves even where the compiler's
// type exists.

#include <bit>
#include <cstdint>

namespace real {

namespace uint128_halves {

struct Uint128 {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
};

// n as a 128-bit value.
constexpr Uint128 From(std::uint64_t n) { return {0, n}; }

// The high and the low 64 bits.
constexpr std::uint64_t High(Uint128 x) { return x.high; }
constexpr std::uint64_t Low(Uint128 x) { return x.low; }

constexpr bool IsZero(Uint128 x) { return (x.high | x.low) == 0; }

// The number of significant bits, 0 for 0.
constexpr int BitWidth(Uint128 x) {
  return x.high != 0 ? 64 + static_cast<int>(std::bit_width(x.high))
                     : static_cast<int>(std::bit_width(x.low));
}

// x + y modulo 2^128.
constexpr Uint128 Add(Uint128 x, Uint128 y) {
  const std::uint64_t low = x.low + y.low;
  return {x.high + y.high + (low < x.low ? 1 : 0), low};
}

// The exact product of two 64-bit values, from four 32-bit partial products.
constexpr Uint128 Multiply(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kHalf = 0xFFFF'FFFF;
  const std::uint64_t a0 = a & kHalf, a1 = a >> 32, b0 = b & kHalf, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // The middle column: at most 3 * (2^32 - 1), so it fits.
  const std::uint64_t middle = (p00 >> 32) + (p01 & kHalf) + (p10 & kHalf);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & kHalf)};
}

// x shifted left by n, 0 <= n < 128, the bits above 2^128 dropped.
constexpr Uint128 ShiftLeft(Uint128 x, int n) {
  if (n == 0) return x;
  if (n >= 64) return {x.low << (n - 64), 0};
  return {(x.high << n) | (x.low >> (64 - n)), x.low << n};
}

// x shifted right by n, 0 <= n < 128.
constexpr Uint128 ShiftRight(Uint128 x, int n) {
  if (n == 0) return x;
  if (n >= 64) return {0, x.high >> (n - 64)};
  return {x.high >> n, (x.low >> n) | (x.high << (64 - n))};
}

// floor(x / d), d > 0: the high half by the processor's division, the rest
// bit by bit, the remainder staying below d throughout.
constexpr Uint128 Divide(Uint128 x, std::uint64_t d) {
  const std::uint64_t high = x.high / d;
  std::uint64_t remainder = x.high % d;
  std::uint64_t low = 0;
  for (int bit = 63; bit >= 0; --bit) {
    // remainder * 2 + next bit; the bit shifted out of a remainder of 2^63
    // or more makes the doubled value at least d.
    const bool carry = (remainder >> 63) != 0;
    remainder = (remainder << 1) | ((x.low >> bit) & 1);
    if (carry || remainder >= d) {
      remainder -= d;
      low |= std::uint64_t{1} << bit;
    }
  }
  return {high, low};
}

} // namespace uint128_halves

#if defined(__SIZEOF_INT128__)
namespace uint128_native {

__extension__ typedef unsigned __int128 Uint128;

constexpr Uint128 From(std::uint64_t n) { return n; }
constexpr std::uint64_t High(Uint128 x) { return static_cast<std::uint64_t>(x >> 64); }
constexpr std::uint64_t Low(Uint128 x) { return static_cast<std::uint64_t>(x); }
constexpr bool IsZero(Uint128 x) { return x == 0; }
constexpr int BitWidth(Uint128 x) {
  return High(x) != 0 ? 64 + static_cast<int>(std::bit_width(High(x)))
                      : static_cast<int>(std::bit_width(Low(x)));
}
constexpr Uint128 Add(Uint128 x, Uint128 y) { return x + y; }
constexpr Uint128 Multiply(std::uint64_t a, std::uint64_t b) { return Uint128{a} * b; }
constexpr Uint128 ShiftLeft(Uint128 x, int n) { return x << n; }
constexpr Uint128 ShiftRight(Uint128 x, int n) { return x >> n; }
constexpr Uint128 Divide(Uint128 x, std::uint64_t d) { return x / d; }

} // namespace uint128_native
#endif

#if defined(__SIZEOF_INT128__) && !defined(REAL_PORTABLE_UINT128)
namespace uint128 = uint128_native;
#else
namespace uint128 = uint128_halves;
#endif

} // namespace real
