/*
 * Computes the area as the step h times the sum of the sections' mean heights. The three entry
 * points share this frame and differ only in the loop that forms the sum. An overflow travels as
 * an exception to the one catch here and is returned as an Area.
 */
#include "area/trapezoid.h"

#include <cstdint>

#include "area/trapezoid_lanes.h"
#include "area/trapezoid_steps.h"

namespace area {

using namespace steps;

void StopAtOverflow(report::Location at) { throw AreaOverflow{at}; }

namespace {

// The area as `sum_of_sections` forms it, or the overflow that stopped it.
template <typename SumOfSections>
Area AreaOrOverflow(real::Real left, real::Real right, std::uint16_t sections,
                    SumOfSections sum_of_sections) {
  try {
    const real::Real h = Step(left, right, sections);
    // For 0 to 4 in 2 sections, h is 2, the mean heights are 3 and 11, and the area is 14 * 2 =
    // 28.
    return Area{Mul(sum_of_sections(left, h, sections), h, kAtArea)};
  } catch (const AreaOverflow& overflow) {
    return Area{real::Real{}, true, overflow.at};
  }
}

} // namespace

Area TrapezoidArea(real::Real left, real::Real right, std::uint16_t sections) {
  return AreaOrOverflow(left, right, sections, [](real::Real l, real::Real h, std::uint16_t n) {
    return LanesSectionSum(l, h, n);
  });
}

Area TrapezoidAreaBy(LaneKernel kernel, real::Real left, real::Real right, std::uint16_t sections) {
  return AreaOrOverflow(left, right, sections,
                        [kernel](real::Real l, real::Real h, std::uint16_t n) {
                          // A kernel that does not run here is replaced by the plain loop.
                          return LanesSectionSum(l, h, n, kernel);
                        });
}

Area TrapezoidAreaReference(real::Real left, real::Real right, std::uint16_t sections) {
  return AreaOrOverflow(left, right, sections, [](real::Real l, real::Real h, std::uint16_t n) {
    // SectionSum takes h before left, the reverse of LanesSectionSum.
    return SectionSum(real::Real{}, 1, n, h, l);
  });
}

} // namespace area
