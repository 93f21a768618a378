#pragma once

// The program's end as it travels up to the top: a runtime error or a
// break, thrown from where it is found. A leaf beside runtime_error.h (the
// error's plain values): it includes only that and the standard library.

#include "report/runtime_error.h"

namespace report {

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
