#pragma once

// An exact model of the number texts, written for tests apart from the
// program's code: arbitrary-precision integers in a std::vector, the nearest
// Real found by bisection over all Reals with exact comparisons, and the
// written text built by string manipulation of the full decimal expansion.
// Like the program's functions, these take the run already cut by the console
// and read it whole.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "real/real.h"

namespace text_model {

std::optional<real::Real> ModelParseReal(std::string_view text);
std::optional<std::int32_t> ModelParseWhole(std::string_view text);
// decimals is taken into 0..11 and width into 0..64, as the program does.
std::string ModelFormatReal(real::Real value, int width, int decimals);

// The exact decimal expansion of m * 2^power, e.g. "0.125" or "1000", without
// needless zeros; tests build texts on or next to a rounding boundary with it.
std::string ExactDecimal(std::uint64_t m, int power);

} // namespace text_model
