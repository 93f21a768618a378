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

Outcome RunProgram(std::string_view input);

// How an outcome is shown in a failing assertion.
std::string Describe(const Outcome& o);

} // namespace hostile
