// Writing a Real in fixed point (number_text.h): the digits written, at
// once from the value times 10^d where a 64-bit word vouches for them, else
// from the leading digits (in 64-bit words where they vouch for them, or
// from the exact expansion), kept and rounded; then the field laid out.

#include "number_text/number_text.h"

#include "number_text/exact_digits.h"
#include "number_text/powers_of_ten.h"
#include "real/uint128.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace number_text {

using real::Real;
namespace uint128 = real::uint128;

namespace {

// The twelve leading significant digits of |value| (nonzero), truncated, as
// an integer into `digits`, and p with |value| = digits * 10^(p - 11),
// truncated; for the Reals from about 10^-8 to 2^64, in 64-bit words and
// pairs of them. False, and nothing written, for the others, a significand
// without its top bit too.
bool FastLeadingDigits(Real value, std::uint64_t& digits, int& p) {
  if ((value.significand >> (real::kSignificandBits - 1)) != 1) return false;
  const int e = value.exponent - real::kUnitExponent; // |value| = M * 2^e
  const int top = e + real::kSignificandBits - 1;     // 2^top <= |value| < 2^(top + 1)
  const int low = (top * 78913) >> 18; // floor(top * log10 2), exact for |top| < 1651
  // 10^low <= |value| < 2 * 10^(low + 1), so |value| * 10^(11 - low) lies in
  // [10^11, 2 * 10^12): twelve or thirteen digits, their floor exact.
  const int j = 11 - low;
  if (e <= 0) { // then j >= 0
    if (j > kLargestPowerOfTen) return false;
    digits = uint128::Low(
        uint128::ShiftRight(uint128::Multiply(value.significand, kPowersOfTen[j]), -e));
  } else { // then j < 0 and, for e <= 24, M * 2^e < 2^64 and -j <= 7
    if (e > 64 - real::kSignificandBits) return false;
    digits = (value.significand << e) / kPowersOfTen[-j];
  }
  p = low;
  if (digits >= kPowersOfTen[12]) { // floor(floor(z) / 10) = floor(z / 10)
    digits /= 10;
    ++p;
  }
  return true;
}

// FastLeadingDigits for every nonzero Real, from the exact expansion of
// its value.
std::uint64_t ExactLeadingDigits(Real value, int& p) {
  p = 0;
  if (value.significand == 0) return 0; // not a Real the program makes
  Expansion x;
  Expand(value.significand, value.exponent - real::kUnitExponent, x, 12);
  std::uint64_t digits = 0;
  for (std::size_t k = 0; k < 12; ++k)
    digits = digits * 10 + (k < x.length ? static_cast<std::uint64_t>(x.digits[k] - '0') : 0);
  p = x.Exponent();
  return digits;
}

// The digits written for |value| with d decimals: `run` (none where 0)
// followed by `zeros` zeros, the last d of them after the point.
struct Written {
  std::uint64_t run = 0;
  int zeros = 0;
};

// The digits written with d decimals, at once, where |value| * 10^d is below
// 10^11: then the digits kept (see WrittenDigits) are all those down to the
// d-th decimal, and rounding half up on the first one dropped comes to
// floor(|value| * 10^d + 1/2), since that digit, of floor(|value| *
// 10^(d + 1)), is 5 or more exactly when the fraction of |value| * 10^d is
// 1/2 or more. With |value| = M * 2^e, M * 10^d is exact in 64 bits for
// d <= 7, and the floor and the half are its bits. Such values have e < 0
// (M * 2^e >= 2^39 > 10^11 otherwise); those below 2^-24 (e < -63) and the
// others are not vouched for: false, nothing written.
bool FewDecimalsDigits(Real value, int d, Written& written) {
  const int shift = real::kUnitExponent - value.exponent; // -e
  if (d > 7 || shift <= 0 || shift > 63) return false;
  const std::uint64_t scaled = value.significand * kPowersOfTen[d]; // below 2^64
  const std::uint64_t whole = scaled >> shift;
  if (whole >= kPowersOfTen[11]) return false;
  written.run = whole + ((scaled >> (shift - 1)) & 1);
  written.zeros = 0;
  return true;
}

// The twelve leading significant digits of the exact decimal expansion,
// truncated; then the digits kept up to the d-th decimal and at most eleven
// significant ones, rounded half up on the first digit dropped; integer
// positions beyond the kept digits are zeros.
Written WrittenDigits(Real value, int d) {
  if (value.exponent == 0) return {};
  Written written;
  if (FewDecimalsDigits(value, d, written)) return written;
  std::uint64_t leading = 0; // the twelve leading significant digits, truncated
  int p = 0;                 // the value is leading * 10^(p - 11), truncated
  if (!FastLeadingDigits(value, leading, p)) leading = ExactLeadingDigits(value, p);
  // kept digits: those down to the place 10^-d, at most 11.
  const int kept = p + 1 + d < 11 ? p + 1 + d : 11;
  if (kept < 0) return {};
  const std::uint64_t with_next = leading / kPowersOfTen[11 - kept]; // and the first dropped
  written.run = with_next / 10;
  if (with_next % 10 >= 5) ++written.run; // a carry may add a digit in front
  if (written.run != 0) written.zeros = (p - kept + 1) + d;
  return written;
}

// "00" to "99", for writing digits two at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The field of `written` into `out`: blanks in front up to `width`, the sign,
// the integer part (at least "0"), the point and d decimals; its length.
// `out` has room for FixedText::kCapacity characters, which it uses beyond
// the field too: the blanks and the digits are copied in pieces of a fixed
// length, each later piece over the end of the one before.
std::size_t LaidOut(const Written& written, bool negative, int width, int d, char* out) {
  constexpr std::size_t kPiece = 16;
  // The digits of value * 10^d, from the back: the zeros, the run, and zeros
  // in front up to d + 1 digits; at most 39 integer digits and 11 decimals,
  // and a piece's room behind them.
  char digits[64 + kPiece];
  char* const end = digits + 64;
  char* first = end - written.zeros;
  if (written.zeros > 0) std::memset(first, '0', static_cast<std::size_t>(written.zeros));
  for (std::uint64_t n = written.run; n != 0;) {
    if (n < 10) {
      *--first = static_cast<char>('0' + n);
      break;
    }
    first -= 2;
    std::memcpy(first, &kDigitPairs[2 * static_cast<std::size_t>(n % 100)], 2);
    n /= 100;
  }
  while (end - first < d + 1) *--first = '0';
  const std::size_t decimals = static_cast<std::size_t>(d);
  const std::size_t int_len = static_cast<std::size_t>(end - first) - decimals;
  const std::size_t len = (negative ? 1 : 0) + int_len + decimals + (d > 0 ? 1 : 0);
  const std::size_t total =
      len > static_cast<std::size_t>(width) ? len : static_cast<std::size_t>(width);

  // The field is at most 64 characters (a width of 64, or 52: a sign, 39
  // digits, the point and 11 decimals), so every piece below ends within
  // the room: the integer part starts before character 64, the decimals
  // end at the field's end.
  static_assert(FixedText::kCapacity >= 64 + kPiece);
  std::memset(out, ' ', 64);
  std::size_t at = total - len;
  if (negative) out[at++] = '-';
  if (int_len <= kPiece) {
    std::memcpy(out + at, first, kPiece);
  } else {
    std::memcpy(out + at, first, int_len);
  }
  at += int_len;
  if (d > 0) {
    out[at++] = '.';
    std::memcpy(out + at, first + int_len, kPiece); // d <= 11
  }
  return total;
}

} // namespace

std::size_t FormatRealInto(char* out, Real value, int width, int decimals) {
  const int d = decimals < 0 ? 0 : (decimals > 11 ? 11 : decimals);
  const int w = width < 0 ? 0 : (width > 64 ? 64 : width);
  return LaidOut(WrittenDigits(value, d), value.negative && value.exponent != 0, w, d, out);
}

FixedText FormatReal(Real value, int width, int decimals) {
  FixedText text; // only the first `length` characters are ever read
  text.length = FormatRealInto(text.chars, value, width, decimals);
  return text;
}

} // namespace number_text
