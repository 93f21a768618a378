/*
 * Turns the program's arguments into one request and answers those that need no dialogue. Parse
 * only classifies and writes nothing; Answer then writes the text for that request and returns the
 * exit code. Help and version go to standard output, where a failed write changes the code, while
 * a complaint goes to standard error.
 */
#include "command_line/command_line.h"

#include <string>
#include <string_view>

#include "report/runtime_error.h"
#include "terminal/terminal.h"

#ifndef TRAPEZOID_VERSION
#error "TRAPEZOID_VERSION is set by the build from the project's version"
#endif

namespace command_line {
namespace {

constexpr std::string_view kUsage = "Usage: trapezoid [--help | --version]\n";

// Starts with an empty line because Answer writes it straight after kUsage. The exit codes are
// plain text, so a changed constant must be changed here too.
constexpr std::string_view kHelp =
    "\n"
    "Asks for a left point, a right point and a number of sections, and prints\n"
    "the area under y = x*x + 1 over that interval by the composite\n"
    "trapezoidal rule, one problem after another until a count of 0.\n"
    "Problems are typed in a terminal or fed on standard input, for example\n"
    "  trapezoid < problems.txt\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit codes:\n"
    "  0    a count of 0, or input ended between problems\n"
    "  2    an unexpected argument\n"
    "  100  input ended in the middle of a problem\n"
    "  101  output could not be written\n"
    "  106  a typed number of the wrong form\n"
    "  205  a result of 2^127 or more in the area\n"
    "  255  break request (Ctrl-C)\n"
    "\n"
    "See trapezoid(1) for the dialogue, the number forms and the error reports.\n";

// The version, the copyright and the licence, one line each.
constexpr std::string_view kVersion = "trapezoid " TRAPEZOID_VERSION "\n"
                                      "Copyright (C) 2026 the trapezoid developers\n"
                                      "License MIT: <https://opensource.org/licenses/MIT>\n";

// Writes all of `text` to `fd` (1 or 2); false when it failed.
bool WriteAll(int fd, std::string_view text) {
  return terminal::WriteDirect(fd, text.data(), text.size());
}

// The exit code of an answer on standard output.
int Shown(bool written) { return written ? 0 : report::kErrorOutputFailed; }

} // namespace

// An unexpected argument wins wherever it stands: `--help foo` gives kUnexpected with `foo`.
// Without one, the first option decides, so `--version --help` shows the version.
Request Parse(int argc, const char* const* argv) {
  Request request;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    Action action = Action::kUnexpected;
    if (argument == "--help" || argument == "-h") action = Action::kHelp;
    if (argument == "--version") action = Action::kVersion;
    if (action == Action::kUnexpected) return Request{action, argv[i]};
    // Later options are still checked but no longer replace the first.
    if (request.action == Action::kDialogue) request.action = action;
  }
  return request;
}

int Answer(const Request& request) {
  switch (request.action) {
  case Action::kHelp:
    // If the usage line fails, the help is not tried and the code is kErrorOutputFailed.
    return Shown(WriteAll(1, kUsage) && WriteAll(1, kHelp));
  case Action::kVersion:
    return Shown(WriteAll(1, kVersion));
  case Action::kUnexpected: {
    // Built whole first, so that complaint and usage go out in one call.
    std::string message = "trapezoid: unexpected argument '";
    message += request.unexpected;
    message += "'\n";
    message += kUsage;
    // Whether standard error takes it or not, the exit code is the same.
    WriteAll(2, message);
    return kExitUnexpectedArgument;
  }
  // Nothing to write here; the 0 returned stands for no failure.
  case Action::kDialogue:
    break;
  }
  return 0;
}

} // namespace command_line
