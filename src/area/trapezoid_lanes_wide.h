#pragma once

// The lanes in eight doubles, with the 512-bit instructions of x86-64 (F, DQ
// and VL); built on x86-64 only, and run only where the processor has them.

#include <cstdint>

#include "real/real.h"

namespace area::wide_lanes {

inline constexpr int kLanes = 8;

// Whether their rounding toward zero takes effect; asked only where the
// processor has the instructions.
bool RoundingWorks();

// The sum of sections 1..n (n >= 1, every i * h below 2^62), with
// `may_leave` where an abscissa may reach 2^62.
real::Real SectionSum(real::Real left, real::Real h, std::uint16_t n, bool may_leave);

// The mean heights of sections first..first + 7, or false where an abscissa
// reaches 2^62.
bool BlockTerms(real::Real left, real::Real h, std::uint16_t first, double terms[kLanes]);

} // namespace area::wide_lanes
