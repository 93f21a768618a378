/*
 * Converts whole numbers and doubles to Real and back, and compares Reals; exponent byte 0 marks
 * zero, and ordering goes through the exact double.
 */
#include "numerics/real.h"

#include <bit>
#include <cmath>

namespace numerics {

Real RealFromWhole(std::uint16_t n) {
  if (n == 0) return Real{};
  const int width = std::bit_width(n);  // 1..16
  // For n = 5 the width is 3: shifting by 37 puts its top bit at bit 39, with exponent bias + 2.
  return Real{std::uint64_t{n} << (kSignificandBits - width),
              static_cast<std::uint8_t>(kExponentBias + width - 1), false};
}

Real RealFromDouble(double d) {
  if (d == 0.0) return Real{};
  int e = 0;
  const double f = std::frexp(std::fabs(d), &e);  // f in [0.5, 1)
  // The cast drops anything below the 40th significant bit.
  return Real{static_cast<std::uint64_t>(std::ldexp(f, kSignificandBits)),
              static_cast<std::uint8_t>(e - 1 + kExponentBias), d < 0};
}

double ToDouble(Real x) {
  if (x.exponent == 0) return 0.0;
  const double m = std::ldexp(static_cast<double>(x.significand), x.exponent - kExponentBias - 39);
  return x.negative ? -m : m;
}

bool operator==(Real a, Real b) {
  return a.exponent == b.exponent && a.significand == b.significand && a.negative == b.negative;
}

std::partial_ordering operator<=>(Real a, Real b) {
  return ToDouble(a) <=> ToDouble(b);
}

} // namespace numerics
