#pragma once

// The standard handles as the terminal uses them: the thin part of the
// terminal that each platform writes for itself (posix/, windows/, web/),
// beneath the one terminal (terminal/terminal.h), which does everything
// else the same way on every platform: the line editor's session, the ring
// of reads ahead, the output block, plain lines, the break's end.
//
// A platform gives them in parts of one concern each: the input and output
// of the standard handles (standard_streams.h), the terminal's modes and
// width (terminal_modes.h), the break and stop/continue (break_and_stop.h)
// and, where there is one, a console that reports keys as events and has a
// screen of its own (key_console.h). The tests put an in-memory one in its
// place (tests/fakes/memory_terminal.h).
//
// Every call is made from the program's main thread, or, where the break
// comes on a thread of its own (BreakWhileWaiting), from that thread while
// the main thread sleeps in a read that nothing wakes. Restore may also be
// called from a signal handler.

#include "platform/break_and_stop.h"
#include "platform/key_console.h"
#include "platform/standard_streams.h"
#include "platform/terminal_modes.h"

namespace platform {

// What the standard handles are, as Start finds them.
struct Handles {
  // Both standard input and output are a terminal whose settings the program
  // took: lines come from the line editor. Not so on a terminal that cannot
  // move its cursor, whose own line editing hands over whole lines.
  bool interactive = false;
  // Standard output is no terminal: it is written in blocks.
  bool output_collected = false;
  // Standard input is a file or a pipe: it may be read ahead of the lines.
  bool may_read_ahead = false;
  // Where the platform's console reports keys as events: in the line editor
  // keys come from it and the line is drawn on its screen. Null where keys
  // come as bytes (Read) and the line is drawn with escape sequences
  // written to standard output.
  KeyConsole* key_console = nullptr;
};

// What the program does when a break comes while it waits in a read that
// nothing wakes, on a platform whose break arrives on a thread of its own:
// run on that thread, it ends the process. A platform whose reads a break
// interrupts never runs it.
struct BreakWhileWaiting {
  void (*run)(void* context) = nullptr;
  void* context = nullptr;
};

class TerminalIo {
 public:
  // Finds what the standard handles are, takes over the break, remembers the
  // terminal's settings and, when interactive, puts the terminal in the
  // program's own settings between lines. Writes nothing. A later Start
  // begins afresh (a fresh break flag). A break cuts short a read or a wait
  // for input: the read gives kInterrupted (a key event kInterrupted).
  virtual Handles Start(BreakWhileWaiting on_break) = 0;
  // The parts, each the same object from one call to the next.
  virtual StandardStreams& Streams() = 0;
  virtual TerminalModes& Modes() = 0;
  virtual BreakAndStop& Breaks() = 0;

 protected:
  TerminalIo() = default;
  TerminalIo(const TerminalIo&) = default;
  TerminalIo& operator=(const TerminalIo&) = default;
  ~TerminalIo() = default;
};

// The process's own standard handles: one object for the process, as the
// handles and the break are the process's.
TerminalIo& StandardTerminal();

} // namespace platform
