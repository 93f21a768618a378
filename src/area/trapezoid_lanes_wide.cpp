#include "area/trapezoid_lanes_wide.h"

#if defined(__x86_64__)

#define AREA_LANES_TARGET __attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma")))
#define AREA_LANE_COUNT 8
// Eight blocks of eight in flight fill the 32 vector registers without
// spilling.
#define AREA_BLOCKS_AT_ONCE 8
// Each instruction rounds toward zero of its own ({rz-sae}).
#define AREA_LANES_ROUNDING 2 // AREA_BY_INSTRUCTION
#include "area/trapezoid_lanes_kernel.h"

namespace area::wide_lanes {

bool RoundingWorks() { return KernelRoundingWorks(); }

real::Real SectionSum(real::Real left, real::Real h, std::uint16_t n, bool may_leave) {
  return KernelSectionSum(left, h, n, may_leave);
}

bool BlockTerms(real::Real left, real::Real h, std::uint16_t first, double terms[kLanes]) {
  return KernelBlockTerms(left, h, first, terms);
}

} // namespace area::wide_lanes

#undef AREA_LANES_TARGET
#undef AREA_LANE_COUNT
#undef AREA_BLOCKS_AT_ONCE
#undef AREA_LANES_ROUNDING

#endif
