// The shortest digits that read back (shortest.h), made one at a time in
// exact integers: the value and the margins of the decimals that read back
// to it are scaled into one big integer each, each digit is the next one of
// the value's expansion, and the first count at which the nearest decimal
// of that many digits lies within the margins ends it.

#include "number_text/shortest.h"

#include <cstdint>
#include <cstring>

#include "number_text/big_integer.h"
#include "number_text/exact_digits.h"

namespace number_text {
namespace {

// A positive value v = m * 2^e and the decimals that read back to it: those
// from v - below * 2^(e - 2) to v + above * 2^(e - 2), each end taken where
// it is included.
struct Reading {
  std::uint64_t m = 0;
  int e = 0;
  int below = 0;
  int above = 0;
  bool below_included = false;
  bool above_included = false;
};

// Adds one to the last of `count` digits; true when it carried out of them
// (all were nines; they are then "1" and zeros).
bool Increment(char* digits, int count) {
  for (int i = count; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits[0] = '1';
  return true;
}

// v = r / s * 10^(k + 1), 1/10 <= r / s < 1, and the margins of the
// decimals that read back, low / s and high / s in the same units.
struct Scaled {
  BigInteger r;
  BigInteger s;
  BigInteger low;
  BigInteger high;
  int k = 0; // the decimal exponent of v: 10^k <= v < 10^(k + 1)
};

Scaled ScaledValue(const Reading& reading) {
  const int unit = reading.e - 2; // of the margins: 2^(e - 2)
  Scaled x{BigInteger(reading.m * 4), BigInteger(1),
           BigInteger(static_cast<std::uint64_t>(reading.below)),
           BigInteger(static_cast<std::uint64_t>(reading.above))};
  if (unit >= 0) {
    x.r.ShiftLeft(unit);
    x.low.ShiftLeft(unit);
    x.high.ShiftLeft(unit);
  } else {
    x.s.ShiftLeft(-unit);
  }
  // From 2^top <= v < 2^(top + 1), k is floor(top * log10 2) (exact for
  // |top| < 1651) or one more.
  const int top = x.r.BitLength() - 1 - (unit >= 0 ? 0 : -unit);
  x.k = (top * 78913) >> 18;
  if (x.k + 1 >= 0) {
    x.s.MulPowerOfTen(x.k + 1);
  } else {
    x.r.MulPowerOfTen(-(x.k + 1));
    x.low.MulPowerOfTen(-(x.k + 1));
    x.high.MulPowerOfTen(-(x.k + 1));
  }
  if (Compare(x.r, x.s) >= 0) {
    ++x.k;
    x.s.MulAdd(10, 0);
  }
  return x;
}

// The digits, one at a time: r, low and high times 10 with each; after n
// digits the decimal t of them lies r / s units of its last digit below v,
// and t + 1 lies (s - r) / s above.
Decimal Shortest(const Reading& reading, bool negative, int most) {
  Scaled x = ScaledValue(reading);
  Decimal d;
  d.negative = negative;
  d.exponent = x.k;
  for (int n = 1;; ++n) {
    x.r.MulAdd(10, 0);
    x.low.MulAdd(10, 0);
    x.high.MulAdd(10, 0);
    const std::uint64_t digit = DivideBelow(x.r, x.s, 4); // r < 10 s: below 16
    d.digits[n - 1] = static_cast<char>('0' + digit);
    // The nearest of t and t + 1 (r against s - r), an exact tie to the
    // even digit, and whether it lies within the margins.
    BigInteger gap = x.s;
    gap.Subtract(x.r);
    const int nearer = Compare(x.r, gap);
    const bool up = nearer > 0 || (nearer == 0 && (digit & 1) != 0);
    const int c = up ? Compare(gap, x.high) : Compare(x.r, x.low);
    const bool included = up ? reading.above_included : reading.below_included;
    if (n == most || c < 0 || (c == 0 && included)) {
      d.count = n;
      if (up && Increment(d.digits, n)) ++d.exponent;
      return d;
    }
  }
}

Decimal Zero() {
  Decimal d;
  d.digits[0] = '0';
  d.count = 1;
  return d;
}

} // namespace

Decimal RoundedDecimal(double value, int count) {
  if (value == 0) return Zero();
  Expansion x;
  const auto keep = static_cast<std::size_t>(count);
  Expand(value < 0 ? -value : value, x, keep + 1);
  Decimal d;
  d.negative = value < 0;
  d.count = count;
  d.exponent = x.Exponent() + (RoundTo(x, keep, d.digits) ? 1 : 0);
  return d;
}

// A double reads to the nearest double, a tie to the even significand: the
// decimals that read back reach half the spacing of the doubles to either
// side, each end included where the significand is even; below a power of
// two the spacing is half as large (but not below the smallest normal
// double, where the subnormals go on at its spacing).
Decimal ShortestDecimal(double value) {
  if (value == 0) return Zero();
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  Reading reading;
  reading.m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  reading.e = (biased == 0 ? 1 : biased) - 1075;
  reading.above = 2;
  reading.below = fraction == 0 && biased > 1 ? 1 : 2;
  reading.below_included = reading.above_included = (reading.m & 1) == 0;
  return Shortest(reading, value < 0, kMostDoubleDigits);
}

// A Real reads to the nearest Real, a tie away from zero: the decimals that
// read back reach half the spacing of the Reals below the value, the end
// included, and above it, the end left out; below a power of two the
// spacing is half as large. Below the smallest Real, 2^-128, a text reads as
// 0, and above the largest it is refused.
//
// A Real has 40 significant bits, so within its binade [2^e, 2^(e+1)) two
// neighbours stand 2^(e-39) apart, at least x * 2^-40 > x * 9.09e-13 for x
// there. The 14-digit decimals of the decade [10^k, 10^(k+1)) that holds x
// stand 10^(k-13) <= x * 1e-13 apart: less than a ninth of that, and less
// than a quarter of the half-spacing below a power of two. So the nearest
// 14-digit decimal lies well inside the interval that reads back to x, and
// never on its edge; 13 digits are not always enough (10^12 < 2^40).
Decimal ShortestDecimal(real::Real value) {
  if (value.exponent == 0) return Zero();
  // Not in its normal form (no Real the program makes): 14 digits.
  if ((value.significand >> (real::kSignificandBits - 1)) != 1)
    return RoundedDecimal(real::ToDouble(value), kMostRealDigits);
  Reading reading;
  reading.m = value.significand;
  reading.e = value.exponent - real::kUnitExponent;
  const bool power_of_two = value.significand == real::kSignificandTop;
  const bool largest = value.exponent == 255 && value.significand == real::kSignificandLimit - 1;
  reading.below = !power_of_two ? 2 : (value.exponent > 1 ? 1 : 0);
  reading.above = largest ? 0 : 2;
  reading.below_included = true;
  reading.above_included = false;
  return Shortest(reading, value.negative, kMostRealDigits);
}

} // namespace number_text
