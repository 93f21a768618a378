#pragma once

// What the fuzz targets share: well-formed Reals made from raw bytes, and
// the program's Real operations by the exact model's names.

#include <cstdint>

#include "exact_model.h"
#include "real/real.h"

namespace fuzz {

// Six bytes as a well-formed Real: exponent byte, sign bit, 39 fraction bits.
inline real::Real RealFromBytes(const std::uint8_t* b) {
  std::uint64_t fraction = 0;
  for (int i = 1; i < 6; ++i) fraction = (fraction << 8) | b[i];
  const bool negative = (fraction >> 39) != 0;
  fraction &= (std::uint64_t{1} << 39) - 1;
  if (b[0] == 0) return real::Real{};
  return real::Real{real::kSignificandTop | fraction, b[0], negative};
}

// One of the program's Real operations, by the exact model's name for it
// (dialogue_operations.cpp).
real::Rounded ProgramOperation(model::Op op, real::Real a, real::Real b);

} // namespace fuzz
