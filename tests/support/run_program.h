#pragma once

// Runs the built program as a child, on pipes or on a pseudo-terminal, feeds
// it bytes, collects what it writes and how it ended. Every wait has a
// deadline: a child still running at the end's deadline is killed and
// reported as timed out.
//
// The program runs below the small run_child helper, which tells its exit
// and peak memory, and on a terminal runs it as a foreground job.

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace program {

struct Outcome {
  std::string out;    // standard output (on a terminal: all it showed)
  std::string err;    // standard error (an emulator's own note on a signal left out)
  int exit_code = -1; // when it exited
  int signal = 0;     // when a signal ended it
  bool timed_out = false;
  long peak_rss_kb = 0; // the program's peak resident set
  int typed_left = 0;   // on a terminal: the bytes typed that nothing read
  // On a terminal: its settings after the end are those before the start.
  bool terminal_restored = true;
  // RunProgram, RunWith: all the input was sent (not so where the program
  // stopped reading, or took nothing for the deadline).
  bool all_typed = true;
};

// How the program's standard output is connected when it runs on pipes
// (kNonBlockingPipe: a pipe in non-blocking mode, as another program
// sharing it may have left it).
enum class Output { kPipe, kFull, kClosedPipe, kNonBlockingPipe };
// Whether its standard input, a pipe, is in non-blocking mode (O_NONBLOCK),
// as another program sharing it may have left it; shared, the test holds
// its read end too (Session::SharedInput), as such a program would.
enum class Input { kBlocking, kNonBlocking, kNonBlockingShared };

// The program on a pseudo-terminal of `columns` columns and 24 rows, with
// `ignored` signals ignored from its start; with `piped_input`, its standard
// input is a pipe (Type feeds it) and only its output is the terminal;
// with `background`, it starts as a background job. With `piped_output`,
// its standard output is a pipe and only its input is the terminal (the
// terminal's echo is not collected); `local_off` are local flags (c_lflag)
// taken off the terminal's settings before the start (`stty -echoctl`);
// with `non_blocking`, the program's terminal is open in non-blocking mode
// (O_NONBLOCK), as a program before it may leave it (the shell below it
// then continues a stopped job without waiting for a line); with `shared`,
// the test holds the terminal open too (Session::SharedInput), as another
// program on it would; with `output_apart`, standard output is a second
// terminal of its own (Session::HangUpOutput); `term` is the kind of
// terminal the program is told it has (TERM), whatever the test's own is.
struct Terminal {
  unsigned short columns = 80;
  std::vector<int> ignored;
  bool piped_input = false;
  bool background = false;
  bool piped_output = false;
  tcflag_t local_off = 0;
  bool non_blocking = false;
  bool shared = false;
  bool output_apart = false;
  std::string term = "vt100";
};

// One run of the program, typed at step by step.
class Session {
 public:
  // The program given `arguments` (none: the dialogue).
  explicit Session(Output output, std::vector<std::string> arguments = {},
                   Input input = Input::kBlocking);
  explicit Session(const Terminal& terminal, std::vector<std::string> arguments = {});
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // Reads the output until `text` shows up behind what was waited for last;
  // false once the output closed or the deadline passed.
  bool WaitFor(std::string_view text);
  // On a terminal: waits until the editor has it in raw mode, so that typed
  // keys reach the editor rather than the terminal's own line editing.
  bool WaitRaw();
  // Sends the keys, reading the output meanwhile; false when the program
  // stopped reading (the rest is not sent) or the deadline passed.
  bool Type(std::string_view keys);
  // Standard input a pipe: the end of input.
  void CloseInput();
  // Input::kNonBlockingShared or a shared terminal: the test's own read end
  // of standard input (non-blocking),
  // and a wait until fewer than `bytes` written there are left unread
  // (output read meanwhile); false at the deadline.
  int SharedInput() const { return shared_input_; }
  bool WaitInputBelow(std::size_t bytes);
  // Pipes: the reader of the output goes away (its end is closed).
  void CloseOutput();
  // On a terminal: keys typed at the terminal itself, also when standard
  // input is a pipe; false when they could not be sent.
  bool TypeOnTerminal(std::string_view keys);
  // Sends a signal to the program (on pipes: to its group and the small
  // helper above it; on a terminal: to its foreground job).
  void Signal(int signal_number) const;
  // The program's process id (below the helper), -1 if it never started.
  pid_t ProgramPid();
  // Sends a signal to the program's own process alone, as a storm does that
  // must not reach the helper: only once ProgramPid has been called (so
  // that another thread may send it), and only while the program has not
  // ended (its process id cannot have been used again).
  void SignalProgram(int signal_number) const;
  // On a terminal: its settings are those before the program started.
  bool SettingsAsBefore() const;
  // On a terminal: puts back the settings it had before the program started,
  // as a shell or `stty` does while the program is stopped.
  bool PutSettingsBack() const;
  // On a terminal: the terminal hangs up (its master side is closed); the
  // program's end is still awaited and reaped by End. True where it hung up
  // in one step before (TIOCVHANGUP: as root, and natively, as the user-mode
  // emulator passes no such call on): closing the master side alone
  // leaves a moment in which the program's read fails and its write goes
  // unseen, before its side has hung up.
  bool HangUp();
  // Terminal::output_apart: the terminal of standard output hangs up, so
  // that every write to it fails from here on.
  void HangUpOutput();
  // Waits until the program's dialogue thread waits for room on its standard
  // output (the test reads no more of it): blocked in the write, or in the
  // wait for room of a non-blocking output, as the process table tells
  // (HaveProcessTable); false at the deadline, counted from the last byte
  // the program wrote.
  bool WaitForRoom();
  // Pipes: the bytes of standard output the program has written so far, read
  // or still in the pipe.
  std::size_t OutputWritten() const;
  // Reads all output to its end and reaps the program.
  Outcome End();

  const std::string& out() const { return outcome_.out; }
  // The output behind what was waited for last.
  std::string Rest() const { return outcome_.out.substr(seen_); }

 private:
  // Collects what is ready within `wait_ms` (and sends what it can of
  // `keys` from `*sent`); false once every output has closed.
  bool Pump(int wait_ms, std::string_view keys = {}, std::size_t* sent = nullptr);
  void Spawn(const char* ignored, int in, int out, int err, int report, bool background = false,
             bool non_blocking = false);
  // Whether the program runs on a pseudo-terminal (of which master_ is the
  // master side).
  bool OnTerminal() const { return master_ >= 0; }
  // Kills the program and everything it started (on a terminal: its
  // foreground job too) and reaps it into `status`.
  void KillAll(int* status);

  pid_t pid_ = -1;
  bool reaped_ = false;
  std::uint64_t moved_ = 0; // bytes sent and read so far: the progress
  pid_t program_ = -1;      // once ProgramPid has read it
  int master_ = -1;         // on a terminal: its master side
  pid_t job_ = -1;          // after a hang-up: the foreground job it had
  int input_ = -1;
  int shared_input_ = -1;
  int output_ = -1; // on a terminal: the master side, also the input
  int error_ = -1;
  int report_ = -1;
  termios before_{};
  std::vector<std::string> arguments_;
  std::string report_text_;
  std::size_t seen_ = 0;
  Outcome outcome_;
};

// The program given `arguments`, `input` typed on its standard input (a
// pipe, then closed; a program that refused its arguments may have ended
// already).
Outcome RunWith(const std::vector<std::string>& arguments, std::string_view input,
                Output output = Output::kPipe);

// The whole of a file, empty when it cannot be read.
std::string FileText(const std::string& path);

// `input` on standard input (a pipe, closed after the last byte). With
// `break_at`, input is kept open after it and a break request (SIGINT) is
// sent once that text has been shown.
Outcome RunProgram(std::string_view input, Output output = Output::kPipe,
                   std::string_view break_at = {});

// Keys typed once `after` has been shown (since the previous step's text)
// and the editor has the terminal raw.
struct Step {
  std::string after;
  std::string keys;
};

// The program on a pseudo-terminal of `columns` columns, typed at by steps.
Outcome RunOnTerminal(const std::vector<Step>& steps, unsigned short columns = 80);

// The words that start the built program: the emulator's in a cross build,
// then the program's path. Built on the first call, so call it before a fork;
// the words last as long as the test process.
const std::vector<char*>& ProgramCommand();

// The program given `arguments`, started by hand with standard input, output
// and error on `in` (-1: closed), `out` and `err`, SIGXFSZ ignored and every
// file it writes limited to `file_limit` bytes (RLIMIT_FSIZE), so that a
// write beyond fails with EFBIG. A hang ends by SIGALRM after four minutes,
// a last resort (the caller's own waits count from the last progress). The
// child's process id (reap it with waitpid), or -1.
pid_t SpawnWithFileLimit(const std::vector<std::string>& arguments, int in, int out, int err,
                         rlim_t file_limit);

// The words that set the program's jobs as the test run asks for them in
// TRAPEZOID_TEST_JOBS ("--jobs" and its value), none when it is unset: the
// suites that run the program are registered once with each of a few jobs.
// Read at each call, so that a ScopedVariable sets it for a scope.
std::vector<std::string> JobsArguments();

// What a run's peak memory holds beyond the program's own: nothing natively;
// where the programs run under an emulator (a cross build) or are built with
// the address sanitizer, the emulator's or the sanitizer's own footprint,
// measured once as the peak of a run on empty input. A bound on the
// program's memory is this plus the program's own share.
long FootprintKb();

// Whether this system has /dev/full, the device every write to fails on
// (Output::kFull); a test that needs it is skipped where it is absent.
bool HaveFullDevice();

// An environment variable set for the programs started while it lives; what
// it was before comes back at its end, also when an assertion returns early.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  bool was_set_;
  std::string before_;
};

// Waits until the program `pid` (started by hand), writing into a pipe whose
// read end `reader` nothing reads, waits for room there, as the process
// table tells (HaveProcessTable); false at the deadline, counted from the
// last byte it wrote.
bool WaitForRoom(pid_t pid, int reader);

// Every signal whose default action ends a process, the real-time ones too
// where the system has them (the last of them only where the program runs
// natively).
std::vector<int> EndingSignals();

// A sanitized program's own crash handlers, which would report and abort,
// switched off for the programs started while it lives, so that the
// program's own handling of a crash signal is what is seen.
class CrashHandlersOff {
 public:
  CrashHandlersOff();

 private:
  static std::string Off(const char* variable);
  ScopedVariable address_;
  ScopedVariable thread_;
};

// Whether this system's process table (/proc) tells the call a process's
// thread is blocked in (WaitForRoom); a test that needs it is skipped
// where it does not.
bool HaveProcessTable();

// How an outcome is shown in a failing assertion.
std::string Describe(const Outcome& o);

} // namespace program
