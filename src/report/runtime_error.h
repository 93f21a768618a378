#pragma once

// The runtime error report and the program's end, as every layer names
// them. A leaf: it includes only the standard library.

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

// The exit code of the end by a break.
inline constexpr int kExitBreak = 255;

// An end of the program found below its top: a runtime error (its number,
// and where it stands) or a break. Thrown from where it is found up to the
// program's top, which alone acts on it: the output closed (pending text
// shown first), the terminal restored, then the report ("Runtime error NNN
// at SSSS:OOOO." CR LF) or the break's note, the last picture, and the exit
// with the error number, or kExitBreak, as its exit code.
struct End {
  enum class Kind { kRuntimeError, kBreak };
  Kind kind;
  int number = 0;
  Location at{0, 0};

  int ExitCode() const { return kind == Kind::kBreak ? kExitBreak : number; }
};

// The end by runtime error `number` at `at`.
[[noreturn]] inline void RuntimeError(int number, Location at) {
  throw End{End::Kind::kRuntimeError, number, at};
}

} // namespace report
