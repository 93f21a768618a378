// The line editor fed arbitrary key bytes, shown on a small model of a
// terminal screen in memory. After every key the screen must show the prompt
// and exactly the typed line, blanks behind it, and the cursor just after
// it: with the echo played as the bytes a terminal is sent, on a terminal
// that wraps at once and on one that defers the wrap to the next character,
// and with the editor's screen operations applied to the model directly.
// Ctrl-Z on an empty line marks the end of input as where there is no
// suspending: "^Z" stands behind the prompt until an erase takes it back
// (Enter then ends input, and the next line starts afresh; other keys are
// ignored).
// Every character is one column wide, or wide characters and combining marks
// have their widths. Typed characters are single, whole UTF-8 characters;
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
#include <string>
#include <string_view>
#include <vector>

#include "dialogue_texts.h"
#include "screen_model.h"
#include "terminal/escape_sequences.h"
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

// The bytes of the UTF-8 character at text[i], 0 when none starts there
// whole.
std::size_t CharLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t n = lead < 0x80    ? 1
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC2 ? 2
                                       : 0;
  if (n == 0 || i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if (!screen_model::IsContinuation(static_cast<unsigned char>(text[i + k]))) return 0;
  }
  return n;
}

void CheckKey(const Key& key) {
  if (key.kind != KeyKind::Char) return;
  Require(key.length >= 1 && key.length <= 4, "a typed character of a wrong length");
  const std::string_view bytes(key.bytes, key.length);
  Require(CharLength(bytes, 0) == key.length, "a typed character that is not one UTF-8 character");
  const auto lead = static_cast<unsigned char>(bytes[0]);
  Require(key.length > 1 || (lead >= 0x20 && lead < 0x7F), "a control byte typed as a character");
}

// One cell's expected contents: bytes [start, start + length) of the prompt
// and the line written one after the other ("" for the right half of a wide
// character), or a blank.
struct Expected {
  std::size_t start;
  std::size_t length;
  bool blank;
};

// The screen shows prompt + text laid out in its rows (a wide character
// that does not fit starts the next row, a mark joins the character before
// it), blanks behind, and the cursor right after the text. Built in buffers
// kept from one call to the next, as it runs after every key.
void CheckScreen(Screen& screen, std::string_view prompt, const EditLine& line) {
  static std::string all;
  static std::vector<Expected> cells; // what each cell must hold, row after row
  all.assign(prompt);
  all.append(line.text, line.length);
  cells.clear();
  const std::size_t w = screen.width;
  for (std::size_t i = 0; i < all.size();) {
    const std::size_t n = CharLength(all, i);
    Require(n > 0, "the line is not valid UTF-8");
    const int columns = screen.columns_of(all.data() + i, n);
    Require(columns >= 0, "a character the terminal does not show is in the line");
    if (columns == 0) {
      Require(!cells.empty(), "a mark with no character before it");
      std::size_t at = cells.size() - 1;
      while (cells[at].length == 0) --at; // the left half of a wide character
      cells[at].length += n;              // the mark's bytes follow its character's
    } else {
      const std::size_t c =
          static_cast<std::size_t>(columns) < w ? static_cast<std::size_t>(columns) : w;
      if (cells.size() % w + c > w) cells.resize(cells.size() + w - cells.size() % w, {0, 1, true});
      cells.push_back({i, n, false});
      cells.resize(cells.size() + c - 1, {0, 0, false});
    }
    i += n;
  }
  const std::string_view text = all;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const Expected& e = cells[k];
    const std::string_view want =
        e.blank ? std::string_view(screen_model::kBlank) : text.substr(e.start, e.length);
    Require(screen.At(k / w, k % w) == want, "the screen does not show the line");
  }
  for (std::size_t k = cells.size(); k < screen.rows.size() * w; ++k) {
    Require(screen.At(k / w, k % w) == screen_model::kBlank, "leftovers behind the line");
  }
  const bool typed = line.length > 0;
  Require(!typed || line.columns == cells.size(), "the line's cursor column is wrong");
  const std::size_t at = cells.size();
  const bool here = screen.row == at / w && screen.col == at % w && !screen.wrap_pending;
  const bool deferred = at > 0 && at % w == 0 && screen.wrap_pending && screen.row == at / w - 1 &&
                        screen.col == w - 1;
  Require(here || (!typed && deferred), "the cursor is not behind the line");
}

// The screen one run of the editor is shown on, and how its echo gets there:
// as the bytes of EscapeSequences played on the model, or as the operations
// themselves applied to it.
struct Shown {
  Shown(std::size_t width, bool deferred, screen_model::Columns widths, bool as_operations)
      : screen(width, deferred, widths), direct(as_operations) {}

  platform::ScreenOps& Ops() {
    echo.Clear();
    ops.ClearCounts();
    return direct ? static_cast<platform::ScreenOps&>(ops) : echo;
  }

  // What a key other than Enter showed: never a new row of its own accord,
  // and nothing cut short.
  void ShowEdit() {
    if (direct) {
      Require(ops.line_ends == 0, "the echo starts a new line in the middle of a line");
    } else {
      Require(echo.length < EscapeSequences::kCapacity, "an echo cut short");
      Play({echo.bytes, echo.length});
    }
    if (screen.fault != nullptr) Fail(screen.fault);
  }

  // Enter: the line ends, and nothing else is shown.
  void ShowEnter() {
    if (direct) {
      Require(ops.operations == 1 && ops.line_ends == 1, "Enter ends the line");
    } else {
      Require(std::string_view(echo.bytes, echo.length) == "\r\n", "Enter echoes CR LF");
    }
  }

  // A redraw: on a fresh line first, then in the new row only.
  void ShowRedraw() {
    if (direct) {
      Require(ops.line_ends == 1 && ops.line_end_at == 1, "a redraw not on a fresh line");
    } else {
      Require(echo.length < EscapeSequences::kCapacity, "a redraw echo cut short");
      Require(std::string_view(echo.bytes, echo.length).substr(0, 2) == "\r\n",
              "a redraw not on a fresh line");
      screen.NewLine();
      Play({echo.bytes + 2, echo.length - 2});
    }
    if (screen.fault != nullptr) Fail(screen.fault);
  }

  void Play(std::string_view bytes) {
    Require(bytes.find('\n') == std::string_view::npos,
            "the echo starts a new line in the middle of a line");
    if (!screen.Play(bytes)) Fail(screen.fault);
  }

  Screen screen;
  bool direct;
  EscapeSequences echo;
  screen_model::OpsScreen ops{screen};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return -1;
  // One column is left out: there " " CR cannot settle a wrap at all.
  const std::size_t width = std::size_t{data[0]} % 127 + 2;
  const std::string_view prompt = kPrompts[data[1] % 4];
  const bool pauses = (data[1] & 4) != 0;
  const screen_model::Columns widths =
      (data[1] & 8) != 0 ? screen_model::WideColumns : screen_model::OneColumn;
  struct Way {
    bool deferred;
    bool direct;
  };
  const std::string marked_prompt = std::string(prompt) + "^Z";
  for (const Way way : {Way{false, false}, Way{true, false}, Way{false, true}}) {
    Shown shown(width, way.deferred, widths, way.direct);
    Screen& screen = shown.screen;
    shown.Play(prompt);
    KeyDecoder decoder;
    EditLine line;
    StartEdit(line, prompt.size(), widths);
    bool marked = false; // the end mark stands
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
          // A resumed program shows its prompt and the line again, and
          // the end mark where it stands.
          platform::ScreenOps& ops = shown.Ops();
          RedrawLine(line, prompt.data(), prompt.size(), width, ops);
          if (marked) ShowMark(line, "^Z", 2, width, ops);
          shown.ShowRedraw();
          CheckScreen(screen, marked ? marked_prompt : prompt, line);
          continue;
        }
      } else {
        key = FeedKey(decoder, data[i]);
      }
      CheckKey(key);
      const EditStep step = marked ? EditStep::Editing : ApplyKey(line, key, width, shown.Ops());
      Require(line.length <= kLineLimit, "the line is longer than its limit");
      if (step == EditStep::LineDone || (marked && key.kind == KeyKind::Enter)) {
        if (!marked) shown.ShowEnter();
        // The next line starts on a fresh row behind the prompt again.
        screen.NewLine();
        shown.Play(prompt);
        StartEdit(line, prompt.size(), widths);
        marked = false;
      } else if (marked && (key.kind == KeyKind::Erase || key.kind == KeyKind::Clear)) {
        TakeMarkBack(line, 2, width, shown.Ops());
        shown.ShowEdit();
        marked = false;
      } else if (step == EditStep::Suspend && line.length == 0) {
        ShowMark(line, "^Z", 2, width, shown.Ops());
        shown.ShowEdit();
        marked = true;
      } else if (!marked) {
        shown.ShowEdit();
      }
      CheckScreen(screen, marked ? marked_prompt : prompt, line);
    }
  }
  return 0;
}
