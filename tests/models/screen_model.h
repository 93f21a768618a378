#pragma once

// A model of a terminal screen that the line editor's echo is played on:
// just enough of a terminal for what the editor sends, and strict about the
// rest. It knows printable characters (one column each, UTF-8 kept whole),
// CR, LF, BS, ESC [ n A, ESC [ n C and ESC [ J; it wraps either way terminals
// do: at once, or deferred (a character in the last column leaves the cursor
// there until the next character).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace screen_model {

// One character's UTF-8 bytes packed into a number, so that cells compare
// cheaply.
// A byte that continues a UTF-8 character rather than starting one.
inline bool IsContinuation(unsigned char c) { return (c & 0xC0u) == 0x80u; }

using Glyph = std::uint32_t;
constexpr Glyph kBlank = ' ';

Glyph Pack(std::string_view bytes);

// A screen of `width` columns and as many rows as needed, one character in
// each cell; row 0 is where the line being typed starts.
struct Screen {
  std::size_t width;
  bool deferred_wrap;
  std::vector<std::vector<Glyph>> rows;
  std::size_t row = 0;
  std::size_t col = 0;
  bool wrap_pending = false;
  // What was wrong with the first bytes that no terminal would show as the
  // editor means them; nothing is played after it.
  const char* fault = nullptr;

  Screen(std::size_t columns, bool deferred) : width(columns), deferred_wrap(deferred) {}

  // The cell, rows added as needed.
  Glyph& Cell(std::size_t r, std::size_t c);
  // A fresh line: what was above it is not looked at again.
  void NewLine();
  // Plays the bytes; false once a fault was found.
  bool Play(std::string_view bytes);
  // The rows from `first` on as text, trailing blanks and blank rows cut.
  std::vector<std::string> Rows(std::size_t first = 0) const;
};

} // namespace screen_model
