// The fuzz build's program end (TRAPEZOID_END_HOOK): instead of ending the
// process, the end is thrown back to the target that ran the program's code.

#include "fuzz_support.h"

namespace report {
[[noreturn]] void TrapezoidEndHook(int exit_code) { throw fuzz::ProgramEnded{exit_code}; }
} // namespace report
