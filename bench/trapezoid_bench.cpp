// The area loop in Real against the same loop in double, and the single
// operations. Every benchmark checks the result of its last timed pass
// against one computed outside the timing; a difference fails the run.

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>

#include "area/area_operations.h"
#include "area/trapezoid.h"
#include "area/trapezoid_lanes.h"
#include "checked_run.h"
#include "number_text/number_text.h"
#include "point_texts.h"
#include "real/real.h"

namespace {

using real::Real;

using bench::Check;
using bench::Opaque;

// Inputs are read through a pointer the compiler cannot see through, and the
// result is stored through one, followed by a memory clobber: so neither the
// inputs can be folded into constants nor the store into the result dropped.
template <typename T> struct Problem {
  T left;
  T right;
};

// The interval [0, 1]; one across zero, where the abscissae's sums mix signs;
// and a narrow one far from zero, where every abscissa's sum drops bits of
// the smaller operand.
Problem<double> g_double_problem{0.0, 1.0};
Problem<Real> g_real_problem{real::RealFromWhole(0), real::RealFromWhole(1)};
Problem<double> g_double_across_zero{-1.0, 1.0};
Problem<Real> g_real_across_zero{real::RealFromDouble(-1.0), real::RealFromWhole(1)};
Problem<double> g_double_far{1000.0, 1001.0};
Problem<Real> g_real_far{real::RealFromWhole(1000), real::RealFromWhole(1001)};
double g_double_result;
Real g_real_result;

// The area loop in double, the same operations in the same order.
[[gnu::noinline]] double TrapezoidDouble(double left, double right, std::uint16_t n) {
  double sum = 0.0;
  const double h = (right - left) / static_cast<double>(n);
  for (std::uint16_t i = 1;; ++i) {
    const double x_right = static_cast<double>(i) * h + left;
    const double y_right = x_right * x_right + 1.0;
    const double x_left = static_cast<double>(i - 1) * h + left;
    const double y_left = x_left * x_left + 1.0;
    const double term = (y_left + y_right) / 2.0;
    sum = term + sum;
    if (i == n) break;
  }
  return sum * h;
}

template <Problem<double>* kProblem> void BM_Double(benchmark::State& state) {
  const auto n = static_cast<std::uint16_t>(state.range(0));
  const double expected = TrapezoidDouble(kProblem->left, kProblem->right, n);
  for (auto _ : state) {
    const Problem<double>* problem = Opaque(kProblem);
    *Opaque(&g_double_result) = TrapezoidDouble(problem->left, problem->right, n);
    benchmark::ClobberMemory();
  }
  Check(state, g_double_result == expected);
  state.SetItemsProcessed(state.iterations() * n);
}

// The Real area, by TrapezoidArea or by the plain loop it is held against;
// the result is checked against the plain loop's, computed outside the
// timing.
template <Problem<Real>* kProblem,
          area::Area (*kArea)(Real, Real, std::uint16_t) = area::TrapezoidArea>
void BM_Real(benchmark::State& state) {
  const auto n = static_cast<std::uint16_t>(state.range(0));
  const Real expected = area::TrapezoidAreaReference(kProblem->left, kProblem->right, n).value;
  for (auto _ : state) {
    const Problem<Real>* problem = Opaque(kProblem);
    *Opaque(&g_real_result) = kArea(problem->left, problem->right, n).value;
    benchmark::ClobberMemory();
  }
  Check(state, g_real_result == expected);
  state.SetItemsProcessed(state.iterations() * n);
}

// The area with its sections summed by the given kernel of the lanes,
// whether or not the processor would choose it (the plain loop where that
// kernel does not run here), to compare the widths on one machine.
template <area::LaneKernel kKernel> area::Area AreaBy(Real left, Real right, std::uint16_t n) {
  const area::LaneKernel kernel =
      area::LaneKernelRuns(kKernel) ? kKernel : area::LaneKernel::kPlain;
  return area::TrapezoidAreaBy(kernel, left, right, n);
}

BENCHMARK(BM_Double<&g_double_problem>)->Name("BM_TrapezoidDouble")->Arg(65535);
BENCHMARK(BM_Real<&g_real_problem>)->Name("BM_TrapezoidReal")->Arg(65535);
// Each small count on its own.
BENCHMARK(BM_Real<&g_real_problem>)->Name("BM_TrapezoidRealSmallCount")->DenseRange(1, 9);
BENCHMARK(BM_Real<&g_real_problem, area::TrapezoidAreaReference>)
    ->Name("BM_TrapezoidRealPlainLoop")
    ->Arg(65535);
BENCHMARK(BM_Real<&g_real_problem, AreaBy<area::LaneKernel::kFour>>)
    ->Name("BM_TrapezoidRealFourLanes")
    ->Arg(65535);
BENCHMARK(BM_Real<&g_real_problem, AreaBy<area::LaneKernel::kEight>>)
    ->Name("BM_TrapezoidRealEightLanes")
    ->Arg(65535);
BENCHMARK(BM_Double<&g_double_across_zero>)->Name("BM_TrapezoidDoubleAcrossZero")->Arg(65535);
BENCHMARK(BM_Real<&g_real_across_zero>)->Name("BM_TrapezoidRealAcrossZero")->Arg(65535);
BENCHMARK(BM_Double<&g_double_far>)->Name("BM_TrapezoidDoubleFarFromZero")->Arg(65535);
BENCHMARK(BM_Real<&g_real_far>)->Name("BM_TrapezoidRealFarFromZero")->Arg(65535);

// Problems as a file of them has: points with up to four decimals from -100
// to 100, in ascending order, and a count of 1 to 8 sections (bench/batch-bench's
// first file), where the area's fixed cost per problem is most of its cost.
// Each problem's area in turn, in double or in Real.
constexpr std::size_t kSmallProblems = 1024;

template <typename T> struct SmallProblems {
  std::array<Problem<T>, kSmallProblems> problem;
  std::array<std::uint16_t, kSmallProblems> sections;
  std::array<T, kSmallProblems> area;
};

SmallProblems<Real> MakeSmallProblems() {
  std::mt19937_64 random(17);
  SmallProblems<Real> p{};
  for (std::size_t i = 0; i < kSmallProblems; ++i) {
    Real left{}, right{};
    while (left == right) {
      left = *number_text::ParseReal(bench::PointText(random));
      right = *number_text::ParseReal(bench::PointText(random));
    }
    if (right < left) std::swap(left, right);
    p.problem[i] = {left, right};
    p.sections[i] = static_cast<std::uint16_t>(1 + random() % 8);
  }
  return p;
}

SmallProblems<double> InDouble(const SmallProblems<Real>& p) {
  SmallProblems<double> d{};
  for (std::size_t i = 0; i < kSmallProblems; ++i) {
    d.problem[i] = {real::ToDouble(p.problem[i].left), real::ToDouble(p.problem[i].right)};
    d.sections[i] = p.sections[i];
  }
  return d;
}

void BM_DoubleSmallProblems(benchmark::State& state) {
  static SmallProblems<double> problems = InDouble(MakeSmallProblems());
  SmallProblems<double> expected = problems;
  for (std::size_t i = 0; i < kSmallProblems; ++i)
    expected.area[i] =
        TrapezoidDouble(expected.problem[i].left, expected.problem[i].right, expected.sections[i]);
  for (auto _ : state) {
    SmallProblems<double>* p = Opaque(&problems);
    for (std::size_t i = 0; i < kSmallProblems; ++i)
      p->area[i] = TrapezoidDouble(p->problem[i].left, p->problem[i].right, p->sections[i]);
    benchmark::ClobberMemory();
  }
  Check(state, problems.area == expected.area);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSmallProblems));
}

template <area::Area (*kArea)(Real, Real, std::uint16_t)>
void BM_RealSmallProblems(benchmark::State& state) {
  static SmallProblems<Real> problems = MakeSmallProblems();
  SmallProblems<Real> expected = problems;
  for (std::size_t i = 0; i < kSmallProblems; ++i)
    expected.area[i] = area::TrapezoidAreaReference(expected.problem[i].left,
                                                    expected.problem[i].right, expected.sections[i])
                           .value;
  for (auto _ : state) {
    SmallProblems<Real>* p = Opaque(&problems);
    for (std::size_t i = 0; i < kSmallProblems; ++i)
      p->area[i] = kArea(p->problem[i].left, p->problem[i].right, p->sections[i]).value;
    benchmark::ClobberMemory();
  }
  bool same = true;
  for (std::size_t i = 0; i < kSmallProblems; ++i)
    same = same && problems.area[i] == expected.area[i];
  Check(state, same);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSmallProblems));
}

BENCHMARK(BM_DoubleSmallProblems)->Name("BM_TrapezoidDoubleSmallProblems");
BENCHMARK(BM_RealSmallProblems<area::TrapezoidArea>)->Name("BM_TrapezoidRealSmallProblems");
BENCHMARK(BM_RealSmallProblems<area::TrapezoidAreaReference>)
    ->Name("BM_TrapezoidRealPlainLoopSmallProblems");
BENCHMARK(BM_RealSmallProblems<AreaBy<area::LaneKernel::kFour>>)
    ->Name("BM_TrapezoidRealFourLanesSmallProblems");

// The single operations, each over a block of independent operand pairs
// (throughput, as the area loop uses most of them). The operands are
// positive, as in the area loop; their order and exponent distance are
// random, so the branches of the addition are not predictable here as they
// are in the loop: the figures are an upper bound.
constexpr std::size_t kPairs = 1024;

struct Operands {
  std::array<Real, kPairs> a;
  std::array<Real, kPairs> b;
  std::array<Real, kPairs> result;
};

Operands MakeOperands(bool halves) {
  std::mt19937_64 random(7);
  Operands o;
  auto real = [&](int exponent) {
    return Real{real::kSignificandTop | (random() & (real::kSignificandTop - 1)),
                static_cast<std::uint8_t>(exponent), false};
  };
  for (std::size_t i = 0; i < kPairs; ++i) {
    o.a[i] = real(120 + static_cast<int>(random() % 20));
    o.b[i] = halves ? real::RealFromWhole(2) : real(120 + static_cast<int>(random() % 20));
  }
  return o;
}

// The operands never overflow, so where the operations stand does not matter.
constexpr report::Location kAnywhere{0, 0};

template <Real (*Operation)(Real, Real, report::Location), bool kByTwo = false>
void BM_Operation(benchmark::State& state) {
  static Operands operands = MakeOperands(kByTwo);
  Operands expected = operands;
  for (std::size_t i = 0; i < kPairs; ++i)
    expected.result[i] = Operation(expected.a[i], expected.b[i], kAnywhere);
  for (auto _ : state) {
    Operands* o = Opaque(&operands);
    for (std::size_t i = 0; i < kPairs; ++i) o->result[i] = Operation(o->a[i], o->b[i], kAnywhere);
    benchmark::ClobberMemory();
  }
  bool same = true;
  for (std::size_t i = 0; i < kPairs; ++i) same = same && operands.result[i] == expected.result[i];
  Check(state, same);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPairs));
}
BENCHMARK(BM_Operation<area::Add>)->Name("BM_RealAdd");
BENCHMARK(BM_Operation<area::Sub>)->Name("BM_RealSub");
BENCHMARK(BM_Operation<area::Mul>)->Name("BM_RealMul");
BENCHMARK(BM_Operation<area::Div>)->Name("BM_RealDiv");
BENCHMARK(BM_Operation<area::Div, true>)->Name("BM_RealDivByTwo");

} // namespace

int main(int argc, char** argv) { return bench::RunChecked(argc, argv); }
