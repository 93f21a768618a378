#pragma once

// A console that reports keys as events and draws the line through calls of
// its own, not through bytes (the Windows console): where the platform has
// one, its Start gives it (Handles::key_console), and the line editor takes
// its keys and draws its line there. No other platform implements it. One
// part of the standard handles (terminal_io.h).

#include <cstdint>

#include "platform/screen_ops.h"

namespace platform {

// One key event: a key going down or up, its virtual key, the UTF-16 code
// it types (0 where it types nothing) and whether Alt is held without Ctrl;
// a key held down long enough to repeat comes once with the number of its
// repeats.
struct KeyEvent {
  bool down = false;
  std::uint16_t virtual_key = 0;
  char16_t code = 0;
  bool alt = false;
  std::uint16_t repeats = 1;
};
enum class KeyStatus { kKey, kInterrupted, kFailed };

class KeyConsole {
 public:
  // The next key event, waiting for it; kInterrupted where a break cut the
  // wait short.
  virtual KeyStatus NextKeyEvent(KeyEvent& event) = 0;
  // The screen's width changed since the line was drawn: the line is to be
  // shown again (taken once).
  virtual bool TakeResized() = 0;
  // The console's screen, where the line is drawn.
  virtual ScreenOps& Screen() = 0;

 protected:
  KeyConsole() = default;
  KeyConsole(const KeyConsole&) = default;
  KeyConsole& operator=(const KeyConsole&) = default;
  ~KeyConsole() = default;
};

} // namespace platform
