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
  const Real h = Step(left, right, n);
  return Mul(LanesSectionSum(left, h, n), h, kAtArea);
}

Real TrapezoidAreaReference(Real left, Real right) {
  const std::uint16_t n = dialogue::Sections;
  const Real h = Step(left, right, n);
  return Mul(SectionSum(Real{}, 1, n, h, left), h, kAtArea);
}

} // namespace numerics
