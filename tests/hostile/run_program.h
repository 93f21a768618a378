#pragma once

// Runs the built program as a child, on pipes or on a pseudo-terminal, feeds
// it bytes, collects what it writes and how it ended. Every wait has a
// deadline: a child still running then is killed and reported as timed out.

#include <string>
#include <string_view>
#include <vector>

namespace hostile {

struct Outcome {
  std::string out;    // standard output (on a terminal: all it showed)
  std::string err;    // standard error
  int exit_code = -1; // when it exited
  int signal = 0;     // when a signal ended it
  bool timed_out = false;
  long peak_rss_kb = 0; // the program's peak resident set
  // On a terminal: its settings after the end are those before the start.
  bool terminal_restored = true;
};

// `input` on standard input (a pipe, closed after the last byte).
Outcome RunProgram(std::string_view input);

// Keys typed once `after` has been shown (since the previous step's text).
struct Step {
  std::string after;
  std::string keys;
};

// The program on a pseudo-terminal of `columns` columns, typed at by steps.
Outcome RunOnTerminal(const std::vector<Step>& steps, unsigned short columns = 80);

// How an outcome is shown in a failing assertion.
std::string Describe(const Outcome& o);

} // namespace hostile
