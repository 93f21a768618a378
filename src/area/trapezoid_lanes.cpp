#include "area/trapezoid_lanes.h"

#include <cstdint>
#include <optional>

#include "area/trapezoid_lanes_fallback.h"
#include "area/trapezoid_lanes_wide.h"
#include "area/trapezoid_steps.h"

// The lanes in four doubles round toward zero by the processor's rounding
// mode: on x86 with the AVX2 and FMA instructions, chosen at run time;
// elsewhere where the compiler targets a fused multiply-add (aarch64,
// s390x), by the C library's rounding mode. In WebAssembly, with SIMD128,
// the lanes are two and round to nearest, the only rounding there. The proof
// that they give the Real operations' bits stands in the kernel
// (trapezoid_lanes_kernel.h), shared by every width.
#if defined(__x86_64__) || defined(__i386__)
#define AREA_LANES_BUILT 1
#define AREA_LANES_TARGET __attribute__((target("avx2,fma")))
#elif defined(__FP_FAST_FMA) || defined(__ARM_FEATURE_FMA)
#define AREA_LANES_BUILT 1
#define AREA_LANES_TARGET
#elif defined(__wasm_simd128__)
#define AREA_LANES_BUILT 1
#define AREA_LANES_TARGET
#else
#define AREA_LANES_BUILT 0
#endif

#if AREA_LANES_BUILT
#if defined(__wasm_simd128__)
#define AREA_LANE_COUNT 2
#define AREA_LANES_ROUNDING 3 // AREA_TO_NEAREST
// Eight blocks of two: the most that V8's sixteen vector registers hold
// (6.2 ns a section in node against 6.5 with sixteen, 7.9 with four).
#define AREA_BLOCKS_AT_ONCE 8
#else
#define AREA_LANE_COUNT 4
#define AREA_LANES_ROUNDING 1 // AREA_BY_MODE
// Sixteen blocks of four (the 64 steps item 7 allows at once): a group's
// chain of dependent operations is long beside its work, and fewer, larger
// groups keep more of it in flight (BM_TrapezoidRealFourLanes: 0.38 of the
// double loop's time against 0.43 with eight blocks, on Zen 5).
#define AREA_BLOCKS_AT_ONCE 16
#endif
#include "area/trapezoid_lanes_kernel.h"
#endif

namespace area {

namespace lane_fallback {

real::Real SectionsAddedByReal(real::Real sum, std::uint16_t first, std::uint16_t last,
                               real::Real h, real::Real left) {
  return steps::SectionSum(sum, first, last, h, left);
}

real::Real TermAddedByReal(double term, real::Real sum) {
  return Add(real::RealFromDouble(term), sum, steps::kAtSum);
}

} // namespace lane_fallback

namespace {

// n * h, the largest i * h (i <= n), when the lanes can take every i * h:
// h not negative and n * h below 2^62; none otherwise.
std::optional<real::Real> LastStep(real::Real h, std::uint16_t n) {
  if (lane_fallback::Negative(h)) return std::nullopt;
  const real::Rounded last = real::RoundedMul(real::RealFromWhole(n), h);
  constexpr int kLimitExponent = real::kExponentBias + 62; // the exponent byte of 2^62
  if (last.overflow || last.value.exponent >= kLimitExponent) return std::nullopt;
  return last.value;
}

// Whether every abscissa stays below 2^61, so that none leaves the range in
// which the lanes need no check: |left| and the last step n * h both below
// 2^60.
bool AbscissaeStayInside(real::Real left, real::Real last_step) {
  constexpr int kBoundExponent = real::kExponentBias + 60; // the exponent byte of 2^60
  return left.exponent < kBoundExponent && last_step.exponent < kBoundExponent;
}

// The narrow lanes: four, or two in WebAssembly.
constexpr LaneKernel kNarrow =
#if defined(__wasm_simd128__)
    LaneKernel::kTwo;
#else
    LaneKernel::kFour;
#endif

bool NarrowLanesRun() {
#if !AREA_LANES_BUILT
  return false;
#elif defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && KernelRoundingWorks();
#else
  return KernelRoundingWorks();
#endif
}

bool EightLanesRun() {
#if defined(__x86_64__)
  return wide_lanes::Runs();
#else
  return false;
#endif
}

} // namespace

int LaneCount(LaneKernel kernel) {
  switch (kernel) {
  case LaneKernel::kTwo:
    return 2;
  case LaneKernel::kFour:
    return 4;
  case LaneKernel::kEight:
    return wide_lanes::kLanes;
  case LaneKernel::kPlain:
    break;
  }
  return 1;
}

bool LaneKernelRuns(LaneKernel kernel) {
  // Each asked once: the processor's instructions, then the multiply-add.
  static const bool narrow = NarrowLanesRun();
  static const bool eight = EightLanesRun();
  switch (kernel) {
  case LaneKernel::kTwo:
  case LaneKernel::kFour:
    return kernel == kNarrow && narrow;
  case LaneKernel::kEight:
    return eight;
  case LaneKernel::kPlain:
    break;
  }
  return true;
}

LaneKernel ChosenLaneKernel() {
  // The eight lanes, where they run, take about half the four's time
  // (BM_TrapezoidRealEightLanes against BM_TrapezoidRealFourLanes).
  if (LaneKernelRuns(LaneKernel::kEight)) return LaneKernel::kEight;
  if (LaneKernelRuns(kNarrow)) return kNarrow;
  return LaneKernel::kPlain;
}

bool LanesBlockTerms(LaneKernel kernel, [[maybe_unused]] real::Real left,
                     [[maybe_unused]] real::Real h, std::uint16_t first,
                     [[maybe_unused]] double terms[]) {
  const int lanes = LaneCount(kernel);
  if (kernel == LaneKernel::kPlain || !LaneKernelRuns(kernel) || first < 1 ||
      first > 65535 - (lanes - 1) || !LastStep(h, static_cast<std::uint16_t>(first + lanes - 1)))
    return false;
#if AREA_LANES_BUILT
  if (kernel == kNarrow) return KernelBlockTerms(left, h, first, terms);
#endif
#if defined(__x86_64__)
  if (kernel == LaneKernel::kEight) return wide_lanes::BlockTerms(left, h, first, terms);
#endif
  return false;
}

real::Real LanesSectionSum(real::Real left, real::Real h, std::uint16_t n) {
  static const LaneKernel chosen = ChosenLaneKernel();
  return LanesSectionSum(left, h, n, chosen);
}

real::Real LanesSectionSum(real::Real left, real::Real h, std::uint16_t n, LaneKernel kernel) {
  const std::optional<real::Real> last_step =
      kernel != LaneKernel::kPlain && n >= LaneCount(kernel) && LaneKernelRuns(kernel)
          ? LastStep(h, n)
          : std::nullopt;
  if (last_step) {
    [[maybe_unused]] const bool may_leave = !AbscissaeStayInside(left, *last_step);
#if AREA_LANES_BUILT
    if (kernel == kNarrow) return KernelSectionSum(left, h, n, may_leave);
#endif
#if defined(__x86_64__)
    if (kernel == LaneKernel::kEight) return wide_lanes::SectionSum(left, h, n, may_leave);
#endif
  }
  return lane_fallback::SectionsAddedByReal(real::Real{}, 1, n, h, left);
}

} // namespace area

#undef AREA_LANES_BUILT
#undef AREA_LANES_TARGET
#undef AREA_LANE_COUNT
#undef AREA_BLOCKS_AT_ONCE
#undef AREA_LANES_ROUNDING
