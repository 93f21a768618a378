// The lanes' kernel, one copy for each lane width. Not a header of its own:
// each width's source file includes it once, after defining
//   AREA_LANES_TARGET    the attribute naming the instructions the kernel
//                            may use (empty where the compiler's are enough),
//   AREA_LANE_COUNT      the lanes of a vector, 2, 4 or 8,
//   AREA_BLOCKS_AT_ONCE  the blocks whose terms are added at once,
//   AREA_LANES_ROUNDING  how each operation is rounded (below),
// and it defines, in that file's anonymous namespace, KernelSectionSum,
// KernelBlockTerms and KernelRoundingWorks. Each copy is compiled with its
// own instructions, so that none of them leaks into code that runs before
// the processor has been asked.
//
// The ways of rounding:
//   AREA_BY_MODE         toward zero by the processor's rounding mode,
//                            set on entry to the kernel and restored on
//                            every way out of it (the four lanes);
//   AREA_BY_INSTRUCTION  toward zero by each instruction's own rounding,
//                            the mode left alone (the eight lanes, whose
//                            512-bit instructions carry it);
//   AREA_TO_NEAREST      to nearest, the only rounding there is (the two
//                            lanes of WebAssembly, which has no rounding
//                            modes and no fused multiply-add).

#define AREA_BY_MODE 1
#define AREA_BY_INSTRUCTION 2
#define AREA_TO_NEAREST 3

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif
#if AREA_LANES_ROUNDING == AREA_BY_MODE && !defined(__x86_64__)
#include <cfenv>
#endif

#include "area/trapezoid_lanes_fallback.h"
#include "real/real.h"

// Why the lanes give the same bits as the Real operations
// -------------------------------------------------------
// Every Real is exactly a double. Write RHA40(x) for "x rounded to 40
// significant bits, half a unit up in magnitude", followed by the Real limits,
// and RZ(x) for the double nearest x toward zero (RN(x): nearest, ties even).
//
// 1. A Real multiplication, a division by 2.0 and an addition of two values of
//    the same sign give RHA40 of the exact result: the working field drops
//    bits below itself and rounding then adds 2^7 and drops 8 more, and
//    floor((floor(y) + 2^7) / 2^8) = floor((y + 2^7) / 2^8).
// 2. An addition of any two Reals gives RHA40(a + t), where t is the operand
//    with the smaller exponent cut toward zero to a multiple of 2^(E - 47), E
//    the larger operand's binary exponent: that is the aligned field, and the
//    rest is exact in the field. a + t is a multiple of 2^(E - 47) below
//    2^(E + 2), at most 49 bits: the double sum is exact, in any rounding. A
//    cut of 53 bits or more (the field drops all of t) clears t's whole
//    fraction and leaves at most a value below |t|, so below a's field unit:
//    far from a's rounding ties, so that RHA40 of the double sum is a, as the
//    field gives. The lanes clamp the cut to 63, as processors differ on
//    larger shift counts.
// 3. RHA40 of a double p is (bits(p) + 2^12) & ~(2^13 - 1): the 13 bits below
//    the 40th are rounded away on the bit pattern, a carry moving into the
//    exponent by itself.
// 4. For every real x in the doubles' normal range, RHA40(x) = RHA40(RZ(x)):
//    the points where RHA40 changes value (the ties, of 41 significant bits,
//    and the powers of two) are all doubles, and no double lies strictly
//    between RZ(x) and x, so x and RZ(x) lie on the same side of each of
//    them (|t| <= |x| gives |t| <= |RZ(x)| for every such double t). So a
//    product or a sum of two values of one sign is one operation rounded
//    toward zero and the rounding of item 3: under rounding toward zero the
//    kernel needs no error term, no ordering of the operands, no fused
//    multiply-add. Every operand and exact result here lies between 2^-256
//    (the square of a Real) and 2^256, far inside the normal range.
//    Where only rounding to nearest is had (AREA_TO_NEAREST), p = RN(x)
//    and RHA40(x) = RHA40(p) unless p itself is a tie (its low 13 bits
//    exactly 2^12) and p != x: RN moves x to no other side of a tie than
//    onto it. Those lanes mark the groups of sections with a double result
//    on a tie that is not known to be exact (a sum of two Reals whose binary
//    exponents differ by at most 12 spans at most 53 bits, as does 1 + s for
//    s of binary exponent -13 to 52; an ordered sum is exact where its
//    two-operation error is 0; a product is never taken for exact), and such
//    a group is formed again with each operation's exact error e = x - p
//    (Dekker's product of operands split exactly in 20-bit halves, the
//    two-operation error of an ordered sum): there RHA40(x) is RHA40 of p,
//    or of p one step toward zero when e points toward zero (the double next
//    to p toward zero lies between the same ties as x).
// 5. No Real overflow is met inside a block whose abscissae all lie below
//    2^62 and whose i * h stay below 2^62 (checked once, at i = n): then every
//    square, curve value and sum of two is at most about 2^125. A stretch of
//    blocks with a larger abscissa, and the stretch after it (whose first
//    left end it holds), are computed again by the Real operations, which
//    raise runtime error 205 at the right operation. Where |left| and n * h
//    are below 2^60, every abscissa is below 2^61 and the check is left out.
//    The lanes past the last section of a block computed for fewer
//    sections (item 7) are dropped: an abscissa of theirs that leaves the
//    range at most sends the block to the Real operations.
//    Below the range, an abscissa or square that the Real operations make +0
//    keeps a tiny value here, but then it is below 2^-128 and 1 plus it
//    rounds to exactly 1 either way.
// 6. The left end of section i is formed as (i - 1) * h + left, by the same
//    operations as the right end of section i - 1: the same bits. So each
//    abscissa and its curve value are formed once and serve both sections.
//    In a group of B blocks each lane walks its own stretch of B sections
//    (lane k of block b holds section s + k * B + b), so that a section's
//    left end is the right end of the same lane one block before; only the
//    first block of a group takes its left ends from the lane before, the
//    first lane from the last block of the group before. (With a left end
//    that is not negative and rounding to nearest, the abscissae do not
//    decrease, each step being monotone, so neither do the curve values:
//    the right end's is the larger operand of their sum.)
// 7. The running sum term + sum stays one operation after the other, in
//    section order, on the sum's significand S (exponent fixed). While the
//    sum keeps its exponent and is the larger operand, item 2 with the field
//    a multiple of 2^8 gives the new significand S + floor(w + 1/2), w the
//    term in units of S's last bit. That step is never negative, and it is
//    2^40 or more for a term with a larger exponent: so a group of terms
//    whose steps keep S below 2^40 met neither a carry nor a larger term, and
//    its steps are added at once, in any order. The term is half the sum of
//    two curve values, exactly (a halving drops no bit), so 2w is that sum
//    times the scale, exactly (a power of two), and w has at most 40
//    significant bits.
//    Toward zero: RZ(2w + (2^52 + 1)) = 2^52 + 1 + floor(2w) while 2w < 2^52
//    - 1 (the doubles there are the whole numbers), so its bit pattern is
//    bits(2^52) + floor(2w + 1), and that shifted right by one is
//    bits(2^52) / 2 + floor(w + 1/2), bits(2^52) being even: the step plus a
//    fixed bias, added as 64-bit integers. Beyond, the pattern only grows
//    with 2w (the doubles' patterns are ordered as their values), so a step
//    read from it is at least 2^51, beyond S. Every term is at least 1 (the
//    curve is), so a sum that is not 0 is at least 1 and its scale at most
//    2^39; a term of a block with no abscissa outside item 5's range is
//    below 2^125, so 2w < 2^165, its pattern below 0x4A5 * 2^52, and each
//    step read below 57 * 2^52: 64 of them stay below 2^64, with no
//    wrapping, and their total is compared with what S has left.
//    To nearest: v = RN(w + 1/2) has the floor of w + 1/2 (v is exact from w
//    >= 2^-14 on, and below that both floors are 0); the floors are capped
//    at 2^41 (beyond S either way) and added as doubles: whole numbers
//    whose sums stay below 2^53 are exact in any order.
//    A group whose steps do not all fit (the first, whose sum is 0, among
//    them), and the last sections, fewer than a block (computed as a whole
//    block, the lanes beyond the last section left out), are taken term by
//    term in section order: each by its step floor(w + 1/2), read from w's
//    bit pattern (StepOf, the same in every rounding), where that keeps S
//    below 2^40, else (and every term of a problem of fewer sections than
//    four blocks) by the Real addition of two values that are not negative,
//    on their bit patterns (integer arithmetic, the same in every rounding);
//    one that overflows goes through the Real addition outside the kernel,
//    which stops the area there.
// 8. The width of the vectors (two, four or eight lanes) changes none of
//    this: items 1 to 4 hold lane by lane, item 6 takes the abscissae before
//    a block from the blocks before, whatever their width, and item 7 adds a
//    group of at most 64 steps. A wider group only makes the stretches that
//    items 5 and 7 hand to the Real operations longer.
// 9. The rounding toward zero is in force for exactly the kernel's floating-
//    point operations: the four lanes set the mode on entry to the kernel
//    (KernelSectionSum, KernelBlockTerms, KernelRoundingWorks) and restore
//    the caller's on every way out, the overflow's exception included (an
//    object's destructor does it), on whichever thread computes the area.
//    Their operations stand in functions that are never inlined nor
//    analysed across (noipa), called only while the mode is set, and the
//    sources are compiled with -frounding-math, so that the compiler neither
//    moves an operation across the switch nor folds one as if it rounded
//    to nearest. Around each call to the Real operations the caller's mode
//    is restored. The rest of the kernel's arithmetic is exact, the same in
//    every rounding (whole numbers below 2^53, halvings, scalings by powers
//    of two, comparisons, bit patterns). On i686 the x87 unit is set toward
//    zero as well (the C library's mode sets both), where GCC may compute a
//    lane on its own: each result goes through its bit pattern, so it is
//    rounded toward zero to 64 bits and then to 53, which is once to 53. The eight lanes
//    round toward zero in the instructions themselves ({rz-sae}) and leave
//    the mode alone. Whether the rounding works is asked once, before the
//    kernel is first used (an emulator may keep rounding to nearest): where
//    it does not, the plain loop runs.

// Each width's file takes its own copy of all that follows, in its own
// anonymous namespace: the definitions here are no shared header's.
// NOLINTBEGIN(misc-definitions-in-headers)
namespace area {

namespace {

using namespace lane_fallback;

#define AREA_LANES [[gnu::always_inline]] inline AREA_LANES_TARGET
// Never inlined, and no property of its code taken into its callers (that it
// reads no memory, say), so that none of its operations moves across a
// switch of the rounding mode in the caller.
#if defined(__clang__)
#define AREA_LANES_APART [[gnu::noinline]] AREA_LANES_TARGET
#else
#define AREA_LANES_APART [[gnu::noipa]] AREA_LANES_TARGET
#endif

#define AREA_TOWARD_ZERO (AREA_LANES_ROUNDING != AREA_TO_NEAREST)

typedef double Lanes __attribute__((vector_size(8 * AREA_LANE_COUNT)));
typedef std::int64_t LaneBits __attribute__((vector_size(8 * AREA_LANE_COUNT)));
typedef std::uint64_t LaneWords __attribute__((vector_size(8 * AREA_LANE_COUNT)));
typedef std::int32_t LaneHalves __attribute__((vector_size(8 * AREA_LANE_COUNT)));
typedef std::uint32_t LaneWordHalves __attribute__((vector_size(8 * AREA_LANE_COUNT)));

constexpr int kLanes = AREA_LANE_COUNT;
// Blocks of kLanes sections whose terms are added to the running sum at once.
constexpr int kBlocksAtOnce = AREA_BLOCKS_AT_ONCE;
static_assert(kLanes * kBlocksAtOnce <= 64, "item 7 adds at most 64 steps at once");

// A double's 13 significand bits below a Real's 40, and half of their unit.
constexpr std::int64_t kBelowReal = (std::int64_t{1} << 13) - 1;
constexpr std::int64_t kHalfReal = std::int64_t{1} << 12;
// Everything of a double but its sign.
constexpr std::int64_t kMagnitude = ~(std::int64_t{1} << 63);
constexpr int kDoubleFractionBits = 52;
// The working field's bits below a double's top bit: a value's field unit is
// 2^(E - 47), its last significand bit's 2^(E - 52); cutting to the field
// clears (exponent distance + 5) bits of the smaller operand.
constexpr std::int32_t kFieldBelowFraction = kDoubleFractionBits - (real::kFieldBits - 1);
// The largest shift count every processor takes alike.
constexpr std::int32_t kLargestCut = 63;

// The abscissae below which no square, curve value or sum of two reaches the
// Real limit.
constexpr double kAbscissaLimit = 0x1p62;

template <typename To, typename From> AREA_LANES To As(From x) { return __builtin_bit_cast(To, x); }

// The rounding mode of the caller, and toward zero while the kernel runs
// (item 9): set by an object for the kernel's span, and the caller's put
// back by another around each call out of it.
#if AREA_LANES_ROUNDING == AREA_BY_MODE
#if defined(__x86_64__)
// The SSE and AVX instructions' own register (on x86-64 no double is
// computed in the x87 unit). The kernel's own is the default's (every exception masked, no flush of
// tiny values to zero) but toward zero; the caller's, with whatever flags
// the kernel raised dropped, is put back.
using Mode = unsigned;
constexpr unsigned kKernelMode = 0x1F80 | 0x6000; // MXCSR.RC both set: toward zero
AREA_LANES Mode CurrentMode() { return _mm_getcsr(); }
AREA_LANES void SetMode(Mode mode) { _mm_setcsr(mode); }
AREA_LANES Mode TowardZeroFrom(Mode) { return kKernelMode; }
#else
// The C library's mode: on i686 that of the x87 unit too, where GCC may
// compute a lane on its own (a rounding toward zero to 64 bits and then to
// 53 is one to 53).
using Mode = int;
inline Mode CurrentMode() { return std::fegetround(); }
inline void SetMode(Mode mode) { std::fesetround(mode); }
inline Mode TowardZeroFrom(Mode) { return FE_TOWARDZERO; }
#endif
#else
// Nothing to set: the instructions round on their own, or to nearest.
using Mode = int;
AREA_LANES Mode CurrentMode() { return 0; }
AREA_LANES void SetMode(Mode) {}
AREA_LANES Mode TowardZeroFrom(Mode mode) { return mode; }
#endif

// Toward zero from its making to its end, then the caller's mode again.
class TowardZeroSpan {
 public:
  AREA_LANES TowardZeroSpan() : caller_(CurrentMode()) { SetMode(TowardZeroFrom(caller_)); }
  AREA_LANES ~TowardZeroSpan() { SetMode(caller_); }
  TowardZeroSpan(const TowardZeroSpan&) = delete;
  TowardZeroSpan& operator=(const TowardZeroSpan&) = delete;
  Mode Caller() const { return caller_; }

 private:
  Mode caller_;
};

// The caller's mode from its making to its end (a call out of the kernel),
// then toward zero again, also where the call leaves by an exception.
class CallerSpan {
 public:
  AREA_LANES explicit CallerSpan(Mode caller) : caller_(caller) { SetMode(caller_); }
  AREA_LANES ~CallerSpan() { SetMode(TowardZeroFrom(caller_)); }
  CallerSpan(const CallerSpan&) = delete;
  CallerSpan& operator=(const CallerSpan&) = delete;

 private:
  Mode caller_;
};

// The rounded operations (toward zero, or to nearest where that is all
// there is). The product a * b + c is fused where the processor fuses it;
// a product written on its own is never fused into a sum (-ffp-contract=off).
#if AREA_LANES_ROUNDING == AREA_BY_INSTRUCTION
// (Under a mask of every lane, as the unmasked forms start from an undefined
// vector, which GCC's warnings take for an uninitialized one.)
constexpr int kTowardZero = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
AREA_LANES Lanes Times(Lanes a, Lanes b) {
  return _mm512_mask_mul_round_pd(a, 0xFF, a, b, kTowardZero);
}
AREA_LANES Lanes Plus(Lanes a, Lanes b) {
  return _mm512_mask_add_round_pd(a, 0xFF, a, b, kTowardZero);
}
AREA_LANES Lanes TimesPlus(Lanes a, Lanes b, Lanes c) {
  return _mm512_mask_fmadd_round_pd(a, 0xFF, b, c, kTowardZero);
}
#else
AREA_LANES Lanes Times(Lanes a, Lanes b) { return a * b; }
AREA_LANES Lanes Plus(Lanes a, Lanes b) { return a + b; }
AREA_LANES Lanes TimesPlus(Lanes a, Lanes b, Lanes c) {
#if (defined(__x86_64__) || defined(__i386__)) && AREA_LANE_COUNT == 4
  return _mm256_fmadd_pd(a, b, c);
#elif defined(__FP_FAST_FMA) || defined(__ARM_FEATURE_FMA)
  Lanes r;
  for (int k = 0; k < kLanes; ++k) r[k] = __builtin_fma(a[k], b[k], c[k]);
  return r;
#else
  // Where it is used, a * b is exact: two roundings are one.
  return a * b + c;
#endif
}
#endif

// The operations that x86 and WebAssembly have as single instructions are
// written as such: the compiler otherwise merges a choice with the rounding
// before it into several instructions under masks or blends, and takes a
// vector's floors apart into single values.
//   Max, Min  the larger and the smaller of two values that are not NaN
//   Floor     the largest whole number not above x
#if defined(__x86_64__) || defined(__i386__)
#if AREA_LANE_COUNT == 8
AREA_LANES Lanes Max(Lanes a, Lanes b) { return _mm512_mask_max_pd(a, 0xFF, a, b); }
AREA_LANES Lanes Min(Lanes a, Lanes b) { return _mm512_mask_min_pd(a, 0xFF, a, b); }
AREA_LANES Lanes Floor(Lanes x) { return _mm512_mask_roundscale_pd(x, 0xFF, x, _MM_FROUND_FLOOR); }
#else
AREA_LANES Lanes Max(Lanes a, Lanes b) { return _mm256_max_pd(a, b); }
AREA_LANES Lanes Min(Lanes a, Lanes b) { return _mm256_min_pd(a, b); }
AREA_LANES Lanes Floor(Lanes x) { return _mm256_floor_pd(x); }
#endif
#elif defined(__wasm_simd128__) && AREA_LANE_COUNT == 2
AREA_LANES Lanes Max(Lanes a, Lanes b) {
  return As<Lanes>(wasm_f64x2_pmax(As<v128_t>(a), As<v128_t>(b)));
}
AREA_LANES Lanes Min(Lanes a, Lanes b) {
  return As<Lanes>(wasm_f64x2_pmin(As<v128_t>(a), As<v128_t>(b)));
}
AREA_LANES Lanes Floor(Lanes x) { return As<Lanes>(wasm_f64x2_floor(As<v128_t>(x))); }
#else
// Lane by lane, each with a comparison of its own, so that each is one
// instruction (a whole-vector choice is taken apart by some compilers).
AREA_LANES Lanes Max(Lanes a, Lanes b) {
  Lanes r;
  for (int k = 0; k < kLanes; ++k) r[k] = a[k] < b[k] ? b[k] : a[k];
  return r;
}
AREA_LANES Lanes Min(Lanes a, Lanes b) {
  Lanes r;
  for (int k = 0; k < kLanes; ++k) r[k] = b[k] < a[k] ? b[k] : a[k];
  return r;
}
AREA_LANES Lanes Floor(Lanes x) {
  Lanes r;
  for (int k = 0; k < kLanes; ++k) r[k] = __builtin_floor(x[k]);
  return r;
}
#endif

AREA_LANES LaneHalves Max(LaneHalves a, LaneHalves b) { return a < b ? b : a; }
AREA_LANES LaneHalves Min(LaneHalves a, LaneHalves b) { return b < a ? b : a; }

// Whether any lane of a mask is set.
AREA_LANES bool Any(LaneBits mask) {
  std::int64_t any = 0;
  for (int k = 0; k < kLanes; ++k) any |= mask[k];
  return any != 0;
}

// The sum of a vector's lanes.
AREA_LANES std::uint64_t Total(LaneWords words) {
  std::uint64_t total = 0;
  for (int k = 0; k < kLanes; ++k) total += words[k];
  return total;
}

// 0, kBlocks, 2 * kBlocks, ...: the offsets of the lanes' stretches (item 6).
template <int kBlocks> AREA_LANES Lanes StretchStarts() {
  Lanes start;
  for (int k = 0; k < kLanes; ++k) start[k] = k * kBlocks;
  return start;
}

// RHA40 of a double (item 3).
AREA_LANES Lanes Round(Lanes p) { return As<Lanes>((As<LaneBits>(p) + kHalfReal) & ~kBelowReal); }

// The mask that cuts a value to the working field of one `distance` binary
// exponents above it (nothing cut but the 5 bits below a Real where the
// distance is not positive).
AREA_LANES LaneWords FieldCut(LaneBits distance) {
  // The distances are far below 2^31, so 32-bit limits are the 64-bit ones
  // (the upper halves stay 0).
  const LaneHalves no_cut = As<LaneHalves>(LaneBits{} + kFieldBelowFraction);
  const LaneHalves largest = As<LaneHalves>(LaneBits{} + kLargestCut);
  const LaneHalves cut = Min(Max(As<LaneHalves>(distance) + no_cut, no_cut), largest);
  return ~LaneWords{} << As<LaneWords>(cut);
}

// A double's exponent byte in each lane.
AREA_LANES LaneBits ExponentOf(Lanes x) {
  return As<LaneBits>(As<LaneWords>(As<LaneBits>(x) & kMagnitude) >> kDoubleFractionBits);
}

// The two operands of the sum of any two values, each cut to the other's
// working field (item 2): exact to add. The left end's exponent is fixed for
// the whole loop, so its part is taken once.
struct Aligned {
  Lanes a;
  Lanes b;
};
#if defined(__wasm_simd128__)
// Without a shift count for each lane (WebAssembly shifts every lane alike):
// each operand scaled by 2^(47 - E), E the larger binary exponent, cut
// toward zero to a whole number and scaled back, which clears the same bits
// (exact: powers of two, and a truncation; the larger operand has none
// there to clear).
AREA_LANES Aligned AlignedTo(Lanes a, Lanes b, LaneBits exponent_b) {
  constexpr std::int64_t kBias = 1023;
  const LaneBits larger =
      As<LaneBits>(Max(As<LaneHalves>(ExponentOf(a)), As<LaneHalves>(exponent_b)));
  const Lanes up = As<Lanes>(((LaneBits{} + (2 * kBias + real::kFieldBits - 1)) - larger)
                             << kDoubleFractionBits);
  const Lanes down = As<Lanes>((larger - (real::kFieldBits - 1)) << kDoubleFractionBits);
  const auto cut = [](Lanes x) { return As<Lanes>(wasm_f64x2_trunc(As<v128_t>(x))); };
  return {cut(a * up) * down, cut(b * up) * down};
}
#else
AREA_LANES Aligned AlignedTo(Lanes a, Lanes b, LaneBits exponent_b) {
  const LaneBits exponent_a = ExponentOf(a);
  return {As<Lanes>(As<LaneWords>(a) & FieldCut(exponent_b - exponent_a)),
          As<Lanes>(As<LaneWords>(b) & FieldCut(exponent_a - exponent_b))};
}
#endif

// All ones where |x| is 2^62 or more.
AREA_LANES LaneBits Outside(Lanes x) {
  return As<Lanes>(As<LaneBits>(x) & kMagnitude) >= kAbscissaLimit;
}

// The loop's constants, each in every lane.
struct Constants {
  Lanes h;
  Lanes left;
  LaneBits left_exponent;
};

// The operations of the curve and the heights, rounded by RHA40. `Exact`
// forms each from the exact error (item 4) where rounding is to nearest;
// otherwise they are one rounded operation and item 3's rounding each (and,
// to nearest, mark a result on a tie).
template <bool kExact> struct Arithmetic;

#if AREA_TOWARD_ZERO
template <bool kExact> struct Arithmetic {
  // Nothing is ever on a tie here.
  struct Ties {
    AREA_LANES bool Any() const { return false; }
  };
  AREA_LANES static Lanes Product(Lanes a, Lanes b, Ties&) { return Round(Times(a, b)); }
  AREA_LANES static Lanes PositiveSum(Lanes a, Lanes b, Ties&) { return Round(Plus(a, b)); }
  AREA_LANES static Lanes Sum(Aligned s, Ties&) { return Round(Plus(s.a, s.b)); }
  AREA_LANES static Lanes CurveSum(Lanes square, Ties& ties) {
    return PositiveSum(square, Lanes{} + 1.0, ties);
  }
  // Under rounding toward zero the order of a sum's operands does not count.
  AREA_LANES static Lanes OrderedSum(Lanes larger, Lanes smaller, Ties& ties) {
    return PositiveSum(larger, smaller, ties);
  }
};
#else
// A bit pattern less one in the lanes of a mask.
AREA_LANES LaneBits LessOne(LaneBits bits, LaneBits lower) { return bits + lower; }

// RHA40 of p, or of p one step toward zero in the lanes of `toward_zero`.
AREA_LANES Lanes Round(Lanes p, LaneBits toward_zero) {
  return As<Lanes>(LessOne(As<LaneBits>(p) + kHalfReal, toward_zero) & ~kBelowReal);
}

// A double's top 20 significant bits (that of a Real's 40), and the rest,
// exactly: the product of two such halves is exact.
constexpr std::int64_t kLowerHalf = (std::int64_t{1} << (kDoubleFractionBits - 19)) - 1;
AREA_LANES Lanes Upper(Lanes x) { return As<Lanes>(As<LaneBits>(x) & ~kLowerHalf); }

template <> struct Arithmetic<true> {
  struct Ties {
    AREA_LANES bool Any() const { return false; }
  };
  // The exact error of a product of two Reals, by Dekker's product: each
  // operand split into halves of 20 bits, whose products are exact, as is
  // each partial sum (the error of the double product is a multiple of the
  // low product's unit, below half the product's).
  AREA_LANES static Lanes Product(Lanes a, Lanes b, Ties&) {
    const Lanes p = a * b;
    const Lanes a1 = Upper(a), b1 = Upper(b);
    const Lanes a2 = a - a1, b2 = b - b1;
    const Lanes e = (((a1 * b1 - p) + a1 * b2) + a2 * b1) + a2 * b2;
    return Round(p, e < Lanes{});
  }
  // The sum of two values that are not negative, `larger` not below
  // `smaller`: s - larger is exact, and the exact error smaller - (s -
  // larger) is negative where the double sum is above the exact one.
  AREA_LANES static Lanes OrderedSum(Lanes larger, Lanes smaller, Ties&) {
    const Lanes s = larger + smaller;
    return Round(s, smaller < s - larger);
  }
  AREA_LANES static Lanes PositiveSum(Lanes a, Lanes b, Ties& ties) {
    return OrderedSum(Max(a, b), Min(a, b), ties);
  }
  AREA_LANES static Lanes CurveSum(Lanes square, Ties& ties) {
    return PositiveSum(square, Lanes{} + 1.0, ties);
  }
  AREA_LANES static Lanes Sum(Aligned s, Ties&) { return Round(s.a + s.b); } // exact
};

template <> struct Arithmetic<false> {
  // The lowest 13 bits of each rounded pattern's high word's lowest half,
  // kept at their least: 0 where an inexact result lay on a tie. (Where a
  // result is known to be exact its bits are all ones there, the largest.)
  struct Ties {
    LaneWordHalves least = As<LaneWordHalves>(LaneBits{} + kBelowReal);
    AREA_LANES void Mark(LaneBits halved, LaneBits exact) {
      const auto low = As<LaneWordHalves>((halved & kBelowReal) | exact);
      least = least < low ? least : low;
    }
    AREA_LANES bool Any() const {
      // The halves above each lane's lowest 13 bits are 0 throughout.
      bool any = false;
      for (int k = 0; k < kLanes; ++k) any |= least[2 * k] == 0;
      return any;
    }
  };
  AREA_LANES static Lanes Marked(Lanes p, LaneBits exact, Ties& ties) {
    const LaneBits halved = As<LaneBits>(p) + kHalfReal;
    ties.Mark(halved, exact);
    return As<Lanes>(halved & ~kBelowReal);
  }
  AREA_LANES static Lanes Product(Lanes a, Lanes b, Ties& ties) {
    return Marked(a * b, LaneBits{}, ties);
  }
  // A sum of two Reals whose binary exponents differ by at most 12 spans at
  // most 40 + 12 + 1 bits: exact.
  AREA_LANES static Lanes PositiveSum(Lanes a, Lanes b, Ties& ties) {
    const LaneHalves distance = As<LaneHalves>(ExponentOf(a) - ExponentOf(b)) + 12;
    const LaneBits near = As<LaneBits>(As<LaneWordHalves>(distance) <= 24u);
    return Marked(a + b, near, ties);
  }
  // 1 + s, s a Real of binary exponent k: exact for -13 <= k <= 52 (from 1
  // down to s's last bit at most 53 bits below 1, or from s's top bit down
  // to 1 at most 53 bits).
  AREA_LANES static Lanes CurveSum(Lanes square, Ties& ties) {
    constexpr std::int32_t kLowest = 1023 - 13;
    const LaneHalves above = As<LaneHalves>(ExponentOf(square)) - kLowest;
    const LaneBits exact = As<LaneBits>(As<LaneWordHalves>(above) <= 13u + 52u);
    return Marked(square + 1.0, exact, ties);
  }
  // The exact error of an ordered sum, smaller - (s - larger), is 0 where it
  // is exact.
  AREA_LANES static Lanes OrderedSum(Lanes larger, Lanes smaller, Ties& ties) {
    const Lanes s = larger + smaller;
    return Marked(s, smaller - (s - larger) == Lanes{}, ties);
  }
  AREA_LANES static Lanes Sum(Aligned s, Ties&) { return Round(s.a + s.b); } // exact
};
#endif

// The curve at the abscissae index * h + left of `kBlocks` blocks (with a
// negative left, the sums mix signs), and which of them leave the range in
// which these are the Real results. Each step for all blocks before the
// next: their chains of dependent operations then overlap. Rounding to
// nearest, it stops at the first step with a result on a tie (the group is
// formed again exactly): the ties are asked after each step, so that no
// step's results wait in memory for a question asked at the end (V8 holds
// them so, having too few registers: 3.0 ns a section against 3.3).
struct Curve {
  Lanes y;
  LaneBits outside;
};

// Each block of a group in turn, the loop unrolled.
#define AREA_EACH_BLOCK _Pragma("GCC unroll 16") for (int b = 0; b < kBlocks; ++b)

template <int kBlocks, bool kNegativeLeft, bool kMayLeave, bool kExact, typename Ties>
AREA_LANES void CurveAt(const Lanes (&index)[kBlocks], const Constants& c, Curve (&curve)[kBlocks],
                        Ties& ties) {
  using Ops = Arithmetic<kExact>;
  Lanes x[kBlocks];
  AREA_EACH_BLOCK x[b] = Ops::Product(index[b], c.h, ties);
  if (ties.Any()) [[unlikely]]
    return;
  if constexpr (kNegativeLeft) {
    AREA_EACH_BLOCK x[b] = Ops::Sum(AlignedTo(x[b], c.left, c.left_exponent), ties);
  } else {
    AREA_EACH_BLOCK x[b] = Ops::PositiveSum(x[b], c.left, ties);
  }
  if (ties.Any()) [[unlikely]]
    return;
  Lanes square[kBlocks];
  AREA_EACH_BLOCK square[b] = Ops::Product(x[b], x[b], ties);
  if (ties.Any()) [[unlikely]]
    return;
  AREA_EACH_BLOCK {
    curve[b].y = Ops::CurveSum(square[b], ties);
    curve[b].outside = kMayLeave ? Outside(x[b]) : LaneBits{};
  }
}

// The curve at the abscissa before each first section of a block's
// stretches (item 6): the lanes moved up by one, the first taking the last
// of the group before.
template <std::size_t... kLane>
AREA_LANES Lanes Before(Lanes y_before, Lanes y_last, std::index_sequence<kLane...>) {
  return __builtin_shufflevector(y_before, y_last, (kLanes - 1 + kLane)...);
}

// The sums of the two curve values of a section (twice its mean height).
// With a left end that is not negative, the right end's curve value is the
// larger (item 6).
template <bool kNegativeLeft, bool kExact, typename Ties>
AREA_LANES Lanes Heights(Lanes y_left, Lanes y_right, Ties& ties) {
  using Ops = Arithmetic<kExact>;
  if constexpr (kNegativeLeft) return Ops::PositiveSum(y_left, y_right, ties);
  return Ops::OrderedSum(y_right, y_left, ties);
}

// The running sum's scale, 2^(168 - exponent) for a sum that is not 0: a
// term times this is in units of the sum's last bit (item 7).
AREA_LANES double ScaleOf(real::Real sum) {
  return __builtin_bit_cast(double,
                            static_cast<std::uint64_t>(real::kUnitExponent - sum.exponent + 1023)
                                << kDoubleFractionBits);
}

// floor(w + 1/2) for a double w >= 0 of at most 40 significant bits (w =
// m * 2^(e - 52), m the 53-bit significand), or 2^40 where that is 2^40 or
// more: on the bit pattern, so the same in every rounding mode.
AREA_LANES std::uint64_t StepOf(double w) {
  const auto bits = __builtin_bit_cast(std::uint64_t, w);
  const int e = static_cast<int>(bits >> kDoubleFractionBits) - 1023;
  if (e < -1) return 0; // w < 1/2
  if (e >= real::kSignificandBits) return real::kSignificandLimit;
  constexpr std::uint64_t kTop = std::uint64_t{1} << kDoubleFractionBits;
  const std::uint64_t m = (bits & (kTop - 1)) | kTop;
  return (m + (kTop >> (e + 1))) >> (kDoubleFractionBits - e);
}

#if AREA_TOWARD_ZERO
// 2^52 + 1, and the bias each step read from a pattern carries (item 7).
constexpr double kStepOffset = 0x1p52 + 1.0;
constexpr std::uint64_t kStepBias = __builtin_bit_cast(std::uint64_t, 0x1p52) >> 1;

// The steps of a group, summed lane by lane, with their biases.
using StepSums = LaneWords;
AREA_LANES StepSums NoSteps() { return StepSums{}; }
AREA_LANES StepSums Steps(Lanes heights, Lanes scale) {
  return As<LaneWords>(TimesPlus(heights, scale, Lanes{} + kStepOffset)) >> 1;
}
template <int kBlocks> AREA_LANES std::uint64_t StepTotal(StepSums sums) {
  constexpr std::uint64_t kSteps = std::uint64_t{kLanes} * kBlocks;
  return Total(sums) - kStepBias * kSteps;
}
#else
// Steps from 2^41 on are all beyond the significand: capped there.
constexpr double kStepCap = 0x1p41;
using StepSums = Lanes;
AREA_LANES StepSums NoSteps() { return StepSums{}; }
AREA_LANES StepSums Steps(Lanes heights, Lanes scale) {
  return Floor(Min(heights * (scale * 0.5) + 0.5, Lanes{} + kStepCap));
}
template <int kBlocks> AREA_LANES std::uint64_t StepTotal(StepSums sums) {
  double total = 0;
  for (int k = 0; k < kLanes; ++k) total += sums[k];
  return static_cast<std::uint64_t>(total);
}
#endif

// Where the lanes stand between two groups of sections.
struct Pass {
  real::Real sum;
  int first;    // the first section not yet added
  Curve before; // the curve at the last block's right ends of the group before
  Mode caller;  // the caller's rounding mode
};

// The curve at the abscissa before section `first`, in every lane.
template <bool kNegativeLeft, bool kMayLeave>
AREA_LANES_APART void Start(Pass& pass, const Constants& c) {
  Curve before[1];
  typename Arithmetic<true>::Ties ties;
  CurveAt<1, kNegativeLeft, kMayLeave, true>({Lanes{} + static_cast<double>(pass.first - 1)}, c,
                                             before, ties);
  pass.before = before[0];
}

// One group of `kBlocks` blocks from section `first` on: the sums of its
// sections' two curve values (in the stretches' order, item 6), and whether
// an abscissa leaves the range (with the left end before them). `before`
// moves on to the group's last block.
template <int kBlocks, bool kNegativeLeft, bool kMayLeave, bool kExact, typename Ties>
AREA_LANES bool Group(Lanes start, const Constants& c, Curve& before, Lanes (&heights)[kBlocks],
                      Ties& ties) {
  Lanes indices[kBlocks];
  AREA_EACH_BLOCK indices[b] = start + static_cast<double>(b);
  Curve right[kBlocks];
  CurveAt<kBlocks, kNegativeLeft, kMayLeave, kExact>(indices, c, right, ties);
  if (ties.Any()) [[unlikely]]
    return false;
  LaneBits outside = before.outside;
  AREA_EACH_BLOCK {
    const Lanes y_left =
        b == 0 ? Before(before.y, right[kBlocks - 1].y, std::make_index_sequence<kLanes>())
               : right[b - 1].y;
    heights[b] = Heights<kNegativeLeft, kExact>(y_left, right[b].y, ties);
    if constexpr (kMayLeave) outside |= right[b].outside;
  }
  before = right[kBlocks - 1];
  return kMayLeave && Any(outside);
}

// The group formed with exact errors: apart, so that the fast way keeps
// none of its values for it (which would hold them in memory across the
// check of the ties).
template <int kBlocks, bool kNegativeLeft, bool kMayLeave>
AREA_LANES_APART bool GroupExactly(Lanes start, const Constants& c, Curve& before,
                                   Lanes (&heights)[kBlocks]) {
  typename Arithmetic<true>::Ties none;
  return Group<kBlocks, kNegativeLeft, kMayLeave, true>(start, c, before, heights, none);
}

// The same as the fast loop forms it: to nearest, formed again with exact
// errors where some result lay on a tie.
template <int kBlocks, bool kNegativeLeft, bool kMayLeave>
AREA_LANES bool GroupAsFast(Lanes start, const Constants& c, Curve& before,
                            Lanes (&heights)[kBlocks]) {
  const Curve from = before;
  typename Arithmetic<false>::Ties ties;
  const bool leaves =
      Group<kBlocks, kNegativeLeft, kMayLeave, false>(start, c, before, heights, ties);
  if (!ties.Any()) [[likely]]
    return leaves;
  before = from;
  return GroupExactly<kBlocks, kNegativeLeft, kMayLeave>(start, c, before, heights);
}

// The right ends of each lane's first section in the group from `first` on.
template <int kBlocks> AREA_LANES Lanes StartOf(int first) {
  return StretchStarts<kBlocks>() + static_cast<double>(first);
}

// The fast loop: groups of `kBlocks` blocks from section `first` on, while
// one more fits within `last`, each added by its steps at once. It stops
// before a group that leaves the range or whose steps do not all fit (for
// the slow ways), or at `last`; whether it stopped before a group.
template <int kBlocks, bool kNegativeLeft, bool kMayLeave>
AREA_LANES_APART bool FastGroups(Pass& pass, const Constants& c, int last) {
  constexpr int kGroup = kBlocks * kLanes;
  std::uint64_t significand = pass.sum.significand;
  Curve before = pass.before;
  int first = pass.first;
  // A sum of 0 takes its first term the slow way: no step fits it.
  if (pass.sum.exponent == 0) return first + kGroup - 1 <= last;
  const Lanes scale = Lanes{} + ScaleOf(pass.sum);
  Lanes start = StartOf<kBlocks>(first);
  for (; first + kGroup - 1 <= last; first += kGroup) {
    Lanes heights[kBlocks];
    Curve after = before;
    const bool leaves = GroupAsFast<kBlocks, kNegativeLeft, kMayLeave>(start, c, after, heights);
    StepSums steps = NoSteps();
    AREA_EACH_BLOCK steps += Steps(heights[b], scale);
    const std::uint64_t total = StepTotal<kBlocks>(steps);
    if (leaves || total >= real::kSignificandLimit - significand) [[unlikely]]
      break;
    significand += total;
    before = after;
    start += double{kGroup};
  }
  pass.sum.significand = significand;
  pass.before = before;
  pass.first = first;
  return first + kGroup - 1 <= last;
}

// One term added the Real way, in the caller's rounding mode.
AREA_LANES_APART real::Real AddByReal(real::Real sum, double term, Mode caller) {
  const CallerSpan span(caller);
  return TermAddedByReal(term, sum);
}

// Sections first..last added the Real way, in the caller's rounding mode.
AREA_LANES_APART real::Real AddSectionsByReal(real::Real sum, int first, int last, real::Real h,
                                              real::Real left, Mode caller) {
  const CallerSpan span(caller);
  return SectionsAddedByReal(sum, static_cast<std::uint16_t>(first),
                             static_cast<std::uint16_t>(last), h, left);
}

// One term added to the running sum as term + sum, by the Real addition
// here (integer arithmetic, which no rounding mode touches, and no branch
// on the operands' order or a carry, which no processor predicts in a row of
// terms), or, where that overflows, the Real way, which stops the area at
// that operation.
AREA_LANES real::Real AddTerm(real::Real sum, double term, Mode caller) {
  const real::Rounded added = real::RoundedAddOfPositives(real::RealFromDouble(term), sum);
  if (added.overflow) [[unlikely]]
    return AddByReal(sum, term, caller);
  return added.value;
}

// The group at which the fast loop stopped, or the last sections, fewer
// than a block, up to `last` (the lanes beyond it computed and left out),
// the slow way: the Real operations for a group that leaves the range, else
// each term in section order (the sum's scale may change from one term to
// the next). The group's heights are formed again, as the fast loop formed
// them.
template <int kBlocks, bool kNegativeLeft, bool kMayLeave>
AREA_LANES_APART void SlowGroup(Pass& pass, const Constants& c, real::Real h, real::Real left,
                                int last) {
  constexpr int kGroup = kBlocks * kLanes;
  const int count = last - pass.first + 1 < kGroup ? last - pass.first + 1 : kGroup;
  Lanes heights[kBlocks];
  const bool leaves = GroupAsFast<kBlocks, kNegativeLeft, kMayLeave>(StartOf<kBlocks>(pass.first),
                                                                     c, pass.before, heights);
  if (leaves) {
    pass.sum =
        AddSectionsByReal(pass.sum, pass.first, pass.first + count - 1, h, left, pass.caller);
  } else {
    // Most terms of a long loop are steps that fit (a carry comes now and
    // then): by the step where it fits, else by the Real addition.
    real::Real sum = pass.sum;
    double scale = ScaleOf(sum);
    for (int k = 0; k < kLanes; ++k) {
      for (int b = 0; b < kBlocks; ++b) {
        if (k * kBlocks + b >= count) continue;
        const double term = heights[b][k] * 0.5;
        const std::uint64_t next = sum.significand + StepOf(term * scale);
        if (sum.exponent != 0 && next < real::kSignificandLimit) {
          sum.significand = next;
          continue;
        }
        sum = AddTerm(sum, term, pass.caller);
        scale = ScaleOf(sum);
      }
    }
    pass.sum = sum;
  }
  pass.first += count;
}

// The curve at the abscissae 0..kBlocks * kLanes - 1 in `kBlocks` blocks
// (for n < kBlocks * kLanes sections), and the sums of each section's two
// curve values, section b * kLanes + k + 1 in lane k of block b: its left
// end's value in the same lane, its right end's in the next (the first lane
// of the next block for the last lane). Whether an abscissa 0..n leaves the
// range.
template <std::size_t... kLane>
AREA_LANES Lanes Next(Lanes y, Lanes y_after, std::index_sequence<kLane...>) {
  return __builtin_shufflevector(y, y_after, (kLane + 1)...);
}

template <int kBlocks, bool kNegativeLeft, bool kMayLeave, bool kExact, typename Ties>
AREA_LANES bool FewSections(const Constants& c, int n, Lanes (&heights)[kBlocks], Ties& ties) {
  Lanes index[kBlocks];
  AREA_EACH_BLOCK index[b] = StretchStarts<1>() + static_cast<double>(b * kLanes);
  Curve curve[kBlocks];
  CurveAt<kBlocks, kNegativeLeft, kMayLeave, kExact>(index, c, curve, ties);
  if (ties.Any()) [[unlikely]]
    return false;
  LaneBits outside{};
  AREA_EACH_BLOCK {
    const Lanes y_after = curve[b + 1 < kBlocks ? b + 1 : b].y;
    heights[b] = Heights<kNegativeLeft, kExact>(
        curve[b].y, Next(curve[b].y, y_after, std::make_index_sequence<kLanes>()), ties);
    if constexpr (kMayLeave) outside |= curve[b].outside & (index[b] <= static_cast<double>(n));
  }
  return kMayLeave && Any(outside);
}

// The sum of sections 1..n, n < kBlocks * kLanes: their heights as the fast
// loop forms them (formed again with exact errors where some result lay on
// a tie), each term added in section order; the Real operations where an
// abscissa leaves the range.
template <int kBlocks, bool kNegativeLeft, bool kMayLeave>
AREA_LANES_APART real::Real FewSectionsSum(real::Real left, real::Real h, const Constants& c, int n,
                                           Mode caller) {
  real::Real sum{};
  Lanes heights[kBlocks];
  typename Arithmetic<false>::Ties ties;
  bool leaves = FewSections<kBlocks, kNegativeLeft, kMayLeave, false>(c, n, heights, ties);
  if (ties.Any()) [[unlikely]] {
    typename Arithmetic<true>::Ties none;
    leaves = FewSections<kBlocks, kNegativeLeft, kMayLeave, true>(c, n, heights, none);
  }
  if (leaves) return AddSectionsByReal(sum, 1, n, h, left, caller);
  for (int i = 0; i < n; ++i) sum = AddTerm(sum, heights[i / kLanes][i % kLanes] * 0.5, caller);
  return sum;
}

// The sum of sections 1..n by groups of `kBlocks` blocks, then single
// blocks, then the Real operations for the last few sections; `kMayLeave`
// where an abscissa may leave the range (item 5), so that each block checks
// them. Called with the mode toward zero: only functions apart do
// arithmetic here (item 9).
// The loop's constants from h and left as doubles.
AREA_LANES Constants ConstantsOf(double h, double left) {
  return {Lanes{} + h, Lanes{} + left, ExponentOf(Lanes{} + left)};
}

template <bool kNegativeLeft, bool kMayLeave>
AREA_LANES_APART real::Real SectionSumByLanes(real::Real left, real::Real h, double h_double,
                                              double left_double, std::uint16_t n, Mode caller) {
  const Constants c = ConstantsOf(h_double, left_double);
  // Fewer sections than four blocks, in one block, two or four.
  if (n < kLanes) return FewSectionsSum<1, kNegativeLeft, kMayLeave>(left, h, c, n, caller);
  if (n < 2 * kLanes) return FewSectionsSum<2, kNegativeLeft, kMayLeave>(left, h, c, n, caller);
  if (n < 4 * kLanes) return FewSectionsSum<4, kNegativeLeft, kMayLeave>(left, h, c, n, caller);
  Pass pass{};
  pass.first = 1;
  pass.caller = caller;
  Start<kNegativeLeft, kMayLeave>(pass, c);
  while (FastGroups<kBlocksAtOnce, kNegativeLeft, kMayLeave>(pass, c, n))
    SlowGroup<kBlocksAtOnce, kNegativeLeft, kMayLeave>(pass, c, h, left, n);
  while (FastGroups<1, kNegativeLeft, kMayLeave>(pass, c, n))
    SlowGroup<1, kNegativeLeft, kMayLeave>(pass, c, h, left, n);
  // The last sections, fewer than a block, as one block.
  if (pass.first <= int{n}) SlowGroup<1, kNegativeLeft, kMayLeave>(pass, c, h, left, n);
  return pass.sum;
}

// The sum of sections 1..n (n >= 1), with `may_leave` where an abscissa
// may leave the range of item 5.
AREA_LANES_TARGET real::Real KernelSectionSum(real::Real left, real::Real h, std::uint16_t n,
                                              bool may_leave) {
  // The conversions before the span (by ldexp and frexp, calls out, where
  // a pattern is not a Real's).
  const double h_double = real::ToDouble(h), left_double = real::ToDouble(left);
  const TowardZeroSpan span;
  const Mode caller = span.Caller();
  if (Negative(left))
    return may_leave ? SectionSumByLanes<true, true>(left, h, h_double, left_double, n, caller)
                     : SectionSumByLanes<true, false>(left, h, h_double, left_double, n, caller);
  return may_leave ? SectionSumByLanes<false, true>(left, h, h_double, left_double, n, caller)
                   : SectionSumByLanes<false, false>(left, h, h_double, left_double, n, caller);
}

template <bool kNegativeLeft>
AREA_LANES_APART bool BlockTerms(int first, double h, double left, double terms[]) {
  const Constants c = ConstantsOf(h, left);
  // The curve at the block's left end, then the block as the fast loop forms
  // it.
  Pass pass{};
  pass.first = first;
  Start<kNegativeLeft, true>(pass, c);
  Lanes heights[1];
  const bool leaves =
      GroupAsFast<1, kNegativeLeft, true>(StartOf<1>(first), c, pass.before, heights);
  if (leaves) return false;
  for (int k = 0; k < kLanes; ++k) terms[k] = heights[0][k] * 0.5;
  return true;
}

// The mean heights of sections first..first + kLanes - 1 (first >= 1, every
// i * h below 2^62) as the lanes form them, or false where an abscissa
// leaves the range.
AREA_LANES_TARGET bool KernelBlockTerms(real::Real left, real::Real h, std::uint16_t first,
                                        double terms[]) {
  const double h_double = real::ToDouble(h), left_double = real::ToDouble(left);
  const TowardZeroSpan span;
  return Negative(left) ? BlockTerms<true>(first, h_double, left_double, terms)
                        : BlockTerms<false>(first, h_double, left_double, terms);
}

#if AREA_TOWARD_ZERO
// Whether the kernel's operations round toward zero: 1 - 2^-60, (1 + 2^-52)
// * (1 - 2^-52) = 1 - 2^-104 and the fused 1 * 1 - 2^-60 are all 1 - 2^-53
// so, and 1 to nearest.
AREA_LANES_APART bool RoundsTowardZero(double small) {
  const Lanes one = Lanes{} + 1.0;
  const Lanes below = Lanes{} + (1.0 - 0x1p-53);
  const Lanes tiny = Lanes{} + small;
  const Lanes sum = Plus(one, -tiny);
  const Lanes product = Times(one + 0x1p-52, one - 0x1p-52);
  const Lanes fused = TimesPlus(one, one, -tiny);
  return !Any((sum != below) | (product != below) | (fused != below));
}

AREA_LANES_TARGET bool KernelRoundingWorks() {
  volatile double small = 0x1p-60; // not known to the compiler
  const TowardZeroSpan span;
  return RoundsTowardZero(small);
}
#else
// To nearest, the only rounding there is: Dekker's product needs no more.
AREA_LANES_TARGET bool KernelRoundingWorks() { return true; }
#endif

#undef AREA_EACH_BLOCK
#undef AREA_LANES
#undef AREA_LANES_APART
#undef AREA_TOWARD_ZERO

} // namespace

} // namespace area
// NOLINTEND(misc-definitions-in-headers)

#undef AREA_BY_MODE
#undef AREA_BY_INSTRUCTION
#undef AREA_TO_NEAREST
