// The terminal, the same on every platform: the line editor's session, the
// ring of reads ahead, the output block, plain lines and the break's end,
// over the platform's standard handles.
//
// On a terminal the platform keeps it in one of two settings of its own
// from Start to the end: quiet between lines (no echo and no line editing by
// the terminal, so a key typed while the program is busy is shown once, by
// the line editor at the prompt that takes it; Ctrl-C still raises the
// break, which the next read or output acts on), and raw while a line is
// edited (every key reaches the editor, in order). Every way out puts the
// terminal's own settings back.

#include "terminal/terminal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "report/end.h"
#include "terminal/char_columns.h"
#include "terminal/console_keys.h"
#include "terminal/escape_sequences.h"
#include "terminal/key_decoder.h"
#include "terminal/line_editor.h"
#include "terminal/plain_io.h"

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

// Ctrl-Z on an empty line, then Enter, is the end of input where there is no
// suspending, as at the system's own prompts there: "^Z" is shown meanwhile,
// Backspace, Esc and Ctrl-U take it back, other keys are ignored. The step
// of a key while it stands; the line is ended by the program, as after
// Ctrl-D.
EditStep AfterEndMark(const Key& key, platform::ScreenOps& screen, bool& end_marked) {
  if (key.kind == KeyKind::Enter) return EditStep::InputEnded;
  if (key.kind == KeyKind::Erase || key.kind == KeyKind::Clear) {
    screen.EraseLeft();
    screen.EraseLeft();
    end_marked = false;
  }
  if (key.kind == KeyKind::Break) return EditStep::Break;
  return EditStep::Editing;
}

} // namespace

// Everything the terminal keeps from one call to the next; Start begins
// afresh with a new one.
struct Terminal::State {
  platform::Handles handles{};
  // Bytes read from standard input: lines of a pipe, or keys.
  InputRing ring{};
  bool input_ended = false;
  // Why input ended, when it did not truly end.
  Fault fault = Fault::kNone;
  // Keys from bytes: the key decoder lives across lines, as keys typed
  // ahead may end mid-sequence. Keys from events: the half of a character
  // that waits for its other half.
  KeyDecoder decoder{};
  ConsoleKeys keys{};
  // A key event that repeats: its key, and how many times more it comes.
  Key repeated{KeyKind::None, 0, {}};
  std::uint16_t repeats_left = 0;
  EditLine line{};
  EscapeSequences echo{};
  // Ctrl-Z typed on an empty line where there is no suspending, shown as
  // "^Z": Enter now ends input.
  bool end_marked = false;
  // The text written since the last line end (the prompt), kept so that the
  // line can be shown again; the columns it takes are counted in full even
  // if the copy is cut.
  char prompt[256];
  std::size_t prompt_length = 0;
  std::size_t prompt_columns = 0;
  // Output that is not a terminal is collected in one block.
  OutputBlock block{};
};

bool WriteDirect(platform::TerminalIo& io, platform::Stream stream, const char* data,
                 std::size_t length) {
  while (length > 0) {
    const long n = io.Write(stream, data, length);
    if (n < 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

Terminal::Terminal(platform::TerminalIo& io) : io_(io), state_(new State) {}

Terminal::~Terminal() { delete state_; }

void Terminal::Start(platform::BreakWhileWaiting on_break) {
  // A fresh start forgets everything of an earlier run in the same process:
  // input read ahead, ended input, a half-decoded key, the line and prompt.
  delete state_;
  state_ = nullptr;
  state_ = new State;
  state_->handles = io_.Start(on_break);
}

bool Terminal::WriteOut(platform::Stream stream, const char* data, std::size_t length,
                        bool act_on_break) {
  if (!act_on_break) return terminal::WriteDirect(io_, stream, data, length);
  while (length > 0) {
    ActOnBreak();
    const long n = io_.Write(stream, data, length);
    if (n < 0) {
      ActOnBreak(); // a break that came with the failure wins
      return false;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// Writes out the collected block, emptied first, so that a break acted on
// after it cannot write it again; false when the output failed. Acting on a
// break, it does so once all of the block is written, so that every byte
// collected before the break goes out before the break's note.
bool Terminal::WriteBlock(bool act_on_break) {
  if (state_->block.failed) return false;
  const ByteWriter quietly{[](void* terminal, const char* data, std::size_t length) {
                             return static_cast<Terminal*>(terminal)->WriteOut(
                                 platform::Stream::kOutput, data, length, false);
                           },
                           this};
  const bool written = terminal::WriteBlock(state_->block, quietly);
  if (act_on_break) ActOnBreak(); // also when it came with the failure
  return written;
}

void Terminal::ActOnBreak() {
  if (io_.BreakRequested()) EndByBreak();
}

void Terminal::EndByBreak() { throw report::End{report::End::Kind::kBreak}; }

void Terminal::FinishBreak() {
  io_.BeginBreakEnd();
  GiveBackReadAhead();
  WriteBlock(false); // what was written before the break comes first
  const auto note = [this](platform::Stream stream) {
    const bool echoed = io_.EchoedBreak(stream);
    return WriteOut(stream, echoed ? "\r\n" : "^C\r\n", echoed ? 2 : 4, false);
  };
  if (!note(platform::Stream::kOutput)) note(platform::Stream::kError);
  Restore();
}

// Refills the input bytes from standard input, once the collected output is
// written (nothing waits unwritten while the program waits for input). The
// end of input ends input; so does a failed read or a failed write of the
// output, kept as the fault, so that ended input can never loop.
Terminal::Fill Terminal::FillInput(int timeout_ms) {
  State& s = *state_;
  if (s.input_ended) return Fill::kEnded;
  if (!WriteBlock(true)) {
    s.fault = Fault::kOutputFailed;
    s.input_ended = true;
    return Fill::kEnded;
  }
  // What was read ahead is taken as the read would have given it, after the
  // same write of the block.
  if (s.ring.TakeReadAhead()) {
    io_.ReadAheadTaken(s.ring.end);
    return Fill::kGot;
  }
  if (s.ring.read_ahead_ended) {
    s.fault = s.ring.read_ahead_fault;
    s.input_ended = true;
    return Fill::kEnded;
  }
  const platform::ReadResult read = io_.Read(s.ring.ReadInto(), kInputChunk, timeout_ms);
  ActOnBreak();
  switch (read.status) {
  case platform::ReadStatus::kGot:
    s.ring.Read(read.length);
    return Fill::kGot;
  case platform::ReadStatus::kTimedOut:
    return Fill::kTimedOut;
  case platform::ReadStatus::kInterrupted:
    return Fill::kInterrupted;
  case platform::ReadStatus::kFailed:
    s.fault = Fault::kInputFailed;
    break;
  case platform::ReadStatus::kEnded:
    break;
  }
  s.input_ended = true;
  return Fill::kEnded;
}

Line Terminal::ReadPlainLine(char* buf, std::size_t capacity) {
  PlainLine line(buf, capacity);
  InputRing& ring = state_->ring;
  for (;;) {
    if (ring.start == ring.end) {
      if (FillInput(-1) == Fill::kEnded) return line.AtEnd();
      continue;
    }
    ring.start += line.Take(ring.Bytes() + ring.start, ring.Bytes() + ring.end);
    if (line.complete) return Line{line.length, false};
  }
}

// The line shown again on `screen`, after a stop or where the screen's width
// changed.
void Terminal::Redraw(platform::ScreenOps& screen) {
  State& s = *state_;
  s.echo.Clear();
  RedrawLine(s.line, s.prompt, s.prompt_length, io_.Width(), screen);
  if (&screen == &s.echo) WriteOut(platform::Stream::kOutput, s.echo.bytes, s.echo.length, true);
}

// The next key of the line editor, from the bytes of a terminal or from a
// console's key events (a key event that repeats is that many keys, also
// across lines); false with `ended` when input ended or failed first.
bool Terminal::NextKey(Key& key, platform::ScreenOps& screen, Line& ended) {
  State& s = *state_;
  if (s.repeats_left > 0) {
    --s.repeats_left;
    key = s.repeated;
    return true;
  }
  for (;;) {
    if (s.handles.key_events) {
      platform::KeyEvent event;
      const platform::KeyStatus status = io_.NextKeyEvent(event);
      ActOnBreak();
      if (status == platform::KeyStatus::kFailed) {
        s.fault = Fault::kInputFailed;
        ended = Line{0, true};
        return false;
      }
      if (status != platform::KeyStatus::kKey) continue;
      key = ConsoleKey(s.keys, event);
      if (key.kind == KeyKind::None) continue;
      if (io_.TakeResumed()) Redraw(screen);
      s.repeated = key;
      s.repeats_left = static_cast<std::uint16_t>(event.repeats - 1);
      return true;
    }
    if (io_.TakeResumed()) Redraw(screen);
    InputRing& ring = s.ring;
    if (ring.start < ring.end) {
      key = FeedKey(s.decoder, static_cast<unsigned char>(ring.Bytes()[ring.start]));
      ring.start += key.again ? 0 : 1;
      return true;
    }
    const Fill fill = FillInput(KeyAwaitsMore(s.decoder) ? EscapeWaitMs() : -1);
    if (fill == Fill::kEnded) {
      ended = Line{0, true};
      return false;
    }
    if (fill == Fill::kTimedOut) {
      key = KeyTimedOut(s.decoder);
      return true;
    }
  }
}

// A typed line from the line editor, in raw mode for as long as it is typed.
Line Terminal::ReadEditedLine(char* buf, std::size_t capacity) {
  State& s = *state_;
  platform::CharColumns columns = io_.Columns();
  StartEdit(s.line, s.prompt_columns, columns != nullptr ? columns : TableColumns);
  s.end_marked = false;
  // Drawn straight on the console's screen, or as bytes with escape
  // sequences, each key's echo written at once.
  platform::ScreenOps* const console = s.handles.key_events ? io_.ConsoleScreen() : nullptr;
  platform::ScreenOps& screen = console != nullptr ? *console : s.echo;
  io_.EditingOn();
  for (;;) {
    Key key{KeyKind::None, 0, {}};
    Line ended{0, true};
    if (!NextKey(key, screen, ended)) {
      io_.EditingOff();
      return ended;
    }
    s.echo.Clear();
    const EditStep step = s.end_marked ? AfterEndMark(key, screen, s.end_marked)
                                       : ApplyKey(s.line, key, io_.Width(), screen);
    // Where there is no suspending, Ctrl-Z on an empty line marks the end
    // of input.
    if (step == EditStep::Suspend && !io_.Suspend() && s.line.length == 0 && !s.end_marked) {
      screen.Write("^Z", 2);
      s.end_marked = true;
    }
    // A failed echo is left to the console's next output, which fails too.
    if (console == nullptr) WriteOut(platform::Stream::kOutput, s.echo.bytes, s.echo.length, true);
    switch (step) {
    case EditStep::Editing:
      break;
    case EditStep::LineDone: {
      io_.EditingOff();
      s.prompt_length = 0;
      s.prompt_columns = 0;
      const std::size_t length = s.line.length < capacity ? s.line.length : capacity;
      std::memcpy(buf, s.line.text, length);
      return Line{length, false};
    }
    case EditStep::InputEnded:
      io_.EditingOff();
      return Line{0, true};
    case EditStep::Break:
      EndByBreak();
    case EditStep::Suspend: // the platform's, above
      break;
    case EditStep::Quit:
      io_.Quit();
      break;
    }
  }
}

void Terminal::KeepPrompt(const char* data, std::size_t length) {
  State& s = *state_;
  for (std::size_t i = 0; i < length; ++i) {
    if (data[i] == '\n') {
      s.prompt_length = 0;
    } else if (s.prompt_length < sizeof s.prompt) {
      s.prompt[s.prompt_length++] = data[i];
    }
  }
  s.prompt_columns = AdvanceColumns(s.prompt_columns, data, length);
}

Line Terminal::ReadLine(char* buf, std::size_t capacity) {
  ActOnBreak();
  const Line line =
      state_->handles.interactive ? ReadEditedLine(buf, capacity) : ReadPlainLine(buf, capacity);
  // A line cut short by a fault is not delivered: the fault is.
  if (state_->fault != Fault::kNone) return Line{0, true, state_->fault};
  return line;
}

bool Terminal::WriteAll(const char* data, std::size_t length) {
  ActOnBreak();
  if (state_->handles.interactive) KeepPrompt(data, length);
  if (!state_->handles.output_collected)
    return WriteOut(platform::Stream::kOutput, data, length, true);
  const ByteWriter then_act_on_break{[](void* terminal, const char* bytes, std::size_t count) {
                                       auto* self = static_cast<Terminal*>(terminal);
                                       const bool written = self->WriteOut(
                                           platform::Stream::kOutput, bytes, count, false);
                                       self->ActOnBreak(); // also when it came with the failure
                                       return written;
                                     },
                                     this};
  return CollectOutput(state_->block, data, length, then_act_on_break);
}

bool Terminal::WritePending() { return WriteBlock(true); }

bool Terminal::WriteDirect(platform::Stream stream, const char* data, std::size_t length) {
  return WriteOut(stream, data, length, false);
}

bool Terminal::InputWaits() {
  const State& s = *state_;
  if (s.input_ended || s.ring.HoldsInput()) return false;
  return !io_.InputReady();
}

bool Terminal::MayReadAhead() const { return state_->handles.may_read_ahead; }

InputPosition Terminal::Position() const { return state_->ring.Position(); }

bool Terminal::Behind(InputPosition at) const { return state_->ring.Behind(at); }

ReadAheadResult Terminal::ReadAhead() {
  State& s = *state_;
  InputRing& ring = s.ring;
  if (!MayReadAhead() || s.input_ended || ring.read_ahead_ended) return ReadAheadResult::kEnded;
  char* const into = ring.ReadAheadInto();
  if (into == nullptr) return ReadAheadResult::kNotNow;
  const platform::ReadResult read = io_.ReadIfReady(into, kInputChunk);
  switch (read.status) {
  case platform::ReadStatus::kGot:
    ring.ReadAhead(read.length);
    return ReadAheadResult::kRead;
  case platform::ReadStatus::kTimedOut:
  case platform::ReadStatus::kInterrupted:
    return ReadAheadResult::kNotNow;
  case platform::ReadStatus::kFailed:
    ring.ReadAheadEnded(Fault::kInputFailed);
    return ReadAheadResult::kEnded;
  case platform::ReadStatus::kEnded:
    break;
  }
  ring.ReadAheadEnded(Fault::kNone);
  return ReadAheadResult::kEnded;
}

std::string_view Terminal::BytesReadFrom(InputPosition& at) const {
  return state_->ring.BytesReadFrom(at);
}

void Terminal::GiveBackReadAhead() {
  const std::uint64_t ahead = state_->ring.GiveBack();
  if (ahead > 0) io_.SeekInputBack(ahead);
}

void Terminal::Restore() { io_.Restore(); }

} // namespace terminal
