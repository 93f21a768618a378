#pragma once

// Text forms of numbers: reading a Real or a whole number from the run of
// characters the console cut from a typed line, and writing a Real in fixed
// point. Pure functions: no console state, no allocation, no locale. The
// layer's other texts: a double's text to a precision (double_chars.h), the
// shortest digits that read back (shortest.h) and numbers as the picture
// writes them (picture_text.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "real/real.h"

namespace number_text {

// How many characters of a number's run are converted; the rest is ignored.
inline constexpr std::size_t kRealTextLimit = 64;
inline constexpr std::size_t kWholeTextLimit = 32;

// Reads `text` (the already-cut run, at most kRealTextLimit characters) as a
// Real; nullopt when it is not a valid Real text (runtime error 106).
std::optional<real::Real> ParseReal(std::string_view text);

// Reads `text` (at most kWholeTextLimit characters) as a 32-bit signed whole
// number; nullopt when it is not valid.
std::optional<std::int32_t> ParseWhole(std::string_view text);

// A written number: `length` characters in `chars`, not terminated.
struct FixedText {
  static constexpr std::size_t kCapacity = 80;
  char chars[kCapacity];
  std::size_t length;
  std::string_view view() const { return {chars, length}; }
};

// The fixed-point text of `value` with `decimals` decimals (0..11), blanks in
// front up to `width` (at most 64); never exponent notation.
FixedText FormatReal(real::Real value, int width, int decimals);

} // namespace number_text
