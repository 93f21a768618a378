#pragma once

#include <cstdint>

#include "numerics/real.h"

namespace numerics {

// The composite trapezoidal rule for the curve x*x + 1 over [left, right]
// with `sections` equal sections (1..65535); several sections at a time
// where the processor allows it, bit for bit as the plain loop below.
Real TrapezoidArea(Real left, Real right, std::uint16_t sections);

// The same area by the plain loop, one Real operation after the other: the
// definition TrapezoidArea is held against.
Real TrapezoidAreaReference(Real left, Real right, std::uint16_t sections);

} // namespace numerics
