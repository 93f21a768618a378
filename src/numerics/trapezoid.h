#pragma once

#include "numerics/real.h"

namespace numerics {

// The fixed curve: x*x + 1, one multiplication, then one addition of 1.0.
Real Integrand(Real x);

// The composite trapezoidal rule for Integrand over [left, right] with the
// program-wide dialogue::Sections equal sections (1..65535).
Real TrapezoidArea(Real left, Real right);

} // namespace numerics
