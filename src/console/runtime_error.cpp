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

void EndProgram(int exit_code) { ::_exit(exit_code); }

} // namespace console
