// The key decoder fed byte by byte: which keys a terminal's byte sequences
// make. A pause between chunks stands for the short wait after Esc running out.
// And the keys of character codes, as a console that reports keys gives them:
// the same keys as the decoder's; and the keys of such a console's events.

#include "terminal/key_decoder.h"

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/console_keys.h"

namespace terminal {
namespace {

std::string Describe(const Key& key) {
  switch (key.kind) {
  case KeyKind::None:
    return "";
  case KeyKind::Char:
    return "char(" + std::string(key.bytes, key.length) + ") ";
  case KeyKind::Erase:
    return "erase ";
  case KeyKind::Clear:
    return "clear ";
  case KeyKind::Enter:
    return "enter ";
  case KeyKind::EndOfInput:
    return "end ";
  case KeyKind::Break:
    return "break ";
  case KeyKind::Suspend:
    return "suspend ";
  case KeyKind::Quit:
    return "quit ";
  case KeyKind::Ignored:
    return "ignored ";
  }
  return "?";
}

// Feeds each chunk; between chunks (and after the last) the wait runs out
// if the decoder was waiting for more.
std::string Decode(const std::vector<std::string>& chunks) {
  KeyDecoder decoder;
  std::string keys;
  for (const std::string& chunk : chunks) {
    for (std::size_t i = 0; i < chunk.size();) {
      const Key key = FeedKey(decoder, static_cast<unsigned char>(chunk[i]));
      keys += Describe(key);
      i += key.again ? 0 : 1;
    }
    if (KeyAwaitsMore(decoder)) {
      keys += Describe(KeyTimedOut(decoder));
    }
  }
  return keys;
}

struct Case {
  const char* what;
  std::vector<std::string> chunks;
  const char* keys;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class KeyDecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, Decodes) {
  const Case& c = GetParam();
  EXPECT_EQ(Decode(c.chunks), c.keys) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoderTable,
    ::testing::Values(
        Case{"printable", {"a1 ."}, "char(a) char(1) char( ) char(.) "},
        Case{"both backspaces", {"\x7f\x08"}, "erase erase "},
        Case{"a lone Esc after the wait", {"\x1b", "5"}, "clear char(5) "},
        Case{"two quick Esc are one Esc", {"\x1b\x1b"}, "clear "},
        Case{"arrow keys", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, "ignored ignored ignored ignored "},
        Case{"CSI with parameters",
             {"\x1b[1;5C\x1b[3~\x1b[15~\x1b[200~"},
             "ignored ignored ignored ignored "},
        Case{"SS3 keys", {"\x1bOP\x1bOH\x1bOA"}, "ignored ignored ignored "},
        Case{"Alt with a key", {"\x1bx\x1b\x7f"}, "ignored ignored "},
        Case{"Alt with an arrow key", {"\x1b\x1b[A1"}, "ignored char(1) "},
        Case{"Alt with a UTF-8 character", {"\x1b\xc3\xa9z"}, "ignored char(z) "},
        Case{"Esc, then a control key at once", {"\x1b\r\x1b\x03"}, "clear enter clear break "},
        Case{"a cut-off CSI is dropped", {"\x1b[1", "5"}, "ignored char(5) "},
        Case{"a control byte ends a malformed CSI", {"\x1b[1\r"}, "enter "},
        Case{"sequence split inside the wait", {"\x1b[", "A"}, "ignored char(A) "},
        Case{"CR LF of a pasted line is one Enter", {"\r\n"}, "enter ignored "},
        Case{"CR and LF alone", {"\r\r\n\n"}, "enter enter ignored enter "},
        Case{"UTF-8 of two, three and four bytes",
             {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
             "char(\xc3\xa9) char(\xe2\x82\xac) char(\xf0\x9f\x98\x80) "},
        Case{"a character cut off by another key",
             {"\xc3"
              "a"},
             "char(a) "},
        Case{"stray and invalid bytes", {"\x80\xff\xc0\xaf"}, "ignored ignored ignored ignored "},
        Case{"overlong, surrogate and beyond U+10FFFF",
             {"\xe0\x80", "\xed\xa0", "\xf4\x90"},
             "ignored ignored ignored "},
        Case{"editing and control keys", {"\x15\x04\x03\x1a\x1c"}, "clear end break suspend quit "},
        Case{"a tab is a blank", {"1\t2"}, "char(1) char( ) char(2) "},
        Case{"other control bytes", {"\x01\x13\x11"}, "ignored ignored ignored "}));

// Every byte of 0x40-0x7E ends a control sequence, as its final byte; every
// byte of 0x20-0x3F, a parameter or intermediate byte, does not. A table of
// all of them, each behind ESC [ with a parameter and followed by a key.
TEST(KeyDecoder, EveryFinalByteEndsAControlSequenceAndNoOtherDoes) {
  std::vector<std::string> expected;
  std::vector<std::string> got;
  for (int byte = 0x20; byte <= 0x7E; ++byte) {
    const char c = static_cast<char>(byte);
    const bool final_byte = byte >= 0x40;
    const std::string sequence = std::string("\x1b[1") + c + (final_byte ? "" : "~");
    char name[8];
    std::snprintf(name, sizeof name, "%02X: ", static_cast<unsigned>(byte));
    expected.push_back(name + std::string("ignored char(5) "));
    got.push_back(name + Decode({sequence + "5"}));
  }
  EXPECT_EQ(got, expected);
}

TEST(KeyDecoder, WaitsOnlyInsideAnEscapeSequence) {
  KeyDecoder decoder;
  EXPECT_FALSE(KeyAwaitsMore(decoder));
  FeedKey(decoder, 0x1B);
  EXPECT_TRUE(KeyAwaitsMore(decoder));
  FeedKey(decoder, '[');
  EXPECT_TRUE(KeyAwaitsMore(decoder));
  FeedKey(decoder, 'A');
  EXPECT_FALSE(KeyAwaitsMore(decoder));
  // A UTF-8 character's bytes are awaited without a limit.
  FeedKey(decoder, 0xE2);
  EXPECT_FALSE(KeyAwaitsMore(decoder));
  EXPECT_EQ(KeyTimedOut(decoder).kind, KeyKind::None);
  FeedKey(decoder, 0x82);
  EXPECT_EQ(FeedKey(decoder, 0xAC).kind, KeyKind::Char);
}

// Every code below 0x80 is the key its byte is from a terminal, Esc the
// lone Esc the wait makes of it.
TEST(CharacterKey, AsciiCodesAreTheKeysOfTheirBytes) {
  for (char32_t code = 0; code < 0x80; ++code) {
    const std::string byte(1, static_cast<char>(code));
    EXPECT_EQ(Describe(CharacterKey(code)), Decode({byte})) << static_cast<unsigned>(code);
  }
}

TEST(CharacterKey, OtherCodesAreTheirUtf8Characters) {
  struct Utf8Case {
    char32_t code;
    const char* key;
  };
  const Utf8Case cases[] = {
      {0x80, "char(\xc2\x80) "},
      {0x7FF, "char(\xdf\xbf) "},
      {0x800, "char(\xe0\xa0\x80) "},
      {0xFFFF, "char(\xef\xbf\xbf) "},
      {0x10000, "char(\xf0\x90\x80\x80) "},
      {0x10FFFF, "char(\xf4\x8f\xbf\xbf) "},
      {0xD800, "ignored "}, // surrogates come joined or not at all
      {0xDFFF, "ignored "},
      {0x110000, "ignored "},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(Describe(CharacterKey(c.code)), c.key) << static_cast<unsigned>(c.code);
  }
  // Every character's bytes decode back to the one character.
  for (char32_t code = 0x80; code <= 0x10FFFF; ++code) {
    if (code == 0xD800) code = 0xE000;
    const Key key = CharacterKey(code);
    const std::string bytes(key.bytes, key.length);
    ASSERT_EQ(Decode({bytes}), "char(" + bytes + ") ") << static_cast<unsigned>(code);
  }
}

// Virtual keys as the console reports them.
constexpr std::uint16_t kShift = 0x10;
constexpr std::uint16_t kLeft = 0x25;
constexpr std::uint16_t kHome = 0x24;
constexpr std::uint16_t kDelete = 0x2E;
constexpr std::uint16_t kF5 = 0x74;
constexpr std::uint16_t kA = 0x41;
constexpr std::uint16_t kNumpad1 = 0x61;

platform::KeyEvent Down(std::uint16_t virtual_key, char16_t code, bool alt = false) {
  return platform::KeyEvent{true, virtual_key, code, alt};
}
platform::KeyEvent Up(std::uint16_t virtual_key, char16_t code) {
  return platform::KeyEvent{false, virtual_key, code, false};
}

std::string KeysOf(const std::vector<platform::KeyEvent>& events) {
  ConsoleKeys keys;
  std::string described;
  for (const platform::KeyEvent& event : events) described += Describe(ConsoleKey(keys, event));
  return described;
}

TEST(ConsoleKey, EventsMakeTheKeysOfATerminal) {
  struct Case {
    const char* what;
    std::vector<platform::KeyEvent> events;
    const char* keys;
  };
  const Case cases[] = {
      {"a key down and up is one key", {Down(kA, u'a'), Up(kA, u'a')}, "char(a) "},
      {"a shifted letter", {Down(kShift, 0), Down(kA, u'A'), Up(kA, u'A')}, "ignored char(A) "},
      {"Esc by its virtual key, also with code 0",
       {Down(kVirtualKeyEscape, 0), Down(kVirtualKeyEscape, 0x1B)},
       "clear clear "},
      {"keys that type nothing",
       {Down(kLeft, 0), Down(kHome, 0), Down(kDelete, 0), Down(kF5, 0)},
       "ignored ignored ignored ignored "},
      {"an Alt-key is ignored", {Down(kA, u'a', true)}, "ignored "},
      {"a character of the plane's own",
       {Down(0, u'\u00e9'), Down(0, u'\u4e2d')},
       "char(\xc3\xa9) char(\xe4\xb8\xad) "},
      {"a surrogate pair is one character, key-ups between",
       {Down(0, 0xD83D), Up(0, 0xD83D), Down(0, 0xDE00), Up(0, 0xDE00)},
       "char(\xf0\x9f\x98\x80) "},
      {"a lone low surrogate", {Down(0, 0xDE00)}, "ignored "},
      {"a character carried by Alt going up, after the keypad's keys",
       {Down(kVirtualKeyAlt, 0, true), Down(kNumpad1, 0, true), Up(kNumpad1, 0),
        Up(kVirtualKeyAlt, u'\u0416')},
       "ignored ignored char(\xd0\x96) "},
      {"Alt going up with nothing, another key going up with a character",
       {Down(kVirtualKeyAlt, 0, true), Up(kVirtualKeyAlt, 0), Up(kA, u'a')},
       "ignored "},
      {"a high surrogate cut off by another key", {Down(0, 0xD83D), Down(kA, u'a')}, "char(a) "},
      {"a high surrogate cut off by a low one that came too late",
       {Down(0, 0xD83D), Down(kLeft, 0), Down(0, 0xDE00)},
       "ignored ignored "},
  };
  for (const Case& c : cases) EXPECT_EQ(KeysOf(c.events), c.keys) << c.what;
}

// Control codes go the way of the same bytes from a terminal.
TEST(ConsoleKey, ControlCodesAreTheKeysOfTheirBytes) {
  for (const char16_t code : {u'\b', u'\r', u'\t', u'\x15', u'\x04', u'\x1a', u'\x7f'}) {
    ConsoleKeys keys;
    EXPECT_EQ(Describe(ConsoleKey(keys, Down(0x00, code))),
              Decode({std::string(1, static_cast<char>(code))}))
        << static_cast<unsigned>(code);
  }
}

} // namespace
} // namespace terminal
