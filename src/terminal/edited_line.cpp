// The terminal's line editor: a typed line read key by key, from the bytes
// of a terminal or from a console's key events, fed to the line editor's
// session (edit_session.h) in raw mode for as long as it is typed, and
// drawn on the screen the terminal chooses for it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "terminal/console_keys.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"

namespace terminal {
namespace {

// How long a lone Esc is waited on before it counts as Esc and not as the
// start of the sequence of an arrow or function key.
constexpr int kEscapeWaitMs = 80;

// The wait after Esc: kEscapeWaitMs, or for tests only, where the
// environment has TRAPEZOID_TEST_ESCAPE_WAIT_MS, that many milliseconds
// (1 to 600000; anything else leaves the wait as it is), so that a test on a
// busy machine can send a key's sequence in pieces that surely come within
// it. Read once.
int EscapeWaitMs() {
  static const int wait = [] {
    const char* text = std::getenv("TRAPEZOID_TEST_ESCAPE_WAIT_MS");
    if (text == nullptr || *text == '\0') return kEscapeWaitMs;
    long ms = 0;
    for (const char* p = text; *p != '\0'; ++p) {
      if (*p < '0' || *p > '9' || ms > 600000) return kEscapeWaitMs;
      ms = ms * 10 + (*p - '0');
    }
    return ms >= 1 && ms <= 600000 ? static_cast<int>(ms) : kEscapeWaitMs;
  }();
  return wait;
}

} // namespace

Line Terminal::ReadEditedLine(char* buf, std::size_t capacity) {
  EditSession& session = state_->session;
  session.Start(EditScreen(), modes_.Columns());
  modes_.EditingOn();
  EditStep step = EditStep::Editing;
  Key key{KeyKind::None, 0, {}};
  while (step != EditStep::LineDone && step != EditStep::InputEnded && NextKey(key))
    step = Edit(key);
  const std::string_view text = session.Stop();
  modes_.EditingOff();
  // Input that ended or failed first, or Ctrl-D (or the end mark's Enter):
  // the end of input.
  if (step != EditStep::LineDone) return Line{0, true};
  const std::size_t length = text.size() < capacity ? text.size() : capacity;
  std::memcpy(buf, text.data(), length);
  return Line{length, false};
}

// Where the line is drawn: straight on the screen of a console that has
// calls of its own for it, or with the escape sequences written to standard
// output, each key's echo at once. A terminal that takes other bytes would
// have a screen of bytes of its own here; one that cannot move its cursor
// never comes here, as its own line editing hands over whole lines (the
// platform's Start finds it not interactive).
platform::ScreenOps& Terminal::EditScreen() {
  State& s = *state_;
  if (s.handles.key_console != nullptr) {
    s.drawn_as_bytes = nullptr;
    return s.handles.key_console->Screen();
  }
  s.echo.Clear();
  s.drawn_as_bytes = &s.echo;
  return s.echo;
}

// The bytes a key's echo or a redraw collected, written at once. A failed
// echo is left to the console's next output, which fails too.
void Terminal::ShowEcho() {
  ByteScreen* const bytes = state_->drawn_as_bytes;
  if (bytes == nullptr) return;
  const std::string_view echo = bytes->Bytes();
  WriteOut(platform::Stream::kOutput, echo.data(), echo.size(), true);
  bytes->Clear();
}

// One key fed to the session, its echo shown; acted on where it stops,
// quits or breaks.
EditStep Terminal::Edit(const Key& key) {
  EditSession& session = state_->session;
  const EditStep step = session.Feed(key, modes_.Width());
  // Where there is no suspending, Ctrl-Z on an empty line marks the end of
  // input.
  if (step == EditStep::Suspend && !breaks_.Suspend()) session.MarkEnd(modes_.Width());
  ShowEcho();
  if (step == EditStep::Break) EndByBreak();
  if (step == EditStep::Quit) breaks_.Quit();
  return step;
}

// The line shown again, after a stop or where the screen's width changed.
void Terminal::Redraw() {
  state_->session.Redraw(modes_.Width());
  ShowEcho();
}

// The next key of the line editor (a key event that repeats is that many
// keys, also across lines); false when input ended or failed first.
bool Terminal::NextKey(Key& key) {
  State& s = *state_;
  if (s.repeats_left > 0) {
    --s.repeats_left;
    key = s.repeated;
    return true;
  }
  platform::KeyConsole* const console = s.handles.key_console;
  return console != nullptr ? NextConsoleKey(*console, key) : NextByteKey(key);
}

// The next key from a console's key events.
bool Terminal::NextConsoleKey(platform::KeyConsole& console, Key& key) {
  State& s = *state_;
  for (;;) {
    platform::KeyEvent event;
    const platform::KeyStatus status = console.NextKeyEvent(event);
    ActOnBreak();
    if (status == platform::KeyStatus::kFailed) {
      s.fault = Fault::kInputFailed;
      return false;
    }
    if (status != platform::KeyStatus::kKey) continue;
    key = ConsoleKey(s.keys, event);
    if (key.kind == KeyKind::None) continue;
    const bool resized = console.TakeResized();
    if (breaks_.TakeResumed() || resized) Redraw();
    s.repeated = key;
    s.repeats_left = static_cast<std::uint16_t>(event.repeats - 1);
    return true;
  }
}

// The next key decoded from the bytes of a terminal.
bool Terminal::NextByteKey(Key& key) {
  State& s = *state_;
  for (;;) {
    if (breaks_.TakeResumed()) Redraw();
    InputRing& ring = s.ring;
    if (ring.start < ring.end) {
      key = FeedKey(s.decoder, static_cast<unsigned char>(ring.Bytes()[ring.start]));
      ring.start += key.again ? 0 : 1;
      return true;
    }
    const Fill fill = FillInput(KeyAwaitsMore(s.decoder) ? EscapeWaitMs() : -1);
    if (fill == Fill::kEnded) return false;
    if (fill == Fill::kTimedOut) {
      key = KeyTimedOut(s.decoder);
      return true;
    }
  }
}

} // namespace terminal
