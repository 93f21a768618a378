/*
 * Turns console key events into editor keys one call at a time, with the caller's ConsoleKeys
 * carrying a pending high surrogate from one call to the next.
 */
#include "terminal/console_keys.h"

namespace terminal {
namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

Key ConsoleKey(ConsoleKeys& keys, const platform::KeyEvent& event) {
  const bool carried = !event.down && event.virtual_key == kVirtualKeyAlt && event.code != 0;
  // Returns before the pending surrogate is touched, so a key release between the two halves does
  // not break the pair.
  if (!event.down && !carried) return Simple(KeyKind::None);
  // Whatever comes after a high surrogate other than its low one ends it.
  const char16_t high = keys.high_surrogate;
  keys.high_surrogate = 0;
  if (event.virtual_key == kVirtualKeyEscape) return Simple(KeyKind::Clear);
  if (event.code == 0 || (event.alt && !carried)) return Simple(KeyKind::Ignored);
  if (IsHighSurrogate(event.code)) {
    keys.high_surrogate = event.code;
    return Simple(KeyKind::None);
  }
  if (IsLowSurrogate(event.code)) {
    if (high == 0) return Simple(KeyKind::Ignored);
    // For example, 0xD83D then 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return CharacterKey(0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) +
                        (static_cast<char32_t>(event.code) - 0xDC00));
  }
  return CharacterKey(event.code);
}

} // namespace terminal
