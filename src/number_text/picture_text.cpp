#include "number_text/picture_text.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string_view>

#include "number_text/double_chars.h"
#include "number_text/exact_digits.h"
#include "number_text/shortest.h"

namespace number_text {
namespace {

// A text made as far as it has room (every one here has plenty).
struct Text {
  FixedText text{};
  void Put(char c) {
    if (text.length < FixedText::kCapacity) text.chars[text.length++] = c;
  }
  void Put(std::string_view s) {
    for (const char c : s) Put(c);
  }
};

FixedText Zero() {
  Text out;
  out.Put('0');
  return out.text;
}

bool IsZero(const Decimal& d) { return d.count == 1 && d.digits[0] == '0'; }

// d in fixed point, with the decimals its last digit needs (none for a last
// digit at the units or above, whose places are written as zeros).
void PutFixed(Text& out, const Decimal& d) {
  if (d.negative) out.Put(kMinusSign);
  const auto digit = [&d](int i) { return i >= 0 && i < d.count ? d.digits[i] : '0'; };
  if (d.exponent < 0) out.Put('0');
  for (int i = 0; i <= d.exponent; ++i) out.Put(digit(i));
  if (d.count - 1 > d.exponent) {
    out.Put('.');
    for (int i = d.exponent + 1; i < d.count; ++i) out.Put(digit(i));
  }
}

void PutExponent(Text& out, int exponent) {
  out.Put('e');
  if (exponent < 0) out.Put(kMinusSign);
  char text[4];
  std::size_t n = 0;
  for (int v = exponent < 0 ? -exponent : exponent; v != 0 || n == 0; v /= 10)
    text[n++] = static_cast<char>('0' + v % 10);
  while (n > 0) out.Put(text[--n]);
}

// d as d0.d1...e±x.
void PutScientific(Text& out, const Decimal& d) {
  if (d.negative) out.Put(kMinusSign);
  out.Put(d.digits[0]);
  if (d.count > 1) {
    out.Put('.');
    out.Put(std::string_view(d.digits + 1, static_cast<std::size_t>(d.count - 1)));
  }
  PutExponent(out, d.exponent);
}

// A text of to_chars's with the picture's minus sign and its exponent (if
// any) without a plus sign or leading zeros.
void PutTidied(Text& out, std::string_view text) {
  if (!text.empty() && text.front() == '-') {
    out.Put(kMinusSign);
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  out.Put(text.substr(0, e == std::string_view::npos ? e : e + 1));
  if (e == std::string_view::npos) return;
  std::string_view exponent = text.substr(e + 1);
  if (exponent.front() == '-') out.Put(kMinusSign);
  exponent.remove_prefix(1);
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  out.Put(exponent);
}

// How many characters to_chars's exponent form of d has, its sign apart:
// the digits, a point between them, "e", the exponent's sign and at least
// two of its digits.
int ScientificLength(const Decimal& d) {
  const int magnitude = d.exponent < 0 ? -d.exponent : d.exponent;
  const int exponent_digits = magnitude >= 100 ? 3 : 2;
  return d.count + (d.count > 1 ? 1 : 0) + 2 + exponent_digits;
}

// How many characters PutFixed writes of d, its sign apart, where its last
// digit is at the units or below.
int FixedLength(const Decimal& d) {
  const int decimals = d.count - 1 - d.exponent;
  return (d.exponent >= 0 ? d.exponent + 1 : 1) + (decimals > 0 ? 1 + decimals : 0);
}

} // namespace

FixedText ShortestText(real::Real value) {
  const Decimal d = ShortestDecimal(value);
  if (IsZero(d)) return Zero();
  Text out;
  // A Real that reads back from fewer digits than it has integer places is
  // itself that whole number (below 10^6 < 2^40, so a Real exactly): its
  // places past the digits are zeros.
  if (d.exponent >= -4 && d.exponent < std::max(d.count, 6)) {
    PutFixed(out, d);
  } else {
    PutScientific(out, d);
  }
  return out.text;
}

FixedText ShortestText(double value) {
  const Decimal d = ShortestDecimal(value);
  if (IsZero(d)) return Zero();
  Text out;
  const int scientific = ScientificLength(d);
  if (d.exponent <= d.count - 1) {
    if (FixedLength(d) <= scientific) {
      PutFixed(out, d);
    } else {
      PutScientific(out, d);
    }
    return out.text;
  }
  // A whole number with more places than the digits that read back to it:
  // in fixed point it shows every one of its own digits, as to_chars writes
  // it (2^60 is 1152921504606846976, though 1.152921504606847e18 reads
  // back).
  Expansion x;
  Expand(value < 0 ? -value : value, x); // of a whole number: its scale is 0
  if (static_cast<int>(x.length) <= scientific) {
    if (d.negative) out.Put(kMinusSign);
    out.Put(std::string_view(x.digits, x.length));
  } else {
    PutScientific(out, d);
  }
  return out.text;
}

FixedText SignificantText(double value, int digits) {
  if (value == 0) return Zero();
  const Decimal d = RoundedDecimal(value, std::clamp(digits, 6, kMostDoubleDigits));
  Text out;
  // Fixed below 10^digits (at least 10^6), by the rule ShortestText has, so
  // never with places past the digits: an integral of 13 digits at 10^6
  // stands as the computed area beside it does, 1125150.000000.
  if (d.exponent >= -4 && d.exponent < std::max(d.count, 6)) {
    PutFixed(out, d);
  } else {
    PutScientific(out, d);
  }
  return out.text;
}

FixedText SignedText(double value) {
  Text out;
  if (value > 0) out.Put('+');
  out.Put(SignificantText(value, 6).view());
  return out.text;
}

FixedText PlaceText(double value, int place, bool exponent_form) {
  if (value == 0) return Zero();
  if (!exponent_form)
    return FormattedText(value, std::chars_format::fixed, std::clamp(-place, 0, 20));
  const int exponent = RoundedDecimal(value, 15).exponent;
  Decimal d = RoundedDecimal(value, std::clamp(exponent - place, 0, 14) + 1);
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count; // 1e6, not 1.0e6
  Text out;
  PutScientific(out, d);
  return out.text;
}

FixedText FormattedText(double value, std::chars_format format, int precision) {
  char chars[64];
  const std::to_chars_result r = DoubleChars(chars, chars + sizeof chars, value, format, precision);
  Text out;
  PutTidied(out, std::string_view(chars, static_cast<std::size_t>(r.ptr - chars)));
  return out.text;
}

FixedText PrintedText(std::string_view written) {
  while (!written.empty() && written.front() == ' ') written.remove_prefix(1);
  Text out;
  if (!written.empty() && written.front() == '-') {
    out.Put(kMinusSign);
    written.remove_prefix(1);
  }
  out.Put(written);
  return out.text;
}

} // namespace number_text
