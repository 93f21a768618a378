#include "number_text/double_chars.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace number_text {
namespace {

// A double is m * 2^e with m < 2^53 and -1074 <= e <= 971. For e >= 0 its
// digits are those of m * 2^e (at most 309); for e < 0 they are those of
// m * 5^-e (at most 767), with the point -e places from the right.
constexpr std::size_t kMostDigits = 800;
constexpr std::uint32_t kLimbBase = 1000000000; // nine decimal digits a limb
constexpr std::size_t kMostLimbs = kMostDigits / 9 + 2;

// An unsigned integer in base 10^9, lowest limb first.
struct Decimal {
  std::uint32_t limbs[kMostLimbs];
  std::size_t count = 0;

  explicit Decimal(std::uint64_t value) {
    while (value != 0) {
      limbs[count++] = static_cast<std::uint32_t>(value % kLimbBase);
      value /= kLimbBase;
    }
  }

  // Multiplies by factor (below 2^32).
  void Multiply(std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t product = limbs[i] * factor + carry;
      limbs[i] = static_cast<std::uint32_t>(product % kLimbBase);
      carry = product / kLimbBase;
    }
    while (carry != 0) {
      limbs[count++] = static_cast<std::uint32_t>(carry % kLimbBase);
      carry /= kLimbBase;
    }
  }

  // The decimal digits, most significant first, without leading zeros;
  // their number.
  std::size_t Digits(char* out) const {
    std::size_t n = 0;
    for (std::size_t i = count; i-- > 0;) {
      char nine[9];
      std::uint32_t limb = limbs[i];
      for (int k = 8; k >= 0; --k) {
        nine[k] = static_cast<char>('0' + limb % 10);
        limb /= 10;
      }
      int from = 0;
      if (i + 1 == count) {
        while (from < 8 && nine[from] == '0') ++from;
      }
      for (int k = from; k < 9; ++k) out[n++] = nine[k];
    }
    return n;
  }
};

// The exact decimal expansion of a finite, positive double: the value is
// digits[0..length) * 10^-scale, digits[0] nonzero.
struct Expansion {
  char digits[kMostDigits];
  std::size_t length = 0;
  int scale = 0;
  // The decimal exponent of the first digit.
  int Exponent() const { return static_cast<int>(length) - 1 - scale; }
};

void Expand(double value, Expansion& out) {
  int binary_exponent = 0;
  const double fraction = std::frexp(value, &binary_exponent); // value = fraction * 2^exp
  auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  int e = binary_exponent - 53;
  while ((m & 1) == 0) { // fewer digits to make, the same value
    m >>= 1;
    ++e;
  }
  Decimal d(m);
  if (e >= 0) {
    for (; e >= 31; e -= 31) d.Multiply(std::uint64_t{1} << 31);
    d.Multiply(std::uint64_t{1} << e);
    out.scale = 0;
  } else {
    out.scale = -e;
    int fives = -e;
    for (; fives >= 13; fives -= 13) d.Multiply(1220703125); // 5^13
    std::uint64_t rest = 1;
    for (; fives > 0; --fives) rest *= 5;
    d.Multiply(rest);
  }
  out.length = d.Digits(out.digits);
}

// The digits rounded to their first `keep` (0 <= keep <= length): nearest,
// an exact tie to the even digit. Puts the kept digits in `kept`; true when
// rounding carried out of them (all nines: the kept digits are then "1"
// followed by zeros, and the exponent one more).
bool RoundTo(const Expansion& x, std::size_t keep, char* kept) {
  std::memcpy(kept, x.digits, keep);
  if (keep >= x.length) {
    std::memset(kept + x.length, '0', keep - x.length);
    return false;
  }
  bool up = x.digits[keep] > '5';
  if (x.digits[keep] == '5') {
    bool beyond = false; // anything nonzero after the 5
    for (std::size_t i = keep + 1; i < x.length && !beyond; ++i) beyond = x.digits[i] != '0';
    const bool odd = keep > 0 && ((kept[keep - 1] - '0') & 1) != 0;
    up = beyond || odd;
  }
  if (!up) return false;
  for (std::size_t i = keep; i-- > 0;) {
    if (kept[i] != '9') {
      ++kept[i];
      return false;
    }
    kept[i] = '0';
  }
  if (keep > 0) kept[0] = '1';
  return true;
}

// Writes into [at, last); false when it does not fit.
struct Out {
  Out(char* first, char* end) : at(first), last(end) {}
  char* at;
  char* last;
  bool fits = true;
  void Put(char c) {
    if (at == last) {
      fits = false;
      return;
    }
    *at++ = c;
  }
  // A run stops at the end of the room: a precision far beyond it costs
  // nothing more.
  void Put(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n && fits; ++i) Put(s[i]);
  }
  void Zeros(std::size_t n) {
    for (std::size_t i = 0; i < n && fits; ++i) Put('0');
  }
};

void PutExponent(Out& out, int exponent) {
  out.Put('e');
  out.Put(exponent < 0 ? '-' : '+');
  const unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
  char text[4];
  std::size_t n = 0;
  for (unsigned v = magnitude; v != 0 || n < 2; v /= 10)
    text[n++] = static_cast<char>('0' + v % 10);
  while (n > 0) out.Put(text[--n]);
}

// d.ddd...e±XX with `precision` digits after the point; zero when x is null.
void PutScientific(Out& out, const Expansion* x, int precision, bool trim) {
  const auto digits = static_cast<std::size_t>(precision) + 1;
  char kept[kMostDigits + 2];
  int exponent = 0;
  std::size_t shown = digits;
  if (x == nullptr) {
    kept[0] = '0';
  } else {
    const std::size_t keep = digits < x->length ? digits : x->length;
    exponent = x->Exponent() + (RoundTo(*x, keep, kept) ? 1 : 0);
    shown = keep;
  }
  // Beyond the expansion's own digits only zeros follow.
  std::size_t nonzero = x == nullptr ? 1 : shown;
  if (trim) {
    while (nonzero > 1 && kept[nonzero - 1] == '0') --nonzero;
  }
  out.Put(kept[0]);
  const std::size_t after = trim ? nonzero - 1 : digits - 1;
  if (after > 0) {
    out.Put('.');
    const std::size_t from_kept = nonzero - 1 < after ? nonzero - 1 : after;
    out.Put(kept + 1, from_kept);
    out.Zeros(after - from_kept);
  }
  PutExponent(out, exponent);
}

// The integer part, a point and `precision` decimals; trailing decimal
// zeros (and the point) dropped when trim.
void PutFixed(Out& out, const Expansion* x, int precision, bool trim) {
  char kept[kMostDigits + 2];
  // The value rounded to a whole number of 10^-precision: the digits
  // kept[0..count) followed by `zeros` zeros, times 10^-precision.
  std::size_t count = 0;
  std::size_t zeros = 0;
  if (x != nullptr) {
    const long before_cut = static_cast<long>(x->length) - x->scale + precision;
    if (before_cut > 0) {
      const auto keep = static_cast<std::size_t>(before_cut);
      const std::size_t own = keep < x->length ? keep : x->length;
      count = own;
      if (RoundTo(*x, own, kept)) kept[count++] = '0';
      zeros = keep - own;
    } else if (before_cut == 0) {
      // Below half a unit rounds to zero, above it to one unit, and a tie
      // to the even zero.
      bool above = x->digits[0] > '5';
      for (std::size_t i = 1; i < x->length && !above && x->digits[0] == '5'; ++i)
        above = x->digits[i] != '0';
      if (above) kept[count++] = '1';
    }
  }
  const std::size_t all = count + zeros;
  const auto digit = [&](std::size_t i) { return i < count ? kept[i] : '0'; };
  const auto decimals = static_cast<std::size_t>(precision);
  // Integer digits: those before the last `decimals`.
  if (all > decimals) {
    for (std::size_t i = 0; i < all - decimals && out.fits; ++i) out.Put(digit(i));
  } else {
    out.Put('0');
  }
  // The i-th decimal, from 0.
  const auto decimal = [&](std::size_t i) {
    const std::size_t from_end = decimals - i; // 1 = the last
    return from_end <= all ? digit(all - from_end) : '0';
  };
  std::size_t shown = decimals;
  if (trim) { // up to the last nonzero decimal: only zeros follow the kept digits
    std::size_t last = count;
    while (last > 0 && kept[last - 1] == '0') --last;
    const std::size_t from_end = all - last + 1; // of the last nonzero digit
    shown = last > 0 && from_end <= decimals ? decimals - from_end + 1 : 0;
  }
  if (shown > 0) {
    out.Put('.');
    for (std::size_t i = 0; i < shown && out.fits; ++i) out.Put(decimal(i));
  }
}

} // namespace

std::to_chars_result DecimalChars(char* first, char* last, double value, std::chars_format format,
                                  int precision) {
  Out out(first, last);
  if (std::signbit(value)) out.Put('-');
  if (std::isnan(value) || std::isinf(value)) {
    out.Put(std::isnan(value) ? "nan" : "inf", 3);
  } else {
    const double magnitude = std::fabs(value);
    Expansion expansion;
    const Expansion* x = nullptr;
    if (magnitude != 0) {
      Expand(magnitude, expansion);
      x = &expansion;
    }
    if (precision < 0) precision = 6;
    if (format == std::chars_format::fixed) {
      PutFixed(out, x, precision, false);
    } else if (format == std::chars_format::scientific) {
      PutScientific(out, x, precision, false);
    } else {
      // General: the exponent the scientific form would show decides.
      const int p = precision == 0 ? 1 : precision;
      int exponent = 0;
      if (x != nullptr) {
        char kept[kMostDigits + 2];
        const auto digits = static_cast<std::size_t>(p);
        const std::size_t keep = digits < x->length ? digits : x->length;
        exponent = x->Exponent() + (RoundTo(*x, keep, kept) ? 1 : 0);
      }
      if (exponent < p && exponent >= -4) {
        PutFixed(out, x, p - 1 - exponent, true);
      } else {
        PutScientific(out, x, p - 1, true);
      }
    }
  }
  if (!out.fits) return {last, std::errc::value_too_large};
  return {out.at, std::errc{}};
}

std::to_chars_result DoubleChars(char* first, char* last, double value, std::chars_format format,
                                 int precision) {
#ifdef TRAPEZOID_HAS_DOUBLE_TO_CHARS
  return std::to_chars(first, last, value, format, precision);
#else
  return DecimalChars(first, last, value, format, precision);
#endif
}

} // namespace number_text
