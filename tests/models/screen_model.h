#pragma once

// A model of a terminal screen that the line editor's echo is played on:
// just enough of a terminal for what the editor sends, and strict about the
// rest. It knows printable characters (UTF-8 kept whole, each as wide as a
// width function says: 1, 2 for an East Asian wide one, 0 for a combining
// mark, which joins the character written just before it), CR, LF, BS,
// ESC [ n A, ESC [ n C and ESC [ J; it wraps either way terminals do: at
// once, or deferred (a character in the last column leaves the cursor there
// until the next character).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_ops.h"

namespace screen_model {

// A byte that continues a UTF-8 character rather than starting one.
inline bool IsContinuation(unsigned char c) { return (c & 0xC0u) == 0x80u; }

// The columns one character (its UTF-8 bytes) takes; less than 0: the
// terminal does not show it.
using Columns = int (*)(const char* bytes, std::size_t length);

// Every character one column wide.
int OneColumn(const char* bytes, std::size_t length);

// The widths of a terminal under a UTF-8 locale, for the characters the
// tests use: 2 for the East Asian wide ranges and emoji, 0 for combining
// marks, -1 for the C1 controls, 1 for the rest.
int WideColumns(const char* bytes, std::size_t length);

// One cell: the character's bytes with any marks that joined it, " " when
// blank, and "" for the right half of a wide character.
using Cell = std::string;
inline const Cell kBlank = " ";

// A screen of `width` columns and as many rows as needed, one character in
// each cell; row 0 is where the line being typed starts.
struct Screen {
  std::size_t width;
  bool deferred_wrap;
  Columns columns_of;
  std::vector<std::vector<Cell>> rows;
  std::size_t row = 0;
  std::size_t col = 0;
  bool wrap_pending = false;
  // The cell last written, while the cursor has not been moved since by
  // anything but that writing: where a combining mark goes.
  bool written = false;
  std::size_t written_row = 0;
  std::size_t written_col = 0;
  // What was wrong with the first bytes that no terminal would show as the
  // editor means them; nothing is played after it.
  const char* fault = nullptr;

  Screen(std::size_t columns, bool deferred, Columns widths = OneColumn)
      : width(columns), deferred_wrap(deferred), columns_of(widths) {}

  // The cell, rows added as needed.
  Cell& At(std::size_t r, std::size_t c);
  // A fresh line: what was above it is not looked at again.
  void NewLine();
  // Plays the bytes; false once a fault was found.
  bool Play(std::string_view bytes);
  // The rows from `first` on as text, trailing blanks and blank rows cut.
  std::vector<std::string> Rows(std::size_t first = 0) const;
};

// A terminal in memory: the line editor's screen operations applied to a
// Screen as they are meant, with no bytes in between, and as strictly (an
// operation no terminal could carry out as meant is a fault). EndLine
// starts a fresh line (Screen::NewLine). The counts tell what was asked
// since the last ClearCounts.
class OpsScreen final : public platform::ScreenOps {
 public:
  explicit OpsScreen(Screen& shown) : screen(shown) {}

  void Write(const char* data, std::size_t length) override;
  void ToNextRow() override;
  void EraseLeft() override;
  void MoveBack(std::size_t rows_up, std::size_t column) override;
  void EraseToEnd() override;
  void EndLine() override;

  void ClearCounts() { operations = line_ends = 0; }

  Screen& screen;
  std::size_t operations = 0;
  std::size_t line_ends = 0;
  // The operation EndLine last was, counted from 1.
  std::size_t line_end_at = 0;
};

} // namespace screen_model
