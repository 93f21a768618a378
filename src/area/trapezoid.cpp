#include "numerics/trapezoid.h"

#include <cstdint>

#include "numerics/trapezoid_lanes.h"
#include "numerics/trapezoid_steps.h"

namespace numerics {

using namespace steps;

void StopAtOverflow(report::Location at) { throw AreaOverflow{at}; }

namespace {

// The area as `sum_of_sections` forms it, or the overflow that stopped it.
template <typename SumOfSections>
Area AreaOrOverflow(Real left, Real right, std::uint16_t sections, SumOfSections sum_of_sections) {
  try {
    const Real h = Step(left, right, sections);
    return Area{Mul(sum_of_sections(left, h, sections), h, kAtArea)};
  } catch (const AreaOverflow& overflow) {
    return Area{Real{}, true, overflow.at};
  }
}

} // namespace

Area TrapezoidArea(Real left, Real right, std::uint16_t sections) {
  return AreaOrOverflow(left, right, sections,
                        [](Real l, Real h, std::uint16_t n) { return LanesSectionSum(l, h, n); });
}

Area TrapezoidAreaBy(LaneKernel kernel, Real left, Real right, std::uint16_t sections) {
  return AreaOrOverflow(left, right, sections, [kernel](Real l, Real h, std::uint16_t n) {
    return LanesSectionSum(l, h, n, kernel);
  });
}

Area TrapezoidAreaReference(Real left, Real right, std::uint16_t sections) {
  return AreaOrOverflow(left, right, sections, [](Real l, Real h, std::uint16_t n) {
    return SectionSum(Real{}, 1, n, h, l);
  });
}

} // namespace numerics
