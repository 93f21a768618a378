// The program's arguments as arbitrary bytes: the input split at NUL bytes
// into arguments, its first byte choosing whether standard output or
// standard error is closed. Whatever they are, the answer must be the one
// the rules give: no argument starts the dialogue and writes nothing, and so
// do --jobs N (-j N, --jobs=N) with N from 1 to 1024 and --plot FILE
// (--plot=FILE), whose settings the dialogue gets; the first argument that
// is none of these nor --help, -h or --version (or a bad N) is refused on
// standard error with the usage line, exit code 2, nothing on standard
// output; otherwise the first option is answered on standard output, nothing
// on standard error, exit code 0, or 101 when standard output cannot take it.
// A crash or sanitizer report is a finding too.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/processors.h"
#include "platform/terminal_io.h"
#include "program/command_line.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: trapezoid [--jobs N] [--plot FILE] [--help | --version]\n";

[[noreturn]] void Fail(const char* what, std::string_view out, std::string_view err) {
  std::fprintf(stderr, "fuzz_command_line: %s\n  stdout: %.200s\n  stderr: %.200s\n", what,
               std::string(out).c_str(), std::string(err).c_str());
  std::abort();
}

int saved_out = -1;
int saved_err = -1;

// A pipe for one stream of a run, read once the run is over.
struct Stream {
  int read_end = -1;
  int write_end = -1;
};

Stream OpenStream() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  return {fds[0], fds[1]};
}

std::string Drain(Stream s) {
  ::close(s.write_end);
  std::string all;
  char buf[4096];
  ssize_t n = 0;
  while ((n = ::read(s.read_end, buf, sizeof buf)) > 0)
    all.append(buf, static_cast<std::size_t>(n));
  ::close(s.read_end);
  return all;
}

bool Option(std::string_view a) { return a == "--help" || a == "-h" || a == "--version"; }

// A count of jobs as the rules take it: one to four decimal digits, 1..1024.
bool Jobs(std::string_view text, unsigned& jobs) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != text.npos)
    return false;
  const unsigned value = static_cast<unsigned>(std::stoul(std::string(text)));
  if (value < 1 || value > 1024) return false;
  jobs = value;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  saved_out = ::dup(1);
  saved_err = ::dup(2);
  if (saved_out < 0 || saved_err < 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return -1;
  const bool out_closed = (data[0] & 1) != 0;
  const bool err_closed = (data[0] & 2) != 0;
  // The arguments, each a NUL-terminated copy, behind the program's name.
  std::vector<std::string> words;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (std::size_t at = 0; at <= rest.size() && !rest.empty();) {
    const std::size_t end = rest.find('\0', at);
    words.emplace_back(
        rest.substr(at, end == std::string_view::npos ? rest.size() - at : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  std::vector<const char*> argv{"trapezoid"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);

  // What the rules give.
  program::Action expected = program::Action::kDialogue;
  std::string_view refused;
  unsigned jobs = platform::ProcessorsAvailable();
  std::string plot;
  bool plotted = false;
  const auto refuse = [&](std::string_view w) {
    expected = program::Action::kUnexpected;
    refused = w;
  };
  for (std::size_t k = 0; k < words.size(); ++k) {
    const std::string& w = words[k];
    if (w == "--plot" || w.rfind("--plot=", 0) == 0) {
      plotted = true;
      plot = w != "--plot" ? w.substr(7) : k + 1 < words.size() ? words[++k] : "";
      continue;
    }
    if (w.rfind("--jobs=", 0) == 0) {
      if (!Jobs(std::string_view(w).substr(7), jobs)) {
        refuse(w);
        break;
      }
      continue;
    }
    if (w == "--jobs" || w == "-j") {
      if (k + 1 == words.size()) {
        refuse(w);
        break;
      }
      if (!Jobs(words[++k], jobs)) {
        refuse(words[k]);
        break;
      }
      continue;
    }
    if (!Option(w)) {
      refuse(w);
      break;
    }
    if (expected == program::Action::kDialogue)
      expected = w == "--version" ? program::Action::kVersion : program::Action::kHelp;
  }

  const Stream out = OpenStream();
  const Stream err = OpenStream();
  if (out_closed) {
    ::close(1);
  } else {
    ::dup2(out.write_end, 1);
  }
  if (err_closed) {
    ::close(2);
  } else {
    ::dup2(err.write_end, 2);
  }
  const program::Request request =
      program::ParseArguments(static_cast<int>(argv.size() - 1), argv.data());
  const int code = request.action == program::Action::kDialogue
                       ? 0
                       : program::Answer(request, platform::StandardTerminal());
  ::dup2(saved_out, 1);
  ::dup2(saved_err, 2);
  const std::string shown = Drain(out);
  const std::string errors = Drain(err);

  if (code != 0 && code != 2 && code != 101)
    Fail("an exit code other than 0, 2 or 101", shown, errors);
  if (request.action != expected) Fail("the arguments were read as another request", shown, errors);
  if (expected != program::Action::kUnexpected) {
    if (request.settings.jobs != jobs) Fail("another count of jobs", shown, errors);
    if ((request.settings.plot_file != nullptr) != plotted ||
        (plotted && plot != request.settings.plot_file))
      Fail("another picture file", shown, errors);
  }
  switch (expected) {
  case program::Action::kDialogue:
    if (!shown.empty() || !errors.empty()) Fail("the dialogue's arguments wrote", shown, errors);
    break;
  case program::Action::kUnexpected: {
    const std::string message =
        "trapezoid: unexpected argument '" + std::string(refused) + "'\n" + std::string(kUsage);
    if (code != 2) Fail("a refused argument did not exit with 2", shown, errors);
    if (!shown.empty()) Fail("a refusal wrote on standard output", shown, errors);
    if (!err_closed && errors != message)
      Fail("the refusal is not the message and usage", shown, errors);
    if (std::string_view(request.unexpected) != refused)
      Fail("another argument refused", shown, errors);
    break;
  }
  case program::Action::kHelp:
  case program::Action::kVersion: {
    if (!errors.empty()) Fail("an answer wrote on standard error", shown, errors);
    if (out_closed) {
      if (code != 101)
        Fail("an answer that could not be written did not exit with 101", shown, errors);
      break;
    }
    if (code != 0) Fail("an answer written did not exit with 0", shown, errors);
    const bool help = expected == program::Action::kHelp;
    const std::string version = "trapezoid " TRAPEZOID_VERSION "\n"
                                "Copyright (C) 2026 the trapezoid developers\n"
                                "License MIT: <https://opensource.org/licenses/MIT>\n";
    if (help ? shown.compare(0, kUsage.size(), kUsage) != 0 || shown.size() <= kUsage.size()
             : shown != version)
      Fail(help ? "the help does not start with the usage" : "the version text is wrong", shown,
           errors);
    break;
  }
  }
  return 0;
}
