/*
 * Turns the argument vector into a request and answers the requests that need no dialogue. Parsing
 * writes nothing: it fills a request as it walks the arguments and drops what it has gathered as
 * soon as one is refused. The answering step then picks its text by the request's action and makes
 * the exit code from whether the write succeeded, except for a refusal, whose code is fixed. The
 * request is the only thing that passes between the two.
 */
#include "program/command_line.h"

#include <string>
#include <string_view>

#include "platform/processors.h"
#include "report/runtime_error.h"
#include "terminal/terminal.h"

#ifndef TRAPEZOID_VERSION
#error "TRAPEZOID_VERSION is set by the build from the project's version"
#endif
// Where the program is described whole: the manual page, or on Windows the
// text beside the program in its zip.
#ifndef TRAPEZOID_GUIDE
#error "TRAPEZOID_GUIDE is set by the build for the system"
#endif

namespace program {
namespace {

// Kept apart from the help because a refusal ends with it too; the help text opens with a blank
// line since it is written straight after this one.
constexpr std::string_view kUsage =
    "Usage: trapezoid [--jobs N] [--plot FILE] [--help | --version]\n";

constexpr std::string_view kPlotOption = "--plot";
constexpr std::string_view kPlotPrefix = "--plot=";

constexpr std::string_view kHelp =
    "\n"
    "Asks for a left point, a right point and a number of sections, and prints\n"
    "the area under y = x*x + 1 over that interval by the composite\n"
    "trapezoidal rule, one problem after another until a count of 0.\n"
    "Problems are typed in a terminal or fed on standard input, for example\n"
    "  trapezoid < problems.txt\n"
    "\n"
    "Options:\n"
    "  -j, --jobs N   compute at most N areas at once, side by side, when\n"
    "                 standard input is not a terminal (1 to 1024; by default\n"
    "                 the processors the program may run on); the output is\n"
    "                 the same for every N\n"
    "      --plot FILE, --plot=FILE\n"
    "                 after each area line, replace FILE by an SVG picture of the\n"
    "                 problem: the curve, the trapezoids and the area beside the\n"
    "                 exact integral (at most ten times a second; the last problem\n"
    "                 always); a FILE that cannot be written is refused with exit\n"
    "                 code 2\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit codes:\n"
    "  0    a count of 0, or input ended between problems\n"
    "  2    an unexpected argument, or a --plot FILE that cannot be written\n"
    "  100  input ended in the middle of a problem\n"
    "  101  output could not be written\n"
    "  106  a typed number of the wrong form\n"
    "  205  a result of 2^127 or more in the area\n"
    "  255  break request (Ctrl-C)\n"
    "\n"
    "See " TRAPEZOID_GUIDE " for the dialogue, the number forms and the error reports.\n";

// The version, the copyright and the licence, one line each.
constexpr std::string_view kVersion = "trapezoid " TRAPEZOID_VERSION "\n"
                                      "Copyright (C) 2026 the trapezoid developers\n"
                                      "License MIT: <https://opensource.org/licenses/MIT>\n";

// Writes all of `text` to `stream`; false when it failed.
bool WriteAll(platform::TerminalIo& io, platform::Stream stream, std::string_view text) {
  return terminal::WriteDirect(io.Streams(), stream, text.data(), text.size());
}

// A count of jobs: decimal digits making 1..kMostJobs.
bool ParseJobs(std::string_view text, unsigned& jobs) {
  // At most four characters, so the value stays at or below 9999 and cannot overflow before the
  // range is checked. Leading zeros count towards the length: "0008" gives 8, "00008" is refused.
  if (text.empty() || text.size() > 4) return false;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < 1 || value > kMostJobs) return false;
  // Written only on success, so a refused count leaves the caller's value as it was.
  jobs = value;
  return true;
}

// Starts from a fresh request, so settings and actions read earlier are lost. It keeps the
// pointer, not a copy: the argument's text must outlive the request.
Request Refused(const char* argument) {
  Request request;
  request.action = Action::kUnexpected;
  request.unexpected = argument;
  return request;
}

// The exit code of an answer on standard output.
int Shown(bool written) { return written ? 0 : report::kErrorOutputFailed; }

} // namespace

Request ParseArguments(int argc, const char* const* argv) {
  Request request;
  // Set before the loop, so that a count given in the arguments replaces it.
  request.settings.jobs = platform::ProcessorsAvailable();
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == kPlotOption) {
      // The next argument is taken whatever it looks like: "--plot --help" names a file "--help"
      // and shows no help.
      request.settings.plot_file = i + 1 < argc ? argv[++i] : "";
      continue;
    }
    if (argument.substr(0, kPlotPrefix.size()) == kPlotPrefix) {
      // Points into the argument itself, past the prefix: "--plot=a.svg" gives "a.svg", still
      // ended by the argument's own null.
      request.settings.plot_file = argv[i] + kPlotPrefix.size();
      continue;
    }
    Action action = Action::kUnexpected;
    if (argument == "--help" || argument == "-h") action = Action::kHelp;
    if (argument == "--version") action = Action::kVersion;
    constexpr std::string_view kJobsIs = "--jobs=";
    if (argument.substr(0, kJobsIs.size()) == kJobsIs) {
      if (!ParseJobs(argument.substr(kJobsIs.size()), request.settings.jobs))
        return Refused(argv[i]);
      continue;
    }
    if (argument == "--jobs" || argument == "-j") {
      // The count is the next argument; the refusal names what stands there.
      if (i + 1 == argc) return Refused(argv[i]);
      ++i;
      if (!ParseJobs(argv[i], request.settings.jobs)) return Refused(argv[i]);
      continue;
    }
    // Reached by "-j8" as well, which matches no form above. A refusal wins over an answered
    // option before it: "--help x" is refused.
    if (action == Action::kUnexpected) return Refused(argv[i]);
    // Only the first answered option is kept, yet the loop goes on, so that later arguments are
    // still checked.
    if (request.action == Action::kDialogue) request.action = action;
  }
  return request;
}

int Answer(const Request& request, platform::TerminalIo& io) {
  switch (request.action) {
  case Action::kHelp:
    // When the usage cannot be written, the help is not tried.
    return Shown(WriteAll(io, platform::Stream::kOutput, kUsage) &&
                 WriteAll(io, platform::Stream::kOutput, kHelp));
  case Action::kVersion:
    return Shown(WriteAll(io, platform::Stream::kOutput, kVersion));
  case Action::kUnexpected: {
    std::string message = "trapezoid: unexpected argument '";
    message += request.unexpected;
    message += "'\n";
    message += kUsage;
    // Whether standard error takes it or not, the exit code is the same.
    WriteAll(io, platform::Stream::kError, message);
    return kExitUnexpectedArgument;
  }
  case Action::kDialogue:
    break;
  }
  return 0;
}

} // namespace program
