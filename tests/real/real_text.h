#pragma once

// What the tests of the number type and the area share: a Real as a failure shows it, and bitwise
// equality (which, unlike ==, tells a malformed struct from a Real).

#include <cstdio>
#include <string>

#include "real/real.h"

inline std::string Text(real::Real x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a", real::ToDouble(x));
  return buffer;
}

// The same bits in every field.
inline bool Identical(real::Real a, real::Real b) {
  return a.significand == b.significand && a.exponent == b.exponent && a.negative == b.negative;
}
