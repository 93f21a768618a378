#pragma once

// What the lanes of every width leave to the Real operations (defined once,
// in trapezoid_lanes.cpp, with the processor's basic instructions).

#include <cstdint>

#include "real/real.h"

namespace area::lane_fallback {

// Whether x is below zero (a zero is never negative).
inline bool Negative(real::Real x) { return x.exponent != 0 && x.negative; }

// The mean heights of sections first..last added to `sum` one after the
// other, by the Real operations of the plain loop.
real::Real SectionsAddedByReal(real::Real sum, std::uint16_t first, std::uint16_t last,
                               real::Real h, real::Real left);

// One mean height (a Real held as a double) added to `sum` as term + sum.
real::Real TermAddedByReal(double term, real::Real sum);

} // namespace area::lane_fallback
