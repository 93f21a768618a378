#include "command_line/arguments.h"
#include "command_line/command_line.h"
#include "dialogue/dialogue.h"
#include "report/runtime_error.h"

int main(int argc, char** argv) {
  const command_line::Arguments arguments(argc, argv); // UTF-8 on every system
  const command_line::Request request = command_line::Parse(arguments.count(), arguments.values());
  // An answered argument ends the program before the console or the
  // terminal is touched.
  if (request.action != command_line::Action::kDialogue) {
    report::EndProgram(command_line::Answer(request));
  }
  report::EndProgram(dialogue::Run(request.settings));
}
