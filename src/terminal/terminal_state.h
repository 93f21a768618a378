#pragma once

// What the terminal keeps from one call to the next (Terminal::State),
// shared by its files: terminal.cpp (lines, output, the break's end),
// read_ahead.cpp (the reads ahead of the lines) and edited_line.cpp (the
// line editor's keys and screen). Private to the terminal.

#include <cstdint>

#include "platform/terminal_io.h"
#include "terminal/console_keys.h"
#include "terminal/edit_session.h"
#include "terminal/escape_sequences.h"
#include "terminal/key_decoder.h"
#include "terminal/keys.h"
#include "terminal/plain_io.h"
#include "terminal/terminal.h"

namespace terminal {

// Start begins afresh with a new one.
struct Terminal::State {
  platform::Handles handles{};
  // Bytes read from standard input: lines of a pipe, or keys.
  InputRing ring{};
  bool input_ended = false;
  // Why input ended, when it did not truly end.
  Fault fault = Fault::kNone;
  // Keys from bytes: the key decoder lives across lines, as keys typed
  // ahead may end mid-sequence. Keys from events: the half of a character
  // that waits for its other half.
  KeyDecoder decoder{};
  ConsoleKeys keys{};
  // A key event that repeats: its key, and how many times more it comes.
  Key repeated{KeyKind::None, 0, {}};
  std::uint16_t repeats_left = 0;
  // The line being typed, behind the prompt written since the last line
  // end.
  EditSession session{};
  // Where the line is drawn with escape sequences, the bytes of each key's
  // echo; `drawn_as_bytes` is the screen of bytes the line is drawn on, null
  // where it is drawn through a console's own calls.
  EscapeSequences echo{};
  ByteScreen* drawn_as_bytes = nullptr;
  // Output that is not a terminal is collected in one block.
  OutputBlock block{};
};

} // namespace terminal
