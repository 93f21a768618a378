#pragma once

// UTF-8 characters byte by byte: what a lead byte starts, the code of a whole
// character, the bytes of a code, and where characters start in a run of
// bytes. Pure: no state, no locale; a leaf, for every layer that handles
// text by its characters. A whole character is one in the strict
// form: no overlong form, no surrogate, nothing beyond U+10FFFF.

#include <cstddef>
#include <cstdint>

namespace unicode::utf8 {

// The bytes of the longest character.
inline constexpr std::size_t kMaxBytes = 4;

// What Decode gives for bytes that are not exactly one whole character.
inline constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// True for a byte that continues a character (10xxxxxx).
constexpr bool IsContinuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

// What a lead byte starts: the continuation bytes that follow it (0 for a
// byte that leads no character of two to four bytes: ASCII, a continuation
// byte, C0, C1, F5 to FF) and the range the first of them lies in; the
// later ones lie in 0x80..0xBF. The ranges keep out the overlong forms, the
// surrogates and the codes beyond U+10FFFF.
struct Lead {
  std::uint8_t following = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
};

constexpr Lead LeadOf(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return Lead{1, 0x80, 0xBF};
  if (byte >= 0xE0 && byte <= 0xEF)
    return Lead{2, byte == 0xE0 ? std::uint8_t{0xA0} : std::uint8_t{0x80},
                byte == 0xED ? std::uint8_t{0x9F} : std::uint8_t{0xBF}};
  if (byte >= 0xF0 && byte <= 0xF4)
    return Lead{3, byte == 0xF0 ? std::uint8_t{0x90} : std::uint8_t{0x80},
                byte == 0xF4 ? std::uint8_t{0x8F} : std::uint8_t{0xBF}};
  return Lead{};
}

// The code of `length` bytes that are exactly one whole character, or
// kNoCharacter.
constexpr char32_t Decode(const char* bytes, std::size_t length) {
  if (length == 0) return kNoCharacter;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return length == 1 ? char32_t{lead} : kNoCharacter;
  const Lead l = LeadOf(lead);
  if (l.following == 0 || length != std::size_t{l.following} + 1) return kNoCharacter;
  char32_t code = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    const bool in_range = i == 1 ? next >= l.low && next <= l.high : IsContinuation(bytes[i]);
    if (!in_range) return kNoCharacter;
    code = (code << 6) | (next & 0x3Fu);
  }
  return code;
}

// Writes the bytes of `code` (not a surrogate, at most U+10FFFF) to `out`,
// which has room for kMaxBytes; gives how many, 1 to 4.
constexpr std::size_t Encode(char32_t code, char* out) {
  std::size_t n = 0;
  auto put = [&](char32_t bits) { out[n++] = static_cast<char>(bits); };
  if (code < 0x80) {
    put(code);
    return n;
  }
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
  return n;
}

// The bytes of the character that starts at text[0] in a run of `length`
// (at least 1) bytes of whole characters: the lead byte and the
// continuation bytes after it.
constexpr std::size_t CharLength(const char* text, std::size_t length) {
  std::size_t n = 1;
  while (n < length && IsContinuation(text[n])) ++n;
  return n;
}

// The start of the character that holds text[at]: `at` itself, or the
// nearest byte before it that is no continuation byte (0 when there is
// none). A run cut there keeps its characters whole.
constexpr std::size_t CharStart(const char* text, std::size_t at) {
  while (at > 0 && IsContinuation(text[at])) --at;
  return at;
}

} // namespace unicode::utf8
