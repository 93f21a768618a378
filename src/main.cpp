#include <cstdlib>

#include "platform/arguments.h"
#include "platform/terminal_io.h"
#include "program/command_line.h"
#include "program/program.h"
#include "report/coverage.h"

int main(int argc, char** argv) {
  platform::TerminalIo& io = platform::StandardTerminal();
  const platform::Arguments arguments(argc, argv); // UTF-8 on every system
  const program::Request request = program::ParseArguments(arguments.count(), arguments.values());
  // An answered argument ends the program before the console or the
  // terminal is touched.
  const int code = request.action == program::Action::kDialogue ? program::Run(request.settings, io)
                                                                : program::Answer(request, io);
  report::WriteCoverageProfile();
  std::_Exit(code); // nothing flushed or destroyed: the output is written already
}
