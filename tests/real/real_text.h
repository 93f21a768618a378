#pragma once

// What the numerics tests share: a Real as a failure shows it, and bitwise
// equality (which, unlike ==, tells a malformed struct from a Real).

#include <cstdio>
#include <string>

#include "numerics/real.h"

inline std::string Text(numerics::Real x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a", numerics::ToDouble(x));
  return buffer;
}

// The same bits in every field.
inline bool Identical(numerics::Real a, numerics::Real b) {
  return a.significand == b.significand && a.exponent == b.exponent && a.negative == b.negative;
}
