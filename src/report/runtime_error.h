#pragma once

// The runtime error report and the program's end, as every layer reaches
// them. A leaf: it includes only the standard library. The console, which
// owns the output text that the report must follow, defines these.

#include <cstdint>

namespace report {

// Where a failing operation stands in the program, printed in the runtime
// error report as SSSS:OOOO, each half as four upper-case hexadecimal digits.
struct Location {
  std::uint16_t segment;
  std::uint16_t offset;
};

// Error numbers of the runtime error report.
inline constexpr int kErrorInputEnded = 100;   // input ended in a problem, or could not be read
inline constexpr int kErrorOutputFailed = 101; // output could not be written
inline constexpr int kErrorBadNumber = 106;    // a typed number of the wrong form
inline constexpr int kErrorRealOverflow = 205; // a Real result of 2^127 or more

// Ends the program through the runtime error report: the output text is
// closed (pending text shown first), the terminal restored, then
// "Runtime error NNN at SSSS:OOOO." and CR LF are written and the program
// exits with the error number as its exit code.
[[noreturn]] void RuntimeError(int number, Location at);

// Ends the process with exit_code; every way out of the program that is not
// a signal goes through here (after the output is closed or the report).
[[noreturn]] void EndProgram(int exit_code);

// Work left to do when the program ends, whichever way but a signal: run
// once, by EndProgram, before the process exits (the last picture of a plot).
// One at a time; an empty task is none.
struct EndTask {
  void (*run)(void* context) = nullptr;
  void* context = nullptr;
};
void SetEndTask(EndTask task);

} // namespace report
