// Reading a Real and a whole number (number_text.h): the text scanned once,
// then its value in 64-bit words where they vouch for it, else exactly in
// the big integer.

#include "number_text/number_text.h"

#include "number_text/big_integer.h"
#include "number_text/powers_of_ten.h"
#include "real/uint128.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace number_text {
namespace {

using real::Real;

// Sizes met while reading a Real in the big integer: the digit integer N
// is kept at most 10 * largest + 9 < 2^131 (accumulation stops once it
// exceeds the largest Real); N * 10^38 < 2^254, 2^128 times that below
// 2^382; 10^74 < 2^246, and the scaled dividend and divisor stay below 2^289.

// The largest Real, (2^40 - 1) * 2^87 = 2^127 - 2^87.
BigInteger LargestReal() { return Shifted(BigInteger(real::kSignificandLimit - 1), 87); }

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
// 64-bit words and pairs of them, for the fast paths of the common texts.
// Portable: a 128-bit value is two 64-bit halves.

namespace uint128 = real::uint128;

// The rounded Real nearest to a / b (a > 0, b > 0, largest Real >= a / b >=
// 2^-128), ties away from zero: the working field floor(a / b * 2^u), 48
// bits, handed to RoundField like every other result.
Real NearestReal(const BigInteger& a, const BigInteger& b, bool negative) {
  // Choose u so that a * 2^u / b lies in (2^47, 2^49).
  const int u = real::kFieldBits - (a.BitLength() - b.BitLength());
  BigInteger x = u >= 0 ? Shifted(a, u) : a;
  const BigInteger y = u >= 0 ? b : Shifted(b, -u);
  const std::uint64_t field = DivideBelow(x, y, real::kFieldBits + 1);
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

// The value of a scanned text with at least one nonzero digit, in the big
// integer: any text.
std::optional<Real> ExactReal(const RealText& t) {
  const BigInteger largest = LargestReal();
  BigInteger a; // N, then N * 10^s for s >= 0
  for (const char c : t.digits_and_point) {
    if (c == '.') continue;
    a.MulAdd(10, static_cast<std::uint32_t>(c - '0'));
    // Once N passes the largest Real the text is refused.
    if (Compare(a, largest) > 0) return std::nullopt;
  }

  // v = a / b exactly, with integers only.
  BigInteger b(1);
  if (t.scale >= 0) {
    a.MulPowerOfTen(t.scale);
  } else {
    b.MulPowerOfTen(-t.scale);
  }
  // With s < 0, v < N <= largest already.
  if (t.scale >= 0 && Compare(a, largest) > 0) return std::nullopt;
  if (Compare(Shifted(a, 128), b) < 0) return Real{}; // below 2^-128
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
// vouched for: false, `value` untouched, and the exact reader decides.
bool FastReal(const RealText& t, Real& value) {
  if (t.significant > kLargestPowerOfTen || t.scale > kLargestPowerOfTen ||
      t.scale < -kLargestPowerOfTen)
    return false;
  const std::uint64_t n = t.n;
  if (t.scale >= 0) {
    // v = n * 10^s exactly; its top 48 bits, truncated, are the field.
    const uint128::Uint128 v = uint128::Multiply(n, kPowersOfTen[t.scale]);
    const int length = uint128::BitWidth(v);
    const std::uint64_t field =
        length <= real::kFieldBits
            ? uint128::Low(v) << (real::kFieldBits - length)
            : uint128::Low(uint128::ShiftRight(v, length - real::kFieldBits));
    value =
        real::RoundField(field, kFieldExponentOffset + length - real::kFieldBits, t.negative).value;
    return true;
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
  value = real::RoundWideField(field, kFieldExponentOffset - k, t.negative).value;
  return true;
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
  // (The fast value is handed over as a Real, not an optional one: an
  // optional copied out of a value built byte by byte stalls the load.)
  Real fast;
  if (FastReal(*t, fast)) return fast;
  return ExactReal(*t);
}

} // namespace number_text
