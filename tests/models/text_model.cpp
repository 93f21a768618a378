/*
 * Turns number texts into values and back with whole-number arithmetic alone, so nothing is
 * rounded before the one rounding each result needs. Reading checks the text's shape and limits,
 * holds the value as a fraction num / den and searches the ordered codes of the positive Reals for
 * it. Writing goes the other way, from the full decimal expansion to a digit string that is
 * rounded in place. The helpers hand each other numbers without high zero limbs, which comparison
 * and the tests for zero depend on.
 */
#include "text_model.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace text_model {
namespace {

using real::Real;

// Natural numbers of any size, least significant 32-bit limb first, without
// high zero limbs (zero is the empty vector).
using Nat = std::vector<std::uint32_t>;

// Cmp decides by limb count first and empty() stands for zero, so a high zero limb left in place
// would break both.
void Trim(Nat& a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}

Nat FromU64(std::uint64_t v) {
  Nat a{static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)};
  Trim(a);
  return a;
}

Nat Mul(const Nat& a, const Nat& b) {
  if (a.empty() || b.empty()) return {};
  Nat r(a.size() + b.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      // This cannot overflow: (2^32 - 1)^2 + 2 * (2^32 - 1) is exactly 2^64 - 1.
      const std::uint64_t t = std::uint64_t{a[i]} * b[j] + r[i + j] + carry;
      r[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    r[i + b.size()] = static_cast<std::uint32_t>(carry);
  }
  Trim(r);
  return r;
}

Nat Pow(std::uint64_t base, long long n) {
  Nat r = FromU64(1);
  for (long long i = 0; i < n; ++i) r = Mul(r, FromU64(base));
  return r;
}

// Whole limbs go in as zeros at the low end and the remaining 0 to 31 bits as a multiplication: 87
// is two limbs and a factor of 2^23. n must not be negative.
Nat Shl(const Nat& a, long long n) {
  Nat r(static_cast<std::size_t>(n / 32), 0);
  r.insert(r.end(), a.begin(), a.end());
  return Mul(r, FromU64(std::uint64_t{1} << (n % 32)));
}

int Cmp(const Nat& a, const Nat& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

Nat FromDecimal(std::string_view digits) {
  Nat r;
  for (char c : digits) {
    r = Mul(r, FromU64(10));
    Nat sum = r;
    // For a zero r the loop below does not run and the digit is pushed as the first limb, unless
    // it is 0; leading zeros thus leave the vector empty.
    std::uint64_t carry = static_cast<std::uint64_t>(c - '0');
    for (std::size_t i = 0; i < sum.size() && carry != 0; ++i) {
      const std::uint64_t t = std::uint64_t{sum[i]} + carry;
      sum[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) sum.push_back(static_cast<std::uint32_t>(carry));
    r = sum;
  }
  return r;
}

std::string ToDecimal(Nat a) {
  if (a.empty()) return "0";
  std::string s;
  while (!a.empty()) {
    std::uint64_t rem = 0;
    for (std::size_t i = a.size(); i-- > 0;) {
      // rem is at most 9, so cur is below 10 * 2^32 and its quotient fits the limb.
      const std::uint64_t cur = (rem << 32) | a[i];
      a[i] = static_cast<std::uint32_t>(cur / 10);
      rem = cur % 10;
    }
    Trim(a);
    s.push_back(static_cast<char>('0' + rem));
  }
  std::reverse(s.begin(), s.end());
  return s;
}

const Nat& Largest() {
  static const Nat largest = Shl(FromU64((std::uint64_t{1} << 40) - 1), 87);
  return largest;
}

// The positive Reals in increasing order: code c stands for significand
// 2^39 + c mod 2^39 and exponent byte 1 + c / 2^39.
constexpr std::uint64_t kHalfRange = std::uint64_t{1} << 39;
constexpr std::uint64_t kLastCode = 255 * kHalfRange - 1;

Real FromCode(std::uint64_t c, bool negative) {
  return Real{kHalfRange + c % kHalfRange, static_cast<std::uint8_t>(1 + c / kHalfRange), negative};
}

// Compares num / den with m * 2^k.
int CmpDyadic(const Nat& num, const Nat& den, std::uint64_t m, long long k) {
  // A negative k moves to the other side as a factor of num, which keeps both sides whole.
  const Nat lhs = k < 0 ? Shl(num, -k) : num;
  const Nat rhs = Mul(k > 0 ? Shl(FromU64(m), k) : FromU64(m), den);
  return Cmp(lhs, rhs);
}

bool AllOf(std::string_view s, bool (*pred)(char)) { return std::all_of(s.begin(), s.end(), pred); }
bool Dec(char c) { return c >= '0' && c <= '9'; }
bool Hex(char c) { return Dec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

} // namespace

std::optional<std::int32_t> ModelParseWhole(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (!text.empty() && text[0] == '$') {
    const std::string_view hex = text.substr(1);
    if (hex.empty() || hex.size() > 8 || !AllOf(hex, Hex)) return std::nullopt;
    const std::uint32_t v = static_cast<std::uint32_t>(std::stoul(std::string(hex), nullptr, 16));
    // The digits are a 32-bit pattern, negated modulo 2^32: -$FFFFFFFF gives 1 and -$80000000
    // stays INT32_MIN.
    return static_cast<std::int32_t>(negative ? ~v + 1 : v);
  }
  if (text.empty() || !AllOf(text, Dec)) return std::nullopt;
  const std::size_t first = text.find_first_not_of('0');
  const std::string_view significant = first == std::string_view::npos ? "" : text.substr(first);
  // At equal length, text order is numeric order. The limit applies without the sign, so
  // -2147483648 is refused too.
  if (significant.size() > 10 || (significant.size() == 10 && significant > "2147483647")) {
    return std::nullopt;
  }
  const long long v = significant.empty() ? 0 : std::stoll(std::string(significant));
  return static_cast<std::int32_t>(negative ? -v : v);
}

std::optional<Real> ModelParseReal(std::string_view text) {
  const std::size_t e_at = text.find_first_of("Ee");
  std::string_view body = text.substr(0, e_at);
  long long exponent = 0;
  if (e_at != std::string_view::npos) {
    const std::optional<std::int32_t> e = ModelParseWhole(text.substr(e_at + 1));
    if (!e || *e < -63 || *e > 63) return std::nullopt;
    exponent = *e;
  }
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  // An empty body is refused, but a lone point passes and reads as zero.
  if (body.empty()) return std::nullopt;
  const std::size_t point = body.find('.');
  const std::string_view whole = body.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : body.substr(point + 1);
  if (!AllOf(whole, Dec) || !AllOf(fraction, Dec)) return std::nullopt;

  // 12.5E1 becomes the digits 125 with scale 0. The limits come before the test for zero, so 0E39
  // is refused.
  const long long scale = exponent - static_cast<long long>(fraction.size());
  if (scale > 38 || scale < -74) return std::nullopt;
  const Nat n = FromDecimal(std::string(whole) + std::string(fraction));
  // The digits are limited as one whole number, whatever the scale: 1 followed by a point and
  // forty zeros is refused although its value is 1.
  if (Cmp(n, Largest()) > 0) return std::nullopt;
  if (n.empty()) return Real{};

  // v = num / den.
  const Nat num = Mul(n, Pow(10, std::max(scale, 0LL)));
  const Nat den = Pow(10, std::max(-scale, 0LL));
  if (Cmp(num, Mul(Largest(), den)) > 0) return std::nullopt;
  // Below 2^-128 the result is +0 with no rounding up. Past this line code 0 is not above v, which
  // the bisection needs to start.
  if (Cmp(Shl(num, 128), den) < 0) return Real{};

  // The largest Real not above v, by bisection over the codes.
  std::uint64_t lo = 0;
  std::uint64_t hi = kLastCode;
  while (lo < hi) {
    // Rounded up, so that lo = mid makes progress when hi is lo + 1; rounded down, the loop would
    // not end.
    const std::uint64_t mid = lo + (hi - lo + 1) / 2;
    const Real r = FromCode(mid, false);
    if (CmpDyadic(num, den, r.significand, r.exponent - 168LL) >= 0) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  if (lo == kLastCode) return FromCode(lo, negative);
  // Halfway to the next Real: (2m + 1) * 2^(k - 1), in both cases of the
  // next one (same exponent, or 2^39 at the next exponent).
  const Real below = FromCode(lo, false);
  // A tie counts as up, and the sign is applied afterwards, so ties go away from zero:
  // 1099511627777 becomes 1099511627778.
  const bool up = CmpDyadic(num, den, 2 * below.significand + 1, below.exponent - 169LL) >= 0;
  return FromCode(up ? lo + 1 : lo, negative);
}

std::string ExactDecimal(std::uint64_t m, int power) {
  if (power >= 0) return ToDecimal(Shl(FromU64(m), power));
  // m * 2^power = m * 5^-power / 10^-power.
  std::string digits = ToDecimal(Mul(FromU64(m), Pow(5, -power)));
  const std::size_t places = static_cast<std::size_t>(-power);
  // Leaves at least one digit before the point: for 2^-3 the digits 125 with 3 places become 0125,
  // then 0.125.
  if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
  std::string s =
      digits.substr(0, digits.size() - places) + "." + digits.substr(digits.size() - places);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string ModelFormatReal(Real value, int width, int decimals) {
  const int d = std::clamp(decimals, 0, 11);
  const std::size_t w = static_cast<std::size_t>(std::clamp(width, 0, 64));
  const bool zero = value.exponent == 0;

  // S: a carry digit, the integer digits, then the fraction digits, padded.
  std::string exact = zero ? "0" : ExactDecimal(value.significand, value.exponent - 168);
  const std::size_t dot = exact.find('.');
  const std::string int_digits = exact.substr(0, dot);
  const std::string frac_digits = dot == std::string::npos ? "" : exact.substr(dot + 1);
  std::string s = "0" + int_digits + frac_digits;
  const std::size_t point = 1 + int_digits.size();
  s.append(std::size_t{200}, '0');

  const std::size_t first = s.find_first_not_of('0');
  if (first != std::string::npos) {
    for (std::size_t j = first + 12; j < s.size(); ++j) s[j] = '0'; // twelve, truncated
    // Rounding stops at the eleventh significant digit or the last decimal asked for, whichever
    // comes first. For 0.125 with d = 2, s starts 00125, first and point are 2 and last is 3; the
    // 5 after it makes 0.13.
    const std::size_t last = std::min(first + 10, point + static_cast<std::size_t>(d) - 1);
    if (s[last + 1] >= '5') {
      // The carry runs left over nines and ends at the extra leading 0 at the latest: 999.5
      // without decimals goes from 09995 to 1000.
      std::size_t j = last;
      while (s[j] == '9') s[j--] = '0';
      ++s[j];
    }
    for (std::size_t j = last + 1; j < s.size(); ++j) s[j] = '0';
  }
  std::string int_part = s.substr(0, point);
  // Keeps one digit even when all are zero, so a value below one is written with 0 before its
  // point.
  int_part.erase(0, std::min(int_part.find_first_not_of('0'), int_part.size() - 1));
  // Only a zero Real loses its sign; a negative value that rounds to zero is written -0.00.
  std::string text = (value.negative && !zero ? "-" : "") + int_part;
  if (d > 0) text += "." + s.substr(point, static_cast<std::size_t>(d));
  // The width is a minimum: a longer text is left uncut.
  if (text.size() < w) text.insert(0, w - text.size(), ' ');
  return text;
}

} // namespace text_model
