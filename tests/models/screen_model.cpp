/*
 * Plays output onto a grid of terminal cells and records a fault for what a terminal could not
 * show as meant. There are two ways in: raw bytes, sorted into control characters, escape
 * sequences and text, and screen operations called directly. Both end in the same helpers, which
 * put characters, move the cursor and erase cells. The helpers share the cursor, the pending wrap
 * and the position of the last written cell, and a cursor movement drops the last two. A fault
 * outlives a fresh line, and while it is set no further text or bytes are played.
 */
#include "screen_model.h"

#include <cstdint>

namespace screen_model {
namespace {

// The code point of one whole UTF-8 character.
std::uint32_t CodePoint(const char* bytes, std::size_t length) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  // The lead byte gives its low 5, 4 or 3 bits and each later byte 6 more. E4 B8 AD starts as 4,
  // becomes 0x138 and ends as 0x4E2D.
  std::uint32_t cp = length == 1   ? lead
                     : length == 2 ? lead & 0x1Fu
                     : length == 3 ? lead & 0x0Fu
                                   : lead & 0x07u;
  for (std::size_t i = 1; i < length; ++i) {
    cp = (cp << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3Fu);
  }
  return cp;
}

// Makes a cell blank, and the other half of a wide character it was part of.
void Clear(Screen& s, std::size_t r, std::size_t c) {
  Cell& cell = s.At(r, c);
  // An empty cell is the right half of a wide character, so its left half goes too; a filled cell
  // with an empty one behind it is a left half. Blanking both keeps half a character from staying
  // on the screen.
  if (cell.empty() && c > 0) {
    s.At(r, c - 1) = kBlank;
  } else if (!cell.empty() && c + 1 < s.width && s.At(r, c + 1).empty()) {
    s.At(r, c + 1) = kBlank;
  }
  s.At(r, c) = kBlank;
}

void Moved(Screen& s) {
  s.written = false;
  s.wrap_pending = false;
}

// Width decides the path: a negative one is a fault, zero joins the last written cell without
// moving the cursor or carrying out a pending wrap, and anything else fills cells from the cursor
// on.
void Put(Screen& s, std::string_view ch) {
  int w = s.columns_of(ch.data(), ch.size());
  if (w < 0) {
    s.fault = "a character the terminal does not show";
    return;
  }
  if (w == 0) {
    if (!s.written) {
      s.fault = "a combining mark not right behind its character";
      return;
    }
    s.At(s.written_row, s.written_col) += ch;
    return;
  }
  // On a screen one column wide, a wide character is cut to that one column, or it could not be
  // placed at all.
  const auto columns =
      static_cast<std::size_t>(w) < s.width ? static_cast<std::size_t>(w) : s.width;
  if (s.wrap_pending) {
    s.wrap_pending = false;
    ++s.row;
    s.col = 0;
  }
  if (s.col + columns > s.width) {
    s.fault = "a wide character where it does not fit in the row";
    return;
  }
  // Clearing comes before writing, so that a wide character overlapped at either edge loses its
  // other half as well.
  for (std::size_t k = 0; k < columns; ++k) Clear(s, s.row, s.col + k);
  s.At(s.row, s.col) = std::string(ch);
  for (std::size_t k = 1; k < columns; ++k) s.At(s.row, s.col + k).clear();
  s.written = true;
  s.written_row = s.row;
  s.written_col = s.col;
  // With width 10, a wide character at column 8 fills the row: a deferred wrap leaves the cursor
  // at column 9 with the wrap pending, an immediate one puts it at column 0 of the next row.
  if (s.col + columns < s.width) {
    s.col += columns;
  } else if (s.deferred_wrap) {
    s.col = s.width - 1;
    s.wrap_pending = true;
  } else {
    ++s.row;
    s.col = 0;
  }
}

// The characters of text shown one by one: printable ASCII and whole UTF-8
// characters; anything else is a fault. Returns the index behind what was
// taken: the text's end, or the first byte that is not a character.
std::size_t PutText(Screen& s, std::string_view bytes, std::size_t i) {
  while (i < bytes.size() && s.fault == nullptr) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t end = i + 1;
    // A lead byte takes all continuation bytes behind it. A continuation byte without a lead falls
    // into the next branch and ends the text.
    if (c >= 0xC0) {
      while (end < bytes.size() && IsContinuation(static_cast<unsigned char>(bytes[end]))) ++end;
    } else if (c < 0x20 || c >= 0x7F) {
      return i;
    }
    Put(s, bytes.substr(i, end - i));
    i = end;
  }
  return i;
}

void Up(Screen& s, std::size_t n) {
  Moved(s);
  if (n > s.row) {
    s.fault = "the cursor goes above the line";
  } else {
    s.row -= n;
  }
}

void Right(Screen& s, std::size_t n) {
  Moved(s);
  // A move past the right edge stops in the last column, without a wrap becoming pending.
  s.col = s.col + n >= s.width ? s.width - 1 : s.col + n;
}

void EraseBelow(Screen& s) {
  Moved(s);
  // Going through Clear matters for the first cell: if the cursor is on the right half of a wide
  // character, the left half before it is blanked too.
  for (std::size_t c = s.col; c < s.width; ++c) Clear(s, s.row, c);
  for (std::size_t r = s.row + 1; r < s.rows.size(); ++r) s.rows[r].assign(s.width, kBlank);
}

void Backspace(Screen& s) {
  // Terminals differ on where a backspace goes while a wrap is pending.
  if (s.wrap_pending) s.fault = "a backspace while a wrap is pending";
  Moved(s);
  if (s.col > 0) --s.col;
  if (s.At(s.row, s.col).empty()) s.fault = "a backspace into the middle of a wide character";
}

// ESC [ n final at `i`; returns the index behind it.
std::size_t Sequence(Screen& s, std::string_view bytes, std::size_t i) {
  if (bytes.substr(i, 2) != "\x1b[") {
    s.fault = "a malformed sequence";
    return bytes.size();
  }
  std::size_t j = i + 2;
  std::size_t n = 0;
  bool digits = false;
  while (j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9') {
    n = n * 10 + static_cast<std::size_t>(bytes[j] - '0');
    digits = true;
    ++j;
  }
  if (j == bytes.size()) {
    s.fault = "a cut-off sequence";
    return j;
  }
  // A count left out means 1, so ESC [ A goes up one row.
  if (!digits) n = 1;
  switch (bytes[j]) {
  case 'A':
    Up(s, n);
    break;
  case 'C':
    Right(s, n);
    break;
  case 'J':
    if (digits) {
      s.fault = "an erase other than to the end of the screen";
      break;
    }
    EraseBelow(s);
    break;
  default:
    Moved(s);
    s.fault = "a sequence the editor does not send";
  }
  return j + 1;
}

} // namespace

int OneColumn(const char*, std::size_t) { return 1; }

int WideColumns(const char* bytes, std::size_t length) {
  const std::uint32_t cp = CodePoint(bytes, length);
  struct Range {
    std::uint32_t first, last;
    int columns;
  };
  static constexpr Range kRanges[] = {
      {0x0080, 0x009F, -1},  {0x0300, 0x036F, 0}, {0x05BF, 0x05BF, 0},   {0x1AB0, 0x1AFF, 0},
      {0x20D0, 0x20FF, 0},   {0xFE20, 0xFE2F, 0}, {0x1100, 0x115F, 2},   {0x2E80, 0x303E, 2},
      {0x3041, 0xA4CF, 2},   {0xAC00, 0xD7A3, 2}, {0xF900, 0xFAFF, 2},   {0xFE30, 0xFE4F, 2},
      {0xFF00, 0xFF60, 2},   {0xFFE0, 0xFFE6, 2}, {0x1F300, 0x1F64F, 2}, {0x1F900, 0x1F9FF, 2},
      {0x20000, 0x3FFFD, 2},
  };
  for (const Range& r : kRanges) {
    // The ranges do not overlap, so their order has no effect on the result.
    if (cp >= r.first && cp <= r.last) return r.columns;
  }
  return 1;
}

// Rows are created blank on first use, while the column must already be below the width.
Cell& Screen::At(std::size_t r, std::size_t c) {
  while (rows.size() <= r) rows.emplace_back(width, kBlank);
  return rows[r][c];
}

void Screen::NewLine() {
  rows.clear();
  row = 0;
  col = 0;
  wrap_pending = false;
  written = false;
}

bool Screen::Play(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && fault == nullptr) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r') {
      Moved(*this);
      col = 0;
      ++i;
    } else if (c == '\n') {
      // A line feed goes down and keeps the column; returning to column 0 takes a separate CR.
      Moved(*this);
      ++row;
      ++i;
    } else if (c == '\b') {
      Backspace(*this);
      ++i;
    } else if (c == 0x1B) {
      i = Sequence(*this, bytes, i);
    } else if (const std::size_t end = PutText(*this, bytes, i); end > i) {
      i = end;
    } else {
      fault = "a byte a terminal would not show";
    }
  }
  return fault == nullptr;
}

std::vector<std::string> Screen::Rows(std::size_t first) const {
  std::vector<std::string> text;
  for (std::size_t r = first; r < rows.size(); ++r) {
    std::string line;
    for (const Cell& cell : rows[r]) line += cell;
    // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole line is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    text.push_back(line);
  }
  while (!text.empty() && text.back().empty()) text.pop_back();
  return text;
}

void OpsScreen::Write(const char* data, std::size_t length) {
  ++operations;
  // Stopping early without a fault means a control byte or a stray continuation byte; a fault
  // already set keeps its own message.
  if (PutText(screen, {data, length}, 0) < length && screen.fault == nullptr) {
    screen.fault = "a byte a terminal would not show";
  }
}

void OpsScreen::ToNextRow() {
  ++operations;
  // Only behind a character that filled its row: the cursor then waits in
  // the row's last column, or has gone to the next row's first.
  if (screen.wrap_pending) {
    ++screen.row;
  } else if (screen.col != 0 || !screen.written || screen.written_row + 1 != screen.row) {
    screen.fault = "to the next row where no row was filled";
  }
  // This also forgets the written cell, so a second call in a row is a fault.
  Moved(screen);
  screen.col = 0;
}

void OpsScreen::EraseLeft() {
  ++operations;
  if (screen.col == 0) screen.fault = "erasing left of the first column";
  Backspace(screen);
  if (screen.fault == nullptr) Clear(screen, screen.row, screen.col);
}

void OpsScreen::MoveBack(std::size_t rows_up, std::size_t column) {
  ++operations;
  Up(screen, rows_up);
  // The column is counted from the row's start, so the cursor goes to column 0 before moving
  // right.
  screen.col = 0;
  Right(screen, column);
}

void OpsScreen::EraseToEnd() {
  ++operations;
  EraseBelow(screen);
}

void OpsScreen::EndLine() {
  ++operations;
  ++line_ends;
  line_end_at = operations;
  screen.NewLine();
}

} // namespace screen_model
