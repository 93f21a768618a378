#pragma once

// The line being typed and the bytes that show it: given a key, the line is
// updated and what the terminal must be sent is appended to an Echo, so that
// each key is written at once. Pure: no I/O, the screen width is an argument.
//
// Every character, ASCII or UTF-8, is taken to fill one screen column. The
// cursor is kept at a known place when a character fills a row: the editor
// then moves it to the start of the next row itself (" " CR), whether or not
// the terminal defers its wrap, so that erasing across a row boundary can go
// up to the end of the row above.

#include <cstddef>

#include "terminal/key_decoder.h"

namespace terminal {

// At most this many typed characters make a line; further keys are ignored.
inline constexpr std::size_t kLineLimit = 126;

// Bytes for the terminal, built for one key (or one redraw).
struct Echo {
  static constexpr std::size_t kCapacity = 512;
  char bytes[kCapacity];
  std::size_t length;
};

struct EditLine {
  char text[kLineLimit];
  std::size_t length;         // bytes in text
  std::size_t chars;          // characters in text, one column each
  std::size_t prompt_columns; // columns before the first typed character
};

enum class EditStep {
  Editing,    // go on reading keys
  LineDone,   // Enter: the line is complete, CR LF echoed
  InputEnded, // Ctrl-D on an empty line
  Break,      // Ctrl-C
  Suspend,    // Ctrl-Z
  Quit,       // Ctrl-backslash
};

// An empty line behind a prompt that takes prompt_columns columns.
void StartEdit(EditLine& line, std::size_t prompt_columns);

// Applies one key: the line changes and the bytes that show the change are
// appended to echo (emptied first). width is the terminal's width in columns.
EditStep ApplyKey(EditLine& line, const Key& key, std::size_t width, Echo& echo);

// The prompt and the typed text again, on a fresh line.
void RedrawLine(EditLine& line, const char* prompt, std::size_t prompt_length, std::size_t width,
                Echo& echo);

// The column the cursor stands in, counted from the start of its line (rows
// not folded), after `data` is written from column `columns`.
std::size_t AdvanceColumns(std::size_t columns, const char* data, std::size_t length);

} // namespace terminal
