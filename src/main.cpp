#include <cstdlib>

#include "command_line/command_line.h"
#include "platform/arguments.h"
#include "platform/terminal_io.h"
#include "program/program.h"
#include "report/coverage.h"

int main(int argc, char** argv) {
  platform::TerminalIo& io = platform::StandardTerminal();
  const platform::Arguments arguments(argc, argv); // UTF-8 on every system
  const command_line::Request request = command_line::Parse(arguments.count(), arguments.values());
  // An answered argument ends the program before the console or the
  // terminal is touched.
  const int code = request.action == command_line::Action::kDialogue
                       ? program::Run(request.settings, io)
                       : command_line::Answer(request, io);
  report::WriteCoverageProfile();
  std::_Exit(code); // nothing flushed or destroyed: the output is written already
}
