// The keys of a console's key events, event by event, and the columns the
// program's own table gives characters where no locale does.

#include "terminal/console_keys.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/char_columns.h"

namespace terminal {
namespace {

std::string Describe(const Key& key) {
  switch (key.kind) {
  case KeyKind::None:
    return "";
  case KeyKind::Char:
    return "char(" + std::string(key.bytes, key.length) + ") ";
  case KeyKind::Clear:
    return "clear ";
  case KeyKind::Ignored:
    return "ignored ";
  default:
    return "other(" + std::to_string(static_cast<int>(key.kind)) + ") ";
  }
}

// Virtual keys as the console reports them.
constexpr std::uint16_t kShift = 0x10;
constexpr std::uint16_t kLeft = 0x25;
constexpr std::uint16_t kHome = 0x24;
constexpr std::uint16_t kDelete = 0x2E;
constexpr std::uint16_t kF5 = 0x74;
constexpr std::uint16_t kA = 0x41;

ConsoleKeyEvent Down(std::uint16_t virtual_key, char16_t code, bool alt = false) {
  return ConsoleKeyEvent{true, virtual_key, code, alt};
}
ConsoleKeyEvent Up(std::uint16_t virtual_key, char16_t code) {
  return ConsoleKeyEvent{false, virtual_key, code, false};
}

std::string KeysOf(const std::vector<ConsoleKeyEvent>& events) {
  ConsoleKeys keys;
  std::string described;
  for (const ConsoleKeyEvent& event : events) described += Describe(ConsoleKey(keys, event));
  return described;
}

TEST(ConsoleKey, EventsMakeTheKeysOfATerminal) {
  struct Case {
    const char* what;
    std::vector<ConsoleKeyEvent> events;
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
    const Key key = ConsoleKey(keys, Down(0x00, code));
    const Key expected = CharacterKey(code);
    EXPECT_EQ(Describe(key), Describe(expected)) << static_cast<unsigned>(code);
    EXPECT_EQ(key.kind, expected.kind) << static_cast<unsigned>(code);
  }
}

TEST(TableColumns, WideCombiningControlAndOther) {
  struct Case {
    const char* text;
    int columns;
  };
  const Case cases[] = {
      {"\xc3\xa9", 1},         // é
      {"\xe4\xb8\xad", 2},     // 中, a wide ideograph
      {"\xef\xbc\xa1", 2},     // Ａ, full-width
      {"\xe3\x80\x80", 2},     // the ideographic space
      {"\xf0\x9f\x98\x80", 2}, // an emoji outside the plane
      {"\xcc\x81", 0},         // a combining acute accent
      {"\xe3\x80\xaa", 0},     // a combining mark inside the wide block
      {"\xe2\x83\x9d", 0},     // an enclosing mark (Me)
      {"\xc2\x85", -1},        // a C1 control
      {"\xc3", 1},             // a cut-off character
      {"\xe4\xb8", 1},
      {"\xed\xa0\x80\x80", 1}, // no UTF-8 character of this length
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TableColumns(c.text, std::char_traits<char>::length(c.text)), c.columns) << c.text;
  }
}

} // namespace
} // namespace terminal
