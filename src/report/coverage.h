#pragma once

// The coverage build (TRAPEZOID_COVERAGE) writes the run's profile itself
// where the program leaves by _exit or by a signal's default action: both
// skip the exit handlers in which the profile is otherwise written. In every
// other build this does nothing.

#ifdef TRAPEZOID_COVERAGE
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

extern "C" int __llvm_profile_write_file(void);
extern "C" void __llvm_profile_set_filename(const char*);
#endif

namespace report {

inline void WriteCoverageProfile() {
#ifdef TRAPEZOID_COVERAGE
  // The profile's name, LLVM_PROFILE_FILE with %p for the process id, was
  // filled in when the process started: a child made by fork names its own.
  if (const char* pattern = std::getenv("LLVM_PROFILE_FILE")) {
    char name[4096];
    std::size_t length = 0;
    for (const char* p = pattern; *p != '\0' && length + 24 < sizeof name; ++p) {
      if (p[0] == '%' && p[1] == 'p') {
        length += static_cast<std::size_t>(std::snprintf(name + length, sizeof name - length, "%ld",
                                                         static_cast<long>(::getpid())));
        ++p;
      } else {
        name[length++] = *p;
      }
    }
    name[length] = '\0';
    __llvm_profile_set_filename(name);
  }
  // A limit on the size of the files the program writes (one way its output
  // fails) is lifted as far as it can be.
  rlimit size{};
  if (::getrlimit(RLIMIT_FSIZE, &size) == 0) {
    size.rlim_cur = size.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &size);
  }
  __llvm_profile_write_file();
#endif
}

} // namespace report
