#include "number_text/double_chars.h"

#include <cmath>
#include <cstddef>
#include <system_error>

#include "number_text/exact_digits.h"

namespace number_text {
namespace {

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

// The value rounded to a whole number of 10^-precision: the digits
// kept[0..count) followed by `zeros` zeros, times 10^-precision.
struct Units {
  char kept[kMostDigits + 2];
  std::size_t count = 0;
  std::size_t zeros = 0;
  std::size_t All() const { return count + zeros; }
  char Digit(std::size_t i) const { return i < count ? kept[i] : '0'; }
};

// x (none for zero) rounded to units of 10^-precision.
void RoundToUnits(const Expansion* x, int precision, Units& u) {
  if (x == nullptr) return;
  const long before_cut = static_cast<long>(x->length) - x->scale + precision;
  if (before_cut > 0) {
    const auto keep = static_cast<std::size_t>(before_cut);
    const std::size_t own = keep < x->length ? keep : x->length;
    u.count = own;
    if (RoundTo(*x, own, u.kept)) u.kept[u.count++] = '0';
    u.zeros = keep - own;
  } else if (before_cut == 0) {
    // Below half a unit rounds to zero, above it to one unit, and a tie
    // to the even zero.
    bool above = x->digits[0] > '5';
    for (std::size_t i = 1; i < x->length && !above && x->digits[0] == '5'; ++i)
      above = x->digits[i] != '0';
    if (above) u.kept[u.count++] = '1';
  }
}

// The integer part, a point and `precision` decimals; trailing decimal
// zeros (and the point) dropped when trim.
void PutFixed(Out& out, const Expansion* x, int precision, bool trim) {
  Units u;
  RoundToUnits(x, precision, u);
  const std::size_t all = u.All();
  const auto decimals = static_cast<std::size_t>(precision);
  // Integer digits: those before the last `decimals`.
  if (all > decimals) {
    for (std::size_t i = 0; i < all - decimals && out.fits; ++i) out.Put(u.Digit(i));
  } else {
    out.Put('0');
  }
  // The i-th decimal, from 0.
  const auto decimal = [&](std::size_t i) {
    const std::size_t from_end = decimals - i; // 1 = the last
    return from_end <= all ? u.Digit(all - from_end) : '0';
  };
  std::size_t shown = decimals;
  if (trim) { // up to the last nonzero decimal: only zeros follow the kept digits
    std::size_t last = u.count;
    while (last > 0 && u.kept[last - 1] == '0') --last;
    const std::size_t from_end = all - last + 1; // of the last nonzero digit
    shown = last > 0 && from_end <= decimals ? decimals - from_end + 1 : 0;
  }
  if (shown > 0) {
    out.Put('.');
    for (std::size_t i = 0; i < shown && out.fits; ++i) out.Put(decimal(i));
  }
}

// The general form to `precision` significant digits (at least one): fixed
// or in exponent form as the exponent of the latter decides, trailing zeros
// dropped.
void PutGeneral(Out& out, const Expansion* x, int precision) {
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
      PutGeneral(out, x, precision);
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
