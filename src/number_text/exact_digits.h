#pragma once

// The exact decimal digits of a binary value, for the layer's writers: a
// double's text to a precision (double_chars.cpp), a Real's fixed-point text
// (format_real.cpp) and the digits of a double rounded to a count
// (shortest.cpp). Worked out in the layer's one big integer, from the most
// significant digit down, so that a writer that needs only the leading
// digits makes only those.

#include <cstddef>
#include <cstdint>

namespace number_text {

// A double is m * 2^e with m < 2^53 and -1074 <= e <= 971: for e >= 0 its
// digits are those of the integer m * 2^e (at most 309); for e < 0 the
// fraction has exactly -e digits (at most 767 of them significant).
inline constexpr std::size_t kMostDigits = 800;

// The decimal expansion of a positive value, or its leading digits: the value
// is digits[0..length) * 10^-scale, digits[0] nonzero, with more digits, not
// all zero, after them where `more`.
struct Expansion {
  char digits[kMostDigits];
  std::size_t length = 0;
  int scale = 0;
  bool more = false;
  // The decimal exponent of the first digit.
  int Exponent() const { return static_cast<int>(length) - 1 - scale; }
};

// The digits of m * 2^e (m < 2^64, e within a double's range; no digits for
// m = 0) up to the `most`-th significant one (at least 1, at most
// kMostDigits), the rest cut off, not rounded.
void Expand(std::uint64_t m, int e, Expansion& out, std::size_t most = kMostDigits);

// The same for a finite, positive double.
void Expand(double value, Expansion& out, std::size_t most = kMostDigits);

// The digits rounded to their first `keep` (0 <= keep; beyond the expansion
// only zeros follow): nearest, an exact tie to the even digit. Puts the kept
// digits in `kept` (room for `keep`); true when rounding carried out of them
// (all nines: the kept digits are then "1" followed by zeros, and the
// exponent one more).
bool RoundTo(const Expansion& x, std::size_t keep, char* kept);

} // namespace number_text
