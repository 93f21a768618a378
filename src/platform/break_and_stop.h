#pragma once

// The break and stop/continue: a flag raised by the user's Ctrl-C and acted
// on by the terminal, the end it begins, and the keys of the line editor
// that stop or quit the program where the platform has them. One part of
// the standard handles (terminal_io.h).

#include "platform/standard_streams.h"

namespace platform {

class BreakAndStop {
 public:
  // A break has been requested (Ctrl-C, or the signal sent).
  virtual bool BreakRequested() = 0;
  // Begins the end by a break: keys typed ahead are discarded, and an
  // output whose reader has gone fails from here on like any other.
  virtual void BeginBreakEnd() = 0;
  // The terminal on `stream` has already shown the typed Ctrl-C as "^C".
  virtual bool EchoedBreak(Stream stream) = 0;
  // The program was continued after a stop while a line was edited: the
  // line is to be shown again (taken once).
  virtual bool TakeResumed() = 0;
  // Ctrl-Z typed in the line editor: the program stops where the user's
  // settings let it, and true; false where the platform has no suspending.
  virtual bool Suspend() = 0;
  // Ctrl-\ typed in the line editor: the program ends by the quit signal,
  // where there is one and the user's settings let it.
  virtual void Quit() = 0;

 protected:
  BreakAndStop() = default;
  BreakAndStop(const BreakAndStop&) = default;
  BreakAndStop& operator=(const BreakAndStop&) = default;
  ~BreakAndStop() = default;
};

} // namespace platform
