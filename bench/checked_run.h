// What both benchmark binaries share: each benchmark checks the result of its
// last timed pass against one computed outside the timing, and a difference
// fails the whole run, so the smoke runs in the tests catch a fast path that
// has gone wrong.

#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace bench {

// Set by Check when a benchmark's result differs; read once, at the end.
inline bool g_failed = false;

// Marks the benchmark as failed when its timed result is not the same.
inline void Check(benchmark::State& state, bool same) {
  if (same) return;
  g_failed = true;
  state.SkipWithError("the timed result differs from the one computed outside the timing");
}

// The pointer, as something the compiler cannot see through: inputs read
// through it cannot be folded into constants, nor stores through it dropped.
template <typename T> T* Opaque(T* p) {
  benchmark::DoNotOptimize(p);
  return p;
}

// Runs the benchmarks the arguments select; exit code 1 when one failed.
// Each benchmark runs a while before it is timed, so that no repetition is
// the one that meets a cold processor (its clock, caches and branch
// history); a --benchmark_min_warmup_time given on the command line, later,
// decides instead.
inline int RunChecked(int argc, char** argv) {
  std::vector<char*> arguments(argv, argv + argc);
  static char warm_up[] = "--benchmark_min_warmup_time=0.1";
  arguments.insert(arguments.begin() + (argc > 0 ? 1 : 0), warm_up);
  argc = static_cast<int>(arguments.size());
  argv = arguments.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_failed) std::fputs("a benchmark's result differs from the expected one\n", stderr);
  return g_failed ? 1 : 0;
}

} // namespace bench
