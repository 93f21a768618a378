// Writing a Real in fixed point (number_text.h): its leading digits, in
// 64-bit words where they vouch for them, else from the exact expansion;
// the digits kept and rounded; then the field laid out.

#include "number_text/number_text.h"

#include "number_text/exact_digits.h"
#include "number_text/powers_of_ten.h"
#include "real/uint128.h"

#include <charconv>
#include <cstddef>
#include <cstdint>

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

// The twelve leading significant digits of the exact decimal expansion,
// truncated; then the digits kept up to the d-th decimal and at most eleven
// significant ones, rounded half up on the first digit dropped; integer
// positions beyond the kept digits are zeros.
Written WrittenDigits(Real value, int d) {
  if (value.exponent == 0) return {};
  std::uint64_t leading = 0; // the twelve leading significant digits, truncated
  int p = 0;                 // the value is leading * 10^(p - 11), truncated
  if (!FastLeadingDigits(value, leading, p)) leading = ExactLeadingDigits(value, p);
  // kept digits: those down to the place 10^-d, at most 11.
  const int kept = p + 1 + d < 11 ? p + 1 + d : 11;
  if (kept < 0) return {};
  const std::uint64_t with_next = leading / kPowersOfTen[11 - kept]; // and the first dropped
  Written w;
  w.run = with_next / 10;
  if (with_next % 10 >= 5) ++w.run; // a carry may add a digit in front
  if (w.run != 0) w.zeros = (p - kept + 1) + d;
  return w;
}

// The field of `written`: blanks in front up to `width`, the sign, the
// integer part (at least "0"), the point and d decimals.
FixedText LaidOut(const Written& written, bool negative, int width, int d) {
  char number[24];
  const std::to_chars_result nr = std::to_chars(number, number + sizeof number, written.run);
  const int n_len = written.run == 0 ? 0 : static_cast<int>(nr.ptr - number);
  const int zeros = written.zeros;
  const int all = n_len + zeros;             // digits of value * 10^d
  const int int_len = all > d ? all - d : 1; // integer part, at least "0"
  const int len = (negative ? 1 : 0) + int_len + (d > 0 ? 1 + d : 0);

  FixedText out; // only the first `length` characters are ever read
  std::size_t at = 0;
  for (int k = len; k < width; ++k) out.chars[at++] = ' ';
  if (negative) out.chars[at++] = '-';
  // Digit j of the (int_len + d)-digit field, counting from the front; the
  // field is the digit run right-aligned and padded with zeros in front.
  const int field = int_len + d;
  for (int j = 0; j < field; ++j) {
    if (j == int_len) out.chars[at++] = '.';
    const int from_end = field - 1 - j; // 0 = last digit
    char c = '0';
    if (from_end >= zeros && from_end < all) c = number[n_len - 1 - (from_end - zeros)];
    out.chars[at++] = c;
  }
  out.length = at;
  return out;
}

} // namespace

FixedText FormatReal(Real value, int width, int decimals) {
  const int d = decimals < 0 ? 0 : (decimals > 11 ? 11 : decimals);
  const int w = width < 0 ? 0 : (width > 64 ? 64 : width);
  return LaidOut(WrittenDigits(value, d), value.negative && value.exponent != 0, w, d);
}

} // namespace number_text
