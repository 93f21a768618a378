#pragma once

#include "console/console.h"
#include "plot/plot.h"

namespace dialogue {

// Asks for the next problem on `console`: writes LeftPoint, RightPoint and
// Sections.
void ReadProblem(console::Console& console);

// What the command line asks of the dialogue.
struct Settings {
  // Areas computed at once at most (input not a terminal).
  unsigned jobs = 1;
  const char* plot_file = nullptr; // --plot FILE: the picture of each problem
};

// The dialogue on a started console: asks for problems until a count of 0
// (or input that ends before a problem), computing at most `jobs` areas at
// once and telling `picture`, where there is one, of each area written.
// Returns at that end, the console still open; a runtime error or a break
// is thrown (report::End).
void Run(console::Console& console, unsigned jobs, plot::PictureFile* picture);

} // namespace dialogue
