#include "number_text/number_text.h"

#include "number_text/double_chars.h"
#include "real/uint128.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace number_text {
namespace {

using real::Real;

// ---------------------------------------------------------------------------
// A fixed-size unsigned integer for exact conversion, on the stack.
//
// Sizes met while reading a Real: the digit integer N is kept at most
// 10 * largest + 9 < 2^131 (accumulation stops once it exceeds the largest
// Real); N * 10^38 < 2^254; 10^74 < 2^246, and the scaled dividend and divisor
// stay below 2^289. 384 bits hold all of them.
struct Uint384 {
  static constexpr int kLimbs = 12;
  std::uint32_t limb[kLimbs] = {}; // least significant first
};

Uint384 Uint384From(std::uint64_t v) {
  Uint384 w;
  w.limb[0] = static_cast<std::uint32_t>(v);
  w.limb[1] = static_cast<std::uint32_t>(v >> 32);
  return w;
}

// x = x * factor + addend; the caller keeps the result inside the width.
void MulAdd(Uint384& x, std::uint32_t factor, std::uint32_t addend) {
  std::uint64_t carry = addend;
  for (std::uint32_t& l : x.limb) {
    const std::uint64_t t = std::uint64_t{l} * factor + carry;
    l = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
}

// x << n for n below 384; bits shifted past the top are lost, so callers
// only shift values that still fit.
Uint384 ShiftLeft(const Uint384& x, int n) {
  Uint384 r;
  const int whole = n / 32;
  const int part = n % 32;
  for (int i = Uint384::kLimbs - 1; i >= whole; --i) {
    std::uint32_t v = x.limb[i - whole] << part;
    if (part != 0 && i - whole - 1 >= 0) v |= x.limb[i - whole - 1] >> (32 - part);
    r.limb[i] = v;
  }
  return r;
}

int Compare(const Uint384& a, const Uint384& b) {
  for (int i = Uint384::kLimbs - 1; i >= 0; --i) {
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  }
  return 0;
}

// a -= b, with a >= b.
void Subtract(Uint384& a, const Uint384& b) {
  std::uint64_t borrow = 0;
  for (int i = 0; i < Uint384::kLimbs; ++i) {
    const std::uint64_t t = std::uint64_t{a.limb[i]} - b.limb[i] - borrow;
    a.limb[i] = static_cast<std::uint32_t>(t);
    borrow = (t >> 63) & 1;
  }
}

int BitLength(const Uint384& x) {
  for (int i = Uint384::kLimbs - 1; i >= 0; --i) {
    if (x.limb[i] != 0) return i * 32 + static_cast<int>(std::bit_width(x.limb[i]));
  }
  return 0;
}

// x = x / 2, rounded down.
void Halve(Uint384& x) {
  for (int i = 0; i < Uint384::kLimbs; ++i) {
    const std::uint32_t high = i + 1 < Uint384::kLimbs ? x.limb[i + 1] << 31 : 0;
    x.limb[i] = (x.limb[i] >> 1) | high;
  }
}

// floor(x / y) when it is below 2^bits (bits <= 63), by shifting and
// subtracting; y << (bits - 1) must fit the width.
std::uint64_t Quotient(Uint384 x, const Uint384& y, int bits) {
  std::uint64_t q = 0;
  Uint384 t = ShiftLeft(y, bits - 1);
  for (int i = bits - 1; i >= 0; --i) {
    if (Compare(x, t) >= 0) {
      Subtract(x, t);
      q |= std::uint64_t{1} << i;
    }
    Halve(t);
  }
  return q;
}

// The largest Real, (2^40 - 1) * 2^87 = 2^127 - 2^87.
Uint384 LargestReal() { return ShiftLeft(Uint384From(real::kSignificandLimit - 1), 87); }

// A working field W at exponent e stands for W * 2^(e - 176).
constexpr int kFieldExponentOffset = real::kUnitExponent + real::kGuardBits;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Steps over an optional "+" or "-" at text[i]; true for "-".
bool TakeSign(std::string_view text, std::size_t& i) {
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return text[i++] == '-';
  return false;
}

// ---------------------------------------------------------------------------
// 64-bit words and pairs of them, for the fast paths of the common texts and
// values. Portable: a 128-bit value is two 64-bit halves.

// 10^k for k in 0..19, each below 2^64.
constexpr std::uint64_t kPowersOfTen[20] = {1,
                                            10,
                                            100,
                                            1000,
                                            10000,
                                            100000,
                                            1000000,
                                            10000000,
                                            100000000,
                                            1000000000,
                                            10000000000,
                                            100000000000,
                                            1000000000000,
                                            10000000000000,
                                            100000000000000,
                                            1000000000000000,
                                            10000000000000000,
                                            100000000000000000,
                                            1000000000000000000,
                                            10000000000000000000u};
constexpr int kLargestPowerOfTen = 19;

namespace uint128 = real::uint128;

// The rounded Real nearest to a / b (a > 0, b > 0, largest Real >= a / b >=
// 2^-128), ties away from zero: the working field floor(a / b * 2^u), 48
// bits, handed to RoundField like every other result.
Real NearestReal(const Uint384& a, const Uint384& b, bool negative) {
  // Choose u so that a * 2^u / b lies in (2^47, 2^49).
  const int u = real::kFieldBits - (BitLength(a) - BitLength(b));
  const Uint384 x = u >= 0 ? ShiftLeft(a, u) : a;
  const Uint384 y = u >= 0 ? b : ShiftLeft(b, -u);
  const std::uint64_t field = Quotient(x, y, real::kFieldBits + 1);
  // v ~ field * 2^-u, and a field at exponent e stands for field * 2^(e - 176).
  return real::RoundWideField(field, kFieldExponentOffset - u, negative).value;
}

} // namespace

// A whole number: optional sign, then decimal digits or "$" and at most eight
// hexadecimal digits (leading zeros count as digits). Decimal magnitudes above
// 2147483647 are refused, so -2147483648 is too; hexadecimal text is a 32-bit
// pattern and a minus sign negates it modulo 2^32. The same reading serves the
// exponent of a Real.
std::optional<std::int32_t> ParseWhole(std::string_view text) {
  std::size_t i = 0;
  const bool negative = TakeSign(text, i);
  if (i == text.size()) return std::nullopt;
  if (text[i] == '$') {
    ++i;
    const std::size_t count = text.size() - i;
    if (count == 0 || count > 8) return std::nullopt;
    std::uint32_t pattern = 0;
    for (; i < text.size(); ++i) {
      const int d = HexValue(text[i]);
      if (d < 0) return std::nullopt;
      pattern = (pattern << 4) | static_cast<std::uint32_t>(d);
    }
    if (negative) pattern = 0u - pattern;
    return static_cast<std::int32_t>(pattern); // two's complement pattern
  }
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > INT32_MAX) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

namespace {

// A Real text, scanned once for both readers: its syntax checked, its scale
// and exponent in range, its leading significant digits gathered.
struct RealText {
  bool negative = false;
  // The digits and the point, without sign or exponent.
  std::string_view digits_and_point;
  // The significant digits, from the first nonzero one: their count, at most
  // kLargestPowerOfTen + 1, and their value n while there are no more than
  // kLargestPowerOfTen.
  int significant = 0;
  std::uint64_t n = 0;
  int scale = 0; // v = N * 10^scale
};

// Checks the syntax of `text` and the refusals that look at the scale alone
// (see ParseReal); nullopt when the text is refused for either.
std::optional<RealText> ScanReal(std::string_view text) {
  constexpr std::size_t kNone = std::string_view::npos;
  RealText t;
  std::size_t i = 0;
  t.negative = TakeSign(text, i);
  const std::size_t first = i;
  std::size_t point = kNone;
  // Past 19 significant digits n wraps, and is not used.
  std::uint64_t n = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
    } else if (c == '.' && point == kNone) {
      point = i;
    } else if (c == 'E' || c == 'e') {
      break;
    } else {
      return std::nullopt;
    }
  }
  const std::size_t end = i;
  if (end == first) return std::nullopt; // neither a digit nor a point
  t.digits_and_point = text.substr(first, end - first);
  t.n = n;
  std::size_t lead = first; // the first significant digit
  while (lead < end && (text[lead] == '0' || text[lead] == '.')) ++lead;
  const std::size_t significant = end - lead - (point != kNone && point > lead ? 1 : 0);
  t.significant = static_cast<int>(
      std::min<std::size_t>(significant, static_cast<std::size_t>(kLargestPowerOfTen) + 1));
  // Capped: beyond 200 fraction digits the scale is refused whatever the
  // exponent, so the exact count no longer matters.
  const int fraction_digits =
      point == kNone ? 0 : static_cast<int>(std::min<std::size_t>(end - point - 1, 200));

  int exponent = 0;
  if (end < text.size()) { // text[end] is the exponent letter
    const std::optional<std::int32_t> e = ParseWhole(text.substr(end + 1));
    if (!e || *e < -63 || *e > 63) return std::nullopt;
    exponent = *e;
  }
  t.scale = exponent - fraction_digits;
  if (t.scale > 38 || t.scale < -74) return std::nullopt;
  return t;
}

// The value of a scanned text with at least one nonzero digit, in 384-bit
// integers: any text.
std::optional<Real> ExactReal(const RealText& t) {
  const Uint384 largest = LargestReal();
  Uint384 digits;
  for (const char c : t.digits_and_point) {
    if (c == '.') continue;
    MulAdd(digits, 10, static_cast<std::uint32_t>(c - '0'));
    // Once N passes the largest Real the text is refused.
    if (Compare(digits, largest) > 0) return std::nullopt;
  }

  // v = a / b exactly, with integers only.
  Uint384 a = digits;
  Uint384 b = Uint384From(1);
  for (int k = 0; k < t.scale; ++k) MulAdd(a, 10, 0);
  for (int k = 0; k > t.scale; --k) MulAdd(b, 10, 0);
  // With s < 0, v < N <= largest already.
  if (t.scale >= 0 && Compare(a, largest) > 0) return std::nullopt;
  if (Compare(ShiftLeft(a, 128), b) < 0) return Real{}; // below 2^-128
  return NearestReal(a, b, t.negative);
}

// The value of a scanned text with at least one nonzero digit, in 64-bit
// words and pairs of them, for the common texts: at most 19 significant
// digits (N < 10^19) and a scale s in -19..19, so that N * 10^s < 10^38 is
// never above the largest Real and N / 10^-s never below the smallest. The
// rounding is RoundField's, the exact path's own: the working field is the
// floor of v * 2^k in 48 bits, rounded half up on the magnitude, that is
// ties away from zero; the floor is exact, and so is the rounding, since
// rounding half up only looks at the bits of the floor. Other texts are not
// vouched for: no value, and the exact reader decides.
std::optional<Real> FastReal(const RealText& t) {
  if (t.significant > kLargestPowerOfTen || t.scale > kLargestPowerOfTen ||
      t.scale < -kLargestPowerOfTen)
    return std::nullopt;
  const std::uint64_t n = t.n;
  if (t.scale >= 0) {
    // v = n * 10^s exactly; its top 48 bits, truncated, are the field.
    const uint128::Uint128 v = uint128::Multiply(n, kPowersOfTen[t.scale]);
    const int length = uint128::BitWidth(v);
    const std::uint64_t field =
        length <= real::kFieldBits
            ? uint128::Low(v) << (real::kFieldBits - length)
            : uint128::Low(uint128::ShiftRight(v, length - real::kFieldBits));
    return real::RoundField(field, kFieldExponentOffset + length - real::kFieldBits, t.negative)
        .value;
  }
  // v = n / d; k is chosen so that n * 2^k / d lies in (2^47, 2^49), and
  // n * 2^k (n / 2^-k, truncated, for k < 0: the floor of the quotient is
  // the same) is below d * 2^49, so its high word is below d.
  const std::uint64_t d = kPowersOfTen[-t.scale];
  const int k =
      real::kFieldBits - static_cast<int>(std::bit_width(n)) + static_cast<int>(std::bit_width(d));
  const uint128::Uint128 x =
      k >= 0 ? uint128::ShiftLeft(uint128::From(n), k) : uint128::From(n >> -k);
  const std::uint64_t field = uint128::Low(uint128::Divide(x, d));
  return real::RoundWideField(field, kFieldExponentOffset - k, t.negative).value;
}

} // namespace

// A Real: optional sign, digits, optionally "." and digits, optionally "E" or
// "e" and an exponent read as a whole number in -63..63 (so "$FFFFFFFF", the
// pattern of -1, is the exponent -1); at least one digit or a point before the
// exponent. With N the digits read as one integer (point
// ignored) and f the number of digits after the point, the text stands for
// v = N * 10^s with the scale s = exponent - f. It is refused when
//   - s > 38 or s < -74, whatever the digits (so 0E39 is refused);
//   - N exceeds the largest Real. Trailing fraction zeros leave v alone but
//     raise N and lower s, one power of ten each, so "1." followed by forty
//     zeros is refused by N and "1." with many zeros before E-60 by s;
//   - v, exact, exceeds the largest Real 2^127 - 2^87, also when it lies so
//     close that rounding would give the largest Real (1.7E38 is read,
//     1.8E38 is refused).
// Otherwise v is rounded once to the nearest Real, ties away from zero; an
// exact v below 2^-128 reads as 0, and so does every zero, a negative one too.
std::optional<Real> ParseReal(std::string_view text) {
  const std::optional<RealText> t = ScanReal(text);
  if (!t) return std::nullopt;
  if (t->significant == 0) return Real{};
  if (const std::optional<Real> fast = FastReal(*t)) return fast;
  return ExactReal(*t);
}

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

// FastLeadingDigits for every nonzero Real. Every Real is exactly a double,
// and a precision of 160 digits covers the whole decimal expansion of the
// smallest ones (about 130 significant digits), so these digits are exact
// and nothing is rounded.
std::uint64_t ExactLeadingDigits(Real value, int& p) {
  double magnitude = real::ToDouble(value);
  if (magnitude < 0) magnitude = -magnitude;
  char buffer[200];
  const std::to_chars_result r = number_text::DoubleChars(buffer, buffer + sizeof buffer, magnitude,
                                                          std::chars_format::scientific, 160);
  // Form: digit "." 160 digits "e" sign exponent digits.
  std::uint64_t digits = static_cast<std::uint64_t>(buffer[0] - '0');
  for (int k = 1; k < 12; ++k)
    digits = digits * 10 + static_cast<std::uint64_t>(buffer[k + 1] - '0');
  const char* e = buffer + 162; // the "e"
  int exp10 = 0;
  for (const char* c = e + 2; c < r.ptr; ++c) exp10 = exp10 * 10 + (*c - '0');
  p = e[1] == '-' ? -exp10 : exp10;
  return digits;
}

} // namespace

// Writing: the twelve leading significant digits of the exact decimal
// expansion, truncated; then digits are kept up to the d-th decimal and at
// most eleven significant ones, rounded half up on the first digit dropped,
// and integer positions beyond the kept digits are written as 0.
FixedText FormatReal(Real value, int width, int decimals) {
  const int d = decimals < 0 ? 0 : (decimals > 11 ? 11 : decimals);
  const int w = width < 0 ? 0 : (width > 64 ? 64 : width);
  const bool zero = value.exponent == 0;
  const bool negative = value.negative && !zero;

  std::uint64_t leading = 0; // the twelve leading significant digits, truncated
  int p = 0;                 // the value is leading * 10^(p - 11), truncated
  if (!zero && !FastLeadingDigits(value, leading, p)) leading = ExactLeadingDigits(value, p);

  // kept digits: those down to the place 10^-d, at most 11.
  const int kept = zero ? 0 : (p + 1 + d < 11 ? p + 1 + d : 11);
  std::uint64_t k_digits = 0; // the kept digits as an integer, rounded
  if (kept >= 0 && !zero) {
    const std::uint64_t with_next = leading / kPowersOfTen[11 - kept]; // and the first dropped
    k_digits = with_next / 10;
    if (with_next % 10 >= 5) ++k_digits; // a carry may add a digit in front
  }
  // The written digits are k_digits followed by `zeros` zeros, the last d of
  // them after the point.
  const int zeros = k_digits == 0 ? 0 : (p - kept + 1) + d;

  char number[24];
  const std::to_chars_result nr = std::to_chars(number, number + sizeof number, k_digits);
  const int n_len = k_digits == 0 ? 0 : static_cast<int>(nr.ptr - number);
  const int all = n_len + zeros;             // digits of value * 10^d
  const int int_len = all > d ? all - d : 1; // integer part, at least "0"
  const int len = (negative ? 1 : 0) + int_len + (d > 0 ? 1 + d : 0);

  FixedText out; // only the first `length` characters are ever read
  std::size_t at = 0;
  for (int k = len; k < w; ++k) out.chars[at++] = ' ';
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

} // namespace number_text
