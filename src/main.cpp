#include "command_line/command_line.h"
#include "dialogue/dialogue.h"
#include "report/runtime_error.h"

int main(int argc, char** argv) {
  const command_line::Request request = command_line::Parse(argc, argv);
  // An answered argument ends the program before the console or the
  // terminal is touched.
  if (request.action != command_line::Action::kDialogue) {
    report::EndProgram(command_line::Answer(request));
  }
  report::EndProgram(dialogue::Run(request.settings));
}
