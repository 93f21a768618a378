#pragma once

// Numbers as the picture writes them for a reader (plot/): its caption and
// title, its tick labels and the offset its x axis counts from; and whatever
// else is to show numbers as the caption does, with this same code. Every
// text has U+2212 for its minus sign and an exponent, where it has one,
// without a plus sign or leading zeros: 1.5e12, 2e−31. Pure functions, no
// allocation.

#include <charconv>
#include <string_view>

#include "number_text/number_text.h"
#include "real/real.h"

namespace number_text {

// The minus sign of every text in the picture.
inline constexpr std::string_view kMinusSign = "\u2212";

// The shortest decimal that reads back to `value` (ShortestDecimal; at most
// kMostRealDigits significant digits), in fixed point where that is no
// longer than the exponent form: 1000, 1e16, 1.000000000002: the problem's
// points, its step and its area as computed.
FixedText ShortestText(real::Real value);

// The same for a double (finite), to at most 17 digits, in fixed point where
// that has no more characters than to_chars's exponent form (an integer
// then shows every digit it has): 1000, 1e16, 0.0078125.
FixedText ShortestText(double value);

// `value` to `digits` significant digits (6 to 17): fixed from 10^-4 up to
// below 10^digits, as ShortestText writes a Real of as many digits, in
// exponent form for the very large and the very small.
FixedText SignificantText(double value, int digits);

// A difference the caption gives (the rule's error, what the arithmetic
// added): six significant digits as SignificantText writes them, with "+"
// in front of a positive one.
FixedText SignedText(double value);

// A number written to the place 10^place, as a tick label: fixed with the
// decimals down to that place (none for a place above the units), or, in
// exponent form, with as many mantissa digits as reach it and none of the
// zeros that end the mantissa: 0.25, 1e6, 2.5e−7.
FixedText PlaceText(double value, int place, bool exponent_form);

// to_chars's text of `value` to `precision` (double_chars.h) with the
// picture's minus sign and exponent, e.g. in the general form to three
// digits: 1.5e+12 becomes 1.5e12.
FixedText FormattedText(double value, std::chars_format format, int precision);

// A number's text as FormatReal writes it, without the blanks in front and
// with the picture's minus sign: the area as the dialogue printed it.
FixedText PrintedText(std::string_view written);

} // namespace number_text
