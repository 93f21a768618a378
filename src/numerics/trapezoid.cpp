/*
 * Both areas sum the sections' mean heights and multiply by the step once, at the end; only the
 * way of summing differs.
 */
#include "numerics/trapezoid.h"

#include <cstdint>

#include "numerics/trapezoid_lanes.h"
#include "numerics/trapezoid_steps.h"

namespace numerics {

using namespace steps;

Real TrapezoidArea(Real left, Real right, std::uint16_t sections) {
  const Real h = Step(left, right, sections);
  return Mul(LanesSectionSum(left, h, sections), h, kAtArea);
}

Real TrapezoidAreaReference(Real left, Real right, std::uint16_t sections) {
  const Real h = Step(left, right, sections);
  // Sections count from 1, the sum from zero.
  return Mul(SectionSum(Real{}, 1, sections, h, left), h, kAtArea);
}

} // namespace numerics
