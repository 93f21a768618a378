#pragma once

// Turns the bytes a terminal sends for typed keys into keys, one byte at a
// time. Pure: no I/O, so a table of byte sequences shows what it does.
//
// A lone Esc cannot be told from the start of an escape sequence by its byte
// alone: after ESC the caller waits briefly for more (KeyAwaitsMore) and calls
// KeyTimedOut when nothing came.

#include <cstddef>
#include <cstdint>

#include "terminal/keys.h"

namespace terminal {

enum class DecoderState : std::uint8_t {
  Ground,
  Escape, // after ESC
  Csi,    // after ESC [: parameters and intermediates up to a final byte
  Ss3,    // after ESC O: one more byte
  Utf8,   // inside a multi-byte character
};

struct KeyDecoder {
  DecoderState state = DecoderState::Ground;
  bool after_cr = false;     // a LF right after CR is the same Enter
  bool discard_char = false; // the UTF-8 character follows ESC (an Alt-key)
  std::uint8_t expected = 0; // continuation bytes still to come
  std::uint8_t low = 0x80;   // range of the next continuation byte
  std::uint8_t high = 0xBF;
  std::uint8_t length = 0;
  char bytes[unicode::utf8::kMaxBytes] = {};
};

// Feeds one byte; the key it completes, or KeyKind::None.
Key FeedKey(KeyDecoder& decoder, unsigned char byte);

// True while a key has started but is not complete; the caller then waits
// only briefly for the next byte.
bool KeyAwaitsMore(const KeyDecoder& decoder);

// Nothing more came: a pending ESC was a lone Esc; a cut-off sequence or
// character is dropped.
Key KeyTimedOut(KeyDecoder& decoder);

} // namespace terminal
