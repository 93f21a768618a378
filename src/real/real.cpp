#include "real/real.h"

#include <bit>
#include <cmath>

namespace real {

Real RealFromDoubleByParts(double d) {
  if (d == 0.0) return Real{};
  int e = 0;
  const double f = std::frexp(std::fabs(d), &e); // f in [0.5, 1)
  return Real{static_cast<std::uint64_t>(std::ldexp(f, kSignificandBits)),
              static_cast<std::uint8_t>(e - 1 + kExponentBias), d < 0};
}

double ToDoubleByParts(Real x) {
  if (x.exponent == 0) return 0.0;
  const double m = std::ldexp(static_cast<double>(x.significand), x.exponent - kUnitExponent);
  return x.negative ? -m : m;
}

bool operator==(Real a, Real b) {
  if (a.exponent == 0 || b.exponent == 0) return a.exponent == b.exponent; // zero has one value
  return a.exponent == b.exponent && a.significand == b.significand && a.negative == b.negative;
}

std::partial_ordering operator<=>(Real a, Real b) {
  // A zero's sign does not count; otherwise the magnitude decides, reversed
  // for two negative values.
  const bool a_negative = a.exponent != 0 && a.negative;
  const bool b_negative = b.exponent != 0 && b.negative;
  const std::uint64_t ka = a.exponent == 0 ? 0 : MagnitudeKey(a);
  const std::uint64_t kb = b.exponent == 0 ? 0 : MagnitudeKey(b);
  if (a_negative != b_negative)
    return b_negative ? std::partial_ordering::greater : std::partial_ordering::less;
  return a_negative ? kb <=> ka : ka <=> kb;
}

Rounded RoundedQuotient(Real a, Real b) {
  // The quotient of the significands, truncated, with 48 bits below the
  // binary point: for two significands it lies in (2^47, 2^49), and the field
  // is its top 48 bits. Only the low 40 bits of each significand take part,
  // so no bit pattern divides by zero or overflows here.
  constexpr std::uint64_t kSignificandMask = kSignificandLimit - 1;
  std::uint64_t divisor = b.significand & kSignificandMask;
  if (divisor == 0) return {Real{}, true};
  const std::uint64_t dividend = a.significand & kSignificandMask;
  // floor(dividend * 2^48 / divisor) by 64-bit divisions. A divisor with 24
  // or more zero bits at its foot (a whole number below 2^16, as the step's
  // count of sections) loses them, and the dividend shifted by the rest
  // stays below 2^64: one division. Otherwise long division in two steps of
  // 24 bits, each partial dividend below 2^64 (the remainder is below the
  // divisor, below 2^40).
  constexpr int kStepBits = kFieldBits / 2;
  std::uint64_t quotient = 0;
  const int foot = std::countr_zero(divisor);
  if (foot >= kStepBits) {
    divisor >>= foot;
    quotient = (dividend << (kFieldBits - foot)) / divisor;
  } else {
    const std::uint64_t upper = dividend << kStepBits;
    const std::uint64_t remainder = upper % divisor;
    quotient = ((upper / divisor) << kStepBits) | ((remainder << kStepBits) / divisor);
  }
  if (quotient == 0) return {Real{}, false};
  const int width = static_cast<int>(std::bit_width(quotient));
  const int excess = width - kFieldBits; // 0 or 1 for two significands
  const std::uint64_t field = excess >= 0 ? quotient >> excess : quotient << -excess;
  return RoundField(field, a.exponent - b.exponent + kExponentBias - 1 + excess,
                    a.negative != b.negative);
}

} // namespace real
