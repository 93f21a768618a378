#pragma once

// Runs the built program as a child with the given bytes on its standard
// input, collects what it writes and how it ended. Every wait has a deadline:
// a child still running then is killed and reported as timed out.

#include <string>
#include <string_view>

namespace hostile {

struct Outcome {
  std::string out;    // standard output
  std::string err;    // standard error
  int exit_code = -1; // when it exited
  int signal = 0;     // when a signal ended it
  bool timed_out = false;
  long peak_rss_kb = 0; // the child's peak resident set
};

enum class Output {
  kPipe,       // standard output is read by the test
  kFull,       // standard output is a device that refuses every write
  kClosedPipe, // standard output is a pipe whose reader is gone
};

Outcome RunProgram(std::string_view input, Output output = Output::kPipe);

// How an outcome is shown in a failing assertion.
std::string Describe(const Outcome& o);

} // namespace hostile
