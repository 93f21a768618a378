#pragma once

// The standard handles as the terminal uses them: the thin part of the
// terminal that each platform writes for itself (terminal_io_posix.cpp,
// terminal_io_windows.cpp), beneath the one terminal (terminal/terminal.h),
// which does everything else the same way on every platform: the line
// editor's session, the ring of reads ahead, the output block, plain lines,
// the break's end.
//
// A platform gives: what its standard handles are, raw mode on and off
// around a typed line, one read, one read that does not wait, one write, a
// seek back of standard input, the screen's width, the columns of a typed
// character, the next key event of a console that reports keys as events
// (and its screen), and the break: a flag raised by the user's Ctrl-C and
// acted on by the terminal. The tests put an in-memory one in its place.
//
// Every call is made from the program's main thread, or, where the break
// comes on a thread of its own (BreakWhileWaiting), from that thread while
// the main thread sleeps in a read that nothing wakes. Restore may also be
// called from a signal handler, so it must be async-signal-safe there.

#include <cstddef>
#include <cstdint>

namespace platform {

// A standard handle that is written.
enum class Stream { kOutput = 1, kError = 2 };

// What the standard handles are, as Start finds them.
struct Handles {
  // Both standard input and output are a terminal whose settings the program
  // took: lines come from the line editor.
  bool interactive = false;
  // Standard output is no terminal: it is written in blocks.
  bool output_collected = false;
  // Standard input is a file or a pipe: it may be read ahead of the lines.
  bool may_read_ahead = false;
  // In the line editor, keys come as key events (NextKeyEvent) and the line
  // is drawn through ConsoleScreen(); otherwise keys come as bytes (Read) and the
  // line is drawn with escape sequences written to standard output.
  bool key_events = false;
};

// How one read of standard input went.
enum class ReadStatus {
  kGot,         // `length` bytes, at least one
  kTimedOut,    // nothing there within the time (or now, for ReadIfReady)
  kInterrupted, // a signal came first, or a break is requested: nothing read
  kEnded,       // the end of input
  kFailed,      // standard input could not be read
};
struct ReadResult {
  ReadStatus status;
  std::size_t length = 0;
};

// The columns a typed character (its UTF-8 bytes) takes on the screen: 0 for
// a combining mark, 2 for a wide one, -1 for a control character.
using CharColumns = int (*)(const char* bytes, std::size_t length);

// What the line editor asks of the screen: text at the cursor, a few cursor
// moves and erasing. Columns count from the start of the cursor's row, rows
// from the cursor's row upwards. A terminal that takes escape sequences is
// sent them as bytes (terminal/escape_sequences.h); a console that takes
// none draws them through its own calls (ConsoleScreen, in the platform's
// file); a model of the screen renders them for the tests.
class ScreenOps {
 public:
  // Shows text at the cursor (typed characters in UTF-8, blanks, a prompt);
  // the cursor goes on behind it, into the next row where a row is full,
  // however the terminal wraps.
  virtual void Write(const char* data, std::size_t length) = 0;
  // After a character that filled its row: the cursor to the start of the
  // next row (scrolling where it is the last), whether or not the terminal
  // has wrapped yet.
  virtual void ToNextRow() = 0;
  // Blanks the cell left of the cursor in its row and leaves the cursor
  // there.
  virtual void EraseLeft() = 0;
  // The cursor to `column` of the row `rows_up` rows above its own.
  virtual void MoveBack(std::size_t rows_up, std::size_t column) = 0;
  // Blanks everything from the cursor to the end of the screen.
  virtual void EraseToEnd() = 0;
  // Ends the line: the cursor to the start of a fresh row below it.
  virtual void EndLine() = 0;

 protected:
  ScreenOps() = default;
  ScreenOps(const ScreenOps&) = default;
  ScreenOps& operator=(const ScreenOps&) = default;
  ~ScreenOps() = default;
};

// What the program does when a break comes while it waits in a read that
// nothing wakes, on a platform whose break arrives on a thread of its own:
// run on that thread, it ends the process. A platform whose reads a break
// interrupts never runs it.
struct BreakWhileWaiting {
  void (*run)(void* context) = nullptr;
  void* context = nullptr;
};

// One key event of a console that reports keys as events: a key going down
// or up, its virtual key, the UTF-16 code it types (0 where it types
// nothing) and whether Alt is held without Ctrl; a key held down long
// enough to repeat comes once with the number of its repeats.
struct KeyEvent {
  bool down = false;
  std::uint16_t virtual_key = 0;
  char16_t code = 0;
  bool alt = false;
  std::uint16_t repeats = 1;
};
enum class KeyStatus { kKey, kInterrupted, kFailed };

class TerminalIo {
 public:
  virtual ~TerminalIo() = default;

  // Finds what the standard handles are, takes over the break, remembers the
  // terminal's settings and, when interactive, puts the terminal in the
  // program's own settings between lines. Writes nothing. A later Start
  // begins afresh (a fresh break flag). A break cuts short a read or a wait
  // for input: the read gives kInterrupted (a key event kInterrupted).
  virtual Handles Start(BreakWhileWaiting on_break) = 0;

  // Raw mode on and off, around a typed line: every key reaches the program
  // and nothing is echoed by the terminal.
  virtual void EditingOn() = 0;
  virtual void EditingOff() = 0;

  // Reads once from standard input, at most `most` bytes into `into`, waiting
  // for them at most timeout_ms milliseconds (< 0: without limit).
  virtual ReadResult Read(char* into, std::size_t most, int timeout_ms) = 0;
  // The same where it does not wait: kTimedOut where it would (also for good,
  // where standard input cannot be looked into).
  virtual ReadResult ReadIfReady(char* into, std::size_t most) = 0;
  // Whether a read of standard input would not wait now (bytes are there, or
  // its end); never waits. True for a file; false for a console that reports
  // keys as events, whose events need not be keys.
  virtual bool InputReady() = 0;
  // Writes once to `stream`: the number of bytes written (at least one), 0
  // when to try again (a signal came), -1 when the stream failed.
  virtual long Write(Stream stream, const char* data, std::size_t length) = 0;
  // Standard input set back by `bytes` where it is a file; nothing for a
  // pipe.
  virtual void SeekInputBack(std::uint64_t bytes) = 0;
  // The reader has taken `bytes` read ahead by ReadIfReady: they are no
  // longer given back should a signal end the program.
  virtual void ReadAheadTaken(std::size_t bytes) { static_cast<void>(bytes); }

  // The columns of the screen's rows (80 where it does not tell).
  virtual std::size_t Width() = 0;
  // How the user's settings measure typed characters, or null where the
  // terminal takes the program's own table of Unicode.
  virtual CharColumns Columns() = 0;
  // With Handles::key_events: the next key event, waiting for it.
  virtual KeyStatus NextKeyEvent(KeyEvent& event) = 0;
  // With Handles::key_events: the console's screen.
  virtual ScreenOps* ConsoleScreen() = 0;

  // A break has been requested (Ctrl-C, or the signal sent).
  virtual bool BreakRequested() = 0;
  // The program was continued after a stop, or the screen's width changed,
  // while a line was edited: the line is to be shown again (taken once).
  virtual bool TakeResumed() = 0;
  // Ctrl-Z typed in the line editor: the program stops where the user's
  // settings let it, and true; false where the platform has no suspending.
  virtual bool Suspend() = 0;
  // Ctrl-\ typed in the line editor: the program ends by the quit signal,
  // where there is one and the user's settings let it.
  virtual void Quit() = 0;
  // Begins the end by a break: keys typed ahead are discarded, and an
  // output whose reader has gone fails from here on like any other.
  virtual void BeginBreakEnd() = 0;
  // The terminal on `stream` has already shown the typed Ctrl-C as "^C".
  virtual bool EchoedBreak(Stream stream) = 0;

  // Puts the terminal's settings back as they were at Start. Safe to call
  // more than once and from a signal handler.
  virtual void Restore() = 0;
};

// The process's own standard handles: one object for the process, as the
// handles and the break are the process's.
TerminalIo& StandardTerminal();

} // namespace platform
