// UTF-8 characters byte by byte: Decode and Encode are each other's inverse
// on the strict form, and every other run of bytes is no character.

#include "unicode/utf8.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace unicode::utf8 {
namespace {

std::string Hex(char32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
  return text;
}

std::string Encoded(char32_t code) {
  char out[kMaxBytes] = {};
  return std::string(out, Encode(code, out));
}

TEST(Utf8, EncodesTheEndsOfEachLength) {
  struct Case {
    char32_t code;
    std::string_view bytes;
  };
  const Case cases[] = {
      {0x0000, std::string_view("\0", 1)},
      {0x007F, "\x7f"},
      {0x0080, "\xc2\x80"},
      {0x07FF, "\xdf\xbf"},
      {0x0800, "\xe0\xa0\x80"},
      {0xD7FF, "\xed\x9f\xbf"},
      {0xE000, "\xee\x80\x80"},
      {0xFFFF, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"},
  };
  for (const Case& c : cases) EXPECT_EQ(Encoded(c.code), c.bytes) << Hex(c.code);
}

// Every code that is not a surrogate comes back from its bytes, which are
// one character by CharLength and start at their lead byte by LeadOf.
TEST(Utf8, EveryCodeComesBackFromItsBytes) {
  for (char32_t code = 0; code <= 0x10FFFF; ++code) {
    if (code == 0xD800) code = 0xE000;
    const std::string bytes = Encoded(code);
    ASSERT_EQ(Decode(bytes.data(), bytes.size()), code) << Hex(code);
    ASSERT_EQ(CharLength(bytes.data(), bytes.size()), bytes.size()) << Hex(code);
    const std::size_t following =
        bytes.size() == 1 ? 0 : LeadOf(static_cast<unsigned char>(bytes[0])).following;
    ASSERT_EQ(following + 1, bytes.size()) << Hex(code);
  }
}

// Whatever the first two bytes and the length, the bytes are either the
// encoding of the code they decode to or no character; the later bytes are
// the ends of the continuation range, and one outside it.
TEST(Utf8, DecodesOnlyWhatEncodeMakes) {
  int characters = 0;
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      for (const char later : {'\x80', '\xbf', '\xc0'}) {
        for (std::size_t length = 1; length <= kMaxBytes; ++length) {
          std::string bytes(length, later);
          bytes[0] = static_cast<char>(first);
          if (length > 1) bytes[1] = static_cast<char>(second);
          const char32_t code = Decode(bytes.data(), bytes.size());
          if (code == kNoCharacter) continue;
          ++characters;
          ASSERT_EQ(Encoded(code), bytes) << std::hex << first << ' ' << second << ' ' << length;
        }
      }
    }
  }
  // 128 ASCII bytes, and two of the three later bytes for each two-byte
  // lead and second byte, and so on: most of the space is refused.
  EXPECT_GT(characters, 128);
}

TEST(Utf8, RefusesWhatIsNoStrictCharacter) {
  const std::string_view refused[] = {
      "",
      "\x80",             // a stray continuation
      "\xc0\x80",         // overlong forms
      "\xc1\xbf",         //
      "\xe0\x9f\xbf",     //
      "\xf0\x8f\xbf\xbf", //
      "\xed\xa0\x80",     // the surrogates
      "\xed\xbf\xbf",     //
      "\xf4\x90\x80\x80", // beyond U+10FFFF
      "\xf5\x80\x80\x80", //
      "\xc3",             // cut off
      "\xe4\xb8",         //
      "\xc3\xa9\x80",     // too long
      "ab",               // two characters
      "\xc3\x41",         // a lead byte, then no continuation
      "\xe4\xb8\x41",
  };
  for (const std::string_view r : refused)
    EXPECT_EQ(Decode(r.data(), r.size()), kNoCharacter) << Hex(Decode(r.data(), r.size()));
}

TEST(Utf8, FindsWhereCharactersStart) {
  const std::string_view text = "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80z"; // a é 中 😀 z
  const std::size_t start[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10};
  const std::size_t length[] = {1, 2, 0, 3, 0, 0, 4, 0, 0, 0, 1};
  for (std::size_t at = 0; at < text.size(); ++at) {
    EXPECT_EQ(CharStart(text.data(), at), start[at]) << at;
    if (length[at] != 0) {
      EXPECT_EQ(CharLength(text.data() + at, text.size() - at), length[at]) << at;
    }
  }
  EXPECT_EQ(CharStart("\x80\x80", 1), 0u);  // only continuation bytes
  EXPECT_EQ(CharLength("\xc3\xa9", 1), 1u); // cut at the run's end
}

} // namespace
} // namespace unicode::utf8
