// The whole dialogue, in this process, fed arbitrary input bytes on standard
// input (a pipe), its standard output collected. Whatever the bytes, the
// program must end with one of its own exit codes: 0 (a count of 0, or input
// ending before a problem), 100 (input ending in the middle of a problem),
// 106 (a malformed number) or 205 (a Real overflow), and what it wrote must
// say so: a failure ends with its one report, naming the same error, behind
// the prompt or the area label it failed at; every number written is a
// fixed-point text of ten characters or more. Beyond these forms the whole
// output and the exit code must be those of the exact model of the dialogue
// (tests/models/dialogue_model.h), byte for byte: every area, every
// location, every prompt. Anything else, a sanitizer report or a hang
// (libFuzzer's -timeout) is a finding.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "dialogue/dialogue.h"
#include "dialogue_model.h"
#include "dialogue_texts.h"
#include "fuzz_support.h"
#include "platform/terminal_io.h"
#include "program/program.h"

namespace {

int saved_input = -1;
int saved_output = -1;
// Standard output during a run: a pipe large enough for all a run can write
// (a few dozen bytes for each input byte at most), read after the run.
int shown_read = -1;
int shown_write = -1;
constexpr int kShownCapacity = 1 << 20;

// The input must fit its pipe, so that it can be written whole before the
// dialogue reads it (run with -max_len well below this).
constexpr std::size_t kMaxInput = 16384;

// The exact model's arithmetic takes microseconds an operation: areas of
// more sections are computed by the model's loop on the program's Real
// operations (dialogue_operations.cpp), which fuzz_real_arithmetic holds
// against the exact ones; what is compared there is the area's fast
// evaluation, the dialogue and the texts.
constexpr std::uint32_t kExactSections = 16;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_dialogue: %s\n", what);
  std::abort();
}

bool Allowed(int code) { return code == 0 || code == 100 || code == 106 || code == 205; }

// Runs the dialogue once with `input` on fd 0; returns its exit code and
// what it wrote.
int RunDialogue(std::string_view input, std::string& shown) {
  int fds[2];
  if (::pipe(fds) != 0) Fail("no pipe");
  std::size_t done = 0;
  while (done < input.size()) {
    const ssize_t n = ::write(fds[1], input.data() + done, input.size() - done);
    if (n <= 0) Fail("pipe write failed");
    done += static_cast<std::size_t>(n);
  }
  ::close(fds[1]);
  ::dup2(fds[0], 0);
  ::close(fds[0]);
  ::dup2(shown_write, 1);

  // The program takes over the ending signals for its run; the fuzzer's own
  // (its timer among them) are put back for the runs to come.
  static struct sigaction before[NSIG];
  for (int s = 1; s < NSIG; ++s) ::sigaction(s, nullptr, &before[s]);
  const int code = program::Run(dialogue::Settings{}, platform::StandardTerminal());
  for (int s = 1; s < NSIG; ++s) ::sigaction(s, &before[s], nullptr);

  ::dup2(saved_input, 0);
  ::dup2(saved_output, 1);
  shown.clear();
  char buf[65536];
  ssize_t n = 0;
  while ((n = ::read(shown_read, buf, sizeof buf)) > 0)
    shown.append(buf, static_cast<std::size_t>(n));
  return code;
}

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Length of the fixed-point text with its line end at the start of s, or 0:
// blanks, an optional minus, digits, a point, two decimals, CR LF, and ten
// characters or more before the line end (blanks only when exactly ten).
std::size_t FixedTextLength(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  const std::size_t blanks = i;
  if (i < s.size() && s[i] == '-') ++i;
  const std::size_t digits = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i == digits || i + 5 > s.size() || s[i] != '.') return 0;
  if (s[i + 1] < '0' || s[i + 1] > '9' || s[i + 2] < '0' || s[i + 2] > '9') return 0;
  if (s.substr(i + 3, 2) != "\r\n") return 0;
  const std::size_t width = i + 3;
  if (width < 10 || (blanks > 0 && width != 10)) return 0;
  return width + 2;
}

void CheckShown(int code, std::string_view shown) {
  constexpr std::string_view kReport = "Runtime error ";
  const std::size_t report = shown.find(kReport);
  if (code == 0) {
    if (report != std::string_view::npos) Fail("a report, yet exit code 0");
  } else {
    // "Runtime error NNN at SSSS:OOOO." CR LF, once, at the very end.
    constexpr std::size_t kLength = 33;
    if (report == std::string_view::npos || report + kLength != shown.size()) {
      Fail("a failure without its one report at the end");
    }
    const std::string_view r = shown.substr(report);
    char number[4];
    std::snprintf(number, sizeof number, "%03d", code);
    if (r.substr(14, 3) != number || r.substr(17, 4) != " at " || r[25] != ':' ||
        r.substr(30) != ".\r\n") {
      Fail("the report does not name the error the program ended with");
    }
    for (std::size_t k = 21; k < 30; ++k) {
      if (k != 25 && !IsHex(r[k])) Fail("the report's location is not eight hexadecimal digits");
    }
    const std::string_view before = shown.substr(0, report);
    const bool at_area = EndsWith(before, program::kArea);
    const bool at_prompt = EndsWith(before, program::kLeft) || EndsWith(before, program::kRight) ||
                           EndsWith(before, program::kCount);
    if (code == 205 ? !at_area : !at_prompt) Fail("the report is not where the failure was");
  }
  // Every written number is a fixed-point text.
  for (const std::string_view label :
       {std::string_view{program::kArea}, std::string_view{" Left Point = "},
        std::string_view{" Right Point = "}}) {
    for (std::size_t at = shown.find(label); at != std::string_view::npos;
         at = shown.find(label, at + 1)) {
      if (code == 205 && at + label.size() == report) continue; // the failing area
      if (FixedTextLength(shown.substr(at + label.size())) == 0)
        Fail("a written number is not a fixed-point text");
    }
  }
}

// Every input is one whole run of the program, so a run must start afresh:
// the same input twice in a row gives the same output twice. Fuzzing a
// dialogue that remembers the last run's input would test nothing.
void CheckRunsStartAfresh() {
  static constexpr std::string_view kInput = "0 9\n1\n1\n";
  std::string first, second;
  if (RunDialogue(kInput, first) != 0 || first.empty()) {
    Fail("the self-check dialogue did not end with exit 0");
  }
  if (RunDialogue(kInput, second) != 0 || second != first) {
    Fail("a second run of the dialogue in this process does not start afresh "
         "(console or terminal state is left from the run before)");
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  saved_input = ::dup(0);
  saved_output = ::dup(1);
  int shown[2];
  if (saved_input < 0 || saved_output < 0 || ::pipe2(shown, O_CLOEXEC) != 0) {
    Fail("no file descriptors");
  }
  shown_read = shown[0];
  shown_write = shown[1];
  if (::fcntl(shown_write, F_SETPIPE_SZ, kShownCapacity) < kShownCapacity) {
    Fail("no pipe large enough for the output");
  }
  ::fcntl(shown_read, F_SETFL, O_NONBLOCK);
  CheckRunsStartAfresh();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return -1;
  std::string shown;
  const int code = RunDialogue({reinterpret_cast<const char*>(data), size}, shown);
  if (!Allowed(code)) {
    std::fprintf(stderr, "fuzz_dialogue: the program ended with exit code %d\n", code);
    std::abort();
  }
  CheckShown(code, shown);
  const dialogue_model::Transcript model =
      dialogue_model::ModelDialogue({reinterpret_cast<const char*>(data), size},
                                    dialogue_model::Speed{kExactSections, fuzz::ProgramOperation});
  const std::string& expected = model.output;
  if (code != model.exit_code || shown != expected) {
    std::fprintf(stderr, "fuzz_dialogue: exit %d, the model's %d\n", code, model.exit_code);
    std::size_t at = 0;
    while (at < shown.size() && at < expected.size() && shown[at] == expected[at]) ++at;
    const std::size_t from = at < 60 ? 0 : at - 60;
    std::fprintf(stderr, "fuzz_dialogue: from byte %zu\n  program: %s\n  model:   %s\n", at,
                 shown.substr(from, 120).c_str(), expected.substr(from, 120).c_str());
    Fail("the output or exit code differs from the model of the dialogue");
  }
  return 0;
}
