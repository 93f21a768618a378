#pragma once

// The program's top: the one place where it ends. Below it, the end of the
// program comes up as a value: the dialogue returns at a count of 0 or at
// input that ends between problems, and a runtime error or a break is
// thrown to here (report::End). Here alone the output is closed, the report
// or the break's note written, the last picture drawn and the terminal put
// back; main then exits with the code returned.

#include "dialogue/dialogue.h"
#include "platform/terminal_io.h"

namespace program {

// Runs the dialogue with `settings` on the standard handles `io` and
// returns the exit code: 0, a runtime error's number, 255 for a break, or 2
// for a picture file that cannot be written (refused before the terminal is
// touched). Nothing of a run is left for the next one in the same process.
int Run(const dialogue::Settings& settings, platform::TerminalIo& io);

} // namespace program
