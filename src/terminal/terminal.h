#pragma once

// The terminal beneath the console: where typed lines come from and where
// shown text goes. When standard input and output are both terminals, lines
// come from the line editor in raw mode; otherwise they are read as they come
// (a pipe, a file), with no echo and no raw mode.
//
// This is the terminal's one interface to the layers above; each platform
// implements it in a file of its own (terminal_posix.cpp,
// terminal_windows.cpp), around the line editor and the keys they share.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terminal/line_editor.h" // kLineLimit

namespace terminal {

// Decides the mode from file descriptors 0 and 1, installs the signal
// handling and remembers the terminal's settings. Writes nothing.
void Start();

// Why input stopped short of its end: fd 0 could not be read, or the output
// collected before the wait for input could not be written.
enum class Fault { kNone, kInputFailed, kOutputFailed };

// One delivered line: `length` characters (without its line end), or
// `ended` when input ended before a line came (with `fault`, when it did not
// truly end).
struct Line {
  std::size_t length;
  bool ended;
  Fault fault = Fault::kNone;
};

// A blank: any character of code 32 or less.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Delivers the next typed line into buf, at most capacity characters. On
// the line editor (kLineLimit characters at most) the keys are echoed and
// Enter echoes CR LF. From a pipe or a file a line may be of any length: the
// blanks before its first other character are passed over
// (every read skips them), the first capacity characters from there are kept
// and the rest up to LF dropped. Output still collected is written before the
// wait for more input. A break request noticed here ends the program ("^C",
// CR LF, exit code 255).
Line ReadLine(char* buf, std::size_t capacity);

// Shows bytes on standard output, all of them (partial writes and EINTR
// retried). On a terminal they are written now; otherwise they are collected
// in a block of kOutputBlock bytes, written when it is full, before a wait
// for input, by WritePending and before a break's "^C". A break request
// noticed here ends the program. False when the output failed, now or at an
// earlier write of the block (whose bytes are then dropped).
bool WriteAll(const char* data, std::size_t length);
inline constexpr std::size_t kOutputBlock = 65536;

// Writes out what WriteAll has collected. False when the output failed, now
// or earlier.
bool WritePending();

// Writes bytes to `fd` as they are, all of them, acting on no break request:
// for the runtime error report, which goes out after the output is closed.
// False when the descriptor failed.
bool WriteDirect(int fd, const char* data, std::size_t length);

// Reading ahead of the lines, from a pipe or a file (never from a
// terminal): bytes read before the line reader asks for them, in a ring of
// kAheadChunks reads of at most kInputChunk bytes, each taken by the line
// reader as that read would have given it (the block written first), so
// that reading ahead changes nothing in what the program writes or when.
inline constexpr std::size_t kInputChunk = 4096;
inline constexpr std::size_t kAheadChunks = 16;

// Where a byte of input stands: the read that gave it and its place in it.
struct InputPosition {
  std::uint64_t chunk;
  std::size_t offset;
};

// Whether input may be read ahead: standard input is not a terminal.
bool ReadsAhead();

// The next byte the line reader takes.
InputPosition Position();

// Whether the line reader has passed `at` (its bytes may be gone).
bool Behind(InputPosition at);

// Reads once more ahead, when fd 0 has something ready now and the ring has
// room; never waits. kEnded once input ended (or failed) there.
enum class Ahead { kRead, kNotNow, kEnded };
Ahead ReadAhead();

// The bytes read from `at` to the end of its read, `at` first moved on to
// the next read when it stands at the end of one; empty when none are read
// yet beyond `at`, or when the line reader has passed it.
std::string_view BytesAhead(InputPosition& at);

// At the program's end: the reads made ahead of the line reader given back
// to standard input where it is a file (the offset set back), so that a
// process that reads the same file after the program finds it where the
// program without reading ahead would have left it.
void GiveBackReadAhead();

// Every signal blocked in the calling thread while it lives, the thread's
// own mask put back at its end: threads started meanwhile start with every
// signal blocked, before their first instruction.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  // The thread's own mask, in the platform's form (a sigset_t on POSIX;
  // nothing to keep where there are no signals).
  alignas(8) unsigned char before_[128];
};

// Whether the next line would wait for input: nothing read is left for it,
// input has not ended and standard input has nothing ready now. Never waits.
bool InputWaits();

// Puts the terminal's settings back as they were at Start. Safe to call more
// than once and from a signal handler.
void Restore();

} // namespace terminal
