#pragma once

// The fast evaluation of the area's loop.

#include <cstdint>

#include "numerics/real.h"

namespace numerics {

// The sum over sections 1..n (n >= 1) of their mean heights, exactly as
// SectionSum in trapezoid_steps.h forms it, bit for bit and stopped by the
// same overflow at the same operation; several sections at a time where the
// processor allows it.
Real LanesSectionSum(Real left, Real h, std::uint16_t n);

// The mean heights of sections first..first+3 as the lanes form them, or
// false where the lanes leave these sections to the Real operations.
bool LanesBlockTerms(Real left, Real h, std::uint16_t first, double terms[4]);

// Whether this build and processor run the several-at-a-time evaluation,
// which needs a fused multiply-add in hardware (otherwise LanesSectionSum is
// the plain loop and LanesBlockTerms gives false).
bool LanesSupported();

} // namespace numerics
