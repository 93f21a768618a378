#pragma once

// A runtime error as its report names it: the location of the failing
// operation and the error number. Plain values, which every layer may hold
// (the area hands an overflow's location back with its result); the end of
// the program that a runtime error becomes is report/end.h. A leaf: it
// includes only the standard library.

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

} // namespace report
