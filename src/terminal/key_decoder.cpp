#include "terminal/key_decoder.h"

#include "unicode/utf8.h"

namespace terminal {

namespace utf8 = unicode::utf8;
namespace {

constexpr unsigned char kEsc = 0x1B;

Key Ground(KeyDecoder& d, unsigned char byte);

// Starts a multi-byte character at its lead byte.
Key StartUtf8(KeyDecoder& d, unsigned char byte, bool discard) {
  const utf8::Lead lead = utf8::LeadOf(byte);
  if (lead.following == 0) {
    d.state = DecoderState::Ground;
    return Simple(KeyKind::Ignored); // a stray continuation or invalid byte
  }
  d.state = DecoderState::Utf8;
  d.discard_char = discard;
  d.expected = lead.following;
  d.low = lead.low;
  d.high = lead.high;
  d.bytes[0] = static_cast<char>(byte);
  d.length = 1;
  return Simple(KeyKind::None);
}

Key ContinueUtf8(KeyDecoder& d, unsigned char byte) {
  if (byte < d.low || byte > d.high) {
    // The character was cut off: drop it and take this byte afresh.
    d.state = DecoderState::Ground;
    return Ground(d, byte);
  }
  d.bytes[d.length++] = static_cast<char>(byte);
  d.low = utf8::Lead{}.low;
  d.high = utf8::Lead{}.high;
  if (--d.expected > 0) {
    return Simple(KeyKind::None);
  }
  d.state = DecoderState::Ground;
  if (d.discard_char) {
    return Simple(KeyKind::Ignored);
  }
  Key key{KeyKind::Char, d.length, {}};
  for (std::uint8_t i = 0; i < d.length; ++i) {
    key.bytes[i] = d.bytes[i];
  }
  return key;
}

Key Ground(KeyDecoder& d, unsigned char byte) {
  bool after_cr = d.after_cr;
  d.after_cr = false;
  if (byte >= 0x80) {
    return StartUtf8(d, byte, false);
  }
  if (byte == kEsc) {
    d.state = DecoderState::Escape;
    return Simple(KeyKind::None);
  }
  if (byte == '\r') {
    d.after_cr = true;
  } else if (byte == '\n' && after_cr) {
    return Simple(KeyKind::Ignored);
  }
  return AsciiKey(byte);
}

} // namespace

Key FeedKey(KeyDecoder& d, unsigned char byte) {
  switch (d.state) {
  case DecoderState::Ground:
    return Ground(d, byte);
  case DecoderState::Escape:
    d.after_cr = false;
    if (byte == '[') {
      d.state = DecoderState::Csi;
      return Simple(KeyKind::None);
    }
    if (byte == 'O') {
      d.state = DecoderState::Ss3;
      return Simple(KeyKind::None);
    }
    if (byte == kEsc) {
      return Simple(KeyKind::None); // ESC ESC ...: an Alt-prefixed sequence
    }
    if (byte >= 0x80) {
      return StartUtf8(d, byte, true);
    }
    d.state = DecoderState::Ground;
    if (byte < 0x20) {
      // Esc, then a control key: both count (Esc then Enter is an empty line).
      Key key = Simple(KeyKind::Clear);
      key.again = true;
      return key;
    }
    return Simple(KeyKind::Ignored); // Alt with a key
  case DecoderState::Csi:
    if (byte >= 0x20 && byte <= 0x3F) {
      return Simple(KeyKind::None); // parameter or intermediate byte
    }
    d.state = DecoderState::Ground;
    if (byte >= 0x40 && byte <= 0x7E) {
      return Simple(KeyKind::Ignored); // final byte
    }
    return Ground(d, byte); // a malformed sequence ends; the byte counts
  case DecoderState::Ss3:
    d.state = DecoderState::Ground;
    return Simple(KeyKind::Ignored);
  case DecoderState::Utf8:
    return ContinueUtf8(d, byte);
  }
  return Simple(KeyKind::Ignored);
}

bool KeyAwaitsMore(const KeyDecoder& d) {
  // A character's continuation bytes are awaited without limit: any other
  // byte ends it anyway.
  return d.state == DecoderState::Escape || d.state == DecoderState::Csi ||
         d.state == DecoderState::Ss3;
}

Key KeyTimedOut(KeyDecoder& d) {
  DecoderState state = d.state;
  if (state == DecoderState::Utf8) {
    return Simple(KeyKind::None);
  }
  d.state = DecoderState::Ground;
  if (state == DecoderState::Escape) {
    return Simple(KeyKind::Clear);
  }
  return Simple(state == DecoderState::Ground ? KeyKind::None : KeyKind::Ignored);
}

} // namespace terminal
