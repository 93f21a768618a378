#pragma once

// The keys the line editor takes, whatever delivered them: the key decoder
// (bytes from a terminal) or a console that reports keys as events, which
// makes them with CharacterKey.

#include <cstdint>

#include "unicode/utf8.h"

namespace terminal {

enum class KeyKind : std::uint8_t {
  None,       // nothing complete yet
  Char,       // a printable character: one ASCII byte or one UTF-8 character
  Erase,      // Backspace (DEL or Ctrl-H)
  Clear,      // a lone Esc or Ctrl-U
  Enter,      // CR or LF
  EndOfInput, // Ctrl-D
  Break,      // Ctrl-C
  Suspend,    // Ctrl-Z
  Quit,       // Ctrl-backslash
  Ignored,    // an escape sequence, an Alt-key, another control byte
};

struct Key {
  KeyKind kind;
  std::uint8_t length; // bytes of a Char
  char bytes[unicode::utf8::kMaxBytes];
  bool again = false; // the byte made this key but is still to be fed again
};

// A key of its kind alone, no character.
inline Key Simple(KeyKind kind) { return Key{kind, 0, {}}; }

// The key of one byte below 0x80 other than ESC: a printable character, Tab
// as a blank, or the key a control byte (below 32, or DEL) stands for.
Key AsciiKey(unsigned char byte);

// The key of one typed character code: a control code (below 32, or DEL)
// is the key the same byte is from a terminal, ESC a lone Esc, Tab a blank;
// another code is that character in UTF-8; a surrogate or a code beyond
// U+10FFFF is ignored.
Key CharacterKey(char32_t code);

} // namespace terminal
