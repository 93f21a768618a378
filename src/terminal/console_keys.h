#pragma once

// The keys of a console that reports key events (the Windows console's
// ReadConsoleInputW): a key going down with its virtual key, the UTF-16
// code it types and the modifiers held. Pure, so that a table of events
// shows what each becomes; the events are the platform's own
// (platform::KeyEvent).

#include <cstdint>

#include "platform/key_console.h"
#include "terminal/keys.h"

namespace terminal {

// The virtual key of Esc: it is known by this, since a console may report
// it with code 0.
inline constexpr std::uint16_t kVirtualKeyEscape = 0x1B;
// The virtual key of Alt. A character that the keyboard's layout cannot
// type (pasted, or Alt and the numbers of its code on the keypad) comes as
// Alt going down, keys of the keypad, and Alt going up carrying it.
inline constexpr std::uint16_t kVirtualKeyAlt = 0x12;

// A character outside the Basic Multilingual Plane comes as two events,
// its UTF-16 surrogates; the first waits here for the second.
struct ConsoleKeys {
  char16_t high_surrogate = 0;
};

// The key of one event: None for a key going up (but Alt going up with a
// character, which is that character) and for the first half of a
// surrogate pair; Clear for Esc; Ignored for keys that type nothing
// (arrows, Home, End, Delete, function keys, a modifier alone), Alt-keys and
// a lone surrogate; otherwise the key of the character typed, as from a
// terminal (CharacterKey).
Key ConsoleKey(ConsoleKeys& keys, const platform::KeyEvent& event);

} // namespace terminal
