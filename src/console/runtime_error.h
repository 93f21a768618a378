#pragma once

#include <cstdint>

namespace console {

// Where a failing operation stands in the program, printed in the runtime
// error report as SSSS:OOOO: the high half is the segment, the low half the
// offset, each as four upper-case hexadecimal digits.
using Location = std::uint32_t;

// Error numbers of the runtime error report.
inline constexpr int kErrorInputEnded = 100;   // input ended in the middle of a problem
inline constexpr int kErrorOutputFailed = 101; // output could not be written
inline constexpr int kErrorBadNumber = 106;    // a typed number of the wrong form
inline constexpr int kErrorRealOverflow = 205; // a Real result of 2^127 or more

// Ends the program through the runtime error report: the output text is
// closed (pending text shown first), the terminal restored, then
// "Runtime error NNN at SSSS:OOOO." and CR LF are written and the program
// exits with the error number as its exit code.
[[noreturn]] void RuntimeError(int number, Location at);

} // namespace console
