#pragma once

// The program's arguments: none starts the dialogue, and so does --jobs N
// (-j N) with its setting and --plot FILE (or --plot=FILE), which is handed
// to the dialogue; --help (-h) and --version are answered on standard
// output; anything else is refused on standard error. Nothing here touches
// the terminal or starts the console.

#include "dialogue/dialogue.h"
#include "platform/terminal_io.h"

namespace program {

// Exit code for an argument the program does not take.
inline constexpr int kExitUnexpectedArgument = 2;

// What the arguments ask for.
enum class Action { kDialogue, kHelp, kVersion, kUnexpected };

struct Request {
  Action action = Action::kDialogue;
  const char* unexpected = nullptr; // with kUnexpected: the first such argument
  dialogue::Settings settings;      // with kDialogue
};

// The most jobs --jobs takes.
inline constexpr unsigned kMostJobs = 1024;

// Reads argv[1] to argv[argc - 1]: the first argument that is not an option
// (or a --jobs without a count of 1..kMostJobs) makes it kUnexpected;
// otherwise the first answered option decides. Without --jobs, the jobs are
// the processors the program may run on. --plot takes the next argument as
// its FILE (an empty one when there is none, which the dialogue refuses); of
// several, the last counts.
Request ParseArguments(int argc, const char* const* argv);

// Answers a request other than kDialogue: writes the usage, the version or
// the refusal on the standard handles `io` (not started) and returns the
// exit code (0, or kExitUnexpectedArgument; the output error number when the
// answer could not be written).
int Answer(const Request& request, platform::TerminalIo& io);

} // namespace program
