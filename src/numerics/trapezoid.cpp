#include "numerics/trapezoid.h"

#include <cstdint>

#include "dialogue/program_values.h"
#include "numerics/trapezoid_lanes.h"
#include "numerics/trapezoid_steps.h"

namespace numerics {

using namespace steps;

Real Integrand(Real x) { return Curve(x); }

Real TrapezoidArea(Real left, Real right) {
  const std::uint16_t n = dialogue::Sections;
  const Real h = Div(Sub(right, left, kAtWidth), RealFromWhole(n), kAtStep);
  return Mul(LanesSectionSum(left, h, n), h, kAtArea);
}

Real TrapezoidAreaReference(Real left, Real right) {
  const std::uint16_t n = dialogue::Sections;
  const Real h = Div(Sub(right, left, kAtWidth), RealFromWhole(n), kAtStep);
  return Mul(SectionSum(Real{}, 1, n, h, left), h, kAtArea);
}

} // namespace numerics
