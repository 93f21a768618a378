#include "terminal/keys.h"

#include "unicode/utf8.h"

namespace terminal {

namespace utf8 = unicode::utf8;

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
  key.length = static_cast<std::uint8_t>(utf8::Encode(code, key.bytes));
  return key;
}

} // namespace terminal
