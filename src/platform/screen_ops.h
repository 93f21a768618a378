#pragma once

// What the line editor asks of the screen: text at the cursor, a few cursor
// moves and erasing. Columns count from the start of the cursor's row, rows
// from the cursor's row upwards. A terminal that takes escape sequences is
// sent them as bytes (terminal/escape_sequences.h); a console that takes
// none draws them through its own calls (a key console's Screen, in the
// platform's files); a model of the screen renders them for the tests.

#include <cstddef>

namespace platform {

class ScreenOps {
 public:
  // Shows text at the cursor (typed characters in UTF-8, blanks, a prompt);
  // the cursor goes on behind it, into the next row where a row is full,
  // however the terminal wraps.
  virtual void Write(const char* data, std::size_t length) = 0;
  // After a character that filled its row: the cursor to the start of the
  // next row (scrolling where it is the last), whether or not the terminal
  // has wrapped yet.
  virtual void ToNextRow() = 0;
  // Blanks the cell left of the cursor in its row and leaves the cursor
  // there.
  virtual void EraseLeft() = 0;
  // The cursor to `column` of the row `rows_up` rows above its own.
  virtual void MoveBack(std::size_t rows_up, std::size_t column) = 0;
  // Blanks everything from the cursor to the end of the screen.
  virtual void EraseToEnd() = 0;
  // Ends the line: the cursor to the start of a fresh row below it.
  virtual void EndLine() = 0;

 protected:
  ScreenOps() = default;
  ScreenOps(const ScreenOps&) = default;
  ScreenOps& operator=(const ScreenOps&) = default;
  ~ScreenOps() = default;
};

} // namespace platform
