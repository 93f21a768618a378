// The line editor fed arbitrary key bytes, its echo played on a small model
// of a terminal screen. After every key the screen must show the prompt and
// exactly the typed line, blanks behind it, and the cursor just after it,
// whether the terminal wraps at once or defers the wrap to the next
// character, with every character one column wide or with wide characters
// and combining marks. Typed characters are single, whole UTF-8 characters;
// the line never holds more than its limit; no echo is cut short.
//
// Input: byte 0 the screen width (2..128), byte 1 the prompt, whether a NUL
// byte stands for a pause (the Esc timeout, or a redraw when nothing is
// pending) instead of a key, and whether characters have their widths
// (wide, combining) or one column each; the rest are the bytes the terminal
// sends.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "dialogue_texts.h"
#include "screen_model.h"
#include "terminal/escape_echo.h"
#include "terminal/key_decoder.h"
#include "terminal/line_editor.h"
#include "terminal/terminal.h"

namespace {

using namespace terminal;
using screen_model::Screen;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_line_editor: %s\n", what);
  std::abort();
}

void Require(bool ok, const char* what) {
  if (!ok) Fail(what);
}

const std::string_view kPrompts[] = {program::kLeft, program::kRight, program::kCount, ""};

// Plays the editor's echo; it never starts a new row by itself.
void Play(Screen& screen, std::string_view bytes) {
  Require(bytes.find('\n') == std::string_view::npos,
          "the echo starts a new line in the middle of a line");
  if (!screen.Play(bytes)) Fail(screen.fault);
}

// The characters of a UTF-8 text; `valid` false when it is not valid.
std::vector<std::string_view> Characters(std::string_view text, bool& valid) {
  std::vector<std::string_view> out;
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
      if (!screen_model::IsContinuation(static_cast<unsigned char>(text[i + k]))) valid = false;
    }
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

void CheckKey(const Key& key) {
  if (key.kind != KeyKind::Char) return;
  Require(key.length >= 1 && key.length <= 4, "a typed character of a wrong length");
  const std::string_view bytes(key.bytes, key.length);
  bool valid = false;
  const std::vector<std::string_view> chars = Characters(bytes, valid);
  Require(valid && chars.size() == 1, "a typed character that is not one UTF-8 character");
  const auto lead = static_cast<unsigned char>(bytes[0]);
  Require(key.length > 1 || (lead >= 0x20 && lead < 0x7F), "a control byte typed as a character");
}

// The screen shows prompt + text laid out in its rows (a wide character
// that does not fit starts the next row, a mark joins the character before
// it), blanks behind, and the cursor right after the text.
void CheckScreen(Screen& screen, std::string_view prompt, const EditLine& line) {
  bool valid = false;
  std::vector<std::string_view> shown = Characters(prompt, valid);
  const std::vector<std::string_view> typed = Characters({line.text, line.length}, valid);
  Require(valid, "the line is not valid UTF-8");
  shown.insert(shown.end(), typed.begin(), typed.end());
  const std::size_t w = screen.width;
  std::vector<std::string> cells; // what each cell must hold, row after row
  for (const std::string_view ch : shown) {
    const int columns = screen.columns_of(ch.data(), ch.size());
    Require(columns >= 0, "a character the terminal does not show is in the line");
    if (columns == 0) {
      Require(!cells.empty(), "a mark with no character before it");
      std::size_t at = cells.size() - 1;
      while (cells[at].empty()) --at; // the left half of a wide character
      cells[at] += ch;
      continue;
    }
    const std::size_t c =
        static_cast<std::size_t>(columns) < w ? static_cast<std::size_t>(columns) : w;
    if (cells.size() % w + c > w) cells.resize(cells.size() + w - cells.size() % w, " ");
    cells.emplace_back(ch);
    cells.resize(cells.size() + c - 1, "");
  }
  for (std::size_t k = 0; k < cells.size(); ++k) {
    Require(screen.At(k / w, k % w) == cells[k], "the screen does not show the line");
  }
  for (std::size_t k = cells.size(); k < screen.rows.size() * w; ++k) {
    Require(screen.At(k / w, k % w) == screen_model::kBlank, "leftovers behind the line");
  }
  Require(typed.empty() || line.columns == cells.size(), "the line's cursor column is wrong");
  const std::size_t at = cells.size();
  const bool here = screen.row == at / w && screen.col == at % w && !screen.wrap_pending;
  const bool deferred = at > 0 && at % w == 0 && screen.wrap_pending && screen.row == at / w - 1 &&
                        screen.col == w - 1;
  Require(here || (typed.empty() && deferred), "the cursor is not behind the line");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return -1;
  // One column is left out: there " " CR cannot settle a wrap at all.
  const std::size_t width = std::size_t{data[0]} % 127 + 2;
  const std::string_view prompt = kPrompts[data[1] % 4];
  const bool pauses = (data[1] & 4) != 0;
  const screen_model::Columns widths =
      (data[1] & 8) != 0 ? screen_model::WideColumns : screen_model::OneColumn;
  for (const bool deferred : {false, true}) {
    Screen screen(width, deferred, widths);
    Play(screen, prompt);
    KeyDecoder decoder;
    EditLine line;
    Echo echo;
    StartEdit(line, prompt.size(), widths);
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
          echo.Clear();
          RedrawLine(line, prompt.data(), prompt.size(), width, echo);
          Require(echo.length < Echo::kCapacity, "a redraw echo cut short");
          Require(std::string_view(echo.bytes, 2) == "\r\n", "a redraw not on a fresh line");
          screen.NewLine();
          Play(screen, {echo.bytes + 2, echo.length - 2});
          CheckScreen(screen, prompt, line);
          continue;
        }
      } else {
        key = FeedKey(decoder, data[i]);
      }
      CheckKey(key);
      echo.Clear();
      const EditStep step = ApplyKey(line, key, width, echo);
      Require(echo.length < Echo::kCapacity, "an echo cut short");
      Require(line.length <= kLineLimit, "the line is longer than its limit");
      if (step == EditStep::LineDone) {
        Require(std::string_view(echo.bytes, echo.length) == "\r\n", "Enter echoes CR LF");
        // The next line starts on a fresh row behind the prompt again.
        screen.NewLine();
        Play(screen, prompt);
        StartEdit(line, prompt.size(), widths);
      } else {
        Play(screen, {echo.bytes, echo.length});
      }
      CheckScreen(screen, prompt, line);
    }
  }
  return 0;
}
