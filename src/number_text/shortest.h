#pragma once

// A number's decimal digits for a reader: the shortest that read back, of a
// double (as strtod reads a text: to nearest, ties to the even significand)
// and of a Real (as ParseReal reads one: to nearest, ties away from zero,
// nothing below 2^-128 and nothing above the largest Real), and a double's
// digits rounded to a count. Worked out exactly from the binary value in the
// layer's big integer; the texts the picture makes of them are in
// picture_text.h.

#include "real/real.h"

namespace number_text {

// The most significant digits these give: a double needs at most 17 to read
// back; a Real at most 14 (shortest.cpp says why).
inline constexpr int kMostDoubleDigits = 17;
inline constexpr int kMostRealDigits = 14;

// The decimal d0.d1...d(count-1) * 10^exponent: `count` significant digits,
// digits[0] nonzero, the sign apart; zero is one digit "0" at exponent 0.
struct Decimal {
  char digits[kMostDoubleDigits];
  int count = 0;
  int exponent = 0;
  bool negative = false;
};

// The digits `value` (finite) rounded to `count` significant digits (1 to
// kMostDoubleDigits): nearest, an exact tie to the even digit, as a double's
// text to a precision rounds it (double_chars.h).
Decimal RoundedDecimal(double value, int count);

// The shortest digits that read back to `value` (finite): the fewest digits
// at which `value` rounded (as RoundedDecimal rounds) reads back as
// `value`, and those digits. So they are always the value's own digits,
// correctly rounded; at a power of two, where the decimals that
// read back reach twice as far above the value as below it, a shorter
// decimal above may read back while the nearest of its length, below, does
// not, and it is not taken.
Decimal ShortestDecimal(double value);

// The same for a Real, at most kMostRealDigits digits.
Decimal ShortestDecimal(real::Real value);

} // namespace number_text
