#pragma once

// A screen drawn by the bytes written to standard output: the line editor's
// screen operations collected as bytes, one key's echo or one redraw at a
// time, which the terminal then writes at once. The escape sequences of a
// terminal that takes them (escape_sequences.h) are one; a console that
// draws through calls of its own is none (its screen is the platform's).

#include <string_view>

#include "platform/screen_ops.h"

namespace terminal {

class ByteScreen : public platform::ScreenOps {
 public:
  // The bytes collected since the last Clear.
  virtual std::string_view Bytes() const = 0;
  // Empties the collected bytes for the next key's echo.
  virtual void Clear() = 0;

 protected:
  ByteScreen() = default;
  ByteScreen(const ByteScreen&) = default;
  ByteScreen& operator=(const ByteScreen&) = default;
  ~ByteScreen() = default;
};

} // namespace terminal
