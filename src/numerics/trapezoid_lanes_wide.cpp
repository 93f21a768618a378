#include "numerics/trapezoid_lanes_wide.h"

#if defined(__x86_64__)

#define NUMERICS_LANES_TARGET __attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma")))
#define NUMERICS_LANE_COUNT 8
// Eight blocks of eight in flight fill the 32 vector registers without
// spilling.
#define NUMERICS_BLOCKS_AT_ONCE 8
// Each instruction rounds toward zero of its own ({rz-sae}).
#define NUMERICS_LANES_ROUNDING 2 // NUMERICS_BY_INSTRUCTION
#include "numerics/trapezoid_lanes_kernel.h"

namespace numerics::wide_lanes {

bool Runs() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl") && KernelRoundingWorks();
}

Real SectionSum(Real left, Real h, std::uint16_t n, bool may_leave) {
  return KernelSectionSum(left, h, n, may_leave);
}

bool BlockTerms(Real left, Real h, std::uint16_t first, double terms[kLanes]) {
  return KernelBlockTerms(left, h, first, terms);
}

} // namespace numerics::wide_lanes

#undef NUMERICS_LANES_TARGET
#undef NUMERICS_LANE_COUNT
#undef NUMERICS_BLOCKS_AT_ONCE
#undef NUMERICS_LANES_ROUNDING

#endif
