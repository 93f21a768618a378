#pragma once

// The line being typed and how it is shown: given a key, the line is updated
// and the screen is asked for the text, cursor moves and erasing that show
// the change (platform::ScreenOps), so that each key shows at once. Pure: no I/O of
// its own, the screen width is an argument.
//
// A character takes the columns a width function given to StartEdit says:
// 1, 2 (East Asian wide) or 0 (a combining mark, shown on the character
// before it). A wide character that does not fit in what is left of a row
// starts the next row, behind a blank in the row's last column, as
// terminals place it. The cursor is kept at a known place when a character
// fills a row: the editor then moves it to the start of the next row itself
// (ToNextRow), whether or not the terminal defers its wrap, so that erasing
// across a row boundary can go up to the end of the row above. A combining
// mark is always sent right behind its character: where the cursor has
// moved since, the character is written again with its marks.

#include <cstddef>

#include "platform/screen_ops.h"
#include "terminal/keys.h"

namespace terminal {

// At most this many typed characters make a line; further keys are ignored.
inline constexpr std::size_t kLineLimit = 126;

// The columns one typed character (its UTF-8 bytes) takes on the screen:
// 0, 1 or 2, or less than 0 when the terminal would not show it at all.
using CharColumns = int (*)(const char* bytes, std::size_t length);

struct EditLine {
  char text[kLineLimit];
  std::size_t length;         // bytes in text
  std::size_t columns;        // the cursor's column, from the start of the prompt's row
  std::size_t prompt_columns; // columns before the first typed character
  CharColumns columns_of;
  // The last bytes sent were the line's last character or its marks, and
  // the cursor has not moved since: a combining mark may follow at once.
  bool behind_last;
};

enum class EditStep {
  Editing,    // go on reading keys
  LineDone,   // Enter: the line is complete, CR LF echoed
  InputEnded, // Ctrl-D on an empty line
  Break,      // Ctrl-C
  Suspend,    // Ctrl-Z
  Quit,       // Ctrl-backslash
};

// An empty line behind a prompt that takes prompt_columns columns, its
// characters' widths told by columns_of.
void StartEdit(EditLine& line, std::size_t prompt_columns, CharColumns columns_of);

// Applies one key: the line changes and the screen shows the change (Enter
// ends the line there). width is the terminal's width in columns.
EditStep ApplyKey(EditLine& line, const Key& key, std::size_t width, platform::ScreenOps& screen);

// The prompt and the typed text again, on a fresh line.
void RedrawLine(EditLine& line, const char* prompt, std::size_t prompt_length, std::size_t width,
                platform::ScreenOps& screen);

// A mark of `length` one-column characters shown behind the line at the
// cursor as typed characters are (a row it fills, the cursor taken to the
// next), and taken back, the cursor where it was before it: the end mark.
void ShowMark(EditLine& line, const char* mark, std::size_t length, std::size_t width,
              platform::ScreenOps& screen);
void TakeMarkBack(EditLine& line, std::size_t length, std::size_t width,
                  platform::ScreenOps& screen);

// The column the cursor stands in, counted from the start of its line (rows
// not folded), after `data` is written from column `columns`.
std::size_t AdvanceColumns(std::size_t columns, const char* data, std::size_t length);

} // namespace terminal
