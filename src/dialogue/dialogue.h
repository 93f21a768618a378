#pragma once

namespace dialogue {

// Asks for the next problem: writes LeftPoint, RightPoint and Sections.
void ReadProblem();

// What the command line asks of the dialogue.
struct Settings {
  // Areas computed at once at most (input not a terminal).
  unsigned jobs = 1;
  const char* plot_file = nullptr; // --plot FILE: the picture of each problem
};

// The program's entry: starts the console, asks for problems until a count of
// 0, and returns the exit code (0). Failures end the program on their own.
// A picture file that cannot be written is refused before the console
// starts: exit code 2.
int Run(const Settings& settings);

} // namespace dialogue
