// First cut: the report without the output text; the console replaces it.
#include "console/runtime_error.h"

#include <unistd.h>

#include <cstdio>

#include "console/console.h"

namespace console {

void RuntimeError(int number, Location at) {
  char report[64];
  int n = std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.\r\n", number,
                        static_cast<unsigned>(at >> 16), static_cast<unsigned>(at & 0xFFFFu));
  if (n > 0 && ::write(1, report, static_cast<std::size_t>(n)) < 0) {
  }
  EndProgram(number);
}

#ifdef TRAPEZOID_END_HOOK
// A fuzz harness runs the whole dialogue in its own process and takes the
// program's end here instead of the process's.
[[noreturn]] void TrapezoidEndHook(int exit_code);
#endif

void EndProgram(int exit_code) {
#ifdef TRAPEZOID_END_HOOK
  TrapezoidEndHook(exit_code);
#else
  ::_exit(exit_code);
#endif
}

} // namespace console
