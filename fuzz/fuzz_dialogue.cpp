// The whole dialogue, in this process, fed arbitrary input bytes on standard
// input (a pipe) with standard output on /dev/null. Whatever the bytes, the
// program must end with one of its own exit codes: 0 (a count of 0, or input
// ending before a problem), 100 (input ending in the middle of a problem),
// 106 (a malformed number) or 205 (a Real overflow). Anything else, a
// sanitizer report or a hang (libFuzzer's -timeout) is a finding.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "dialogue/dialogue.h"

namespace {

// Carries the program's exit code from the end hook back to the harness.
struct ProgramEnded {
  int code;
};

int saved_input = -1;
int saved_output = -1;
int null_output = -1;

// The input must fit the pipe, so that it can be written whole before the
// dialogue reads it (run with -max_len well below this).
constexpr std::size_t kMaxInput = 60000;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_dialogue: %s\n", what);
  std::abort();
}

bool Allowed(int code) { return code == 0 || code == 100 || code == 106 || code == 205; }

} // namespace

namespace console {
[[noreturn]] void TrapezoidEndHook(int exit_code) { throw ProgramEnded{exit_code}; }
} // namespace console

namespace {

// Runs the dialogue once with `input` on fd 0 and fd 1 on `output`; returns
// its exit code.
int RunDialogue(const std::uint8_t* input, std::size_t size, int output) {
  int fds[2];
  if (::pipe(fds) != 0) Fail("no pipe");
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fds[1], input + done, size - done);
    if (n <= 0) Fail("pipe write failed");
    done += static_cast<std::size_t>(n);
  }
  ::close(fds[1]);
  ::dup2(fds[0], 0);
  ::close(fds[0]);
  ::dup2(output, 1);

  int code = -1;
  try {
    code = dialogue::Run();
  } catch (const ProgramEnded& end) {
    code = end.code;
  }

  ::dup2(saved_input, 0);
  ::dup2(saved_output, 1);
  return code;
}

// Every input is one whole run of the program, so a run must start afresh:
// the same input twice in a row gives the same output twice. Fuzzing a
// dialogue that remembers the last run's input would test nothing.
void CheckRunsStartAfresh() {
  static constexpr char kInput[] = "0 9\n1\n1\n";
  char shown[2][512];
  std::size_t length[2] = {0, 0};
  for (int run = 0; run < 2; ++run) {
    int fds[2];
    if (::pipe(fds) != 0) Fail("no pipe");
    const int code =
        RunDialogue(reinterpret_cast<const std::uint8_t*>(kInput), sizeof kInput - 1, fds[1]);
    ::close(fds[1]);
    ssize_t n = 0;
    while ((n = ::read(fds[0], shown[run] + length[run], sizeof shown[run] - length[run])) > 0) {
      length[run] += static_cast<std::size_t>(n);
    }
    ::close(fds[0]);
    if (code != 0 || length[run] == 0) Fail("the self-check dialogue did not end with exit 0");
  }
  if (length[0] != length[1] || std::memcmp(shown[0], shown[1], length[0]) != 0) {
    Fail("a second run of the dialogue in this process does not start afresh "
         "(console or terminal state is left from the run before)");
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  saved_input = ::dup(0);
  saved_output = ::dup(1);
  null_output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_input < 0 || saved_output < 0 || null_output < 0) Fail("no file descriptors");
  CheckRunsStartAfresh();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return -1;
  const int code = RunDialogue(data, size, null_output);
  if (!Allowed(code)) {
    std::fprintf(stderr, "fuzz_dialogue: the program ended with exit code %d\n", code);
    std::abort();
  }
  return 0;
}
