#pragma once

namespace dialogue {

// Asks for the next problem: writes LeftPoint, RightPoint and Sections.
void ReadProblem();

// The program's entry: starts the console, asks for problems until a count of
// 0, and returns the exit code (0). Failures end the program on their own.
int Run();

} // namespace dialogue
