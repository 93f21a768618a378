#pragma once

// The terminal beneath the console: where typed lines come from and where
// shown text goes. When standard input and output are both terminals, lines
// come from the line editor in raw mode; otherwise they are read as they come
// (a pipe, a file), with no echo and no raw mode.
//
// One source for every platform (terminal.cpp, read_ahead.cpp,
// edited_line.cpp) over the platform's standard handles
// (platform/terminal_io.h), which the terminal is given. It sends
// the screen nothing but the dialogue's text, CR, LF, BS (08), the bell (07)
// and, where the line editor draws with escape sequences (escape_sequences.h):
//   ESC [ n A   cursor up n rows      (erasing back across a row boundary)
//   ESC [ n C   cursor right n columns (to the column where erasing starts)
//   ESC [ J     erase to the end of the screen (what was erased back)
// each key's echo or a redraw built in one buffer and written at once.
//
// A break request noticed by a read or a write ends the program: the
// terminal throws report::End of the break's kind up to the program's top,
// which then has Finish write what the break writes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/terminal_io.h"
#include "terminal/keys.h"
#include "terminal/line_editor.h" // kLineLimit

namespace terminal {

// Why input stopped short of its end: standard input could not be read, or
// the output collected before the wait for input could not be written.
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

// Output that is not a terminal is collected in blocks of this many bytes.
inline constexpr std::size_t kOutputBlock = 65536;

// Reading ahead of the lines, from a pipe or a file (never from a
// terminal): bytes read before the line reader asks for them, in a ring of
// kRingChunks reads of at most kInputChunk bytes, each taken by the line
// reader as that read would have given it (the block written first), so
// that reading ahead changes nothing in what the program writes or when.
inline constexpr std::size_t kInputChunk = 4096;
inline constexpr std::size_t kRingChunks = 16;

// Where a byte of input stands: the read that gave it and its place in it.
struct InputPosition {
  std::uint64_t chunk;
  std::size_t offset;
};

// How a read ahead went: kEnded once input ended (or failed) there.
enum class ReadAheadResult { kRead, kNotNow, kEnded };

// Writes bytes to `stream` as they are, all of them (partial writes
// retried), acting on no break request: for the answers to the command line
// and the runtime error report. False when the stream failed.
bool WriteDirect(platform::StandardStreams& streams, platform::Stream stream, const char* data,
                 std::size_t length);

class Terminal {
 public:
  explicit Terminal(platform::TerminalIo& io);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Decides the mode from the standard handles, installs the break's
  // handling and remembers the terminal's settings; forgets everything of
  // an earlier start. Writes nothing. `on_break` as the platform takes it.
  void Start(platform::BreakWhileWaiting on_break = {});

  // Delivers the next typed line into buf, at most capacity characters. On
  // the line editor (kLineLimit characters at most) the keys are echoed and
  // Enter echoes CR LF. From a pipe or a file a line may be of any length:
  // the blanks before its first other character are passed over (every read
  // skips them), the first capacity characters from there are kept and the
  // rest up to LF dropped. Output still collected is written before the wait
  // for more input.
  Line ReadLine(char* buf, std::size_t capacity);

  // Shows bytes on standard output, all of them. On a terminal they are
  // written now; otherwise they are collected in a block of kOutputBlock
  // bytes, written when it is full, before a wait for input, by WritePending
  // and before a break's "^C". False when the output failed, now or at an
  // earlier write of the block (whose bytes are then dropped).
  bool WriteAll(const char* data, std::size_t length);

  // Writes out what WriteAll has collected. False when the output failed,
  // now or earlier.
  bool WritePending();

  // WriteDirect on the terminal's standard handles: for the runtime error
  // report, which goes out after the output is closed.
  bool WriteDirect(platform::Stream stream, const char* data, std::size_t length);

  // Whether the next line would wait for input: nothing read is left for it,
  // input has not ended and standard input has nothing ready now. Never
  // waits.
  bool InputWaits();

  // Whether input may be read ahead: standard input is a file or a pipe.
  bool MayReadAhead() const;
  // The next byte the line reader takes.
  InputPosition Position() const;
  // Whether the line reader has passed `at` (its bytes may be gone).
  bool Behind(InputPosition at) const;
  // Reads once more ahead, when standard input has something ready now and
  // the ring has room; never waits.
  ReadAheadResult ReadAhead();
  // The bytes read from `at` to the end of its read, `at` first moved on to
  // the next read when it stands at the end of one; empty when none are read
  // yet beyond `at`, or when the line reader has passed it.
  std::string_view BytesReadFrom(InputPosition& at) const;

  // At the program's end: the reads made ahead of the line reader given
  // back to standard input where it is a file (the offset set back), so
  // that a process that reads the same file after the program finds it where
  // the program without reading ahead would have left it.
  void GiveBackReadAhead();

  // The end by a break: pending keys discarded, what was collected before
  // it written, then "^C" CR LF at the cursor (the "^C" left out where the
  // terminal has shown it; on standard error when standard output fails, as
  // when its reader went with the same Ctrl-C), the terminal restored.
  void FinishBreak();

  // Puts the terminal's settings back as they were at Start. Safe to call
  // more than once.
  void Restore();

 private:
  struct State;

  void ActOnBreak();
  [[noreturn]] void EndByBreak();
  bool WriteOut(platform::Stream stream, const char* data, std::size_t length, bool act_on_break);
  bool WriteBlock(bool act_on_break);
  enum class Fill { kGot, kTimedOut, kInterrupted, kEnded };
  Fill FillInput(int timeout_ms);
  Line ReadPlainLine(char* buf, std::size_t capacity);
  // The line editor (edited_line.cpp).
  Line ReadEditedLine(char* buf, std::size_t capacity);
  platform::ScreenOps& EditScreen();
  bool NextKey(Key& key);
  bool NextConsoleKey(platform::KeyConsole& console, Key& key);
  bool NextByteKey(Key& key);
  EditStep Edit(const Key& key);
  void Redraw();
  void ShowEcho();

  platform::TerminalIo& io_;
  platform::StandardStreams& streams_;
  platform::TerminalModes& modes_;
  platform::BreakAndStop& breaks_;
  State* state_; // owned: kept apart, as it holds the input ring and the output block
};

} // namespace terminal
