#include "program/program.h"

#include <cstdlib>

#include "console/console.h"
#include "platform/signals.h"
#include "plot/plot.h"
#include "report/coverage.h"
#include "report/end.h"
#include "terminal/terminal.h"

namespace program {
namespace {

// What the end needs: the console that writes it and the picture drawn last.
struct Ending {
  console::Console& console;
  plot::PictureFile* picture;

  // Writes what `end` ends the program with and draws the last picture
  // (also by a runtime error or a break): the exit code.
  int Finish(const report::End* end) {
    int code = 0;
    if (end != nullptr) {
      console.Finish(*end);
      code = end->ExitCode();
    }
    if (picture != nullptr) picture->Finish();
    return code;
  }
};

// A break while the program waits for input, where the platform's break
// comes on a thread of its own that must end the process itself.
void EndByBreakNow(void* ending) {
  const report::End end{report::End::Kind::kBreak};
  const int code = static_cast<Ending*>(ending)->Finish(&end);
  report::WriteCoverageProfile();
  std::_Exit(code);
}

} // namespace

int Run(const dialogue::Settings& settings, platform::TerminalIo& io) {
  plot::PictureFile picture_file;
  plot::PictureFile* picture = nullptr;
  if (settings.plot_file != nullptr) {
    if (!picture_file.Open(settings.plot_file)) return plot::kExitCannotWrite;
    picture = &picture_file;
    const platform::SignalsHeld held; // the picture's watch takes no signal
    picture->StartWatch();
  }
  terminal::Terminal terminal(io);
  console::Console console(terminal);
  Ending ending{console, picture};
  try {
    console.Start({EndByBreakNow, &ending});
    dialogue::Run(console, settings.jobs, picture);
    console.Close();
  } catch (const report::End& end) {
    return ending.Finish(&end);
  }
  return ending.Finish(nullptr);
}

} // namespace program
