#pragma once

// A double's decimal text, to a given precision, as std::to_chars gives it
// (fixed, scientific or general, rounded to nearest with exact ties to the
// even digit): the number texts and the picture write doubles through here,
// so that a standard library without the floating-point to_chars (the
// WebAssembly one) writes the same text.

#include <charconv>

namespace number_text {

// std::to_chars(first, last, value, format, precision) where the standard
// library has it, DecimalChars otherwise.
std::to_chars_result DoubleChars(char* first, char* last, double value, std::chars_format format,
                                 int precision);

// The same text, worked out here from the exact binary value, with no
// allocation: every double's whole decimal expansion is made in a fixed
// buffer, then rounded once.
std::to_chars_result DecimalChars(char* first, char* last, double value, std::chars_format format,
                                  int precision);

} // namespace number_text
