#include "area/trapezoid_lanes.h"

#include <bit>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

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
// Eight blocks of two (2.9 ns a section in node with a left end not
// negative, 3.2 with a negative one, against 3.2 and 3.7 with four blocks,
// 3.3 and 4.2 with sixteen, more than V8's sixteen vector registers hold).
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

// The exponent byte of n * h, the largest i * h (i <= n), where the lanes
// can take every i * h: h not negative and n * h below 2^62; where they
// cannot, kOverflowExponent.
int LastStepExponent(real::Real h, std::uint16_t n) {
  const real::Rounded last = real::RoundedMul(real::RealFromWhole(n), h);
  constexpr int kLimitExponent = real::kExponentBias + 62; // the exponent byte of 2^62
  if (lane_fallback::Negative(h) || last.overflow || last.value.exponent >= kLimitExponent)
    return real::kOverflowExponent;
  return last.value.exponent;
}

// Whether every abscissa stays below 2^61, so that none leaves the range in
// which the lanes need no check: |left| and the last step n * h both below
// 2^60.
bool AbscissaeStayInside(real::Real left, int last_step_exponent) {
  constexpr int kBoundExponent = real::kExponentBias + 60; // the exponent byte of 2^60
  return left.exponent < kBoundExponent && last_step_exponent < kBoundExponent;
}

#if defined(__x86_64__) || defined(__i386__)
// The widths of the lanes whose instructions this x86 processor has and
// its system keeps (the 256-bit and the 512-bit registers saved across a
// switch of threads).
struct X86Lanes {
  bool four = false;  // AVX, AVX2, FMA
  bool eight = false; // and AVX-512 F, DQ and VL
};

// Asked of the processor once, by the first area that may use the lanes:
// three questions (CPUID leaves 0, 1 and 7, each a trip out of a virtual
// machine) and the system's saved registers, where a library's probe at
// start-up asks a dozen whether or not an area comes.
X86Lanes AskProcessor() {
  X86Lanes lanes;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid_max(0, nullptr) < 7) return lanes; // also where there is no CPUID
  __cpuid(1, a, b, c, d);
  if ((c & bit_FMA) == 0 || (c & bit_AVX) == 0 || (c & bit_OSXSAVE) == 0) return lanes;
  unsigned saved_low = 0, saved_high = 0;
  __asm__("xgetbv" : "=a"(saved_low), "=d"(saved_high) : "c"(0));
  constexpr unsigned kVectorState = 0x6;      // the 128-bit and 256-bit registers
  constexpr unsigned kWideState = 0x6 | 0xE0; // and the masks and 512-bit registers
  __cpuid_count(7, 0, a, b, c, d);
  lanes.four = (saved_low & kVectorState) == kVectorState && (b & bit_AVX2) != 0;
  constexpr unsigned kWide = bit_AVX512F | bit_AVX512DQ | bit_AVX512VL;
  lanes.eight = lanes.four && (saved_low & kWideState) == kWideState && (b & kWide) == kWide;
  return lanes;
}

const X86Lanes& ProcessorLanes() {
  static const X86Lanes lanes = AskProcessor();
  return lanes;
}
#endif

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
  return ProcessorLanes().four && KernelRoundingWorks();
#else
  return KernelRoundingWorks();
#endif
}

bool EightLanesRun() {
#if defined(__x86_64__)
  return ProcessorLanes().eight && wide_lanes::RoundingWorks();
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
      first > 65535 - (lanes - 1) ||
      LastStepExponent(h, static_cast<std::uint16_t>(first + lanes - 1)) == real::kOverflowExponent)
    return false;
#if AREA_LANES_BUILT
  if (kernel == kNarrow) return KernelBlockTerms(left, h, first, terms);
#endif
#if defined(__x86_64__)
  if (kernel == LaneKernel::kEight) return wide_lanes::BlockTerms(left, h, first, terms);
#endif
  return false;
}

namespace {

// The sum by a kernel that runs here.
real::Real SectionSumBy(LaneKernel kernel, real::Real left, real::Real h, std::uint16_t n) {
  const int last_step_exponent = LastStepExponent(h, n);
  if (last_step_exponent != real::kOverflowExponent) {
    [[maybe_unused]] const bool may_leave = !AbscissaeStayInside(left, last_step_exponent);
#if AREA_LANES_BUILT
    if (kernel == kNarrow) return KernelSectionSum(left, h, n, may_leave);
#endif
#if defined(__x86_64__)
    if (kernel == LaneKernel::kEight) return wide_lanes::SectionSum(left, h, n, may_leave);
#endif
  }
  return lane_fallback::SectionsAddedByReal(real::Real{}, 1, n, h, left);
}

} // namespace

real::Real LanesSectionSum(real::Real left, real::Real h, std::uint16_t n) {
  static const LaneKernel chosen = ChosenLaneKernel();
  return SectionSumBy(chosen, left, h, n);
}

real::Real LanesSectionSum(real::Real left, real::Real h, std::uint16_t n, LaneKernel kernel) {
  return SectionSumBy(LaneKernelRuns(kernel) ? kernel : LaneKernel::kPlain, left, h, n);
}

} // namespace area

#undef AREA_LANES_BUILT
#undef AREA_LANES_TARGET
#undef AREA_LANE_COUNT
#undef AREA_BLOCKS_AT_ONCE
#undef AREA_LANES_ROUNDING
