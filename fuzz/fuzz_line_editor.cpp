// The line editor fed arbitrary key bytes, its echo played on a small model
// of a terminal screen. After every key the screen must show the prompt and
// exactly the typed line, blanks behind it, and the cursor just after it,
// whether the terminal wraps at once or defers the wrap to the next
// character. Typed characters are single, whole UTF-8 characters; the line
// never holds more than its limit; no echo is cut short.
//
// Input: byte 0 the screen width (2..128), byte 1 the prompt and whether a
// NUL byte stands for a pause (the Esc timeout, or a redraw when nothing is
// pending) instead of a key; the rest are the bytes the terminal sends.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"
#include "console/line_editor.h"
#include "console/terminal.h"

namespace {

using namespace console::terminal;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_line_editor: %s\n", what);
  std::abort();
}

void Require(bool ok, const char* what) {
  if (!ok) Fail(what);
}

constexpr std::string_view kPrompts[] = {
    " Input Left Point : ",
    " Input Reft Point : ",
    " How many sections do you want : ",
    "",
};

bool IsContinuation(unsigned char c) { return (c & 0xC0u) == 0x80u; }

// One character's UTF-8 bytes packed into a number, so that cells compare
// cheaply.
using Glyph = std::uint32_t;
constexpr Glyph kBlank = ' ';

Glyph Pack(std::string_view bytes) {
  Glyph g = 0;
  for (const char c : bytes) g = (g << 8) | static_cast<unsigned char>(c);
  return g;
}

// A screen of `width` columns and as many rows as needed, one character in
// each cell. Row 0 is where the line being typed starts: the editor never
// goes above it. It knows the bytes the editor sends: printable characters,
// CR, LF, BS, ESC [ n A, ESC [ n C and ESC [ J.
struct Screen {
  std::size_t width;
  bool deferred_wrap; // a character in the last column leaves the cursor there
  std::vector<std::vector<Glyph>> rows;
  std::size_t row = 0;
  std::size_t col = 0;
  bool wrap_pending = false;

  Glyph& Cell(std::size_t r, std::size_t c) {
    while (rows.size() <= r) rows.emplace_back(width, kBlank);
    return rows[r][c];
  }

  // A fresh line: what is above it stays as it is and is not looked at again.
  void NewLine() {
    rows.clear();
    row = 0;
    col = 0;
    wrap_pending = false;
  }

  void Put(Glyph ch) {
    if (wrap_pending) {
      wrap_pending = false;
      ++row;
      col = 0;
    }
    Cell(row, col) = ch;
    if (col + 1 < width) {
      ++col;
    } else if (deferred_wrap) {
      wrap_pending = true;
    } else {
      ++row;
      col = 0;
    }
  }

  void Play(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c == '\r') {
        col = 0;
        wrap_pending = false;
        ++i;
      } else if (c == '\n') {
        Fail("the echo starts a new line in the middle of a line");
      } else if (c == '\b') {
        if (wrap_pending) {
          wrap_pending = false;
        } else if (col > 0) {
          --col;
        }
        ++i;
      } else if (c == 7) {
        ++i; // the bell moves nothing
      } else if (c == 0x1B) {
        i = Sequence(bytes, i);
      } else if (c >= 0x20 && c < 0x7F) {
        Put(c);
        ++i;
      } else if (c >= 0xC0) {
        std::size_t end = i + 1;
        while (end < bytes.size() && IsContinuation(static_cast<unsigned char>(bytes[end]))) {
          ++end;
        }
        Put(Pack(bytes.substr(i, end - i)));
        i = end;
      } else {
        Fail("the echo holds a byte a terminal would not show");
      }
    }
  }

  std::size_t Sequence(std::string_view bytes, std::size_t i) {
    Require(bytes.substr(i, 2) == "\x1b[", "a malformed sequence");
    std::size_t j = i + 2;
    std::size_t n = 0;
    bool digits = false;
    while (j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9') {
      n = n * 10 + static_cast<std::size_t>(bytes[j] - '0');
      digits = true;
      ++j;
    }
    Require(j < bytes.size(), "a cut-off sequence");
    if (!digits) n = 1;
    wrap_pending = false;
    switch (bytes[j]) {
    case 'A':
      Require(n <= row, "the cursor goes above the line");
      row -= n;
      break;
    case 'C':
      col = col + n >= width ? width - 1 : col + n;
      break;
    case 'J':
      Require(!digits, "an erase other than to the end of the screen");
      for (std::size_t c = col; c < width; ++c) Cell(row, c) = kBlank;
      for (std::size_t r = row + 1; r < rows.size(); ++r) rows[r].assign(width, kBlank);
      break;
    default:
      Fail("a sequence the editor does not send");
    }
    return j + 1;
  }
};

// The characters of a UTF-8 text; `valid` false when it is not valid.
std::vector<Glyph> Characters(std::string_view text, bool& valid) {
  std::vector<Glyph> out;
  valid = true;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (n == 0 || i + n > text.size()) {
      valid = false;
      return out;
    }
    for (std::size_t k = 1; k < n; ++k) {
      if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) valid = false;
    }
    out.push_back(Pack(text.substr(i, n)));
    i += n;
  }
  return out;
}

void CheckKey(const Key& key) {
  if (key.kind != KeyKind::Char) return;
  Require(key.length >= 1 && key.length <= 4, "a typed character of a wrong length");
  const std::string_view bytes(key.bytes, key.length);
  bool valid = false;
  const std::vector<Glyph> chars = Characters(bytes, valid);
  Require(valid && chars.size() == 1, "a typed character that is not one UTF-8 character");
  const auto lead = static_cast<unsigned char>(bytes[0]);
  Require(key.length > 1 || (lead >= 0x20 && lead < 0x7F), "a control byte typed as a character");
}

// The screen shows prompt + text, blanks behind, and the cursor right after
// the text.
void CheckScreen(Screen& screen, std::string_view prompt, const EditLine& line) {
  bool valid = false;
  std::vector<Glyph> shown = Characters(prompt, valid);
  const std::vector<Glyph> typed = Characters({line.text, line.length}, valid);
  Require(valid, "the line is not valid UTF-8");
  Require(typed.size() == line.chars, "the line's character count is wrong");
  shown.insert(shown.end(), typed.begin(), typed.end());
  const std::size_t w = screen.width;
  for (std::size_t k = 0; k < shown.size(); ++k) {
    Require(screen.Cell(k / w, k % w) == shown[k], "the screen does not show the line");
  }
  for (std::size_t k = shown.size(); k < screen.rows.size() * w; ++k) {
    Require(screen.Cell(k / w, k % w) == kBlank, "leftovers behind the line");
  }
  const std::size_t at = shown.size();
  const bool here = screen.row == at / w && screen.col == at % w && !screen.wrap_pending;
  const bool deferred = at > 0 && at % w == 0 && screen.wrap_pending && screen.row == at / w - 1 &&
                        screen.col == w - 1;
  Require(here || deferred, "the cursor is not behind the line");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return -1;
  // One column is left out: there " " CR cannot settle a wrap at all.
  const std::size_t width = std::size_t{data[0]} % 127 + 2;
  const std::string_view prompt = kPrompts[data[1] % 4];
  const bool pauses = (data[1] & 4) != 0;
  for (const bool deferred : {false, true}) {
    Screen screen{width, deferred, {}};
    screen.Play(prompt);
    KeyDecoder decoder;
    EditLine line;
    Echo echo;
    StartEdit(line, prompt.size());
    CheckScreen(screen, prompt, line);
    for (std::size_t i = 2; i <= size; ++i) {
      Key key{KeyKind::None, 0, {}};
      if (i == size) {
        if (!KeyAwaitsMore(decoder)) break;
        key = KeyTimedOut(decoder);
      } else if (pauses && data[i] == 0) {
        if (KeyAwaitsMore(decoder)) {
          key = KeyTimedOut(decoder);
        } else {
          // A resumed program shows its prompt and the line again.
          RedrawLine(line, prompt.data(), prompt.size(), width, echo);
          Require(echo.length < Echo::kCapacity, "a redraw echo cut short");
          Require(std::string_view(echo.bytes, 2) == "\r\n", "a redraw not on a fresh line");
          screen.NewLine();
          screen.Play({echo.bytes + 2, echo.length - 2});
          CheckScreen(screen, prompt, line);
          continue;
        }
      } else {
        key = FeedKey(decoder, data[i]);
      }
      CheckKey(key);
      const EditStep step = ApplyKey(line, key, width, echo);
      Require(echo.length < Echo::kCapacity, "an echo cut short");
      Require(line.length <= kLineLimit, "the line is longer than its limit");
      if (step == EditStep::LineDone) {
        Require(std::string_view(echo.bytes, echo.length) == "\r\n", "Enter echoes CR LF");
        // The next line starts on a fresh row behind the prompt again.
        screen.NewLine();
        screen.Play(prompt);
        StartEdit(line, prompt.size());
      } else {
        screen.Play({echo.bytes, echo.length});
      }
      CheckScreen(screen, prompt, line);
    }
  }
  return 0;
}
