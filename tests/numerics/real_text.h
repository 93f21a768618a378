#pragma once

// A Real as the tests show it in a failure: its exact value as a
// hexadecimal float.

#include <cstdio>
#include <string>

#include "numerics/real.h"

inline std::string Text(numerics::Real x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a", numerics::ToDouble(x));
  return buffer;
}
