#include "screen_model.h"

namespace screen_model {
namespace {

void Put(Screen& s, Glyph ch) {
  if (s.wrap_pending) {
    s.wrap_pending = false;
    ++s.row;
    s.col = 0;
  }
  s.Cell(s.row, s.col) = ch;
  if (s.col + 1 < s.width) {
    ++s.col;
  } else if (s.deferred_wrap) {
    s.wrap_pending = true;
  } else {
    ++s.row;
    s.col = 0;
  }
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
  if (!digits) n = 1;
  s.wrap_pending = false;
  switch (bytes[j]) {
  case 'A':
    if (n > s.row) {
      s.fault = "the cursor goes above the line";
    } else {
      s.row -= n;
    }
    break;
  case 'C':
    s.col = s.col + n >= s.width ? s.width - 1 : s.col + n;
    break;
  case 'J':
    if (digits) {
      s.fault = "an erase other than to the end of the screen";
      break;
    }
    for (std::size_t c = s.col; c < s.width; ++c) s.Cell(s.row, c) = kBlank;
    for (std::size_t r = s.row + 1; r < s.rows.size(); ++r) s.rows[r].assign(s.width, kBlank);
    break;
  default:
    s.fault = "a sequence the editor does not send";
  }
  return j + 1;
}

} // namespace

Glyph Pack(std::string_view bytes) {
  Glyph g = 0;
  for (const char c : bytes) g = (g << 8) | static_cast<unsigned char>(c);
  return g;
}

Glyph& Screen::Cell(std::size_t r, std::size_t c) {
  while (rows.size() <= r) rows.emplace_back(width, kBlank);
  return rows[r][c];
}

void Screen::NewLine() {
  rows.clear();
  row = 0;
  col = 0;
  wrap_pending = false;
}

bool Screen::Play(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && fault == nullptr) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r') {
      col = 0;
      wrap_pending = false;
      ++i;
    } else if (c == '\n') {
      ++row;
      wrap_pending = false;
      ++i;
    } else if (c == '\b') {
      // Terminals differ on where a backspace goes while a wrap is pending.
      if (wrap_pending) fault = "a backspace while a wrap is pending";
      if (col > 0) --col;
      ++i;
    } else if (c == 0x1B) {
      i = Sequence(*this, bytes, i);
    } else if (c >= 0x20 && c < 0x7F) {
      Put(*this, c);
      ++i;
    } else if (c >= 0xC0) {
      std::size_t end = i + 1;
      while (end < bytes.size() && IsContinuation(static_cast<unsigned char>(bytes[end]))) {
        ++end;
      }
      Put(*this, Pack(bytes.substr(i, end - i)));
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
    for (Glyph g : rows[r]) {
      char bytes[4];
      std::size_t n = 0;
      do {
        bytes[n++] = static_cast<char>(g & 0xFFu);
        g >>= 8;
      } while (g != 0 && n < 4);
      while (n > 0) line += bytes[--n];
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text.push_back(line);
  }
  while (!text.empty() && text.back().empty()) text.pop_back();
  return text;
}

} // namespace screen_model
