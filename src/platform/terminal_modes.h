#pragma once

// The terminal's modes and width: raw mode around a typed line, the
// screen's columns and how a typed character is measured, the terminal's
// own settings put back. One part of the standard handles (terminal_io.h).

#include <cstddef>

namespace platform {

// The columns a typed character (its UTF-8 bytes) takes on the screen: 0 for
// a combining mark, 2 for a wide one, -1 for a control character.
using CharColumns = int (*)(const char* bytes, std::size_t length);

class TerminalModes {
 public:
  // Raw mode on and off, around a typed line: every key reaches the program
  // and nothing is echoed by the terminal.
  virtual void EditingOn() = 0;
  virtual void EditingOff() = 0;
  // The columns of the screen's rows (80 where it does not tell).
  virtual std::size_t Width() = 0;
  // How the user's settings measure typed characters, or null where the
  // terminal takes the program's own table of Unicode.
  virtual CharColumns Columns() = 0;
  // Puts the terminal's settings back as they were at Start. Safe to call
  // more than once and from a signal handler (there it must be
  // async-signal-safe).
  virtual void Restore() = 0;

 protected:
  TerminalModes() = default;
  TerminalModes(const TerminalModes&) = default;
  TerminalModes& operator=(const TerminalModes&) = default;
  ~TerminalModes() = default;
};

} // namespace platform
