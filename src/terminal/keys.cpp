#include "terminal/keys.h"

namespace terminal {

Key AsciiKey(unsigned char byte) {
  if (byte >= 0x20 && byte < 0x7F) {
    return Key{KeyKind::Char, 1, {static_cast<char>(byte)}};
  }
  switch (byte) {
  // A tab separates numbers as a blank does; it goes into the line as a
  // blank, so that its echo and its erasing take one column.
  case '\t':
    return Key{KeyKind::Char, 1, {' '}};
  case 0x7F:
  case 0x08:
    return Simple(KeyKind::Erase);
  case '\r':
  case '\n':
    return Simple(KeyKind::Enter);
  case 0x15:
    return Simple(KeyKind::Clear);
  case 0x04:
    return Simple(KeyKind::EndOfInput);
  case 0x03:
    return Simple(KeyKind::Break);
  case 0x1A:
    return Simple(KeyKind::Suspend);
  case 0x1C:
    return Simple(KeyKind::Quit);
  default:
    return Simple(KeyKind::Ignored);
  }
}

Key CharacterKey(char32_t code) {
  if (code == 0x1B) {
    return Simple(KeyKind::Clear);
  }
  if (code < 0x80) {
    return AsciiKey(static_cast<unsigned char>(code));
  }
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
    return Simple(KeyKind::Ignored);
  }
  Key key{KeyKind::Char, 0, {}};
  auto put = [&key](char32_t bits) { key.bytes[key.length++] = static_cast<char>(bits); };
  if (code < 0x800) {
    put(0xC0 | (code >> 6));
  } else if (code < 0x10000) {
    put(0xE0 | (code >> 12));
    put(0x80 | ((code >> 6) & 0x3F));
  } else {
    put(0xF0 | (code >> 18));
    put(0x80 | ((code >> 12) & 0x3F));
    put(0x80 | ((code >> 6) & 0x3F));
  }
  put(0x80 | (code & 0x3F));
  return key;
}

} // namespace terminal
