#pragma once

// The coverage build (TRAPEZOID_COVERAGE) writes the run's profile itself
// where the program leaves by _exit or by a signal's default action: both
// skip the exit handlers in which the profile is otherwise written. A limit
// on the size of the files the program writes (how the tests make its
// output fail) is lifted as far as it can be first. In every other build
// this does nothing.

#ifdef TRAPEZOID_COVERAGE
#include <sys/resource.h>
extern "C" int __llvm_profile_write_file(void);
#endif

namespace report {

inline void WriteCoverageProfile() {
#ifdef TRAPEZOID_COVERAGE
  rlimit size{};
  if (::getrlimit(RLIMIT_FSIZE, &size) == 0) {
    size.rlim_cur = size.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &size);
  }
  __llvm_profile_write_file();
#endif
}

} // namespace report
