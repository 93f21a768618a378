#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#if defined(__linux__)
#include <sys/syscall.h> // the calls' numbers of the process table
#endif
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace program {
namespace {

using Clock = std::chrono::steady_clock;

// Every wait ends once nothing has moved for this long: no byte sent to the
// program or read from it, nothing else the wait looks for changed. Counted
// from the last progress, not from the start, so that a slow program that
// moves on (a sanitized or emulated build on a busy machine) never fails by
// its speed, and a hang fails instead of stalling.
constexpr auto kDeadline = std::chrono::seconds(60);

// A hang of a program started by hand (SpawnWithFileLimit), which nothing
// watches, ends by SIGALRM after this long: a last resort far beyond any
// run's time, below the test's own time-out so that the hang is reported.
constexpr unsigned kHangSeconds = 240;

void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Marks a descriptor to be closed on exec.
void CloseOnExec(int fd) { Require(::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0, "close on exec"); }

// A pipe whose ends are closed on exec. The tests start children from one
// thread only, so no exec comes between the pipe and the marks.
void Pipe(int fds[2]) {
  Require(::pipe(fds) == 0, "pipe");
  CloseOnExec(fds[0]);
  CloseOnExec(fds[1]);
}

void NonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A deadline kDeadline after the last progress: each change of `moved` (a
// count of what has moved) or each Renew puts it off again.
class Deadline {
 public:
  explicit Deadline(const std::uint64_t& moved) : moved_(&moved), seen_(moved) {}
  Deadline() : moved_(nullptr) {}
  void Renew() { until_ = Clock::now() + kDeadline; }
  bool Passed() {
    Look();
    return Clock::now() >= until_;
  }
  int MillisecondsLeft() {
    Look();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until_ - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }

 private:
  void Look() {
    if (moved_ != nullptr && *moved_ != seen_) {
      seen_ = *moved_;
      Renew();
    }
  }
  const std::uint64_t* moved_;
  std::uint64_t seen_ = 0;
  Clock::time_point until_ = Clock::now() + kDeadline;
};

// The words the built programs start behind: the emulator they run under in a
// cross build, none natively.
constexpr const char* kEmulator[] = {
#if defined(TEST_EMULATOR)
    TEST_EMULATOR,
#endif
    nullptr};
constexpr std::size_t kEmulatorWords = std::size(kEmulator) - 1;
// The words the program alone starts behind, where it is another system's
// program run by the native runner (a Windows build under wine).
constexpr const char* kProgramEmulator[] = {
#if defined(TEST_PROGRAM_EMULATOR)
    TEST_PROGRAM_EMULATOR,
#endif
    nullptr};
constexpr std::size_t kProgramEmulatorWords = std::size(kProgramEmulator) - 1;
constexpr bool kEmulated = kEmulatorWords + kProgramEmulatorWords > 0;

// The emulator's own note on standard error when the program it runs ends by
// a signal that dumps core: not the program's output.
constexpr std::string_view kEmulatorSignalNote = "qemu: uncaught target signal ";

// Drops the emulator's note from the end of `err`, when there is one there.
void DropEmulatorNote(std::string& err) {
  const std::size_t line = err.rfind(kEmulatorSignalNote);
  if (line == std::string::npos || err.back() != '\n') return;
  if (line == 0 || err[line - 1] == '\n') err.erase(line);
}

// Closes one of the session's descriptors; a terminal's master side, `kept`,
// stays open for its settings and signals.
void Close(int& fd, int kept) {
  if (fd >= 0 && fd != kept) ::close(fd);
  fd = -1;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// Whether the main thread of process `pid` (the dialogue's) waits for room
// on its standard output (a pipe that its reader does not empty, a terminal
// whose screen is not read): blocked in a write to descriptor 1, or, where
// the output is non-blocking, in the poll that waits for room there (the
// program's only poll that waits; it waits for input in pselect). As the
// process table tells: the call it is blocked in and that call's first
// argument (/proc/PID/task/PID/syscall, "running" while it runs), not how
// long it has looked still. Under an emulator the call's number is the
// host's, which this build does not know: there the kernel's function it
// sleeps in (wchan) tells a write to a pipe or a terminal, and a poll, from
// a wait for input or for a worker.
bool WaitsForRoom(long pid) {
#if !defined(__linux__)
  (void)pid;
  return false; // no such process table (HaveProcessTable)
#else
  const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/";
  std::ifstream call(task + "syscall");
  long number = -1;
  std::string first;
  if (!(call >> number >> first)) return false;
  if (!kEmulated) {
#if defined(SYS_poll)
    if (number == SYS_poll) return true;
#endif
    return number == SYS_ppoll || (number == SYS_write && first == "0x1");
  }
  std::string where;
  std::getline(std::ifstream(task + "wchan") >> std::ws, where);
  const bool writing = where.find("pipe_write") != std::string::npos ||
                       where.find("tty_write") != std::string::npos || where == "wait_woken";
  return (writing && first == "0x1") || where.find("do_sys_poll") != std::string::npos;
#endif
}

std::string Joined(const std::vector<int>& numbers) {
  std::string s;
  for (const int n : numbers) s += (s.empty() ? "" : ",") + std::to_string(n);
  return s;
}

} // namespace

Session::Session(Output output, std::vector<std::string> arguments, Input input)
    : arguments_(std::move(arguments)) {
  int in[2], out[2], err[2], report[2];
  Pipe(in);
  if (input != Input::kBlocking) NonBlocking(in[0]);
  Pipe(out);
  if (output == Output::kNonBlockingPipe) NonBlocking(out[1]);
  Pipe(err);
  Pipe(report);
  int shown = out[1];
  if (output == Output::kFull) {
    shown = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    Require(shown >= 0, "/dev/full");
  }
  Spawn("", in[0], shown, err[1], report[1]);
  for (const int fd : {out[1], err[1], report[1]}) ::close(fd);
  if (input == Input::kNonBlockingShared) {
    shared_input_ = in[0];
  } else {
    ::close(in[0]);
  }
  if (shown != out[1]) ::close(shown);
  input_ = in[1];
  output_ = out[0];
  error_ = err[0];
  report_ = report[0];
  if (output != Output::kPipe && output != Output::kNonBlockingPipe) {
    // Nothing reads the pipe or its output goes elsewhere: it ends at once.
    ::close(output_);
    output_ = -1;
  }
  for (const int fd : {input_, output_, error_, report_}) {
    if (fd >= 0) NonBlocking(fd);
  }
}

Session::Session(const Terminal& terminal, std::vector<std::string> arguments)
    : arguments_(std::move(arguments)) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  Require(master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0, "pseudo-terminal");
  CloseOnExec(master_);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = terminal.columns;
  Require(::ioctl(master_, TIOCSWINSZ, &size) == 0, "window size");
  if (terminal.local_off != 0) {
    termios changed{};
    Require(::tcgetattr(master_, &changed) == 0, "tcgetattr");
    changed.c_lflag &= ~terminal.local_off;
    Require(::tcsetattr(master_, TCSANOW, &changed) == 0, "tcsetattr");
  }
  Require(::tcgetattr(master_, &before_) == 0, "tcgetattr");
  int in[2] = {master_, master_}, out[2] = {master_, master_}, err[2], report[2];
  if (terminal.piped_input) Pipe(in);
  if (terminal.piped_output) Pipe(out);
  if (terminal.output_apart) {
    out[0] = ::posix_openpt(O_RDWR | O_NOCTTY);
    Require(out[0] >= 0 && ::grantpt(out[0]) == 0 && ::unlockpt(out[0]) == 0, "pseudo-terminal");
    CloseOnExec(out[0]);
    Require(::ioctl(out[0], TIOCSWINSZ, &size) == 0, "window size");
    const char* name = ::ptsname(out[0]);
    out[1] = name == nullptr ? -1 : ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    Require(out[1] >= 0, "the output's terminal");
  }
  Pipe(err);
  Pipe(report);
  {
    const ScopedVariable term("TERM", terminal.term);
    Spawn(Joined(terminal.ignored).c_str(), in[0], out[1], err[1], report[1], terminal.background,
          terminal.non_blocking);
  }
  if (terminal.shared) {
    const char* name = ::ptsname(master_);
    shared_input_ = name == nullptr ? -1 : ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    Require(shared_input_ >= 0, "the terminal opened again");
  }
  if (terminal.piped_input) ::close(in[0]);
  if (terminal.piped_output || terminal.output_apart) ::close(out[1]);
  ::close(err[1]);
  ::close(report[1]);
  input_ = in[1];
  if (terminal.piped_input) NonBlocking(input_);
  output_ = out[0];
  error_ = err[0];
  report_ = report[0];
  for (const int fd : {master_, output_, error_, report_}) NonBlocking(fd);
}

// Forks run_child with `in`, `out`, `err` and `report` as its descriptors
// 0 to 3; on a terminal in a session of its own with the terminal as its
// controlling terminal (each of `in` and `out` that is the master side
// becomes the terminal), the program a background job with `background`.
void Session::Spawn(const char* ignored, int in, int out, int err, int report, bool background,
                    bool non_blocking) {
  const bool on_terminal = OnTerminal();
  char slave[128] = {};
  if (on_terminal) {
    // Copied at once: the name lives in storage the next call reuses.
    const char* name = ::ptsname(master_);
    Require(name != nullptr && std::strlen(name) < sizeof slave, "ptsname");
    std::strcpy(slave, name);
  }
  // A test may stop reading from a child that ends early.
  ::signal(SIGPIPE, SIG_IGN);
  char helper[] = RUN_CHILD_BINARY;
  // run_child [--background] IGNORED PROGRAM ARGUMENTS..., each of the two
  // programs behind the emulator's words.
  char flag[] = "--background";
  std::vector<char*> argv;
  for (std::size_t k = 0; k < kEmulatorWords; ++k) argv.push_back(const_cast<char*>(kEmulator[k]));
  argv.push_back(helper);
  if (background) argv.push_back(flag);
  argv.push_back(const_cast<char*>(ignored));
  const std::vector<char*>& program = ProgramCommand();
  argv.insert(argv.end(), program.begin(), program.end());
  std::vector<std::string> jobs = JobsArguments();
  for (std::string& argument : jobs) argv.push_back(argument.data());
  for (std::string& argument : arguments_) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  Require(pid_ >= 0, "fork");
  if (pid_ != 0) {
    // Here too, so that no signal to the group can come before it exists.
    if (!on_terminal) ::setpgid(pid_, pid_);
    return;
  }
  // In the child, only calls that are safe after a fork.
  if (on_terminal) {
    ::setsid();
    const int fd = ::open(slave, O_RDWR | O_CLOEXEC | (non_blocking ? O_NONBLOCK : 0));
    if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0) ::_exit(126);
    if (in == master_) in = fd;
    if (out == master_) out = fd;
  } else {
    ::setpgid(0, 0); // a group of its own, so that a timeout ends all of it
  }
  // Out of the way first, so that no target overwrites a later source.
  const int sources[] = {in, out, err, report};
  int high[4];
  for (int k = 0; k < 4; ++k) high[k] = ::fcntl(sources[k], F_DUPFD_CLOEXEC, 10);
  for (int k = 0; k < 4; ++k) {
    if (high[k] < 0 || ::dup2(high[k], k) != k) ::_exit(126);
  }
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

std::vector<std::string> JobsArguments() {
  const char* jobs = std::getenv("TRAPEZOID_TEST_JOBS");
  if (jobs == nullptr) return {};
  return {"--jobs", jobs};
}

namespace {

// The words that start `program`.
std::vector<char*> CommandOf(char* program) {
  std::vector<char*> w;
  for (std::size_t k = 0; k < kEmulatorWords; ++k) w.push_back(const_cast<char*>(kEmulator[k]));
  for (std::size_t k = 0; k < kProgramEmulatorWords; ++k)
    w.push_back(const_cast<char*>(kProgramEmulator[k]));
  w.push_back(program);
  return w;
}

} // namespace

// The program; with a library preloaded (LD_PRELOAD), its twin linked to the
// shared C library where the program itself is linked statically, which no
// preloading reaches.
#if !defined(TRAPEZOID_PRELOADABLE_BINARY)
#define TRAPEZOID_PRELOADABLE_BINARY TRAPEZOID_BINARY
#endif
const std::vector<char*>& ProgramCommand() {
  static char program[] = TRAPEZOID_BINARY;
  static char preloadable[] = TRAPEZOID_PRELOADABLE_BINARY;
  static const std::vector<char*> words = CommandOf(program);
  static const std::vector<char*> preloadable_words = CommandOf(preloadable);
  return std::getenv("LD_PRELOAD") != nullptr ? preloadable_words : words;
}

void Session::KillAll(int* status) {
  const pid_t job = OnTerminal() ? ::tcgetpgrp(master_) : job_;
  if (job > 0) ::kill(-job, SIGKILL);
  ::kill(-pid_, SIGKILL);
  ::waitpid(pid_, status, 0);
}

Session::~Session() {
  if (pid_ > 0 && !reaped_) KillAll(nullptr);
  for (int* fd : {&input_, &shared_input_, &output_, &error_, &report_}) Close(*fd, master_);
  if (master_ >= 0) ::close(master_);
}

bool Session::Pump(int wait_ms, std::string_view keys, std::size_t* sent) {
  const bool sending = sent != nullptr && *sent < keys.size() && input_ >= 0;
  // Nothing left to wait on: all read to their ends, nothing to send.
  if (output_ < 0 && error_ < 0 && report_ < 0 && !sending) return false;
  pollfd fds[4] = {{sending ? input_ : -1, POLLOUT, 0},
                   {output_, POLLIN, 0},
                   {error_, POLLIN, 0},
                   {report_, POLLIN, 0}};
  if (::poll(fds, 4, wait_ms) < 0) {
    Require(errno == EINTR, "poll");
    return true;
  }
  if (sending && fds[0].revents != 0) {
    const ssize_t n = ::write(input_, keys.data() + *sent, keys.size() - *sent);
    if (n > 0) {
      *sent += static_cast<std::size_t>(n);
      moved_ += static_cast<std::uint64_t>(n);
    }
    // A child that stopped reading has ended or will: the rest is not sent.
    if (n < 0 && errno != EAGAIN && errno != EINTR) Close(input_, master_);
  }
  int* fd[4] = {nullptr, &output_, &error_, &report_};
  std::string* into[4] = {nullptr, &outcome_.out, &outcome_.err, &report_text_};
  char buf[65536];
  for (int k = 1; k < 4; ++k) {
    if (*fd[k] < 0 || fds[k].revents == 0) continue;
    const ssize_t n = ::read(*fd[k], buf, sizeof buf);
    if (n > 0) {
      into[k]->append(buf, static_cast<std::size_t>(n));
      moved_ += static_cast<std::uint64_t>(n);
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      Close(*fd[k], master_); // end of file; EIO on a terminal nobody holds
    }
  }
  return output_ >= 0 || error_ >= 0 || report_ >= 0;
}

bool Session::WaitFor(std::string_view text) {
  Deadline deadline(moved_);
  for (;;) {
    const std::size_t at = outcome_.out.find(text, seen_);
    if (at != std::string::npos) {
      seen_ = at + text.size();
      return true;
    }
    if (output_ < 0 || deadline.Passed()) return false;
    Pump(deadline.MillisecondsLeft());
  }
}

bool Session::WaitRaw() {
  if (!OnTerminal()) return true;
  Deadline deadline(moved_);
  for (;;) {
    termios now{};
    // Between lines the terminal is already without line editing, but its
    // signal keys are on until the editor takes every key itself.
    if (::tcgetattr(master_, &now) == 0 && (now.c_lflag & (ICANON | ISIG)) == 0) return true;
    if (output_ < 0 || deadline.Passed()) return false;
    Pump(2);
  }
}

bool Session::Type(std::string_view keys) {
  Deadline deadline(moved_);
  std::size_t sent = 0;
  while (sent < keys.size()) {
    if (input_ < 0 || deadline.Passed()) return false;
    Pump(deadline.MillisecondsLeft(), keys, &sent);
  }
  return true;
}

void Session::CloseInput() { Close(input_, master_); }

bool Session::WaitInputBelow(std::size_t bytes) {
  Deadline deadline(moved_);
  int before = -1;
  for (;;) {
    int waiting = 0;
    if (shared_input_ < 0 || ::ioctl(shared_input_, FIONREAD, &waiting) != 0) return false;
    if (static_cast<std::size_t>(waiting) < bytes) return true;
    if (waiting != before) deadline.Renew(); // some of it was taken
    before = waiting;
    if (deadline.Passed() || !Pump(1)) return false;
  }
}

void Session::CloseOutput() {
  if (!OnTerminal()) Close(output_, master_);
}

bool Session::TypeOnTerminal(std::string_view keys) {
  return OnTerminal() &&
         ::write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

void Session::Signal(int signal_number) const {
  // A terminal whose job has ended has no foreground group (or a group of no
  // process): never a signal to the test's own group or to every process.
  const pid_t job = OnTerminal() ? ::tcgetpgrp(master_) : pid_;
  if (job > 1) ::kill(-job, signal_number);
}

void Session::SignalProgram(int signal_number) const {
  if (program_ > 1) ::kill(program_, signal_number);
}

pid_t Session::ProgramPid() {
  // run_child's first line tells its child, the program.
  Deadline deadline(moved_);
  while (program_ < 0 && report_text_.find('\n') == std::string::npos) {
    if (report_ < 0 || deadline.Passed()) return -1;
    Pump(deadline.MillisecondsLeft());
  }
  if (program_ < 0) program_ = static_cast<pid_t>(std::atol(report_text_.c_str()));
  return program_;
}

bool Session::WaitForRoom() {
  const pid_t program = ProgramPid();
  Deadline deadline;
  std::size_t before = OutputWritten();
  for (;;) {
    if (program > 0 && WaitsForRoom(program)) return true;
    // The program still writes: its output grows.
    const std::size_t written = OutputWritten();
    if (written != before) deadline.Renew();
    before = written;
    if (program <= 0 || deadline.Passed()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::size_t Session::OutputWritten() const {
  int waiting = 0;
  if (output_ < 0 || ::ioctl(output_, FIONREAD, &waiting) != 0) waiting = 0;
  return outcome_.out.size() + static_cast<std::size_t>(waiting);
}

bool Session::PutSettingsBack() const {
  return OnTerminal() && ::tcsetattr(master_, TCSANOW, &before_) == 0;
}

bool Session::HangUp() {
  if (!OnTerminal()) return false;
  job_ = ::tcgetpgrp(master_);
  // The terminal hung up in one step first (TIOCVHANGUP, where the test may:
  // it takes CAP_SYS_ADMIN), as closing its master side ends in. Closing it
  // alone marks the program's side closed and wakes the program before it
  // hangs that side up: in between, a read fails with EIO and a write goes
  // unseen to the closed side, so that the program's end would hang on
  // which of the two ran first.
  const char* name = ::ptsname(master_);
  const int slave = name == nullptr ? -1 : ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
#if defined(TIOCVHANGUP)
  const bool at_once = slave >= 0 && ::ioctl(slave, TIOCVHANGUP) == 0;
#else
  const bool at_once = false;
#endif
  if (slave >= 0) ::close(slave);
  for (int* fd : {&input_, &output_}) {
    if (*fd == master_) *fd = -1;
  }
  ::close(master_);
  master_ = -1;
  return at_once;
}

void Session::HangUpOutput() {
  if (output_ != master_) Close(output_, master_);
}

bool Session::SettingsAsBefore() const {
  termios now{};
  return OnTerminal() && ::tcgetattr(master_, &now) == 0 && SameSettings(now, before_);
}

Outcome Session::End() {
  Deadline deadline(moved_);
  Close(shared_input_, -1); // a terminal's output ends once no one holds it
  while (!deadline.Passed() && Pump(deadline.MillisecondsLeft())) {
  }
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    Require(r == 0 || errno == EINTR, "waitpid");
    if (deadline.Passed()) {
      outcome_.timed_out = true;
      KillAll(&status);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  reaped_ = true;
  Outcome& o = outcome_;
  if (WIFEXITED(status)) o.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
  // The program's process id, then how it ended.
  if (!o.timed_out && std::sscanf(report_text_.c_str(), "%*d %d %d %ld %d", &o.exit_code, &o.signal,
                                  &o.peak_rss_kb, &o.typed_left) != 4) {
    o.exit_code = -1;
  }
  if (kEmulated && o.signal != 0) DropEmulatorNote(o.err);
  if (OnTerminal()) o.terminal_restored = SettingsAsBefore();
  return o;
}

long FootprintKb() {
  // A sanitized program (built as this runner is) holds the sanitizer's own
  // shadow and bookkeeping from its start, whose size moves with the machine.
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kSanitized = true;
#else
  constexpr bool kSanitized = false;
#endif
  if (!kEmulated && !kSanitized) return 0;
  static const long footprint = RunProgram("").peak_rss_kb;
  return footprint;
}

Outcome RunProgram(std::string_view input, Output output, std::string_view break_at) {
  Session s(output);
  const bool typed = s.Type(input);
  if (break_at.empty()) {
    s.CloseInput();
  } else if (s.WaitFor(break_at)) {
    s.Signal(SIGINT);
  }
  Outcome o = s.End();
  o.all_typed = typed;
  return o;
}

Outcome RunOnTerminal(const std::vector<Step>& steps, unsigned short columns) {
  Session s(Terminal{columns, {}});
  for (const Step& step : steps) {
    if (!s.WaitFor(step.after) || !s.WaitRaw() || !s.Type(step.keys)) break;
  }
  return s.End();
}

Outcome RunWith(const std::vector<std::string>& arguments, std::string_view input, Output output) {
  Session s(output, arguments);
  const bool typed = s.Type(input);
  s.CloseInput();
  Outcome o = s.End();
  o.all_typed = typed;
  return o;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

pid_t SpawnWithFileLimit(const std::vector<std::string>& arguments, int in, int out, int err,
                         rlim_t file_limit) {
  std::vector<char*> argv = ProgramCommand();
  std::vector<std::string> words = arguments;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::dup2(out, 1) != 1 || ::dup2(err, 2) != 2) ::_exit(126);
  if (in < 0) {
    ::close(0);
  } else if (::dup2(in, 0) != 0) {
    ::_exit(126);
  }
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_DFL); // the test may ignore it for itself
  // Only the soft limit: a coverage build writes its profile beyond it.
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = file_limit;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::alarm(kHangSeconds);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

bool WaitForRoom(pid_t pid, int reader) {
  Deadline deadline;
  int before = -1;
  for (;;) {
    if (WaitsForRoom(pid)) return true;
    // The program still writes: the pipe fills.
    int waiting = 0;
    if (::ioctl(reader, FIONREAD, &waiting) != 0) return false;
    if (waiting != before) deadline.Renew();
    before = waiting;
    if (deadline.Passed()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool HaveProcessTable() {
#if !defined(__linux__)
  return false;
#endif
  // This process's own main thread, which runs now; the kernel's function a
  // thread sleeps in is needed under an emulator only.
  const std::string self = std::to_string(::getpid());
  const std::string task = "/proc/" + self + "/task/" + self + "/";
  return ::access((task + "syscall").c_str(), R_OK) == 0 &&
         (!kEmulated || ::access((task + "wchan").c_str(), R_OK) == 0);
}

std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGTERM, SIGHUP,    SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2,
                              SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSYS,
                              SIGTRAP, SIGILL,    SIGABRT, SIGBUS,  SIGFPE,  SIGSEGV};
#ifdef SIGRTMIN
  signals.push_back(SIGRTMIN);
  signals.push_back(SIGRTMIN + 1);
  // A user-mode emulator keeps the last real-time signals for itself.
  if (!kEmulated) signals.push_back(SIGRTMAX);
#endif
  return signals;
}

std::string CrashHandlersOff::Off(const char* variable) {
  const char* options = std::getenv(variable);
  return std::string(options != nullptr ? options : "") +
         ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
}

CrashHandlersOff::CrashHandlersOff()
    : address_("ASAN_OPTIONS", Off("ASAN_OPTIONS")), thread_("TSAN_OPTIONS", Off("TSAN_OPTIONS")) {}

bool HaveFullDevice() { return ::access("/dev/full", W_OK) == 0; }

ScopedVariable::ScopedVariable(const char* name, const std::string& value) : name_(name) {
  const char* before = std::getenv(name);
  was_set_ = before != nullptr;
  before_ = was_set_ ? before : "";
  ::setenv(name, value.c_str(), 1);
}

ScopedVariable::~ScopedVariable() {
  if (was_set_) {
    ::setenv(name_, before_.c_str(), 1);
  } else {
    ::unsetenv(name_);
  }
}

std::string Describe(const Outcome& o) {
  std::string s = "exit " + std::to_string(o.exit_code);
  if (o.signal != 0) s += ", signal " + std::to_string(o.signal);
  if (o.timed_out) s += ", timed out";
  if (!o.all_typed) s += ", not all the input sent";
  if (!o.terminal_restored) s += ", terminal settings not restored";
  s += ", peak RSS " + std::to_string(o.peak_rss_kb) + " KB\nstdout (escaped, last part): ";
  const std::size_t from = o.out.size() > 2000 ? o.out.size() - 2000 : 0;
  for (const char c : o.out.substr(from)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127 && c != '\\') {
      s += c;
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", u);
      s += esc;
    }
  }
  s += "\nstderr: " + o.err.substr(0, 4000);
  return s;
}

} // namespace program
